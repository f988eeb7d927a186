// The calculated fields of the card data modules, on small fixtures of one structure on
// both engines: the material split of spans and supports, the supports' material lists
// and line, the guard-rail text and the flight length.
#include "card_db.h"

#include "passport/cards/pu_data_module.h"

namespace card_rules_test {

using fixtures::addDictionaryObject;
using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// 13 bytes, as in the other card fixtures. add() writes this key into each row and open() selects
// by it, so a row with another key would belong to another version.
const QByteArray kKey("CARDRULES0001", 13);
constexpr int kId = 4200001;

// Each test adds the few rows its rule needs, opens a module of one kind on them and compares a
// calculated field row by row as text.
class CardRulesTest : public CardDbTest {
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped())
            return;
        fixtures::addStructure(
            conn(), kId,
            {{kKey, QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), {{QStringLiteral("C_ZUVO"), 10}}}});
    }
    // A dated row of the structure, valid from 2000 on.
    void add(const QString& table, const Values& columns)
    {
        // The caller's columns go between the structure's key pair and the validity dates, so a
        // test names just the values its rule depends on.
        addRow(conn(), table,
               Values{{QStringLiteral("I_ZUVO"), kId}, {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(kKey)}} +
                   columns +
                   Values{{QStringLiteral("DATE_ND"), QStringLiteral("2000-01-01")},
                          {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}});
    }
    // cDet is the part type (20 for spans, 30 for supports), nDet the part's number within that
    // type and n the row's own number, which differs between the calls of a test. cMat is a
    // Variant so that a row can be stored without a material code.
    void volume(int cDet, int nDet, int n, const Variant& cMat, double quant)
    {
        add(QStringLiteral("IPI0.I_V_MAT"), {{QStringLiteral("N"), n},
                                             {QStringLiteral("C_DET"), cDet},
                                             {QStringLiteral("N_DET"), nDet},
                                             {QStringLiteral("C_MAT"), cMat},
                                             {QStringLiteral("QUANT"), quant}});
    }
    // The queries are opened in the order given. A calculated query reads the volumes of another
    // one, so callers name the QueryV_MAT_ query first. The caller owns the returned module.
    std::unique_ptr<TPUDataModule> open(CardModuleKind kind, const QStringList& queries)
    {
        auto m = std::make_unique<TPUDataModule>(kind, context());
        m->SetStructure(kId, kKey);
        m->Open(queries);
        return m;
    }
    // The values of a field in every row of a query, in order.
    static QStringList column(TPUDataModule& m, const QString& query, const QString& field)
    {
        QStringList out;
        Query& q = m.GetQuery(query);
        // The loop leaves the query at its end, so each call starts again from first(). Value
        // reads the row the cursor is on, which is why the cursor itself is moved.
        for (q.first(); !q.eof(); q.next())
            out << VarToStr(m.Value(query, field));
        return out;
    }
};

// QUANT shows the non-steel volume and, where there is steel, " / " and the steel. V_GB and M_MET
// hold the same two sums separately.
TEST_P(CardRulesTest, SpanVolumesSplitIntoSteelAndTheRest)
{
    // Span 1: 4 of 30, 1 of 40, 2.5 of steel 10; span 2: steel 170 of volume 0 only;
    // span 3: no material; span 4: steel 170 only; span 5: a row without material code.
    for (int n = 1; n <= 5; ++n)
        add(QStringLiteral("IPI0.I_PS"), {{QStringLiteral("N_DET"), n}});
    // Span 1 adds up to 4 + 1 = 5 of other materials and 2.5 of steel, giving "5 / 2,5".
    volume(20, 1, 1, 30, 4);
    volume(20, 1, 2, 40, 1);
    volume(20, 1, 3, 10, 2.5);
    // Steel of zero volume adds no second part: span 2 reads "0", the same as span 3 without any
    // rows.
    volume(20, 2, 4, 170, 0);
    // With steel alone the first part is still written, so the 3 cannot be taken for another
    // material: "0 / 3".
    volume(20, 4, 5, 170, 3);
    // A row without a material code counts with the rest and is not dropped, so span 5 reads
    // "1,5".
    volume(20, 5, 6, Variant::null(), 1.5);
    // This row shares N_DET 1 with the first span. If the part type were ignored, span 1 would
    // read "105 / 2,5".
    volume(30, 1, 7, 30, 100);  // a support's volume, not the span's
    auto m = open(CardModuleKind::PU15, {QStringLiteral("QueryV_MAT_PS"), QStringLiteral("QueryPS")});
    EXPECT_EQ(column(*m, QStringLiteral("QueryPS"), QStringLiteral("QUANT")),
              QStringList({"5 / 2,5", "0", "0", "0 / 3", "1,5"}));
    EXPECT_EQ(column(*m, QStringLiteral("QueryPS"), QStringLiteral("V_GB")), QStringList({"5", "0", "0", "0", "1,5"}));
    EXPECT_EQ(column(*m, QStringLiteral("QueryPS"), QStringLiteral("M_MET")), QStringList({"2,5", "0", "0", "3", "0"}));
    // The road bridge's spans fill QUANT alone.
    auto b = open(CardModuleKind::PU15b, {QStringLiteral("QueryV_MAT_PS")});
    // The same volume rows are stored, yet this module kind's query returns none of them.
    EXPECT_EQ(b->GetQuery(QStringLiteral("QueryV_MAT_PS")).recordCount(), 0);
}

// Opening the spans without QueryV_MAT_PS has to fail loudly, not print zero volumes.
TEST_P(CardRulesTest, ACalculatedQueryNeedsItsVolumesOpen)
{
    add(QStringLiteral("IPI0.I_PS"), {{QStringLiteral("N_DET"), 1}});
    // The module is built here and not through open(), so that the expected exception can come
    // from Open alone and not from the construction or SetStructure.
    TPUDataModule m(CardModuleKind::PU15, context());
    m.SetStructure(kId, kKey);
    EXPECT_ANY_THROW(m.Open({QStringLiteral("QueryPS")}));
}

// The material texts of a support are gathered from two detail tables, I_OP_M and I_OP_S, which
// are matched to it by its number and key.
TEST_P(CardRulesTest, SupportsListTheirDetailMaterials)
{
    // Class 1420 holds the materials; the C_MAT_ columns below refer to them by the codes 501 and
    // 502, not by the object numbers 90001 and 90002.
    addDictionaryObject(conn(), 90001, 1420, 501, QStringLiteral("бетон"));
    addDictionaryObject(conn(), 90002, 1420, 502, QStringLiteral("камень"));
    // The detail key is 13 repeated characters, '1' for the first support and '2' for the second,
    // so the two cannot be confused.
    add(QStringLiteral("IPI0.I_OP"),
        {{QStringLiteral("N_DET"), 1}, {QStringLiteral("H_N_DET"), Variant::fromBytes(QByteArray(13, '1'))}});
    add(QStringLiteral("IPI0.I_OP"),
        {{QStringLiteral("N_DET"), 2}, {QStringLiteral("H_N_DET"), Variant::fromBytes(QByteArray(13, '2'))}});
    // Support 1: body of concrete on a stand of stone, foundation of concrete.
    add(QStringLiteral("IPI0.I_OP_M"), {{QStringLiteral("N_DET"), 1},
                                        {QStringLiteral("H_N_DET"), Variant::fromBytes(QByteArray(13, '1'))},
                                        {QStringLiteral("C_MAT_T"), 501},
                                        {QStringLiteral("C_MAT_POD"), 501}});
    add(QStringLiteral("IPI0.I_OP_S"), {{QStringLiteral("N_DET"), 1},
                                        {QStringLiteral("H_N_DET"), Variant::fromBytes(QByteArray(13, '1'))},
                                        {QStringLiteral("C_MAT_ST"), 502}});
    volume(30, 1, 1, 30, 2);
    auto m = open(CardModuleKind::PU15,
                  {QStringLiteral("QueryV_MAT_OP"), QStringLiteral("QueryOP_DET"), QStringLiteral("QueryOP")});
    // Support 1 joins 501 from C_MAT_T with 502 from C_MAT_ST of the other table. Support 2 has no
    // detail rows and gets " - ", not an empty text.
    EXPECT_EQ(column(*m, QStringLiteral("QueryOP"), QStringLiteral("N_MAT_T")), QStringList({"бетон, камень", " - "}));
    EXPECT_EQ(column(*m, QStringLiteral("QueryOP"), QStringLiteral("N_MAT_POD")), QStringList({"бетон", " - "}));
    // No detail row sets C_MAT_O, so even the support that has details gets the dash here.
    EXPECT_EQ(column(*m, QStringLiteral("QueryOP"), QStringLiteral("N_MAT_O")), QStringList({" - ", " - "}));
    // The volume of type 30 reaches support 1; support 2 has none and shows "0".
    EXPECT_EQ(column(*m, QStringLiteral("QueryOP"), QStringLiteral("QUANT")), QStringList({"2", "0"}));
}

TEST_P(CardRulesTest, RoadSupportsJoinTheirMaterialsInOneLine)
{
    addDictionaryObject(conn(), 90001, 1420, 501, QStringLiteral("бетон"));
    // The name has 60 characters, more than the 50 that the joined line may hold.
    addDictionaryObject(conn(), 90003, 1420, 503, QString(60, QChar(u'ж')));
    add(QStringLiteral("IPI0.I_ADOP"), {{QStringLiteral("N_DET"), 1}, {QStringLiteral("C_MAT_O"), 501}});
    add(QStringLiteral("IPI0.I_ADOP"), {{QStringLiteral("N_DET"), 2}});
    add(QStringLiteral("IPI0.I_ADOP"), {{QStringLiteral("N_DET"), 3}, {QStringLiteral("C_MAT_T"), 503}});
    auto m = open(CardModuleKind::PU15b, {QStringLiteral("QueryV_MAT_OP"), QStringLiteral("QueryOP")});
    // The line has three places joined by ", ", each filled with " - " when its material is
    // missing. C_MAT_T stands first and C_MAT_O second. For support 3 the long first name uses up
    // the 50 characters, so the dashes after it are cut off.
    EXPECT_EQ(column(*m, QStringLiteral("QueryOP"), QStringLiteral("MATTOP")),
              QStringList({" - , бетон,  - ", " - ,  - ,  - ", QString(50, QChar(u'ж'))}));
}

TEST_P(CardRulesTest, DecksNameTheirGuardRails)
{
    // The dictionary row belongs to no structure, so it is added directly and not through add(),
    // which would write the structure's key columns.
    addRow(conn(), QStringLiteral("IPI0.S_TIP_OXR"),
           {{QStringLiteral("C_TIP_OXR"), 5},
            {QStringLiteral("N_TIP_OXR"), QStringLiteral(" Контруголок")},
            {QStringLiteral("DATE_ND"), QStringLiteral("1900-01-01")},
            {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}});
    add(QStringLiteral("IPI0.I_PS"), {{QStringLiteral("N_DET"), 1}});
    add(QStringLiteral("IPI0.I_PS"), {{QStringLiteral("N_DET"), 2}});
    // The name begins with a blank and the size ends with one. Both are trimmed in "Контруголок
    // 75x75, 12,5 м", and the length is written with a decimal comma.
    add(QStringLiteral("IPI0.I_MP_MB"), {{QStringLiteral("C_DET"), 20},
                                         {QStringLiteral("N_DET"), 1},
                                         {QStringLiteral("ID_PUT"), 7},
                                         {QStringLiteral("C_TIP_OXR"), 5},
                                         {QStringLiteral("S_OXR"), QStringLiteral("75x75 ")},
                                         {QStringLiteral("V_OXR"), 12.5}});
    auto m = open(CardModuleKind::PU15, {QStringLiteral("QueryMP")});
    // Span 2 has no deck row but still appears in QueryMP, with " - " as its text.
    EXPECT_EQ(column(*m, QStringLiteral("QueryMP"), QStringLiteral("TIP_L_OXR")),
              QStringList({"Контруголок 75x75, 12,5 м", " - "}));
    // No rule fills the flooring.
    EXPECT_EQ(column(*m, QStringLiteral("QueryMP"), QStringLiteral("NASTIL")), QStringList({"", ""}));
}

TEST_P(CardRulesTest, FlightsMeasureAlongTheirSteps)
{
    auto m = open(CardModuleKind::PU17a, {QStringLiteral("QuerySX")});
    // Without flights the length is the number 0, not null.
    EXPECT_EQ(m->Value(QStringLiteral("QuerySX"), QStringLiteral("L_M")), Variant(0.0));
    // The module is closed before the rows are added, so the next Open reads them. SetStructure is
    // not repeated: the module keeps its structure across CloseAll.
    m->CloseAll();
    add(QStringLiteral("IPI0.I_PETSXK"),
        {{QStringLiteral("N_DET"), 1}, {QStringLiteral("N_ST"), 12}, {QStringLiteral("DL_PR"), 4}});
    add(QStringLiteral("IPI0.I_PETSXK"),
        {{QStringLiteral("N_DET"), 2}, {QStringLiteral("N_ST"), 8}, {QStringLiteral("DL_PR"), 2}});
    m->Open({QStringLiteral("QuerySX")});
    // One value covers both flights. It is more than 4 + 2 = 6, the plain sum of their DL_PR, and
    // is rounded to two decimals.
    EXPECT_EQ(m->Value(QStringLiteral("QuerySX"), QStringLiteral("L_M")), Variant(7.21));
    EXPECT_EQ(m->Value(QStringLiteral("QuerySX"), QStringLiteral("CNT_SX")), Variant(2));
    // The overpass's module has the same rule.
    auto b = open(CardModuleKind::PU17b, {QStringLiteral("QuerySX")});
    EXPECT_EQ(b->Value(QStringLiteral("QuerySX"), QStringLiteral("L_M")), Variant(7.21));
}

TEST_P(CardRulesTest, FormsReadFieldObjectsByTheirNames)
{
    fixtures::addRailway(conn(), 76, QStringLiteral("Свердловская"));
    // The statement has no WHERE and changes each row of the table, the fixture's structure
    // included.
    conn().execute(QStringLiteral("UPDATE IPI0.I_ZUVO SET N_ZUVO = '1234567', DOR_KOD = 76"));
    const QString kindName(25, QChar(u'м'));
    // The lengths are chosen to exceed the title by one: "Карточка №" is 10 characters, the number
    // 7, ". " 2 and this name 25, together 44.
    conn().execute(QStringLiteral("UPDATE IPI0.S_ZUVO SET N_ZUVO = ? WHERE C_ZUVO = 10"), {Variant(kindName)});
    add(QStringLiteral("IPI0.I_GDP"), {{QStringLiteral("DLINA_P"), 33.5}, {QStringLiteral("R"), -300}});
    auto m = open(CardModuleKind::PU15, {QStringLiteral("QueryCommon")});
    // A field object's name is the query's name followed directly by the field's.
    EXPECT_EQ(m->FieldValue(QStringLiteral("QueryCommonN_ZUVO")), Variant(QStringLiteral("1234567")));
    // The title of 44 characters is read as its field's 43.
    EXPECT_EQ(m->FieldValue(QStringLiteral("QueryCommonN_CARD")),
              Variant(QStringLiteral("Карточка №1234567. ") + kindName.left(24)));
    // The side of the curve comes from the sign of R: -300 is a left-hand curve.
    EXPECT_EQ(m->FieldValue(QStringLiteral("QueryCommonR_DIRECT")), Variant(QStringLiteral("левая")));
    EXPECT_EQ(m->FieldValue(QStringLiteral("QueryCommonDOR_NAME")), Variant(QStringLiteral("Свердловская")));
    EXPECT_EQ(m->FieldValue(QStringLiteral("QueryCommonDLINA_P")), Variant(33.5));
    // DAT_EXP was not stored, and the module passes the null on instead of turning it into 0.
    EXPECT_TRUE(m->FieldValue(QStringLiteral("QueryCommonDAT_EXP")).isNull());
    // A column without a field object is not the forms' to read, and names are checked.
    EXPECT_ANY_THROW(m->Value(QStringLiteral("QueryCommon"), QStringLiteral("KTL_NAME")));
    // A misspelt field or query name raises an exception, so a form cannot silently print a blank
    // for it.
    EXPECT_ANY_THROW(m->FieldValue(QStringLiteral("QueryCommonNOTHING")));
    EXPECT_ANY_THROW(m->GetQuery(QStringLiteral("QueryNothing")));
}

}  // namespace card_rules_test

using card_rules_test::CardRulesTest;
ZUVO_CARD_DB_TEST_P(CardRulesTest);
