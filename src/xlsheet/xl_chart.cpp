#include "xlsheet/xl_chart.h"

#include "platform/binary_io.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlstreamio.h"

#include <QBuffer>
#include <algorithm>
#include <mutex>

namespace {

constexpr char kClientMarker[] = "is a TClientDataset";
constexpr char kOtherMarker[] = "not a TClientDataset";

const char* kindName(TXLSeriesKind k)
{
    switch (k) {
    case TXLSeriesKind::Bar: return "skBar";
    case TXLSeriesKind::Line: return "skLine";
    case TXLSeriesKind::Pie: return "skPie";
    case TXLSeriesKind::Point: return "skPoint";
    case TXLSeriesKind::Area: return "skArea";
    }
    return "skBar";
}

TXLSeriesKind kindOf(const QByteArray& name)
{
    for (TXLSeriesKind k :
         {TXLSeriesKind::Bar, TXLSeriesKind::Line, TXLSeriesKind::Pie, TXLSeriesKind::Point, TXLSeriesKind::Area})
        if (name == kindName(k))
            return k;
    return TXLSeriesKind::Bar;
}

// Series components of the platform's chart library, by class name.
bool platformSeriesKind(const QByteArray& className, TXLSeriesKind& kind)
{
    static const struct {
        const char* name;
        TXLSeriesKind kind;
    } known[] = {{"TBarSeries", TXLSeriesKind::Bar},   {"THorizBarSeries", TXLSeriesKind::Bar},
                 {"TLineSeries", TXLSeriesKind::Line}, {"TFastLineSeries", TXLSeriesKind::Line},
                 {"TPieSeries", TXLSeriesKind::Pie},   {"TPointSeries", TXLSeriesKind::Point},
                 {"TAreaSeries", TXLSeriesKind::Area}};
    for (const auto& k : known)
        if (className == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

QByteArray pointsData(const std::vector<TXLChartPoint>& points)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    XLWriteInteger(out, int32_t(points.size()));
    for (const TXLChartPoint& p : points) {
        XLWriteDouble(out, p.X);
        XLWriteDouble(out, p.Y);
        XLWriteInteger(out, p.Color);
        XLWriteString(out, p.Label);
    }
    return out.data();
}

std::vector<TXLChartPoint> readPoints(const QByteArray& data)
{
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    const int32_t n = XLReadInteger(in);
    // Each point takes at least 24 bytes: a count beyond the data is a broken stream.
    if (n < 0 || n > (data.size() - 4) / 24)
        throw EXLReadError(textOf(XlText::ReadError));
    std::vector<TXLChartPoint> points(static_cast<size_t>(n));
    for (TXLChartPoint& p : points) {
        p.X = XLReadDouble(in);
        p.Y = XLReadDouble(in);
        p.Color = XLReadInteger(in);
        p.Label = XLReadString(in);
    }
    return points;
}

std::mutex& readerMutex()
{
    static std::mutex m;
    return m;
}

TXLChartPacketReader& packetReader()
{
    static TXLChartPacketReader reader;
    return reader;
}

TXLCell* makeChartCell()
{
    return new TXLCChart;
}

}  // namespace

void TXLChartSeries::AddXY(double x, double y, const QString& label, TColor color)
{
    Points.push_back(TXLChartPoint{x, y, label, color});
}

void TXLChartSeries::Add(double value, const QString& label, TColor color)
{
    Points.push_back(TXLChartPoint{double(Points.size()), value, label, color});
}

void TVantelChart::FillFromDataSet(TXLChartDataSet* ds)
{
    dataSet_ = ds;
    if (!ds || !ds->Active() || Series.empty())
        return;
    Changed();
    const int remembered = ds->RecNo();
    TXLChartSeries& s = Series.front();
    s.Clear();
    const bool hasX = !XField.isEmpty(), hasY = !YField.isEmpty();
    for (int rec = 0; rec < ds->RecordCount(); ++rec) {
        const double x = hasX ? ds->FieldValue(rec, XField).toDouble() : 0.0;
        const double y = hasY ? ds->FieldValue(rec, YField).toDouble() : 0.0;
        const QString label = LabelField.isEmpty() ? QString() : ds->FieldValue(rec, LabelField).toString();
        if (hasX == hasY)
            s.AddXY(x, y, label);
        else if (hasX)
            s.Add(x, label);
        else
            s.Add(y, label);
    }
    ds->SetRecNo(remembered);
}

ComponentNode TVantelChart::ToComponent() const
{
    if (stored_)
        return *stored_;
    ComponentNode node;
    node.className = "TXLChart";
    if (!Title.isEmpty())
        node.addProperty("Title", ComponentValue::string(Title));
    node.addProperty("Width", ComponentValue::integer32(Size.width()));
    node.addProperty("Height", ComponentValue::integer32(Size.height()));
    for (size_t i = 0; i < Series.size(); ++i) {
        const TXLChartSeries& s = Series[i];
        ComponentNode child;
        child.className = "TXLChartSeries";
        child.name = s.Name.isEmpty() ? QByteArray("Series") + QByteArray::number(qulonglong(i + 1)) : s.Name.toUtf8();
        if (!s.Title.isEmpty())
            child.addProperty("Title", ComponentValue::string(s.Title));
        child.addProperty("Kind", ComponentValue::ident(kindName(s.Kind)));
        child.addProperty("SeriesColor", ComponentValue::integer32(s.Color));
        child.addProperty("Points", ComponentValue::binary(pointsData(s.Points)));
        node.children.push_back(std::move(child));
    }
    return node;
}

void TVantelChart::FromComponent(const ComponentNode& node)
{
    Title.clear();
    Series.clear();
    Size = QSize(400, 250);
    for (const ComponentProperty& p : node.properties) {
        if (p.name == "Title" && p.value.isString())
            Title = p.value.toText();
        else if (p.name == "Width" && p.value.isInteger())
            Size.setWidth(std::clamp(p.value.toInt32(), 0, 32767));
        else if (p.name == "Height" && p.value.isInteger())
            Size.setHeight(std::clamp(p.value.toInt32(), 0, 32767));
    }
    for (const ComponentNode& child : node.children) {
        TXLChartSeries s;
        s.Name = QString::fromUtf8(child.name);
        if (child.className == "TXLChartSeries") {
            for (const ComponentProperty& p : child.properties) {
                if (p.name == "Title")
                    s.Title = p.value.toText();
                else if (p.name == "Kind" && p.value.type == ValueType::vaIdent)
                    s.Kind = kindOf(p.value.raw);
                else if (p.name == "SeriesColor")
                    s.Color = p.value.toInt32();
                else if (p.name == "Points")
                    s.Points = readPoints(p.value.toBinary());
            }
        } else if (!platformSeriesKind(child.className, s.Kind)) {
            continue;  // not a series (a title, a legend ... of the platform's chart)
        }
        Series.push_back(std::move(s));
    }
    stored_ = std::make_shared<const ComponentNode>(node);
}

bool TVantelChart::Assign(const TXLObject& source)
{
    const auto* c = dynamic_cast<const TVantelChart*>(&source);
    if (!c)
        return false;
    LabelField = c->LabelField;
    XField = c->XField;
    YField = c->YField;
    Title = c->Title;
    Size = c->Size;
    Series = c->Series;
    dataSet_ = c->dataSet_;
    stored_ = c->stored_;
    return true;
}

bool TXLChart::Assign(const TXLObject& source)
{
    if (!TVantelChart::Assign(source))
        return false;
    if (const auto* c = dynamic_cast<const TXLChart*>(&source)) {
        storedPacket_ = c->storedPacket_;
        storedFromClientDataSet_ = c->storedFromClientDataSet_;
    }
    return true;
}

void TXLChart::Serialize(QIODevice& stream, bool isReading)
{
    if (!isReading) {
        const QByteArray chart = writeComponentStream(ToComponent());
        XLWriteBytes(stream, chart.constData(), chart.size());
        const bool client = dataSet_ ? dataSet_->IsClientDataSet() : storedFromClientDataSet_;
        XLWriteString(stream, QString::fromLatin1(client ? kClientMarker : kOtherMarker));
        if (client) {
            XLWriteString(stream, LabelField);
            XLWriteString(stream, XField);
            XLWriteString(stream, YField);
            const QByteArray packet = dataSet_ ? dataSet_->DataPacket() : storedPacket_;
            XLWriteBytes(stream, packet.constData(), packet.size());
        }
        return;
    }

    // The value is the rest of the cell's block.
    const QByteArray rest = stream.readAll();
    BinaryReader in(rest);
    ComponentNode node;
    try {
        node = readComponentStream(in);
    } catch (const EReadError&) {
        throw EXLReadError(textOf(XlText::ReadError));
    }
    QBuffer tail;
    tail.setData(rest.mid(in.pos()));
    tail.open(QIODevice::ReadOnly);
    const QString marker = XLReadString(tail);
    dataSet_ = nullptr;
    storedPacket_.clear();
    storedFromClientDataSet_ = marker == QLatin1String(kClientMarker);
    FromComponent(node);
    if (!storedFromClientDataSet_)
        return;
    LabelField = XLReadString(tail);
    XField = XLReadString(tail);
    YField = XLReadString(tail);
    storedPacket_ = tail.readAll();

    TXLChartPacketReader reader;
    {
        std::lock_guard lock(readerMutex());
        reader = packetReader();
    }
    if (reader) {
        // The series are rebuilt from the packet as when the chart was filled; the
        // stored stream stays the one read, and the temporary data set is not kept.
        std::shared_ptr<const ComponentNode> keep = stored_;
        try {
            if (std::unique_ptr<TXLChartDataSet> ds = reader(storedPacket_)) {
                FillFromDataSet(ds.get());
                dataSet_ = nullptr;
                stored_ = keep;
            }
        } catch (const Exception& e) {
            // A packet that cannot be read leaves the points the chart was stored with;
            // the sheet still opens.
            dataSet_ = nullptr;
            FromComponent(node);
            XLNotify(nullptr, e.message());
        }
    }
}

const TXLCellClass* TXLCChart::StaticClass()
{
    XLEnsureChartCellClass();
    return XLChartCellClass();
}

void TXLCChart::SetAsObject(TXLObject* object)
{
    if (object && chart_->Assign(*object))
        ValueChanged();
}

QSize TXLCChart::MeasureContent(IXLTextMeasurer&) const
{
    if (GetWrapMode() != wmClip)
        return QSize(0, 0);
    return QSize(chart_->Size.width() + GetIndent(), chart_->Size.height());
}

void TXLCChart::CreateObject()
{
    if (!chart_)
        chart_ = std::make_unique<TXLChart>();
}

void TXLCChart::DestroyObject()
{
    chart_ = std::make_unique<TXLChart>();
}

void TXLCChart::WriteValue(QIODevice& stream) const
{
    chart_->Serialize(stream, false);
}

void TXLCChart::ReadValue(QIODevice& stream)
{
    chart_->Serialize(stream, true);
}

void XLSetChartPacketReader(TXLChartPacketReader reader)
{
    std::lock_guard lock(readerMutex());
    packetReader() = std::move(reader);
}

void XLEnsureChartCellClass()
{
    static std::once_flag once;
    std::call_once(once, [] { TXLManager::Instance().SetCellFactory(QStringLiteral("TXLCChart"), &makeChartCell); });
}
