#include "structures/table_module.h"

#include "core/data/client_dataset.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "platform/clock.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/texts.h"
#include "structures/texts.h"

#include <cmath>
#include <set>

namespace {

// A query whose edits go to the table the module checked, whatever else its text
// joins (the user's selection).
class TableModuleQuery : public Query {
public:
    using Query::Query;
    void setTargetTable(const QString& table) { target_ = table; }

protected:
    QString detectUpdateTable() const override { return target_; }

private:
    QString target_;
};

// The event of an edit through a table module.
constexpr int kTableEditEvent = 1028;
// How many selection numbers are tried before a module gives up.
constexpr int kSelectionNumberAttempts = 1000;
constexpr int32_t kLargestSelectionNumber = 999999999;

}  // namespace

int32_t TTableDataModule::SelectionNumberOf(TDateTime moment)
{
    const double fraction = moment - std::floor(moment);
    const QString text = QString::number(fraction, 'g', 15);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return 0;
    const QString digits = text.mid(point + 1).right(9);
    bool ok = false;
    const int32_t v = digits.toInt(&ok);
    return ok ? v : 0;
}

TTableDataModule::TTableDataModule(TableDataSession& session, const QString& providerName)
    : TDocDataModule(DocumentContextOf(session.host())), session_(session), providerName_(providerName)
{
    Connection& c = session.database();
    queryTree_ = std::make_unique<Query>(c);
    queryTree_->setName(QStringLiteral("QueryTree"));
    queryTree_->setSql(QStringLiteral(
        "SELECT DISTINCT S_NAMED.TABLE_DESC AS A_NAMED, S_NAMED.TABLE_NAME AS N_NAMED, S_NAMED.TABLE_ID AS C_NAMED "
        "FROM IPI0.S_NAMES S_NAMED WHERE UCASE(S_NAMED.TABLE_NAME) <> 'I_DESKTOP' AND UCASE(S_NAMED.TABLE_NAME) <> "
        "'I_BL' AND UCASE(S_NAMED.TABLE_NAME) <> 'I_PUT_ZUVO' AND S_NAMED.TABLE_ID NOT IN (510, 530, 540, 550, 560) "
        "AND S_NAMED.DATE_ND<=:CURR_DATE AND S_NAMED.DATE_KD>:CURR_DATE ORDER BY 3"));
    queryRecords_ = std::make_unique<Query>(c);
    queryRecords_->setName(QStringLiteral("QueryRecords"));
    query_ = std::make_unique<TableModuleQuery>(c);
    query_->setName(QStringLiteral("Query"));
    queryMetaData_ = std::make_unique<Query>(c);
    queryMetaData_->setName(QStringLiteral("QueryMetaData"));
    for (Query* q : {queryTree_.get(), queryRecords_.get(), query_.get(), queryMetaData_.get()}) {
        q->setEnableBCD(false);
        HookQuery(*q);
    }

    provider_ = std::make_unique<TDataSetProvider>(providerName_);
    provider_->setDataSet(query_.get());
    provider_->setExported(true);
    provider_->setOptions({poIncFieldProps, poRetainServerOrder});
    provider_->setOnDataRequest(
        [this](TDataSetProvider&, const Variant& input) { return DataProviderDataRequest(input); });
    provider_->setOnUpdateData([this](TDataSetProvider&, TClientDataSet& delta) { DataProviderUpdateData(delta); });
    provMeta_ = std::make_unique<TDataSetProvider>(QStringLiteral("provMeta"));
    provMeta_->setDataSet(queryMetaData_.get());
    provMeta_->setOptions({poRetainServerOrder});

    // A selection of its own; the user's other selections stay as they are.
    chooseSelectionNumber();

    QStringList records{QStringLiteral("SELECT COUNT(A.I_ZUVO) AS CNT"),
                        QStringLiteral("FROM"),
                        QString(),
                        QString(),
                        QStringLiteral("TEMPO.IL_JULY IL"),
                        QStringLiteral("WHERE A.I_ZUVO=IL.I_ZUVO"),
                        QStringLiteral("AND A.H_I_ZUVO=IL.H_I_ZUVO"),
                        QStringLiteral("AND A.DATE_ND<=:CURR_DATE AND A.DATE_KD>:CURR_DATE")};
    PrepareSql(records);
    queryRecords_->setSql(records);
    QStringList data{
        QStringLiteral("SELECT TBL.* FROM IPI0.I_ZUVO TBL, TEMPO.IL_JULY IL WHERE IL.I_ZUVO = TBL.I_ZUVO AND "
                       "IL.H_I_ZUVO=TBL.H_I_ZUVO AND TBL.DATE_ND<=:CURR_DATE AND TBL.DATE_KD>:CURR_DATE")};
    PrepareSql(data);
    static_cast<TableModuleQuery&>(*query_).setTargetTable(QStringLiteral("IPI0.I_ZUVO"));
    query_->setSql(data);
}

TTableDataModule::~TTableDataModule()
{
    for (Query* q : {queryTree_.get(), queryRecords_.get(), query_.get(), queryMetaData_.get()})
        q->close();
    ClearSelection();
}

void TTableDataModule::chooseSelectionNumber()
{
    // The numbers of the session's other table modules, which may hold no rows yet.
    std::set<int32_t> held;
    ProviderRegistry& list = session_.providers();
    for (int i = 0; i < list.count(); ++i)
        if (list.kindAt(i) == ProviderRegistry::Kind::Module)
            if (auto* m = dynamic_cast<TTableDataModule*>(list.module(list.nameAt(i))))
                held.insert(m->Modifier);
    // Selection 0 is the user's common one (documents, desktop); a number whose rows
    // exist belongs to a module, job or session of the user that is still at work.
    int32_t candidate = SelectionNumberOf(Clock::now());
    for (int attempt = 0; attempt < kSelectionNumberAttempts; ++attempt) {
        if (candidate > 0 && !held.count(candidate)) {
            Modifier = candidate;
            if (SelectionCount() == 0)
                return;
        }
        candidate = candidate % kLargestSelectionNumber + 1;
    }
    throw Exception(textOf(StructText::SelectionNumbersTaken));
}

Variant TTableDataModule::DataProviderDataRequest(const Variant& input)
{
    if (input.isClear() || !input.isArray() || input.dimCount() != 1 || input.elementCount() < 2)
        return Variant();
    const QString given = VarToStr(input.at(input.lowBound() + 1)).trimmed().toUpper();

    // The table and the name S_NAMES describes it by; the name goes into the
    // statement, so it must name a table.
    const ClientTable target = RequireClientTable(Database(), given, UserID);
    const QString& described = target.captionKey;
    const QString qualified = target.schema + u'.' + target.table;

    query_->close();
    Query& meta = *queryMetaData_;
    meta.close();
    meta.setSql(QStringLiteral(
        "SELECT  FIELD_SDESC AS CYRR, FIELD_DESC AS FLL, FIELD_NAME AS LAT, NSI_NAME AS TBL, NSI_FIELD AS FIELD, "
        "NSI_LOOK AS LOOK, FIELD_ID, SPC_COND FROM IPI0.S_NAMES WHERE TABLE_NAME=:TAB_NAME AND DATE_ND<=:CURR_DATE "
        "AND DATE_KD>:CURR_DATE AND (NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ' OR NSI_NAME IS NULL) ORDER BY FIELD_ID "));
    meta.paramByName(QStringLiteral("TAB_NAME")).setDataType(ftString);
    meta.paramByName(QStringLiteral("TAB_NAME")).setValue(Variant(described));
    meta.open();
    std::set<QString> columns;
    for (meta.first(); !meta.eof(); meta.next())
        columns.insert(meta.fieldByName(QStringLiteral("LAT")).asString().trimmed().toUpper());
    const bool zuvo = columns.count(QStringLiteral("I_ZUVO"));
    const bool version = columns.count(QStringLiteral("H_I_ZUVO"));
    const bool dated = columns.count(QStringLiteral("DATE_ND")) && columns.count(QStringLiteral("DATE_KD"));

    // The rows of the selected structures: of their versions in the selection when
    // the table has the version key, of the current period when it has both dates. A
    // table without a structure column is read whole.
    QString sql = QStringLiteral("SELECT TBL.* FROM ") + qualified + QStringLiteral(" TBL");
    if (zuvo) {
        sql += QStringLiteral(", TEMPO.IL_JULY IL WHERE IL.I_ZUVO = TBL.I_ZUVO");
        if (version)
            sql += QStringLiteral(" AND IL.H_I_ZUVO=TBL.H_I_ZUVO");
        if (dated)
            sql += QStringLiteral(" AND TBL.DATE_ND<=:CURR_DATE AND TBL.DATE_KD>:CURR_DATE");
    }
    QStringList lines{sql + u' '};
    PrepareSql(lines);
    static_cast<TableModuleQuery&>(*query_).setTargetTable(qualified);
    // The table is the client's choice: read as a client's text.
    query_->setClientSql(lines);
    schema_ = target.schema;
    table_ = qualified;
    query_->open();

    // Captions of the described columns become the fields' labels.
    for (meta.first(); !meta.eof(); meta.next()) {
        Field* f = query_->findField(meta.fieldByName(QStringLiteral("LAT")).asString().trimmed());
        if (!f)
            continue;
        const QString label = meta.fieldByName(QStringLiteral("CYRR")).asString();
        f->setDisplayLabel(label);
        if (label.size() > f->displayWidth())
            f->setDisplayWidth(int(label.size()) + 1);
    }

    Variant result = Variant::createArray(varVariant, {{1, 2}});
    result.set(1, Variant::fromBytes(provider_->data()));
    result.set(2, Variant::fromBytes(provMeta_->data()));
    meta.close();
    return result;
}

void TTableDataModule::DataProviderUpdateData(TClientDataSet& delta)
{
    Field* zuvo = delta.findField(QStringLiteral("I_ZUVO"));
    // The change log and the score stamps keep the register's tables; the session's
    // temporary tables and other schemas are not logged.
    if (!zuvo || delta.isEmpty() || schema_ != QLatin1String("IPI0"))
        return;
    // The structures of this delta, in their order, each once.
    std::vector<int32_t> ids;
    std::set<int32_t> seen;
    for (delta.first(); !delta.eof(); delta.next()) {
        Variant v = delta.newValue(*zuvo);
        if (v.isEmpty())
            v = delta.oldValue(*zuvo);
        if (v.isClear())
            continue;
        const int32_t id = v.toInt();
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    delta.first();
    Variant array;
    if (!ids.empty()) {
        array = Variant::createArray(varInteger, {{1, int(ids.size())}});
        for (size_t i = 0; i < ids.size(); ++i)
            array.set(int(i) + 1, Variant(ids[i]));
    }
    session_.host().logDataChange(delta.packetBytes(), table_, kTableEditEvent, array);
}

TTableDataModule& CreateTableModule(TableDataSession& session)
{
    const QString name = session.providers().randomName(QStringLiteral("Drovider"));
    auto module = std::make_unique<TTableDataModule>(session, name);
    TTableDataModule& ref = *module;
    session.providers().addModule(name, std::move(module));
    return ref;
}

TTableDataModule* FindTableModule(TableDataSession& session, const QString& providerName)
{
    return dynamic_cast<TTableDataModule*>(session.providers().module(providerName));
}
