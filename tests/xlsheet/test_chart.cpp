// The chart cell: filling from a data set, the stored value (chart stream, marker,
// fields, packet) kept exactly through reading and writing, and broken stored charts.
#include "platform/binary_io.h"
#include "xlsheet/xl_chart.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A small table standing in for a data set of the data layer.
class FakeDataSet : public TXLChartDataSet {
public:
    // One record of the fake. FieldValue maps "NAME", "X" and "Y" onto these members.
    struct Row {
        QString name;
        double x, y;
    };
    std::vector<Row> rows;
    bool active = true;
    bool client = false;
    int recNo = 0;

    bool Active() const override { return active; }
    int RecordCount() const override { return int(rows.size()); }
    Variant FieldValue(int record, const QString& field) const override
    {
        // The record index counts from zero and is not checked here, so callers must stay below
        // RecordCount().
        const Row& r = rows[size_t(record)];
        if (field == QLatin1String("NAME"))
            return Variant(r.name);
        if (field == QLatin1String("X"))
            return Variant(r.x);
        if (field == QLatin1String("Y"))
            return Variant(r.y);
        // An empty field name lands here too, so a fill that reads a field left unset gets an
        // exception instead of a plausible zero.
        throw Exception(QStringLiteral("Field '%1' not found").arg(field));
    }
    int RecNo() const override { return recNo; }
    void SetRecNo(int n) override { recNo = n; }
    bool IsClientDataSet() const override { return client; }
    // A packet of this fake: "name;x;y" lines.
    QByteArray DataPacket() const override
    {
        // The first bridge gives "Кама;1;10" and a newline. Nothing is escaped, so names must hold
        // neither ';' nor a newline, and the default number format keeps six significant digits,
        // enough for the small values used here.
        QByteArray p;
        for (const Row& r : rows)
            p += r.name.toUtf8() + ';' + QByteArray::number(r.x) + ';' + QByteArray::number(r.y) + '\n';
        return p;
    }
    static std::unique_ptr<TXLChartDataSet> FromPacket(const QByteArray& packet)
    {
        // The new set is active by default and its client flag stays false. Being static, the
        // function can be handed directly to PacketReaderScope.
        auto ds = std::make_unique<FakeDataSet>();
        for (const QByteArray& line : packet.split('\n')) {
            const QList<QByteArray> f = line.split(';');
            // The packet ends with a newline, so the split yields a last empty piece. It has one
            // field instead of three and is skipped here.
            if (f.size() == 3)
                ds->rows.push_back({QString::fromUtf8(f[0]), f[1].toDouble(), f[2].toDouble()});
        }
        return ds;
    }
};

FakeDataSet bridges()
{
    FakeDataSet ds;
    // X runs 1, 2, 3 while positions run 0, 1, 2, so a test can tell a point placed by its X field
    // from one placed by its record's position.
    ds.rows = {{QStringLiteral("Кама"), 1, 10}, {QStringLiteral("Обь"), 2, 20}, {QStringLiteral("Лена"), 3, 15}};
    return ds;
}

TXLChart& chartAt(TXLSheet& sheet, int col, int row)
{
    // The cast is unchecked and relies on CreateCell making the class it is asked for. The
    // reference points into the sheet's cell, so the sheet must outlive it.
    return static_cast<TXLCChart*>(sheet.CreateCell(TXLCChart::StaticClass(), col, row))->Chart();
}

// Installs a packet reader for the length of a block. The destructor sets an empty reader, not the
// previous one, so these scopes must not be nested.
class PacketReaderScope {
public:
    explicit PacketReaderScope(TXLChartPacketReader r) { XLSetChartPacketReader(std::move(r)); }
    ~PacketReaderScope() { XLSetChartPacketReader({}); }
};

}  // namespace

TEST(ChartFill, PointsByTheFieldsThatAreSet)
{
    struct Case {
        const char* x;
        const char* y;
        std::vector<double> xs, ys;
    };
    // With only XField set, its values 1, 2, 3 become the Y values at positions 0, 1, 2. With
    // neither field set, each record still gives a point at (0, 0), and its label is still filled.
    const Case cases[] = {
        {"X", "Y", {1, 2, 3}, {10, 20, 15}},
        {"", "Y", {0, 1, 2}, {10, 20, 15}},  // single values: Y, placed by position
        {"X", "", {0, 1, 2}, {1, 2, 3}},
        {"", "", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TVantelChart chart;
        chart.Series.resize(2);
        // A second series with one point of its own shows that filling changes the first series
        // only.
        chart.Series[1].AddXY(5, 5, QStringLiteral("untouched"));
        chart.LabelField = QStringLiteral("NAME");
        chart.XField = QString::fromLatin1(c.x);
        chart.YField = QString::fromLatin1(c.y);
        FakeDataSet ds = bridges();
        // A value other than the default 0, so that putting the record back can be told from
        // resetting it to the start.
        ds.recNo = 2;
        chart.FillFromDataSet(&ds);
        // Must stop the test on failure, because the loop below indexes three points.
        ASSERT_EQ(chart.Series[0].Points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(chart.Series[0].Points[i].X, c.xs[i]) << c.x << c.y << i;
            EXPECT_EQ(chart.Series[0].Points[i].Y, c.ys[i]) << c.x << c.y << i;
        }
        EXPECT_EQ(chart.Series[0].Points[1].Label, QStringLiteral("Обь"));
        EXPECT_EQ(chart.Series[1].Points.size(), 1u);
        EXPECT_EQ(ds.recNo, 2) << "the current record is restored";
        // The chart holds the caller's own object, not a copy, so this compares addresses.
        EXPECT_EQ(chart.DataSet(), &ds);
    }
}

TEST(ChartFill, NoSeriesOrInactiveDataSetOnlyStoresTheReference)
{
    FakeDataSet ds = bridges();
    // A chart without series gets none made for it: filling needs a series that is already there.
    TVantelChart empty;
    empty.YField = QStringLiteral("Y");
    empty.FillFromDataSet(&ds);
    EXPECT_TRUE(empty.Series.empty());
    EXPECT_EQ(empty.DataSet(), &ds);

    TVantelChart chart;
    chart.Series.resize(1);
    chart.Series[0].Add(99, QStringLiteral("old"));
    chart.YField = QStringLiteral("Y");
    // The rows stay in place, so only the inactive state can keep the old point 99 from being
    // replaced.
    ds.active = false;
    chart.FillFromDataSet(&ds);
    ASSERT_EQ(chart.Series[0].Points.size(), 1u);
    EXPECT_EQ(chart.Series[0].Points[0].Y, 99);
    EXPECT_EQ(chart.DataSet(), &ds);
}

TEST(ChartCell, NeverFilledStoresTheChartAndTheOtherMarker)
{
    TXLSheet sheet;
    TXLChart& chart = chartAt(sheet, 1, 1);
    chart.Title = QStringLiteral("Мосты");
    chart.Series.resize(1);
    chart.Series[0].Kind = TXLSeriesKind::Line;
    chart.Series[0].AddXY(1, 2, QStringLiteral("a"), XLRGB(255, 0, 0));
    const QByteArray stored = XLSaveSheet(sheet);
    // Neither marker text contains the other, so the two checks are independent.
    EXPECT_TRUE(stored.contains("not a TClientDataset"));
    EXPECT_FALSE(stored.contains("is a TClientDataset"));

    TXLSheet back;
    XLLoadSheet(back, stored);
    // A checked cast, since the class of the loaded cell is itself under test. It gives null both
    // for a missing cell and for one of another class.
    auto* cell = dynamic_cast<TXLCChart*>(back.FindCell(1, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellClass()->Code(), 813);
    const TXLChart& c = cell->Chart();
    EXPECT_EQ(c.Title, QStringLiteral("Мосты"));
    ASSERT_EQ(c.Series.size(), 1u);
    EXPECT_EQ(c.Series[0].Kind, TXLSeriesKind::Line);
    ASSERT_EQ(c.Series[0].Points.size(), 1u);
    EXPECT_EQ(c.Series[0].Points[0].Label, QStringLiteral("a"));
    EXPECT_EQ(c.Series[0].Points[0].Color, XLRGB(255, 0, 0));
    // Comparing the bytes of a second save also catches anything that loads but is dropped or
    // changed on writing.
    EXPECT_EQ(XLSaveSheet(back), stored);
    EXPECT_TRUE(cell->GetDisplayText().isEmpty());
}

TEST(ChartCell, ClientDataSetPacketIsStoredAndKeptExactly)
{
    FakeDataSet ds = bridges();
    ds.client = true;
    TXLSheet sheet;
    TXLChart& chart = chartAt(sheet, 0, 0);
    chart.Series.resize(1);
    chart.LabelField = QStringLiteral("NAME");
    chart.YField = QStringLiteral("Y");
    chart.FillFromDataSet(&ds);
    const QByteArray stored = XLSaveSheet(sheet);
    EXPECT_TRUE(stored.contains("is a TClientDataset"));
    EXPECT_TRUE(stored.contains(ds.DataPacket()));

    // Without a reader of packets the stored points stay; the packet is kept as read.
    {
        TXLSheet back;
        XLLoadSheet(back, stored);
        auto& c = static_cast<TXLCChart*>(back.FindCell(0, 0))->Chart();
        // The link to the data set is not stored, but the field names are, so a data set can be
        // attached again after loading.
        EXPECT_EQ(c.DataSet(), nullptr);
        EXPECT_EQ(c.YField, QStringLiteral("Y"));
        EXPECT_EQ(c.StoredPacket(), ds.DataPacket());
        ASSERT_EQ(c.Series[0].Points.size(), 3u);
        EXPECT_EQ(XLSaveSheet(back), stored);
    }
    // With one, the series is filled again from the packet; the data set is not kept.
    {
        // The reader has to be installed before XLLoadSheet, because the refill happens during
        // loading.
        PacketReaderScope scope(&FakeDataSet::FromPacket);
        TXLSheet back;
        XLLoadSheet(back, stored);
        auto& c = static_cast<TXLCChart*>(back.FindCell(0, 0))->Chart();
        EXPECT_EQ(c.DataSet(), nullptr);
        // Three points, not six: the refill replaces the stored points instead of adding to them.
        ASSERT_EQ(c.Series[0].Points.size(), 3u);
        EXPECT_EQ(c.Series[0].Points[2].Label, QStringLiteral("Лена"));
        EXPECT_EQ(c.Series[0].Points[2].Y, 15);
        EXPECT_EQ(XLSaveSheet(back), stored) << "written again as read";
    }
}

TEST(ChartCell, PlatformChartStreamIsKeptByteForByte)
{
    // A chart stream of the platform's chart library: its own properties and series
    // classes. It is not understood beyond its series kinds, and written back unchanged.
    ComponentNode teeChart;
    teeChart.className = "TXLChart";
    teeChart.addProperty("Left", ComponentValue::integer32(0));
    // The constant does not fit a signed 32-bit integer, so the cast keeps its bits and stores a
    // negative number.
    teeChart.addProperty("BackWall.Brush.Color", ComponentValue::integer32(int32_t(0xFF000005u)));
    ComponentValue title;
    title.type = ValueType::vaList;
    title.list = {ComponentValue::string(QStringLiteral("Категории"))};
    teeChart.addProperty("Title.Text.Strings", title);
    ComponentNode bar;
    bar.className = "TBarSeries";
    bar.name = "Series1";
    bar.addProperty("Marks.Visible", ComponentValue::boolean(false));
    bar.addProperty("SeriesColor", ComponentValue::integer32(255));
    teeChart.children.push_back(bar);
    ComponentNode gradient;
    // A child that is not a known series kind. After loading, Series holds one entry although the
    // stream has two children.
    gradient.className = "TChartShape";
    teeChart.children.push_back(gradient);

    TXLSheet sheet;
    chartAt(sheet, 0, 0);
    QByteArray x = XLSaveXLData(sheet);
    // Replace the chart stream in the stored cell by the platform's one.
    const QByteArray ours = writeComponentStream(static_cast<TXLCChart*>(sheet.FindCell(0, 0))->Chart().ToComponent());
    const QByteArray theirs = writeComponentStream(teeChart);
    // Finds our stream by content, which works because the chart is unchanged since the save and
    // serializes to the same bytes. A miss gives -1 and stops the test.
    const qsizetype at = x.indexOf(ours);
    ASSERT_GT(at, 0);
    x.replace(at, ours.size(), theirs);
    // A fixed offset, 231, of the 32-bit length that covers the chart stream. A change in the
    // layout before it breaks this test.
    const qsizetype lengthAt = 203 + 12 + 16;
    BinaryReader lr(x, lengthAt);
    // The length grows by the difference in size of the two streams: one 40 bytes longer adds 40.
    // Reading it after the replacement relies on the field lying before the stream.
    const int32_t length = lr.i32() + int32_t(theirs.size() - ours.size());
    QByteArray le;
    BinaryWriter lw(le);
    lw.i32(length);
    x.replace(lengthAt, 4, le);

    TXLSheet back;
    XLLoadXLData(back, x);
    auto& c = static_cast<TXLCChart*>(back.FindCell(0, 0))->Chart();
    ASSERT_EQ(c.Series.size(), 1u);
    EXPECT_EQ(c.Series[0].Kind, TXLSeriesKind::Bar);
    EXPECT_EQ(XLSaveXLData(back), x);
}

TEST(ChartCell, BrokenStoredChartsAreRefused)
{
    TXLSheet sheet;
    TXLChart& chart = chartAt(sheet, 0, 0);
    chart.Series.resize(1);
    chart.Series[0].Add(1, QStringLiteral("a"));
    const QByteArray x = XLSaveXLData(sheet);
    // Tries each cut from 203 bytes to one byte short of the whole. A new sheet each time keeps a
    // partial load from affecting the next.
    for (qsizetype n = 203; n < x.size(); ++n) {
        TXLSheet back;
        EXPECT_THROW(XLLoadXLData(back, x.left(n)), Exception) << n;
    }
    // A point count far beyond the data.
    ComponentNode node = chart.ToComponent();
    QByteArray points = node.children[0].findProperty("Points")->value.toBinary();
    // Byte 3 is the high byte of the little-endian count, so a count of 1 becomes 0x7F000001, over
    // two billion but still positive as a signed number.
    points[3] = char(0x7F);
    // The changed bytes are a copy, so they have to be put back into the node's property.
    for (ComponentProperty& p : node.children[0].properties)
        if (p.name == "Points")
            p.value = ComponentValue::binary(points);
    TVantelChart other;
    EXPECT_THROW(other.FromComponent(node), EXLReadError);
}

TEST(ChartCell, MeasuresItsChartWhenClipping)
{
    TXLSheet sheet;
    auto* cell = static_cast<TXLCChart*>(sheet.CreateCell(TXLCChart::StaticClass(), 0, 0));
    cell->Chart().Size = QSize(300, 200);
    cell->SetIndent(4);
    cell->SetWrapMode(wmClip);
    // Width is the chart's 300 plus the indent of 4. The indent does not add to the height.
    EXPECT_EQ(cell->MeasureContent(sheet.TextMeasurer()), QSize(304, 200));
    EXPECT_EQ(cell->MeasureContentHeight(sheet.TextMeasurer()), 200);  // a row fits to the chart
    // In this wrap mode the chart asks for no room at all, so it does not widen a column or raise
    // a row.
    cell->SetWrapMode(wmWrapWords);
    EXPECT_EQ(cell->MeasureContent(sheet.TextMeasurer()), QSize(0, 0));
    EXPECT_EQ(cell->MeasureContentHeight(sheet.TextMeasurer()), 0);
}
