#pragma once
// The structure object of a client (TZuvo): one structure version with the element
// tables its kind has (IPI0.CNCT links the kind to tables of IPI0.S_NAMES), listed by
// their descriptions, and one element data object per table. Only the general data
// (IPI0.I_ZUVO) has an element data object (TZuvoElementI_ZUVO); the other entries of
// the list are empty. An element data object serves its rows as one data packet
// (Data) through a provider registered with the session under its own name, so that
// a client reaches it by the remote-data calls too, and applies a client's delta to
// the structure's own row (ApplyUpdates).
//
// The row and field objects (TElementFields, TElementField) belong to the automation
// model but no element data object fills them: RowCount is always 0.
//
// Element data objects live exactly as long as their structure object; their
// providers are unregistered when they end.
#include "platform/variant.h"

#include <QString>

#include <memory>
#include <vector>

class Query;
class TableDataSession;
class TDataSetProvider;
class TClientDataSet;

// EFieldKind and EDataType of the automation model.
enum EFieldKind { efkLookup = 0, efkData = 1 };
enum EDataType { edtInteger = 0, edtFloat = 1, edtString = 2, edtBlob = 3, edtBoolean = 4 };

class TElementField : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TElementField"); }

    // Putting a value that differs from the stored one stores it and marks the field.
    void SetValue(const Variant& v);
    Variant Value() const { return value_; }

    int FieldKind = efkData;
    int DataType = edtString;
    QString FieldName;
    QString LookupList;
    bool Modified = false;

private:
    Variant value_;
};

class TElementFields : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TElementFields"); }

    int FieldCount() const { return int(fields_.size()); }
    // Raises for a position outside the list.
    std::shared_ptr<TElementField> Fields(int index) const;
    // True once any field reports a change (and stays true).
    bool Modified();
    void ClearFields() { fields_.clear(); }

private:
    bool modified_ = false;
    std::vector<std::shared_ptr<TElementField>> fields_;
};

class TZuvo;

class TZuvoElementData : public AutomationObject {
public:
    // Made through TZuvo (MakeElement); the provider is registered by Attach.
    TZuvoElementData(TZuvo& parent, int tableId);
    // Closes the query and unregisters the provider.
    ~TZuvoElementData() override;
    QString className() const override { return QStringLiteral("TZuvoElementData"); }

    std::shared_ptr<TZuvo> ParentZuvo() const;
    // The provider's packet of all rows with their field properties. The rows are read
    // at the first call; later calls answer the same rows.
    Variant Data();
    // Applies a client's delta to the table; answers the number of records that failed
    // (every record is tried).
    virtual int ApplyUpdates(const Variant& delta, const Variant& ownerData);
    const QString& TableName() const { return tableName_; }
    const QString& Description() const { return description_; }
    const QString& Caption() const { return caption_; }
    // True once any row reports a change (and stays true).
    bool Modified();
    int RowCount() const { return int(rows_.size()); }
    // Raises for a position outside the list (there are no rows).
    std::shared_ptr<TElementFields> Rows(int index) const;
    void ClearRows() { rows_.clear(); }
    // The name its provider is registered under.
    const QString& ProviderName() const { return providerName_; }
    int TableId() const { return tableId_; }

    // Names the provider and registers it with the session.
    void Attach();

protected:
    virtual void PrepareQuery() { }
    // The table part of TableName, the structure id, "_ED".
    virtual QString GetProviderName() const;
    virtual void SetFieldLabels() { }
    // What a delta may change; raises when a record is not the structure's own.
    virtual void CheckDelta(TClientDataSet& delta) const;

    TZuvo& parent_;
    std::unique_ptr<Query> query_;
    QString tableName_;
    QString description_;
    QString caption_;

private:
    int tableId_;
    bool modified_ = false;
    QString providerName_;
    std::unique_ptr<TDataSetProvider> provider_;
    std::vector<std::shared_ptr<TElementFields>> rows_;
};

// The general data of the structure: one row of IPI0.I_ZUVO with its looked-up names.
class TZuvoElementI_ZUVO : public TZuvoElementData {
public:
    TZuvoElementI_ZUVO(TZuvo& parent, int tableId);
    QString className() const override { return QStringLiteral("TZuvoElementI_ZUVO"); }
    int ApplyUpdates(const Variant& delta, const Variant& ownerData) override;

    // The general-data query of one structure version.
    static QString GeneralDataSql();
    // The display labels of its fields: (field, label).
    static const std::vector<std::pair<const char*, const char*>>& FieldLabels();

protected:
    void PrepareQuery() override;
    QString GetProviderName() const override;
    void SetFieldLabels() override;
    void CheckDelta(TClientDataSet& delta) const override;
};

class TZuvo : public AutomationObject, public std::enable_shared_from_this<TZuvo> {
public:
    // Reads the element tables of the structure's kind and makes the element list.
    static std::shared_ptr<TZuvo> Create(TableDataSession& session, const Variant& hIZuvo, int iZuvo);
    ~TZuvo() override;
    QString className() const override { return QStringLiteral("TZuvo"); }

    int ZuvoId() const { return zuvoId_; }
    Variant ZuvoHid() const { return zuvoHid_; }
    const QString& ElementNames() const { return elementNames_; }
    int ElementCount() const { return int(elements_.size()); }
    // The entry at a position (nullptr for a table without an element data object);
    // raises for a position outside the list.
    std::shared_ptr<TZuvoElementData> Elements(int index) const;

    TableDataSession& session() const { return session_; }

    // The element-table query of a structure version.
    static QString ElementTreeSql();

private:
    TZuvo(TableDataSession& session, const Variant& hIZuvo, int iZuvo);
    void LoadElements();
    std::shared_ptr<TZuvoElementData> CreateElementData(int tableId, const QString& tableName);

    TableDataSession& session_;
    int zuvoId_;
    Variant zuvoHid_;
    QString elementNames_;
    std::vector<std::shared_ptr<TZuvoElementData>> elements_;
};
