// Workbooks written by TBIFF8Stream, opened by independent readers (python3-xlrd and
// LibreOffice): values, merges, column widths, row heights, fonts and formats.
#include "test_workbook_reader.h"
#include "xlsheet/biff8/biff8_workbook.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Cell type codes as xlrd reports them in ctype.
constexpr int XL_CELL_TEXT = 1;
constexpr int XL_CELL_NUMBER = 2;

// Each test gets its own temporary directory, removed with the fixture, and saves its workbooks
// there. Reading through xlrd keeps the checks independent of the writer's own code.
class WorkbookTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing reader gives one
    // clear message instead of many failed values.
    void SetUp() override { ASSERT_FALSE(pythonWithXlrd().isEmpty()) << "python3-xlrd is required"; }

    // Saves the workbook and reads it back with xlrd; fails on any reader complaint.
    QJsonObject roundTrip(TBIFF8Stream& wb)
    {
        // The counter gives each save its own name, so a test may call this repeatedly, as the
        // loop over empty workbooks does.
        const QString path = dir.filePath(QStringLiteral("wb%1.xls").arg(++n));
        wb.SaveToFile(path);
        lastPath = path;
        const QJsonObject r = dumpWorkbook(path);
        // EXPECT is used because the ASSERT macros need a function returning void. The caller
        // still gets the result and goes on after a complaint.
        EXPECT_FALSE(r.contains("error")) << r.value("error").toString().toStdString();
        EXPECT_TRUE(r.value("warnings").toArray().isEmpty())
            << QJsonDocument(r.value("warnings").toArray()).toJson().toStdString();
        return r;
    }
    static QJsonObject sheet(const QJsonObject& book) { return book.value("sheets").toArray().at(0).toObject(); }

    QTemporaryDir dir;
    // Path of the latest round trip, so that a test can give the same file to LibreOffice.
    QString lastPath;
    int n = 0;
};

}  // namespace

TEST_F(WorkbookTest, ValuesMergesSizesFontsAndFormats)
{
    // The writer takes columns before rows, here and in SetCell, while the reader's results are
    // addressed by row first. SetCell(1, 0, ...) is therefore looked up below as row 0, column 1.
    TBIFF8Stream wb(4, 3);
    TBIFF8Font arial;
    arial.Name = QStringLiteral("Arial");
    arial.Size = 10;
    TBIFF8Font bold = arial;
    bold.Bold = true;
    bold.Charset = 204;
    TBIFF8Font cyr;
    cyr.Name = QStringLiteral("Тестовый шрифт");
    cyr.Size = 12;
    cyr.Italic = true;
    const uint8_t wrapLeftBottom = xlAlignLeft | xlAlignBottom | xlAlignWrap;

    wb.SetCell(0, 0, xlBorderLeft | xlBorderTop, xlAlignCenter | xlAlignVCenter | xlAlignWrap, &bold,
               TBIFF8Value::fromText(QStringLiteral("Заголовок")));
    wb.SetCell(1, 0, 0, wrapLeftBottom, &bold, TBIFF8Value::fromText(QStringLiteral("Заголовок")));
    wb.SetCell(2, 0, 0, wrapLeftBottom, &arial, TBIFF8Value::fromNumber(12.5));
    wb.SetCell(3, 0, 0, wrapLeftBottom, &arial, TBIFF8Value::empty());
    wb.SetCell(0, 1, xlBorderRight | xlBorderBottom, xlAlignRight | xlAlignTop, &cyr,
               TBIFF8Value::fromText(QStringLiteral("строка\nвторая")));
    wb.SetCell(1, 1, 0, wrapLeftBottom, &arial, TBIFF8Value::fromNumber(-7));
    wb.SetCell(2, 1, 0, wrapLeftBottom, &arial, TBIFF8Value::fromText(QString()));
    wb.SetCell(0, 2, 0, wrapLeftBottom, &arial, TBIFF8Value::fromNumber(1e-3));
    // Ranges are first row, last row, first column, last column, all inclusive. xlrd reports
    // exclusive ends, so {1, 2, 2, 3} comes back as 1, 3, 2, 4.
    wb.AddMergedCells({0, 0, 0, 1});
    wb.AddMergedCells({1, 2, 2, 3});
    // The integer division comes first and drops the remainder: 60 / 7 is 8, so the width is 8 *
    // 290 = 2320, and 100 / 7 gives 14 * 290 = 4060. Columns 1 and 2 are left unset to show the
    // default.
    wb.SetColWidth(0, (60 / 7) * 290);
    wb.SetColWidth(3, (100 / 7) * 290);
    wb.SetRowHeight(0, 15 * 16);
    wb.SetRowHeight(2, 40 * 16);

    const QJsonObject book = roundTrip(wb);
    const QJsonObject s = sheet(book);
    EXPECT_EQ(s.value("name").toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(s.value("nrows").toInt(), 3);
    EXPECT_EQ(s.value("ncols").toInt(), 4);

    struct Expect {
        int row, col, ctype;
        QJsonValue value;
    };
    // An empty cell and an empty text both read back as text with no characters, not as missing
    // cells.
    const Expect cells[] = {
        {0, 0, XL_CELL_TEXT, QStringLiteral("Заголовок")},
        {0, 1, XL_CELL_TEXT, QStringLiteral("Заголовок")},
        {0, 2, XL_CELL_NUMBER, 12.5},
        {0, 3, XL_CELL_TEXT, QString()},
        {1, 0, XL_CELL_TEXT, QStringLiteral("строка\nвторая")},
        {1, 1, XL_CELL_NUMBER, -7.0},
        {1, 2, XL_CELL_TEXT, QString()},
        {2, 0, XL_CELL_NUMBER, 0.001},
    };
    for (const Expect& e : cells) {
        const QJsonObject c = dumpedCell(s, e.row, e.col);
        EXPECT_EQ(c.value("ctype").toInt(), e.ctype) << e.row << "," << e.col;
        EXPECT_EQ(c.value("value"), e.value) << e.row << "," << e.col;
    }
    EXPECT_EQ(s.value("merged").toArray(), QJsonArray({QJsonArray{0, 1, 0, 2}, QJsonArray{1, 3, 2, 4}}));
    EXPECT_EQ(s.value("colwidths").toObject().value("0").toInt(), 8 * 290);
    // Column 1 and row 1 were given no size, so 1024 and 400 are the defaults the reader sees.
    EXPECT_EQ(s.value("colwidths").toObject().value("1").toInt(), 1024);
    EXPECT_EQ(s.value("colwidths").toObject().value("3").toInt(), 14 * 290);
    EXPECT_EQ(s.value("rowheights").toObject().value("0").toInt(), 240);
    EXPECT_EQ(s.value("rowheights").toObject().value("1").toInt(), 400);
    EXPECT_EQ(s.value("rowheights").toObject().value("2").toInt(), 640);

    // Fonts: xlrd numbers them as written, with index 4 skipped.
    const QJsonArray fonts = book.value("fonts").toArray();
    // Fonts are reached in two steps: the cell holds a format index, and that format record holds
    // the font index. Comparing font properties rather than indexes lets the writer order its
    // fonts freely.
    auto fontOf = [&](int row, int col) {
        const int xf = dumpedCell(s, row, col).value("xf").toInt();
        return fonts.at(book.value("xfs").toArray().at(xf).toObject().value("font").toInt()).toObject();
    };
    EXPECT_EQ(fontOf(0, 0).value("name").toString(), QStringLiteral("Arial"));
    EXPECT_EQ(fontOf(0, 0).value("weight").toInt(), 700);
    // Heights are in twentieths of a point, so size 10 reads as 200 and size 12 as 240. Weight 700
    // is bold.
    EXPECT_EQ(fontOf(0, 0).value("height").toInt(), 200);
    EXPECT_EQ(fontOf(0, 0).value("charset").toInt(), 204);
    EXPECT_EQ(fontOf(1, 0).value("name").toString(), QStringLiteral("Тестовый шрифт"));
    EXPECT_TRUE(fontOf(1, 0).value("italic").toBool());
    EXPECT_EQ(fontOf(1, 0).value("height").toInt(), 240);

    auto xfOf = [&](int row, int col) {
        return book.value("xfs").toArray().at(dumpedCell(s, row, col).value("xf").toInt()).toObject();
    };
    const QJsonObject centred = xfOf(0, 0);
    // Codes in the file format: horizontal 2 is centre and 3 is right; vertical 0 is top, 1 centre
    // and 2 bottom.
    EXPECT_EQ(centred.value("hor").toInt(), 2);
    EXPECT_EQ(centred.value("vert").toInt(), 1);
    EXPECT_EQ(centred.value("wrap").toInt(), 1);
    EXPECT_EQ(centred.value("left").toInt(), 1);
    EXPECT_EQ(centred.value("top").toInt(), 1);
    EXPECT_EQ(centred.value("right").toInt(), 0);
    const QJsonObject rightTop = xfOf(1, 0);
    EXPECT_EQ(rightTop.value("hor").toInt(), 3);
    EXPECT_EQ(rightTop.value("vert").toInt(), 0);
    // This text contains a line feed but was given no xlAlignWrap, so wrapping follows the flag
    // and not the content.
    EXPECT_EQ(rightTop.value("wrap").toInt(), 0);
    EXPECT_EQ(rightTop.value("right").toInt(), 1);
    EXPECT_EQ(rightTop.value("bottom").toInt(), 1);
    EXPECT_EQ(xfOf(0, 2).value("vert").toInt(), 2);
}

TEST_F(WorkbookTest, TenThousandSharedStringsAndTextsAcrossContinueRecords)
{
    // 10,000 distinct texts (beyond the 8,215 at which 8 strings per EXTSST bucket overflow
    // the record), long texts that cross CONTINUE boundaries, and repeated texts.
    const int rows = 10000;
    TBIFF8Stream wb(3, rows);
    TBIFF8Font f;
    std::vector<QString> texts(rows);
    for (int r = 0; r < rows; ++r) {
        // Every 997th row, 11 in all, gets a long text. Row 4985 has the longest: 3000 + 4985
        // letters and 4 digits, 7,989 characters. At two bytes each that is 15,978 bytes, more
        // than one 8,224-byte BIFF8 record can hold. The row number at the end keeps the texts
        // distinct.
        texts[r] = r % 997 == 0 ? QString(3000 + r % 5000, QChar(u'А' + r % 32)) + QString::number(r)
                                : QStringLiteral("Текст %1").arg(r);
        wb.SetCell(0, r, 0, 0, &f, TBIFF8Value::fromText(texts[r]));
        wb.SetCell(1, r, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("повтор")));
        wb.SetCell(2, r, 0, 0, &f, TBIFF8Value::fromNumber(r * 0.5));
    }
    const QJsonObject s = sheet(roundTrip(wb));
    // The 10,000 distinct texts and the repeated one make at least 10,001 entries.
    EXPECT_GT(wb.SST().Count(), 10000);
    ASSERT_EQ(s.value("nrows").toInt(), rows);
    const QJsonArray cells = s.value("cells").toArray();
    // The loop below finds cells by position, three to a row in column order, so a wrong count
    // must stop the test here.
    ASSERT_EQ(cells.size(), rows * 3);
    // Mismatches are counted instead of checked one by one, so a broken string table gives a
    // single failure and not thousands.
    int mismatches = 0;
    for (int r = 0; r < rows; ++r) {
        const QJsonArray a = cells.at(r * 3).toArray(), b = cells.at(r * 3 + 1).toArray(),
                         c = cells.at(r * 3 + 2).toArray();
        if (a.at(3).toString() != texts[r] || b.at(3).toString() != QStringLiteral("повтор") ||
            c.at(3).toDouble() != r * 0.5)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(WorkbookTest, EmptyWorkbooksAreValid)
{
    // With either dimension zero there are no cells, and the reader sees 0 by 0 even if the other
    // dimension was 5 or 3.
    for (auto [cols, rows] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{3, 0}}) {
        TBIFF8Stream wb(cols, rows);
        const QJsonObject s = sheet(roundTrip(wb));
        EXPECT_EQ(s.value("nrows").toInt(), 0);
        EXPECT_EQ(s.value("ncols").toInt(), 0);
    }
    // All cells empty: LABEL records only, no SST.
    TBIFF8Stream wb(2, 2);
    TBIFF8Font f;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            wb.SetCell(c, r, 0, 0, &f, TBIFF8Value::empty());
    const QByteArray stream = wb.SaveToBytes();
    // The SST record number 0x00FC is stored low byte first. The search covers the entire stream,
    // so the pair must not turn up inside other data either.
    EXPECT_FALSE(stream.contains(QByteArray::fromHex("fc00"))) << "no SST";
    // The cells are empty but still written, so the reader counts both rows. The workbook is also
    // saved a second time here, after SaveToBytes.
    EXPECT_EQ(sheet(roundTrip(wb)).value("nrows").toInt(), 2);
}

// AddSheet returns the new sheet's index and makes it current: the SetCell, AddMergedCells and
// ColCount calls that follow apply to that sheet. A sheet must therefore be filled before the next
// one is added.
TEST_F(WorkbookTest, SeveralWorksheetsOfTheirOwnSizesAndNamesShareTheTexts)
{
    TBIFF8Stream wb(3, 2);
    TBIFF8Font f;
    wb.SetSheetName(QStringLiteral("Основные данные"));
    wb.SetCell(0, 0, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("общий текст")));
    wb.SetCell(2, 1, 0, 0, &f, TBIFF8Value::fromNumber(1.5));
    EXPECT_EQ(wb.AddSheet(5, 40, QStringLiteral("Схема")), 1);
    EXPECT_EQ(wb.ColCount(), 5);
    wb.SetCell(4, 39, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("общий текст")));
    wb.AddMergedCells({0, 1, 0, 3});
    // The limit is that of the current sheet: with 5 columns the valid indexes are 0 to 4.
    EXPECT_THROW(wb.SetCell(5, 0, 0, 0, &f, TBIFF8Value::fromNumber(1)), EInvalidArgument);  // past its columns
    EXPECT_EQ(wb.AddSheet(2, 300, QStringLiteral("Sheet three")), 2);
    wb.SetCell(1, 299, 0, 0, &f, TBIFF8Value::fromNumber(7));
    EXPECT_EQ(wb.SheetCount(), 3);
    EXPECT_EQ(wb.SST().Count(), 1);  // one text, shared by the sheets

    const QJsonObject book = roundTrip(wb);
    const QJsonArray sheets = book.value("sheets").toArray();
    // The sheets are taken by index next, so a wrong count ends the test here.
    ASSERT_EQ(sheets.size(), 3);
    const QJsonObject first = sheets.at(0).toObject(), second = sheets.at(1).toObject(),
                      third = sheets.at(2).toObject();
    EXPECT_EQ(first.value("name").toString(), QStringLiteral("Основные данные"));
    EXPECT_EQ(second.value("name").toString(), QStringLiteral("Схема"));
    EXPECT_EQ(third.value("name").toString(), QStringLiteral("Sheet three"));
    EXPECT_EQ(dumpedCell(first, 0, 0).value("value").toString(), QStringLiteral("общий текст"));
    EXPECT_EQ(dumpedCell(first, 1, 2).value("value").toDouble(), 1.5);
    EXPECT_EQ(second.value("nrows").toInt(), 40);
    EXPECT_EQ(dumpedCell(second, 39, 4).value("value").toString(), QStringLiteral("общий текст"));
    // The merge was added while the second sheet was current, so it must appear there and not on
    // the first.
    EXPECT_EQ(second.value("merged").toArray().size(), 1);
    EXPECT_TRUE(first.value("merged").toArray().isEmpty());
    EXPECT_EQ(third.value("nrows").toInt(), 300);
    EXPECT_EQ(dumpedCell(third, 299, 1).value("value").toDouble(), 7);

    // LibreOffice opens it (its CSV export reads the first worksheet).
    if (libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Texts are quoted in the export and numbers are not; the empty cells of the 3 by 2 sheet
    // leave the bare commas.
    EXPECT_EQ(libreOfficeCsv(lastPath), QStringList({QStringLiteral("\"общий текст\",,"), QStringLiteral(",,1.5")}));
}

TEST_F(WorkbookTest, PageSetupAndBreaksReachTheWorkbook)
{
    TBIFF8Stream wb(2, 300);
    TPageSetup setup;
    setup.SetParams(8, 90, 2, 1, 0, 0, 3);
    wb.SetPageSetup(&setup);
    THorizontalPageBreaks h;
    // Each break gives its position and the span it crosses: a row break runs over columns 0 to
    // 255, a column break over rows 0 to 65535, the full extent of a BIFF8 sheet.
    h.Add({100, 0, 255});
    h.Add({200, 0, 255});
    TVerticalPageBreaks v;
    v.Add({1, 0, 65535});
    wb.SetPageBreaks(&h, &v);
    TBIFF8Font f;
    for (int r = 0; r < 300; ++r)
        wb.SetCell(0, r, 0, 0, &f, TBIFF8Value::fromNumber(r));
    const QByteArray stream = wb.SaveToBytes();
    // Comparing with ToBytes shows that the break records reach the stream unchanged; it does not
    // check their layout.
    EXPECT_TRUE(stream.contains(h.ToBytes()));
    EXPECT_TRUE(stream.contains(v.ToBytes()));
    // The setup record is spelled out by hand: number 0x00A1, length 0x0022 or 34 bytes, then the
    // first six parameters as 16-bit values, low byte first, so 90 appears as 5a00. The seventh
    // parameter is not compared.
    EXPECT_TRUE(stream.contains(QByteArray::fromHex("a1002200"
                                                    "0800"
                                                    "5a00"
                                                    "0200"
                                                    "0100"
                                                    "0000"
                                                    "0000")));
    const QJsonObject s = sheet(roundTrip(wb));
    EXPECT_EQ(s.value("nrows").toInt(), 300);
    EXPECT_EQ(dumpedCell(s, 299, 0).value("value").toDouble(), 299.0);
}

TEST_F(WorkbookTest, LibreOfficeReadsTheSameValues)
{
    // LibreOffice is required here, not optional, because all checks in this test depend on it.
    ASSERT_FALSE(libreOffice().isEmpty()) << "LibreOffice (soffice) is required";
    TBIFF8Stream wb(3, 3);
    TBIFF8Font f;
    f.Name = QStringLiteral("Arial");
    wb.SetCell(0, 0, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("Мост")));
    wb.SetCell(1, 0, 0, 0, &f, TBIFF8Value::fromNumber(12.5));
    wb.SetCell(2, 0, 0, 0, &f, TBIFF8Value::fromText(QString(6000, QLatin1Char('x'))));
    wb.SetCell(0, 1, 0, 0, &f, TBIFF8Value::fromNumber(7));
    wb.SetCell(1, 1, 0, 0, &f, TBIFF8Value::empty());
    wb.SetCell(2, 1, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("Мост")));
    wb.SetCell(0, 2, 0, 0, &f, TBIFF8Value::fromText(QStringLiteral("a,b")));
    wb.AddMergedCells({2, 2, 0, 2});
    const QString path = dir.filePath(QStringLiteral("lo.xls"));
    wb.SaveToFile(path);
    const QStringList csv = libreOfficeCsv(path);
    // The lines are indexed next, so the count must be right. On failure the first 500 characters
    // show what was exported.
    ASSERT_EQ(csv.size(), 3) << csv.join(QLatin1Char('|')).left(500).toStdString();
    EXPECT_EQ(csv[0], QStringLiteral("\"Мост\",12.5,\"") + QString(6000, QLatin1Char('x')) + QStringLiteral("\""));
    EXPECT_EQ(csv[1], QStringLiteral("7,,\"Мост\""));
    // Row 2 is merged across its three columns. The text stays in the first, its comma kept inside
    // the quotes, and the covered cells export as empty.
    EXPECT_EQ(csv[2], QStringLiteral("\"a,b\",,"));
}
