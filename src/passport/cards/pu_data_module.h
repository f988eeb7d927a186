#pragma once
// TPUDataModule: the base of the card data modules. A card data module holds the
// queries of one structure's passport data for one family of card forms (card_module_defs
// lists them); the card forms and the book blanks open it on one structure after another.
//
// It reads the register at the date it is made with (CurrentDate, never changed after),
// on the connection of its owner: every query's BeforeOpen puts that date into its
// CURR_DATE parameters (and, for SQL Server, rewrites the text first). Its queries are
// opened and closed by its user: set the structure (SetStructure), open what the card
// needs, read the field objects, close. The calculated fields of a query read other
// queries of the module (the material volumes, the support details), which must be open
// before it.
//
// The families are rows of the definitions table, not subclasses with code of their own:
// the named classes below only choose their row.
#include "modules/document_context.h"
#include "passport/cards/card_fields.h"
#include "passport/cards/card_module_defs.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DataSet;
class Query;

class TPUDataModule {
public:
    // `context` gives the connection and engine of the owner and the date to read at.
    TPUDataModule(CardModuleKind kind, const DocumentContext& context);
    // Closes every query (the modules' DataModuleDestroy).
    virtual ~TPUDataModule();
    TPUDataModule(const TPUDataModule&) = delete;
    TPUDataModule& operator=(const TPUDataModule&) = delete;

    CardModuleKind Kind() const { return def_->kind; }
    QString ClassName() const { return QString::fromLatin1(def_->name); }
    TDateTime CurrentDate() const { return currentDate_; }

    // The unit of the second deployment that the card footer prints (DOR_NAME).
    Query& QueryKTL() { return GetQuery(QStringLiteral("QueryKTL")); }
    // A query by its name ("QueryCommon"); raises Exception when the module has none.
    Query& GetQuery(const QString& name);
    Query* FindQuery(const QString& name);
    // The module's queries in their order, QueryKTL first.
    QStringList QueryNames() const;
    // The text a query runs (the notation expanded).
    QString QuerySql(const QString& name);

    // Sets I_ZUVO and H_I_ZUVO on every query (closing none).
    void SetStructure(int32_t iZuvo, const QByteArray& versionKey);
    // Opens the named queries in the order given (a query already open stays), their
    // reads sent together (DataSet::openTogether).
    void Open(const QStringList& names);
    void CloseAll();

    // The field objects of a query (empty when it offers every column it selects).
    const std::vector<CardFieldDef>& FieldObjects(const QString& queryName);
    // A field object by the name the forms bind it by (QueryCommonN_ZUVO, QueryPSN_NESK)
    // and its value in its query's current row. Raise Exception for an unknown name.
    const CardFieldDef& FieldObject(const QString& objectName, QString* queryName = nullptr);
    Variant FieldValue(const QString& objectName);
    // A field of a query by its column name: the field object's value when it has one,
    // else the column's value as selected.
    Variant Value(const QString& queryName, const QString& fieldName);

    // The BeforeOpen of every query: the CURR_DATE rule (see the .cpp).
    void QueryBeforeOpen(DataSet& dataSet);

private:
    struct CardQuery;
    CardQuery& entry(const QString& name);
    void build(const CardModuleDef& def);
    void addQuery(const CardQueryDef& q);
    void attachCalculations();
    void checkFieldObjects(DataSet& dataSet);

    // The rules of the calculated fields.
    void splitMaterials(DataSet& row, const QString& volumeQuery, bool writeVolumes);
    void supportMaterialLists(DataSet& row);
    void supportMaterialLine(DataSet& row, const QString& field);
    void guardRailText(DataSet& row);
    void flightLength(DataSet& row);

    const CardModuleDef* def_;
    DocumentContext context_;
    TDateTime currentDate_;
    std::vector<std::unique_ptr<CardQuery>> queries_;
};

#define ZUVO_CARD_MODULE(Name, Kind)                                                                                   \
    class Name : public TPUDataModule {                                                                                \
    public:                                                                                                            \
        explicit Name(const DocumentContext& context) : TPUDataModule(CardModuleKind::Kind, context) { }               \
    };

// Small structures (pipes, small bridges) of the small-structure book.
ZUVO_CARD_MODULE(TSmallDataModule, Small)
// PU-15 (railway bridges, kinds 10-55, 80, 90, 100; the bridge book too).
ZUVO_CARD_MODULE(TPU15DataModule, PU15)
// PU-15a (footbridges, kind 60).
ZUVO_CARD_MODULE(TPU15aDataModule, PU15a)
// PU-15b (road overpasses, kind 85).
ZUVO_CARD_MODULE(TPU15bDataModule, PU15b)
// PU-15g (aqueducts, kind 290).
ZUVO_CARD_MODULE(TPU15gDataModule, PU15g)
// PU-15v (bridge-pipes, kind 270).
ZUVO_CARD_MODULE(TPU15vDataModule, PU15v)
// PU-16 and PU-16b (tunnels and galleries, kinds 210 and 240; the tunnel book too).
ZUVO_CARD_MODULE(TPU16DataModule, PU16)
// PU-16a (retaining walls, kind 230).
ZUVO_CARD_MODULE(TPU16aDataModule, PU16a)
// PU-17 (pipes, kinds 110-160).
ZUVO_CARD_MODULE(TPU17DataModule, PU17)
// PU-17a, PU-17g and PU-16v (kinds 165, 170, 180, 182, 184, 250, 280 and 260).
ZUVO_CARD_MODULE(TPU17aDataModule, PU17a)
// PU-17b and PU-17v (tunnel-type overpasses, kind 190).
ZUVO_CARD_MODULE(TPU17bDataModule, PU17b)

#undef ZUVO_CARD_MODULE
