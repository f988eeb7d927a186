// The workbook of a sheet (SaveSheetToXLS), read back by xlrd: display texts and numbers,
// merged areas, column widths, row heights, fonts, alignment, borders, page setup.
#include "platform/regional.h"
#include "test_workbook_reader.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_workbook.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// The ctype codes xlrd gives to text and number cells.
constexpr int XL_CELL_TEXT = 1;
constexpr int XL_CELL_NUMBER = 2;

// Sets the process's decimal separator for one test.
class SeparatorScope {
public:
    // old_ is initialised before the body runs, so it holds the separator that was in force before
    // this one replaces it.
    explicit SeparatorScope(QChar sep) : old_(regionalSettings().decimalSeparator)
    {
        regionalSettings().decimalSeparator = sep;
    }
    // Runs on each way out of the test, an ASSERT that returns early included, so the next test
    // finds the former separator.
    ~SeparatorScope() { regionalSettings().decimalSeparator = old_; }

private:
    QChar old_;
};

// GoogleTest builds a new fixture for each test, so every test has its own temporary folder and
// counts its files from s1.xls.
class SheetWorkbookTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to compare
    // empty dumps.
    void SetUp() override { ASSERT_FALSE(pythonWithXlrd().isEmpty()) << "python3-xlrd is required"; }

    // Saves the sheet under a new name, dumps it with xlrd and expects neither an error nor a
    // warning from the reader. These checks are not fatal: after a failure the caller still gets
    // the object and its own comparisons fail as well.
    QJsonObject save(TXLSheet& sheet, const TPageSetup* setup = nullptr, const THorizontalPageBreaks* h = nullptr,
                     const TVerticalPageBreaks* v = nullptr)
    {
        const QString path = dir.filePath(QStringLiteral("s%1.xls").arg(++n));
        SaveSheetToXLS(sheet, path, setup, h, v);
        const QJsonObject r = dumpWorkbook(path);
        EXPECT_FALSE(r.contains("error")) << r.value("error").toString().toStdString();
        EXPECT_TRUE(r.value("warnings").toArray().isEmpty())
            << QJsonDocument(r.value("warnings").toArray()).toJson().toStdString();
        return r;
    }
    static QJsonObject first(const QJsonObject& book) { return book.value("sheets").toArray().at(0).toObject(); }

    QTemporaryDir dir;
    int n = 0;
};

}  // namespace

TEST(SheetWorkbookNumbers, NumericTextsWithEitherSeparator)
{
    struct Case {
        const char* text;
        QChar sep;
        bool numeric;
        double value;
    };
    // A numeric text is an optional leading minus, ASCII digits and at most one separator, the one
    // in force, with a digit on at least one side of it: "5." and ".25" count, "." and "-," do
    // not. Plus signs, exponents, spaces and Arabic digits leave a text.
    const Case cases[] = {
        {"12.50", '.', true, 12.5},   {"007", '.', true, 7},     {"-3", '.', true, -3},    {"1 000", '.', false, 0},
        {"1,5", '.', false, 0},       {"12.5.1", '.', false, 0}, {"1e5", '.', false, 0},   {".", '.', false, 0},
        {"", '.', false, 0},          {"5.", '.', true, 5},      {".25", '.', true, 0.25}, {"1,5", ',', true, 1.5},
        {"12.50", ',', false, 0},     {",", ',', false, 0},      {"+1", ',', false, 0},    {"١٢", '.', false, 0},
        {"-21,10", ',', true, -21.1}, {"-", ',', false, 0},      {"--3", '.', false, 0},   {"3-", '.', false, 0},
        {"-,5", ',', true, -0.5},     {" -3", '.', false, 0},    {"-,", ',', false, 0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(XLNumericText(QString::fromUtf8(c.text), c.sep, v), c.numeric)
            << c.text << " " << char(c.sep.unicode());
        if (c.numeric) {
            // The comparison is exact, so "-21,10" has to give the very double that the literal
            // -21.1 stands for.
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(SheetWorkbookTest, ClientAreaAsDisplayed)
{
    // The separator is set explicitly because it decides which texts become numbers; otherwise the
    // result would depend on the machine's settings.
    SeparatorScope sep(QLatin1Char('.'));
    TXLSheet sheet;
    sheet.SetCount(0, 4);
    sheet.SetCount(1, 4);
    sheet.GetCell(0, -1)->SetAsString(QStringLiteral("header, not exported"));
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("строка 1\r\nстрока 2\rстрока 3"));
    // The sheet's calls take column before row, so this is column 1 of row 0; dumpedCell takes row
    // before column and finds it at (0, 1).
    TXLCell* d = sheet.CreateCell(TXLCDouble::StaticClass(), 1, 0);
    d->SetAsFloat(2.5);
    d->SetFormat(QStringLiteral("0.00"));
    sheet.GetCell(2, 0)->SetAsString(QStringLiteral("."));  // only the separator: stays a text
    sheet.GetCell(3, 0)->SetAsString(QStringLiteral("007"));
    TXLCell* m = sheet.GetCell(0, 1);
    m->SetAsString(QStringLiteral("объединено"));
    // With width 3 and height 2 from column 0, row 1, the area covers columns 0 to 2 of rows 1 and
    // 2.
    m->SetWidth(3);
    m->SetHeight(2);
    TXLCell* f = sheet.GetCell(3, 2);
    f->SetAsString(QStringLiteral("жирный"));
    TXLFont font;
    font.SetName(QStringLiteral("Times New Roman"));
    font.SetSize(12);
    font.SetStyle(TFontStyles{fsBold});
    font.SetCharset(RUSSIAN_CHARSET);
    f->SetFont(font);
    f->SetHorzAlign(haCenter);
    f->SetVertAlign(vaTop);
    f->SetBorder(sLeft, MakeXLBorder(clBlack, 1));
    f->SetBorder(sBottom, MakeXLBorder(clBlack, 2));
    // The second argument of SetSize is the axis: 0 sizes column 3 to 100 pixels, 1 in the next
    // call sizes row 3 to 30.
    sheet.SetSize(3, 0, 100);
    sheet.SetSize(3, 1, 30);

    const QJsonObject book = save(sheet);
    const QJsonObject s = first(book);
    EXPECT_EQ(s.value("nrows").toInt(), 4);
    EXPECT_EQ(s.value("ncols").toInt(), 4);
    struct Expect {
        int row, col, ctype;
        QJsonValue value;
    };
    // Expected by row, then column. Line breaks of all kinds come back as a single \n, "007"
    // becomes the number 7, and the untouched corner (3, 3) is written as an empty text, not left
    // out.
    const Expect cells[] = {
        {0, 0, XL_CELL_TEXT, QStringLiteral("строка 1\nстрока 2\nстрока 3")},
        {0, 1, XL_CELL_NUMBER, 2.5},
        {0, 2, XL_CELL_TEXT, QStringLiteral(".")},
        {0, 3, XL_CELL_NUMBER, 7.0},
        // Every position of the merged area carries the area's text.
        {1, 0, XL_CELL_TEXT, QStringLiteral("объединено")},
        {1, 2, XL_CELL_TEXT, QStringLiteral("объединено")},
        {2, 1, XL_CELL_TEXT, QStringLiteral("объединено")},
        {2, 3, XL_CELL_TEXT, QStringLiteral("жирный")},
        {3, 3, XL_CELL_TEXT, QString()},
    };
    for (const Expect& e : cells) {
        const QJsonObject c = dumpedCell(s, e.row, e.col);
        EXPECT_EQ(c.value("ctype").toInt(), e.ctype) << e.row << "," << e.col;
        EXPECT_EQ(c.value("value"), e.value) << e.row << "," << e.col;
    }
    // xlrd gives an area as first row, end row, first column, end column, with the ends exclusive:
    // rows 1 and 2 and columns 0 to 2 read as 1, 3, 0, 3.
    EXPECT_EQ(s.value("merged").toArray(), QJsonArray({QJsonArray{1, 3, 0, 3}}));
    const QJsonObject widths = s.value("colwidths").toObject(), heights = s.value("rowheights").toObject();
    // Both widths are multiples of 290: 2320 is 8 × 290 for 60 pixels, 4060 is 14 × 290 for 100.
    EXPECT_EQ(widths.value("0").toInt(), 2320) << "60 pixels";
    EXPECT_EQ(widths.value("3").toInt(), 14 * 290) << "100 pixels";
    // Row heights are in twentieths of a point, 16 to the pixel here: 15 × 16 = 240 and 30 × 16 =
    // 480.
    EXPECT_EQ(heights.value("0").toInt(), 240) << "15 pixels";
    EXPECT_EQ(heights.value("3").toInt(), 480) << "30 pixels";

    const QJsonArray xfs = book.value("xfs").toArray(), fonts = book.value("fonts").toArray();
    // A cell holds only the index of its format record, and that record holds the index of its
    // font, so looks are reached in two steps.
    const QJsonObject xf = xfs.at(dumpedCell(s, 2, 3).value("xf").toInt()).toObject();
    // In BIFF8 horizontal alignment 1 is left and 2 is centred; vertical 0 is top and 2 is bottom.
    EXPECT_EQ(xf.value("hor").toInt(), 2);
    EXPECT_EQ(xf.value("vert").toInt(), 0);
    EXPECT_EQ(xf.value("wrap").toInt(), 1);
    EXPECT_EQ(xf.value("left").toInt(), 1);
    // The bottom line was set with width 2 and the left one with width 1, yet both are expected as
    // line style 1; the right side was never set and stays 0.
    EXPECT_EQ(xf.value("bottom").toInt(), 1);
    EXPECT_EQ(xf.value("right").toInt(), 0);
    const QJsonObject bold = fonts.at(xf.value("font").toInt()).toObject();
    EXPECT_EQ(bold.value("name").toString(), QStringLiteral("Times New Roman"));
    // Font heights are in twentieths of a point, so 12 points read as 240; weight 700 is bold and
    // 204 is the Russian character set.
    EXPECT_EQ(bold.value("height").toInt(), 240);
    EXPECT_EQ(bold.value("weight").toInt(), 700);
    EXPECT_EQ(bold.value("charset").toInt(), 204);
    const QJsonObject plain = xfs.at(dumpedCell(s, 0, 0).value("xf").toInt()).toObject();
    EXPECT_EQ(plain.value("hor").toInt(), 1) << "client base style: left";
    EXPECT_EQ(plain.value("vert").toInt(), 2) << "client base style: bottom";
    EXPECT_EQ(fonts.at(plain.value("font").toInt()).toObject().value("name").toString(), QStringLiteral("Arial"));
}

TEST_F(SheetWorkbookTest, CommaSeparator)
{
    SeparatorScope sep(QLatin1Char(','));
    TXLSheet sheet;
    sheet.SetCount(0, 3);
    sheet.SetCount(1, 1);
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("1,5"));
    sheet.GetCell(1, 0)->SetAsString(QStringLiteral("12.50"));
    sheet.GetCell(2, 0)->SetAsString(QStringLiteral(","));
    const QJsonObject s = first(save(sheet));
    EXPECT_EQ(dumpedCell(s, 0, 0).value("value").toDouble(), 1.5);
    EXPECT_EQ(dumpedCell(s, 0, 1).value("value").toString(), QStringLiteral("12.50"));
    EXPECT_EQ(dumpedCell(s, 0, 2).value("value").toString(), QStringLiteral(","));
}

TEST_F(SheetWorkbookTest, PageSetupBreaksAndEmptySheets)
{
    TXLSheet sheet;
    TPageSetup setup;
    TDocumentPageSetup doc;
    doc.PaperSize = 8;
    doc.OPTIONS = 0;
    doc.FitPageCountW = 1;
    doc.FitPageCountH = 0;
    setup.AssignData(doc);
    THorizontalPageBreaks h;
    h.Add({2, 0, 255});
    // Saved to memory first, because the break and setup records are looked for as raw bytes.
    const QByteArray bytes = SaveSheetToXLSBytes(sheet, &setup, &h, nullptr);
    EXPECT_TRUE(bytes.contains(h.ToBytes()));
    // The start of the SETUP record, little-endian: id 00A1, length 34, then paper size 8, scale
    // 0, first page 0, fit to 1 page wide, 0 pages high, and options 0. The numbers come from doc
    // above.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("a1002200"
                                                   "0800"
                                                   "0000"
                                                   "0000"
                                                   "0100"
                                                   "0000"
                                                   "0000")));
    // A new sheet has five columns and five rows, and empty rows are exported too.
    EXPECT_EQ(first(save(sheet, &setup, &h)).value("nrows").toInt(), 5);

    TXLSheet none;
    // With no columns the workbook reports no rows either, although the row count was left at its
    // default.
    none.SetCount(0, 0);
    EXPECT_EQ(first(save(none)).value("nrows").toInt(), 0);

    TXLSheet wide;
    // A BIFF8 sheet has 256 columns at most, so 300 are refused with an exception and not cut off.
    wide.SetCount(0, 300);
    EXPECT_THROW(SaveSheetToXLSBytes(wide, nullptr, nullptr, nullptr), EInvalidArgument);
}

TEST_F(SheetWorkbookTest, VariantValues)
{
    TBIFF8Stream wb(4, 1);
    TBIFF8Font f;
    // SetCell takes the column first: these four calls fill columns 0 to 3 of the single row, read
    // back below as (0, 0) to (0, 3). An unset and a null Variant both read as an empty text.
    wb.SetCell(0, 0, 0, 0, &f, Variant());
    wb.SetCell(1, 0, 0, 0, &f, Variant::null());
    wb.SetCell(2, 0, 0, 0, &f, Variant(QStringLiteral("текст")));
    wb.SetCell(3, 0, 0, 0, &f, Variant(int32_t(42)));
    const QString path = dir.filePath(QStringLiteral("v.xls"));
    wb.SaveToFile(path);
    const QJsonObject s = first(dumpWorkbook(path));
    EXPECT_EQ(dumpedCell(s, 0, 0).value("value").toString(), QString());
    EXPECT_EQ(dumpedCell(s, 0, 1).value("value").toString(), QString());
    EXPECT_EQ(dumpedCell(s, 0, 2).value("value").toString(), QStringLiteral("текст"));
    EXPECT_EQ(dumpedCell(s, 0, 3).value("value").toDouble(), 42.0);
}

TEST_F(SheetWorkbookTest, DocumentRecordToWorkbook)
{
    TXLSheet sheet;
    sheet.SetCount(0, 2);
    sheet.SetCount(1, 2);
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("Акт"));
    sheet.GetCell(1, 1)->SetAsString(QStringLiteral("5"));
    const QByteArray docData = XLSaveSheet(sheet);
    TDocumentPageSetup setup;
    setup.PaperSize = 8;
    THorizontalPageBreaks h;
    h.Add({1, 0, 255});
    // The stored sheet, page setup, horizontal and vertical breaks are passed as separate byte
    // fields; an empty field, as for the vertical breaks here, is accepted.
    const QByteArray xls = XLRecordToWorkbook(docData, setup.toBytes(), h.ToBytes(), QByteArray());
    const QString path = dir.filePath(QStringLiteral("record.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xls);
    // Closed before the dump, so that buffered bytes have reached the file when the Python process
    // opens it.
    f.close();
    const QJsonObject s = first(dumpWorkbook(path));
    EXPECT_EQ(dumpedCell(s, 0, 0).value("value").toString(), QStringLiteral("Акт"));
    EXPECT_EQ(dumpedCell(s, 1, 1).value("value").toDouble(), 5.0);
    EXPECT_TRUE(xls.contains(h.ToBytes()));

    // Broken fields of the record are refused with the reader's errors.
    EXPECT_THROW(XLRecordToWorkbook(docData.left(100), {}, {}, {}), Exception);
    EXPECT_THROW(XLRecordToWorkbook(docData, setup.toBytes().left(40), {}, {}), EReadError);
    // The record announces 8 bytes of data (0800) after its id, but only the two bytes ff00
    // follow.
    EXPECT_THROW(XLRecordToWorkbook(docData, {}, QByteArray::fromHex("1b000800ff00"), {}), Exception);
}

TEST_F(SheetWorkbookTest, CellsKeepTheFontTheyTakeOverWithoutOneOfTheirOwn)
{
    // Cells without a font of their own show their style's; writing the workbook reads
    // that font without giving each cell a copy (a large sheet would double in memory).
    TXLSheet sheet;
    sheet.SetCount(0, 2);
    sheet.SetCount(1, 2);
    TXLFont base;
    base.SetName(QStringLiteral("Courier New"));
    base.SetSize(10);
    // This font belongs to the base style, not to a cell, and is what cells without a font of
    // their own are expected to show.
    sheet.GetBaseStyle(0)->SetFont(base);
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("текст"));
    sheet.CreateCell(TXLCDouble::StaticClass(), 1, 0)->SetAsFloat(1.5);
    TXLCell* own = sheet.GetCell(0, 1);
    own->SetAsString(QStringLiteral("свой шрифт"));
    TXLFont italic;
    italic.SetName(QStringLiteral("Times New Roman"));
    italic.SetStyle(TFontStyles{fsItalic});
    own->SetFont(italic);

    TXLCell* plain = sheet.GetCell(0, 0);
    // GetFont is asked of another cell, (1, 1), so that plain itself stays without a font for the
    // FontIfAny check after saving.
    EXPECT_TRUE(plain->EffectiveFont().SameAs(sheet.GetCell(1, 1)->GetFont())) << "what GetFont would give";
    const QJsonObject book = save(sheet);
    // Checked after the save: a writer that fetched fonts through a call that creates them would
    // have left a copy in these cells.
    EXPECT_EQ(plain->FontIfAny(), nullptr);
    EXPECT_EQ(sheet.GetCell(1, 0)->FontIfAny(), nullptr);

    const QJsonObject s = first(book);
    const QJsonArray xfs = book.value("xfs").toArray(), fonts = book.value("fonts").toArray();
    // Takes row before column, as the dump does, and follows cell, format record and font. The
    // cell made as GetCell(0, 1) is therefore fontOf(1, 0).
    auto fontOf = [&](int row, int col) {
        return fonts.at(xfs.at(dumpedCell(s, row, col).value("xf").toInt()).toObject().value("font").toInt())
            .toObject();
    };
    for (const auto& [row, col] : {std::pair{0, 0}, std::pair{0, 1}}) {
        EXPECT_EQ(fontOf(row, col).value("name").toString(), QStringLiteral("Courier New")) << row << "," << col;
        // The 10 points of the base style, in twentieths.
        EXPECT_EQ(fontOf(row, col).value("height").toInt(), 200) << row << "," << col;
    }
    EXPECT_EQ(fontOf(1, 0).value("name").toString(), QStringLiteral("Times New Roman"));
    EXPECT_TRUE(fontOf(1, 0).value("italic").toBool());
}
