// The checks of road overpasses (the road on the overpass, its supports, spans and
// deck, the road under it), of aqueducts (which share the supports and spans of an
// overpass) and of pedestrian bridges and tunnels (the structure, its supports,
// spans, stairs and the distances of its supports from the tracks).
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/checks_rules.h"

using namespace CheckTexts;

namespace {

// The lambda keeps the field pointer, not a copy of its characters, so callers pass string
// literals, which live as long as the program. The test is for null alone: a 0 in the field
// passes.
Rule given(const char* field, const char* message)
{
    return FixedRule(message, [field](CheckRun& r) { return r.rec.given(field); });
}

// The year a deck was laid: with a deck (C_MAT_N given) from the element's making (or
// 1899) to the current year; without one, none or 0.
Rule DeckLayingYear(const char* noDeckMessage)
{
    // The closure reads the record and the clock's year when it is run, so one rule object serves
    // many records. The pointer to the no-deck message is kept as it is and turned into a QString
    // only when that message is returned.
    return [noDeckMessage](CheckRun& r) -> QString {
        if (r.rec.given("C_MAT_N")) {
            // With DATA_IZG 1975 a D_U of 1975 passes and 1974 fails; without DATA_IZG the lowest
            // accepted year is 1899. The same bound is printed in the message, so the user sees
            // the limit that was applied.
            const int lower = r.rec.given("DATA_IZG") ? r.rec.integer("DATA_IZG") : 1899;
            // Both ends count as valid. D_U has to be given here: a deck with a null year falls
            // through to the message.
            if (r.rec.given("D_U") && r.rec.number("D_U") >= lower && r.rec.number("D_U") <= r.currentYear)
                return {};
            return QStringLiteral("Проверьте год укладки настила.\r\n") +
                   QStringLiteral("Его значение должно находиться в переделах\r\n") + QStringLiteral("от ") +
                   QString::number(lower) + QStringLiteral(" до текущего года.");
        }
        // Without a deck a null, zero or negative year counts as no year, and only a positive one
        // draws the caller's message.
        if (r.rec.empty("D_U") || r.rec.number("D_U") <= 0)
            return {};
        return QString::fromUtf8(noDeckMessage);
    };
}

// The area of a deck: with a deck, above 0 and below 30 square metres per metre of
// length; without one, an area that would be in range draws its own message.
Rule DeckArea(const char* areaField, const char* lengthField)
{
    return [areaField, lengthField](CheckRun& r) -> QString {
        // number() reads an empty length as 0, which makes the bound 0. A length of 12 gives a
        // bound of 360: an area of 359.9 is in range, 360 is not.
        const double bound = r.rec.number(lengthField) * 30;
        const bool inRange = r.rec.given(areaField) && r.rec.given(lengthField) && r.rec.number(areaField) > 0 &&
                             r.rec.number(areaField) < bound;
        // The range test and the deck test are kept apart because they are combined in two ways: a
        // deck needs an area in range, while no deck objects to one. A null or zero area is never
        // in range, so it passes without a deck and fails with one.
        const bool deck = r.rec.given("C_MAT_N");
        if (!inRange && deck)
            return QStringLiteral("Проверьте площадь настила. \r\n") +
                   QStringLiteral("Указано значение вне допустимых границ (0, ") + FloatToStr(bound) +
                   QStringLiteral("] кв.м");
        if (!deck && inRange)
            return QStringLiteral("Площадь настила, при его отсуствии должна быть равна 0 кв.м.");
        return {};
    };
}

// One list for the spans of overpasses and of aqueducts. A change here reaches both I_ADPS and
// I_AQUEDPS.
RuleList roadSpanRules()
{
    // The two rules on C_RNNM ask has() first, because reading a name the dataset lacks raises an
    // error; a dataset without that column passes both. The presence of C_RNNM also switches on
    // the C_TYPPRCH rule, so a dataset with the first column must have the second.
    return {FixedRule(kSpanNumber, [](CheckRun& r) { return r.rec.integer("N_DET") > 0; }),
            given("C_MT_PS", kSpanMaterial),
            given("C_SISTPS", kSpanSystem),
            given("C_NESK", kSpanStructure),
            FixedRule("Проверьте расчетную временную нагрузку - \r\nзначение должно быть указано обязательно.",
                      [](CheckRun& r) { return !r.rec.has("C_RNNM") || r.rec.given("C_RNNM"); }),
            FixedRule("Проверьте тип ездового полотна - \r\nзначение должно быть указано обязательно.",
                      [](CheckRun& r) { return !r.rec.has("C_RNNM") || r.rec.given("C_TYPPRCH"); }),
            FixedRule(kSpanYears, MakeAndSetYears),
            FixedRule(kSpanLengths, SpanLengths)};
}

// Texts used by both stairs tables, I_PESXK and I_PETSXK, kept once so that the same failure reads
// the same in either.
const char* const kStairNumber = "Проверьте номер схода - \r\nзначение должно быть больше нуля.";
const char* const kStairYear =
    "Проверьте год постройки схода. Его значение должно\r\nнаходиться в пределах от 1850 до текущего года.";
const char* const kStairSteps = "Проверьте количество ступеней схода - \r\n- оно должно быть больше нуля.";
const char* const kStairNoDeckYear = "Год укладки настила при отсутствии настила должен быть равен 0.";

}  // namespace

// Builds a new list on each call, one entry per table name. The rule lists are held by value, so
// entries that start from the same shared rules can be changed independently.
std::vector<TableCheck> RoadTableChecks()
{
    std::vector<TableCheck> checks;
    // ZeroOrOne needs both flags given, and a null in either one breaks the rule. The number of
    // lanes must be given too, and above zero.
    checks.push_back(
        {"I_AD",
         {FixedRule("Проверьте реквизиты \"Наличие габ. ворот\" и \"Наличие ограждений\".\r\nЗначения должны быть "
                    "равны 0 или 1!",
                    [](CheckRun& r) { return ZeroOrOne(r, "N_VOR") && ZeroOrOne(r, "N_OGR"); }),
          FixedRule("Проверьте количество полос автодороги.\r\nЗначение должно быть больше нуля!",
                    [](CheckRun& r) { return Positive(r, "K_POL"); })}});
    checks.push_back({"I_ADOP", RailwaySupportRules()});
    checks.push_back({"I_AQUEDOP", RailwaySupportRules()});
    checks.push_back({"I_ADPS", roadSpanRules()});
    checks.push_back({"I_AQUEDPS", roadSpanRules()});
    // Between leaves out both ends and fails on null: a lane count of 1 to 19 passes, 0 and 20 do
    // not, and the carriageway width has to lie strictly between 0 and 100.
    checks.push_back(
        {"I_MP_AD",
         {FixedRule(
              "Проверьте количество полос движения -\r\nоно должно быть обязательно указано\r\nи иметь допустимое "
              "значение!",
              [](CheckRun& r) { return Between(r, "K_POL", 0, 20); }),
          FixedRule("Проверьте ширину проезжей части -\r\nона должна быть обязательно указана\r\nи иметь допустимое "
                    "значение в пределах от 0 до 100 м!",
                    [](CheckRun& r) { return Between(r, "B", 0, 100); }),
          FixedRule("Расстояние до конструкций моста должно быть\r\nбольше нуля и меньше ширины проезжей части!",
                    [](CheckRun& r) {
                        // MIN_B is optional, so an empty one passes before B is looked at.
                        if (r.rec.empty("MIN_B"))
                            return true;
                        // B is in metres and is multiplied by 100 to compare with MIN_B: with B
                        // 7.5 a MIN_B of 749 passes and 750 fails. B is tested for null first, so
                        // that a missing width fails as such and is not compared as 0.
                        return r.rec.given("B") && r.rec.number("MIN_B") >= 0 &&
                               r.rec.number("MIN_B") < r.rec.number("B") * 100;
                    }),
          FixedRule("Габарит по высоте не может иметь\r\nстоль малое значение!",
                    [](CheckRun& r) { return r.rec.empty("H_NK") || r.rec.number("H_NK") > 100; })}});
    checks.push_back({"I_GD",
                      {FixedRule("Проверьте введенные значения размеров -\r\n- они должны быть больше нуля!",
                                 [](CheckRun& r) {
                                     // Only the sizes that are given are tested, so a record with
                                     // none of the three passes. The first size at or below zero
                                     // ends the loop.
                                     for (const char* f : {"H_K", "H_PR_NK", "MIN_S"})
                                         if (r.rec.given(f) && !(r.rec.number(f) > 0))
                                             return false;
                                     return true;
                                 }),
                       given("NAME", "Название дороги не может быть пустым!"),
                       FixedRule("Проверьте количество путей -\r\n- оно должно быть больше нуля!",
                                 [](CheckRun& r) { return Positive(r, "N_PT"); })}});
    checks.push_back(
        {"I_PEM",
         {FixedRule("Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть больше отверстия!",
                    [](CheckRun& r) {
                        // The full length is required, the opening LP is not. When both are there
                        // the length must be strictly greater: 30 against an opening of 30 fails.
                        return Positive(r, "DLINA_P") &&
                               (r.rec.empty("LP") || r.rec.number("DLINA_P") > r.rec.number("LP"));
                    }),
          FixedRule("Проверьте расстояние от опоры до оси пути.\r\nОно должно быть больше 0 и указано в метрах.",
                    [](CheckRun& r) { return r.rec.empty("L_MIN") || r.rec.number("L_MIN") > 0.8; }),
          FixedRule("Проверьте расстояние от ПР до НК.\r\nОно должно быть больше 0 и указано в метрах.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "H_NK", 0, 40); }),
          FixedRule("Проверьте количество пересекаемых путей.\r\nЗначение должно быть указано обязательно.",
                    [](CheckRun& r) { return Positive(r, "N_PUT"); })}});
    {
        // A list of this table's own, returned by value, so the rules added below do not reach the
        // road supports that use the same five.
        RuleList support = RailwaySupportRules();
        // Puts the materials rule fourth, between the third and fourth shared rules. The position
        // counts on RailwaySupportRules giving at least three rules; with fewer the iterator would
        // lie beyond the end.
        support.insert(support.begin() + 3, FixedRule(kMaterials, [](CheckRun& r) {
                           return r.rec.given("C_MAT_T") && r.rec.given("C_MAT_O") && r.rec.given("C_MAT_Pod");
                       }));
        // The four sizes are optional. One that is given must lie strictly between 0 and 60, and
        // the first that does not fails the whole rule.
        support.push_back(FixedRule(kSizesInMetres, [](CheckRun& r) {
            for (const char* f : {"A1", "A2", "B1", "B2"})
                if (!EmptyOrBetween(r, f, 0, 60))
                    return false;
            return true;
        }));
        checks.push_back({"I_PEOP", std::move(support)});
    }
    // Unlike the road spans, C_NAGR is required without asking whether the dataset has it, so the
    // column must be there. The deck area is measured against DLINA_P: a span of 20 allows less
    // than 600.
    checks.push_back(
        {"I_PEPS",
         {FixedRule(kSpanNumber, [](CheckRun& r) { return r.rec.integer("N_DET") > 0; }),
          given("C_MT_PS", kSpanMaterial), given("C_SISTPS", kSpanSystem), given("C_NESK", kSpanStructure),
          given("C_NAGR", "Проверьте расчетную временную нагрузку - \r\nзначение должно быть указано обязательно."),
          FixedRule(kSpanYears, MakeAndSetYears),
          FixedRule("Проверьте полную длину ПС - она должна быть больше 0!",
                    [](CheckRun& r) { return Positive(r, "DLINA_P"); }),
          DeckLayingYear("Год укладки при отсутствии настила должен быть равен 0."), DeckArea("PSN", "DLINA_P")}});
    // The deck area here is bounded by DL_PR, the length in projection, and not by DL_KS, the
    // length along the stairs.
    checks.push_back(
        {"I_PESXK",
         {FixedRule(kStairNumber, [](CheckRun& r) { return r.rec.integer("N_DET") > 0; }),
          given("C_MT_PS", "Проверьте материал схода - \r\nзначение должно быть указано обязательно"),
          given("C_KONS_SX", "Проверьте конструкцию схода - \r\nзначение должно быть указано обязательно."),
          FixedRule(kStairYear, [](CheckRun& r) { return r.rec.empty("DATA_IZG") || YearSince1850(r, "DATA_IZG"); }),
          FixedRule("Проверьте длины схода - их значения должны\r\nбольше нуля, и длина по проекции должна "
                    "быть:\r\nменьше длины по сходу.",
                    [](CheckRun& r) {
                        // The projection must be strictly shorter than the length along the
                        // stairs: 6 against 8 passes, 8 against 8 fails. Both must be given and
                        // positive before they are compared.
                        return Positive(r, "DL_KS") && Positive(r, "DL_PR") &&
                               r.rec.number("DL_PR") < r.rec.number("DL_KS");
                    }),
          FixedRule(kStairSteps, [](CheckRun& r) { return r.rec.empty("N_ST") || r.rec.number("N_ST") > 0; }),
          DeckLayingYear(kStairNoDeckYear), DeckArea("S_SX", "DL_PR")}});
    // These stairs have no rule for material, structure or DL_KS; the rest of their rules match
    // those of I_PESXK.
    checks.push_back(
        {"I_PETSXK",
         {FixedRule(kStairNumber, [](CheckRun& r) { return r.rec.integer("N_DET") > 0; }),
          FixedRule(kStairYear, [](CheckRun& r) { return r.rec.empty("DATA_IZG") || YearSince1850(r, "DATA_IZG"); }),
          FixedRule("Проверьте длины схода - их значения должны\r\nбольше нуля!",
                    [](CheckRun& r) { return Positive(r, "DL_PR"); }),
          FixedRule(kStairSteps, [](CheckRun& r) { return r.rec.empty("N_ST") || r.rec.number("N_ST") > 0; }),
          DeckLayingYear(kStairNoDeckYear), DeckArea("S_SX", "DL_PR")}});
    // The support is looked up first, then the track, then the two distances, which have their own
    // lower limits: above 2 for SU_DIST and above 5 for H_DIST, both below 80. The track rule is
    // called without the siding test, so a siding gets no exemption.
    checks.push_back(
        {"I_SU_DIS",
         {FixedRule(kSupportMissing,
                    [](CheckRun& r) {
                        // The support must be current at the run's date: begun on or before it and
                        // closed after it. The date is written into the text, while the two keys
                        // are bound from the record's own fields.
                        auto q = r.open(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PEOP OP WHERE OP.I_ZUVO=:I_ZUVO  "
                                                       "AND OP.N_DET=:N_DET AND OP.DATE_ND<='") +
                                            r.d() + QStringLiteral("' AND OP.DATE_KD>'") + r.d() + QStringLiteral("'"),
                                        {"I_ZUVO", "N_DET"});
                        // COUNT gives a row even when nothing matches, so it is the value that
                        // decides; a result without rows fails as well.
                        return !q->isEmpty() && q->field(0).asInteger() > 0;
                    }),
          FixedRule(kTrackNotFound, [](CheckRun& r) { return TrackOnStructure(r, "ID_PUT", false); }),
          FixedRule("Проверьте расстояние от оси пути до опоры - \r\nоно должно быть указано в метрах и быть больше "
                    "\r\nполовины ширины габарита подвижного состава.",
                    [](CheckRun& r) { return Between(r, "SU_DIST", 2, 80); }),
          FixedRule("Проверьте расстояние от оси пути до опоры - \r\nоно должно быть указано в метрах и быть "
                    "больше\r\nвысоты габарита подвижного состава.",
                    [](CheckRun& r) { return Between(r, "H_DIST", 5, 80); })}});
    return checks;
}
