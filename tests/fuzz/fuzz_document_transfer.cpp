// Document transfer packets (PushDocumentData): the input is cut into packets at every
// 0x00 byte and pushed as texts (UTF-8), as a client sends them. A refused packet leaves
// the stream as it was, the stream never passes its limit and holds the bytes of the
// packets taken, and each taken packet reads back as the same text.
#include "core/data/table_data_host.h"
#include "documents/common/document_transfer.h"
#include "platform/textcodec.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// The packets need no database: every call of the host is a fault of the target.
class NoHost : public TableDataHost {
public:
    Connection& database() override { throw std::logic_error("no database"); }
    SqlContext& sql() override { throw std::logic_error("no database"); }
    int32_t userId() const override { return 1; }
    int32_t userStatusId() const override { return 30; }
    QString railwayCode() const override { return QStringLiteral("*"); }
    void debugLog(const QString&) override { }
    void logDataChange(const QByteArray&, const QString&, int, const Variant&) override { }
    QString userPrefString(const QString&, const QString& defaultValue) override { return defaultValue; }
    void setUserPrefString(const QString&, const QString&) override { }
    double elementValue(int32_t, double, int32_t, int32_t) override { return 0; }
    void fillUserSelection(const Variant&) override { }
    void prepareSelectionSql(QStringList&) override { }
};

constexpr qint64 kLimit = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NoHost host;
    DocumentTransfer transfer(host, [] { return kLimit; });
    transfer.StartDocumentSave();
    QByteArray pushed;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& piece : input.split('\0')) {
        const QString packet = QString::fromUtf8(piece);
        const QByteArray before = transfer.stream();
        try {
            if (transfer.PushDocumentData(packet) != packet.size())
                std::abort();
            pushed += toCp1251(packet);
            if (fromCp1251(toCp1251(packet)) != packet)
                std::abort();
        } catch (const EDocumentTransferError&) {
            if (transfer.stream() != before)
                std::abort();
        }
        if (transfer.stream().size() > kLimit || transfer.stream() != pushed)
            std::abort();
    }
    return 0;
}
