#include "app/ui/sheet_services.h"

#include "core/data/client_dataset.h"
#include "core/process/debug_log.h"
#include "xlsheet/xl_chart.h"
#include "xlsheet/xlnotices.h"

namespace {

// The chart counts records from 0; the data set from 1.
class ClientChartDataSet : public TXLChartDataSet {
public:
    explicit ClientChartDataSet(const QByteArray& packet) { ds_.loadFromBytes(packet); }

    bool Active() const override { return ds_.isActive(); }
    int RecordCount() const override { return ds_.recordCount(); }
    Variant FieldValue(int record, const QString& field) const override
    {
        ds_.setRecNo(record + 1);
        return ds_.fieldByName(field).value();
    }
    int RecNo() const override { return ds_.recNo(); }
    void SetRecNo(int n) override
    {
        if (n >= 1)
            ds_.setRecNo(n);
    }
    bool IsClientDataSet() const override { return true; }
    QByteArray DataPacket() const override { return ds_.packetBytes(); }

private:
    mutable TClientDataSet ds_;
};

}  // namespace

std::unique_ptr<TXLChartDataSet> ChartDataSetFromPacket(const QByteArray& packet)
{
    return std::make_unique<ClientChartDataSet>(packet);
}

void RegisterSheetServices()
{
    XLSetChartPacketReader(&ChartDataSetFromPacket);
    XLSetNoticeSink([](const QString& text) { WriteDebugLog(text); });
}
