#include "passport/cards/pu_data_module.h"

#include "core/sql/query_prep.h"
#include "core/sql/sql_dialect.h"
#include "passport/cards/card_sql.h"
#include "passport/cards/texts.h"
#include "platform/db/query.h"
#include "platform/exception.h"
#include "platform/format.h"

#include <QMutex>

#include <cmath>
#include <unordered_map>

struct TPUDataModule::CardQuery {
    QString name;
    QString sql;  // expanded
    std::vector<CardFieldDef> fields;
    std::unique_ptr<::Query> query;
};

namespace {

FieldType fieldTypeOf(CardFieldType t)
{
    switch (t) {
    case CardFieldType::String: return ftString;
    case CardFieldType::Integer: return ftInteger;
    case CardFieldType::SmallInt: return ftSmallint;
    case CardFieldType::Float: return ftFloat;
    case CardFieldType::Date: return ftDate;
    }
    return ftString;
}

// A query's text and field objects as the module reads them, expanded once a process
// for each definition (the definitions are the static tables of card_module_defs.cpp):
// the template book makes a module for every structure of a batch, and the expansion's
// patterns cost more than the rest of a module's making.
struct ExpandedQuery {
    QString sql;
    std::vector<CardFieldDef> fields;
};

const ExpandedQuery& expandedOf(const CardQueryDef& q)
{
    static QMutex lock;
    static std::unordered_map<const CardQueryDef*, ExpandedQuery> expanded;
    QMutexLocker guard(&lock);
    auto it = expanded.find(&q);
    if (it == expanded.end()) {
        ExpandedQuery e{ExpandCardSql(QString::fromUtf8(q.sql)),
                        ParseCardFields(QString::fromUtf8(q.fields), QString::fromLatin1(q.name))};
        it = expanded.emplace(&q, std::move(e)).first;
    }
    return it->second;
}

bool derivesFrom(const CardModuleDef* def, CardModuleKind kind)
{
    for (; def; def = def->parent)
        if (def->kind == kind)
            return true;
    return false;
}

}  // namespace

TPUDataModule::TPUDataModule(CardModuleKind kind, const DocumentContext& context)
    : def_(&CardModuleDefOf(kind)), context_(context), currentDate_(context.currentDate)
{
    addQuery(kQueryKTL);
    CardQuery& ktl = entry(QStringLiteral("QueryKTL"));
    ktl.query->paramByName(QStringLiteral("I_ZUVO")).setDataType(ftInteger);
    ktl.query->paramByName(QStringLiteral("H_I_ZUVO")).setDataType(ftVarBytes);
    ktl.query->paramByName(QStringLiteral("CURR_DATE")).setDataType(ftDateTime);
    build(*def_);
    attachCalculations();
}

TPUDataModule::~TPUDataModule()
{
    CloseAll();
}

void TPUDataModule::build(const CardModuleDef& def)
{
    if (def.parent)
        build(*def.parent);
    for (const CardQueryDef& q : def.queries)
        addQuery(q);
}

void TPUDataModule::addQuery(const CardQueryDef& q)
{
    const QString name = QString::fromLatin1(q.name);
    const ExpandedQuery& expanded = expandedOf(q);
    const QString& sql = expanded.sql;
    std::vector<CardFieldDef> fields = expanded.fields;
    for (auto& existing : queries_) {
        if (existing->name != name)
            continue;
        // A module that extends another changes the text and adds field objects.
        existing->sql = sql;
        existing->query->setSql(sql);
        for (const CardFieldDef& f : fields) {
            existing->fields.push_back(f);
            if (f.calculated)
                existing->query->addCalculatedField(f.fieldName, fieldTypeOf(f.type), f.size);
        }
        return;
    }
    auto entry = std::make_unique<CardQuery>();
    entry->name = name;
    entry->sql = sql;
    entry->fields = std::move(fields);
    entry->query = std::make_unique<::Query>(*context_.database);
    ::Query& query = *entry->query;
    query.setName(name);
    query.setSql(sql);
    query.setEnableBCD(false);
    for (const CardFieldDef& f : entry->fields)
        if (f.calculated)
            query.addCalculatedField(f.fieldName, fieldTypeOf(f.type), f.size);
    query.setBeforeOpen([this](DataSet& ds) { QueryBeforeOpen(ds); });
    query.setAfterOpen([this](DataSet& ds) { checkFieldObjects(ds); });
    queries_.push_back(std::move(entry));
}

void TPUDataModule::attachCalculations()
{
    auto on = [this](const char* query, std::function<void(DataSet&)> rule) {
        entry(QString::fromLatin1(query)).query->setOnCalcFields(std::move(rule));
    };
    if (def_->kind == CardModuleKind::PU15) {
        on("QueryPS", [this](DataSet& r) { splitMaterials(r, QStringLiteral("QueryV_MAT_PS"), true); });
        on("QueryOP", [this](DataSet& r) {
            splitMaterials(r, QStringLiteral("QueryV_MAT_OP"), true);
            supportMaterialLists(r);
        });
        on("QueryMP", [this](DataSet& r) { guardRailText(r); });
    } else if (def_->kind == CardModuleKind::PU15a) {
        on("QueryPS", [this](DataSet& r) { splitMaterials(r, QStringLiteral("QueryV_MAT_PS"), false); });
        on("QuerySX", [this](DataSet& r) { splitMaterials(r, QStringLiteral("QueryV_MAT_SX"), false); });
        on("QueryOP", [this](DataSet& r) {
            splitMaterials(r, QStringLiteral("QueryV_MAT_OP"), false);
            supportMaterialLine(r, QStringLiteral("mattop"));
        });
    } else if (derivesFrom(def_, CardModuleKind::PU15b)) {
        on("QueryPS", [this](DataSet& r) { splitMaterials(r, QStringLiteral("QueryV_MAT_PS"), false); });
        on("QueryOP", [this](DataSet& r) {
            splitMaterials(r, QStringLiteral("QueryV_MAT_OP"), false);
            supportMaterialLine(r, QStringLiteral("MATTOP"));
        });
    } else if (def_->kind == CardModuleKind::PU15v) {
        on("QueryMP", [this](DataSet& r) { guardRailText(r); });
    } else if (derivesFrom(def_, CardModuleKind::PU17a)) {
        on("QuerySX", [this](DataSet& r) { flightLength(r); });
    }
}

TPUDataModule::CardQuery& TPUDataModule::entry(const QString& name)
{
    for (auto& q : queries_)
        if (q->name.compare(name, Qt::CaseInsensitive) == 0)
            return *q;
    throw Exception(textOf(CardText::UnknownQuery).arg(ClassName(), name));
}

Query& TPUDataModule::GetQuery(const QString& name)
{
    return *entry(name).query;
}

Query* TPUDataModule::FindQuery(const QString& name)
{
    for (auto& q : queries_)
        if (q->name.compare(name, Qt::CaseInsensitive) == 0)
            return q->query.get();
    return nullptr;
}

QStringList TPUDataModule::QueryNames() const
{
    QStringList names;
    for (const auto& q : queries_)
        names << q->name;
    return names;
}

QString TPUDataModule::QuerySql(const QString& name)
{
    return entry(name).sql;
}

void TPUDataModule::SetStructure(int32_t iZuvo, const QByteArray& versionKey)
{
    for (auto& q : queries_) {
        if (q->query->findParam(QStringLiteral("I_ZUVO")))
            q->query->paramByName(QStringLiteral("I_ZUVO")).setAsInteger(iZuvo);
        if (q->query->findParam(QStringLiteral("H_I_ZUVO")))
            q->query->paramByName(QStringLiteral("H_I_ZUVO")).setAsBytes(versionKey);
    }
}

void TPUDataModule::Open(const QStringList& names)
{
    // A card's reads go to the server together: on PostgreSQL one round trip a card,
    // not one a query.
    std::vector<DataSet*> sets;
    sets.reserve(size_t(names.size()));
    for (const QString& name : names)
        sets.push_back(&GetQuery(name));
    DataSet::openTogether(sets);
}

void TPUDataModule::CloseAll()
{
    for (auto& q : queries_)
        q->query->close();
}

const std::vector<CardFieldDef>& TPUDataModule::FieldObjects(const QString& queryName)
{
    return entry(queryName).fields;
}

const CardFieldDef& TPUDataModule::FieldObject(const QString& objectName, QString* queryName)
{
    for (const auto& q : queries_)
        for (const CardFieldDef& f : q->fields)
            if (f.object.compare(objectName, Qt::CaseInsensitive) == 0) {
                if (queryName)
                    *queryName = q->name;
                return f;
            }
    throw Exception(textOf(CardText::UnknownFieldObject).arg(ClassName(), objectName));
}

Variant TPUDataModule::FieldValue(const QString& objectName)
{
    QString queryName;
    const CardFieldDef& f = FieldObject(objectName, &queryName);
    return CardFieldValue(GetQuery(queryName), f);
}

Variant TPUDataModule::Value(const QString& queryName, const QString& fieldName)
{
    CardQuery& q = entry(queryName);
    if (q.fields.empty())
        return q.query->fieldByName(fieldName).value();
    for (const CardFieldDef& f : q.fields)
        if (f.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return CardFieldValue(*q.query, f);
    // Columns without a field object are not the forms' to read.
    throw Exception(textOf(CardText::UnknownFieldObject).arg(ClassName(), queryName + QLatin1Char('.') + fieldName));
}

void TPUDataModule::QueryBeforeOpen(DataSet& dataSet)
{
    auto* query = dynamic_cast<::Query*>(&dataSet);
    if (!query)
        return;
    // On SQL Server the rewrite turns ":CURR_DATE" into "CONVERT(DATETIME, :FCURR_DATE)".
    QString dateName = QStringLiteral("CURR_DATE");
    if (context_.engine.msSql) {
        TranslateSqlDialect(*query);
        dateName = QStringLiteral("FCURR_DATE");
    }
    // A query without the date parameter opens as it is: none of its parameters is
    // touched, not even the date types.
    if (!query->findParam(dateName))
        return;
    SetCurrentDateParams(*query, currentDate_, context_.engine);
}

void TPUDataModule::checkFieldObjects(DataSet& dataSet)
{
    // A field object whose column the text does not select cannot be read: the query
    // fails at its opening, as the forms would fail on the first read.
    for (const auto& q : queries_) {
        if (q->query.get() != &dataSet)
            continue;
        for (const CardFieldDef& f : q->fields)
            if (!f.calculated && !dataSet.findField(f.fieldName)) {
                dataSet.close();
                dataSet.fieldByName(f.fieldName);  // raises the platform's "field not found"
            }
    }
}

// ---- the calculated fields ------------------------------------------------------

void TPUDataModule::splitMaterials(DataSet& row, const QString& volumeQuery, bool writeVolumes)
{
    // The part's volumes of steel (materials 10 and 170) and of everything else.
    const int n = row.fieldByName(QStringLiteral("N_DET")).asInteger();
    ::Query& v = GetQuery(volumeQuery);
    v.first();
    double other = 0;
    double metal = 0;
    if (v.locate(QStringLiteral("N_DET"), Variant(n))) {
        while (!v.eof() && v.fieldByName(QStringLiteral("N_DET")).asInteger() == n) {
            const Field& material = v.fieldByName(QStringLiteral("C_MAT"));
            const double quant = v.fieldByName(QStringLiteral("QUANT")).asFloat();
            const int code = material.isNull() ? 0 : material.asInteger();
            if (code == 10 || code == 170)
                metal += quant;
            else
                other += quant;
            v.next();
        }
    }
    QString text = FloatToStr(other);
    if (metal > 0)
        text += QStringLiteral(" / ") + FloatToStr(metal);
    row.fieldByName(QStringLiteral("QUANT")).setValue(Variant(text));
    if (writeVolumes) {
        row.fieldByName(QStringLiteral("V_GB")).setValue(Variant(other));
        row.fieldByName(QStringLiteral("M_MET")).setValue(Variant(metal));
    }
}

void TPUDataModule::supportMaterialLists(DataSet& row)
{
    // The body, foundation and facing materials of the support's detail rows, each
    // list joined by ", " (a CHAR cast's padding is not part of a name).
    const int n = row.fieldByName(QStringLiteral("N_DET")).asInteger();
    ::Query& details = GetQuery(QStringLiteral("QueryOP_DET"));
    details.first();
    const QString names[] = {QStringLiteral("N_MAT_T"), QStringLiteral("N_MAT_POD"), QStringLiteral("N_MAT_O")};
    QString lists[3];
    if (details.locate(QStringLiteral("N_DET"), Variant(n))) {
        while (!details.eof() && details.fieldByName(QStringLiteral("N_DET")).asInteger() == n) {
            for (int i = 0; i < 3; ++i) {
                QString text = details.fieldByName(names[i]).asString();
                while (!text.isEmpty() && text.back() == QLatin1Char(' '))
                    text.chop(1);
                if (!text.isEmpty())
                    lists[i] += QStringLiteral(", ") + text;
            }
            details.next();
        }
    }
    for (int i = 0; i < 3; ++i)
        row.fieldByName(names[i]).setValue(Variant(lists[i].isEmpty() ? QStringLiteral(" - ") : lists[i].mid(2)));
}

void TPUDataModule::supportMaterialLine(DataSet& row, const QString& field)
{
    QStringList parts;
    for (const char* name : {"N_MAT_T", "N_MAT_O", "N_MAT_POD"}) {
        const Field& f = row.fieldByName(QString::fromLatin1(name));
        parts << (f.isNull() ? QStringLiteral(" - ") : f.asString());
    }
    row.fieldByName(field).setValue(Variant(parts.join(QStringLiteral(", ")).left(50)));
}

void TPUDataModule::guardRailText(DataSet& row)
{
    const QString type = row.fieldByName(QStringLiteral("TIP_OXR")).asString();
    QString text = QStringLiteral(" - ");
    if (!type.isEmpty()) {
        // The platform's Trim: every character below 33 at either end.
        qsizetype from = 0;
        qsizetype to = type.size();
        while (from < to && type.at(from).unicode() < 33)
            ++from;
        while (to > from && type.at(to - 1).unicode() < 33)
            --to;
        text = type.mid(from, to - from) + QStringLiteral(", ") +
               FloatToStr(row.fieldByName(QStringLiteral("L_OXR")).asFloat()) + QStringLiteral(" м");
    }
    row.fieldByName(QStringLiteral("TIP_L_OXR")).setValue(Variant(text));
}

void TPUDataModule::flightLength(DataSet& row)
{
    // Along the flights: a rise of 0.2 per step over their horizontal length.
    const double rise = row.fieldByName(QStringLiteral("CNT_ST")).asFloat() * 0.2;
    const double run = row.fieldByName(QStringLiteral("L_PR")).asFloat();
    row.fieldByName(QStringLiteral("L_M")).setValue(Variant(RoundTo(std::sqrt(rise * rise + run * run), -2)));
}
