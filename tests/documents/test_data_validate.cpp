// The data-integrity report's sheet: its template, the page setup with the page
// break that keeps a last page from holding only a few lines, and its rows as tall as
// a reader of the workbook needs for their texts.
#include "documents/support/list_fixture.h"

#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/checks/data_validate.h"
#include "support/test_schema_env.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlfont.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(DataValidateReport, TheTemplateHoldsTheTitleInThreeColumns)
{
    auto sheet = DataValidateTemplate();
    ASSERT_EQ(sheet->ColCount(), 3);
    ASSERT_EQ(sheet->RowCount(), 3);
    EXPECT_EQ(sheet->GetSize(0, 0), 7);
    EXPECT_EQ(sheet->GetSize(1, 0), 702);
    EXPECT_EQ(sheet->GetSize(2, 0), 6);
    EXPECT_EQ(sheet->GetSize(0, 1), 37);
    EXPECT_EQ(sheet->GetCellAsString(1, 0), QString::fromUtf8("Проверка целостности данных"));
    EXPECT_TRUE(sheet->GetCell(1, 0)->GetFont().IsBold());
    EXPECT_EQ(sheet->GetCell(1, 0)->GetFont().GetSize(), 12);
    EXPECT_EQ(sheet->GetCell(1, 1)->GetIndent(), 7);
}

// The rows' heights sum to `total` over `rows` rows: the first takes the rest.
void shapeRows(TXLSheet& sheet, int rows, int total)
{
    sheet.SetCount(1, rows);
    for (int r = 1; r < rows; ++r)
        sheet.SetSize(r, 1, 15);
    sheet.SetSize(0, 1, total - 15 * (rows - 1));
}

TEST(DataValidateReport, ALastPageOfAFewLinesTakesTwelveRowsWithIt)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    const struct {
        int total;
        bool breaks;
    } cases[] = {{1200, true}, {1320, true}, {1321, false}, {1150 + 1150 + 100, true}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        TDataValidateModule module(DocumentContext{&db.connection, 1, 0});
        shapeRows(module.Report(), 40, c.total);
        TDocRecordSet docData;
        docData.Append();
        module.SetPageSetup(docData);
        const TDocRecord& rec = docData.Current();
        const TDocumentPageSetup setup = TDocumentPageSetup::fromBytes(rec.PageSetup.value());
        EXPECT_EQ(setup.PaperSize, 9);
        EXPECT_EQ(setup.ScalePercent, 85);
        EXPECT_EQ(setup.FitPageCountW, 1);
        EXPECT_EQ(setup.FitPageCountH, 65525);
        EXPECT_EQ(setup.OPTIONS, 2);
        EXPECT_EQ(rec.HPageBreaks.has_value(), c.breaks);
        if (c.breaks) {
            // One entry: before row 40 - 12, over columns 0 to 2.
            const QByteArray b = rec.HPageBreaks.value();
            ASSERT_EQ(b.size(), 12);
            EXPECT_EQ(uint8_t(b[6]) | uint8_t(b[7]) << 8, 28);
            EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 0);
            EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, 2);
        }
    }
}

// Each line's row is as tall as the sheet's generic fitting makes a row of that text
// (the text's height with room to spare, grown to what a reader needs), the title's row
// too; over bridges without their kind's rows, whose findings repeat the same texts.
class DataValidateRows : public ::testing::TestWithParam<DbEngine> {
protected:
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(DataValidateRows, EveryRowIsAsTallAsItsTextNeeds)
{
    using namespace zuvo_test;
    addRailway(c, 1, QStringLiteral("Северная"));
    // A track section whose name is one word wider than the column: its bridge's header
    // takes more lines in a reader than the text's own height gives it.
    addTrackSection(c, 11, QString(100, QChar(0x0416)));
    addTrackSection(c, 12, QStringLiteral("Лесная - Полевая"));
    const int ids[] = {101, 102, 103};
    Variant selection = Variant::createArray(varVariant, {{1, int(std::size(ids))}, {1, 2}});
    for (int i = 0; i < int(std::size(ids)); ++i) {
        addPlaced(c, {.id = ids[i], .kind = 10, .upId = i == 0 ? 11 : 12});
        selection.set(i + 1, 1, Variant(ids[i]));
        selection.set(i + 1, 2, keyOf(ids[i]));
    }
    TDataValidateModule module(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    ASSERT_TRUE(module.BuildDocument(selection, out));
    ASSERT_EQ(out.RecordCount(), 1);
    QByteArray data = *out.Records()[0].DocData;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    TXLSheet sheet;
    sheet.LoadFromStream(stream);

    auto title = DataValidateTemplate();
    FitRowToTexts(*title, 0, 0, title->ColCount() - 1);
    EXPECT_EQ(sheet.GetSize(0, 1), title->GetSize(0, 1));
    std::map<QString, int> texts;
    int grown = 0;  // rows the reader's needs made taller than their text's own height
    for (int row = 2; row < sheet.RowCount(); ++row) {
        TXLCell* cell = sheet.FindCell(1, row);
        if (!cell || cell->GetDisplayText().isEmpty())
            continue;
        const QString text = cell->GetDisplayText();
        ++texts[text];
        const int stored = sheet.GetSize(row, 1);
        const int own = CalcCellTextHeight(*cell, text + QStringLiteral("blabla"));
        sheet.SetSize(row, 1, own);
        FitRowToTexts(sheet, row, 0, sheet.ColCount() - 1);
        EXPECT_EQ(stored, sheet.GetSize(row, 1)) << "row " << row << ": " << text.toStdString();
        grown += sheet.GetSize(row, 1) > own;
    }
    // Section titles, the bridges' headers (the first one's in every section that has
    // lines of it) and their findings, some of them repeated.
    EXPECT_GE(texts.size(), 6u);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.second >= 3; }));
    EXPECT_GE(grown, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataValidateRows, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
