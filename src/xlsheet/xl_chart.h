#pragma once
// The chart cell (TXLCChart, class code 813) and its chart.
//
// TVantelChart is a chart with series of points (X, Y, label, colour) that can fill its
// first series from the records of a data set, given three field names. TXLChart is the
// chart a chart cell owns. A chart is stored as a component stream of its own (class
// TXLChart with one TXLChartSeries child per series); a chart read from a stored sheet
// keeps the stream it was read from and writes it back unchanged until it is changed.
//
// Stored value of a chart cell (after the cell block): the chart's component stream,
// then the marker "is a TClientDataset" or "not a TClientDataset", and after the first
// the strings LabelField, XField, YField and the data set's packet (the rest of the
// block). Drawing lives in src/xlsheet/chart (XLRenderChart), which needs Qt Charts.
#include "platform/component_stream.h"
#include "platform/variant.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlcolor.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The records a chart is filled from.
class TXLChartDataSet {
public:
    virtual ~TXLChartDataSet() = default;
    virtual bool Active() const = 0;
    virtual int RecordCount() const = 0;
    // A field's value in a record (0-based); raises when the field does not exist.
    virtual Variant FieldValue(int record, const QString& field) const = 0;
    // The current record, remembered and restored around a fill.
    virtual int RecNo() const { return 0; }
    virtual void SetRecNo(int) { }
    // A client data set keeps its records as a data packet, stored with the chart.
    virtual bool IsClientDataSet() const { return false; }
    virtual QByteArray DataPacket() const { return {}; }
};

struct TXLChartPoint {
    double X = 0;
    double Y = 0;
    QString Label;
    TColor Color = clNone;  // clNone: the chart's automatic colour
};

enum class TXLSeriesKind : uint8_t { Bar, Line, Pie, Point, Area };

struct TXLChartSeries {
    QString Name;
    QString Title;
    TXLSeriesKind Kind = TXLSeriesKind::Bar;
    TColor Color = clNone;
    std::vector<TXLChartPoint> Points;

    // A point with its own X and Y.
    void AddXY(double x, double y, const QString& label, TColor color = clNone);
    // A single-value point: Y is the value, X its position in the series.
    void Add(double value, const QString& label, TColor color = clNone);
    void Clear() { Points.clear(); }
};

class TVantelChart : public TXLObject {
public:
    QString LabelField;
    QString XField;
    QString YField;
    QString Title;
    QSize Size{400, 250};  // pixels
    std::vector<TXLChartSeries> Series;

    // Stores DataSet; when it is active and the chart has a series, rebuilds the first
    // series from its records.
    void FillFromDataSet(TXLChartDataSet* DataSet);
    // The data set last used to fill the chart (not owned; nullptr after reading).
    TXLChartDataSet* DataSet() const { return dataSet_; }
    void ClearDataSet() { dataSet_ = nullptr; }

    // The chart's component stream: as read while unchanged, else built from the series.
    ComponentNode ToComponent() const;
    void FromComponent(const ComponentNode& node);
    // Marks the chart changed (the stored stream it was read from no longer applies).
    void Changed() { stored_.reset(); }

    bool Assign(const TXLObject& source) override;

protected:
    TXLChartDataSet* dataSet_ = nullptr;
    std::shared_ptr<const ComponentNode> stored_;
};

class TXLChart : public TVantelChart {
public:
    // Writes or reads the stored value of a chart cell (the parts after the cell block).
    void Serialize(QIODevice& stream, bool isReading);

    // The packet and field names a stored chart was filled from (kept so that the chart
    // writes the same stored form again).
    const QByteArray& StoredPacket() const { return storedPacket_; }
    bool Assign(const TXLObject& source) override;

private:
    QByteArray storedPacket_;
    bool storedFromClientDataSet_ = false;
};

class TXLCChart : public TXLCell {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    TXLObject* GetAsObject() const override { return chart_.get(); }
    void SetAsObject(TXLObject* object) override;
    TXLChart& Chart() { return *chart_; }
    // The chart's width plus Indent and its height when the cell clips, else 0 x 0.
    QSize MeasureContent(IXLTextMeasurer& measurer) const override;
    int MeasureContentHeight(IXLTextMeasurer& measurer) const override { return MeasureContent(measurer).height(); }

protected:
    void CreateObject() override;
    void DestroyObject() override;
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    std::unique_ptr<TXLChart> chart_ = std::make_unique<TXLChart>();
};

// Turns a stored data packet back into a data set, so that a chart read from a stored
// sheet is filled again from it. The data layer registers the reader of its packets;
// without one a stored chart keeps the points stored in its component stream.
using TXLChartPacketReader = std::function<std::unique_ptr<TXLChartDataSet>(const QByteArray& packet)>;
void XLSetChartPacketReader(TXLChartPacketReader reader);

// Gives the registered chart cell class its factory (done before stored sheets are read,
// so that a stored chart cell can be created).
void XLEnsureChartCellClass();
