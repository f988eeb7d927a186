#pragma once
// Drawing of a chart cell's chart with Qt Charts, where a view asks for it. Qt Charts
// draws through the widget layer, so a QApplication must exist (the server's main thread
// has one; without it EXLGridError is raised).
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;
class TVantelChart;

// The chart drawn into an image of the given size (white background).
QImage XLRenderChart(const TVantelChart& chart, QSize size);
// The chart sized to a cell's rectangle and painted there.
void XLDrawChart(QPainter& painter, const QRect& rect, const TVantelChart& chart);
