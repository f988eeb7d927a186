// The stored sheet: component stream with "XLData", byte for byte against golden files
// (tests/xlsheet/data/*.xlf), the layout rules of the stored form, and broken input.
//
// ZUVO_WRITE_GOLDEN=1 rewrites the golden files from the builders below (review the
// difference before committing it).
#include "platform/binary_io.h"
#include "platform/component_stream.h"
#include "platform/compress.h"
#include "xlsheet/xl_chart.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

namespace {

// Reading and rewriting use the same path in the source tree, so a rewritten golden file replaces
// the one the next run compares with.
QString goldenPath(const char* name)
{
    return qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/tests/xlsheet/data/") + QString::fromLatin1(name);
}

// A file that cannot be opened gives an empty array, which callers have to test for, since no
// golden file is empty.
QByteArray readGolden(const char* name)
{
    QFile f(goldenPath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Reads the four bytes at an offset as a little-endian integer, the form in which lengths and
// class codes stand in the stored sheet.
int32_t le32(const QByteArray& b, qsizetype at)
{
    BinaryReader r(b, at);
    return r.i32();
}

// Column before row, as in the sheet's own calls.
TXLCell* cellOf(TXLSheet& s, const TXLCellClass* cls, int col, int row)
{
    return s.CreateCell(cls, col, row);
}

// One stored sheet: build fills a new sheet, check looks at the sheet loaded from the file. Both
// are needed, since equal bytes alone would not show that the reader gives the values back.
struct Golden {
    const char* file;
    std::function<void(TXLSheet&)> build;
    std::function<void(TXLSheet&)> check;
};

// The list is made on the first call and shared. A new entry needs its golden file in the data
// folder, or GoldenSheetsByteForByte stops at it with "missing golden file".
const std::vector<Golden>& goldens()
{
    static const std::vector<Golden> all = {
        {"sheet_empty.xlf", [](TXLSheet&) {},
         [](TXLSheet& s) {
             // Later layouts rely on these defaults: five columns, five rows and no cells.
             EXPECT_EQ(s.ColCount(), 5);
             EXPECT_EQ(s.RowCount(), 5);
             EXPECT_EQ(s.Section(sClient)->CellCount(), 0);
         }},
        {"sheet_string.xlf",
         [](TXLSheet& s) {
             s.GetCell(2, 3)->SetAsString(QStringLiteral("ab"));
             s.GetCell(0, 0)->SetAsString(QStringLiteral("Мост через р. Обь"));
             // Index -1 addresses the titles: row -1 is the title row, column -1 the title column,
             // and (-1, -1) the corner where they meet. This entry has cells in each of those
             // areas and in the client area.
             s.GetCell(1, -1)->SetAsString(QStringLiteral("Заголовок"));
             s.GetCell(-1, 0)->SetAsString(QStringLiteral("1"));
             s.GetCell(-1, -1)->SetAsString(QStringLiteral("№"));
         },
         [](TXLSheet& s) {
             EXPECT_EQ(s.GetCellAsString(2, 3), QStringLiteral("ab"));
             EXPECT_EQ(s.GetCellAsString(0, 0), QStringLiteral("Мост через р. Обь"));
             EXPECT_EQ(s.GetCellAsString(1, -1), QStringLiteral("Заголовок"));
             EXPECT_EQ(s.GetCellAsString(-1, 0), QStringLiteral("1"));
             EXPECT_EQ(s.GetCellAsString(-1, -1), QStringLiteral("№"));
             // GetCell made this cell without being told a class, and TXLCString is the one it
             // gets.
             EXPECT_EQ(s.FindCell(2, 3)->GetCellClass(), TXLCString::StaticClass());
         }},
        {"sheet_strings.xlf",
         [](TXLSheet& s) {
             TXLCell* c = cellOf(s, TXLCStrings::StaticClass(), 1, 1);
             c->SetAsString(QStringLiteral("A\r\nБ\r\n"));
             // On this class the integer is the index of the chosen line, counted from 0, so 1
             // picks the second line, "Б", as the displayed text, while GetAsString still gives
             // the whole list.
             c->SetAsInteger(1);
         },
         [](TXLSheet& s) {
             TXLCell* c = s.FindCell(1, 1);
             ASSERT_EQ(c->GetCellClass(), TXLCStrings::StaticClass());
             EXPECT_EQ(c->GetAsInteger(), 1);
             EXPECT_EQ(c->GetAsString(), QStringLiteral("A\r\nБ\r\n"));
             EXPECT_EQ(c->GetDisplayText(), QStringLiteral("Б"));
         }},
        {"sheet_integer.xlf",
         [](TXLSheet& s) {
             TXLCell* c = cellOf(s, TXLCInteger::StaticClass(), 0, 0);
             c->SetAsInteger(-42);
             c->SetFormat(QStringLiteral("0|spin"));
         },
         [](TXLSheet& s) {
             TXLCell* c = s.FindCell(0, 0);
             ASSERT_EQ(c->GetCellClass(), TXLCInteger::StaticClass());
             EXPECT_EQ(c->GetAsInteger(), -42);
             EXPECT_EQ(c->GetFormat(), QStringLiteral("0|spin"));
         }},
        {"sheet_double.xlf",
         [](TXLSheet& s) {
             TXLCell* a = cellOf(s, TXLCDouble::StaticClass(), 0, 0);
             // 2.5 and -1234.125 have exact binary forms, so the loaded values can be compared
             // with EXPECT_EQ.
             a->SetAsFloat(2.5);
             a->SetFormat(QStringLiteral("0.00"));
             TXLCell* b = cellOf(s, TXLCDouble::StaticClass(), 1, 0);
             b->SetAsFloat(-1234.125);
             b->SetFormat(QStringLiteral("#,##"));
         },
         [](TXLSheet& s) {
             EXPECT_EQ(s.GetCellAsFloat(0, 0), 2.5);
             EXPECT_EQ(s.FindCell(0, 0)->GetFormat(), QStringLiteral("0.00"));
             EXPECT_EQ(s.GetCellAsFloat(1, 0), -1234.125);
             EXPECT_EQ(s.FindCell(1, 0)->GetFormat(), QStringLiteral("#,##"));
         }},
        {"sheet_currency.xlf",
         [](TXLSheet& s) { cellOf(s, TXLCCurrency::StaticClass(), 4, 4)->SetAsCurrency(Currency{12345678}); },
         [](TXLSheet& s) {
             ASSERT_EQ(s.FindCell(4, 4)->GetCellClass(), TXLCCurrency::StaticClass());
             // The raw integer is compared, so that no rounding on the way through a
             // floating-point number can hide a changed digit.
             EXPECT_EQ(s.FindCell(4, 4)->GetAsCurrency().raw, 12345678);
         }},
        {"sheet_datetime.xlf",
         [](TXLSheet& s) {
             TXLCell* c = cellOf(s, TXLCDateTime::StaticClass(), 0, 1);
             c->SetAsDateTime(45000.25);
             c->SetFormat(QStringLiteral("dd.mm.yyyy"));
         },
         [](TXLSheet& s) {
             TXLCell* c = s.FindCell(0, 1);
             ASSERT_EQ(c->GetCellClass(), TXLCDateTime::StaticClass());
             EXPECT_EQ(c->GetAsDateTime(), 45000.25);
             // This format is stored by its index, not as the text that was set, and reads back in
             // capitals.
             EXPECT_EQ(c->GetFormat(), QStringLiteral("DD.MM.YYYY"));
         }},
        {"sheet_boolean.xlf",
         [](TXLSheet& s) {
             TXLCell* c = cellOf(s, TXLCBoolean::StaticClass(), 3, 2);
             c->SetAsBoolean(true);
             c->SetFormat(QStringLiteral("Да;Нет"));
         },
         [](TXLSheet& s) {
             TXLCell* c = s.FindCell(3, 2);
             ASSERT_EQ(c->GetCellClass(), TXLCBoolean::StaticClass());
             EXPECT_TRUE(c->GetAsBoolean());
             // The format holds the words for true and false, parted by a semicolon; a true value
             // shows the first.
             EXPECT_EQ(c->GetDisplayText(), QStringLiteral("Да"));
         }},
        {"sheet_picture.xlf",
         [](TXLSheet& s) {
             QImage img(2, 2, QImage::Format_RGB32);
             img.fill(qRgb(10, 200, 30));
             auto* c = static_cast<TXLCPicture*>(cellOf(s, TXLCPicture::StaticClass(), 1, 2));
             c->Picture().SetImage(img);
             // The cell is created and left without an image, so the stored form of an empty
             // picture is covered next to a real one.
             static_cast<TXLCPicture*>(cellOf(s, TXLCPicture::StaticClass(), 2, 2));  // no picture
         },
         [](TXLSheet& s) {
             auto* c = static_cast<TXLCPicture*>(s.FindCell(1, 2));
             ASSERT_EQ(c->GetCellClass(), TXLCPicture::StaticClass());
             EXPECT_EQ(c->Picture().GraphicClass(), QStringLiteral("TBitmap"));
             EXPECT_EQ(c->Picture().Image().pixel(1, 1), qRgb(10, 200, 30));
             EXPECT_TRUE(static_cast<TXLCPicture*>(s.FindCell(2, 2))->Picture().IsEmpty());
         }},
        {"sheet_url.xlf",
         [](TXLSheet& s) {
             cellOf(s, TXLCUrl::StaticClass(), 0, 4)->SetAsString(QStringLiteral("http://example.org/a"));
         },
         [](TXLSheet& s) {
             ASSERT_EQ(s.FindCell(0, 4)->GetCellClass(), TXLCUrl::StaticClass());
             EXPECT_EQ(s.GetCellAsString(0, 4), QStringLiteral("http://example.org/a"));
         }},
        {"sheet_chart.xlf",
         [](TXLSheet& s) {
             auto* c = static_cast<TXLCChart*>(s.CreateCell(TXLCChart::StaticClass(), 1, 1));
             TXLChart& chart = c->Chart();
             chart.Title = QStringLiteral("Категории мостов");
             chart.LabelField = QStringLiteral("NAME");
             chart.Series.resize(2);
             chart.Series[0].Kind = TXLSeriesKind::Bar;
             chart.Series[0].Add(12, QStringLiteral("1"));
             chart.Series[0].Add(30, QStringLiteral("2"));
             chart.Series[1].Kind = TXLSeriesKind::Line;
             chart.Series[1].AddXY(0.5, -1, QString(), XLRGB(0, 128, 0));
         },
         [](TXLSheet& s) {
             auto* c = dynamic_cast<TXLCChart*>(s.FindCell(1, 1));
             // A cell of another class, or none, gives a null pointer here and ends the check,
             // instead of being read as a chart.
             ASSERT_NE(c, nullptr);
             const TXLChart& chart = c->Chart();
             EXPECT_EQ(chart.Title, QStringLiteral("Категории мостов"));
             ASSERT_EQ(chart.Series.size(), 2u);
             EXPECT_EQ(chart.Series[0].Points[1].Y, 30);
             EXPECT_EQ(chart.Series[0].Points[1].Label, QStringLiteral("2"));
             EXPECT_EQ(chart.Series[1].Points[0].Color, XLRGB(0, 128, 0));
         }},
        {"sheet_formatted.xlf",
         [](TXLSheet& s) {
             s.Name = QStringLiteral("ListSheet");
             s.Title = QStringLiteral("Ведомость мостов");
             s.Left = 8;
             s.Top = 16;
             s.PrintLeftMargin = 20;
             s.PrintGridLines = true;
             s.SetCount(0, 10);
             // The first argument is the axis, 0 for columns and 1 for rows: 10 columns by 200
             // rows, with two title rows added by SetTitleCount.
             s.SetCount(1, 200);
             s.SetTitleCount(1, 2);
             s.SetSize(0, 0, 100);
             s.SetSize(3, 0, 7);
             s.SetSize(150, 1, 30);
             // Negative indexes size the titles: column -1 becomes 25 wide, and row -2, the upper
             // of the two title rows, 40 high.
             s.SetSize(-1, 0, 25);
             s.SetSize(-2, 1, 40);
             TXLCell* head = s.GetCell(0, -2);
             head->SetAsString(QStringLiteral("Шапка"));
             head->SetWidth(3);
             TXLCell* c = s.GetCell(1, 1);
             c->SetAsString(QStringLiteral("Жирный"));
             TXLFont f;
             f.SetName(QStringLiteral("Times New Roman"));
             f.SetSize(12);
             f.SetCharset(RUSSIAN_CHARSET);
             f.SetStyle(TFontStyles{fsBold, fsItalic});
             c->SetFont(f);
             c->SetColor(0x00C0FFFF);
             c->SetBorder(sLeft, MakeXLBorder(clBlack, 1));
             c->SetBorder(sBottom, MakeXLBorder(clBlack, 2));
             c->SetHorzAlign(haCenter);
             c->SetHint(QStringLiteral("подсказка"));
             // The merged area starts at column 2, row 5 and covers columns 2 to 4 of rows 5 and
             // 6. The check asks for (3, 6), a position inside it, and expects the same cell back.
             TXLCell* m = s.GetCell(2, 5);
             m->SetAsString(QStringLiteral("объединено"));
             m->SetWidth(3);
             m->SetHeight(2);
             // The last position of a sheet of 10 by 200, so an index range one short would lose
             // it.
             s.GetCell(9, 199)->SetAsString(QStringLiteral("последняя"));
         },
         [](TXLSheet& s) {
             EXPECT_EQ(s.Name, QStringLiteral("ListSheet"));
             EXPECT_EQ(s.Title, QStringLiteral("Ведомость мостов"));
             EXPECT_EQ(s.Left, 8);
             EXPECT_EQ(s.Top, 16);
             EXPECT_EQ(s.PrintLeftMargin, 20);
             EXPECT_TRUE(s.PrintGridLines);
             EXPECT_EQ(s.ColCount(), 10);
             EXPECT_EQ(s.RowCount(), 200);
             EXPECT_EQ(s.TitleRows(), 2);
             EXPECT_EQ(s.GetSize(0, 0), 100);
             EXPECT_EQ(s.GetSize(3, 0), 7);
             // Column 1 was never sized, so it keeps the default of 60 while its neighbours 0 and
             // 3 carry stored sizes.
             EXPECT_EQ(s.GetSize(1, 0), 60);
             EXPECT_EQ(s.GetSize(150, 1), 30);
             EXPECT_EQ(s.GetSize(-1, 0), 25);
             EXPECT_EQ(s.GetSize(-2, 1), 40);
             EXPECT_EQ(s.GetCell(0, -2)->GetWidth(), 3);
             TXLCell* c = s.FindCell(1, 1);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->GetFont().GetName(), QStringLiteral("Times New Roman"));
             EXPECT_EQ(c->GetFont().GetSize(), 12);
             EXPECT_EQ(c->GetFont().GetCharset(), RUSSIAN_CHARSET);
             EXPECT_TRUE(c->GetFont().IsBold());
             EXPECT_EQ(c->GetColor(), TColor(0x00C0FFFF));
             EXPECT_EQ(c->GetBorder(sLeft).Width, 1);
             EXPECT_EQ(c->GetBorder(sBottom).Width, 2);
             EXPECT_EQ(c->GetHorzAlign(), haCenter);
             EXPECT_EQ(c->GetHint(), QStringLiteral("подсказка"));
             TXLCell* m = s.FindCell(3, 6);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->GetAsString(), QStringLiteral("объединено"));
             EXPECT_EQ(m->GetWidth(), 3);
             EXPECT_EQ(m->GetHeight(), 2);
             EXPECT_EQ(s.GetCellAsString(9, 199), QStringLiteral("последняя"));
         }},
    };
    return all;
}

class XLDataTest : public ::testing::Test { };

// The tests that pack ahead do it on four pack threads (whatever the machine has) and
// with pieces of 16 KB, so that a sheet of a few thousand rows makes dozens of them.
constexpr qint64 kAheadPiece = 16 * 1024;
class FourPackThreads {
public:
    // The count in force is read by the initialiser, before the body sets four.
    FourPackThreads() : threads_(packThreads()) { setPackThreads(4); }
    ~FourPackThreads() { setPackThreads(threads_); }
    // A copy would put the thread count back a second time when it is destroyed, perhaps in the
    // middle of another test, so copying is ruled out.
    FourPackThreads(const FourPackThreads&) = delete;
    FourPackThreads& operator=(const FourPackThreads&) = delete;

private:
    int threads_;
};

}  // namespace

// Each sheet is built and compared with its file, then the file is loaded, checked and written
// again. The last step catches anything the reader drops that the checks do not ask for.
TEST_F(XLDataTest, GoldenSheetsByteForByte)
{
    const bool write = qEnvironmentVariableIntValue("ZUVO_WRITE_GOLDEN") == 1;
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(g.file);
        TXLSheet sheet;
        g.build(sheet);
        const QByteArray bytes = XLSaveSheet(sheet);
        EXPECT_FALSE(sheet.Modified());
        // Rewriting happens before the file is read, so in such a run the comparison that follows
        // is with the bytes just written and shows nothing about the former file.
        if (write) {
            QFile f(goldenPath(g.file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QByteArray golden = readGolden(g.file);
        ASSERT_FALSE(golden.isEmpty()) << "missing golden file";
        // Compared as hex, so that a failure prints readable text and not raw bytes.
        EXPECT_EQ(bytes.toHex(), golden.toHex());

        TXLSheet loaded;
        XLLoadSheet(loaded, golden);
        g.check(loaded);
        // Loading must not mark the sheet as changed, although it fills cells through the reader.
        EXPECT_FALSE(loaded.Modified());
        EXPECT_EQ(XLSaveSheet(loaded).toHex(), golden.toHex()) << "read and written again";
    }
}

// The stream is written in one buffer, "XLData" in place: the same bytes as the
// component writer gives for the sheet's node with its "XLData" made apart, for a new
// sheet, one with a title and a sheet whose "XLData" runs to megabytes (the buffer grown
// many times under it); and the same through SaveToStream.
TEST_F(XLDataTest, StoredInOneBufferAsTheNodeWrittenWhole)
{
    struct Case {
        const char* what;
        std::function<void(TXLSheet&)> build;
        qsizetype atLeast = 0;  // bytes of the stream
    };
    const Case cases[] = {
        {"new", [](TXLSheet&) {}},
        {"title and designer position",
         [](TXLSheet& s) {
             s.Title = QStringLiteral("Ведомость");
             s.Left = 12;
             s.Top = 34;
             s.SetCount(0, 4);
             s.SetCount(1, 4);
             s.GetCell(2, 3)->SetAsString(QStringLiteral("текст"));
         }},
        {"megabytes of cells",
         [](TXLSheet& s) {
             // 8 columns by 6000 rows make 48,000 text cells; atLeast then confirms that the
             // stream really reached the megabyte this case is about.
             s.SetCount(0, 8);
             s.SetCount(1, 6000);
             for (int r = 0; r < 6000; ++r)
                 for (int c = 0; c < 8; ++c)
                     s.GetCell(c, r)->SetAsString(QStringLiteral("ячейка %1 строки %2").arg(c).arg(r));
         },
         1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSheet sheet;
        c.build(sheet);
        const QByteArray stored = XLSaveSheet(sheet);
        EXPECT_GE(stored.size(), c.atLeast);
        const QByteArray data = XLSaveXLData(sheet);
        ComponentNode node = readComponentStream(stored);
        // Fatal, because the last property is replaced further down; with another one there the
        // comparison would mean nothing.
        ASSERT_EQ(node.properties.back().name, QByteArray("XLData"));
        EXPECT_EQ(node.properties.back().value.toBinary(), data);
        // The data saved on its own is put into the node, so the stream written from it is made
        // from separate parts and not copied from the one under test.
        node.properties.back().value = ComponentValue::binary(data);
        QByteArray whole;
        BinaryWriter out(whole);
        writeComponentStream(out, node);
        EXPECT_EQ(stored, whole);
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        sheet.SaveToStream(stream);
        EXPECT_EQ(stream.data(), stored);
    }
}

// Stored while a document packs ahead: the same bytes as stored apart, its data's pieces
// handed over as the writer passes them, with their cells' blocks complete, the last
// ones when the writer ends, all taken as they were, and the record set holding it
// packs to its own bytes.
TEST_F(XLDataTest, StoredWhilePackedAheadAsStoredApart)
{
    TXLSheet sheet;
    sheet.SetCount(0, 8);
    sheet.SetCount(1, 6000);
    for (int r = 0; r < 6000; ++r)
        for (int c = 0; c < 8; ++c)
            sheet.GetCell(c, r)->SetAsString(QStringLiteral("ячейка %1 строки %2").arg(c).arg(r));
    // Saved before any TPackAhead is in force, this is the plain result that the packed-ahead save
    // has to match.
    const QByteArray apart = XLSaveSheet(sheet);

    // Declared before the TPackAhead, and so destroyed after it: the thread count changes back
    // only when the packing object is gone.
    const FourPackThreads threads;
    constexpr qint64 kPiece = kAheadPiece;
    TPackAhead ahead(kPiece);
    QByteArray stored;
    {
        // Only the save runs inside the scope. It has ended before the pieces are counted and the
        // whole is packed.
        const TPackAhead::Scope scope(&ahead);
        stored = XLSaveSheet(sheet);
    }
    EXPECT_EQ(stored, apart);
    const QByteArray raw = QByteArray("before") + stored + QByteArray("after");
    // The stored sheet is spliced in at offset 6, the length of "before", which parts
    // "beforeafter" into its two halves. The sheet then starts at an uneven place in the record
    // set, not at its beginning.
    const QByteArray packed = ahead.Pack(TSplicedBytes(QByteArray("beforeafter"), {{6, stored}}));
    EXPECT_EQ(bzipUnpack(packed), raw);
    // Every whole piece of the data and its short rest, handed over once the writer
    // ended, taken as they were.
    EXPECT_GT(ahead.PiecesHanded(), stored.size() / kPiece - 1);
    // Equal counts mean that no piece packed ahead was thrown away and done again.
    EXPECT_EQ(ahead.PiecesTaken(), ahead.PiecesHanded());
}

// Filled row by row while a document packs ahead: the cells and the lists of the layers
// kept by row are made and handed over as the rows are finished, and the stored sheet
// takes them as they were made unless a row made was changed since; either way it is
// stored as it is stored apart, and the record set holding it packs to its own bytes,
// taking every piece made while it was filled. A row changed after its piece was made
// (in place, its length the same) leaves that one piece to be packed again, and no
// other.
TEST_F(XLDataTest, RowsFinishedWhileFilledArePackedAhead)
{
    const FourPackThreads threads;
    constexpr qint64 kPiece = kAheadPiece;
    constexpr int kRows = 6000;
    // One edit made after all rows were finished. Its count says how many pieces may no longer be
    // used; 0 and 1 are checked exactly, and -1 checks the bytes alone.
    struct Change {
        const char* what;
        void (*apply)(TXLSheet&);
        int piecesPackedAgain;  // -1: not counted
    };
    // The edits counted as 1 leave the stored length as it was, such as "300" turned into "30X" at
    // the end of a text of the same length, so the pieces after them still fit. The edits marked
    // -1 are held only to the stored and unpacked bytes being right. The unchanged entry has to
    // stay first, since the later ones are measured against it.
    const Change changes[] = {
        {"unchanged", nullptr, 0},
        {"a line of a finished row", [](TXLSheet& s) { s.GetCell(3, 100)->SetBorder(sTop, MakeXLBorder(clBlack, 3)); },
         1},
        {"a colour of a finished row", [](TXLSheet& s) { s.GetCell(5, 2000)->SetColor(0x00FF0000); }, 1},
        {"a row inserted among the finished", [](TXLSheet& s) { s.Section(sClient)->InsertRow(50); }, -1},
        {"the colours' default", [](TXLSheet& s) { s.GetBaseStyle(0)->SetAttr(xaColor, 0x00E0E0E0); }, -1},
        {"the finished rows cut", [](TXLSheet& s) { s.SetCount(1, 4000); }, -1},
        // The cells of the finished rows.
        {"a text of a finished row, as long",
         [](TXLSheet& s) { s.GetCell(2, 300)->SetAsString(QStringLiteral("ячейка 2 строки 30X")); }, 1},
        {"a text of a finished row, longer",
         [](TXLSheet& s) { s.GetCell(2, 300)->SetAsString(QStringLiteral("другой текст ячейки")); }, -1},
        {"a font of a finished row", [](TXLSheet& s) { s.GetCell(1, 400)->GetFont().SetHeight(-19); }, -1},
        {"a format of a finished row", [](TXLSheet& s) { s.GetCell(1, 450)->SetFormat(QStringLiteral("0.00")); }, -1},
        {"a hint given in a finished row", [](TXLSheet& s) { s.GetCell(3, 500)->SetHint(QStringLiteral("подсказка")); },
         -1},
        {"a hint taken from a finished row", [](TXLSheet& s) { s.GetCell(0, 10)->SetHint(QString()); }, -1},
        {"the groups of a finished row's cell cleared", [](TXLSheet& s) { s.GetCell(0, 10)->SetProps(TXLProps()); },
         -1},
        {"a cell made in a finished row", [](TXLSheet& s) { s.GetCell(8, 700)->SetAsString(QStringLiteral("новая")); },
         -1},
        {"a cell of a finished row destroyed", [](TXLSheet& s) { s.Section(sClient)->DestroyCell(s.GetCell(4, 800)); },
         -1},
        {"a cell of a finished row of another class",
         [](TXLSheet& s) { s.CreateCell(TXLCInteger::StaticClass(), 6, 900); }, -1},
    };
    // Set by the first, unchanged entry and read by the ones after it, which is why it lives
    // outside the loop.
    int takenUnchanged = -1;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TXLSheet sheet;
        // Nine columns are counted but the loop fills 0 to 7; the edit that makes a new cell at
        // (8, 700) needs the ninth.
        sheet.SetCount(0, 9);  // the last column left empty
        sheet.SetCount(1, kRows);
        TPackAhead ahead(kPiece);
        const TPackAhead::Scope scope(&ahead);
        for (int r = 0; r < kRows; ++r) {
            for (int col = 0; col < 8; ++col) {
                TXLCell* cell = sheet.GetCell(col, r);
                cell->SetAsString(QStringLiteral("ячейка %1 строки %2").arg(col).arg(r));
                // The width alternates between 1 and 2, so neighbouring rows always differ in
                // their top line, and the colour differs on every third row.
                cell->SetBorder(sTop, MakeXLBorder(clBlack, 1 + r % 2));  // the lines kept by row
                cell->SetColor(r % 3 ? 0x00C0FFFF : 0x0080FF80);          // an attribute layer
            }
            // Two of the edits work on cell (0, 10), taking this hint away or clearing the cell's
            // groups, so it has to exist before they run.
            if (r == 10)
                sheet.GetCell(0, r)->SetHint(QStringLiteral("первая подсказка"));
            // Called once the row's texts, lines, colours and hint are all set; anything set later
            // counts as a change to a finished row.
            sheet.Section(sClient)->RowsFinished(r);
        }
        // Read before the edit and the save, so the number covers only the pieces made while the
        // sheet was being filled.
        const int handedWhileFilled = ahead.PiecesHanded();
        EXPECT_GT(handedWhileFilled, 20);
        if (change.apply)
            change.apply(sheet);
        const QByteArray stored = XLSaveSheet(sheet);
        QByteArray apart;
        {
            // A scope with a null pointer takes the packing object out of force for this block, so
            // the comparison copy is written without it and adds nothing to its counts.
            const TPackAhead::Scope none(nullptr);
            apart = XLSaveSheet(sheet);
        }
        EXPECT_EQ(stored, apart);
        const QByteArray raw = QByteArray("before") + stored + QByteArray("after");
        const QByteArray packed = ahead.Pack(TSplicedBytes(QByteArray("beforeafter"), {{6, stored}}));
        EXPECT_EQ(bzipUnpack(packed), raw);
        if (!change.apply) {
            // A few of the writer's pieces fall in runs too short to be packed ahead.
            takenUnchanged = ahead.PiecesTaken();
            // Up to eight pieces handed over may stay unused. The number taken becomes the measure
            // for the edits that follow.
            EXPECT_GE(takenUnchanged, ahead.PiecesHanded() - 8) << ahead.PiecesHanded();
        } else if (change.piecesPackedAgain >= 0) {
            // If the unchanged sheet took 150 pieces, an edit that spoils one must take exactly
            // 149: more would mean a stale piece was used, fewer that good ones were packed again.
            EXPECT_EQ(ahead.PiecesTaken(), takenUnchanged - change.piecesPackedAgain);
        }
    }
}

// Cells whose stored form depends on more than the cell (a pick list's items, kept as
// an object of the cell, and a named style's place in the styler), or that the stored
// form reports on (a character the code page lacks), are not made ahead: the sheet's
// writer stores them as they are when the sheet is stored, and reports each notice
// once.
TEST_F(XLDataTest, CellsNotMadeAheadAreStoredAsTheyAreThen)
{
    const FourPackThreads threads;
    constexpr qint64 kPiece = kAheadPiece;
    constexpr int kRows = 3000;
    // fill adds the special cell in column 8 while the rows are made, change alters what its
    // stored form depends on after all rows are finished, and notices is how many reports the save
    // has to give.
    struct Case {
        const char* what;
        void (*fill)(TXLSheet&, TXLStyler&, int row);  // after the row's texts
        void (*change)(TXLSheet&, TXLStyler&);         // after every row was finished
        int notices;
    };
    const Case cases[] = {
        {"a pick list's items changed",
         [](TXLSheet& s, TXLStyler&, int r) {
             if (r == 100) {
                 auto* list = static_cast<TXLCStrings*>(s.CreateCell(TXLCStrings::StaticClass(), 8, r));
                 list->SetAsString(QStringLiteral("один\r\nдва"));
             }
         },
         [](TXLSheet& s, TXLStyler&) {
             // The list is changed through its items object and not through a setter of the cell,
             // so an early copy of the cell would still hold two lines.
             static_cast<TXLCStrings*>(s.GetCell(8, 100))->Items().Items << QStringLiteral("три");
         },
         0},
        {"a style before the cell's one deleted",
         [](TXLSheet& s, TXLStyler& styler, int r) {
             if (r == 200)
                 s.GetCell(8, r)->SetBasedOn(styler.AddStyle(QStringLiteral("Итог")));
         },
         [](TXLSheet&, TXLStyler& styler) { styler.DeleteStyle(styler.Style(0)); }, 0},
        {"a character the code page lacks",
         [](TXLSheet& s, TXLStyler&, int r) {
             if (r == 300)
                 s.GetCell(8, r)->SetAsString(QStringLiteral("знак \u4E2D"));
         },
         nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList notices;
        // The sink keeps a reference to the local notices list, so it has to be taken away again
        // before the loop body ends.
        XLSetNoticeSink([&](const QString& text) { notices << text; });
        TXLStyler styler;
        // Added first, so it stands before the style "Итог" that one case gives to a cell.
        // Deleting it moves that style one place forward, and the place is what the cell stores.
        styler.AddStyle(QStringLiteral("Первый"));
        TXLSheet sheet;
        sheet.SetStyler(&styler);
        sheet.SetCount(0, 9);
        sheet.SetCount(1, kRows);
        TPackAhead ahead(kPiece);
        QByteArray stored;
        {
            const TPackAhead::Scope scope(&ahead);
            for (int r = 0; r < kRows; ++r) {
                for (int col = 0; col < 8; ++col)
                    sheet.GetCell(col, r)->SetAsString(QStringLiteral("ячейка %1 строки %2").arg(col).arg(r));
                c.fill(sheet, styler, r);
                sheet.Section(sClient)->RowsFinished(r);
            }
            // Filling must report nothing, even for the character the code page lacks; the report
            // belongs to the save.
            EXPECT_TRUE(notices.isEmpty());
            if (c.change)
                c.change(sheet, styler);
            stored = XLSaveSheet(sheet);
        }
        // Counted before the second save below, which writes the same cell again and could add a
        // notice of its own.
        EXPECT_EQ(notices.size(), c.notices);
        const QByteArray apart = XLSaveSheet(sheet);
        EXPECT_EQ(stored, apart);
        // Spliced at offset 0 into nothing, so the packed bytes are the stored sheet alone.
        const QByteArray packed = ahead.Pack(TSplicedBytes(QByteArray(), {{0, stored}}));
        EXPECT_EQ(bzipUnpack(packed), stored);
        // Takes the sink away while the list it writes to still exists.
        XLSetNoticeSink({});
        sheet.SetStyler(nullptr);
    }
}

TEST_F(XLDataTest, NewSheetIs219Bytes)
{
    TXLSheet sheet;
    const QByteArray x = XLSaveXLData(sheet);
    // 219 is 4 bytes of magic, two base style blocks of 99, one byte of size flags and four empty
    // sections of 4 bytes each: 4 + 198 + 1 + 16. Offset 203, used throughout the tests below, is
    // where the sections begin.
    ASSERT_EQ(x.size(), 219);
    EXPECT_EQ(x.left(4), QByteArray("XLG\x16"));
    // Each base style block begins with its own length, and the length counts its own four bytes:
    // the second block starts exactly 99 bytes after the first.
    EXPECT_EQ(le32(x, 4), 99);
    EXPECT_EQ(le32(x, 4 + 99), 99);
    EXPECT_EQ(uint8_t(x[4 + 99 + 4]), 0xFF);  // Props $03FF of the base styles
    EXPECT_EQ(uint8_t(x[4 + 99 + 5]), 0x03);
    EXPECT_EQ(uint8_t(x[4 + 99 + 99]), 0) << "size flags";
    EXPECT_EQ(x.mid(203), QByteArray(16, '\0')) << "four empty sections";
    // In the component stream it is the last property.
    const QByteArray stream = XLSaveSheet(sheet);
    const ComponentNode node = readComponentStream(stream);
    EXPECT_EQ(node.className, QByteArray("TXLSheet"));
    EXPECT_TRUE(node.name.isEmpty());
    EXPECT_EQ(node.properties.back().name, QByteArray("XLData"));
    EXPECT_EQ(node.properties.back().value.toBinary(), x);
    // Title and Left were never set on this sheet, and a property at its default is left out of
    // the stream.
    EXPECT_EQ(node.findProperty("Title"), nullptr);
    EXPECT_EQ(node.findProperty("Left"), nullptr);
    QList<QByteArray> names;
    for (const ComponentProperty& p : node.properties)
        names << p.name;
    // The order is part of the stored form. ComponentLevelErrors relies on it as well when it
    // picks ColCount by position 5.
    EXPECT_EQ(names,
              (QList<QByteArray>{"PrintLeftMargin", "PrintTopMargin", "PrintRightMargin", "PrintBottomMargin",
                                 "PrintGridLines", "ColCount", "ColDefWidth", "ColMaxWidth", "RowCount", "RowDefHeight",
                                 "RowMaxHeight", "TitleCols", "TitleRows", "ReadOnly", "XLData"}));
}

TEST_F(XLDataTest, OneTextCellAsTheFormSays)
{
    TXLSheet sheet;
    sheet.GetCell(2, 3)->SetAsString(QStringLiteral("ab"));
    const QByteArray x = XLSaveXLData(sheet);
    // sCols, sRows and sTitle are empty; sClient holds one row with one cell.
    EXPECT_EQ(x.mid(203).toHex(), QByteArray("00000000"
                                             "00000000"
                                             "00000000"
                                             "02000000"
                                             "03000000"
                                             "02000000"
                                             "b2030000"
                                             "0c000000"
                                             "0001"
                                             "02000000"
                                             "6162"
                                             "ffffffff"
                                             "ffffffff"));
}

TEST_F(XLDataTest, KnownFormatsByIndexOthersAsText)
{
    TXLSheet sheet;
    TXLCell* d = sheet.CreateCell(TXLCDateTime::StaticClass(), 0, 0);
    d->SetFormat(QStringLiteral("dd.mm.yyyy"));
    const QByteArray x = XLSaveXLData(sheet);
    // Props with prControl; control data: Editor 0, format index 0; the value.
    const qsizetype block = 203 + 12 + 4 * 4;  // the length of the cell block
    // The length 16 hex is 22: four bytes for itself, two of Props, eight of control data and
    // eight for the value. The format takes only its index, 0, and no text.
    EXPECT_EQ(x.mid(block, 4 + 2 + 8).toHex(), QByteArray("16000000"
                                                          "0200"
                                                          "00000000"
                                                          "00000000"));

    TXLSheet other;
    TXLCell* n = other.CreateCell(TXLCDouble::StaticClass(), 0, 0);
    n->SetFormat(QStringLiteral("#,##"));
    const QByteArray y = XLSaveXLData(other);
    // Index -1 (ffffffff) says that the format is not a known one, and its text follows with the
    // length 4: 23 2c 23 23 is "#,##". The comparison starts after the block length.
    EXPECT_EQ(y.mid(block + 4, 2 + 8 + 4 + 4).toHex(), QByteArray("0200"
                                                                  "00000000"
                                                                  "ffffffff"
                                                                  "04000000"
                                                                  "232c2323"));
}

TEST_F(XLDataTest, ZeroColumnsWriteNeitherColumnSection)
{
    TXLSheet sheet;
    sheet.SetCount(0, 0);
    const QByteArray x = XLSaveXLData(sheet);
    // Two of the four sections are gone, which makes 211 bytes instead of 219.
    EXPECT_EQ(x.size(), 4 + 99 + 99 + 1 + 4 + 4) << "only sRows and sTitle";
    TXLSheet back;
    // The column count is a property of the component stream and not part of XLData, so it must be
    // set before loading; with the default five columns the reader would expect the column
    // sections as well.
    back.SetCount(0, 0);
    XLLoadXLData(back, x);
    EXPECT_EQ(back.ColCount(), 0);
    EXPECT_EQ(XLSaveXLData(back), x);
}

TEST_F(XLDataTest, MagicAndSkippedBlockTails)
{
    TXLSheet sheet;
    sheet.GetCell(2, 3)->SetAsString(QStringLiteral("ab"));
    QByteArray x = XLSaveXLData(sheet);

    QByteArray fourth = x;
    // The fourth byte of the magic may differ: with 17 hex in place of 16 the sheet still loads.
    fourth[3] = '\x17';
    TXLSheet a;
    XLLoadXLData(a, fourth);
    EXPECT_EQ(a.GetCellAsString(2, 3), QStringLiteral("ab"));

    // A cell block longer than its reader needs is skipped to its end.
    QByteArray longer = x;
    const qsizetype lengthAt = 203 + 12 + 16;
    ASSERT_EQ(le32(longer, lengthAt), 12);
    // The block ends 12 bytes after its length field begins, so the four extra bytes go there, and
    // the length is raised to 16 to take them in. One byte is enough for that, as both numbers are
    // below 256.
    longer.insert(lengthAt + 12, QByteArray("junk", 4));
    longer[lengthAt] = char(16);
    TXLSheet b;
    XLLoadXLData(b, longer);
    EXPECT_EQ(b.GetCellAsString(2, 3), QStringLiteral("ab"));

    // A wrong first byte: the stream is positioned back at the magic.
    QByteArray wrong = QByteArray("prefix") + x;
    // Offset 6 is the first byte of the magic, right after "prefix". The prefix makes the start
    // differ from 0, so that going back to the start of the sheet and going back to the start of
    // the stream can be told apart.
    wrong[6] = 'Y';
    QBuffer buf(&wrong);
    buf.open(QIODevice::ReadOnly);
    buf.seek(6);
    TXLSheet c;
    // An old cell is put in to show that the sheet is emptied before the magic is checked: a
    // failed read does not keep the former content.
    c.GetCell(0, 0)->SetAsString(QStringLiteral("old"));
    try {
        c.ReadXLData(buf);
        FAIL();
    } catch (const EXLGridError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестный формат!"));
    }
    EXPECT_EQ(buf.pos(), 6);
    EXPECT_EQ(c.FindCell(0, 0), nullptr) << "sections already cleared";
    EXPECT_FALSE(c.Modified());
}

TEST_F(XLDataTest, ReaderLeavesTheStreamAfterTheSheet)
{
    TXLSheet sheet;
    sheet.GetCell(1, 1)->SetAsString(QStringLiteral("x"));
    QByteArray bytes = XLSaveSheet(sheet);
    // Taken before the extra bytes are added. The reader has to stop exactly here, so that a sheet
    // can be followed by other data in the same stream.
    const qsizetype end = bytes.size();
    bytes.append("next record");
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TXLSheet back;
    back.LoadFromStream(buf);
    EXPECT_EQ(buf.pos(), end);
    EXPECT_EQ(back.GetCellAsString(1, 1), QStringLiteral("x"));
}

TEST_F(XLDataTest, SaveToFileWritesTheStream)
{
    TXLSheet sheet;
    sheet.GetCell(0, 0)->SetAsString(QStringLiteral("файл"));
    const QString path = QDir::temp().filePath(QStringLiteral("zuvo_xldata_test.xlf"));
    sheet.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), XLSaveSheet(sheet));
    f.remove();
    // A file that cannot be created is reported by an exception, not passed over.
    EXPECT_THROW(sheet.SaveToFile(QStringLiteral("/nonexistent-dir/x.xlf")), Exception);
}

// ---- broken input ----

TEST(XLDataBadInput, EveryTruncationFailsCleanly)
{
    const QByteArray golden = readGolden("sheet_formatted.xlf");
    ASSERT_FALSE(golden.isEmpty());
    // Each length is tried for the first 600 bytes, and every seventh after that to keep the run
    // short. The full length is never reached, so every call has to throw.
    for (qsizetype n = 0; n < golden.size(); n += (n < 600 ? 1 : 7)) {
        TXLSheet sheet;
        EXPECT_THROW(XLLoadSheet(sheet, golden.left(n)), Exception) << n;
        EXPECT_FALSE(sheet.Modified());
        // The sheet must still take a cell after the failed load, so no half-read state may be
        // left that breaks later calls.
        sheet.GetCell(0, 0)->SetAsString(QStringLiteral("still usable"));
    }
}

TEST(XLDataBadInput, ComponentLevelErrors)
{
    TXLSheet sheet;
    const QByteArray good = XLSaveSheet(sheet);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    QByteArray wrongSig = good;
    wrongSig[3] = '1';
    ComponentNode unknown = readComponentStream(good);
    // Put in front of the known properties, so the reader meets the unknown name before any other.
    unknown.properties.insert(unknown.properties.begin(), ComponentProperty{"Colour", ComponentValue::integer32(1)});
    ComponentNode badType = readComponentStream(good);
    badType.properties[5].value = ComponentValue::string(QStringLiteral("5"));  // ColCount
    ComponentNode events = readComponentStream(good);
    // An identifier as the value is how a component stream names an event's handler method.
    events.properties.insert(events.properties.begin(), ComponentProperty{"OnModified", ComponentValue::ident("X")});
    const Case cases[] = {
        {"signature", wrongSig, QStringLiteral("Invalid stream format")},
        {"unknown property", writeComponentStream(unknown), QStringLiteral("Property Colour does not exist")},
        {"wrong value type", writeComponentStream(badType), QStringLiteral("Invalid property value")},
    };
    for (const Case& c : cases) {
        try {
            TXLSheet s;
            XLLoadSheet(s, c.bytes);
            // Reached only when the load did not throw, and then the case has failed.
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    TXLSheet s;
    EXPECT_NO_THROW(XLLoadSheet(s, writeComponentStream(events))) << "designer event handlers are ignored";
}

TEST(XLDataBadInput, UnknownCellClassCode)
{
    TXLSheet sheet;
    sheet.GetCell(2, 3)->SetAsString(QStringLiteral("ab"));
    QByteArray x = XLSaveXLData(sheet);
    const qsizetype codeAt = 203 + 12 + 12;
    // The class code stands after the row and the column, 12 bytes into the client section. The
    // assertion guards the offset, so that the two bytes below really change the code, from 946 to
    // 257.
    ASSERT_EQ(le32(x, codeAt), 946);
    x[codeAt] = char(0x01);
    x[codeAt + 1] = char(0x01);
    TXLSheet back;
    try {
        XLLoadXLData(back, x);
        FAIL();
    } catch (const EXLGridError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестный формат!"));
    }
}

TEST(XLDataBadInput, AllocationsFarBeyondTheStreamAreRefused)
{
    TXLSheet sheet;
    // Cutting at 203 keeps the magic, the styles and the size flags, so each case below can write
    // its own sections after a valid start.
    const QByteArray base = XLSaveXLData(sheet).left(203);  // magic, base styles, no size lists
    QByteArray x = base;
    BinaryWriter w(x);
    // sCols, sRows, sTitle empty; sClient: layer 2 with 20,000 rows, each a list with
    // one block far out (each would cost a 512 KB block table).
    w.i32(0);
    w.i32(0);
    w.i32(0);
    w.i32(1 << 4);
    // Each row takes 81 bytes here, about 1.6 MB in all, while 20,000 block tables of 512 KB would
    // need some 10 GB. The reader has to refuse before it allocates them.
    w.i32(20000);
    for (int i = 0; i < 20000; ++i) {
        w.i32(i);
        w.u8(0);
        w.i32(5);
        w.i32(1);
        w.i32(65535);
        w.bytes(QByteArray(64, '\0'));
    }
    TXLSheet a;
    EXPECT_THROW(XLLoadXLData(a, x), EXLReadError);

    // Merged areas covering a million rows each.
    QByteArray y = base;
    BinaryWriter wy(y);
    wy.i32(0);
    wy.i32(0);
    wy.i32(0);
    wy.i32(1);
    // 10,000 areas of a million rows each come to ten billion rows, described by only 160,000
    // bytes. Each area is one column wide, and the start column runs through 0 to 4.
    wy.i32(10000);
    for (int i = 0; i < 10000; ++i) {
        wy.i32(i % 5);
        wy.i32(0);
        wy.i32(i % 5 + 1);
        wy.i32(1000000);
    }
    TXLSheet b;
    EXPECT_THROW(XLLoadXLData(b, y), EXLReadError);

    // Counts announced beyond the data.
    QByteArray z = base;
    BinaryWriter wz(z);
    wz.i32(0);
    wz.i32(0);
    wz.i32(0);
    wz.i32(1);
    // The largest positive 32-bit count, with not one entry after it: the count must be held
    // against the bytes that remain before room is made for it.
    wz.i32(0x7FFFFFFF);
    TXLSheet c;
    EXPECT_THROW(XLLoadXLData(c, z), EXLReadError);
}

TEST(XLDataBadInput, FuzzCorpus)
{
    // Every input the fuzzer kept either reads or fails with one of the system's
    // exceptions; a sheet that was read writes again.
    const QString root = qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/tests/xlsheet/fuzz_corpus/");
    int files = 0;
    for (const QString& folder : {QStringLiteral("sheet"), QStringLiteral("component_stream")}) {
        const QDir dir(root + folder);
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            ++files;
            TXLSheet sheet;
            try {
                XLLoadSheet(sheet, bytes);
            } catch (const Exception&) {
                // A refused input is a good result, and there is no sheet to write. An exception
                // of another type is not caught here and fails the test.
                continue;
            }
            // Writing may also end with one of the system's exceptions; what must not happen is a
            // crash or an exception of another kind.
            try {
                XLSaveSheet(sheet);
            } catch (const Exception&) {
            }
        }
    }
    // A folder that does not exist lists no files, and the loops would pass without reading
    // anything, so the number of files read is checked.
    EXPECT_GT(files, 100) << "corpus missing";
}
