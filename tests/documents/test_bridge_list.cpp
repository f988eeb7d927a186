// The bridge lists: one sheet row per pier or span of a structure, the section written on
// its first structure only, the structures of other kinds left out, the overpass and
// footbridge kinds without the kind column, titles and the landscape page setup; on
// both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "documents/common/record_set.h"
#include "documents/lists/bridge_list.h"
#include "xlsheet/biff8/biff8_page.h"

#include <gtest/gtest.h>

using namespace zuvo_test;

namespace {

class BridgeList : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addRailway(c, 1, QStringLiteral("Северная"));
        addTrackSection(c, 11, QStringLiteral("Участок А"));
        addTrackSection(c, 12, QStringLiteral("Участок Б"));
    }

    std::unique_ptr<TBridgeListDataModule> build(const char* kind, const std::vector<int>& ids, TDocRecordSet& out)
    {
        auto m = std::make_unique<TBridgeListDataModule>(DocumentContext{&c, 7, listDate()}, StructureListKind(kind));
        EXPECT_TRUE(m->BuildDocument(structureArray(ids), out));
        return m;
    }

    // The texts of columns 1..Last of a sheet row.
    static QStringList rowTexts(TXLSheet& s, int row, int last)
    {
        QStringList t;
        for (int col = 1; col <= last; ++col)
            t << s.GetCellAsString(col, row);
        return t;
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(BridgeList, APierOrSpanPerRowTheSectionOnItsFirstStructureOtherKindsLeftOut)
{
    // Bridge 101: piers 0 and 1, spans 1 to 3; bridge 102 of the same section without
    // piers or spans; culvert 110 of the selection is no bridge.
    addPlaced(c, {101, 10, 1, 100, 2, 0, "1", 11});
    addKindRow(c, "IPI0.I_GDP", 101, "CHEMA", "3x27,6", "DLINA_P", 84.5);
    addElement(c, "IPI0.I_OP", 101, 0);
    addElement(c, "IPI0.I_OP", 101, 1);
    addVolume(c, 101, 1, 30, 0, 30, 10.5);
    addVolume(c, 101, 2, 30, 0, 10, 2);   // metal: not masonry
    addVolume(c, 101, 3, 30, 0, 110, 1);  // stone facing: left out
    addVolume(c, 101, 4, 30, 1, 30, 20);
    for (int n = 1; n <= 3; ++n)
        addSpan(c, 101, n);
    addVolume(c, 101, 5, 20, 1, 10, 5);
    addVolume(c, 101, 6, 20, 1, 30, 7);
    addVolume(c, 101, 7, 20, 3, 170, 4);
    addPlaced(c, {102, 20, 1, 120, 3, 0, "2", 11});
    addKindRow(c, "IPI0.I_GDP", 102, "CHEMA", "1x18", "DLINA_P", 18);
    addPlaced(c, {110, 110, 1, 90, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_TRUBA", 110, "SX", "1x1,5", "L_TR", 20);
    addPlaced(c, {103, 10, 1, 50, 1, 0, "1", 12});
    addKindRow(c, "IPI0.I_GDP", 103, "CHEMA", "1x9", "DLINA_P", 10);

    TDocRecordSet out;
    auto m = build("TBridgeListDataModule", {101, 102, 110, 103}, out);
    TXLSheet& s = m->ListSheet;
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Ведомость мостов, опор и пролетных строений"));
    EXPECT_EQ(s.GetCellAsString(1, 1), QStringLiteral("Ведомость мостов, опор и пролетных строений"));
    // By section: А (101 at km 100, 102 at km 120), then Б (103).
    EXPECT_EQ(rowTexts(s, 6, 14), (QStringList{"1 ", "Участок А", " Железобетонный мост", "100", "2", "1", "3x27,6",
                                               "1960", "84,5", "0", "10,5", "1", "5", "7"}));
    EXPECT_EQ(rowTexts(s, 7, 14), (QStringList{"", "", "", "", "", "", "", "", "", "1", "20", "2", "", ""}));
    EXPECT_EQ(rowTexts(s, 8, 14), (QStringList{"", "", "", "", "", "", "", "", "", "", "", "3", "4", ""}));
    EXPECT_EQ(rowTexts(s, 9, 4), (QStringList{"2 ", "", " Металлический мост", "120"}));
    EXPECT_EQ(rowTexts(s, 10, 4), (QStringList{"3 ", "Участок Б", " Железобетонный мост", "50"}));
    EXPECT_EQ(s.GetCellAsString(1, 11), QString());
    EXPECT_EQ(s.RowCount(), 12);  // the rows written and one more
    // The structure's own cells hold numbers as numbers.
    EXPECT_DOUBLE_EQ(s.GetCellAsFloat(11, 6), 10.5);
    // A written row is framed as the template's data row.
    EXPECT_EQ(s.GetCell(14, 8)->GetBorder(sBottom).Width, 1);
    // The selection is gone after the build.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

TEST_P(BridgeList, AllStructuresOfOtherKindsGiveTheHeadersOnly)
{
    addPlaced(c, {110, 110, 1, 90, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_TRUBA", 110, "SX", "1x1,5", "L_TR", 20);
    TDocRecordSet out;
    auto m = build("TBridgeListDataModule", {110}, out);
    EXPECT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(m->ListSheet.GetCellAsString(1, 6), QString());
    EXPECT_EQ(m->ListSheet.GetCellAsString(5, 5), QStringLiteral("5"));
}

TEST_P(BridgeList, OverpassAndFootbridgeKindsHaveNoKindColumn)
{
    addPlaced(c, {301, 85, 1, 77, 5, 0, "1", 11});
    addKindRow(c, "IPI0.I_ADP", 301, "CXEMA", "2x20", "L_POL", 42);
    addElement(c, "IPI0.I_ADOP", 301, 1);
    addVolume(c, 301, 1, 30, 1, 30, 12);
    addElement(c, "IPI0.I_ADPS", 301, 1);
    addVolume(c, 301, 2, 20, 1, 10, 3);
    addPlaced(c, {401, 60, 1, 78, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_PEM", 401, "CHEMA", "1x30", "DLINA_P", 30);
    addElement(c, "IPI0.I_PEOP", 401, 2);
    addElement(c, "IPI0.I_PEPS", 401, 1);
    addVolume(c, 401, 1, 20, 1, 30, 6);

    const struct {
        std::function<std::unique_ptr<TBridgeListDataModule>(TDocRecordSet&)> make;
        const char* title;
        QStringList row;
    } cases[] = {
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TABridgeListDataModule", {301, 401}, o);
         },
         "Ведомость а.д. путепроводов, опор и пролетных строений",
         {"1 ", "Участок А", "77", "5", "1", "2x20", "1960", "42", "1", "12", "1", "3", ""}},
        {[&](TDocRecordSet& o) -> std::unique_ptr<TBridgeListDataModule> {
             return build("TPBridgeListDataModule", {301, 401}, o);
         },
         "Ведомость пеш. мостов, опор и пролетных строений",
         {"1 ", "Участок А", "78", "1", "1", "1x30", "1960", "30", "2", "", "1", "", "6"}},
    };
    for (const auto& k : cases) {
        TDocRecordSet out;
        auto m = k.make(out);
        ASSERT_EQ(out.RecordCount(), 1);
        EXPECT_EQ(out.Records()[0].DocName, QString::fromUtf8(k.title));
        EXPECT_EQ(rowTexts(m->ListSheet, 6, 13), k.row) << k.title;
        EXPECT_EQ(m->ListSheet.GetCellAsString(1, 7), QString()) << k.title;  // one structure of the kind
        EXPECT_EQ(m->GetColumnCount(), 13);
    }
}

TEST_P(BridgeList, OverpassListHoldsTheSelectedOverpassesWithACurrentOverpassRow)
{
    // 301: an overpass; 302: an overpass whose overpass row ended before the list's date
    // (it stays in the selection, having a row of the kind, and is not listed); 303: a
    // culvert (left out of the selection); 304: an overpass not selected.
    addPlaced(c, {301, 85, 1, 77, 5, 0, "1", 11});
    addKindRow(c, "IPI0.I_ADP", 301, "CXEMA", "2x20", "L_POL", 42);
    addPlaced(c, {302, 85, 1, 76, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_ADP", 302, "CXEMA", "1x12", "L_POL", 12);
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ADP SET DATE_KD = '2020-01-01' WHERE I_ZUVO = 302"));
    addPlaced(c, {303, 110, 1, 75, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_TRUBA", 303, "SX", "1x1,5", "L_TR", 20);
    addPlaced(c, {304, 85, 1, 74, 1, 0, "1", 11});
    addKindRow(c, "IPI0.I_ADP", 304, "CXEMA", "1x18", "L_POL", 18);

    TDocRecordSet out;
    auto m = build("TABridgeListDataModule", {301, 302, 303}, out);
    ASSERT_EQ(out.RecordCount(), 1);
    EXPECT_EQ(rowTexts(m->ListSheet, 6, 8), (QStringList{"1 ", "Участок А", "77", "5", "1", "2x20", "1960", "42"}));
    EXPECT_EQ(m->ListSheet.GetCellAsString(1, 7), QString());
    EXPECT_EQ(m->ListSheet.GetCellAsString(3, 7), QString());
}

TEST_P(BridgeList, TheRecordIsLandscapeWithTheColumnBreaks)
{
    addPlaced(c, {101, 10, 1, 100, 2, 0, "1", 11});
    addKindRow(c, "IPI0.I_GDP", 101, "CHEMA", "1x9", "DLINA_P", 10);
    TDocRecordSet out;
    auto m = build("TBridgeListDataModule", {101}, out);
    const TDocumentPageSetup p = TDocumentPageSetup::fromBytes(out.Records()[0].PageSetup.value());
    EXPECT_EQ(p.OPTIONS, 0);
    EXPECT_EQ(p.FitPageCountW, 5);
    EXPECT_EQ(p.FitPageCountH, 1);
    EXPECT_EQ(p.ScalePercent, 0);
    const QByteArray breaks = out.Records()[0].VPageBreaks.value_or(QByteArray());
    ASSERT_EQ(breaks.size(), 6 + 4 * 6);
    const int last = m->ListSheet.RowCount() - 1;
    const int columns[] = {13, 29, 42, 55};
    for (int i = 0; i < 4; ++i) {
        const char* e = breaks.constData() + 6 + 6 * i;
        EXPECT_EQ(uint8_t(e[0]) | uint8_t(e[1]) << 8, columns[i]);
        EXPECT_EQ(uint8_t(e[4]) | uint8_t(e[5]) << 8, last);
    }
    EXPECT_FALSE(out.Records()[0].HPageBreaks.has_value());
}

TEST_P(BridgeList, NoSelectionBuildsNothing)
{
    TBridgeListDataModule m(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    EXPECT_FALSE(m.BuildDocument(Variant::null(), out));
    EXPECT_EQ(out.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, BridgeList, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
