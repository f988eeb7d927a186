// Drawing a chart cell's chart with Qt Charts into an image.
#include "xlsheet/chart/xl_chart_render.h"
#include "xlsheet/xl_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

namespace {

// GoogleTest runs SetUp once before the first test and TearDown after the last, so one
// QApplication serves all the tests here.
class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set first. The offscreen plugin needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must outlast SetUp.
        static int argc = 1;
        static char name[] = "test_xlchart";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

// GoogleTest takes ownership of the environment and deletes it. Registration happens during static
// initialisation, before the tests are run.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Pixels of roughly the given colour.
int countNear(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Each channel may differ by at most 39: for (200, 0, 0) red may be 161 to 239 and
            // green and blue 0 to 39, so white background does not count.
            if (qAbs(p.red() - c.red()) < 40 && qAbs(p.green() - c.green()) < 40 && qAbs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

TVantelChart barChart(TColor color)
{
    TVantelChart chart;
    chart.Title = QStringLiteral("Мосты по категориям");
    chart.Series.resize(1);
    chart.Series[0].Kind = TXLSeriesKind::Bar;
    chart.Series[0].Color = color;
    chart.Series[0].Add(10, QStringLiteral("1"));
    chart.Series[0].Add(30, QStringLiteral("2"));
    chart.Series[0].Add(20, QStringLiteral("3"));
    return chart;
}

}  // namespace

TEST(ChartRender, BarsInTheSeriesColour)
{
    const QImage img = XLRenderChart(barChart(XLRGB(200, 0, 0)), QSize(400, 300));
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_GT(countNear(img, QColor(200, 0, 0)), 2000) << "red bars";
    EXPECT_GT(countNear(img, Qt::white), 20000) << "background";

    const QImage empty = XLRenderChart(TVantelChart(), QSize(200, 100));
    EXPECT_EQ(countNear(empty, QColor(200, 0, 0)), 0);
}

TEST(ChartRender, EveryKindDraws)
{
    for (TXLSeriesKind kind : {TXLSeriesKind::Line, TXLSeriesKind::Point, TXLSeriesKind::Area, TXLSeriesKind::Pie}) {
        TVantelChart chart;
        chart.Series.resize(1);
        chart.Series[0].Kind = kind;
        chart.Series[0].Color = XLRGB(0, 0, 220);
        chart.Series[0].AddXY(0, 1, QStringLiteral("a"), XLRGB(0, 0, 220));
        chart.Series[0].AddXY(1, 3, QStringLiteral("b"), XLRGB(0, 0, 220));
        chart.Series[0].AddXY(2, 2, QStringLiteral("c"), XLRGB(0, 0, 220));
        const QImage img = XLRenderChart(chart, QSize(300, 200));
        // The limit is low, 50 of 60,000 pixels, because a line or three points cover little of
        // the image.
        EXPECT_GT(countNear(img, QColor(0, 0, 220)), 50) << int(kind);
    }
}

TEST(ChartRender, IntoACellRectangle)
{
    QImage canvas(500, 400, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // The target is the lower right quarter of the 500 x 400 canvas, so the upper left quarter
    // checked below must stay untouched.
    XLDrawChart(p, QRect(250, 200, 250, 200), barChart(XLRGB(0, 160, 0)));
    p.end();
    EXPECT_EQ(countNear(canvas.copy(0, 0, 250, 200), QColor(0, 160, 0)), 0) << "nothing outside the cell";
    EXPECT_GT(countNear(canvas.copy(250, 200, 250, 200), QColor(0, 160, 0)), 500);
}
