// Merged areas and their normalization, change signalling and style references after
// reading.
#include <gtest/gtest.h>

#include "xlsheet/xldata.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"

#include <string>
#include <utility>

namespace {

TEST(SheetMerge, MergingMakesAttributesUniform)
{
    TXLSheet sheet;
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    // Top edge of (1,1)-(3,2) uniform, left edge only on the first row, an inner line.
    for (int c = 1; c < 3; ++c)
        sheet.GetCell(c, 1)->SetBorder(sTop, line);
    sheet.GetCell(1, 1)->SetBorder(sLeft, line);
    sheet.GetCell(1, 1)->SetBorder(sRight, line);
    sheet.GetCell(1, 1)->SetColor(clYellow);
    sheet.GetCell(2, 2)->SetColor(clRed);
    sheet.GetCell(1, 1)->SetHorzAlign(haCenter);
    TXLCell* cell = sheet.GetCell(1, 1);
    cell->SetWidth(2);
    cell->SetHeight(2);
    EXPECT_EQ(cell->GetBorder(sTop), line);
    EXPECT_EQ(cell->GetBorder(sLeft).Width, 0) << "a line along part of an edge is cleared";
    bool uniform = false;
    EXPECT_EQ(cell->GetAttr(xaVInside, uniform), 0);
    EXPECT_TRUE(uniform);
    TXLSection* client = sheet.Section(sClient);
    for (int c = 1; c < 3; ++c)
        for (int r = 1; r < 3; ++r) {
            EXPECT_EQ(client->AttrLayer(4).Value(r, c), clYellow) << c << "," << r;
            EXPECT_EQ(UnpackXLLayout(client->AttrLayer(7).Value(r, c)).HorzAlign, haCenter) << c << "," << r;
        }
    EXPECT_EQ(sheet.Section(sClient)->CellCount(), 1) << "covered cells are destroyed";
}

TEST(SheetMerge, AnAreaRemovesTheAreasItMeets)
{
    TXLSheet sheet;
    TXLCell* first = sheet.GetCell(0, 0);
    first->SetWidth(2);
    TXLCell* second = sheet.GetCell(3, 0);
    second->SetHeight(3);
    TXLCell* third = sheet.GetCell(0, 2);
    third->SetWidth(2);
    TXLCell* big = sheet.GetCell(1, 1);
    big->SetHeight(2);  // (1,1)-(2,3) meets the third area only
    EXPECT_TRUE(big->IsMerged());
    EXPECT_TRUE(first->IsMerged());
    EXPECT_TRUE(second->IsMerged());
    EXPECT_FALSE(third->IsMerged()) << "the third area is gone";
    EXPECT_EQ(sheet.FindCell(0, 2), third) << "its cell stays where the new area does not reach";
    EXPECT_EQ(sheet.FindCell(1, 2), big);
    EXPECT_EQ(sheet.Section(sClient)->Unions().size(), 3u);
}

// Several attributes written for one set of bounds at once end as they end written one
// by one, and as SetCellAttr makes them: bounds a merged area meets are widened by it
// and the area made uniform again; a colour of "none" is the base colour.
TEST(SheetMerge, AttributesWrittenTogetherEndAsWrittenOneByOne)
{
    const int32_t line = PackXLBorder(MakeXLBorder(clBlack, 1));
    const std::pair<int, int32_t> attrs[] = {{xaLayout, PackXLLayout(TXLLayout{haCenter, vaTop, 0, wmWrapWords})},
                                             {xaLeft, line},
                                             {xaBottom, line},
                                             {xaVInside, line},
                                             {xaColor, clNone}};
    const struct {
        TXLRect bounds;
        bool meetsArea;  // the area (1,1)-(3,2)
    } cases[] = {{{1, 3, 4, 4}, false}, {{0, 1, 3, 2}, true}, {{2, 0, 3, 3}, true}};
    for (const auto& c : cases) {
        const TXLRect& bounds = c.bounds;
        const std::string where = std::to_string(bounds.Left) + "," + std::to_string(bounds.Top) + "-" +
                                  std::to_string(bounds.Right) + "," + std::to_string(bounds.Bottom);
        TXLSheet together, oneByOne;
        for (TXLSheet* sheet : {&together, &oneByOne}) {
            sheet->SetCount(0, 6);
            sheet->SetCount(1, 6);
            sheet->GetCell(1, 1)->SetWidth(2);  // (1,1)-(3,2)
            sheet->GetCell(4, 4)->SetColor(clYellow);
        }
        TXLSection& section = *together.Section(sClient);
        section.SetCellAttrs(bounds, attrs);
        for (const auto& [id, value] : attrs)
            oneByOne.Section(sClient)->SetCellAttr(bounds, id, value);
        EXPECT_EQ(XLSaveXLData(together), XLSaveXLData(oneByOne)) << where;
        EXPECT_EQ(UnpackXLLayout(section.AttrLayer(7).Value(bounds.Top, bounds.Left)).HorzAlign, haCenter) << where;
        EXPECT_EQ(section.AttrLayer(4).Value(bounds.Top, bounds.Left), section.BaseStyle()->Attrs()[xaColor]) << where;
        if (!c.meetsArea)
            continue;
        // Widened: both places of the area are centred (the third bounds hold only its
        // second); made uniform: no line between its places, though one was written.
        for (int col : {1, 2})
            EXPECT_EQ(UnpackXLLayout(section.AttrLayer(7).Value(1, col)).HorzAlign, haCenter) << where << " " << col;
        const TSList* inner = section.LineLayer(0).FindChild(2);
        EXPECT_EQ(inner ? inner->Get(1) : 0, 0) << where;
    }
}

TEST(SheetMerge, CellsInsideAnAreaAreTheAreaCell)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(1, 1);
    cell->SetWidth(3);
    cell->SetHeight(2);
    sheet.GetCell(3, 2)->SetAsString(QStringLiteral("через любую точку"));
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("через любую точку"));
    EXPECT_EQ(sheet.GetCellAsString(2, 2), QStringLiteral("через любую точку"));
    sheet.Section(sClient)->DestroyCell(cell);
    ASSERT_EQ(sheet.Section(sClient)->Unions().size(), 1u) << "the area keeps its rectangle";
    EXPECT_EQ(sheet.Section(sClient)->Unions()[0]->Cell(), nullptr);
    TXLCell* again = sheet.GetCell(2, 2);
    EXPECT_EQ(again->GetSheetRect(), (TXLRect{1, 1, 4, 3}));
    EXPECT_EQ(sheet.Section(sClient)->Unions()[0]->Cell(), again);
}

TEST(SheetMerge, HeaderCellsMergeInTheirSection)
{
    TXLSheet sheet;
    sheet.SetTitleCount(1, 2);
    TXLCell* header = sheet.GetCell(0, -2);
    header->SetHeight(2);
    header->SetWidth(3);
    EXPECT_EQ(header->GetSheetRect(), (TXLRect{0, -2, 3, 0}));
    EXPECT_EQ(sheet.GetCell(2, -1), header);
    EXPECT_NE(sheet.GetCell(2, 0), header) << "an area never leaves its section";
}

TEST(SheetMerge, ChangesMarkTheSheetAndNotifyCellsThatAskForIt)
{
    TXLSheet sheet;
    int modified = 0;
    sheet.OnModified = [&](TXLSheet&) { ++modified; };
    std::vector<QPoint> changed;
    sheet.OnCellChanged = [&](TXLSheet&, QPoint p) { changed.push_back(p); };
    TXLCell* quiet = sheet.GetCell(0, 0);
    EXPECT_FALSE(sheet.Modified()) << "making a cell changes nothing";
    quiet->SetAsString(QStringLiteral("a"));
    EXPECT_TRUE(sheet.Modified());
    EXPECT_EQ(modified, 1);
    TXLCell* loud = sheet.GetCell(2, 1);
    loud->SetWidth(2);
    loud->SetStyles({csNotify});
    loud->SetAsString(QStringLiteral("b"));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], QPoint(2, 1));
    EXPECT_EQ(modified, 1);
    sheet.SetModified(false);
    EXPECT_EQ(modified, 2);
}

TEST(SheetMerge, HintsLiveInTheSection)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(1, 1);
    cell->SetHint(QStringLiteral("подсказка"));
    EXPECT_EQ(cell->GetHint(), QStringLiteral("подсказка"));
    EXPECT_TRUE(cell->GetProps().Contains(prHint));
    cell->SetHint(QString());
    EXPECT_EQ(cell->GetHint(), QString());
    EXPECT_FALSE(cell->GetProps().Contains(prHint));
}

TEST(SheetMerge, InsertRowHeaderMovesRowsDown)
{
    TXLSheet sheet;
    sheet.GetCell(-1, 1)->SetAsString(QStringLiteral("1"));
    sheet.GetCell(-1, 2)->SetAsString(QStringLiteral("2"));
    sheet.GetCell(-1, 2)->SetColor(clYellow);
    sheet.InsertRowHeader(1);
    EXPECT_EQ(sheet.FindCell(-1, 1), nullptr);
    EXPECT_EQ(sheet.GetCellAsString(-1, 2), QStringLiteral("1"));
    EXPECT_EQ(sheet.GetCellAsString(-1, 3), QStringLiteral("2"));
    EXPECT_EQ(sheet.GetCell(-1, 3)->GetColor(), clYellow);
    EXPECT_EQ(sheet.FindCell(-1, 3)->RowIndex(), 3);
}

TEST(SheetMerge, LoadedResolvesStylePositions)
{
    TXLStyler styler;
    styler.AddStyle(QStringLiteral("a"));
    TXLStyle* b = styler.AddStyle(QStringLiteral("b"));
    b->SetHorzAlign(haRight);
    TXLSheet sheet;
    sheet.SetStyler(&styler);
    TXLCell* cell = sheet.GetCell(0, 0);
    sheet.Section(sClient)->SetPendingStyle(cell, 1);
    TXLCell* lost = sheet.GetCell(1, 0);
    sheet.Section(sClient)->SetPendingStyle(lost, 7);
    sheet.Loaded();
    EXPECT_EQ(cell->Style(), b);
    EXPECT_EQ(cell->GetHorzAlign(), haRight);
    EXPECT_EQ(lost->Style(), nullptr);
}

TEST(SheetMerge, DestroyingAStylerDetachesItsSheets)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    {
        TXLStyler styler;
        sheet.SetStyler(&styler);
        cell->SetBasedOn(styler.AddStyle(QStringLiteral("s")));
    }
    EXPECT_EQ(sheet.GetStyler(), nullptr);
    EXPECT_EQ(cell->Style(), nullptr);
}

}  // namespace

// Areas are found from every place they cover wherever they lie: the rows of an ordinary
// sheet and the rows far down that only a stored sheet names are kept apart, and an area
// may reach across from the ones to the others.
TEST(SheetMerge, AreasFarDownAreFoundFromEveryPlaceTheyCover)
{
    TXLSheet sheet;
    sheet.SetCount(0, 5);
    sheet.SetCount(1, 200010);
    TXLCell* across = sheet.GetCell(1, 65534);  // rows 65,534 to 65,537
    across->SetHeight(4);
    across->SetWidth(2);
    TXLCell* far = sheet.GetCell(0, 200000);
    far->SetWidth(3);
    TXLCell* near = sheet.GetCell(0, 3);
    near->SetHeight(2);
    const struct {
        int col, row;
        TXLCell* cell;
    } places[] = {{1, 65534, across},  {2, 65535, across},  {1, 65536, across},   {2, 65537, across},
                  {0, 65536, nullptr}, {3, 65536, nullptr}, {1, 65538, nullptr},  {1, 65533, nullptr},
                  {0, 200000, far},    {2, 200000, far},    {3, 200000, nullptr}, {0, 200001, nullptr},
                  {0, 3, near},        {0, 4, near},        {0, 5, nullptr}};
    for (const auto& p : places)
        EXPECT_EQ(sheet.FindCell(p.col, p.row), p.cell) << p.col << "," << p.row;
    // An area meeting the one across the rows removes it; the other areas stay.
    TXLCell* meeting = sheet.GetCell(0, 65537);
    meeting->SetWidth(2);
    EXPECT_FALSE(across->IsMerged());
    EXPECT_EQ(sheet.FindCell(2, 65535), nullptr);
    EXPECT_EQ(sheet.FindCell(1, 65537), meeting);
    // Made one place again, the far area is gone from its places.
    far->SetWidth(1);
    EXPECT_EQ(sheet.FindCell(1, 200000), nullptr);
    EXPECT_EQ(sheet.FindCell(0, 200000), far);
    EXPECT_EQ(sheet.Section(sClient)->Unions().size(), 2u);
    // A row put in above moves the areas below it down, the one across the rows as well.
    sheet.Section(sClient)->InsertRow(65535);
    EXPECT_EQ(sheet.FindCell(1, 65538), meeting);
    EXPECT_EQ(sheet.FindCell(1, 65537), nullptr);
    EXPECT_EQ(sheet.FindCell(0, 4), near);
}
