// The checks of the railway bridge tables: spans, supports and their massive and post
// parts, bearings, approaches, the crossing, track distances, inspection devices,
// walkways, watercourse data, regulation structures, guard rails, the three decks of
// a railway bridge and the sleepers of a deck.
#include "platform/db/query.h"
#include "structures/checks_rules.h"

using namespace CheckTexts;

namespace {

// Builds the condition that a row is current at the date of the check, over a half-open period: a
// row that starts on that date counts, one that ends on it does not, so two successive versions of
// a row never both match. The text begins with AND, so it can only follow an existing WHERE
// condition, and alias must be the one the statement gives the table.
QString dates(CheckRun& r, const char* alias)
{
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(" AND ") + a + QStringLiteral(".DATE_ND<='") + r.d() + QStringLiteral("' AND ") + a +
           QStringLiteral(".DATE_KD>'") + r.d() + QStringLiteral("'");
}

// The first column of the first row of a count, as integer (`fields` bound as by
// CheckRun::open).
int firstCount(CheckRun& r, const QString& sql, std::initializer_list<const char*> fields)
{
    auto q = r.open(sql, fields);
    // An empty result is read as 0, so callers can test the count with > 0 and need no case of
    // their own for it.
    return q->isEmpty() ? 0 : q->field(0).asInteger();
}

// The support of the record, of a railway bridge, exists at the date (massive and post
// parts).
bool SupportExists(CheckRun& r)
{
    // With the supports read ahead, the answer comes from memory. That set holds current rows
    // already, which is why no date is compared here; a structure without an entry has no
    // supports. N_DET is taken as an integer, as the SQL path also names it by I_ZUVO and N_DET.
    if (r.request.supports)
        return HasValue(*r.request.supports, r.rec.integer("I_ZUVO"), Variant(r.rec.integer("N_DET")));
    return firstCount(r,
                      QStringLiteral("SELECT COUNT(*) FROM IPI0.I_OP OP WHERE OP.I_ZUVO=:I_ZUVO  AND OP.N_DET=:N_DET") +
                          dates(r, "OP"),
                      {"I_ZUVO", "N_DET"}) > 0;
}

// The message of a span whose deck type is not that of the deck records stored for it.
QString deckTypeMessage(int kind)
{
    // Maps the deck type to the quoted table title shown to the user. Everything other than 10, 20
    // and 30 falls to the road deck, which fits because both callers pass a kind taken from deck
    // records, where the remaining value is 40. A new deck type would need its own branch here.
    const char* name = kind == 10   ? "'Мостовое полотно на балласте'"
                       : kind == 20 ? "'Мостовое полотно на поперечинах'"
                       : kind == 30 ? "'Мостовое полотно на ж.б. плите'"
                                    : "'Мостовое полотно автодороги'";
    return QStringLiteral("Проверьте тип мостового полотна - для данного ПС\r\n") +
           QStringLiteral("уже имеется информация в таблице ") + QString::fromUtf8(name) + QStringLiteral("\r\n") +
           QStringLiteral("При необходимости смены типа мостового полотна") + QStringLiteral("\r\n") +
           QStringLiteral("сначала удалите записи о старом МП.");
}

// A span's deck type agrees with the deck records already stored for it; a span with
// records in several deck tables is compared with the first of them in the order of the
// types (on ballast, on sleepers, on a slab, of a road).
QString DeckTypeAgrees(CheckRun& r)
{
    // The read-ahead path must give the same answer as the query further down. It keeps the
    // smallest type among the deck records of this span, just as the query takes the first row
    // after sorting by type. For a span with records of types 30 and 20, kind becomes 20, and a
    // C_TIP_MP of 30 then breaks the rule with the message for decks on sleepers.
    if (r.request.deckTypes) {
        const Variant span(r.rec.integer("N_DET"));
        // Stays unset when the span has no deck records, which is different from any type and
        // means there is nothing to disagree with.
        std::optional<int> kind;
        const auto it = r.request.deckTypes->find(r.rec.integer("I_ZUVO"));
        if (it != r.request.deckTypes->end())
            for (const auto& [n, type] : it->second)
                if (!n.isNull() && n.toDouble() == span.toDouble() && (!kind || type.toInt() < *kind))
                    kind = type.toInt();
        // A span without deck records passes whatever its type is, so the type can be chosen
        // freely until the first deck is stored.
        if (!kind || r.rec.integer("C_TIP_MP") == *kind)
            return {};
        return deckTypeMessage(*kind);
    }
    // Each of the four branches reads one deck table and adds its type as a constant third column;
    // ORDER BY 3 then puts the lowest type first. The join on I_ZUVO and H_I_ZUVO ties the deck
    // rows to the structure's row that is current at CURR_DATE, while '%1' limits the deck rows
    // themselves to the same date. In the ballast table C_DET = 20 is needed because that table
    // also holds decks on elements that are not spans.
    const char* format =
        "SELECT  MP.I_ZUVO, MP.N_DET,  10 FROM    IPI0.I_MP_B MP, IPI0.I_ZUVO I WHERE   I.I_ZUVO=mp.I_ZUVO AND "
        "I.H_I_ZUVO=mp.H_I_ZUVO AND MP.I_ZUVO = :I_ZUVO AND  MP.N_DET = :N_DET AND         I.DATE_ND <= :CURR_DATE AND "
        "I.DATE_KD > :CURR_DATE AND         MP.C_DET = 20  AND MP.DATE_ND <= '%1' AND MP.DATE_KD > '%1' UNION ALL "
        "SELECT  MP.I_ZUVO, MP.N_DET,  20 FROM    IPI0.I_MP_MB MP, IPI0.I_ZUVO I WHERE   I.I_ZUVO=mp.I_ZUVO AND "
        "I.H_I_ZUVO=mp.H_I_ZUVO AND MP.I_ZUVO = :I_ZUVO AND          I.DATE_ND <= :CURR_DATE AND I.DATE_KD > "
        ":CURR_DATE "
        "AND         MP.N_DET = :N_DET AND MP.DATE_ND <= '%1' AND MP.DATE_KD > '%1' UNION ALL SELECT  MP.I_ZUVO, "
        "MP.N_DET,  30 FROM    IPI0.I_MP_GBP MP, IPI0.I_ZUVO I WHERE   I.I_ZUVO=mp.I_ZUVO AND I.H_I_ZUVO=mp.H_I_ZUVO "
        "AND MP.I_ZUVO = :I_ZUVO AND         I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND         MP.N_DET = "
        ":N_DET AND MP.DATE_ND <= '%1' AND MP.DATE_KD > '%1' UNION ALL SELECT  MP.I_ZUVO, MP.N_DET, 40 FROM    "
        "IPI0.I_MP_AD MP, IPI0.I_ZUVO I WHERE   I.I_ZUVO=mp.I_ZUVO AND I.H_I_ZUVO=mp.H_I_ZUVO AND MP.I_ZUVO = :I_ZUVO "
        "AND "
        "        I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND         MP.N_DET = :N_DET AND MP.DATE_ND <= "
        "'%1' AND MP.DATE_KD > '%1' ORDER BY 3";
    Query q(r.db);
    q.setName(QStringLiteral("QueryCheck"));
    // One arg call replaces every %1 in the text, so the eight places receive the same date.
    q.setSql(QString::fromLatin1(format).arg(r.d()));
    // The same parameter names occur in all four branches and are set here by name from the
    // record's integers.
    for (const char* name : {"I_ZUVO", "N_DET"})
        q.paramByName(QString::fromLatin1(name)).setValue(Variant(r.rec.integer(name)));
    // The CURR_DATE parameters take the date the checked data are current at, as a
    // date value (not parsed back from the text, whose form depends on the caller).
    for (int i = 0; i < q.paramCount(); ++i)
        if (q.param(i).name().toUpper().contains(QLatin1String("CURR_DATE")))
            q.param(i).setAsDate(r.request.date);
    q.open();
    // No row means no deck is stored for the span, and the rule passes. Otherwise field 2, the
    // constant type of the first row, is compared with the record; later rows are not looked at.
    if (q.isEmpty() || r.rec.integer("C_TIP_MP") == q.field(2).asInteger())
        return {};
    return deckTypeMessage(q.field(2).asInteger());
}

// A deck on ballast lies on an element of the structure; on a span, one with that deck.
// The span of the element must be one of this structure's own (its current version)
// with a deck on ballast; a span of the same number on another structure does not count.
bool BallastDeckElement(CheckRun& r)
{
    // Both sets are needed for the answer from memory: details tells whether the element is
    // listed, ballastDecks whether it carries ballast. If either is missing, the rule goes to the
    // query. The branches below reproduce the rows that query would give.
    if (r.request.details && r.request.ballastDecks) {
        const int32_t id = r.rec.integer("I_ZUVO");
        const int kind = r.rec.integer("C_DET");
        const Variant number(r.rec.integer("N_DET"));
        // The pair (10, 0) is the mark for a current bridge-pipe row of the structure, not an
        // element with number 0.
        const bool bridgePipe = HasPair(*r.request.ballastDecks, id, Variant(10), Variant(0));
        // With the element not listed, only the bridge-pipe row could come out of the query. It
        // has deck type 10, so it satisfies the rule for a span and for other kinds alike, and its
        // presence is the whole answer.
        if (!HasPair(*r.request.details, id, Variant(kind), number))
            return bridgePipe;
        // Elements other than spans need only be listed. For example, kind 30 with a listed number
        // passes here, while kind 20 also needs its own (20, number) pair in ballastDecks.
        if (kind != 20 || HasPair(*r.request.ballastDecks, id, Variant(20), number))
            return true;
        if (!bridgePipe)
            return false;
        // A listed span not on ballast of a bridge-pipe: the answer is the deck type of
        // whichever row the read below gives first, left to that read.
    }
    // The outer join keeps a listed element even when it has no matching ballast span and leaves
    // C_TIP_MP null in that case; moving the conditions on P into WHERE would drop such rows and
    // also all elements that are not spans. The second half of the UNION adds a row with deck type
    // 10 for a bridge-pipe, independent of the element's kind and number.
    auto q = r.open(
        QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.C_DET, D.DET AS N_DET, P.C_TIP_MP FROM IPI0.I_DETAILS D LEFT "
                       "OUTER JOIN IPI0.I_PS P ON (D.N_DET = P.N_DET AND D.C_DET = 20 AND P.C_TIP_MP=10 AND "
                       "P.I_ZUVO = D.I_ZUVO AND P.DATE_ND<='") +
            r.d() + QStringLiteral("' AND P.DATE_KD>'") + r.d() +
            QStringLiteral("') WHERE D.I_ZUVO=:I_ZUVO  AND D.C_DET=:C_DET  AND D.N_DET=:N_DET") +
            QStringLiteral("  AND D.DATE_ND<='") + r.d() + QStringLiteral("' AND D.DATE_KD>'") + r.d() +
            QStringLiteral("' UNION SELECT MT.I_ZUVO, 10 AS C_DET, 'СООРУЖЕНИЕ' AS N_DET, 10 AS C_TIP_MP FROM "
                           "IPI0.I_MOSTTR MT  WHERE MT.I_ZUVO=:I_ZUVO") +
            QStringLiteral(" AND MT.DATE_ND<='") + r.d() + QStringLiteral("' AND MT.DATE_KD>'") + r.d() +
            QStringLiteral("'"),
        {"I_ZUVO", "C_DET", "N_DET"});
    if (q->isEmpty())
        return false;
    // For a span the mere presence of a row is not enough, since the outer join also returns spans
    // without a ballast deck; the null test separates these. For other kinds C_TIP_MP says nothing
    // and any row will do.
    if (r.rec.integer("C_DET") == 20)
        return !q->fieldByName(QStringLiteral("C_TIP_MP")).isNull() &&
               q->fieldByName(QStringLiteral("C_TIP_MP")).asInteger() == 10;
    return true;
}

// Whether the structure has a current railway span of the record's N_DET (of any deck
// type when deckType is 0).
bool SpanOfRecord(const StructureElements& spans, CheckRun& r, int deckType)
{
    const auto it = spans.find(r.rec.integer("I_ZUVO"));
    if (it == spans.end())
        return false;
    // Numbers are compared as doubles so that the type in which the dataset delivered N_DET does
    // not matter. Null numbers are skipped before the conversion.
    const double span = r.rec.integer("N_DET");
    for (const auto& [n, type] : it->second)
        if (!n.isNull() && n.toDouble() == span && (deckType == 0 || (!type.isNull() && type.toInt() == deckType)))
            return true;
    return false;
}

// Tells whether the record's N_DET is a current span with the given deck type. The two query
// forms, a count and a plain read of rows, lead to the same answer, and counted only selects
// between them. The value 0 stands for any type only in SpanOfRecord; the SQL here would look for
// type 0 literally, so callers must pass a real type, as they do with 20 and 30.
bool DeckSpanExists(CheckRun& r, int deckType, bool counted)
{
    if (r.request.spans)
        return SpanOfRecord(*r.request.spans, r, deckType);
    // The shared tail of both queries, so the count and the plain read cannot differ in their
    // conditions. The leading space separates it from the SELECT list put in front.
    const QString where = QStringLiteral(" FROM IPI0.I_PS P WHERE P.I_ZUVO=:I_ZUVO  AND P.N_DET=:N_DET  AND "
                                         "P.C_TIP_MP=") +
                          QString::number(deckType) + dates(r, "P");
    if (counted)
        return firstCount(r, QStringLiteral("SELECT COUNT(*)") + where, {"I_ZUVO", "N_DET"}) > 0;
    return !r.open(QStringLiteral("SELECT P.N_DET, P.DLINA_P") + where, {"I_ZUVO", "N_DET"})->isEmpty();
}

// Checks that the span and track of a sleeper record name a stored deck on sleepers or on a slab.
// Both values must match in one deck record: a deck on span 1, track 5 and another on span 2,
// track 6 do not cover span 1, track 6.
bool SleepersOfDeck(CheckRun& r)
{
    if (r.request.sleeperDecks)
        return HasPair(*r.request.sleeperDecks, r.rec.integer("I_ZUVO"), Variant(r.rec.integer("N_DET")),
                       Variant(r.rec.integer("ID_PUT")));
    // Reads all current decks of the structure from the two tables and leaves the choice of span
    // and track to the search afterwards, so only I_ZUVO is bound. Both halves may use the alias
    // MP, as each SELECT has its own scope.
    auto q =
        r.open(QStringLiteral("SELECT DISTINCT MP.I_ZUVO, MP.N_DET, MP.ID_PUT FROM IPI0.I_MP_MB MP WHERE "
                              "MP.I_ZUVO=:I_ZUVO") +
                   dates(r, "MP") +
                   QStringLiteral(" UNION ALL SELECT DISTINCT MP.I_ZUVO, MP.N_DET, MP.ID_PUT FROM IPI0.I_MP_GBP MP "
                                  "WHERE MP.I_ZUVO=:I_ZUVO") +
                   dates(r, "MP"),
               {"I_ZUVO"});
    return CheckRun::locate(*q,
                            {{"N_DET", Variant(r.rec.integer("N_DET"))}, {"ID_PUT", Variant(r.rec.integer("ID_PUT"))}});
}

// Requires the year G_B1 to be given and to lie within the last 50 years, both ends included: with
// a current year of 2030, 1980 and 2030 pass and 1979 does not. It returns its own text instead of
// going through FixedRule because the message names the limits, which move with the current year.
QString SleeperYear(CheckRun& r)
{
    const int from = r.currentYear - 50;
    if (r.rec.given("G_B1") && r.rec.number("G_B1") >= from && r.rec.number("G_B1") <= r.currentYear)
        return {};
    return QStringLiteral("Проверьте год укладки бруса - значение \r\nдолжно находиться в пределах от ") +
           QString::number(from) + QStringLiteral(" до ") + QString::number(r.currentYear) + QStringLiteral(".");
}

// Water levels: the low level, when given, is not above the high level.
bool WaterLevels(CheckRun& r)
{
    // Without a low level there is nothing to compare, even if UBB is given. The reverse does not
    // hold: a low level without a high level breaks the rule.
    if (r.rec.empty("UMB"))
        return true;
    return r.rec.given("UBB") && r.rec.number("UMB") <= r.rec.number("UBB");
}

// Passes over empty fields and rejects the record at the first negative value; 0 is accepted.
// Fields that are required need a separate rule.
bool EachEmptyOrAtLeastZero(CheckRun& r, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        if (r.rec.given(f) && r.rec.number(f) < 0)
            return false;
    return true;
}

// Applies one common range to several fields, so all of them must be in the same unit. Whether a
// limit itself is accepted is decided by EmptyOrBetween.
bool EachEmptyOrBetween(CheckRun& r, std::initializer_list<const char*> fields, double lo, double hi)
{
    for (const char* f : fields)
        if (!EmptyOrBetween(r, f, lo, hi))
            return false;
    return true;
}

// A walkway width: 0, or between 10 and 180 centimetres.
bool WalkwayWidth(CheckRun& r, const char* f)
{
    // Unlike the helpers for optional fields, this one rejects an empty width, so a side without a
    // walkway has to be entered as 0.
    if (!r.rec.given(f))
        return false;
    const double v = r.rec.number(f);
    // Both limits are excluded: 0 and 75 pass, while 5, 10 and 180 do not. The separate test for 0
    // is needed because it lies outside the range.
    return v == 0 || (10 < v && v < 180);
}

// The rules for a support record, kept in one place for the I_OP check below and for callers
// outside through RailwaySupportRules, so a change here affects both. Their order decides which
// message appears when the check ends at the first broken rule.
RuleList railwaySupportRules()
{
    return {
        FixedRule(kSupportNumber, [](CheckRun& r) { return r.rec.integer("N_DET") >= 0; }),
        FixedRule(kSupportYear, [](CheckRun& r) { return YearSince1850(r, "GODP"); }),
        FixedRule(kSupportKind, [](CheckRun& r) { return r.rec.given("C_KONST") && r.rec.given("C_TIP_OP"); }),
        FixedRule(kSupportHeight, [](CheckRun& r) { return EmptyOrBetween(r, "H", 0, 80); }),
        FixedRule(kSupportFoundation, [](CheckRun& r) { return r.rec.empty("H_F") || r.rec.number("H_F") > 0; }),
    };
}

// Makes a rule that a field must be filled. The lambda keeps the pointer to the field name, not a
// copy of the text, so the name must outlive the rule; string literals, as used below, do.
Rule given(const char* field, const char* message)
{
    return FixedRule(message, [field](CheckRun& r) { return r.rec.given(field); });
}

}  // namespace

// Makes the list from the unnamed namespace available to other source files; each call builds a
// new one.
RuleList RailwaySupportRules()
{
    return railwaySupportRules();
}

// Builds the table checks by pairing each table name with its rules. The rules stand in the order
// in which their messages are to appear, and with stopAtFirst the earlier ones hide the later.
// Functions that compose their own message, such as DeckTypeAgrees and SleeperYear, go in
// directly, while yes-or-no tests are wrapped with a text by FixedRule.
std::vector<TableCheck> BridgeTableChecks()
{
    std::vector<TableCheck> checks;
    // DeckTypeAgrees comes last, after the rule that C_TIP_MP must be given, so a missing type is
    // reported as missing before it is compared with stored decks. With stopAtFirst an earlier
    // failure also spares its query.
    checks.push_back(
        {"I_PS",
         {FixedRule(kSpanNumber, [](CheckRun& r) { return r.rec.integer("N_DET") > 0; }),
          given("C_MT_PS", kSpanMaterial), given("C_SISTPS", kSpanSystem), given("C_NESK", kSpanStructure),
          given("C_R_NAGR",
                "Проверьте расчетную нагрузку пролетного строения - \r\nзначение должно быть указано обязательно."),
          given("C_R_RN",
                "Проверьте нормы проектирования пролетного строения - \r\nзначение должно быть указано обязательно."),
          given("C_TIP_MP", "Проверьте тип мостового полотна - \r\nзначение должно быть указано обязательно."),
          given("C_U_EZD", "Проверьте уровень езды - \r\nзначение должно быть указано обязательно."),
          FixedRule(kSpanYears, MakeAndSetYears), FixedRule(kSpanLengths, SpanLengths), DeckTypeAgrees}});
    checks.push_back({"I_OP", railwaySupportRules()});
    // The existence of the support is tested first, so a part entered for an unknown support is
    // reported as such before its materials and sizes.
    checks.push_back(
        {"I_OP_M",
         {FixedRule(kSupportMissing, [](CheckRun& r) { return SupportExists(r); }),
          FixedRule(kMaterials,
                    [](CheckRun& r) {
                        return r.rec.given("C_MAT_T") && r.rec.given("C_MAT_O") && r.rec.given("C_MAT_Pod") &&
                               r.rec.given("C_MAT_R");
                    }),
          FixedRule("Проверьте высоту опоры - она должна\r\nбыть больше 0 и указана в метрах.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "H_TELAM", 0, 100); }),
          FixedRule("Проверьте размеры - они должны\r\nбыть больше 0 и указаны в метрах.", [](CheckRun& r) {
              return EachEmptyOrBetween(r, {"A1", "A2", "B1", "B2"}, 0, 100);
          })}});
    checks.push_back(
        {"I_OP_S",
         {FixedRule(kSupportMissing, [](CheckRun& r) { return SupportExists(r); }),
          FixedRule(kMaterials, [](CheckRun& r) { return r.rec.given("C_MAT_RIG") && r.rec.given("C_MAT_ST"); }),
          FixedRule("Проверьте высоту стоек - она должна\r\nбыть больше 0 и указана в метрах.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "H_TELAS", 0, 100); }),
          FixedRule("Проверьте количество стоек - оно должно быть указано обязательно.",
                    [](CheckRun& r) { return Between(r, "N_ST", 0, 101); }),
          FixedRule(kSizesInMetres, [](CheckRun& r) {
              return EachEmptyOrBetween(r, {"A_STOEK", "B_STOEKN", "A_RIG", "B_RIG", "H_RIG"}, 0, 50);
          })}});
    checks.push_back(
        {"I_OCH",
         {FixedRule("Проверьте номер ПС - возможно,\r\nуказанное ПС не существует.",
                    [](CheckRun& r) {
                        // Deck type 0 accepts a span with any deck, matching the query below,
                        // which has no condition on C_TIP_MP.
                        if (r.request.spans)
                            return SpanOfRecord(*r.request.spans, r, 0);
                        return firstCount(r,
                                          QStringLiteral("SELECT count(*) FROM IPI0.I_PS P WHERE P.I_ZUVO=:I_ZUVO  AND "
                                                         "P.N_DET=:N_DET") +
                                              dates(r, "P"),
                                          {"I_ZUVO", "N_DET"}) > 0;
                    }),
          given("C_TYPOPCH", "Тип опорных частей должен быть указан обязательно."),
          FixedRule("Проверьте количество опорных частей -\r\nоно должно быть больше нуля.", [](CheckRun& r) {
              // Bearing type 10 is exempt from the count: with it a K_OPCH of 0 passes, while any
              // other type needs a positive number. The type is tested with given first, since an
              // empty type must not earn the exemption.
              return Positive(r, "K_OPCH") || (r.rec.given("C_TYPOPCH") && r.rec.number("C_TYPOPCH") == 10);
          })}});
    checks.push_back(
        {"I_PODXOD",
         {FixedRule("Проверьте номер подхода - значение\r\nдолжно равняться 1 или 2!",
                    [](CheckRun& r) {
                        return r.rec.given("N_DET") && r.rec.integer("N_DET") > 0 && r.rec.integer("N_DET") < 3;
                    }),
          FixedRule("Проверьте размеры - длина подхода и ширина\r\nосновной площадки должны удовлетворять условиям: "
                    "\r\nB > 5.0 м, L >= 0.0 м !",
                    [](CheckRun& r) {
                        // Both the length and the width are required; a length of 0 is allowed.
                        if (!r.rec.given("L_PODXOD") || r.rec.number("L_PODXOD") < 0 || !r.rec.given("B_ZP"))
                            return false;
                        const double b = r.rec.number("B_ZP");
                        // A width of 0 is accepted besides widths from 5.0 upward, so 0 and 5.5
                        // pass and 3.2 does not.
                        return b >= 5.0 || b == 0;
                    })}});
    checks.push_back(
        {"I_GDP",
         {FixedRule("Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть больше отверстия!",
                    [](CheckRun& r) {
                        // The full length is required, the opening is not. When both are given the
                        // length must be strictly greater: 50 against 45 passes, 45 against 45
                        // does not.
                        return Positive(r, "DLINA_P") &&
                               (r.rec.empty("DLINA_C") || r.rec.number("DLINA_P") > r.rec.number("DLINA_C"));
                    }),
          FixedRule("Проверьте реквизиты \"Наличие охраны\" и \"Наличие негабаритности\".\r\nЗначения должны быть "
                    "равны 0 или 1!",
                    [](CheckRun& r) { return ZeroOrOne(r, "OXR") && ZeroOrOne(r, "GAB"); })}});
    checks.push_back(
        {"I_DST",
         {FixedRule("Проверьте идентификаторы путей!\r\nОни не должны ссылаться на один и тот же путь,\r\nи их "
                    "значения должны быть указаны обязательно.",
                    [](CheckRun& r) {
                        // Both tracks are tested for presence before they are compared, so the
                        // comparison never runs on an empty identifier.
                        return r.rec.given("ID_PUT") && r.rec.given("ID_PUT1") &&
                               r.rec.number("ID_PUT") != r.rec.number("ID_PUT1");
                    }),
          FixedRule("Проверьте расстояние между осми путей!\r\nЗначение должно быть больше нуля.",
                    [](CheckRun& r) { return Positive(r, "DST"); })}});
    checks.push_back(
        {"I_LOOK", {given("C_SMOTR", "Тип смотрового приспособления\r\nдолжен быть указан обязательно!")}});
    checks.push_back(
        {"I_TR",
         {FixedRule("Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или не "
                    "является\r\nпролетным строением или опорой.",
                    [](CheckRun& r) {
                        if (r.request.details) {
                            // The element read has the record's own kind.
                            const int kind = r.rec.integer("C_DET");
                            // The element must be listed under the record's own kind and number,
                            // and that kind must be 20 or 30. A listed element of another kind
                            // therefore fails, as it does in the query path.
                            return HasPair(*r.request.details, r.rec.integer("I_ZUVO"), Variant(kind),
                                           Variant(r.rec.integer("N_DET"))) &&
                                   (kind == 20 || kind == 30);
                        }
                        auto q = r.open(QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.C_DET, D.DET AS N_DET FROM "
                                                       "IPI0.I_DETAILS D WHERE D.I_ZUVO=:I_ZUVO  AND D.C_DET=:C_DET  "
                                                       "AND D.N_DET=:N_DET") +
                                            dates(r, "D"),
                                        {"I_ZUVO", "C_DET", "N_DET"});
                        if (q->isEmpty())
                            return false;
                        // Column 1 is C_DET by its place in the SELECT list, so reordering the
                        // columns would change what is tested. The WHERE fixes it to the record's
                        // kind, which makes the first row sufficient.
                        const int kind = q->field(1).asInteger();
                        return kind == 20 || kind == 30;
                    }),
          FixedRule("Проверьте ширину тротуаров - значение\r\nдолжно быть указано обязательно (в сантиметрах)!",
                    [](CheckRun& r) { return WalkwayWidth(r, "B_L") && WalkwayWidth(r, "B_P"); })}});
    checks.push_back(
        {"I_BVOD",
         {FixedRule("Проверьте реквизит \"Наличие сигнализации\"!\r\nЗначение должно быть равно 0 или 1.",
                    [](CheckRun& r) { return ZeroOrOne(r, "SIG"); }),
          FixedRule("Проверьте класс реки по судоходству!\r\nЗначение должно лежать в пределах от 1 до 7.",
                    [](CheckRun& r) { return EmptyOrBetween(r, "K_SYD", 0, 8); }),
          FixedRule("Проверьте уровень высокой воды и уровень воды\r\nв межень. УВВ должен быть больше УМВ!",
                    WaterLevels),
          FixedRule("Проверьте введенные значения - они\r\nне должны быть отрицательными.", [](CheckRun& r) {
              // These three values are optional; only a negative number breaks the rule.
              return EachEmptyOrAtLeastZero(r, {"DELT", "G_R", "V"});
          })}});
    checks.push_back(
        {"I_MVOD",
         {FixedRule("Проверьте уровень высокой воды и уровень\r\nводы в межень. УВВ должен быть больше УМВ!",
                    WaterLevels),
          FixedRule("Проверьте введенные значения - глубина русла, скорость\r\nтечения и толщина льда не должны быть "
                    "отрицательными.",
                    [](CheckRun& r) {
                        return EachEmptyOrAtLeastZero(r, {"DELT", "G_R", "V"});
                    }),
          FixedRule("Проверьте реквизит \"Наличие наледи\"!\r\nЗначение должно быть равно 0 или 1.",
                    [](CheckRun& r) { return ZeroOrOne(r, "NAL"); })}});
    checks.push_back(
        {"I_REG",
         {FixedRule("Тип и расположение регуляционного сооружения\r\nдолжны быть указаны обязательно!",
                    [](CheckRun& r) { return r.rec.given("C_TYPREG") && r.rec.given("C_NAPREG"); }),
          FixedRule("Проверьте объем (протяженность) ругуляционного\r\nсооружения - значение должно быть больше нуля.",
                    [](CheckRun& r) { return Positive(r, "REG_LEN"); }),
          given("C_UNIT_REG",
                "Единицы измерения объема (протяженности) регуляционного\r\nсооружения должны быть указаны "
                "обязательно!")}});
    checks.push_back({"I_KONTR",
                      {FixedRule("Проверьте длину контрприспособлений - \r\n- она должна быть указана обязательно!",
                                 [](CheckRun& r) { return Positive(r, "V_KP"); }),
                       FixedRule(kTrackNotFound, [](CheckRun& r) { return TrackOnStructure(r, "ID_PUT", true); })}});
    // The element is checked before the track, so a deck entered for a wrong element is reported
    // first. The element rule differs from those of the other two deck tables because a ballast
    // deck may also lie on something other than a span.
    checks.push_back(
        {"I_MP_B",
         {FixedRule("Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или "
                    "имеет\r\nдругой тип мостового полотна.",
                    BallastDeckElement),
          FixedRule("Проверьте идентификатор пути - указанный\r\nпуть на сооружении не найден!",
                    [](CheckRun& r) { return TrackOnStructure(r, "ID_PUT", true); }),
          given("ID_RODBALLAST", "Тип балласта должен быть указан обязательно!"),
          given("ID_SPAL", "Тип шпал должен быть указан обязательно!"),
          FixedRule("Проверьте значения эксцентриситетов -\r\nони должны лежать в разумных пределах!",
                    [](CheckRun& r) {
                        // The range is symmetrical around zero because an eccentricity may be
                        // negative.
                        return EachEmptyOrBetween(r, {"E1", "E2"}, -150, 150);
                    }),
          FixedRule("Проверьте значения толщины балласта -\r\nони не должны быть меньше нуля!",
                    [](CheckRun& r) {
                        return EachEmptyOrBetween(r, {"HB", "HB1"}, 0, 250);
                    }),
          FixedRule("Проверьте значения толщины балласта - разница между правым \r\nи левым подрельсовыми сечениями "
                    "не может быть такой большой!",
                    [](CheckRun& r) {
                        // The difference is checked only when both thicknesses are filled, and
                        // without regard to which side is thicker: 200 and 240 pass, 200 and 250
                        // differ by exactly 50 and do not.
                        return r.rec.empty("HB") || r.rec.empty("HB1") ||
                               std::abs(r.rec.number("HB1") - r.rec.number("HB")) < 50;
                    }),
          FixedRule("Проверьте величины наращения бортиков -\r\nони не должны быть меньше нуля!", [](CheckRun& r) {
              // Each raised height is optional; 0 is accepted and 250 is not, so the range is
              // written out with its lower end included and its upper end excluded.
              for (const char* f : {"HBK1", "HBK2"})
                  if (r.rec.given(f) && !(r.rec.number(f) >= 0 && r.rec.number(f) < 250))
                      return false;
              return true;
          })}});
    const char* const equalizers = "Проверьте количество уравнительных приборов -\r\n- оно должно быть больше 0!";
    // The number of devices K_YP is demanded only when their type C_TIP_YP is given. The lambda
    // captures nothing, so the two deck tables below can share it.
    auto equalizerCount = [](CheckRun& r) { return r.rec.empty("C_TIP_YP") || Positive(r, "K_YP"); };
    // A deck on sleepers needs a current span whose own deck type is 20; the track rule and the
    // device rule are the same as for the slab deck that follows, which asks for type 30.
    checks.push_back(
        {"I_MP_MB",
         {FixedRule("Проверьте номер ПС - возможно,\r\nуказанное ПС не существует или имеет\r\nдругой тип мостового "
                    "полотна.",
                    [](CheckRun& r) { return DeckSpanExists(r, 20, false); }),
          FixedRule(kTrackNotFound, [](CheckRun& r) { return TrackOnStructure(r, "ID_PUT", true); }),
          FixedRule(equalizers, equalizerCount)}});
    checks.push_back(
        {"I_MP_GBP",
         {FixedRule("Проверьте номер пролетного строения - возможно,\r\nуказанное ПС не существует или имеет\r\nдругой "
                    "тип мостового полотна.",
                    [](CheckRun& r) { return DeckSpanExists(r, 30, true); }),
          FixedRule(kTrackNotFound, [](CheckRun& r) { return TrackOnStructure(r, "ID_PUT", true); }),
          FixedRule(equalizers, equalizerCount)}});
    // The year and length are judged from the record's own fields before SleepersOfDeck, which may
    // have to run a query.
    checks.push_back({"I_BEAM",
                      {SleeperYear,
                       FixedRule("Проверьте длину бруса - указанное значение неверно.",
                                 [](CheckRun& r) {
                                     // The length is required and both limits are included, so 2
                                     // and 8 pass.
                                     return r.rec.given("D_B1") && r.rec.number("D_B1") >= 2 &&
                                            r.rec.number("D_B1") <= 8;
                                 }),
                       FixedRule("Проверьте номер ПС и пути - указанные значения \r\nне идентифицируют ПС с мостовым "
                                 "полотном\r\nс ездой на поперечинах или железобетонной плите.",
                                 SleepersOfDeck)}});
    return checks;
}
