// The card forms of the PU-16 and PU-17 families on the installed schema: the requests
// they build for structures made here (their figures, the fitted texts, the lists and
// their placeholder items, the forms made of another form's request) and the cards they
// print.
#include "passport/cards/card_db.h"

#include "passport/forms/card_forms.h"
#include "passport/qel/qel_send.h"
#include "passport/report/pictures.h"
#include "support/qt_fonts_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace pu16_17_forms_test {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// The one validity interval shared by the seed rows: 2000-01-01 to 9999-12-31. It is appended with
// the fixtures' operator+, so a row added through it and a row written by structure() or row()
// cover the same period.
const Values kDates{{QStringLiteral("DATE_ND"), QStringLiteral("2000-01-01")},
                    {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}};

// Pads the decimal id on the right with 'k' to 13 bytes: 7700001 has seven digits and becomes
// "7700001kkkkkk". structure(), row(), request() and printed() all take the key from here, so one
// id gives one key in the rows and in the lookup. leftJustified() does not truncate, so an id of
// more than 13 digits would give a longer key.
QByteArray keyOf(int id)
{
    return QByteArray::number(id).leftJustified(13, 'k');
}

// The Russian literals are narrow strings, so they are decoded explicitly as UTF-8. This keeps the
// seeded names and the expected texts the same characters.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Base fixture of the suites here. SetUp() seeds the railway, the distance and the code names;
// each test then adds its own structures with structure() and row(), and reads the result through
// request() for the wire or printed() for the paper card. The expected texts depend on the names
// seeded here, so changing a code or a name in SetUp() changes what several suites expect.
class CardFormsTest : public CardDbTest {
protected:
    // Runs before each test, on top of the base fixture's own setup.
    void SetUp() override
    {
        // A skip raised inside the base SetUp() returns from that function only, not from this
        // one. The IsSkipped() check after it is what keeps the inserts below from running for a
        // skipped test.
        CardDbTest::SetUp();
        if (IsSkipped())
            return;
        fixtures::addRailway(conn(), 76, s("Свердловская"));
        // The distance is written twice, here and in IC00.H_PRED below, with the same PRED_ID,
        // names and OTR_KOD; keep the two in step. 501 is the PRED_ID that structure() puts into
        // its structures, and 4321 is the figure the PU-16 request must carry in f2_INT6.
        addRow(conn(), QStringLiteral("IC01.PH_PRED"),
               Values{{QStringLiteral("PRED_ID"), 501},
                      {QStringLiteral("SNAME"), s("ПЧ-7")},
                      {QStringLiteral("SNAME2"), s("Егоршино")},
                      {QStringLiteral("OTR_KOD"), 4321}} +
                   kDates);
        addRow(conn(), QStringLiteral("IC00.H_PRED"),
               Values{{QStringLiteral("PRED_ID"), 501},
                      {QStringLiteral("SNAME"), s("ПЧ-7")},
                      {QStringLiteral("SNAME2"), s("Егоршино")},
                      {QStringLiteral("OTR_KOD"), 4321},
                      {QStringLiteral("COR_TIP"), QStringLiteral("I")}} +
                   kDates);
        // Object ids are handed out by pre-increment, so the nine dict() calls take 90001 to
        // 90009. A test that adds an object of its own needs an id outside that range, as 99001 is
        // in the overpass test.
        int id = 90000;
        // Adds one named code of a dictionary class, storing the name both as the object's name
        // and as OBJECT_SNAME. It captures by reference so that the id counter moves on with each
        // call.
        auto dict = [&](int cls, int code, const char* name) {
            fixtures::addDictionaryObject(conn(), ++id, cls, code, s(name), QStringLiteral("2000-01-01"),
                                          QStringLiteral("9999-12-31"),
                                          Values{{QStringLiteral("OBJECT_SNAME"), s(name)}});
        };
        // A code has a meaning only within its class: 10 is "бетон" in class 1420 but "бетонная
        // монолитная" in class 1448. Tests that store 10 in several columns of one row therefore
        // also check that each column is looked up in its own class.
        dict(1420, 10, "бетон");
        dict(1420, 20, "железобетон");
        dict(1448, 10, "бетонная монолитная");
        dict(1443, 5, "оклеечная");
        dict(1425, 7, "битум");
        dict(1453, 1, "куб.м");
        dict(1418, 3, "суглинок");
        dict(1447, 2, "естественная");
        dict(1444, 2, "электрическое");
        // These names live in tables of their own rather than in the dictionary classes above.
        // C_TYP = 4 in a test row must come back as "прямоугольное", C_KONTR = 1 as "контруголки",
        // and so on.
        classifier("IPI0.S_TYP", "TYP", 4, "прямоугольное");
        classifier("IPI0.S_ZACH", "ZACH", 1, "плоский");
        classifier("IPI0.S_TV", "TV", 2, "лоток");
        classifier("IPI0.S_YKR", "YKR", 3, "мощение");
        classifier("IPI0.S_KONTR", "KONTR", 1, "контруголки");
        classifier("IPI0.S_TYPREG", "TYPREG", 1, "дамба");
        classifier("IPI0.S_NAPREG", "NAPREG", 1, "верховая");
        classifier("IPI0.S_TIP_PRN", "TIP_PRN", 1, "портал с крыльями");
        classifier("IPI0.S_TYPPREP", "TYPPREP", 1, "овраг");
    }

    // Builds both column names from the suffix: "TYP" fills C_TYP with the code and N_TYP with the
    // name. The suffix must match the table's real columns, since nothing here derives it from the
    // table name.
    void classifier(const char* table, const char* suffix, int code, const char* name)
    {
        addRow(conn(), QString::fromLatin1(table),
               Values{{QStringLiteral("C_") + QString::fromLatin1(suffix), code},
                      {QStringLiteral("N_") + QString::fromLatin1(suffix), s(name)}} +
                   kDates);
    }

    // A live structure of a kind on railway 76, distance 501.
    void structure(int id, int kind, const Values& columns = {})
    {
        // The structure's number is the last four digits of its id without leading zeros: 7700021
        // % 10000 gives "21", and 7700006 gives "6", which the printed card shows as №6. Ids that
        // agree in those digits would share a number. The caller's columns are appended after the
        // common ones, and the tests pass only columns that are not already in this list.
        fixtures::addStructure(conn(), id,
                               {{keyOf(id), QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"),
                                 Values{{QStringLiteral("C_ZUVO"), kind},
                                        {QStringLiteral("N_ZUVO"), QString::number(id % 10000)},
                                        {QStringLiteral("DOR_KOD"), 76},
                                        {QStringLiteral("PRED_ID"), 501},
                                        {QStringLiteral("KM"), 1234},
                                        {QStringLiteral("PKT"), 5},
                                        {QStringLiteral("M"), 12.5},
                                        {QStringLiteral("LOCATION"), s("Егоршино - Ирбит")},
                                        {QStringLiteral("C_TYPPREP"), 1}} +
                                     columns}});
    }
    // A dated row of a structure's table.
    void row(const char* table, int id, const Values& columns)
    {
        // Uses the same key and the same dates as structure(), so the row belongs to the structure
        // of that id for the whole of its validity.
        fixtures::addDatedRow(conn(), QString::fromLatin1(table), id,
                              {keyOf(id), QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), columns});
    }
    // Adds one row of material quantities, numbered n within the structure. The material codes are
    // not those of class 1420: the PU-17v test expects material 30 in obiem_jelezobetona and 20 in
    // obiem_betona, while 20 in class 1420 is "железобетон".
    void volume(int id, int n, int material, double quant)
    {
        row("IPI0.I_V_MAT", id,
            {{QStringLiteral("N"), n},
             {QStringLiteral("C_DET"), 10},
             {QStringLiteral("N_DET"), 0},
             {QStringLiteral("C_MAT"), material},
             {QStringLiteral("QUANT"), quant}});
    }

    // Passes the id together with its derived key, so a test cannot pair an id with another
    // structure's key. The result is null when the structure lacks the passport row its form
    // needs, so tests check it before reading fields.
    std::unique_ptr<SoapObject> request(TCardForm& form, int id) { return form.BuildQelRequest(id, keyOf(id)); }

    // The text of the card's pages as pdftotext reads it.
    QString printed(TCardForm& form, int id)
    {
        // PrintCard() has to come first, since Pages() is read for its result. The checks in this
        // method are EXPECT and not ASSERT because a fatal assertion can only be used in a
        // function returning void; after a failure the method goes on and returns whatever text it
        // got.
        form.PrintCard(id, keyOf(id));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("card.pdf")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(form.Pages().toPdf());
        // The file is closed before the other process starts, so that buffered bytes are on disk
        // when pdftotext opens it.
        f.close();
        QProcess p;
        // The last argument "-" sends the text to standard output, where it is read below. -layout
        // keeps the page's columns side by side, so text that is wrapped or set in separate cells
        // need not come out as one continuous string.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), f.fileName(), QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Every item of a list as "field=value" texts, in order.
QStringList itemsOf(const SoapObject& request, const char* list)
{
    // One string per item. A list with no items gives an empty QStringList, while an item with
    // nothing assigned gives a list holding one empty string; the PU-17 pipe test relies on that
    // difference.
    QStringList out;
    for (const auto& item : request.items(QString::fromLatin1(list))) {
        QStringList fields;
        // Fields come in the order the class declares them, not by name or by order of assignment.
        // That is why p39 stands after p46 in the expected PU-17a texts.
        for (const SoapField& f : item->soapClass().fields()) {
            // Unassigned fields are left out instead of being shown as 0 or empty, so an expected
            // text also proves which fields were set.
            if (!item->isPresent(f.name))
                continue;
            switch (f.kind) {
            case SoapKind::Int32:
            case SoapKind::Int64: fields << f.name + QLatin1Char('=') + QString::number(item->intValue(f.name)); break;
            case SoapKind::Double:
                // QString::number() writes at most six significant digits and drops trailing
                // zeros: 100.5 stays "100.5" and 201.0 becomes "201". Differences beyond the sixth
                // digit do not show in these comparisons.
                fields << f.name + QLatin1Char('=') + QString::number(item->doubleValue(f.name));
                break;
            default: fields << f.name + QLatin1Char('=') + item->text(f.name); break;
            }
        }
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// ---- PU-16 and PU-16b ----------------------------------------------------------------------

class PU16Test : public CardFormsTest {
protected:
    // Adds a structure with its I_TONEL row, used for both tunnels (kind 210) and galleries (kind
    // 240). With withParts it also gets two sections and one drainage row; without it those tables
    // stay empty, which is what the placeholder tests need.
    void tunnel(int id, int kind, bool withParts)
    {
        structure(id, kind,
                  {{QStringLiteral("PUT"), QStringLiteral("1,2")},
                   {QStringLiteral("DAT_EXP"), 1956},
                   {QStringLiteral("DOP_INF"), QStringLiteral("   ")}});
        // Gives the portal at the beginning a type and a material but sets nothing for the one at
        // the end. The request then shows both cases of the joined text: "портал с крыльями,
        // бетон" and a bare ",".
        row("IPI0.I_TONEL", id,
            {{QStringLiteral("L_P"), 812.25},
             {QStringLiteral("GAB"), 1},
             {QStringLiteral("C_GABF"), 2},
             {QStringLiteral("C_TIP_PRN"), 1},
             {QStringLiteral("C_MAT_PN"), 10},
             {QStringLiteral("C_TIP_V"), 2},
             {QStringLiteral("C_TIP_EL"), 2},
             {QStringLiteral("C_GRUNT"), 3}});
        if (!withParts)
            return;
        // Section 2 is inserted before section 1, so a list that comes out as 1, 2 was ordered by
        // the form and not by insertion. Section 1 has length 100.5, 10 rings in KKOL and a shape;
        // section 2 has 201, 20 and a null shape, which must be sent as "нет данных".
        for (int n : {2, 1})
            row("IPI0.I_YCHTON", id,
                {{QStringLiteral("N_DET"), n},
                 {QStringLiteral("L"), 100.5 * n},
                 {QStringLiteral("KKOL"), 10 * n},
                 {QStringLiteral("C_TKOL"), 10},
                 {QStringLiteral("C_MKOL"), 20},
                 {QStringLiteral("C_TGI"), 5},
                 {QStringLiteral("C_TYP"), n == 1 ? Variant(4) : Variant::null()}});
        row("IPI0.I_TONW", id, {{QStringLiteral("N"), 1}, {QStringLiteral("TW"), 2}, {QStringLiteral("L_W"), 40}});
    }
};

// The full case: each scalar is traced back to a column set in SetUp(), structure() or tunnel(),
// and then the four lists are compared whole.
TEST_P(PU16Test, ATunnelsRequestCarriesItsFiguresAndSections)
{
    tunnel(7700001, 210, true);
    auto made = MakeReportPU16(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700001);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU16Request"));
    EXPECT_EQ(r->intValue(u"f1_INT2"), 76);
    EXPECT_EQ(r->intValue(u"f2_INT6"), 4321);
    // The structure's number travels as text: 7700001 % 10000 is 1.
    EXPECT_EQ(r->text(u"f3_S7"), QStringLiteral("1"));
    EXPECT_EQ(r->intValue(u"f5_INT5"), 1234);
    EXPECT_EQ(r->intValue(u"f6_INT2"), 5);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"f7_F32"), 12.5);
    EXPECT_EQ(r->text(u"f11_S15"), QStringLiteral("1,2"));
    EXPECT_EQ(r->text(u"f8_S20"), QStringLiteral("-"));  // no track significance
    EXPECT_EQ(r->intValue(u"f9_INT4"), 1956);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"f10_F52"), 812.25);
    EXPECT_EQ(r->text(u"f12_S30"), s("Т"));
    EXPECT_EQ(r->text(u"f13_S10"), s("есть"));
    EXPECT_EQ(r->text(u"f14_S62"), s("портал с крыльями, бетон"));
    EXPECT_EQ(r->text(u"f15_S62"), QStringLiteral(","));  // neither type nor material at the end
    // This text and the next both come from code 2, in classes 1447 and 1444. Mixing up the
    // classes would swap them.
    EXPECT_EQ(r->text(u"f16_S50"), s("естественная"));
    EXPECT_EQ(r->text(u"f17_S50"), s("электрическое"));
    EXPECT_EQ(r->text(u"f18_S50"), QStringLiteral("-"));
    EXPECT_EQ(r->text(u"f34_z_S500"), QStringLiteral("-"));  // blanks only
    // No picture was stored for this structure, so the request carries the stock image instead of
    // an empty field.
    EXPECT_EQ(r->bytes(u"f19_B"), pictures::LoadNoPicture());
    // The separator is written even when the second part is missing: the sections have an
    // insulation type but no material, hence "оклеечная,". With both parts known the text reads
    // "бетонная монолитная, железобетон".
    EXPECT_EQ(itemsOf(*r, "table1"), QStringList({s("i20_INT4=1|i21_S50=прямоугольное|i22_s50=бетонная монолитная, "
                                                    "железобетон|i23_S50=оклеечная,|i24_INT5=10|i25_F52=100.5"),
                                                  s("i20_INT4=2|i21_S50=нет данных|i22_s50=бетонная монолитная, "
                                                    "железобетон|i23_S50=оклеечная,|i24_INT5=20|i25_F52=201")}));
    EXPECT_EQ(itemsOf(*r, "table2"), QStringList({s("ii26_INT4=1|ii27_S50=лоток|ii28_S100=нет данных|ii29_F52=40")}));
    EXPECT_FALSE(r->isPresent(u"table3"));  // no reinforcements: the list stays off the wire
    // Unlike table3, an empty table4 is still sent, with one item that says there is no data. The
    // two ways of treating an empty list differ by list, so check them one at a time.
    EXPECT_EQ(itemsOf(*r, "table4"), QStringList({s("iv33_z_S500=нет данных")}));
}

TEST_P(PU16Test, ATunnelWithoutSectionsOrDrainageSendsTheirPlaceholders)
{
    tunnel(7700002, 210, false);
    // The place text holds runs of three spaces, which must arrive as single ones. The quantity
    // and its unit are joined into one text: 12 and unit code 1 give "12 куб.м".
    row("IPI0.I_YKR", 7700002,
        {{QStringLiteral("N"), 1},
         {QStringLiteral("C_YKR"), 3},
         {QStringLiteral("W_YKR"), s("откос   у   портала")},
         {QStringLiteral("QUANT"), 12},
         {QStringLiteral("C_UNIT"), 1}});
    auto made = MakeReportPU16(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700002);
    ASSERT_TRUE(r);
    // The placeholder is told from a real section by its number 0 and the word "отсутствуют". A
    // real row with an unknown value says "нет данных" instead, as in the test above.
    EXPECT_EQ(itemsOf(*r, "table1"),
              QStringList({s("i20_INT4=0|i21_S50=отсутствуют|i22_s50=-|i23_S50=-|i24_INT5=0|i25_F52=0")}));
    EXPECT_EQ(itemsOf(*r, "table2"), QStringList({s("ii26_INT4=0|ii27_S50=отсутствуют|ii28_S100=-|ii29_F52=0")}));
    EXPECT_EQ(itemsOf(*r, "table3"),
              QStringList({s("iii30_z_S50=мощение|iii31_z_S30=откос у портала|iii32_z_S30=12 куб.м")}));
}

TEST_P(PU16Test, AGallerySendsItsPartsInOrderAndNoVentilation)
{
    // The parts flag also adds tunnel sections and a drainage row. Only the drainage may reach the
    // gallery's request: its table1 must hold the gallery parts added below and none of those
    // sections.
    tunnel(7700003, 240, true);
    // Part 3 goes in before part 1, again to prove the ordering; the lengths are 10.5 and 31.5.
    // Part 3 has no wall material, so its wall text must end at the comma.
    for (int n : {3, 1})
        row("IPI0.I_GALLERY_PARTS", 7700003,
            {{QStringLiteral("N_PART"), n},
             {QStringLiteral("L_PART"), 10.5 * n},
             {QStringLiteral("C_SUPERS"), 10},
             {QStringLiteral("C_SUPER_MAT"), 20},
             {QStringLiteral("C_TIP_GI"), 5},
             {QStringLiteral("C_MAT_GI"), 7},
             {QStringLiteral("C_TIP_SUPPORT"), 20},
             {QStringLiteral("C_TIP_WALL"), 10},
             {QStringLiteral("C_MAT_WALL"), n == 1 ? Variant(10) : Variant::null()}});
    auto made = MakeReportPU16b(context(), 1);
    TCardForm& form = *made;
    EXPECT_EQ(form.Form().find<report::Label>(QStringLiteral("TextTitle1"))->caption, s("Форма ПУ-16б"));
    auto r = request(form, 7700003);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU16bRequest"));
    EXPECT_EQ(r->intValue(u"f5_INT5"), 1234);
    EXPECT_EQ(r->text(u"f14_S62"), s("портал с крыльями, бетон"));
    EXPECT_EQ(r->text(u"f16_S50"), QStringLiteral("-"));  // signalling, not ventilation
    EXPECT_EQ(r->text(u"f17_S50"), s("электрическое"));
    EXPECT_EQ(r->text(u"f33_S500"), QStringLiteral("-"));
    EXPECT_EQ(r->bytes(u"f18_B"), pictures::LoadNoPicture());
    EXPECT_EQ(itemsOf(*r, "table1"),
              QStringList({s("f19_INT3=1|f20_S64=плитное, железобетон|f21_S64=оклеечная, битум|f22_S64=массивная,|"
                             "f23_S64=бетонная монолитная, бетон|f24_F52=10.5"),
                           s("f19_INT3=3|f20_S64=плитное, железобетон|f21_S64=оклеечная, битум|f22_S64=массивная,|"
                             "f23_S64=бетонная монолитная,|f24_F52=31.5")}));
    // The same drainage row as in the tunnel's request, under this class's own field names.
    EXPECT_EQ(itemsOf(*r, "table2"), QStringList({s("f25_INT4=1|f26_S50=лоток|f27_S100=нет данных|f28_F52=40")}));
    EXPECT_EQ(itemsOf(*r, "table3"), QStringList({s("f29_S500=нет данных")}));
    EXPECT_FALSE(r->isPresent(u"table4"));
    // The wire: the parts under table1, before the drainage, in the class's order.
    const QString xml = RequestToXmlText(*r);
    // Part 1 was inserted last, so its earlier position in the XML shows that the ordering
    // survives serialization.
    EXPECT_LT(xml.indexOf(QStringLiteral("<f19_INT3>1<")), xml.indexOf(QStringLiteral("<f19_INT3>3<")));
    EXPECT_LT(xml.indexOf(QStringLiteral("<table1>")), xml.indexOf(QStringLiteral("<table2>")));
}

TEST_P(PU16Test, AGalleryWithoutPartsOrPassportFigures)
{
    // Two different kinds of lack: the first gallery has its I_TONEL row but no parts, the second
    // has only the structure itself.
    tunnel(7700004, 240, false);
    structure(7700005, 240);  // no I_TONEL row
    auto made = MakeReportPU16b(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700004);
    ASSERT_TRUE(r);
    // A gallery without parts sends no item at all here, whereas a tunnel without sections sends a
    // placeholder.
    EXPECT_TRUE(r->items(u"table1").empty());
    // Without the I_TONEL row no request is built, and the caller gets null rather than a request
    // full of defaults.
    EXPECT_EQ(request(form, 7700005), nullptr);
    // The card still prints, with its bound fields empty.
    const QString text = printed(form, 7700005);
    EXPECT_TRUE(text.contains(s("Форма ПУ-16б"))) << text.toStdString();
}

TEST_P(PU16Test, TheTunnelsCardPrintsItsFiguresAndLists)
{
    tunnel(7700006, 210, true);
    auto made = MakeReportPU16(context(), 1);
    TCardForm& form = *made;
    const QString text = printed(form, 7700006);
    // Printed figures use a decimal comma, "812,25" and "100,5", where the request carries
    // doubles. The distance is printed as its two names with a space between them. "Укрепления:"
    // is expected although tunnel() adds no reinforcement row, so the heading does not depend on
    // the list having data.
    for (const char* expected : {"Форма ПУ-16", "Карточка №6.", "Свердловская", "ПЧ-7 Егоршино", "1234", "812,25",
                                 "портал с крыльями", "бетон", "естественная", "Характеристика сооружения по участкам",
                                 "прямоугольное", "100,5", "Укрепления:", "Имеющаяся техническая документация:"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
}

ZUVO_CARD_DB_TEST_P(PU16Test);

// ---- PU-16a --------------------------------------------------------------------------------

class PU16aTest : public CardFormsTest { };

// Covers the retaining wall's figures, its placeholder lists and the printed card for a single
// structure.
TEST_P(PU16aTest, AWallWithoutReinforcementsSendsThePlaceholderItem)
{
    structure(7700011, 230,
              {{QStringLiteral("GODR"), 1999},
               {QStringLiteral("DOP_INF"), s("  подпорная   стенка  ")},
               {QStringLiteral("PUT"), QStringLiteral("1")}});
    // Two material columns of the same class in one row: C_MAT 20 must reach f8_S50 as
    // "железобетон" and C_MAT_F 10 must reach f29_S25 as "бетон".
    row("IPI0.I_POD_ST", 7700011,
        {{QStringLiteral("DL"), 44.4}, {QStringLiteral("C_MAT"), 20}, {QStringLiteral("C_MAT_F"), 10}});
    auto made = MakeReportPU16a(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700011);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU16aRequest"));
    EXPECT_EQ(r->intValue(u"f5_INT4"), 1234);
    EXPECT_EQ(r->text(u"f8_S50"), s("железобетон"));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"f9_F52"), 44.4);
    EXPECT_EQ(r->intValue(u"f14_INT4"), 1999);
    // Presence is tracked apart from the value, and it decides whether a field is sent, so it is
    // checked in addition to the number.
    EXPECT_TRUE(r->isPresent(u"f14_INT4"));
    EXPECT_EQ(r->text(u"f13_S50"), QStringLiteral("-"));
    // The note was stored with blanks at both ends and three in the middle; the ends are trimmed
    // and the inner run becomes one space.
    EXPECT_EQ(r->text(u"f23_z_S500"), s("подпорная стенка"));
    EXPECT_EQ(r->text(u"f28_S50"), QStringLiteral("-"));
    EXPECT_EQ(r->text(u"f29_S25"), s("бетон"));
    // With no reinforcements this form sends a placeholder item, while the PU-16 request leaves
    // its reinforcement list off the wire.
    EXPECT_EQ(itemsOf(*r, "table1"), QStringList({s("f19_z_S30=отсутствуют|f20_z_S30=-|f21_z_S30=-")}));
    EXPECT_EQ(itemsOf(*r, "table2"), QStringList({s("f22_z_S500=нет данных")}));
    const QString text = printed(form, 7700011);
    EXPECT_TRUE(text.contains(s("Год последней реконструкции"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1999"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("44,4"))) << text.toStdString();
}

ZUVO_CARD_DB_TEST_P(PU16aTest);

// ---- PU-17, PU-17b, PU-17v -----------------------------------------------------------------

class PU17Test : public CardFormsTest { };

// A pipe with its I_TRUBA row and one volume but no section rows: the section list must still hold
// one item, with nothing assigned to it.
TEST_P(PU17Test, APipeWithoutSectionsSendsOneEmptySection)
{
    structure(7700021, 110, {{QStringLiteral("T_PR"), s("ручей")}, {QStringLiteral("DAT_EXP"), 1961}});
    row("IPI0.I_TRUBA", 7700021,
        {{QStringLiteral("L_TR"), 24.75},
         {QStringLiteral("UKLON"), 5.5},
         {QStringLiteral("R"), 600},
         {QStringLiteral("H_NAS"), 3.2},
         {QStringLiteral("C_GRUNT"), 3}});
    // The only quantity of this pipe; it must arrive unchanged as 12.5 in P_18.
    volume(7700021, 1, 30, 12.5);
    auto made = MakeReportPU17(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700021);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->intValue(u"vmk_dor_id"), 76);
    EXPECT_EQ(r->text(u"P_3"), QStringLiteral("21"));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_8"), 5.5);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_9"), 600);
    EXPECT_EQ(r->text(u"P_10"), s("ручей"));
    EXPECT_EQ(r->text(u"P_11"), QStringLiteral("-"));
    // Comes from C_TYPPREP = 1, which structure() sets for every structure made here.
    EXPECT_EQ(r->text(u"P_12"), s("овраг"));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_15"), 24.75);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_17"), 0);  // NULL
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_18"), 12.5);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_21"), 0);
    EXPECT_EQ(r->text(u"P_22"), s("суглинок"));
    EXPECT_EQ(itemsOf(*r, "Array1"), QStringList({QString()}));  // one item, nothing assigned
    EXPECT_FALSE(r->isPresent(u"Array2"));
    EXPECT_EQ(itemsOf(*r, "Array3"), QStringList({s("p35=нет данных")}));
    // On the wire the empty section's required fields are there, as 0 and empty texts.
    const QString xml = RequestToXmlText(*r);
    EXPECT_TRUE(xml.contains(QStringLiteral("<P_24>0</P_24>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("<Array2>")));
}

// The request and the card of an overpass that has a road row in I_AD.
TEST_P(PU17Test, AnOverpassOverARoad)
{
    structure(7700022, 190, {{QStringLiteral("GODR"), 0}});
    row("IPI0.I_PTT", 7700022, {{QStringLiteral("LP"), 31.5}, {QStringLiteral("C_TYP"), 4}});
    row("IPI0.I_AD", 7700022,
        {{QStringLiteral("K_POL"), 2}, {QStringLiteral("H_NK"), 450}, {QStringLiteral("C_GAB"), 1}});
    // A 40-character name made of two halves of 20, each starting with "Г-", to test the fitting
    // of a long text. The id 99001 keeps clear of the ids SetUp() gave out.
    fixtures::addDictionaryObject(conn(), 99001, 1417, 1,
                                  QStringLiteral("Г-").leftJustified(20, QLatin1Char('x')) +
                                      QStringLiteral("Г-").leftJustified(20, QLatin1Char('y')));
    auto made = MakeReportPU17b(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700022);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU17BdocRequest"));
    EXPECT_EQ(r->intValue(u"d11"), 2);
    EXPECT_EQ(r->text(u"d13"), QStringLiteral("-"));
    // The field takes the first 30 characters: the whole first half, then "Г-" and eight of the
    // 'y'. The cut counts characters and not UTF-8 bytes, in which the Cyrillic letter would take
    // two.
    EXPECT_EQ(r->text(u"d14"), (QStringLiteral("Г-").leftJustified(20, QLatin1Char('x')) +
                                QStringLiteral("Г-").leftJustified(20, QLatin1Char('y')))
                                   .left(30));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"d15"), 450);
    EXPECT_EQ(r->intValue(u"d17"), 0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"d18"), 31.5);
    EXPECT_EQ(r->text(u"d19"), s("прямоугольное"));
    EXPECT_EQ(r->text(u"d20"), QStringLiteral("-"));
    EXPECT_EQ(r->text(u"d28"), s("нет данных"));
    EXPECT_FALSE(r->isPresent(u"Array1"));
    EXPECT_EQ(itemsOf(*r, "Array2"), QStringList({s("d32=нет данных")}));
    const QString text = printed(form, 7700022);
    for (const char* expected : {"Форма ПУ-17б", "Количество полос", "450", "31,5", "прямоугольное"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
}

// Runs in two stages on one form: first without contra-rails, then with two of them added, so the
// second request must read the database again and not reuse the first result.
TEST_P(PU17Test, AnOverpassOverARailwaySendsItsFirstContraRailAndRoundedVolumes)
{
    structure(7700023, 190);
    row("IPI0.I_PTT", 7700023, {{QStringLiteral("LP"), 18}});
    // The two volumes lie on either side of the rounding limit: 12.344 must be sent as 12.34 and
    // the next one, 12.346, as 12.35.
    volume(7700023, 1, 30, 12.344);
    volume(7700023, 2, 20, 12.346);
    row("IPI0.I_GD", 7700023, {{QStringLiteral("H_PR_NK"), 6.5}, {QStringLiteral("H_K"), 575}});
    auto made = MakeReportPU17v(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700023);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU17VdocRequest"));
    // With no contra-rail row the text says "отсутствуют" and the length is 0.
    EXPECT_EQ(r->text(u"tip_kontr"), s("отсутствуют"));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"dlina_kontr"), 0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"rasstoyanie_do_niza"), 6.5);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"rasstoyanie_do_kont"), 575);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"obiem_jelezobetona"), 12.34);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"obiem_betona"), 12.35);
    EXPECT_EQ(r->text(u"znachimost2"), QStringLiteral("-"));
    EXPECT_FALSE(r->isPresent(u"Array_"));

    // The left rail gets the length 20 and the right one 40, so the length sent shows which of the
    // two was chosen.
    for (int n : {1, 2})
        row("IPI0.I_KONTR", 7700023,
            {{QStringLiteral("N"), n},
             {QStringLiteral("C_KONTR"), 1},
             {QStringLiteral("S_KP"), n == 1 ? s("слева") : s("справа")},
             {QStringLiteral("V_KP"), 20.0 * n}});
    r = request(form, 7700023);
    ASSERT_TRUE(r);
    // The contra-rails by type and side; the first of them is sent, on every engine.
    EXPECT_EQ(r->text(u"tip_kontr"), s("контруголки слева"));
    // 20 is the left rail's own length, not the sum of 60, so the type and the length come from
    // the same row.
    EXPECT_DOUBLE_EQ(r->doubleValue(u"dlina_kontr"), 20);
    const QString text = printed(form, 7700023);
    // The card lists both rails although the request carries only the first.
    EXPECT_TRUE(text.contains(s("слева")) && text.contains(s("справа"))) << text.toStdString();
    // The title is matched character by character and ends in a Latin v here, unlike the Cyrillic
    // letters in the other titles checked.
    EXPECT_TRUE(text.contains(s("Форма ПУ-17v"))) << text.toStdString();
}

ZUVO_CARD_DB_TEST_P(PU17Test);

// ---- PU-17a, PU-17g, PU-16v ----------------------------------------------------------------

class PU17aTest : public CardFormsTest {
protected:
    // Adds a structure with an I_TRUBA row and one stair row, for the kinds 165, 170 and 280. Only
    // the number of steps and the run vary, so they are what tells two cards apart in a test.
    void pedestrianTunnel(int id, int kind, int steps, double run)
    {
        structure(id, kind, {{QStringLiteral("GODR"), 2004}});
        row("IPI0.I_TRUBA", id,
            {{QStringLiteral("L_TR"), 40}, {QStringLiteral("SX"), QStringLiteral("1x4")}, {QStringLiteral("R"), 800}});
        row("IPI0.I_PETSXK", id,
            {{QStringLiteral("N_DET"), 1}, {QStringLiteral("N_ST"), steps}, {QStringLiteral("DL_PR"), run}});
    }
};

TEST_P(PU17aTest, APedestrianTunnelWithoutSectionsAndTwoCardsInARow)
{
    // The two structures differ in their steps, their run and the section row that only the second
    // one has. Asking one form for both in turn shows whether anything of the first card is left
    // in the second.
    pedestrianTunnel(7700031, 165, 20, 6);
    pedestrianTunnel(7700032, 170, 10, 3);
    row("IPI0.I_YCHTR", 7700032,
        {{QStringLiteral("N_DET"), 1},
         {QStringLiteral("YEARTR"), 1970},
         {QStringLiteral("L_TR"), 40},
         {QStringLiteral("C_TYP"), 4},
         {QStringLiteral("C_MAT"), 20}});
    auto made = MakeReportPU17a(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700031);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"radius"), 800);
    // A calculated figure: no row stores 7.21, while dlina_pr is the stored run of 6.
    EXPECT_DOUBLE_EQ(r->doubleValue(u"dlina_m"), 7.21);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"dlina_pr"), 6);
    EXPECT_EQ(r->intValue(u"kol_sx"), 1);
    EXPECT_EQ(r->intValue(u"kol_st"), 20);
    EXPECT_EQ(r->text(u"typ_s"), QStringLiteral("-"));
    EXPECT_EQ(r->text(u"kol"), QStringLiteral("1x4"));
    EXPECT_EQ(itemsOf(*r, "Array1"), QStringList({s("p29=0|p40=0|p41=0|p42=отсутствуют|p43=-|p44=0|p45=отсутствует|"
                                                    "p46=отсутствует|p39=отсутствует")}));
    EXPECT_EQ(itemsOf(*r, "Array2"), QStringList({s("p27=отсутствуют|p28=-|p47=-")}));
    // The same form object is used again. The steps change from 20 to 10, the run from 6 to 3, and
    // typ_s from "-" to the section's shape.
    r = request(form, 7700032);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->intValue(u"kol_st"), 10);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"dlina_pr"), 3);
    EXPECT_EQ(r->text(u"typ_s"), s("прямоугольное"));
    // The real section replaces the placeholder, whose number was 0. The row gives neither of the
    // two values behind p39, so "нет данных" appears on both sides of the slash.
    EXPECT_EQ(itemsOf(*r, "Array1"), QStringList({s("p29=1|p40=1970|p41=40|p42=-|p43=-|p44=0|p45=прямоугольное|"
                                                    "p46=железобетон|p39=нет данных / нет данных")}));
}

TEST_P(PU17aTest, AKind280StructureHasItsCardAndItsRegulationStructures)
{
    // The rows are split on purpose: the first structure gets a section and the second a
    // regulation structure, so each request shows one list filled and the other as a placeholder.
    pedestrianTunnel(7700033, 280, 0, 0);
    pedestrianTunnel(7700034, 280, 0, 0);
    row("IPI0.I_YCHTR", 7700033,
        {{QStringLiteral("N_DET"), 1}, {QStringLiteral("KOL_OTV"), 2}, {QStringLiteral("OTV"), 1.255}});
    row("IPI0.I_REG", 7700034,
        {{QStringLiteral("N"), 1},
         {QStringLiteral("C_TYPREG"), 1},
         {QStringLiteral("C_NAPREG"), 1},
         {QStringLiteral("REG_LEN"), 15},
         {QStringLiteral("C_UNIT_REG"), 1}});
    auto made = MakeReportPU17g(context(), 1);
    TCardForm& form = *made;
    auto r = request(form, 7700033);
    ASSERT_TRUE(r) << "the structure's common row";
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU17GdocRequest"));
    EXPECT_EQ(r->intValue(u"god_posled"), 2004);
    EXPECT_EQ(r->intValue(u"kolichestvo_otv"), 2);
    // 1.255 has no exact double, and the nearest one lies slightly below it. The expected 1.26
    // therefore needs rounding that treats the value as the decimal 1.255 and rounds its half up.
    EXPECT_DOUBLE_EQ(r->doubleValue(u"razmer_otv_po_shir"), 1.26);
    EXPECT_EQ(itemsOf(*r, "Array2"), QStringList({s("p41=отсутствуют|p42=-|p43=-")}));
    EXPECT_EQ(itemsOf(*r, "Array3"), QStringList({s("p24=отсутствуют|p25=-|p44=-")}));
    r = request(form, 7700034);
    ASSERT_TRUE(r);
    // The type and the direction come from two classifier tables, both with code 1, and the length
    // 15 is joined with its unit name.
    EXPECT_EQ(itemsOf(*r, "Array2"), QStringList({s("p41=дамба|p42=верховая|p43=15 куб.м")}));
    EXPECT_EQ(itemsOf(*r, "Array1"), QStringList({s("p33=0|p34=0|p35=0|p36=отсутствуют|p37=-|p38=0|"
                                                    "p39=отсутствует|p40=отсутствует")}));
    // Each card prints its own regulation structures only.
    QString text = printed(form, 7700033);
    // The form's last request was for the other structure, the one with the dam, so this also
    // checks that printing loads the lists of the card asked for.
    EXPECT_FALSE(text.contains(s("дамба"))) << text.toStdString();
    text = printed(form, 7700034);
    EXPECT_TRUE(text.contains(s("дамба"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("Форма ПУ-17г"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("Регуляционные сооружения"))) << text.toStdString();
}

TEST_P(PU17aTest, AMudflowChuteIsSentAsPU16v)
{
    structure(7700035, 260, {{QStringLiteral("PUT"), QStringLiteral("2")}});
    row("IPI0.I_SELESPUSK", 7700035,
        {{QStringLiteral("L"), 55.5},
         {QStringLiteral("SX_POPER"), QStringLiteral("2x1.5")},
         {QStringLiteral("SX_PROD"), QStringLiteral("")}});
    // With both codes set the support text is complete, "массивная, бетон"; the gallery test has
    // the same type without a material and gets "массивная,".
    row("IPI0.I_SUPPORTS", 7700035,
        {{QStringLiteral("N_DET"), 1}, {QStringLiteral("C_MAT_SUPPORT"), 10}, {QStringLiteral("C_TIP_SUPPORT"), 20}});
    // Neither a place nor a unit is given, so the item must say "нет данных" for the place and
    // send the bare quantity "2" without a unit after it.
    row("IPI0.I_YKR", 7700035, {{QStringLiteral("N"), 1}, {QStringLiteral("C_YKR"), 3}, {QStringLiteral("QUANT"), 2}});
    auto made = MakeReportPU16v(context(), 1);
    TCardForm& form = *made;
    EXPECT_EQ(form.Form().find<report::Label>(QStringLiteral("TextTitle1"))->caption, s("Форма ПУ-16в"));
    auto r = request(form, 7700035);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->soapClass().name(), QStringLiteral("PU16vRequest"));
    EXPECT_EQ(r->intValue(u"f5_INT4"), 1234);
    EXPECT_EQ(r->text(u"f10_S15"), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(r->doubleValue(u"f12_F52"), 55.5);
    EXPECT_EQ(r->text(u"f14_S64"), QStringLiteral("2x1.5"));
    EXPECT_EQ(r->text(u"f15_S64"), s("нет данных"));
    EXPECT_EQ(r->text(u"f16_S64"), QString());  // no superstructure row
    EXPECT_EQ(r->text(u"f17_S64"), s("массивная, бетон"));
    EXPECT_EQ(r->text(u"f27_S500"), QStringLiteral("-"));
    EXPECT_EQ(itemsOf(*r, "table1"), QStringList({s("f23_S50=мощение|f24_S30=нет данных|f25_S30=2")}));
    EXPECT_EQ(itemsOf(*r, "table2"), QStringList({s("f26_S500=нет данных")}));
    // Added only now, after the checks on the complete structure. The same form must return null
    // for it, not the request it built before.
    structure(7700036, 260);  // no chute row
    EXPECT_EQ(request(form, 7700036), nullptr);
}

ZUVO_CARD_DB_TEST_P(PU17aTest);

}  // namespace pu16_17_forms_test
