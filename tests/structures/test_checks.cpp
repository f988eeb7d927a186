// The per-table data checks: the dispatcher, the joining of messages, the rules of
// every table family on records as clients send them, and the rules that read the
// database, on SQLite and PostgreSQL.
#include "core/schema/schema_install.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/dberror.h"
#include "structures/check_records.h"
#include "structures/checks.h"
#include "structures/structure_db.h"
#include "structures/structure_rows.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

// A field that is in the record but holds null, so a rule reads it and finds no value. It differs
// from Drop below, where the record has no such field at all and reading it raises the dataset's
// error.
Variant N()
{
    return Variant::null();
}
Variant I(int v)
{
    return Variant(v);
}
Variant F(double v)
{
    return Variant(v);
}
Variant S(const char* v)
{
    // The table holds Cyrillic text such as "М-10", so the literal's bytes are decoded as UTF-8.
    // Decoding them as Latin-1 would give two wrong characters for each Cyrillic letter.
    return Variant(QString::fromUtf8(v));
}
Variant D(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}
// A change that drops the field from the record.
Variant Drop()
{
    return Variant();
}

// The structure that SetUp creates for each test. Tests that need more structures take the numbers
// just after it, and those that want structures without spans, supports or decks start at kZuvo +
// 10, so they never meet the bridges added by addBridge.
constexpr int kZuvo = 1700001;

// Records of every checked table that pass all rules (at the fixture's structure, whose
// span 1, support 1, deck and track 101 exist), in 2026.
const std::vector<std::pair<const char*, CheckValues>>& baseRecords()
{
    // Built once and kept for the whole run, because baseOf hands out references into this list.
    // Many values sit just inside a bound, so that a small change breaks one rule: L_MIN is 0.81
    // in I_PEM and a case shows 0.8 failing, L_P is 26 in I_TONEL and 25 fails, MIN_B is 1199 in
    // I_MP_AD and 1200 fails. A change to a value here can therefore move the expected answers of
    // several tests.
    static const std::vector<std::pair<const char*, CheckValues>> records = {
        {"I_PS",
         {{"I_ZUVO", I(kZuvo)},
          {"N_DET", I(1)},
          {"C_MT_PS", I(10)},
          {"C_SISTPS", I(1)},
          {"C_NESK", I(1)},
          {"C_R_NAGR", I(1)},
          {"C_R_RN", I(1)},
          {"C_TIP_MP", I(20)},
          {"C_U_EZD", I(1)},
          {"DATA_IZG", I(1960)},
          {"DATA_UST", I(1961)},
          {"DLINA_P", F(30)},
          {"DLINA_R", F(29)},
          {"DLINA_C", F(28)}}},
        {"I_OP",
         {{"N_DET", I(1)}, {"GODP", I(1960)}, {"C_KONST", I(1)}, {"C_TIP_OP", I(1)}, {"H", F(10)}, {"H_F", F(2)}}},
        {"I_OP_M",
         {{"I_ZUVO", I(kZuvo)},
          {"N_DET", I(1)},
          {"C_MAT_T", I(1)},
          {"C_MAT_O", I(1)},
          {"C_MAT_Pod", I(1)},
          {"C_MAT_R", I(1)},
          {"H_TELAM", F(8)},
          {"A1", F(2)},
          {"A2", F(2)},
          {"B1", F(3)},
          {"B2", F(3)}}},
        {"I_OP_S",
         {{"I_ZUVO", I(kZuvo)},
          {"N_DET", I(1)},
          {"C_MAT_RIG", I(1)},
          {"C_MAT_ST", I(1)},
          {"H_TELAS", F(6)},
          {"N_ST", I(4)},
          {"A_STOEK", F(1)},
          {"B_STOEKN", F(1)},
          {"A_RIG", F(1)},
          {"B_RIG", F(1)},
          {"H_RIG", F(1)}}},
        {"I_OCH", {{"I_ZUVO", I(kZuvo)}, {"N_DET", I(1)}, {"C_TYPOPCH", I(20)}, {"K_OPCH", I(4)}}},
        {"I_PODXOD", {{"N_DET", I(1)}, {"L_PODXOD", F(20)}, {"B_ZP", F(6)}}},
        {"I_GDP", {{"DLINA_P", F(40)}, {"DLINA_C", F(35)}, {"OXR", I(0)}, {"GAB", I(1)}}},
        {"I_DST", {{"ID_PUT", I(101)}, {"ID_PUT1", I(102)}, {"DST", F(4.1)}}},
        {"I_LOOK", {{"C_SMOTR", I(10)}}},
        {"I_TR", {{"I_ZUVO", I(kZuvo)}, {"C_DET", I(20)}, {"N_DET", I(1)}, {"B_L", I(75)}, {"B_P", I(0)}}},
        {"I_BVOD",
         {{"SIG", I(0)}, {"K_SYD", I(3)}, {"UBB", F(12)}, {"UMB", F(10)}, {"DELT", F(1)}, {"G_R", F(2)}, {"V", F(1)}}},
        {"I_MVOD", {{"UBB", F(12)}, {"UMB", F(10)}, {"DELT", F(1)}, {"G_R", F(2)}, {"V", F(1)}, {"NAL", I(1)}}},
        {"I_REG", {{"C_TYPREG", I(1)}, {"C_NAPREG", I(1)}, {"REG_LEN", F(50)}, {"C_UNIT_REG", I(1)}}},
        {"I_KONTR", {{"I_ZUVO", I(kZuvo)}, {"V_KP", F(40)}, {"ID_PUT", I(101)}}},
        {"I_MP_MB", {{"I_ZUVO", I(kZuvo)}, {"N_DET", I(1)}, {"ID_PUT", I(101)}, {"C_TIP_YP", I(1)}, {"K_YP", I(2)}}},
        {"I_BEAM", {{"I_ZUVO", I(kZuvo)}, {"N_DET", I(1)}, {"ID_PUT", I(101)}, {"G_B1", I(2000)}, {"D_B1", F(3.25)}}},
        {"I_AD", {{"N_VOR", I(1)}, {"N_OGR", I(0)}, {"K_POL", I(2)}}},
        {"I_ADOP",
         {{"N_DET", I(0)}, {"GODP", I(1850)}, {"C_KONST", I(1)}, {"C_TIP_OP", I(1)}, {"H", F(79.5)}, {"H_F", N()}}},
        {"I_ADPS",
         {{"N_DET", I(1)},
          {"C_MT_PS", I(1)},
          {"C_SISTPS", I(1)},
          {"C_NESK", I(1)},
          {"C_RNNM", I(1)},
          {"C_TYPPRCH", I(1)},
          {"DATA_IZG", I(1990)},
          {"DATA_UST", I(1995)},
          {"DLINA_P", F(20)},
          {"DLINA_R", N()},
          {"DLINA_C", N()}}},
        {"I_MP_AD", {{"K_POL", I(2)}, {"B", F(12)}, {"MIN_B", F(1199)}, {"H_NK", N()}}},
        {"I_GD", {{"H_K", N()}, {"H_PR_NK", F(6)}, {"MIN_S", F(1)}, {"NAME", S("М-10")}, {"N_PT", I(2)}}},
        {"I_PEM", {{"DLINA_P", F(30)}, {"LP", F(28)}, {"L_MIN", F(0.81)}, {"H_NK", F(6)}, {"N_PUT", I(3)}}},
        {"I_PEOP",
         {{"N_DET", I(1)},
          {"GODP", I(1970)},
          {"C_KONST", I(1)},
          {"C_TIP_OP", I(1)},
          {"C_MAT_T", I(1)},
          {"C_MAT_O", I(1)},
          {"C_MAT_Pod", I(1)},
          {"H", F(7)},
          {"H_F", F(2)},
          {"A1", F(1)},
          {"A2", F(1)},
          {"B1", F(1)},
          {"B2", F(1)}}},
        {"I_PEPS",
         {{"N_DET", I(1)},
          {"C_MT_PS", I(1)},
          {"C_SISTPS", I(1)},
          {"C_NESK", I(1)},
          {"C_NAGR", I(1)},
          {"DATA_IZG", I(1975)},
          {"DATA_UST", I(1976)},
          {"DLINA_P", F(12)},
          {"D_U", I(1980)},
          {"C_MAT_N", I(1)},
          {"PSN", F(40)}}},
        {"I_PESXK",
         {{"N_DET", I(1)},
          {"C_MT_PS", I(1)},
          {"C_KONS_SX", I(1)},
          {"DATA_IZG", I(1975)},
          {"DL_KS", F(10)},
          {"DL_PR", F(8)},
          {"N_ST", I(30)},
          {"D_U", I(1980)},
          {"C_MAT_N", I(1)},
          {"S_SX", F(20)}}},
        {"I_PETSXK",
         {{"N_DET", I(1)},
          {"DATA_IZG", N()},
          {"DL_PR", F(8)},
          {"N_ST", N()},
          {"D_U", N()},
          {"C_MAT_N", N()},
          {"S_SX", N()}}},
        {"I_MOSTR",
         {{"YEARTR", I(1940)},
          {"DLINA_P", F(20)},
          {"KOL_OTV", I(2)},
          {"OTV", F(3)},
          {"H_TR", F(3)},
          {"C_TYP", I(1)},
          {"H_NAS", F(4)}}},
        {"I_MOSTTR",
         {{"YEARTR", I(1950)}, {"L_TR", F(20)}, {"KOL_OTV", I(2)}, {"OTV", F(3)}, {"C_TYP", I(1)}, {"H_NAS", F(4)}}},
        {"I_TONEL", {{"L_P", F(26)}, {"K_KAM", N()}, {"K_SES", I(7)}, {"OXP", I(0)}, {"GAB", I(0)}, {"SM_KOL", I(1)}}},
        {"I_TONW", {{"TW", I(1)}, {"L_W", F(100)}}},
        {"I_PTT",
         {{"LP", F(40)},
          {"KOL_OTV", I(1)},
          {"OTV", F(6)},
          {"H_TR", N()},
          {"C_TYP", I(1)},
          {"C_MAT_PER", I(1)},
          {"C_MAT_STN", I(1)}}},
        {"I_POD_ST",
         {{"C_MAT", I(1)},
          {"C_TPST", I(1)},
          {"C_SECH", I(1)},
          {"DL", F(30)},
          {"BN", F(2)},
          {"BV", F(2)},
          {"H_PST", F(4)}}},
        {"I_ZUVO", {{"DAT_EXP", I(1960)}, {"GOD_END", N()}}},
        {"I_WATER", {{"C_EVENT", I(1)}, {"DT", D(1900, 1, 1)}, {"PAR", F(3)}}},
        {"I_YKR", {{"W_YKR", I(1)}, {"C_YKR", I(10)}, {"C_UNIT", I(1)}, {"QUANT", F(5)}}},
        {"I_BL", {{"C_DET", I(20)}, {"N_DET", I(1)}}},
    };
    return records;
}

// Finds the passing record of a table, comparing names as text, since two equal literals need not
// share an address. The case of letters matters here, unlike in the dispatcher. The reference
// points into the static list, so callers make their changed copies through withChanges.
const CheckValues& baseOf(const char* table)
{
    // Aqueducts share the records of road overpasses.
    if (qstrcmp(table, "I_AQUEDPS") == 0)
        table = "I_ADPS";
    if (qstrcmp(table, "I_AQUEDOP") == 0)
        table = "I_ADOP";
    for (const auto& [name, values] : baseRecords())
        if (qstrcmp(name, table) == 0)
            return values;
    // A table without a base record is an error of the test in most places, so it throws. The test
    // of stored rows relies on this exception: it catches it to learn that a table, such as I_MP_B
    // or I_YCHTR, has no base and takes its whole record from storedTables.
    throw std::logic_error(table);
}

// A request of every check of a record at the 1st of January 2024 (not stopping at the
// first fault), its lookups left to the record's own reads.
CheckRequest allChecksOf2024()
{
    // The date and its text must name the same day, because the SQL builders of the lookups get
    // the text while the request also carries the date itself. The day lies after 2010-01-01, on
    // which the tests end their old rows, and before 9999-12-31, on which current rows end, so it
    // tells the two apart.
    CheckRequest request;
    request.date = EncodeDate(2024, 1, 1);
    request.dateText = QStringLiteral("01.01.2024");
    request.stopAtFirst = false;
    return request;
}

// The rule's answers for a record: with the lookup left to the record's own read (the
// request's `lookup` null), and with `read`, the same lookup read for several structures
// at once, handed to it.
template <class Lookup>
std::pair<QString, QString> ownAndAtOnce(Connection& c, const QString& table, DataSet& record, CheckRequest& request,
                                         const Lookup* CheckRequest::*lookup, const Lookup& read)
{
    // The pointer to member selects the one lookup under test, and the other lookups of the
    // request stay as the caller set them. It has to be cleared here, because the call for the
    // previous record left it set, and a lookup that is still set would answer in place of the
    // record's own read.
    request.*lookup = nullptr;
    QString own = CheckTableRecord(table, record, c, request);
    // The request keeps this pointer after the return, so `read` has to live as long as the
    // request is used. The tests hold both as locals of the same test body.
    request.*lookup = &read;
    return {own, CheckTableRecord(table, record, c, request)};
}

// Gives each test a database with one complete bridge and a clock that stands still. The tests
// then build records with check or checkChanged, or with recordOf when they need to hand lookups
// to the request, and compare the text that CheckTableRecord returns.
class ChecksTest : public StructureDbTest {
protected:
    void SetUp() override
    {
        StructureDbTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so without this test the
        // lines below would still run and addBridge would write to a connection that a skipped
        // test may not have.
        if (IsSkipped())
            return;
        // The expected messages depend on this moment. The current year is 2026, so a support
        // built in 2026 passes and one of 2027 fails, and an observation dated 1 June 2026 passes
        // while 2 June fails. Moving the clock to another year also changes the texts that print
        // the year, such as "от 1850 до 2026".
        Clock::setFixed(EncodeDateTime(2026, 6, 1, 10, 0, 0, 0));
        addBridge(kZuvo);
    }
    void TearDown() override
    {
        // The clock is set through static calls, not held by the fixture, so a time left fixed
        // would carry over to the tests that run next. TearDown also runs after a skipped SetUp,
        // when the clock was never fixed.
        Clock::reset();
        StructureDbTest::TearDown();
    }

    // A current railway bridge: span 1 with a deck on sleepers over main track 101,
    // supports 0 and 1, the track laid on the whole structure.
    void addBridge(int id, const Variant& siding = Variant::null())
    {
        // The row of the structure has to come first, since the UPDATE below sets the siding on it
        // and would otherwise change nothing without an error.
        addStructure(conn(), {id});
        // The key of the structure's version. The rows below carry it in H_I_ZUVO next to the
        // structure's number, and rows that tests add for the same structure use the same
        // versionKey, so that they belong to the same version.
        const Variant key = Variant::fromBytes(versionKey(id));
        auto row = [&](const char* sql, std::vector<std::pair<QString, Variant>> values) {
            SqlParams params{{QStringLiteral("I"), Variant(id)}, {QStringLiteral("H"), key}};
            for (auto& v : values)
                params.push_back(v);
            ExecuteStatement(conn(), QString::fromLatin1(sql), params);
        };
        // With the default null the structure is not on a siding and its tracks have to be linked
        // to it. The track test passes 7, after which any track number is accepted for the
        // structure.
        row("UPDATE IPI0.I_ZUVO SET SPCSTANP_KOD = :SP WHERE I_ZUVO = :I AND H_I_ZUVO = :H", {{"SP", siding}});
        // Deck type 20 is the deck on sleepers. Tests that need another kind update this column:
        // 10 for a deck on ballast and 30 for a deck on a slab. The row starts in 2000 and has the
        // open end date of a current row, which tests move to 2010 to make the span an old one.
        row("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_TIP_MP, DATE_ND, DATE_KD) VALUES (:I, :H, 1, 20, "
            "'2000-01-01', '9999-12-31')",
            {});
        // Support numbers start at 0, so 0 is a real support here and not a sign of a missing
        // number. The rule of a support's number agrees with this: it rejects -1, not 0.
        for (int n : {0, 1})
            row("INSERT INTO IPI0.I_OP (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND, DATE_KD) VALUES (:I, :H, :N, '2000-01-01', "
                "'9999-12-31')",
                {{"N", n}});
        // The list of the structure's elements, with kind 20 for a span and 30 for a support. The
        // rules of walkways and restrictions look here and not in I_PS or I_OP, so the list has to
        // stay in step with the span and the supports inserted above. A span added to I_PS alone
        // would not be found by those rules.
        for (auto [cDet, nDet] : {std::pair{20, 1}, std::pair{30, 0}, std::pair{30, 1}})
            row("INSERT INTO IPI0.I_DETAILS (I_ZUVO, H_I_ZUVO, C_DET, N_DET, DET, DATE_ND, DATE_KD) VALUES (:I, :H, "
                ":C, :N, :D, '2000-01-01', '9999-12-31')",
                {{"C", cDet}, {"N", nDet}, {"D", QString::number(nDet)}});
        // The deck on sleepers of span 1 over track 101. It agrees with the deck type 20 of the
        // span. The rule of the span's deck type compares the two, so changing only C_TIP_MP in a
        // span's record makes that rule answer.
        row("INSERT INTO IPI0.I_MP_MB (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) VALUES (:I, :H, 20, "
            "1, 101, '2000-01-01', '9999-12-31')",
            {});
        // The pair 10 and 0 stands for the structure as a whole, so the track belongs to all of it
        // and not to one span. PUTGL_ID holds a main track; the track test links other tracks
        // through PUTST_ID.
        row("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, PUTGL_ID, DATE_ND, DATE_KD) VALUES (:I, "
            ":H, 1, 10, 0, 101, '2000-01-01', '9999-12-31')",
            {});
    }

    QString check(const char* table, const CheckValues& values, bool stopAtFirst = false,
                  TDateTime date = EncodeDate(2024, 1, 1))
    {
        // A fresh request for each call, so no lookup read for an earlier record can leak in and
        // the rules read the database themselves.
        auto record = recordOf(conn(), values);
        CheckRequest request;
        request.date = date;
        request.dateText = QStringLiteral("01.01.2024");
        // Stopping is off by default, so an expected text must be the whole answer. A case that
        // compares one message for equality thus also shows that no second rule objected to the
        // record.
        request.stopAtFirst = stopAtFirst;
        return CheckTableRecord(QString::fromLatin1(table), *record, conn(), request);
    }
    QString checkChanged(const char* table, const CheckValues& changes, bool stopAtFirst = false)
    {
        // The changes are laid over a copy of the table's passing record, so the answer comes from
        // the changed fields and what they lead to in other rules.
        return check(table, withChanges(baseOf(table), changes), stopAtFirst);
    }
};

// ---- the dispatcher and the joining of messages ----------------------------------

TEST_P(ChecksTest, UnknownNamesAnswerNothingAndCaseOfLatinLettersDoesNotMatter)
{
    // The record has to be wrong. A passing one would give the same empty answer for an unknown
    // table as for a check that ran and found nothing, and the test could not tell the two apart.
    const CheckValues brokenSpan = withChanges(baseOf("I_PS"), {{"N_DET", I(0)}});
    EXPECT_EQ(check("", brokenSpan), QString());
    EXPECT_EQ(check("I_UNKNOWN", brokenSpan), QString());
    // Only the letters a to z are compared without case.
    EXPECT_EQ(check("I_Рs", brokenSpan), QString());
    // The message is in two parts joined by a carriage return and a line feed inside the text
    // itself. The same pair separates one message from the next, so an answer cannot be split into
    // its messages at line breaks alone.
    const QString expected = QString::fromUtf8("Проверьте номер пролетного строения - \r\nзначение должно быть больше "
                                               "нуля.");
    // Stopping at the first fault keeps the comparison to the message about the number, whatever
    // other rules might say about a span numbered 0.
    EXPECT_EQ(check("i_ps", brokenSpan, true), expected);
    EXPECT_EQ(check("I_PS", brokenSpan, true), expected);
    EXPECT_TRUE(HasTableCheck(QStringLiteral("i_mostr")));
    // A new or removed check name has to be counted here. The number also guards against a name
    // that is lost from the list by accident, since an unknown name gives an empty answer and
    // looks like a record that passes.
    EXPECT_EQ(TableCheckNames().size(), 47);
}

TEST_P(ChecksTest, StopAtFirstGivesTheFirstMessageAndOtherwiseAllAreJoinedByLineBreaks)
{
    // Three faults, each just outside its bound: -1 is below the lowest support number 0, 1849 is
    // the year before 1850, and 80 is the first height that is too large. The messages are
    // expected in the order number, year, height, which is the order of the rules and not
    // something the caller can choose.
    const CheckValues broken = withChanges(baseOf("I_OP"), {{"N_DET", I(-1)}, {"GODP", I(1849)}, {"H", F(80)}});
    const QString first = QString::fromUtf8("Проверьте номер опоры - \r\nзначение не должно быть отрицательным.");
    const QString second = QString::fromUtf8(
        "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года.");
    const QString third = QString::fromUtf8("Проверьте высоту опоры.\r\nОна должена быть больше 0.");
    EXPECT_EQ(check("I_OP", broken, true), first);
    // The line break stands between messages only, with none after the last, so the client can
    // show the text as it is. With stopping on, the same record gives the first of these three and
    // nothing more.
    EXPECT_EQ(check("I_OP", broken, false), first + "\r\n" + second + "\r\n" + third);
    EXPECT_EQ(check("I_OP", baseOf("I_OP"), false), QString());
}

TEST_P(ChecksTest, AFieldTheRecordLacksEndsTheCheckWithTheDatasetsError)
{
    // The check does not take a missing field for an empty one: null in GODP would be judged by
    // the rule, while a field that is not in the record lets the dataset's exception pass through
    // to the caller.
    EXPECT_THROW(checkChanged("I_OP", {{"GODP", Drop()}}), EDatabaseError);
    // The common data of a structure turn the error into the failure of their rule.
    EXPECT_EQ(
        checkChanged("I_ZUVO", {{"DAT_EXP", Drop()}}),
        QString::fromUtf8("Проверьте год ввода в эксплуатацию (завершения эксплуатации)!\r\nЗначения должны лежать "
                          "в пределах от 1850 до 2026"));
    // A road span checks C_RNNM and C_TYPPRCH only when the record has C_RNNM.
    EXPECT_EQ(checkChanged("I_ADPS", {{"C_RNNM", Drop()}, {"C_TYPPRCH", Drop()}}), QString());
    // C_RNNM is still in the record here, so the deck type is required and its null value is
    // reported. In the case above both fields are dropped and neither is asked for. The presence
    // of C_RNNM is what decides, not its value.
    EXPECT_EQ(checkChanged("I_ADPS", {{"C_TYPPRCH", N()}}),
              QString::fromUtf8("Проверьте тип ездового полотна - \r\nзначение должно быть указано обязательно."));
}

// ---- the rules that read the record only -------------------------------------------

struct RuleCase {
    // One record and its whole expected answer. The table name is used both to find the base
    // record and to choose the check, so I_AQUEDPS starts from the base of I_ADPS but runs under
    // its own name.
    const char* table;
    // More than one field is changed where a single change would set off a second rule. In the
    // I_PEPS case with a length of 0, for instance, the deck's material, area and year are emptied
    // too, so that only the message about the length remains.
    CheckValues changes;
    const char* message;  // "" when the record passes
};

TEST_P(ChecksTest, RulesOfTheRecordAnswerTheirOwnMessages)
{
    // Where a bound is derived, the cases follow from the base records. The area of the deck in
    // I_PEPS may reach 360 with a span of 12 m, and that of stairs 240 with a projection of 8 m,
    // which is thirty times the length in both; so 239 passes and 241 fails. The year of the deck
    // in I_PEPS starts from the year of make, 1975, and from 1899 when the years of make and of
    // installation are both empty.
    const RuleCase cases[] = {
        // A support: the height below 80, the year up to the current one.
        {"I_OP", {{"H", F(80)}}, "Проверьте высоту опоры.\r\nОна должена быть больше 0."},
        {"I_OP", {{"H", N()}}, ""},
        {"I_OP", {{"N_DET", N()}}, ""},
        {"I_OP", {{"GODP", I(2026)}}, ""},
        {"I_OP",
         {{"GODP", I(2027)}},
         "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года."},
        {"I_OP", {{"C_TIP_OP", N()}}, "Конструкция и тип опоры должны быть\r\nуказаны обязательно!"},
        {"I_OP", {{"H_F", F(0)}}, "Проверьте глубину заложения фундамента.\r\nОна должена быть больше 0."},
        // Approaches: the width of the formation.
        {"I_PODXOD", {{"B_ZP", F(0)}}, ""},
        {"I_PODXOD", {{"B_ZP", F(5.0)}}, ""},
        {"I_PODXOD",
         {{"B_ZP", F(4.9)}},
         "Проверьте размеры - длина подхода и ширина\r\nосновной площадки должны удовлетворять условиям: \r\nB > 5.0 "
         "м, "
         "L >= 0.0 м !"},
        {"I_PODXOD", {{"N_DET", I(3)}}, "Проверьте номер подхода - значение\r\nдолжно равняться 1 или 2!"},
        {"I_GDP",
         {{"DLINA_C", F(40)}},
         "Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть больше отверстия!"},
        {"I_GDP",
         {{"GAB", I(2)}},
         "Проверьте реквизиты \"Наличие охраны\" и \"Наличие негабаритности\".\r\nЗначения должны быть равны 0 или 1!"},
        {"I_DST",
         {{"ID_PUT1", I(101)}},
         "Проверьте идентификаторы путей!\r\nОни не должны ссылаться на один и тот же путь,\r\nи их значения должны "
         "быть "
         "указаны обязательно."},
        {"I_DST", {{"DST", F(0)}}, "Проверьте расстояние между осми путей!\r\nЗначение должно быть больше нуля."},
        {"I_LOOK", {{"C_SMOTR", N()}}, "Тип смотрового приспособления\r\nдолжен быть указан обязательно!"},
        // Watercourses: an empty low level passes, an empty high level with a low one fails.
        {"I_BVOD",
         {{"UBB", N()}},
         "Проверьте уровень высокой воды и уровень воды\r\nв межень. УВВ должен быть больше УМВ!"},
        {"I_BVOD", {{"UMB", N()}, {"UBB", N()}}, ""},
        {"I_BVOD", {{"UMB", F(12)}}, ""},
        {"I_BVOD",
         {{"K_SYD", I(8)}},
         "Проверьте класс реки по судоходству!\r\nЗначение должно лежать в пределах от 1 до 7."},
        {"I_BVOD",
         {{"SIG", N()}},
         "Проверьте реквизит \"Наличие сигнализации\"!\r\nЗначение должно быть равно 0 или 1."},
        {"I_BVOD", {{"V", F(-1)}}, "Проверьте введенные значения - они\r\nне должны быть отрицательными."},
        {"I_MVOD",
         {{"UMB", F(13)}},
         "Проверьте уровень высокой воды и уровень\r\nводы в межень. УВВ должен быть больше УМВ!"},
        {"I_MVOD",
         {{"G_R", F(-0.5)}},
         "Проверьте введенные значения - глубина русла, скорость\r\nтечения и толщина льда не должны быть "
         "отрицательными."},
        {"I_MVOD", {{"NAL", I(2)}}, "Проверьте реквизит \"Наличие наледи\"!\r\nЗначение должно быть равно 0 или 1."},
        {"I_REG",
         {{"REG_LEN", F(0)}},
         "Проверьте объем (протяженность) ругуляционного\r\nсооружения - значение должно быть больше нуля."},
        {"I_REG",
         {{"C_UNIT_REG", N()}},
         "Единицы измерения объема (протяженности) регуляционного\r\nсооружения должны быть указаны обязательно!"},
        // Road overpasses.
        {"I_AD", {{"K_POL", I(0)}}, "Проверьте количество полос автодороги.\r\nЗначение должно быть больше нуля!"},
        {"I_AD",
         {{"N_VOR", N()}},
         "Проверьте реквизиты \"Наличие габ. ворот\" и \"Наличие ограждений\".\r\nЗначения должны быть равны 0 или 1!"},
        {"I_ADPS",
         {{"DATA_IZG", I(1990)}, {"DATA_UST", I(1985)}},
         "Проверьте года установки и изготовления ПС.\r\nГод установки должен быть больше либо равен\r\nгоду "
         "изготовления в "
         "пределах от 1850 до текущего года."},
        {"I_ADPS",
         {{"C_RNNM", N()}},
         "Проверьте расчетную временную нагрузку - \r\nзначение должно быть указано обязательно."},
        {"I_AQUEDPS",
         {{"C_SISTPS", N()}},
         "Проверьте статическую схему пролетного строения - \r\nзначение должно быть указано обязательно."},
        {"I_ADOP",
         {{"GODP", I(1849)}},
         "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года."},
        {"I_AQUEDOP", {{"H", F(80)}}, "Проверьте высоту опоры.\r\nОна должена быть больше 0."},
        {"I_MP_AD",
         {{"MIN_B", F(1200)}},
         "Расстояние до конструкций моста должно быть\r\nбольше нуля и меньше ширины проезжей части!"},
        {"I_MP_AD",
         {{"K_POL", I(20)}},
         "Проверьте количество полос движения -\r\nоно должно быть обязательно указано\r\nи иметь допустимое "
         "значение!"},
        {"I_MP_AD",
         {{"B", F(100)}},
         "Проверьте ширину проезжей части -\r\nона должна быть обязательно указана\r\nи иметь допустимое значение в "
         "пределах от 0 до 100 м!"},
        {"I_MP_AD", {{"H_NK", F(100)}}, "Габарит по высоте не может иметь\r\nстоль малое значение!"},
        {"I_GD", {{"H_K", F(0)}}, "Проверьте введенные значения размеров -\r\n- они должны быть больше нуля!"},
        {"I_GD", {{"NAME", N()}}, "Название дороги не может быть пустым!"},
        {"I_GD", {{"N_PT", N()}}, "Проверьте количество путей -\r\n- оно должно быть больше нуля!"},
        // Pedestrian bridges.
        {"I_PEM",
         {{"L_MIN", F(0.8)}},
         "Проверьте расстояние от опоры до оси пути.\r\nОно должно быть больше 0 и указано в метрах."},
        {"I_PEM",
         {{"H_NK", F(40)}},
         "Проверьте расстояние от ПР до НК.\r\nОно должно быть больше 0 и указано в метрах."},
        {"I_PEM",
         {{"N_PUT", N()}},
         "Проверьте количество пересекаемых путей.\r\nЗначение должно быть указано обязательно."},
        {"I_PEM",
         {{"LP", F(30)}},
         "Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть больше отверстия!"},
        {"I_PEOP", {{"C_MAT_Pod", N()}}, "Проверьте материалы - они должны быть указаны обязательно."},
        {"I_PEOP", {{"B2", F(60)}}, "Проверьте размеры - они должны\r\nбыть больше 0 и указаны в метрах."},
        {"I_PEPS",
         {{"DATA_IZG", I(1975)}, {"D_U", I(1970)}},
         "Проверьте год укладки настила.\r\nЕго значение должно находиться в переделах\r\nот 1975 до текущего года."},
        {"I_PEPS",
         {{"DATA_IZG", N()}, {"DATA_UST", N()}, {"D_U", I(1898)}},
         "Проверьте год укладки настила.\r\nЕго значение должно находиться в переделах\r\nот 1899 до текущего года."},
        {"I_PEPS", {{"C_MAT_N", N()}, {"PSN", N()}}, "Год укладки при отсутствии настила должен быть равен 0."},
        {"I_PEPS",
         {{"PSN", F(400)}},
         "Проверьте площадь настила. \r\nУказано значение вне допустимых границ (0, 360] кв.м"},
        {"I_PEPS",
         {{"C_MAT_N", N()}, {"D_U", N()}, {"PSN", F(20)}},
         "Площадь настила, при его отсуствии должна быть равна 0 кв.м."},
        {"I_PEPS", {{"C_MAT_N", N()}, {"D_U", N()}, {"PSN", F(400)}}, ""},
        {"I_PEPS",
         {{"C_NAGR", N()}},
         "Проверьте расчетную временную нагрузку - \r\nзначение должно быть указано обязательно."},
        {"I_PEPS",
         {{"DLINA_P", F(0)}, {"PSN", N()}, {"C_MAT_N", N()}, {"D_U", N()}},
         "Проверьте полную длину ПС - она должна быть больше 0!"},
        // Stairs bound their area by the projection length.
        {"I_PESXK",
         {{"S_SX", F(241)}},
         "Проверьте площадь настила. \r\nУказано значение вне допустимых границ (0, 240] кв.м"},
        {"I_PESXK", {{"S_SX", F(239)}}, ""},
        {"I_PESXK",
         {{"DL_PR", F(10)}},
         "Проверьте длины схода - их значения должны\r\nбольше нуля, и длина по проекции должна быть:\r\nменьше длины "
         "по "
         "сходу."},
        {"I_PESXK",
         {{"C_MAT_N", N()}, {"S_SX", N()}},
         "Год укладки настила при отсутствии настила должен быть равен 0."},
        {"I_PESXK",
         {{"C_KONS_SX", N()}},
         "Проверьте конструкцию схода - \r\nзначение должно быть указано обязательно."},
        {"I_PETSXK", {{"N_ST", I(0)}}, "Проверьте количество ступеней схода - \r\n- оно должно быть больше нуля."},
        {"I_PETSXK",
         {{"DATA_IZG", I(1849)}},
         "Проверьте год постройки схода. Его значение должно\r\nнаходиться в пределах от 1850 до текущего года."},
        {"I_PETSXK", {{"DL_PR", N()}}, "Проверьте длины схода - их значения должны\r\nбольше нуля!"},
        // Bridge-pipes, under the check's name and under the table's.
        {"I_MOSTR",
         {{"YEARTR", I(1939)}},
         "Проверьте год постройки моста-трубы.\r\nОн должен быть указан в пределах\r\nот 1940 до текущего года."},
        {"I_MOSTR",
         {{"DLINA_P", F(66)}},
         "Проверьте полную длину моста-трубы.\r\nЕе значение должно быть больше нуля!"},
        {"I_MOSTR",
         {{"H_TR", F(4)}},
         "Проверьте размеры отверстий моста-трубы.\r\nЗначения размеров должны быть указаны \r\nобязательно и лежать в "
         "допустимых пределах!"},
        {"I_MOSTTR", {{"L_TR", N()}}, "Проверьте полную длину моста-трубы.\r\nЕе значение должно быть больше нуля!"},
        {"I_MOSTTR",
         {{"OTV", F(4.5)}},
         "Проверьте размеры отверстий моста-трубы.\r\nЗначения размеров должны быть указаны \r\nобязательно и лежать в "
         "допустимых пределах!"},
        {"I_MOSTTR", {{"C_TYP", N()}}, "Тип сечения отверстий должен быть\r\nуказан обязательно!"},
        {"I_MOSTTR", {{"H_NAS", F(0)}}, "Проверьте высоту насыпи - \r\nона должна быть больше нуля!"},
        // Tunnels, tunnel-type overpasses, walls.
        {"I_TONEL",
         {{"L_P", F(25)}},
         "Проверьте полную длину сооружения - \r\n - она должна быть больше нуля (в метрах)!"},
        {"I_TONEL",
         {{"K_KAM", I(1000)}},
         "Проверьте количество ниш и камер - \r\nзначение может быть пустым или быть больше нуля и меньше 1000."},
        {"I_TONEL",
         {{"K_SES", I(13)}},
         "Проверьте категорию по сейсмостойкости - \r\nзначение должно лежать в пределах от 1 до 12."},
        {"I_TONEL",
         {{"SM_KOL", N()}},
         "Проверьте реквизиты \"Наличие охраны\", \"Наличие негабаритности\" и\r\n\"Наличие смотровых колодцев\". "
         "Значения должны быть равны 0 или 1!"},
        {"I_TONW", {{"TW", N()}}, "Тип водоотвода должен быть указан обязательно!"},
        {"I_TONW", {{"L_W", F(0)}}, "Длина водоотвода должена быть больше нуля!"},
        {"I_PTT", {{"LP", F(500)}}, "Проверьте полную длину сооружения - \r\n - она должна быть больше нуля!"},
        {"I_PTT", {{"KOL_OTV", I(0)}}, "Проверьте количество отверстий -\r\nзначение должно быть больше 0."},
        {"I_PTT",
         {{"H_TR", F(100)}},
         "Проверьте размеры отверстия - они должны\r\nбыть больше нуля и указаны в метрах."},
        {"I_PTT", {{"C_MAT_PER", N()}}, "Материалы перекрытия и стен должны\r\nбыть указаны обязательно."},
        {"I_POD_ST",
         {{"DL", F(1)}},
         "Проверьте длину подпорной стенки - ее значение\r\nдолжно быть больше 0 и указано в метрах."},
        {"I_POD_ST",
         {{"BV", F(2.5)}},
         "Проверьте толщины подпорной стенки. Толщина стенки поверху\r\nдолжна быть меньше или равна толщине понизу. "
         "Также, значения\r\nдолжны быть больше 0 и указаны в метрах."},
        {"I_POD_ST",
         {{"H_PST", N()}},
         "Проверьте высоту подпорной стенки. \r\nОна должна больше 0 и указана в метрах."},
        {"I_POD_ST",
         {{"C_SECH", N()}},
         "Проверьте материал, тип и сечение подпорной стенки\r\n - значение должно быть указано обязательно."},
        // The common data of a structure.
        {"I_ZUVO",
         {{"DAT_EXP", I(1990)}, {"GOD_END", I(1990)}},
         "Проверьте год ввода в эксплуатацию (завершения эксплуатации)!\r\nЗначения должны лежать в пределах от 1850 "
         "до "
         "2026"},
        {"I_ZUVO", {{"DAT_EXP", N()}, {"GOD_END", I(1990)}}, ""},
        {"I_ZUVO",
         {{"DAT_EXP", N()}, {"GOD_END", I(1865)}},
         "Проверьте год ввода в эксплуатацию (завершения эксплуатации)!\r\nЗначения должны лежать в пределах от 1850 "
         "до "
         "2026"},
        // Observations and reinforcements.
        {"I_WATER",
         {{"DT", D(1899, 12, 31)}},
         "Проверьте дату наблюдения - она может иметь\r\nпринимать значения между 01.01.1900 и текущей датой."},
        {"I_WATER",
         {{"DT", D(2026, 6, 2)}},
         "Проверьте дату наблюдения - она может иметь\r\nпринимать значения между 01.01.1900 и текущей датой."},
        {"I_WATER", {{"DT", D(2026, 6, 1)}}, ""},
        {"I_WATER", {{"C_EVENT", N()}}, "Регистрируемое событие должно быть указано обязательно!"},
        {"I_WATER", {{"PAR", N()}}, "Величина показателя должна быть указана обязательно!"},
        {"I_YKR", {{"C_YKR", I(120)}, {"W_YKR", N()}, {"C_UNIT", N()}, {"QUANT", N()}}, ""},
        {"I_YKR", {{"W_YKR", N()}}, "Укрепленный элемент и вид укрепления\r\nдолжны быть указаны обязательно!"},
        {"I_YKR", {{"C_UNIT", N()}}, "Единицы измерения объема укрепления\r\nдолжны быть указаны обязательно!"},
        {"I_YKR", {{"QUANT", F(0)}}, "Проверьте объем укрепления - \r\nзначение должно быть больше нуля!"},
        {"I_BL", {{"ANYTHING", I(5)}}, ""},
    };
    // For I_YKR the kind of reinforcement decides what is required: with kind 120 the element, the
    // unit and the volume may all be empty, while with the base's kind 10 each of them gives its
    // own message when it is empty or, for the volume, 0.
    for (const RuleCase& c : cases) {
        // Many cases share a table, so the trace names the message as well; together they usually
        // point at the failing case.
        SCOPED_TRACE(std::string(c.table) + " " + c.message);
        // An empty expected text equals a null QString in Qt, so the cases that pass need no
        // branch of their own.
        EXPECT_EQ(checkChanged(c.table, c.changes), QString::fromUtf8(c.message));
    }
    // Every base record passes.
    for (const auto& [table, values] : baseRecords()) {
        // The base record of a span is checked by the test of the deck types: its first case sets
        // structure kZuvo, span 1 and deck type 20, which are the values of the base itself, and
        // expects no message.
        if (qstrcmp(table, "I_PS") == 0)
            continue;
        SCOPED_TRACE(table);
        EXPECT_EQ(check(table, values), QString());
    }
}

// One and the same deck record is checked five times while only the stored spans change. A
// different answer can therefore come only from what the rule finds in I_PS, and the last, empty
// answer proves that the other fields were right all along.
TEST_P(ChecksTest, ABallastDeckNeedsTheStructuresOwnSpanOnBallast)
{
    // A deck on ballast over span 1: the structure's own span 1 has a deck on sleepers,
    // so the record is wrong, whatever the span 1 of another structure holds.
    const CheckValues deck = {{"I_ZUVO", I(kZuvo)},    {"C_DET", I(20)},  {"N_DET", I(1)}, {"ID_PUT", I(101)},
                              {"ID_RODBALLAST", I(1)}, {"ID_SPAL", I(1)}, {"E1", I(0)},    {"E2", I(0)},
                              {"HB", I(30)},           {"HB1", I(35)},    {"HBK1", I(0)},  {"HBK2", I(0)}};
    const QString wrongElement = QStringLiteral(
        "Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или имеет\r\nдругой тип "
        "мостового полотна.");
    EXPECT_EQ(check("I_MP_B", deck, true), wrongElement);
    addBridge(kZuvo + 1);
    // Span 1 of the second structure is now on ballast while the first structure's span 1 is still
    // on sleepers. A lookup by span number and deck type that forgot the structure would find this
    // row and let the record pass.
    ExecuteStatement(conn(), QStringLiteral("UPDATE IPI0.I_PS SET C_TIP_MP = 10 WHERE I_ZUVO = %1").arg(kZuvo + 1));
    EXPECT_EQ(check("I_MP_B", deck, true), wrongElement);
    // A span on ballast only in an old version of the structure does not count either.
    ExecuteStatement(conn(), QStringLiteral("UPDATE IPI0.I_PS SET C_TIP_MP = 10, DATE_KD = '2010-01-01' WHERE "
                                            "I_ZUVO = %1")
                                 .arg(kZuvo));
    EXPECT_EQ(check("I_MP_B", deck, true), wrongElement);
    // Only the end date is restored and the deck type stays 10. The record now passes, which shows
    // that the answer just before was due to the ended row and to nothing else.
    ExecuteStatement(conn(),
                     QStringLiteral("UPDATE IPI0.I_PS SET DATE_KD = '9999-12-31' WHERE I_ZUVO = %1").arg(kZuvo));
    EXPECT_EQ(check("I_MP_B", deck, true), QString());
}

// The elements of several structures read at once answer the rule that looks up a
// record's element as each record's own read does: the structure's current spans,
// supports and decks, itself as a whole, and nothing for a structure not read.
TEST_P(ChecksTest, ElementsReadAtOnceAnswerAsEachRecordsOwnRead)
{
    addBridge(kZuvo + 1);
    // Only the span of the second structure ends; its supports stay current. The cases below
    // expect its support 1 to be found and its span 1 not to be, so the date has to be tested for
    // each element and not once for the structure.
    ExecuteStatement(conn(),
                     QStringLiteral("UPDATE IPI0.I_PS SET DATE_KD = '2010-01-01' WHERE I_ZUVO = %1").arg(kZuvo + 1));
    // This structure is complete in the database but is left out of the query below. Its own read
    // finds the span and the elements read at once do not, which makes it visible which of the two
    // the rule used.
    addBridge(kZuvo + 2);
    CheckRequest request = allChecksOf2024();
    Query read(conn());
    // The builder takes a subquery that yields the numbers of the structures, not a list of them,
    // so the caller can choose them by any condition. The date text goes into the same SQL, and it
    // must be the request's own, or the elements would be those of another day than the records'
    // own reads see.
    read.setSql(ElementsOfStructuresSql(
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO IN (%1, %2)").arg(kZuvo).arg(kZuvo + 1),
        request.dateText));
    read.open();
    // Collects the rows of the open query into a lookup that the request can point to. The same
    // lookup serves all the records in the loop below, so the database is read for it only once.
    const StructureElements elements = ReadStructureElements(read);
    const QString missing = QStringLiteral(
        "Проверьте тип и (или) номер элемента, для которого\r\nвведен объем - элемент сооружения не обнаружен!");
    // The kinds are those of C_DET: 20 a span, 30 a support and 40 a deck. The bridge made by
    // addBridge has supports 0 and 1, so 30 with 2 is the first number that must not be found. Its
    // deck is found as 40 with 1 although addBridge writes no element of kind 40 to I_DETAILS.
    const struct {
        int zuvo, kind, number;
        bool found;  // by the structure's own read
    } cases[] = {
        {kZuvo, 20, 1, true},     {kZuvo, 20, 2, false},     {kZuvo, 30, 0, true},  {kZuvo, 30, 1, true},
        {kZuvo, 30, 2, false},    {kZuvo, 40, 1, true},      {kZuvo, 40, 2, false}, {kZuvo, 60, 1, false},
        {kZuvo + 1, 30, 1, true}, {kZuvo + 1, 20, 1, false},  // its span ended in 2010
        {kZuvo + 2, 20, 1, true},                             // not among those read: found by its own read only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.zuvo).arg(c.kind).arg(c.number).toStdString());
        auto record =
            recordOf(conn(), {{"I_ZUVO", I(c.zuvo)}, {"C_DET", I(c.kind)}, {"N_DET", I(c.number)}, {"QUANT", F(1)}});
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_V_MAT"), *record, request, &CheckRequest::elements, elements);
        EXPECT_EQ(own, c.found ? QString() : missing);
        // The structure that was not read must be reported as missing an element it does have.
        // This is intended: a lookup that was handed over is final, and the rule does not go back
        // to the database when it finds nothing there. A caller therefore has to read every
        // structure whose records it is going to check.
        EXPECT_EQ(atOnce, c.found && c.zuvo != kZuvo + 2 ? QString() : missing);
    }
}

// The tracks of several structures read at once answer the track rule as each
// record's own read does: a track linked to the structure at the date, a structure on a
// siding whatever the track, and nothing for a structure not read.
TEST_P(ChecksTest, TracksReadAtOnceAnswerAsEachRecordsOwnRead)
{
    addBridge(kZuvo + 1, Variant(7));  // on a siding
    addBridge(kZuvo + 2);
    // Both tracks are linked through PUTST_ID, while the track of addBridge uses PUTGL_ID, so the
    // cases show that either column links a track. They differ only in the end date: 205 was
    // linked until 2010 and must not be found in 2024, and 206 still is. N is 2 and 3 because
    // addBridge already uses 1.
    ExecuteStatement(
        conn(),
        QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, PUTST_ID, "
                       "DATE_ND, DATE_KD) VALUES (:I, :H, 2, 10, 0, 205, '2000-01-01', "
                       "'2010-01-01'), (:I, :H, 3, 10, 0, 206, '2000-01-01', '9999-12-31')"),
        {{QStringLiteral("I"), Variant(kZuvo)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(kZuvo))}});
    CheckRequest request = allChecksOf2024();
    const QString structures =
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO IN (%1, %2)").arg(kZuvo).arg(kZuvo + 1);
    // The rule needs two facts of a structure, whether it is on a siding and which tracks are
    // linked to it, so there are two queries over the same structures and for the same date. If
    // they chose different structures, some would be judged on half of the facts.
    Query sidings(conn());
    sidings.setSql(SidingsOfStructuresSql(structures, request.dateText));
    sidings.open();
    Query linked(conn());
    linked.setSql(TracksOfStructuresSql(structures, request.dateText));
    linked.open();
    // The order of the arguments matters: both are plain queries, so the compiler would not notice
    // if the sidings and the linked tracks changed places.
    const StructureTracks tracks = ReadStructureTracks(sidings, linked);
    const QString missing =
        QStringLiteral("Проверьте идентификатор пути - \r\n- указанный путь на сооружении не найден!");
    // Track 102 shows the rule of the siding. No structure here is linked to it, so it is missing
    // on the first structure but accepted on the second, which has a siding.
    const struct {
        int zuvo, track;
        bool found;  // by the structure's own read
    } cases[] = {
        {kZuvo, 101, true},     {kZuvo, 206, true},     {kZuvo, 205, false},  // linked until 2010
        {kZuvo, 102, false},    {kZuvo + 1, 102, true},                       // on a siding
        {kZuvo + 2, 101, true},  // not among those read: found by its own read only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.zuvo).arg(c.track).toStdString());
        auto record = recordOf(conn(), withChanges(baseOf("I_KONTR"), {{"I_ZUVO", I(c.zuvo)}, {"ID_PUT", I(c.track)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_KONTR"), *record, request, &CheckRequest::tracks, tracks);
        EXPECT_EQ(own, c.found ? QString() : missing);
        // Comparing the whole text also shows that the lookup touches no other rule of the record:
        // where the track is found the answer has to be empty, not merely free of this message.
        EXPECT_EQ(atOnce, c.found && c.zuvo != kZuvo + 2 ? QString() : missing);
    }
}

// The decks on sleepers and on a slab and the listed elements of several structures,
// read at once, answer the rules of the sleepers, of the walkways and of the
// restrictions as each record's own read does: current rows only, the walkway's element
// a span or a support, and nothing for a structure not read.
TEST_P(ChecksTest, DecksAndDetailsReadAtOnceAnswerAsEachRecordsOwnRead)
{
    addBridge(kZuvo + 1);
    addBridge(kZuvo + 2);
    // The decks on a slab are for spans 2 and 3, which I_PS does not hold. The rule of the
    // sleepers looks for the pair of span and track among the decks, so no span row is needed.
    // Span 3 differs from span 2 by its end in 2010, and by nothing else that matters to the rule.
    ExecuteStatement(
        conn(),
        QStringLiteral("INSERT INTO IPI0.I_MP_GBP (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) VALUES "
                       "(:I, :H, 20, 2, 102, '2000-01-01', '9999-12-31'), (:I, :H, 20, 3, 103, '2000-01-01', "
                       "'2010-01-01')"),
        {{QStringLiteral("I"), Variant(kZuvo)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(kZuvo))}});
    // Two listed elements that separate the rules below. The deck 40, 1 is current, so a
    // restriction may refer to it but a walkway may not. Span 2 was listed until 2010 and must be
    // refused by both.
    ExecuteStatement(
        conn(),
        QStringLiteral("INSERT INTO IPI0.I_DETAILS (I_ZUVO, H_I_ZUVO, C_DET, N_DET, DET, DATE_ND, DATE_KD) VALUES "
                       "(:I, :H, 40, 1, '1', '2000-01-01', '9999-12-31'), (:I, :H, 20, 2, '2', '2000-01-01', "
                       "'2010-01-01')"),
        {{QStringLiteral("I"), Variant(kZuvo)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(kZuvo))}});
    ExecuteStatement(conn(),
                     QStringLiteral("UPDATE IPI0.I_MP_MB SET DATE_KD = '2010-01-01' WHERE I_ZUVO = %1").arg(kZuvo + 1));
    CheckRequest request = allChecksOf2024();
    const QString structures =
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO IN (%1, %2)").arg(kZuvo).arg(kZuvo + 1);
    Query decksRead(conn());
    decksRead.setSql(SleeperDecksOfStructuresSql(structures, request.dateText));
    decksRead.open();
    // The names give the order inside each pair: here the span and then the track, and for the
    // details below the kind and then the number. Both results have the same type, so swapped
    // names, or `decks` given where `details` belongs, would compile and give wrong answers.
    const StructureElements decks = ReadStructurePairs(decksRead, "N_DET", "ID_PUT");
    Query detailsRead(conn());
    detailsRead.setSql(DetailsOfStructuresSql(structures, request.dateText));
    detailsRead.open();
    const StructureElements details = ReadStructurePairs(detailsRead, "C_DET", "N_DET");

    const QString noDeck = QStringLiteral(
        "Проверьте номер ПС и пути - указанные значения \r\nне идентифицируют ПС с мостовым полотном\r\nс ездой на "
        "поперечинах или железобетонной плите.");
    // Span and track have to match together. Span 1 of the first structure has its deck over track
    // 101, so 1 with 102 is not found, although both numbers occur in decks of that structure.
    const struct {
        int zuvo, span, track;
        bool found;  // by the structure's own read
    } sleepers[] = {
        {kZuvo, 1, 101, true},      {kZuvo, 1, 102, false}, {kZuvo, 2, 102, true},  // on a slab
        {kZuvo, 3, 103, false},                                                     // ended in 2010
        {kZuvo + 1, 1, 101, false},                                                 // ended in 2010
        {kZuvo + 2, 1, 101, true},  // not among those read: found by its own read only
    };
    for (const auto& c : sleepers) {
        SCOPED_TRACE(QStringLiteral("I_BEAM %1 %2 %3").arg(c.zuvo).arg(c.span).arg(c.track).toStdString());
        auto record =
            recordOf(conn(), withChanges(baseOf("I_BEAM"),
                                         {{"I_ZUVO", I(c.zuvo)}, {"N_DET", I(c.span)}, {"ID_PUT", I(c.track)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_BEAM"), *record, request, &CheckRequest::sleeperDecks, decks);
        EXPECT_EQ(own, c.found ? QString() : noDeck);
        // The decks read at once come from one lookup for both tables, sleepers and slab, and the
        // case of span 2 over track 102 is the one that would fail if the slab table were left out
        // of it.
        EXPECT_EQ(atOnce, c.found && c.zuvo != kZuvo + 2 ? QString() : noDeck);
    }

    const QString noElement =
        QStringLiteral("Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или не "
                       "является\r\nпролетным строением или опорой.");
    // A walkway has to be on a span or a support, so the kind is tested as well as the listing.
    // The lookup holds the deck 40, 1 of the first structure, and the rule still has to refuse it.
    const struct {
        int zuvo, kind, number;
        bool found;  // by the structure's own read
    } walkways[] = {
        {kZuvo, 20, 1, true},     {kZuvo, 30, 0, true},      {kZuvo, 30, 1, true},     {kZuvo, 30, 2, false},
        {kZuvo, 20, 2, false},                                                          // ended in 2010
        {kZuvo, 40, 1, false},                                                          // listed, but a deck
        {kZuvo + 1, 30, 1, true}, {kZuvo + 1, 20, 3, false}, {kZuvo + 2, 20, 1, true},  // not among those read: found by its own read only
    };
    for (const auto& c : walkways) {
        SCOPED_TRACE(QStringLiteral("I_TR %1 %2 %3").arg(c.zuvo).arg(c.kind).arg(c.number).toStdString());
        auto record = recordOf(
            conn(), withChanges(baseOf("I_TR"), {{"I_ZUVO", I(c.zuvo)}, {"C_DET", I(c.kind)}, {"N_DET", I(c.number)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_TR"), *record, request, &CheckRequest::details, details);
        EXPECT_EQ(own, c.found ? QString() : noElement);
        EXPECT_EQ(atOnce, c.found && c.zuvo != kZuvo + 2 ? QString() : noElement);
    }

    // A restriction's element: any listed element of the structure.
    const QString noListed =
        QStringLiteral("Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует.");
    // The same lookup as for the walkways, but with no condition on the kind. The deck 40, 1 is
    // refused above and accepted here, and this is the only case of the two lists where the same
    // element gets different answers.
    const struct {
        int zuvo, kind, number;
        bool found;  // by the structure's own read
    } restrictions[] = {
        {kZuvo, 20, 1, true},      {kZuvo, 30, 0, true},
        {kZuvo, 40, 1, true},      {kZuvo, 20, 2, false},  // ended in 2010
        {kZuvo, 30, 2, false},     {kZuvo + 1, 30, 1, true},
        {kZuvo + 1, 20, 3, false}, {kZuvo + 2, 20, 1, true},  // not among those read: found by its own read only
    };
    for (const auto& c : restrictions) {
        SCOPED_TRACE(QStringLiteral("I_OGR %1 %2 %3").arg(c.zuvo).arg(c.kind).arg(c.number).toStdString());
        // There is no base record for I_OGR, so the record is given in full. Other rules of
        // restrictions may object to its values, and the checks below do not depend on that.
        auto record = recordOf(conn(), {{"I_ZUVO", I(c.zuvo)},
                                        {"C_DET", I(c.kind)},
                                        {"N_DET", I(c.number)},
                                        {"PUTGL_ID", I(101)},
                                        {"WHY", I(1)},
                                        {"NAG", I(1)},
                                        {"V", I(40)},
                                        {"DATE_N", D(2020, 1, 1)},
                                        {"DATE_A", N()}});
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_OGR"), *record, request, &CheckRequest::details, details);
        // Only the presence of this one message is compared. It has to be there exactly when the
        // element was not found, whatever else the answer contains.
        EXPECT_EQ(own.contains(noListed), !c.found);
        EXPECT_EQ(atOnce.contains(noListed), !(c.found && c.zuvo != kZuvo + 2));
    }
}

// The spans on ballast and the bridge-pipe rows of several structures, read at once
// with their listed elements, answer the rule of a deck on ballast as each record's own
// read does; a structure not read finds nothing.
TEST_P(ChecksTest, BallastDecksReadAtOnceAnswerAsEachRecordsOwnRead)
{
    for (int i = 1; i <= 4; ++i)
        addBridge(kZuvo + i);
    // Adds a bridge-pipe row that starts in 2000 and ends on the day given. The end date is put
    // into the SQL text, while the number and the key are bound, so `until` has to be a plain date
    // literal.
    auto bridgePipe = [&](int id, const char* until) {
        ExecuteStatement(
            conn(),
            QStringLiteral("INSERT INTO IPI0.I_MOSTTR (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (:I, :H, "
                           "'2000-01-01', '%1')")
                .arg(QString::fromLatin1(until)),
            {{QStringLiteral("I"), Variant(id)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(id))}});
    };
    // The five structures cover the combinations the rule has to tell apart: the first has a span
    // on sleepers and no bridge-pipe row, the second a span on ballast and an ended pipe row, the
    // third a span on sleepers and a current pipe row, and the fourth a span on ballast and a
    // current pipe row. The last has a span on ballast and is not read at once.
    bridgePipe(kZuvo + 1, "2010-01-01");
    bridgePipe(kZuvo + 2, "9999-12-31");
    bridgePipe(kZuvo + 3, "9999-12-31");
    ExecuteStatement(conn(), QStringLiteral("UPDATE IPI0.I_PS SET C_TIP_MP = 10 WHERE I_ZUVO IN (%1, %2, %3)")
                                 .arg(kZuvo + 1)
                                 .arg(kZuvo + 3)
                                 .arg(kZuvo + 4));
    CheckRequest request = allChecksOf2024();
    const QString structures =
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO BETWEEN %1 AND %2").arg(kZuvo).arg(kZuvo + 3);
    Query detailsRead(conn());
    detailsRead.setSql(DetailsOfStructuresSql(structures, request.dateText));
    detailsRead.open();
    // The rule of a ballast deck uses two lookups, the listed elements and the decks on ballast,
    // and both are read as pairs of kind and number. They must cover the same structures and the
    // same date.
    const StructureElements details = ReadStructurePairs(detailsRead, "C_DET", "N_DET");
    Query decksRead(conn());
    decksRead.setSql(BallastDecksOfStructuresSql(structures, request.dateText));
    decksRead.open();
    const StructureElements decks = ReadStructurePairs(decksRead, "C_DET", "N_DET");
    const QString wrong = QStringLiteral(
        "Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или имеет\r\nдругой тип "
        "мостового полотна.");
    // EitherRow marks a case whose own answer is not fixed by the test, because the structure has
    // two rows that speak for different answers. The test then asks only that the answer read at
    // once is the same as the record's own.
    enum Found { No, Yes, EitherRow };
    // A current bridge-pipe row makes the number of the span irrelevant: on the third structure
    // span 7 is accepted although only span 1 exists. On the second structure the pipe row ended
    // in 2010, so span 9 is refused and span 1 passes by its own deck type. A support passes by
    // being listed, as 30 with 1 does on the first structure, whose span is on sleepers.
    const struct {
        int zuvo, kind, number;
        Found found;  // by the structure's own read
    } cases[] = {
        {kZuvo, 20, 1, No},  // its span is on sleepers
        {kZuvo, 30, 1, Yes},
        {kZuvo, 30, 5, No},
        {kZuvo, 20, 2, No},
        {kZuvo + 1, 20, 1, Yes},        // on ballast
        {kZuvo + 1, 20, 9, No},         // its bridge-pipe row ended in 2010
        {kZuvo + 2, 20, 1, EitherRow},  // a span on sleepers of a bridge-pipe
        {kZuvo + 2, 20, 7, Yes},
        {kZuvo + 2, 30, 0, Yes},
        {kZuvo + 3, 20, 1, Yes},
        {kZuvo + 4, 20, 1, Yes},  // not among those read: found by its own read only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.zuvo).arg(c.kind).arg(c.number).toStdString());
        auto record = recordOf(conn(), {{"I_ZUVO", I(c.zuvo)},
                                        {"C_DET", I(c.kind)},
                                        {"N_DET", I(c.number)},
                                        {"ID_PUT", I(101)},
                                        {"ID_RODBALLAST", I(1)},
                                        {"ID_SPAL", I(1)},
                                        {"E1", I(0)},
                                        {"E2", I(0)},
                                        {"HB", I(30)},
                                        {"HB1", I(35)},
                                        {"HBK1", I(0)},
                                        {"HBK2", I(0)}});
        // Both lookups are cleared and set together, which ownAndAtOnce cannot do since it
        // switches one. If only one were cleared, the answer meant as the record's own would rest
        // partly on the lookup left from the case before.
        request.details = nullptr;
        request.ballastDecks = nullptr;
        const QString own = CheckTableRecord(QStringLiteral("I_MP_B"), *record, conn(), request);
        if (c.found != EitherRow)
            EXPECT_EQ(own, c.found == Yes ? QString() : wrong);
        request.details = &details;
        request.ballastDecks = &decks;
        const QString atOnce = CheckTableRecord(QStringLiteral("I_MP_B"), *record, conn(), request);
        // The structure that was not read has neither elements nor decks in the lookups, so its
        // valid record is refused.
        if (c.zuvo == kZuvo + 4)
            EXPECT_EQ(atOnce, wrong);
        else
            EXPECT_EQ(atOnce, own);
    }
}

// The deck types of the spans of several structures, read at once, answer the span's
// deck type rule as each record's own read does: the deck records of the structure's
// current row and of the span alone (on ballast only those of a span), the first type
// of a span with records in several tables, and nothing for a structure not read.
TEST_P(ChecksTest, DeckTypesReadAtOnceAnswerAsEachRecordsOwnRead)
{
    for (int i = 1; i <= 3; ++i)
        addBridge(kZuvo + i);
    // Adds one deck record over track 101 to the table given. The kind tells whether the deck lies
    // on a span, 20, or on a support, 30, and the parameter `span` holds the number of either.
    auto deck = [&](const char* table, int id, int cDet, int span, const char* until) {
        ExecuteStatement(
            conn(),
            QStringLiteral("INSERT INTO IPI0.%1 (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) "
                           "VALUES (:I, :H, %2, %3, 101, '2000-01-01', '%4')")
                .arg(QString::fromLatin1(table))
                .arg(cDet)
                .arg(span)
                .arg(QString::fromLatin1(until)),
            {{QStringLiteral("I"), Variant(id)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(id))}});
    };
    deck("I_MP_B", kZuvo, 20, 3, "9999-12-31");
    // Support 4 and not span 4, so the case of span 4 with deck type 20 has to pass. If the lookup
    // ignored the kind, that span would seem to have a deck on ballast and the answer would be the
    // ballast message.
    deck("I_MP_B", kZuvo, 30, 4, "9999-12-31");  // a support's deck
    // Span 1 of this structure already has a deck on sleepers from addBridge, so it now has
    // records in two tables. Sleepers come before a slab, so type 20 passes and type 30 is refused
    // with the sleepers' message.
    deck("I_MP_GBP", kZuvo + 1, 20, 1, "9999-12-31");
    // Span 2 of the second structure: on a slab, on ballast and of a road; span 3 on a
    // slab and of a road.
    deck("I_MP_GBP", kZuvo + 1, 20, 2, "9999-12-31");
    deck("I_MP_B", kZuvo + 1, 20, 2, "9999-12-31");
    deck("I_MP_GBP", kZuvo + 1, 20, 3, "9999-12-31");
    // The road deck rows carry the span's number without a kind or a track, unlike the decks
    // written by the lambda above, so they need a statement of their own.
    for (int span : {2, 3})
        ExecuteStatement(conn(),
                         QStringLiteral("INSERT INTO IPI0.I_MP_AD (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND, DATE_KD) VALUES "
                                        "(:I, :H, %1, '2000-01-01', '9999-12-31')")
                             .arg(span),
                         {{QStringLiteral("I"), Variant(kZuvo + 1)},
                          {QStringLiteral("H"), Variant::fromBytes(versionKey(kZuvo + 1))}});
    // The deck record ends but the span stays current, so the span counts as having no deck
    // records and its type may be changed to 10 without a message.
    ExecuteStatement(conn(),
                     QStringLiteral("UPDATE IPI0.I_MP_MB SET DATE_KD = '2010-01-01' WHERE I_ZUVO = %1").arg(kZuvo + 2));
    CheckRequest request = allChecksOf2024();
    Query read(conn());
    read.setSql(DeckTypesOfStructuresSql(
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO BETWEEN %1 AND %2").arg(kZuvo).arg(kZuvo + 2),
        request.dateText));
    read.open();
    // Pairs of the span's number and a deck type. A span with several deck tables has several
    // types to choose from, and the rule has to take the same one as the record's own read would.
    const StructureElements types = ReadStructurePairs(read, "N_DET", "C_TIP_MP");
    // The message names the table that already holds records of the span, so the text shows which
    // deck type was compared, and not only that the types differ.
    auto stored = [](const char* table) {
        return QStringLiteral("Проверьте тип мостового полотна - для данного ПС\r\nуже имеется информация в таблице ") +
               QString::fromUtf8(table) +
               QStringLiteral("\r\nПри необходимости смены типа мостового полотна\r\nсначала удалите записи о старом "
                              "МП.");
    };
    const QString sleepers = stored("'Мостовое полотно на поперечинах'");
    const QString ballast = stored("'Мостовое полотно на балласте'");
    const QString slab = stored("'Мостовое полотно на ж.б. плите'");
    enum Own { Passes, OnSleepers, OnBallast, OnSlab };
    // A span with records in several deck tables is compared with the first type of
    // them: on ballast, on sleepers, on a slab, of a road.
    const struct {
        // Here `type` is what the record asks for. Span 2 of the second structure has decks on
        // ballast, on a slab and of a road; ballast comes first, so 10 passes and both 30 and 40
        // get the ballast message. Span 3 has a slab and a road deck, so 30 passes and 40 gets the
        // slab message. Span 2 of the first structure has no decks, and any type would do.
        int zuvo, span, type;
        Own own;  // by the structure's own read
    } cases[] = {
        {kZuvo, 1, 20, Passes},         {kZuvo, 1, 10, OnSleepers},     {kZuvo, 2, 10, Passes},
        {kZuvo, 3, 20, OnBallast},      {kZuvo, 3, 10, Passes},         {kZuvo, 4, 20, Passes},
        {kZuvo + 1, 1, 10, OnSleepers},  // on sleepers and on a slab
        {kZuvo + 1, 1, 20, Passes},     {kZuvo + 1, 1, 30, OnSleepers}, {kZuvo + 1, 2, 10, Passes},
        {kZuvo + 1, 2, 30, OnBallast},  {kZuvo + 1, 2, 40, OnBallast},  {kZuvo + 1, 3, 40, OnSlab},
        {kZuvo + 1, 3, 30, Passes},     {kZuvo + 2, 1, 10, Passes},  // its deck ended in 2010
        {kZuvo + 3, 1, 10, OnSleepers},                              // not among those read: found by its own read only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.zuvo).arg(c.span).arg(c.type).toStdString());
        auto record =
            recordOf(conn(), withChanges(baseOf("I_PS"),
                                         {{"I_ZUVO", I(c.zuvo)}, {"N_DET", I(c.span)}, {"C_TIP_MP", I(c.type)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_PS"), *record, request, &CheckRequest::deckTypes, types);
        EXPECT_EQ(own, c.own == Passes       ? QString()
                       : c.own == OnSleepers ? sleepers
                       : c.own == OnBallast  ? ballast
                                             : slab);
        // Here a lookup without the structure leads to a pass, the opposite of the rules that
        // search for an element. No decks found means that nothing stands against the new type, so
        // a structure forgotten in the query would let a wrong type through without a message.
        EXPECT_EQ(atOnce, c.zuvo == kZuvo + 3 ? QString() : own);
    }
}

// The railway spans of several structures, read at once, answer the rules that look
// up a record's span (bearings, decks on sleepers and on a slab) as each record's own
// read does: current spans only, of the deck type asked, and nothing for a structure
// not read.
TEST_P(ChecksTest, SpansReadAtOnceAnswerAsEachRecordsOwnRead)
{
    for (int i = 1; i <= 3; ++i)
        addBridge(kZuvo + i);
    // The span of the second structure is moved to a slab by its type alone; its deck record on
    // sleepers stays as it was. The rules tested here look at the span's row, so the leftover deck
    // does not matter to them.
    ExecuteStatement(conn(), QStringLiteral("UPDATE IPI0.I_PS SET C_TIP_MP = 30 WHERE I_ZUVO = %1").arg(kZuvo + 1));
    ExecuteStatement(conn(),
                     QStringLiteral("UPDATE IPI0.I_PS SET DATE_KD = '2010-01-01' WHERE I_ZUVO = %1").arg(kZuvo + 2));
    CheckRequest request = allChecksOf2024();
    Query read(conn());
    read.setSql(SpansOfStructuresSql(
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO BETWEEN %1 AND %2").arg(kZuvo).arg(kZuvo + 2),
        request.dateText));
    read.open();
    const StructureElements spans = ReadStructurePairs(read, "N_DET", "C_TIP_MP");
    // The three messages are close but none contains another: this one ends after "не существует",
    // the next goes on with the deck type, and the slab's message spells out "пролетного строения"
    // where the others write "ПС". The search by `contains` below depends on that.
    const QString noSpan = QStringLiteral("Проверьте номер ПС - возможно,\r\nуказанное ПС не существует.");
    const QString noSleeperSpan = QStringLiteral(
        "Проверьте номер ПС - возможно,\r\nуказанное ПС не существует или имеет\r\nдругой тип мостового полотна.");
    const QString noSlabSpan =
        QStringLiteral("Проверьте номер пролетного строения - возможно,\r\nуказанное ПС не существует или "
                       "имеет\r\nдругой тип мостового полотна.");
    // Bearings need a span of any deck type, so span 1 of the second structure is found for them
    // although it is on a slab. The decks on sleepers need type 20 and refuse the same span, and
    // the decks on a slab need type 30 and accept it.
    const struct {
        const char* table;
        int zuvo, span;
        bool found;  // by the structure's own read
    } cases[] = {
        {"I_OCH", kZuvo, 1, true},         {"I_OCH", kZuvo, 2, false},       {"I_OCH", kZuvo + 1, 1, true},
        {"I_OCH", kZuvo + 2, 1, false},  // ended in 2010
        {"I_OCH", kZuvo + 3, 1, true},   // not among those read: found by its own read only
        {"I_MP_MB", kZuvo, 1, true},       {"I_MP_MB", kZuvo, 2, false},     {"I_MP_MB", kZuvo + 1, 1, false},
        {"I_MP_MB", kZuvo + 3, 1, true},   {"I_MP_GBP", kZuvo + 1, 1, true}, {"I_MP_GBP", kZuvo, 1, false},
        {"I_MP_GBP", kZuvo + 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c.table)).arg(c.zuvo).arg(c.span).toStdString());
        const bool bearings = qstrcmp(c.table, "I_OCH") == 0;
        const QString message = bearings ? noSpan : qstrcmp(c.table, "I_MP_MB") == 0 ? noSleeperSpan : noSlabSpan;
        // I_MP_GBP has no base record of its own and takes the one of I_MP_MB; the check is still
        // chosen by the table's name below.
        auto record = recordOf(
            conn(), withChanges(baseOf(bearings ? "I_OCH" : "I_MP_MB"), {{"I_ZUVO", I(c.zuvo)}, {"N_DET", I(c.span)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QString::fromLatin1(c.table), *record, request, &CheckRequest::spans, spans);
        // The records refer to spans, decks and tracks that may break other rules too, so only the
        // message about the span is looked for and the rest of the answer is left open.
        EXPECT_EQ(own.contains(message), !c.found);
        EXPECT_EQ(atOnce.contains(message), !(c.found && c.zuvo != kZuvo + 3));
    }
}

// The supports of several structures' railway bridges, read at once, answer the rule of
// a support's massive and post parts as each record's own read does: a current railway
// support of the record's number, and nothing for a structure not read.
TEST_P(ChecksTest, SupportsReadAtOnceAnswerAsEachRecordsOwnRead)
{
    addBridge(kZuvo + 1);
    addBridge(kZuvo + 2);
    // Only support 1 of the second structure ends, and its support 0 stays current. The cases need
    // both, to show that the end date is judged for each support by itself.
    ExecuteStatement(
        conn(),
        QStringLiteral("UPDATE IPI0.I_OP SET DATE_KD = '2010-01-01' WHERE I_ZUVO = %1 AND N_DET = 1").arg(kZuvo + 1));
    // Support 2 of the first structure is a road overpass's.
    ExecuteStatement(
        conn(),
        QStringLiteral("INSERT INTO IPI0.I_ADOP (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND, DATE_KD) VALUES (:I, "
                       ":H, 2, '2000-01-01', '9999-12-31')"),
        {{QStringLiteral("I"), Variant(kZuvo)}, {QStringLiteral("H"), Variant::fromBytes(versionKey(kZuvo))}});
    CheckRequest request = allChecksOf2024();
    Query read(conn());
    // This builder takes the table and the column by name and reads one column for each structure,
    // unlike the builders of pairs. The same function serves the lengths and the kinds in the
    // tests below, with ReadStructureValues given the same column name.
    read.setSql(CurrentValuesOfStructuresSql(
        "IPI0.I_OP", "N_DET",
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO IN (%1, %2)").arg(kZuvo).arg(kZuvo + 1),
        request.dateText));
    read.open();
    const StructureValues supports = ReadStructureValues(read, "N_DET");
    const QString missing = QStringLiteral("Проверьте номер опоры - возможно,\r\nуказанная опора не существует");
    // Number 2 on the first structure exists as a support, but in I_ADOP, the table of road
    // overpasses. Both checks, of the massive part and of the posts, have to refuse it just as
    // they refuse number 3, which exists nowhere.
    const struct {
        const char* table;
        int zuvo, support;
        bool found;  // by the structure's own read
    } cases[] = {
        {"I_OP_M", kZuvo, 0, true},     {"I_OP_M", kZuvo, 1, true},     {"I_OP_M", kZuvo, 2, false},
        {"I_OP_M", kZuvo, 3, false},    {"I_OP_M", kZuvo + 1, 0, true}, {"I_OP_M", kZuvo + 1, 1, false},  // ended
        {"I_OP_M", kZuvo + 2, 1, true},  // not among those read: found by its own read only
        {"I_OP_S", kZuvo, 1, true},     {"I_OP_S", kZuvo, 2, false},    {"I_OP_S", kZuvo + 1, 1, false},
        {"I_OP_S", kZuvo + 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c.table)).arg(c.zuvo).arg(c.support).toStdString());
        auto record = recordOf(conn(), withChanges(baseOf(c.table), {{"I_ZUVO", I(c.zuvo)}, {"N_DET", I(c.support)}}));
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QString::fromLatin1(c.table), *record, request, &CheckRequest::supports, supports);
        EXPECT_EQ(own.contains(missing), !c.found);
        EXPECT_EQ(atOnce.contains(missing), !(c.found && c.zuvo != kZuvo + 2));
    }
}

// The lengths of several structures' pipes and tunnels, read at once, answer the rule of
// a section's length as each record's own read does: the length of the current row,
// none when that row has none or there is no current row, the same length of two current
// rows, and nothing for a structure not read; current rows of different lengths leave
// the answer to the record's own read.
TEST_P(ChecksTest, PipeAndTunnelLengthsReadAtOnceAnswerAsEachRecordsOwnRead)
{
    // Describes one rule that compares the length of a part with the length of the whole, so that
    // pipes and tunnels go through the same cases. The names differ between the two: a pipe has
    // L_TR in both tables, while a tunnel has L_P and its section L.
    struct Whole {
        const char* table;   // the whole's
        const char* column;  // its length
        const char* section;
        const char* field;  // the section's length
        // The start of the message, up to the bracket after which the length of the whole is
        // printed. What follows it tells the cases apart: a number when a length is known, and
        // nothing before the unit when there is none.
        const char* head;
        // Selects the lookup in the request that belongs to this kind of whole, so the loop can
        // set and clear it without knowing which one it is.
        StructureValues const* CheckRequest::*lengths;
        CheckValues record;  // a section that passes the other rules
    };
    const Whole wholes[] = {
        {"IPI0.I_TRUBA",
         "L_TR",
         "I_YCHTR",
         "L_TR",
         "Проверьте длину участка трубы. Ее значение должно быть\r\nбольше 0 и меньше (или равно) длине трубы (",
         &CheckRequest::pipeLengths,
         {{"N_DET", I(1)},
          {"YEARTR", I(1990)},
          {"KOL_OTV", I(1)},
          {"H_TR", F(1)},
          {"OTV", F(1)},
          {"C_TYP", I(1)},
          {"C_MAT", I(1)}}},
        {"IPI0.I_TONEL",
         "L_P",
         "I_YCHTON",
         "L",
         "Проверьте длину участка тоннеля. Ее значение должно быть\r\nбольше 0 и меньше (или равно) длине тоннеля (",
         &CheckRequest::tunnelLengths,
         {{"N_DET", I(1)},
          {"C_TYP", I(1)},
          {"C_ZACH", I(1)},
          {"KKOL", I(3)},
          {"B_OTVT", F(5)},
          {"H_OTVT", F(6)},
          {"C_MKOL", I(1)},
          {"C_TKOL", I(1)}}},
    };
    const int first = kZuvo + 10;
    // Bare structures with no bridge on them. The rows of pipes and tunnels are added in the loop
    // for each kind, so the same six numbers serve both.
    for (int i = 0; i < 6; ++i)
        addStructure(conn(), {first + i});
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.table);
        // Clears the whole table, not only the rows of these structures, so that the rows below
        // are the only ones the rule can find.
        ExecuteStatement(conn(), QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(w.table)));
        auto whole = [&](int id, const Variant& length, const char* from, const char* until) {
            ExecuteStatement(conn(),
                             QStringLiteral("INSERT INTO %1 (I_ZUVO, H_I_ZUVO, %2, DATE_ND, DATE_KD) VALUES (:I, :H, "
                                            ":L, '%3', '%4')")
                                 .arg(QString::fromLatin1(w.table), QString::fromLatin1(w.column),
                                      QString::fromLatin1(from), QString::fromLatin1(until)),
                             {{QStringLiteral("I"), Variant(id)},
                              {QStringLiteral("H"), Variant::fromBytes(versionKey(id))},
                              {QStringLiteral("L"), length}});
        };
        // This longer length has ended. A section of 40 m would fit into 50 m but not into the
        // current 31.38 m, so the case of 40 fails only if the old row is left out.
        whole(first, F(50), "1990-01-01", "2000-01-01");  // before the current row
        whole(first, F(31.38), "2000-01-01", "9999-12-31");
        // A current row without a length. The rule then fails even a short section of 5 m, and the
        // message has no number. The structure after it, which has no row at all, has to give the
        // same answer.
        whole(first + 1, N(), "2000-01-01", "9999-12-31");
        // first + 2 has none
        whole(first + 3, F(12), "2000-01-01", "9999-12-31");
        whole(first + 3, F(12), "2001-01-01", "9999-12-31");
        // Two current rows that disagree. A section of 5 m fits both and passes, one of 25 m fits
        // neither and fails, and one of 15 m fits 20 but not 12, so its answer depends on the row
        // that is taken. The test fixes the first two and leaves the third open.
        whole(first + 4, F(12), "2000-01-01", "9999-12-31");
        whole(first + 4, F(20), "2001-01-01", "9999-12-31");
        whole(first + 5, F(8), "2000-01-01", "9999-12-31");  // not read
        CheckRequest request = allChecksOf2024();
        Query read(conn());
        read.setSql(CurrentValuesOfStructuresSql(
            w.table, w.column,
            QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO BETWEEN %1 AND %2").arg(first).arg(first + 4),
            request.dateText));
        read.open();
        const StructureValues lengths = ReadStructureValues(read, w.column);
        const QString head = QString::fromUtf8(w.head);
        const QString tail = QStringLiteral(" м).");
        enum Own { Passes, Fails, FailsWithoutLength, EitherRow };
        const struct {
            int zuvo;
            double length;
            Own own;  // by the structure's own read
        } cases[] = {
            {first, 5, Passes},
            {first, 31.38, Passes},
            {first, 40, Fails},
            {first, 0, Fails},
            {first + 1, 5, FailsWithoutLength},
            {first + 2, 5, FailsWithoutLength},
            {first + 3, 12, Passes},
            {first + 3, 13, Fails},
            {first + 4, 5, Passes},
            {first + 4, 15, EitherRow},
            {first + 4, 25, Fails},
            {first + 5, 5, Passes},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.zuvo).arg(c.length).toStdString());
            auto record = recordOf(conn(), withChanges(w.record, {{"I_ZUVO", I(c.zuvo)}, {w.field, F(c.length)}}));
            request.*w.lengths = nullptr;
            const QString own = CheckTableRecord(QString::fromLatin1(w.section), *record, conn(), request);
            switch (c.own) {
            case Passes: EXPECT_FALSE(own.contains(head)) << own.toStdString(); break;
            case Fails: EXPECT_TRUE(own.contains(head)) << own.toStdString(); break;
            // The start and the end of the message have to meet without a number between them.
            // This is what separates a missing length from a section that is simply too long,
            // which is also reported with the same start.
            case FailsWithoutLength: EXPECT_TRUE(own.contains(head + tail)) << own.toStdString(); break;
            case EitherRow: break;
            }
            // The length as the server writes numbers, with a decimal comma.
            if (c.zuvo == first && c.own == Fails) {
                EXPECT_TRUE(own.contains(head + QStringLiteral("31,38") + tail)) << own.toStdString();
            }
            request.*w.lengths = &lengths;
            const QString atOnce = CheckTableRecord(QString::fromLatin1(w.section), *record, conn(), request);
            if (c.zuvo == first + 5) {
                // The structure that was not read has a length of 8 m, and 5 m passes by its own
                // read. With the lookup the length counts as absent, so the answer is the same as
                // for a structure with no pipe or tunnel.
                EXPECT_TRUE(atOnce.contains(head + tail)) << atOnce.toStdString();
            } else {
                // The whole text is compared, with the printed length, for the structures that
                // were read. This includes the one with two different lengths, where any other
                // choice of row than the record's own read makes would show here.
                EXPECT_EQ(atOnce, own);
            }
        }
    }
}

// The kinds of several structures, read at once, answer the pipe's rule of the heights
// of the embankment as each record's own read does: the kind of the structure's current
// row (170 compares the second height as the first), and nothing for a structure not
// read; current rows of different kinds leave the answer to the record's own read.
TEST_P(ChecksTest, KindsReadAtOnceAnswerAsEachRecordsOwnRead)
{
    const int first = kZuvo + 10;
    // The last value of the version is the structure's kind, C_ZUVO. The structures are built
    // directly from versions, and not by addBridge, because this test needs control over the kind
    // and over the dates of each version.
    addStructure(conn(),
                 StructureVersion{first, 0, {}, QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), 170});
    addStructure(conn(),
                 StructureVersion{first + 1, 0, {}, QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), 180});
    // The kind changes from 170 to 180 in 2010, so the day of the check decides. In 2024 the kind
    // is 180 and a second height of 200 fails; taking the first version found would make it pass.
    addStructure(conn(),
                 StructureVersion{first + 2, 0, {}, QStringLiteral("2000-01-01"), QStringLiteral("2010-01-01"), 170});
    addStructure(conn(),
                 StructureVersion{first + 2, 1, {}, QStringLiteral("2010-01-01"), QStringLiteral("9999-12-31"), 180});
    // Both versions are current, one of each kind, so no single kind can be read for this
    // structure. A second height of 200 may pass or fail depending on the version, and 5 passes
    // with either.
    addStructure(conn(),
                 StructureVersion{first + 3, 0, {}, QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), 170});
    addStructure(conn(),
                 StructureVersion{first + 3, 1, {}, QStringLiteral("2001-01-01"), QStringLiteral("9999-12-31"), 180});
    addStructure(conn(),
                 StructureVersion{first + 4, 0, {}, QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), 170});
    CheckRequest request = allChecksOf2024();
    Query read(conn());
    read.setSql(CurrentValuesOfStructuresSql(
        "IPI0.I_ZUVO", "C_ZUVO",
        QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO BETWEEN %1 AND %2").arg(first).arg(first + 3),
        request.dateText));
    read.open();
    // Holds the kind for each structure in the same type as the lengths and the supports. Only the
    // member of the request it is assigned to tells the rule what the values mean.
    const StructureValues kinds = ReadStructureValues(read, "C_ZUVO");
    const QString heights = QStringLiteral(
        "Проверьте высоту насыпи и высоту засыпки - значение\r\nдолжно быть больше нуля и указано в метрах!");
    enum Own { Passes, Fails, EitherRow };
    // The first height stays 5 throughout, so the answer depends on the second height and the
    // kind: 200 passes with kind 170 and fails with 180, and an empty second height passes with
    // 180.
    const struct {
        int zuvo;
        Variant second;  // H_NAS1
        Own own;         // by the structure's own read
    } cases[] = {
        {first, F(200), Passes},        {first, F(5), Passes},
        {first + 1, F(200), Fails},     {first + 1, N(), Passes},
        {first + 2, F(200), Fails},  // its kind 170 ended in 2010
        {first + 3, F(200), EitherRow}, {first + 3, F(5), Passes},
        {first + 4, F(200), Passes},  // not among those read: its own read only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(c.zuvo).arg(c.second.isNull() ? 0.0 : c.second.toDouble()).toStdString());
        // The other fields of the pipe are filled with values that pass, so the answer is either
        // empty or exactly the message about the heights, and it can be compared as a whole.
        auto record = recordOf(conn(), {{"I_ZUVO", I(c.zuvo)},
                                        {"L_TR", F(20)},
                                        {"H_NAS", F(5)},
                                        {"H_NAS1", c.second},
                                        {"C_TYP_OG_N", I(10)},
                                        {"C_TYP_OG_K", I(10)},
                                        {"C_MAT_PN", I(1)},
                                        {"L_VCP", F(2)},
                                        {"C_TYPFTR_N", I(1)},
                                        {"C_MAT_PK", I(1)},
                                        {"L_VP", F(2)},
                                        {"C_TYPFTR_K", I(1)}});
        const auto [own, atOnce] =
            ownAndAtOnce(conn(), QStringLiteral("I_TRUBA"), *record, request, &CheckRequest::kinds, kinds);
        if (c.own != EitherRow) {
            EXPECT_EQ(own, c.own == Passes ? QString() : heights);
        }
        // With the kinds read at once the last structure has no kind, so it is not treated as kind
        // 170 and its second height of 200 is refused, although its own read lets it pass.
        EXPECT_EQ(atOnce, c.zuvo == first + 4 ? heights : own);
    }
}

// Two dates meet in a check: the day of the request, which chooses the stored rows, and the clock,
// which gives the current year. The bounds on years follow the clock, 2026 here, so the beams may
// be from 2026 - 50 = 1976 up to 2026. The last case sends a request for 2010 with a support of
// 2020, which would fail if the year came from the request.
TEST_P(ChecksTest, YearsComeFromTheClockNotFromTheSessionsDate)
{
    // The sleepers of a deck: fifty years back from the clock's year.
    for (const auto& [year, passes] :
         std::vector<std::pair<int, bool>>{{1976, true}, {2026, true}, {1975, false}, {2027, false}}) {
        SCOPED_TRACE(year);
        const QString text = check("I_BEAM", withChanges(baseOf("I_BEAM"), {{"G_B1", I(year)}}), true);
        EXPECT_EQ(text.isEmpty(), passes) << text.toStdString();
        if (!passes) {
            EXPECT_EQ(text,
                      QString::fromUtf8("Проверьте год укладки бруса - значение \r\nдолжно находиться в пределах от "
                                        "1976 до 2026."));
        }
    }
    // A session working in 2010 still accepts a support built in 2020.
    EXPECT_EQ(check("I_OP", withChanges(baseOf("I_OP"), {{"GODP", I(2020)}}), false, EncodeDate(2010, 1, 1)),
              QString());
}

// ---- the rules over the stored rows of the tables ------------------------------------

// The tables whose rows the data-integrity report checks, with what their stored rows
// need beyond a passing record.
struct StoredTable {
    const char* table;
    // Fields laid over the base record: columns such as the row's own number N that the table
    // needs, or values that replace those of the base. For a table without a base record this is
    // the whole record.
    CheckValues extra;
};

const std::vector<StoredTable>& storedTables()
{
    // Each table of the variations below has to be listed here, or the test stops at its
    // assertion. I_MP_GBP, I_MP_B, I_YCHTR and I_YCHTON have no base record and are given in full.
    static const std::vector<StoredTable> tables = {
        {"I_AD", {}},
        {"I_ADOP", {}},
        // (Road spans, like aqueduct spans, carry a design load and a deck type.)
        {"I_ADPS", {{"DLINA_R", F(19)}, {"DLINA_C", F(18)}}},
        {"I_AQUEDOP", {}},
        {"I_AQUEDPS", {}},
        {"I_BEAM", {{"N", I(1)}}},
        {"I_DST", {{"N", I(1)}}},
        {"I_GDP", {}},
        {"I_ZUVO", {}},
        {"I_MOSTTR", {}},
        {"I_MP_GBP",
         {{"I_ZUVO", I(kZuvo)},
          {"C_DET", I(20)},
          {"N_DET", I(1)},
          {"ID_PUT", I(101)},
          {"C_TIP_YP", N()},
          {"K_YP", N()}}},
        {"I_MP_MB", {{"C_DET", I(20)}}},
        {"I_MVOD", {}},
        {"I_OP", {}},
        {"I_OP_M", {}},
        {"I_OP_S", {}},
        {"I_PEM", {}},
        {"I_PEOP", {}},
        {"I_PEPS", {}},
        {"I_PESXK", {}},
        {"I_PETSXK", {}},
        {"I_POD_ST", {}},
        {"I_PS", {}},
        {"I_PTT", {}},
        {"I_TONEL", {}},
        {"I_TONW", {{"N", I(1)}}},
        {"I_WATER", {{"N", I(1)}}},
        {"I_BVOD", {}},
        {"I_GD", {}},
        {"I_KONTR", {{"N", I(1)}}},
        {"I_LOOK", {{"N", I(1)}}},
        {"I_MP_AD", {{"N_DET", I(1)}}},
        {"I_MP_B",
         {{"I_ZUVO", I(kZuvo)},
          {"C_DET", I(20)},
          {"N_DET", I(1)},
          {"ID_PUT", I(101)},
          {"ID_RODBALLAST", I(1)},
          {"ID_SPAL", I(1)},
          {"E1", I(0)},
          {"E2", I(0)},
          {"HB", I(30)},
          {"HB1", I(35)},
          {"HBK1", I(0)},
          {"HBK2", I(0)}}},
        {"I_OCH", {{"N", I(1)}}},
        {"I_PODXOD", {}},
        {"I_REG", {{"N", I(1)}}},
        {"I_TR", {{"N", I(1)}}},
        {"I_YCHTR",
         {{"I_ZUVO", I(kZuvo)},
          {"N_DET", I(1)},
          {"L_TR", F(5)},
          {"YEARTR", I(1990)},
          {"KOL_OTV", I(1)},
          {"H_TR", F(1)},
          {"OTV", F(1)},
          {"C_TYP", I(1)},
          {"C_MAT", I(1)}}},
        {"I_YCHTON",
         {{"I_ZUVO", I(kZuvo)},
          {"N_DET", I(1)},
          {"C_TYP", I(1)},
          {"C_ZACH", I(1)},
          {"L", F(5)},
          {"KKOL", I(3)},
          {"B_OTVT", F(5)},
          {"H_OTVT", F(6)},
          {"C_MKOL", I(1)},
          {"C_TKOL", I(1)}}},
        {"I_YKR", {{"N", I(1)}}},
    };
    return tables;
}

TEST_P(ChecksTest, AStoredRowIsCheckedAsTheClientsRecordOfTheSameValues)
{
    // The base record and records that break rules on the columns the rules compare as
    // numbers: each answers from the table's row what it answers as a client's record.
    struct Variation {
        const char* table;
        CheckValues changes;
    };
    // First each table once with no changes, then the records that break rules. The number of
    // changes later decides what is expected: none means that the record should pass, any means
    // that it must give a message.
    std::vector<Variation> variations;
    for (const StoredTable& t : storedTables())
        variations.push_back({t.table, {}});
    const Variation broken[] = {
        {"I_PEPS", {{"PSN", F(400)}}},
        {"I_PEPS", {{"PSN", F(20.5)}, {"C_MAT_N", N()}, {"D_U", N()}}},
        {"I_PESXK", {{"S_SX", F(241)}}},
        {"I_TONEL", {{"GAB", I(2)}}},
        {"I_TONEL", {{"OXP", N()}, {"SM_KOL", I(-1)}}},
        {"I_PEOP", {{"H", F(80)}, {"C_MAT_Pod", N()}}},
        {"I_ADPS", {{"DATA_IZG", I(1990)}, {"DATA_UST", I(1985)}, {"DLINA_R", F(17)}, {"C_NESK", N()}}},
        {"I_ADPS", {{"C_SISTPS", N()}, {"DLINA_C", F(19.5)}}},
    };
    variations.insert(variations.end(), std::begin(broken), std::end(broken));
    const Variant key = Variant::fromBytes(versionKey(kZuvo));
    for (const Variation& v : variations) {
        const auto extra = std::find_if(storedTables().begin(), storedTables().end(),
                                        [&](const StoredTable& t) { return qstrcmp(t.table, v.table) == 0; });
        // An assertion and not an expectation, because the iterator is used just below and must
        // not be the end of the list.
        ASSERT_NE(extra, storedTables().end()) << v.table;
        CheckValues base;
        bool hasBase = true;
        try {
            base = baseOf(v.table);
        } catch (const std::logic_error&) {
            // Without a base there is no promise that the record passes. Such a table is still
            // checked for equal answers from the row and from the client's record, but not for an
            // empty one.
            hasBase = false;
        }
        // The order gives the later layer the last word. For I_ADPS the extra sets DLINA_R to 19,
        // and the broken variation then makes it 17; the other way round the change would be lost.
        const CheckValues values = withChanges(withChanges(base, extra->extra), v.changes);
        SCOPED_TRACE(std::string(v.table) + " with " + std::to_string(v.changes.size()) + " changes");
        const QString table = QStringLiteral("IPI0.") + QString::fromLatin1(v.table);
        SqlParams params{{QStringLiteral("I"), Variant(kZuvo)}, {QStringLiteral("H"), key}};
        QStringList columns, places;
        for (const auto& [name, value] : values) {
            if (qstrcmp(name, "I_ZUVO") == 0)
                continue;
            columns << QString::fromLatin1(name);
            places << QStringLiteral(":P%1").arg(params.size());
            params.push_back({QStringLiteral("P%1").arg(params.size()), value});
        }
        if (qstrcmp(v.table, "I_ZUVO") == 0) {
            QStringList sets;
            // The structure's own row is updated in place, not deleted and inserted as for the
            // other tables, since the rows of spans, supports and decks made by addBridge belong
            // to it.
            for (int i = 0; i < columns.size(); ++i)
                sets << columns[i] + QStringLiteral(" = ") + places[i];
            ExecuteStatement(conn(),
                             QStringLiteral("UPDATE IPI0.I_ZUVO SET ") + sets.join(QStringLiteral(", ")) +
                                 QStringLiteral(" WHERE I_ZUVO = :I AND H_I_ZUVO = :H"),
                             params);
        } else {
            // Removes all rows of this structure from the table, those of addBridge included, so
            // that the query below returns just the one inserted here. The statement has no :H, so
            // only the first parameter is passed.
            ExecuteStatement(conn(), QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE I_ZUVO = :I"),
                             {params[0]});
            ExecuteStatement(conn(),
                             QStringLiteral("INSERT INTO ") + table +
                                 QStringLiteral(" (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD, ") +
                                 columns.join(QStringLiteral(", ")) +
                                 QStringLiteral(") VALUES (:I, :H, '2000-01-01', '9999-12-31', ") +
                                 places.join(QStringLiteral(", ")) + QStringLiteral(")"),
                             params);
        }
        Query stored(conn());
        stored.setSql(QStringLiteral("SELECT T.* FROM ") + table + QStringLiteral(" T WHERE T.I_ZUVO = ") +
                      QString::number(kZuvo));
        stored.open();
        ASSERT_FALSE(stored.eof());
        CheckRequest request = allChecksOf2024();
        // The open query itself is the record here, standing on its first row. Its fields have the
        // types the database returns, which differ between the two databases and from those of the
        // client's record, and the rules have to reach the same answer in spite of that.
        const QString fromTable = CheckTableRecord(QString::fromLatin1(v.table), stored, conn(), request);
        // Checked after the row was stored, so that both answers come from the same state of the
        // database. Some rules read other tables, and the rows written here for one table stay in
        // place for the variations that follow.
        const QString fromClient = check(v.table, values);
        EXPECT_EQ(fromTable, fromClient);
        if (!v.changes.empty()) {
            // Two empty answers would also be equal, so for a record that breaks a rule the text
            // must not be empty. Otherwise a variation that no longer breaks anything would go
            // unnoticed.
            EXPECT_FALSE(fromClient.isEmpty());
        } else if (hasBase) {
            EXPECT_EQ(fromClient, QString());
        }
    }
}

}  // namespace

// Parameterised tests run only when they are instantiated, and this line does it for the whole
// fixture. Without it the tests above would compile but not run against any database.
ZUVO_STRUCTURE_DB_TEST_P(ChecksTest);
