#include "xlsheet/chart/xl_chart_render.h"

#include "xlsheet/xl_chart.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xltexts.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

namespace {

void requireApplication()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EXLGridError(textOf(XlText::ChartNeedsGui));
}

bool hasColor(TColor c)
{
    return c != clNone;
}

QAbstractSeries* makeSeries(const TXLChartSeries& s, QChart& chart, QStringList& categories)
{
    const QString name = s.Title.isEmpty() ? s.Name : s.Title;
    switch (s.Kind) {
    case TXLSeriesKind::Bar: {
        auto* set = new QBarSet(name);
        for (const TXLChartPoint& p : s.Points) {
            *set << p.Y;
            if (categories.size() < qsizetype(s.Points.size()))
                categories << p.Label;
        }
        if (hasColor(s.Color))
            set->setColor(XLColorToQColor(s.Color));
        auto* bars = new QBarSeries(&chart);
        bars->append(set);
        return bars;
    }
    case TXLSeriesKind::Pie: {
        auto* pie = new QPieSeries(&chart);
        for (const TXLChartPoint& p : s.Points) {
            QPieSlice* slice = pie->append(p.Label, p.Y);
            if (hasColor(p.Color))
                slice->setColor(XLColorToQColor(p.Color));
        }
        pie->setName(name);
        return pie;
    }
    case TXLSeriesKind::Area: {
        auto* upper = new QLineSeries(&chart);
        for (const TXLChartPoint& p : s.Points)
            upper->append(p.X, p.Y);
        auto* area = new QAreaSeries(upper);
        area->setName(name);
        if (hasColor(s.Color))
            area->setColor(XLColorToQColor(s.Color));
        return area;
    }
    case TXLSeriesKind::Line:
    case TXLSeriesKind::Point: {
        QXYSeries* xy = s.Kind == TXLSeriesKind::Line ? static_cast<QXYSeries*>(new QLineSeries(&chart))
                                                      : new QScatterSeries(&chart);
        for (const TXLChartPoint& p : s.Points)
            xy->append(p.X, p.Y);
        xy->setName(name);
        if (hasColor(s.Color))
            xy->setColor(XLColorToQColor(s.Color));
        return xy;
    }
    }
    return nullptr;
}

}  // namespace

QImage XLRenderChart(const TVantelChart& source, QSize size)
{
    requireApplication();
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    XLDrawChart(painter, QRect(QPoint(0, 0), image.size()), source);
    painter.end();
    return image;
}

void XLDrawChart(QPainter& painter, const QRect& rect, const TVantelChart& source)
{
    requireApplication();
    QGraphicsScene scene;
    auto* chart = new QChart();
    scene.addItem(chart);
    chart->setTitle(source.Title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(source.Series.size() > 1);
    QStringList categories;
    bool hasBars = false, hasXY = false;
    for (const TXLChartSeries& s : source.Series) {
        if (QAbstractSeries* series = makeSeries(s, *chart, categories)) {
            chart->addSeries(series);
            hasBars |= s.Kind == TXLSeriesKind::Bar;
            hasXY |= s.Kind != TXLSeriesKind::Bar && s.Kind != TXLSeriesKind::Pie;
        }
    }
    if (hasBars) {
        auto* axis = new QBarCategoryAxis();
        axis->append(categories);
        chart->addAxis(axis, Qt::AlignBottom);
        auto* values = new QValueAxis();
        chart->addAxis(values, Qt::AlignLeft);
        for (QAbstractSeries* s : chart->series())
            if (s->type() == QAbstractSeries::SeriesTypeBar) {
                s->attachAxis(axis);
                s->attachAxis(values);
            }
    } else if (hasXY) {
        chart->createDefaultAxes();
    }
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(rect.size())));
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(rect.size())));
    scene.render(&painter, QRectF(rect), scene.sceneRect());
}
