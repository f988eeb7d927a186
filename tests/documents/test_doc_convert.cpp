// A finished document converted to workbooks: one per "XLGrid" record, read back by
// python3-xlrd; the other outcomes by their results.
#include "documents/common/doc_convert.h"
#include "documents/common/record_set.h"
#include "platform/compress.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/test_workbook_reader.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlsheet.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a sheet holding `text` in its one cell (0, 0) and returns it in the byte form
// SaveToStream writes, which is what a record carries as DocData.
QByteArray storedSheet(const QString& text)
{
    TXLSheet sheet;
    sheet.SetCount(0, 1);
    sheet.SetCount(1, 1);
    sheet.CreateCell(TXLCString::StaticClass(), 0, 0)->SetAsString(text);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    sheet.SaveToStream(b);
    return b.data();
}

// Packs the whole record set into one compressed byte Variant, the form in which ConvertDocument
// is handed a finished document here.
Variant packed(const TDocRecordSet& set)
{
    return Variant::fromBytes(bzipPack(set.ToPacket()));
}

// The cell's text is derived from the record's name ("Лист 2" gives "Лист 2 текст"), so a workbook
// read back shows which record it came from. The returned reference lets a caller alter the record
// before the set is packed.
TDocRecord& addSheet(TDocRecordSet& set, const QString& name, const QString& kind = QStringLiteral("XLGrid"))
{
    TDocRecord& r = set.Append();
    r.DocName = name;
    r.DocKind = kind;
    r.DocData = storedSheet(name + QStringLiteral(" текст"));
    r.PageSetup = TDocumentPageSetup().toBytes();
    return r;
}

}  // namespace

TEST(DocConvert, EachSheetBecomesAWorkbook)
{
    TDocRecordSet set;
    addSheet(set, QStringLiteral("Лист 1"));
    addSheet(set, QStringLiteral("Лист 2"));
    const TDocConversion c = ConvertDocument(packed(set), dfExcelWorkbook);
    ASSERT_EQ(c.result, crOk) << c.error.toStdString();
    ASSERT_EQ(c.elements.size(), 2u);
    // The second element is the one checked: it shows that the records' order is kept and that the
    // first sheet's data is not repeated.
    EXPECT_EQ(c.elements[1].caption, QStringLiteral("Лист 2"));
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("2.xls")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.elements[1].data);
    // Closing flushes the buffered bytes, so the reader, which opens the file by its name, finds
    // the workbook complete.
    f.close();
    const QJsonObject book = dumpWorkbook(f.fileName());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    // Sheet index 0 although this is the second record: each record has a workbook of its own.
    EXPECT_EQ(dumpedCell(book.value("sheets").toArray().at(0).toObject(), 0, 0).value("value").toString(),
              QStringLiteral("Лист 2 текст"));
}

TEST(DocConvert, OtherOutcomes)
{
    TDocRecordSet mixed;
    // The foreign record stands between two sheets: one element in the result means that the first
    // sheet's workbook is kept and the sheet after the stop is not converted.
    addSheet(mixed, QStringLiteral("Лист"));
    addSheet(mixed, QStringLiteral("Карточка №1"), QStringLiteral("QR"));
    addSheet(mixed, QStringLiteral("После"));
    TDocRecordSet otherFirst;
    addSheet(otherFirst, QStringLiteral("Карточка №1"), QStringLiteral("QR"));
    TDocRecordSet damaged;
    // Only the sheet's bytes are replaced, by five that break off early; the packet around them
    // stays well formed, so the failure comes from reading the sheet.
    addSheet(damaged, QStringLiteral("Лист")).DocData = QByteArray("TPF0\x01", 5);
    const struct {
        const char* what;
        Variant result;
        int format;
        TConvertResult expected;
        // Workbooks expected in the result, which may be more than none even when the conversion
        // fails.
        size_t elements;
    } cases[] = {
        {"a format other than the workbook", packed(mixed), dfXLGrid, crUnsupportedFormat, 0},
        {"a record of another kind stops", packed(mixed), dfExcelWorkbook, crUnsupportedFormat, 1},
        {"another kind first", packed(otherFirst), dfExcelWorkbook, crUnsupportedFormat, 0},
        {"a damaged sheet", packed(damaged), dfExcelWorkbook, crUnsupportedFormat, 0},
        {"the no-data text is no data", Variant(QStringLiteral("Нет данных по выбранным объектам на 1 янв 2024 г.")),
         dfExcelWorkbook, crNoData, 0},
        {"no result", Variant(), dfExcelWorkbook, crNoData, 0},
        {"an empty document", packed(TDocRecordSet()), dfExcelWorkbook, crOk, 0},
    };
    for (const auto& c : cases) {
        const TDocConversion got = ConvertDocument(c.result, c.format);
        EXPECT_EQ(got.result, c.expected) << c.what;
        EXPECT_EQ(got.elements.size(), c.elements) << c.what;
    }
}
