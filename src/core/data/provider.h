#pragma once
// Data-set providers, in place of the platform's remote-data providers: a provider
// serves one dataset (a query or a table) to clients under a name. Its calls are
// the remote-data calls a client makes on that name:
//   getRecords   - rows as a data packet (all, or the next Count), with or without
//                  field properties, optionally with the client's own command text
//                  and parameters;
//   applyUpdates - a delta of inserted, modified and deleted rows written back to
//                  the dataset's table (update modes where-all / where-changed /
//                  key-only, at most MaxErrors failures, the failed rows back);
//   dataRequest  - whatever the provider's data-request handler answers;
//   getParams, execute.
// The provider's options, update mode, tag and events behave as the platform's did.
#include "core/data/data_packet.h"
#include "platform/variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class DataSet;
class Query;
class TClientDataSet;

// The platform's provider options, by ordinal (clients send the ordinal to
// SetProviderOptions).
enum TProviderOption : uint8_t {
    poFetchBlobsOnDemand = 0,
    poFetchDetailsOnDemand = 1,
    poIncFieldProps = 2,
    poCascadeDeletes = 3,
    poCascadeUpdates = 4,
    poReadOnly = 5,
    poAllowMultiRecordUpdates = 6,
    poDisableInserts = 7,
    poDisableEdits = 8,
    poDisableDeletes = 9,
    poNoReset = 10,
    poAutoRefresh = 11,
    poPropogateChanges = 12,
    poAllowCommandText = 13,
    poRetainServerOrder = 14,
    poUseQuoteChar = 15,
};
inline constexpr int kLastProviderOption = poUseQuoteChar;

// A set of provider options (bit n = option with ordinal n).
class ProviderOptions {
public:
    constexpr ProviderOptions() = default;
    constexpr ProviderOptions(std::initializer_list<TProviderOption> opts)
    {
        for (TProviderOption o : opts)
            bits_ |= 1u << o;
    }
    static constexpr ProviderOptions fromBits(uint32_t bits)
    {
        ProviderOptions p;
        p.bits_ = bits;
        return p;
    }
    constexpr bool has(TProviderOption o) const { return bits_ & (1u << o); }
    constexpr ProviderOptions& include(TProviderOption o)
    {
        bits_ |= 1u << o;
        return *this;
    }
    constexpr ProviderOptions& exclude(TProviderOption o)
    {
        bits_ &= ~(1u << o);
        return *this;
    }
    constexpr ProviderOptions operator+(ProviderOptions o) const { return fromBits(bits_ | o.bits_); }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr uint32_t bits() const { return bits_; }
    friend constexpr bool operator==(ProviderOptions a, ProviderOptions b) { return a.bits_ == b.bits_; }

private:
    uint32_t bits_ = 0;
};

// How rows to update or delete are found again (the platform's TUpdateMode).
enum TUpdateMode : uint8_t { upWhereAll = 0, upWhereChanged = 1, upWhereKeyOnly = 2 };

// Options of getRecords (the platform's grMetaData and grReset).
enum GetRecordOption : unsigned { grMetaData = 1, grReset = 2 };

ZUVO_DECLARE_EXCEPTION(EProviderError, Exception)

class TDataSetProvider {
public:
    // OnDataRequest: answers a client's data request.
    using DataRequestEvent = std::function<Variant(TDataSetProvider&, const Variant& input)>;
    // OnUpdateData: sees the delta (positioned on its first record) before it is applied.
    using UpdateDataEvent = std::function<void(TDataSetProvider&, TClientDataSet& delta)>;
    // AfterApplyUpdates.
    using AfterApplyUpdatesEvent = std::function<void(TDataSetProvider&)>;
    // Prepares the provider's query before execute runs it (the opening hook is not
    // run for statements that read no rows).
    using BeforeExecuteEvent = std::function<void(Query&)>;

    explicit TDataSetProvider(QString name = QString());
    ~TDataSetProvider();
    TDataSetProvider(const TDataSetProvider&) = delete;
    TDataSetProvider& operator=(const TDataSetProvider&) = delete;

    const QString& name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    bool exported() const { return exported_; }
    void setExported(bool v) { exported_ = v; }
    ProviderOptions options() const { return options_; }
    void setOptions(ProviderOptions v) { options_ = v; }
    int tag() const { return tag_; }
    void setTag(int v) { tag_ = v; }
    TUpdateMode updateMode() const { return updateMode_; }
    void setUpdateMode(TUpdateMode v) { updateMode_ = v; }
    // Kept as a setting; updates are always resolved by SQL statements.
    bool resolveToDataSet() const { return resolveToDataSet_; }
    void setResolveToDataSet(bool v) { resolveToDataSet_ = v; }
    // The update handler writes the delta itself: applyUpdates runs it and writes
    // nothing more, so that no change is applied twice. Whatever the handler raises
    // undoes all it wrote (the delta is applied whole or not at all).
    bool appliedByHandler() const { return appliedByHandler_; }
    void setAppliedByHandler(bool v) { appliedByHandler_ = v; }

    // The dataset served; owned when handed over as unique_ptr.
    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* ds);
    void setDataSet(std::unique_ptr<DataSet> ds);

    void setOnDataRequest(DataRequestEvent e) { onDataRequest_ = std::move(e); }
    void setOnUpdateData(UpdateDataEvent e) { onUpdateData_ = std::move(e); }
    void setAfterApplyUpdates(AfterApplyUpdatesEvent e) { afterApplyUpdates_ = std::move(e); }
    void setBeforeExecute(BeforeExecuteEvent e) { beforeExecute_ = std::move(e); }
    bool hasDataRequest() const { return bool(onDataRequest_); }

    // --- The provider calls -----------------------------------------------------

    // Rows as a data packet. count: -1 all remaining rows, 0 none (the fields only),
    // n the next n rows. options: grMetaData adds the field properties (when the
    // provider includes them, poIncFieldProps); grReset, a command text or a closed
    // dataset (re)open it from its first row. params: the client's parameters in the
    // form of getParams (see paramsToVariant), applied before opening; on return, the
    // dataset's parameters. A command text needs poAllowCommandText.
    QByteArray getRecords(int count, int& recsOut, unsigned options, const QString& commandText, Variant& params);
    // All rows with field properties, from the first (the platform's Data property).
    QByteArray data();
    // Writes the delta back; returns the packet of failed records (fields RECNO,
    // UPDATE_STATUS, MESSAGE) or Null when none failed. maxErrors -1: no limit; when
    // more records fail than maxErrors allows, nothing is kept (rolled back).
    Variant applyUpdates(const Variant& delta, int maxErrors, int& errorCount);
    // OnDataRequest's answer, or Null without a handler.
    Variant dataRequest(const Variant& input);
    // The dataset's parameters (see paramsToVariant).
    Variant getParams();
    // Runs the command text (or the dataset's own statement) without reading rows.
    void execute(const QString& commandText, Variant& params);

    // The table applied changes go to ("SCHEMA.TABLE", upper case): the one set here,
    // else the dataset's own, or the single table its query reads; empty when there
    // is none.
    QString updateTableName() const;
    // Names the table a query over several tables writes its changes to.
    void setUpdateTableName(const QString& table) { updateTable_ = table.toUpper(); }

private:
    void applyCommandText(const QString& commandText);

    QString name_;
    QString updateTable_;
    bool exported_ = true;
    ProviderOptions options_;
    int tag_ = 0;
    TUpdateMode updateMode_ = upWhereAll;
    bool resolveToDataSet_ = false;
    bool appliedByHandler_ = false;
    DataSet* dataSet_ = nullptr;
    std::unique_ptr<DataSet> ownedDataSet_;
    DataRequestEvent onDataRequest_;
    UpdateDataEvent onUpdateData_;
    AfterApplyUpdatesEvent afterApplyUpdates_;
    BeforeExecuteEvent beforeExecute_;
};

// The field descriptors of an open dataset, as a packet carries them.
std::vector<PacketField> packetFieldsOf(const DataSet& ds, bool withProperties);
// Appends up to `count` rows (-1: all) from the dataset's current row on; returns the
// number written. The dataset is left after the last row written.
int writeDataSetRows(DataPacketWriter& w, DataSet& ds, int count);
// A packet of the whole dataset from its first row (opened when closed).
QByteArray dataSetToPacket(DataSet& ds, bool withProperties, uint16_t extraFlags = 0);

// Parameters travel between client and provider as a variant array with one element
// per parameter, each a variant array [Name, Value, DataType, ParamType] (DataType and
// ParamType optional on input: the value's own type, input).
Variant paramsToVariant(Query& q);
void applyParamsVariant(Query& q, const Variant& params);
