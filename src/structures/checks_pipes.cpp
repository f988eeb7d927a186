// The checks of culvert pipes and their sections, bridge-pipes, railway tunnels with
// their sections and drainage, tunnel-type overpasses, retaining walls, and of the
// tables every kind of structure shares: its common data, its links to tracks, the
// material volumes of its elements, restrictions, observations, reinforcements and
// the division of big bridges into parts.
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "structures/checks_rules.h"

namespace {

// Builds a rule that passes when the field is filled and otherwise yields the message. The lambda
// keeps the pointer, not a copy of the name, so pass a string literal or other text that outlives
// the rule.
Rule given(const char* field, const char* message)
{
    return FixedRule(message, [field](CheckRun& r) { return r.rec.given(field); });
}

// Builds the condition that keeps rows current at the date of the check. The period is half-open:
// a row counts from the day of DATE_ND and no longer counts on the day of DATE_KD, so of two rows
// where one ends on the day the next begins, just the later one matches. The text starts with AND,
// so it must follow a condition already in the WHERE clause, and the alias must be the one that
// query gives its table.
QString dates(CheckRun& r, const char* alias)
{
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(" AND ") + a + QStringLiteral(".DATE_ND<='") + r.d() + QStringLiteral("' AND ") + a +
           QStringLiteral(".DATE_KD>'") + r.d() + QStringLiteral("'");
}

// Applies one pair of limits to several fields and stops at the first that fails, so the rule's
// message covers the whole group. An empty list passes.
bool EachBetween(CheckRun& r, std::initializer_list<const char*> fields, double lo, double hi)
{
    for (const char* f : fields)
        if (!Between(r, f, lo, hi))
            return false;
    return true;
}

// A pipe rule that applies only while the head of that end is not of kind 80 (an
// empty kind counts as another).
Rule HeadRule(const char* headField, const char* field, const char* message)
{
    return FixedRule(message, [headField, field](CheckRun& r) {
        // The kind is read only after the field is known to be filled. With kind 80 the rule
        // passes even if the dependent field is empty; with kind 20, or no kind, an empty
        // dependent field fails it.
        const bool noHead = r.rec.given(headField) && r.rec.integer(headField) == 80;
        return noHead || r.rec.given(field);
    });
}

// The length of the section's whole (a pipe or a tunnel) at the date: as a number for
// the comparison and as text for the message; both empty when there is none. `lengths`
// names the request's lengths of the selection read at once.
Rule SectionLength(const char* field, const char* table, const char* lengthColumn,
                   const StructureValues* CheckRequest::*lengths, const char* head, const char* tail)
{
    // The rule returns its message on failure and an empty string on success, the convention the
    // other hand-written rules here follow. The capture copies pointers, so the names and message
    // parts must be literals or live as long as the rule.
    return [=](CheckRun& r) -> QString {
        double whole = 0;
        QString wholeText;
        std::optional<Variant> first;
        // The lengths read for the whole selection are tried first, which saves a query per
        // section. The pointer is null when they were not read, and then the lookup below goes to
        // the database.
        if (const StructureValues* read = r.request.*lengths)
            first = FirstValueOf(*read, r.rec.integer("I_ZUVO"));
        // An entry that is present but null is an answer too: the whole stays 0 with no text and
        // no query follows. The database is asked only when there is no entry at all.
        if (first) {
            if (!first->isNull()) {
                whole = first->toDouble();
                wholeText = first->toString();
            }
        } else {
            // Only the first row of the result is used. The column order matters: the length is
            // field 1, after I_ZUVO at field 0.
            auto q = r.open(QStringLiteral("SELECT T.I_ZUVO, T.") + QString::fromLatin1(lengthColumn) +
                                QStringLiteral(" FROM IPI0.") + QString::fromLatin1(table) +
                                QStringLiteral(" T WHERE T.I_ZUVO=:I_ZUVO") + dates(r, "T"),
                            {"I_ZUVO"});
            // No current row, or a null length, leaves the whole at 0 and its text empty, the same
            // outcome as a null entry in the lengths read at once.
            if (!q->isEmpty() && !q->field(1).isNull()) {
                whole = q->field(1).asFloat();
                wholeText = q->field(1).asString();
            }
        }
        // A section may be as long as the whole. With a pipe of 30 m, a section of 12 or 30
        // passes, while 31 fails and the message shows 30. When the whole is unknown it counts as
        // 0, so no positive length can pass and the message shows no number.
        if (Positive(r, field) && r.rec.number(field) <= whole)
            return {};
        return QString::fromUtf8(head) + wholeText + QString::fromUtf8(tail);
    };
}

// The bridge-pipe: under the name I_MOSTR the fields of the check as it always read
// them; under the table's own name I_MOSTTR its length column L_TR, and the height of
// the openings only where the record carries H_TR.
RuleList BridgePipeRules(const char* lengthField, bool heightOptional)
{
    // Both tables share this one list, so a changed limit or message affects the two of them. The
    // length field name is captured as a pointer and must be a literal.
    return {FixedRule("Проверьте год постройки моста-трубы.\r\nОн должен быть указан в пределах\r\nот 1940 до "
                      "текущего года.",
                      [](CheckRun& r) {
                          // An empty year fails. Since years are whole numbers, the test above
                          // 1939 admits 1940 itself, and the current year is admitted as well.
                          return r.rec.given("YEARTR") && r.rec.number("YEARTR") > 1939 &&
                                 r.rec.number("YEARTR") <= r.currentYear;
                      }),
            FixedRule("Проверьте полную длину моста-трубы.\r\nЕе значение должно быть больше нуля!",
                      [lengthField](CheckRun& r) { return Between(r, lengthField, 0, 66); }),
            FixedRule("Проверьте размеры отверстий моста-трубы.\r\nЗначения размеров должны быть указаны "
                      "\r\nобязательно и лежать в допустимых пределах!",
                      [heightOptional](CheckRun& r) {
                          // Here has() asks whether the record carries the field at all, not
                          // whether it is filled. With heightOptional set, a record without H_TR
                          // skips the height test, but one that carries H_TR must still satisfy
                          // it. Without the flag the height is tested in every case.
                          const bool height = (heightOptional && !r.rec.has("H_TR")) || Between(r, "H_TR", 0, 4);
                          return Between(r, "KOL_OTV", 0, 4) && Between(r, "OTV", 0, 4.5) && height;
                      }),
            given("C_TYP", "Тип сечения отверстий должен быть\r\nуказан обязательно!"),
            FixedRule("Проверьте высоту насыпи - \r\nона должна быть больше нуля!",
                      [](CheckRun& r) { return Positive(r, "H_NAS"); })};
}

// A date after 1 January 1900 (or not before it) and not after today.
bool DateInRange(CheckRun& r, const char* f, bool strictlyAfter1900)
{
    // An empty date fails, so a caller with an optional date must test for emptiness before coming
    // here.
    if (!r.rec.given(f))
        return false;
    const TDateTime v = r.rec.date(f);
    const TDateTime from = EncodeDate(1900, 1, 1);
    // The flag decides just the lower edge: 1 January 1900 at midnight is refused when it is true
    // and accepted when it is false. The upper edge, today, is accepted either way.
    return (strictlyAfter1900 ? v > from : v >= from) && v <= r.today;
}

// Looks up the name of the record's element type for use in a message, taking the dictionary row
// current at the date. If there is none it returns a substitute text, so the message can still be
// put together. The table has no alias here, so the period is written out instead of being taken
// from dates(), which puts an alias before each column.
QString ElementName(CheckRun& r)
{
    auto q =
        r.open(QStringLiteral("Select OBJECT_NAME From IC00.H_DIC_OBJECTS Where CLASS_ID = 1413 AND DATE_ND <= "
                              "'") +
                   r.d() + QStringLiteral("' AND DATE_KD > '") + r.d() + QStringLiteral("' AND OBJECT_KOD = :C_DET"),
               {"C_DET"});
    return q->isEmpty() ? QStringLiteral("неизвестный элемент") : q->field(0).asString();
}

}  // namespace

// Pairs each table name with its rules. Nothing is checked while the list is built: the rules are
// closures that run later against a CheckRun, where they read the record and, if need be, the
// database. They outlive this function, so they must capture its locals by value, never by
// reference.
std::vector<TableCheck> PipeTableChecks()
{
    std::vector<TableCheck> checks;
    checks.push_back(
        {"I_TRUBA",
         {FixedRule("Проверьте длину трубы - значение должно быть\r\nбольше нуля и указано в метрах!",
                    [](CheckRun& r) { return Between(r, "L_TR", 0, 4000); }),
          FixedRule("Проверьте высоту насыпи и высоту засыпки - значение\r\nдолжно быть больше нуля и указано в "
                    "метрах!",
                    [](CheckRun& r) {
                        // The kind of the structure's first current row.
                        std::optional<Variant> kind;
                        // As with section lengths, the kinds read for the whole selection come
                        // first, and the query runs only when they were not read or hold no entry
                        // for this structure.
                        if (r.request.kinds)
                            kind = FirstValueOf(*r.request.kinds, r.rec.integer("I_ZUVO"));
                        bool kind170 = false;
                        if (kind) {
                            // A null kind is taken as different from 170 and does not lead to a
                            // query.
                            kind170 = !kind->isNull() && kind->toInt() == 170;
                        } else {
                            auto q = r.open(QStringLiteral("SELECT C_ZUVO FROM IPI0.I_ZUVO I WHERE I.I_ZUVO=:I_ZUVO") +
                                                dates(r, "I"),
                                            {"I_ZUVO"});
                            kind170 = !q->isEmpty() && q->field(0).asInteger() == 170;
                        }
                        // For kind 170 the second test repeats H_NAS, so H_NAS1 is not limited
                        // there. For any other kind both fields must be empty or within the
                        // limits: an H_NAS1 of 250 fails for an ordinary kind but does not matter
                        // for kind 170.
                        return EmptyOrBetween(r, "H_NAS", 0, 100) &&
                               EmptyOrBetween(r, kind170 ? "H_NAS" : "H_NAS1", 0, 100);
                    }),
          FixedRule("Типы оголовков должны быть указаны обязательно.",
                    [](CheckRun& r) { return r.rec.given("C_TYP_OG_N") && r.rec.given("C_TYP_OG_K"); }),
          HeadRule("C_TYP_OG_N", "C_MAT_PN", "Материал входного оголовка должен \r\nбыть указан обязательно!"),
          HeadRule("C_TYP_OG_N", "L_VCP", "Длина входного оголовка должна \r\nбыть указана обязательно!"),
          HeadRule("C_TYP_OG_N", "C_TYPFTR_N", "Тип фундамента входного оголовка должен \r\nбыть указан обязательно!"),
          HeadRule("C_TYP_OG_K", "C_MAT_PK", "Материал выходного оголовка должен \r\nбыть указан обязательно!"),
          HeadRule("C_TYP_OG_K", "L_VP", "Длина выходного оголовка должна \r\nбыть указана обязательно!"),
          HeadRule("C_TYP_OG_K", "C_TYPFTR_K",
                   "Тип фундамента выходного оголовка должен \r\nбыть указан обязательно!")}});
    // These two texts serve both the pipe sections and the tunnel sections below, so rewording one
    // changes the message for both tables. They point to literals, which last for the whole
    // program, so rules may hold on to them.
    const char* const sectionNumber = "Проверьте номер участка - значение должно быть больше нуля!";
    const char* const openingSizes = "Проверьте размеры отверстия - они должны быть\r\nбольше нуля и указаны в метрах!";
    checks.push_back(
        {"I_YCHTR",
         {FixedRule(sectionNumber, [](CheckRun& r) { return Positive(r, "N_DET"); }),
          SectionLength("L_TR", "I_TRUBA", "L_TR", &CheckRequest::pipeLengths,
                        "Проверьте длину участка трубы. Ее значение должно быть\r\nбольше 0 и меньше (или равно) "
                        "длине трубы (",
                        " м)."),
          [](CheckRun& r) -> QString {
              // This rule is written out in full because its message contains the current year,
              // known only when the check runs. An empty year fails, and both limits are included:
              // 1850 passes, 1849 does not.
              if (r.rec.given("YEARTR") && r.rec.number("YEARTR") >= 1850 && r.rec.number("YEARTR") <= r.currentYear)
                  return {};
              return QStringLiteral("Проверьте год постройки участка - значение должно\r\n") +
                     QStringLiteral("находиться в пределах от 1850 до ") + QString::number(r.currentYear) +
                     QStringLiteral(" гг.");
          },
          FixedRule("Проверьте количество отверстий трубы на участке - \r\n - значение должно быть больше нуля!",
                    [](CheckRun& r) { return Positive(r, "KOL_OTV"); }),
          FixedRule(openingSizes,
                    [](CheckRun& r) {
                        return EachBetween(r, {"H_TR", "OTV"}, 0, 80);
                    }),
          FixedRule("Тип сечения и материал стен участка\r\nдолжны быть указаны обязательно!",
                    [](CheckRun& r) { return r.rec.given("C_MAT") && r.rec.given("C_TYP"); })}});
    checks.push_back({"I_MOSTR", BridgePipeRules("DLINA_P", false)});
    checks.push_back({"I_MOSTTR", BridgePipeRules("L_TR", true)});
    checks.push_back(
        {"I_TONEL",
         {FixedRule("Проверьте полную длину сооружения - \r\n - она должна быть больше нуля (в метрах)!",
                    [](CheckRun& r) { return Between(r, "L_P", 25, 100000); }),
          FixedRule("Проверьте количество ниш и камер - \r\nзначение может быть пустым или быть больше нуля и меньше "
                    "1000.",
                    [](CheckRun& r) {
                        return r.rec.empty("K_KAM") || (r.rec.number("K_KAM") >= 0 && r.rec.number("K_KAM") < 1000);
                    }),
          FixedRule("Проверьте категорию по сейсмостойкости - \r\nзначение должно лежать в пределах от 1 до 12.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "K_SES", 0, 13); }),
          FixedRule(
              "Проверьте реквизиты \"Наличие охраны\", \"Наличие негабаритности\" и\r\n\"Наличие смотровых "
              "колодцев\". Значения должны быть равны 0 или 1!",
              [](CheckRun& r) { return ZeroOrOne(r, "OXP") && ZeroOrOne(r, "GAB") && ZeroOrOne(r, "SM_KOL"); })}});
    // In the length rule, the table, the column and the lengths read at once must all describe the
    // same quantity, here L_P of I_TONEL. If they differed, the verdict would depend on whether
    // the lengths had been read beforehand.
    checks.push_back(
        {"I_YCHTON",
         {FixedRule(sectionNumber, [](CheckRun& r) { return Positive(r, "N_DET"); }),
          FixedRule("Тип поперечного сечения и тип обратного свода\r\nдолжны быть указаны обязательно!",
                    [](CheckRun& r) { return r.rec.given("C_TYP") && r.rec.given("C_ZACH"); }),
          SectionLength("L", "I_TONEL", "L_P", &CheckRequest::tunnelLengths,
                        "Проверьте длину участка тоннеля. Ее значение должно быть\r\nбольше 0 и меньше (или равно) "
                        "длине тоннеля (",
                        " м)."),
          FixedRule("Проверьте количество колец обделки в пределах\r\nучастка - значение должно быть больше нуля!",
                    [](CheckRun& r) { return Positive(r, "KKOL"); }),
          FixedRule(openingSizes,
                    [](CheckRun& r) {
                        return EachBetween(r, {"B_OTVT", "H_OTVT"}, 0, 100);
                    }),
          FixedRule("Тип и материал обделки должны быть указаны обязательно!",
                    [](CheckRun& r) { return r.rec.given("C_MKOL") && r.rec.given("C_TKOL"); })}});
    checks.push_back(
        {"I_TONW",
         {given("TW", "Тип водоотвода должен быть указан обязательно!"),
          FixedRule("Длина водоотвода должена быть больше нуля!", [](CheckRun& r) { return Positive(r, "L_W"); })}});
    checks.push_back(
        {"I_PTT",
         {FixedRule("Проверьте полную длину сооружения - \r\n - она должна быть больше нуля!",
                    [](CheckRun& r) { return Between(r, "LP", 0, 500); }),
          FixedRule("Проверьте количество отверстий -\r\nзначение должно быть больше 0.",
                    [](CheckRun& r) { return Positive(r, "KOL_OTV"); }),
          FixedRule("Проверьте размеры отверстия - они должны\r\nбыть больше нуля и указаны в метрах.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "OTV", 0, 100) && EmptyOrBetween(r, "H_TR", 0, 100); }),
          given("C_TYP", "Тип поперечного сечения должен быть указан обязательно."),
          FixedRule("Материалы перекрытия и стен должны\r\nбыть указаны обязательно.",
                    [](CheckRun& r) { return r.rec.given("C_MAT_PER") && r.rec.given("C_MAT_STN"); })}});
    checks.push_back(
        {"I_POD_ST",
         {FixedRule("Проверьте материал, тип и сечение подпорной стенки\r\n - значение должно быть указано "
                    "обязательно.",
                    [](CheckRun& r) { return r.rec.given("C_MAT") && r.rec.given("C_TPST") && r.rec.given("C_SECH"); }),
          FixedRule("Проверьте длину подпорной стенки - ее значение\r\nдолжно быть больше 0 и указано в метрах.",
                    [](CheckRun& r) { return r.rec.given("DL") && r.rec.number("DL") > 1; }),
          FixedRule("Проверьте толщины подпорной стенки. Толщина стенки поверху\r\nдолжна быть меньше или равна "
                    "толщине понизу. Также, значения\r\nдолжны быть больше 0 и указаны в метрах.",
                    [](CheckRun& r) {
                        // Both thicknesses must lie within their limits before they are compared.
                        // Equal values pass: BN 1.2 with BV 0.8 or 1.2 is accepted, BN 0.8 with BV
                        // 1.2 is not.
                        return Between(r, "BN", 0, 30) && Between(r, "BV", 0, 30) &&
                               r.rec.number("BV") <= r.rec.number("BN");
                    }),
          FixedRule("Проверьте высоту подпорной стенки. \r\nОна должна больше 0 и указана в метрах.",
                    [](CheckRun& r) { return Between(r, "H_PST", 0, 100); })}});
    checks.push_back(
        {"I_ZUVO", {[](CheckRun& r) -> QString {
             // Any error while reading or comparing the values fails the rule.
             bool passes = false;
             try {
                 // Captures by reference, which is sound because the helper is used only within
                 // this call. An empty year passes, and both the given lower limit and the current
                 // year are included.
                 auto inYears = [&](const char* f, int from) {
                     return r.rec.empty(f) || (r.rec.number(f) >= from && r.rec.number(f) <= r.currentYear);
                 };
                 // The two years are compared only when both are filled, and the comparison is
                 // strict. 1975 with 2010 passes, 1975 with 1975 fails, and either year alone
                 // needs only to be within its own limits.
                 passes = inYears("DAT_EXP", 1850) && inYears("GOD_END", 1870) &&
                          (r.rec.empty("DAT_EXP") || r.rec.empty("GOD_END") ||
                           r.rec.number("DAT_EXP") < r.rec.number("GOD_END"));
             } catch (const std::exception&) {
                 passes = false;
             }
             if (passes)
                 return {};
             return QStringLiteral("Проверьте год ввода в эксплуатацию (завершения эксплуатации)!\r\nЗначения должны "
                                   "лежать в пределах от 1850 до ") +
                    QString::number(r.currentYear);
         }}});
    // The path identifier rule compares two "is filled" flags for inequality, so it passes when
    // exactly one of PUTST_ID and PUTGL_ID is given. Both filled or both empty fails.
    checks.push_back(
        {"I_PUT_ZUVO",
         {[](CheckRun& r) -> QString {
              // The element's name is looked up only after this test has failed, so a correct
              // record costs no dictionary query.
              if (ElementOfStructure(r))
                  return {};
              return QStringLiteral("Проверьте тип и (или) номер элемента, на котором\r\nуложен путь - элемент "
                                    "сооружения не обнаружен!\r\nЭлемент: ") +
                     ElementName(r) + QStringLiteral(" №") + QString::number(r.rec.integer("N_DET"));
          },
          FixedRule("Проверьте идентификаторы путей - одна запись должна\r\nсоответствовать не более (и не менее), "
                    "чем одному пути!",
                    [](CheckRun& r) { return r.rec.given("PUTST_ID") != r.rec.given("PUTGL_ID"); })}});
    checks.push_back(
        {"I_V_MAT",
         {FixedRule("Проверьте тип и (или) номер элемента, для которого\r\nвведен объем - элемент сооружения не "
                    "обнаружен!",
                    [](CheckRun& r) {
                        // Codes 10 and 100 are not looked up among the structure's elements; for
                        // them the number only has to be 0 or 1. Every other code, and an empty
                        // one, goes to the element lookup. So code 10 with number 1 passes without
                        // a lookup, and with number 2 it fails.
                        const bool whole =
                            r.rec.given("C_DET") && (r.rec.integer("C_DET") == 10 || r.rec.integer("C_DET") == 100);
                        if (whole)
                            return r.rec.integer("N_DET") >= 0 && r.rec.integer("N_DET") <= 1;
                        return ElementOfStructure(r);
                    }),
          [](CheckRun& r) -> QString {
              if (Positive(r, "QUANT"))
                  return {};
              return QStringLiteral("Введено неверное значение объема материала (") + r.rec.text("QUANT") +
                     QStringLiteral("\r\n") + QStringLiteral("Объем должен быть больше нуля!");
          }}});
    checks.push_back(
        {"I_OGR",
         {FixedRule("Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует.",
                    [](CheckRun& r) {
                        // When the elements were read for the whole selection, that set alone
                        // decides and no query follows, unlike the lengths and kinds above, where
                        // a missing entry leads to one. The set must therefore cover every
                        // structure being checked, or existing elements would be reported as
                        // missing.
                        if (r.request.details)
                            return HasPair(*r.request.details, r.rec.integer("I_ZUVO"), Variant(r.rec.integer("C_DET")),
                                           Variant(r.rec.integer("N_DET")));
                        return !r.open(QStringLiteral("SELECT D.I_ZUVO, D.C_DET, D.DET AS N_DET FROM IPI0.I_DETAILS "
                                                      "D WHERE D.I_ZUVO=:I_ZUVO  AND D.C_DET=:C_DET  AND "
                                                      "D.N_DET=:N_DET") +
                                           dates(r, "D"),
                                       {"I_ZUVO", "C_DET", "N_DET"})
                                    ->isEmpty();
                    }),
          FixedRule("Проверьте идентификатор пути - указанный\r\nпуть на сооружении не найден!",
                    [](CheckRun& r) { return TrackOnStructure(r, "PUTGL_ID", false); }),
          FixedRule("Причина введения ограничения, нагрузка и ограничение скорости\r\nдолжны быть указаны "
                    "обязательно!",
                    [](CheckRun& r) { return r.rec.given("WHY") && r.rec.given("NAG") && r.rec.given("V"); }),
          FixedRule("Проверьте дату введения и дату отмены ограничения.\r\nДата введения должна быть указана "
                    "обязательно.\r\nДата отмены должна быть пустой или быть больше даты введения.",
                    [](CheckRun& r) {
                        // The start date is required and is checked first, so the comparison below
                        // always has a valid date to work with.
                        if (!DateInRange(r, "DATE_N", true))
                            return false;
                        // An empty end date means the restriction has not been lifted. It must be
                        // accepted before the date is read and compared.
                        if (r.rec.empty("DATE_A"))
                            return true;
                        // The end must be strictly later than the start and not after today. A
                        // restriction lifted on the day it began fails, and so does an end date
                        // still in the future.
                        return r.rec.date("DATE_A") > r.rec.date("DATE_N") && r.rec.date("DATE_A") <= r.today;
                    })}});
    checks.push_back(
        {"I_WATER",
         {given("C_EVENT", "Регистрируемое событие должно быть указано обязательно!"),
          FixedRule("Проверьте дату наблюдения - она может иметь\r\nпринимать значения между 01.01.1900 и текущей "
                    "датой.",
                    [](CheckRun& r) { return DateInRange(r, "DT", false); }),
          given("PAR", "Величина показателя должна быть указана обязательно!")}});
    // Reinforcement of kind 120 passes all three rules of this table, even with the element, unit
    // and volume empty. For any other kind each of them is required. The rules capture this helper
    // by value because it is a local that is gone by the time they run.
    auto exempt = [](CheckRun& r) { return r.rec.integer("C_YKR") == 120; };
    checks.push_back(
        {"I_YKR",
         {FixedRule("Укрепленный элемент и вид укрепления\r\nдолжны быть указаны обязательно!",
                    [exempt](CheckRun& r) { return exempt(r) || (r.rec.given("W_YKR") && r.rec.given("C_YKR")); }),
          FixedRule("Единицы измерения объема укрепления\r\nдолжны быть указаны обязательно!",
                    [exempt](CheckRun& r) { return exempt(r) || r.rec.given("C_UNIT"); }),
          FixedRule("Проверьте объем укрепления - \r\nзначение должно быть больше нуля!",
                    [exempt](CheckRun& r) { return exempt(r) || Positive(r, "QUANT"); })}});
    // The table is listed with an empty set of rules, so nothing in this list can reject its
    // records.
    checks.push_back({"I_BL", {}});
    return checks;
}
