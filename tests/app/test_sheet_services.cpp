// The engine's services as the server connects them at start: a chart cell rebuilds its
// points from its stored data packet through the data layer's packet reader, and the
// engine's notices reach the debug log.
#include "app/ui/sheet_services.h"
#include "core/data/data_packet.h"
#include "core/process/debug_log.h"
#include "support/qt_gui_app.h"
#include "xlsheet/xl_chart.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds sheets with a chart cell, saves them to bytes and loads them again to see where the
// chart's points come from. chartSheet() falsifies one stored point to 999, so after
// loadedSeries() a Y of 999 means the stored points and a Y of 10 means a rebuild from the packet.
// RegisterSheetServices() makes the difference and acts on process-wide hooks, which the fixture
// clears after each test.
QByteArray bridgesPacket()
{
    DataPacketWriter w(0,
                       {makePacketField(QStringLiteral("NAME"), ftString, 40),
                        makePacketField(QStringLiteral("X"), ftFloat), makePacketField(QStringLiteral("Y"), ftFloat)});
    const std::tuple<const char*, double, double> rows[] = {{"Кама", 1, 10}, {"Обь", 2, 20}, {"Лена", 3, 15}};
    for (const auto& [name, x, y] : rows) {
        // Values go in field order, NAME, X, Y, between beginRow() and endRow().
        w.beginRow();
        w.addValue(Variant(QString::fromUtf8(name)));
        w.addValue(Variant(x));
        w.addValue(Variant(y));
        w.endRow();
    }
    return w.finish();
}

// A data set that stores whatever bytes it is given as its packet.
class RawPacketDataSet : public TXLChartDataSet {
public:
    explicit RawPacketDataSet(QByteArray packet) : packet_(std::move(packet)) { }
    bool Active() const override { return true; }
    int RecordCount() const override { return 1; }
    Variant FieldValue(int, const QString& field) const override
    {
        // Its single record has the name "Ока" and 5 for any other field, so the chart gets one
        // valid point even when the packet bytes are unreadable.
        return field == QLatin1String("NAME") ? Variant(QStringLiteral("Ока")) : Variant(5.0);
    }
    bool IsClientDataSet() const override { return true; }
    QByteArray DataPacket() const override { return packet_; }

private:
    QByteArray packet_;
};

// A sheet with a chart cell filled from DataSet, whose stored points are then changed
// (Y of the first point 999) so that a rebuild from the packet shows.
QByteArray chartSheet(TXLChartDataSet& dataSet)
{
    TXLSheet sheet;
    auto* cell = static_cast<TXLCChart*>(sheet.CreateCell(TXLCChart::StaticClass(), 0, 0));
    TXLChart& chart = cell->Chart();
    // The series must exist before the fill, and the fill must come before the edit, which needs
    // Points[0].
    chart.Series.resize(1);
    chart.LabelField = QStringLiteral("NAME");
    chart.XField = QStringLiteral("X");
    chart.YField = QStringLiteral("Y");
    chart.FillFromDataSet(&dataSet);
    chart.Series[0].Points[0].Y = 999;
    chart.Changed();
    return XLSaveSheet(sheet);
}

// The reference points into the sheet, so it is valid only while that sheet lives and is not
// loaded again.
const TXLChartSeries& loadedSeries(TXLSheet& sheet, const QByteArray& stored)
{
    XLLoadSheet(sheet, stored);
    return static_cast<TXLCChart*>(sheet.FindCell(0, 0))->Chart().Series.at(0);
}

class SheetServicesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Reader, sink and log settings are global. Left in place, they would let a later test
        // find a reader where it expects none, or log into a deleted folder.
        XLSetChartPacketReader({});
        XLSetNoticeSink({});
        ServerDebugLog().setSettings({});
    }
};

}  // namespace

TEST_F(SheetServicesTest, ChartCellRebuildsItsPointsFromTheStoredPacket)
{
    const QByteArray packet = bridgesPacket();
    std::unique_ptr<TXLChartDataSet> ds = ChartDataSetFromPacket(packet);
    ASSERT_EQ(ds->RecordCount(), 3);
    const QByteArray stored = chartSheet(*ds);
    // From here on only the saved bytes are left to rebuild from.
    ds.reset();
    EXPECT_TRUE(stored.contains(packet));

    {
        // This load must come before the registration below, as it shows the behaviour without a
        // reader.
        TXLSheet sheet;
        EXPECT_EQ(loadedSeries(sheet, stored).Points.at(0).Y, 999) << "without a reader: the stored points";
    }
    RegisterSheetServices();
    TXLSheet sheet;
    const TXLChartSeries& s = loadedSeries(sheet, stored);
    ASSERT_EQ(s.Points.size(), 3u);
    EXPECT_EQ(s.Points[0].Y, 10) << "rebuilt from the packet";
    EXPECT_EQ(s.Points[0].Label, QStringLiteral("Кама"));
    EXPECT_EQ(s.Points[2].X, 3);
    EXPECT_EQ(s.Points[2].Y, 15);
    // The rebuild changes the loaded chart but not what is saved: the bytes are the same ones that
    // gave 999 above.
    EXPECT_EQ(XLSaveSheet(sheet), stored) << "stored again as read";
}

TEST_F(SheetServicesTest, NoticesAndUnreadablePacketsGoToTheDebugLog)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("debug.log"));
    // Logging is switched on before anything is loaded, so that the first message is not lost.
    ServerDebugLog().setSettings({QStringLiteral("Да"), log, 1000});
    RegisterSheetServices();

    RawPacketDataSet broken(QByteArrayLiteral("not a packet"));
    const QByteArray stored = chartSheet(broken);
    TXLSheet sheet;
    const TXLChartSeries* s = nullptr;
    // A packet that cannot be read must not stop the load; the chart keeps its stored point and
    // the error goes to the log.
    ASSERT_NO_THROW(s = &loadedSeries(sheet, stored)) << "the sheet opens";
    ASSERT_EQ(s->Points.size(), 1u);
    EXPECT_EQ(s->Points[0].Y, 999) << "the stored points stay";

    TXLSheet lossy;
    // The check mark has no place in Windows-1251, so saving this sheet replaces it and raises a
    // notice.
    lossy.GetCell(0, 0)->SetAsString(QStringLiteral("Мост ✓"));
    XLSaveSheet(lossy);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Exactly one line from loading the broken packet and one from saving the lossy text, in that
    // order; empty parts after the line breaks are dropped by the split.
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("Windows-1251"))) << "first the packet's error";
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral("Символы, которых нет в кодовой странице Windows-1251, сохранены как \"?\": Мост ✓")))
        << lines[1].toStdString();
}
