// The data-integrity report's sheet: its template and the page setup with the page
// break that keeps a last page from holding only a few lines.
#include "documents/common/record_set.h"
#include "documents/checks/data_validate.h"
#include "support/test_schema_env.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlfont.h"

#include <gtest/gtest.h>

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

}  // namespace
