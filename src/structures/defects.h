#pragma once
// The defects module: the server's side of the defect editor. One belongs to each
// server object; its providers, registered with the object under their names, serve the
// defect dictionaries (defects of an element, their characteristics and measured
// degrees), a structure's defects with their characteristic and measurement histories,
// volumes and photos, the works the defects need, the works of the plan, the regular
// works and economic factors a user keeps, and summary lists of works.
//
// Changes posted through the updatable providers (ProvI_DEF, ProvI_QUAL, ProvI_STEPR,
// ProvV_DEF, ProvI_RWORK, ProvI_RPWORK, ProvUserRegularWorks, ProvEcomony) are written
// by the module's own statements, one delta record after another, and logged in the
// change log; a delta is applied whole or not at all (one transaction with its log
// rows), and nothing else writes it again. The links of works to defects (ProvWORKDEF)
// and the photos (ProvI_FOTODEF) are written back to their tables as they are.
//
// The user of the regular works and the economic factors is always the session's own:
// a USER_ID a client sends is never used.
//
// TDefectDataModule1991 reads and writes the categories of the 1991 guide (KAT_1991)
// where the base module reads and writes KAT; the server object uses it when the login
// chooses the assessment by the 1991 guide.
#include "core/data/provider.h"
#include "modules/data_module.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TableDataSession;
class TClientDataSet;
class Query;

// A statement of the update handler made ready for one delta record: its text after the
// rewrite of unchanged columns, and the parameters with their values in text order.
struct DefectStatementCall {
    QString sql;
    std::vector<std::pair<QString, Variant>> params;  // name, value (typed as bound)
    std::vector<FieldType> types;                     // the bound type of each parameter
};

// How a statement treats a column a modified record leaves unchanged: assigned to itself
// (KAT=KAT, the colon taken out), or given its old value (a statement that deletes and
// inserts the row again).
enum class UnchangedColumns { AssignToItself, OldValue };

// Binds a statement to the delta's current record. A parameter named OLD_<column> takes
// the column's old value, any other the new one; USER_ID and OLD_USER_ID take userId.
// Dates are bound as dates, DECIMAL columns as floating point, bytes as bytes. Raises
// EProviderError when a parameter names no column of the delta.
DefectStatementCall BindDefectStatement(const QString& text, TClientDataSet& delta, int32_t userId,
                                        UnchangedColumns unchanged = UnchangedColumns::AssignToItself);

// The description of a measured degree: "От 0.5 мм до 1 мм, 2 категория", "Более ...",
// "Менее ..." (numbers in their shortest general form); empty when neither bound is set.
QString DescribeMeasuredDegree(const Variant& min, const Variant& max, const QString& unit, const Variant& kat);

class TDefectDataModule : public TDocDataModule {
public:
    // Creates the components and registers every provider with the session.
    explicit TDefectDataModule(TableDataSession& session);
    // Unregisters the providers.
    ~TDefectDataModule() override;

    // The categories the module reads: 2006 (KAT) or 1991 (KAT_1991).
    int guide() const { return guide_; }

    TDataSetProvider* provider(const QString& name) const;
    QStringList providerNames() const;
    // The dataset of a provider's component name (QueryI_DEF, TableI_FOTODEF ...).
    DataSet* dataSet(const QString& componentName) const;

    // GetElementValue: always 0.
    double GetElementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) const;

    // The number of providers the module registers.
    static constexpr int kProviderCount = 24;

protected:
    TDefectDataModule(TableDataSession& session, int guide);

private:
    struct Statements {
        QString table;  // "IPI0.I_DEF": the table the change log records
        QStringList remove, modify, insert;
        UnchangedColumns unchanged = UnchangedColumns::AssignToItself;
    };
    void build();
    // The module's providers taken out of the session's registry.
    void removeProviders();
    Query& addQuery(const QString& providerName, const QString& queryName, const QString& sql, ProviderOptions options);
    TDataSetProvider& addProvider(const QString& providerName, DataSet& ds, ProviderOptions options);
    void makeUpdatable(TDataSetProvider& p, Statements statements);
    void applyDelta(const Statements& statements, TClientDataSet& delta);
    Variant photoRequest(TDataSetProvider& p, const Variant& input);

    TableDataSession& session_;
    int guide_;
    std::vector<std::unique_ptr<DataSet>> dataSets_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};

class TDefectDataModule1991 : public TDefectDataModule {
public:
    explicit TDefectDataModule1991(TableDataSession& session);
};

// The server object's defects module: the base one, or the 1991 variant once the login
// chose the 1991 guide. Replacing it frees the old module (its providers) first.
class DefectModuleSlot {
public:
    explicit DefectModuleSlot(TableDataSession& session);
    ~DefectModuleSlot();
    TDefectDataModule& module() { return *module_; }
    // 1991 or anything else (the later instruction).
    void useGuide(int method);

private:
    TableDataSession& session_;
    std::unique_ptr<TDefectDataModule> module_;
};
