// A statement as it prints: the workbook of a document record read back by xlrd (font 0,
// column widths, number formats, dates, margins, the fit flag) and printed to PDF by
// LibreOffice (page count, orientation, amounts with their decimals).
#include "platform/datetime.h"
#include "test_workbook_reader.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

constexpr int XL_CELL_NUMBER = 2;
// Dates are stored as plain numbers in the file; xlrd reports this type when the cell's number
// format is a date format.
constexpr int XL_CELL_DATE = 3;
constexpr int kCols = 10;
constexpr int kRows = 22;  // title, header, 20 lines

struct TitleFont {
    const char* name;
    int size;
    bool bold;
};

// A statement: a title over all columns in TitleFont at A1, a header row, then lines
// with a number, a name, a date and amounts in several formats. 1,540 pixels wide:
// two landscape pages at full scale, one when fitted to the page width.
QByteArray statement(const TitleFont& title)
{
    TXLSheet sheet;
    // The axis is 0 for columns and 1 for rows. SetCount takes it first, while SetSize takes it
    // second, after the index.
    sheet.SetCount(0, kCols);
    sheet.SetCount(1, kRows);
    sheet.SetSize(0, 0, 40);
    sheet.SetSize(1, 0, 300);
    // Together the widths are 40 + 300 + 8 * 150 = 1540 pixels. The tests on column widths and
    // page counts depend on these numbers.
    for (int c = 2; c < kCols; ++c)
        sheet.SetSize(c, 0, 150);
    sheet.SetSize(0, 1, 40);
    sheet.SetSize(1, 1, 30);
    for (int r = 2; r < kRows; ++r)
        sheet.SetSize(r, 1, 20);

    TXLCell* t = sheet.GetCell(0, 0);
    t->SetAsString(QStringLiteral("Ведомость сооружений"));
    TXLFont f;
    f.SetName(QString::fromUtf8(title.name));
    f.SetSize(title.size);
    f.SetStyle(title.bold ? TFontStyles{fsBold} : TFontStyles{});
    // The font is set on the title cell alone, so the sheet's base font stays as it was; the font
    // 0 checks rely on that.
    t->SetFont(f);
    t->SetWidth(kCols);

    const char* headers[kCols] = {"№",    "Сооружение", "Дата",    "Сумма", "Итого",
                                  "Доля", "Кол-во",     "Разница", "Прим.", "Код"};
    for (int c = 0; c < kCols; ++c)
        sheet.GetCell(c, 1)->SetAsString(QString::fromUtf8(headers[c]));
    for (int r = 2; r < kRows; ++r) {
        // Lines are numbered from 1 at row 2, so they run from 1 to 20. The number also serves as
        // the day in March, which keeps the dates valid.
        const int line = r - 1;
        // Creates a cell of the given class and sets its format, then returns it so that the
        // caller can store the value with the setter for that type.
        auto number = [&](const TXLCellClass* cls, int col, const char* format) {
            TXLCell* cell = sheet.CreateCell(cls, col, r);
            cell->SetFormat(QString::fromUtf8(format));
            return cell;
        };
        number(TXLCInteger::StaticClass(), 0, "")->SetAsInteger(line);
        sheet.GetCell(1, r)->SetAsString(QStringLiteral("Мост через реку %1").arg(line));
        number(TXLCDateTime::StaticClass(), 2, "dd.mm.yyyy")->SetAsDateTime(EncodeDate(2024, 3, line));
        // The first line gets 12.5, which prints with two decimals just when the format is
        // applied; the others are multiples of 100.
        number(TXLCDouble::StaticClass(), 3, "0.00")->SetAsFloat(line == 1 ? 12.5 : line * 100);
        number(TXLCDouble::StaticClass(), 4, "#,##0.00")->SetAsFloat(1234.5 * line);
        number(TXLCDouble::StaticClass(), 5, "0%")->SetAsFloat(0.25);
        number(TXLCInteger::StaticClass(), 6, "0")->SetAsInteger(line * 3);
        number(TXLCDouble::StaticClass(), 7, "0.00;(0.00)")->SetAsFloat(-7.25);
        sheet.GetCell(8, r)->SetAsString(QStringLiteral("прим."));
        // A number stored as text, to show how the export treats it: it is expected back as a
        // number in the General format.
        sheet.GetCell(9, r)->SetAsString(QStringLiteral("%1").arg(line));
    }
    return XLSaveSheet(sheet);
}

// The page setup of a statement: A4 landscape, margins 20/10/10/10 mm; fitted to one page
// wide when Fit, else at full scale.
QByteArray pageSetup(bool fit)
{
    TDocumentPageSetup p;
    p.PaperSize = 9;
    p.ScalePercent = 100;
    p.OPTIONS = 0;
    // 0xFFFF means that no page count is set. With a width of 1 and the height left open, the
    // sheet is shrunk to one page across and may run to as many pages down as it needs.
    p.FitPageCountW = fit ? 1 : 0xFFFF;
    p.FitPageCountH = 0xFFFF;
    p.LeftMargin = 20;
    p.RightMargin = 10;
    p.TopMargin = 10;
    p.BottomMargin = 10;
    return p.toBytes();
}

class WorkbookPrintTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(pythonWithXlrd().isEmpty()) << "python3-xlrd is required"; }

    QString write(const TitleFont& title, bool fit)
    {
        const QString path = dir.filePath(QStringLiteral("statement%1.xls").arg(++n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The export starts from the saved record bytes, not from the live sheet, so saving and
        // loading the sheet are part of what is tested.
        f.write(XLRecordToWorkbook(statement(title), pageSetup(fit), {}, {}));
        return path;
    }
    static QJsonObject read(const QString& path)
    {
        const QJsonObject r = dumpWorkbook(path);
        EXPECT_FALSE(r.contains("error")) << r.value("error").toString().toStdString();
        EXPECT_TRUE(r.value("warnings").toArray().isEmpty())
            << QJsonDocument(r.value("warnings").toArray()).toJson().toStdString();
        return r;
    }
    static QJsonObject sheetOf(const QJsonObject& book) { return book.value("sheets").toArray().at(0).toObject(); }

    QTemporaryDir dir;
    int n = 0;
};

// The small title matches the base font, and the large one differs in name, size and weight, so an
// influence of the title on the rest of the workbook would show as a difference between the two.
const TitleFont kSmallTitle{"Arial", 8, false};
const TitleFont kLargeTitle{"Times New Roman", 14, true};

}  // namespace

// Column widths in a workbook are measured in characters of font 0. If the title's font took that
// place, all columns would change width with it.
TEST_F(WorkbookPrintTest, WidthsAndFontZeroDoNotDependOnTheTitle)
{
    const QJsonObject small = read(write(kSmallTitle, true)), large = read(write(kLargeTitle, true));
    for (const QJsonObject& book : {small, large}) {
        const QJsonObject font0 = book.value("fonts").toArray().at(0).toObject();
        EXPECT_EQ(font0.value("name").toString(), QStringLiteral("Arial")) << "the sheet's base font";
        // 160 twentieths of a point is size 8, and weight 400 is regular.
        EXPECT_EQ(font0.value("height").toInt(), 160);
        EXPECT_EQ(font0.value("weight").toInt(), 400);
    }
    const QJsonObject widths = sheetOf(large).value("colwidths").toObject();
    EXPECT_EQ(widths, sheetOf(small).value("colwidths").toObject());
    // Widths drop the remainder before scaling: 40 / 7 is 5, giving 1450; 300 / 7 is 42, giving
    // 12180; 150 / 7 is 21, giving 6090.
    EXPECT_EQ(widths.value("0").toInt(), (40 / 7) * 290);
    EXPECT_EQ(widths.value("1").toInt(), (300 / 7) * 290);
    EXPECT_EQ(widths.value("9").toInt(), (150 / 7) * 290);
    EXPECT_EQ(sheetOf(large).value("defcolwidth").toInt(), 9) << "60 pixels";
    // Code page 1200 stands for UTF-16, in which BIFF8 stores its texts.
    EXPECT_EQ(large.value("codepage").toInt(), 1200);

    // The title keeps its own font.
    const QJsonObject s = sheetOf(large);
    const int xf = dumpedCell(s, 0, 0).value("xf").toInt();
    const int font = large.value("xfs").toArray().at(xf).toObject().value("font").toInt();
    EXPECT_EQ(large.value("fonts").toArray().at(font).toObject().value("name").toString(),
              QStringLiteral("Times New Roman"));
    EXPECT_EQ(large.value("fonts").toArray().at(font).toObject().value("weight").toInt(), 700);
}

TEST_F(WorkbookPrintTest, NumberFormatsDatesMarginsAndFit)
{
    const QJsonObject book = read(write(kLargeTitle, true));
    const QJsonObject s = sheetOf(book);
    const QJsonArray xfs = book.value("xfs").toArray();
    struct Expect {
        int col;
        int ctype;
        double value;
        const char* format;
    };
    // The first line of the statement, at row 2. Columns 1 and 8 hold plain words and are left
    // out.
    const Expect line1[] = {
        {0, XL_CELL_NUMBER, 1, "General"},
        {2, XL_CELL_DATE, EncodeDate(2024, 3, 1), "dd\".\"mm\".\"yyyy"},
        {3, XL_CELL_NUMBER, 12.5, "0.00"},
        {4, XL_CELL_NUMBER, 1234.5, "#,##0.00"},
        {5, XL_CELL_NUMBER, 0.25, "0%"},
        {6, XL_CELL_NUMBER, 3, "0"},
        {7, XL_CELL_NUMBER, -7.25, "0.00;(0.00)"},
        {9, XL_CELL_NUMBER, 1, "General"},  // a numeric text stays a General number
    };
    for (const Expect& e : line1) {
        const QJsonObject cell = dumpedCell(s, 2, e.col);
        EXPECT_EQ(cell.value("ctype").toInt(), e.ctype) << e.col;
        // The date is compared as a number: 1 March 2024 is 45352 both in EncodeDate's count of
        // days and in the workbook's, so it needs no shift.
        EXPECT_DOUBLE_EQ(cell.value("value").toDouble(), e.value) << e.col;
        EXPECT_EQ(xfs.at(cell.value("xf").toInt()).toObject().value("format").toString(), QString::fromUtf8(e.format))
            << e.col;
    }

    const QJsonObject page = book.value("page").toObject();
    const QJsonObject margins = page.value("margins").toObject();
    // The setup gives margins in millimetres and the workbook stores inches, so 20 mm reads as
    // about 0.787.
    EXPECT_NEAR(margins.value("left").toDouble(), 20 / 25.4, 1e-9);
    EXPECT_NEAR(margins.value("right").toDouble(), 10 / 25.4, 1e-9);
    EXPECT_NEAR(margins.value("top").toDouble(), 10 / 25.4, 1e-9);
    EXPECT_NEAR(margins.value("bottom").toDouble(), 10 / 25.4, 1e-9);
    // This bit decides whether the page counts or the scale apply. A fit width of 1 has no effect
    // without it, so the bit and the count are both checked.
    EXPECT_EQ(page.value("wsbool").toInt() & 0x0100, 0x0100) << "fit to page";
    EXPECT_EQ(page.value("setup").toObject().value("fitwidth").toInt(), 1);
    EXPECT_EQ(page.value("setup").toObject().value("options").toInt(), 0) << "landscape";

    // Without fitting the bit must be clear, and the scale of 100 is what counts.
    const QJsonObject unfitted = read(write(kLargeTitle, false)).value("page").toObject();
    EXPECT_EQ(unfitted.value("wsbool").toInt() & 0x0100, 0) << "printed at its scale";
    EXPECT_EQ(unfitted.value("setup").toObject().value("scale").toInt(), 100);
}

TEST_F(WorkbookPrintTest, LibreOfficePrintsTheStatementAsLaidOut)
{
    ASSERT_FALSE(libreOffice().isEmpty()) << "LibreOffice (soffice) is required";
    const PrintedWorkbook fitted = libreOfficePdf(write(kLargeTitle, true));
    // A failed conversion gives no pages, so this check comes first and shows the converter's
    // error.
    ASSERT_GT(fitted.pages, 0) << fitted.error.toStdString();
    EXPECT_EQ(fitted.pages, 1) << "one page wide, and the lines fit its height";
    EXPECT_GT(fitted.pageWidth, fitted.pageHeight) << "landscape";
    // The decimal separator depends on LibreOffice's locale, so both forms are accepted here and
    // for the negative amount.
    EXPECT_TRUE(fitted.text.contains(QStringLiteral("12,50")) || fitted.text.contains(QStringLiteral("12.50")))
        << fitted.text.left(2000).toStdString();
    EXPECT_TRUE(fitted.text.contains(QStringLiteral("(7,25)")) || fitted.text.contains(QStringLiteral("(7.25)")));
    EXPECT_TRUE(fitted.text.contains(QStringLiteral("05.03.2024")));
    EXPECT_TRUE(fitted.text.contains(QStringLiteral("Ведомость сооружений")));

    // At full scale the statement takes two pages across, whatever font its title has.
    for (const TitleFont& title : {kSmallTitle, kLargeTitle}) {
        const PrintedWorkbook full = libreOfficePdf(write(title, false));
        // At 96 pixels per inch the 1,540 pixels are about 407 mm, while A4 landscape leaves 297 -
        // 20 - 10 = 267 mm, so two pages are needed across. A third would mean wider columns or
        // lines running past the page height.
        EXPECT_EQ(full.pages, 2) << title.name << " " << full.error.toStdString();
    }
}
