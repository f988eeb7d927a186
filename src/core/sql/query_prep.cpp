/*
 * Gets a query ready to run. AttachQueryHook ties QueryBeforeOpen to a query; on opening, the hook
 * prepares the text and the parameters, then records and traces the result.
 * PrepareQueryForDatabase does the preparation alone, for callers that have a date and an engine
 * but no SqlContext. Both pass through SetCurrentDateParams, where SetAdoParamType converts the
 * stored values. The remaining functions answer regional settings and probe the DB2 client.
 */
#include "core/sql/query_prep.h"

#include "core/sql/sql_dialect.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/format.h"

void SetAdoParamType(Param& param, AdoParamType type)
{
    const Variant v = param.value();
    if (v.isClear() || v.isArray())
        return;
    const FieldType logical = param.dataType();
    switch (type) {
    case adDBDate:
        // DBTYPE_DBDATE carries year, month and day only.
        try {
            param.setValue(Variant::fromDate(DateOf(v.toDate())));
        } catch (const EVariantError&) {
            // A value that is no date stays as it is; the database reports it.
            return;
        }
        break;
    case adDouble: try { param.setValue(Variant(v.toDouble()));
        } catch (const EVariantError&) {
            return;
        }
        break;
    case adBinary: return;
    }
    // The logical type stays what the caller chose (a BCD parameter is still BCD).
    param.setDataType(logical);
}

void PrepareQueryForDatabase(Query& query, TDateTime currentDate, const SqlEngine& engine)
{
    // Translation comes first, so that the parameters are filled for the text that will run.
    if (engine.msSql)
        TranslateSqlDialect(query);
    SetCurrentDateParams(query, currentDate, engine);
}

void SetCurrentDateParams(Query& query, TDateTime currentDate, const SqlEngine& engine)
{
    for (Param& p : query.params()) {
        if (p.name().contains(QLatin1String("CURR_DATE"), Qt::CaseInsensitive)) {
            if (!engine.msSql) {
                p.setValue(Variant::fromDate(currentDate));
                SetAdoParamType(p, adDBDate);
            } else {
                p.setDataType(ftString);
                p.setValue(Variant(FormatDateTime(engine.dateFormat, currentDate)));
            }
        }
        // Read after the CURR_DATE branch, which may have changed the type: on SQL Server such a
        // parameter is ftString by now, so its formatted text is left alone below.
        const FieldType t = p.dataType();
        // A date-time parameter holding 14:30 on some day keeps the day alone, so a statement gets
        // no time of day through it.
        if (t == ftDate || t == ftDateTime)
            SetAdoParamType(p, adDBDate);
        else if (t == ftBCD)
            SetAdoParamType(p, adDouble);
    }
}

QString LastSqlInfoText(const Query& query)
{
    return LastSqlInfoText(query.name(), query.sqlText());
}

QString LastSqlInfoText(const QString& name, const QString& sqlText)
{
    return textOf(CoreText::QueryName) + name + textOf(CoreText::QueryText) + sqlText;
}

void QueryBeforeOpen(SqlContext& context, DataSet& dataSet)
{
    auto* query = dynamic_cast<Query*>(&dataSet);
    if (!query)
        return;
    PrepareQueryForDatabase(*query, context.currentDate(), context.engine());
    // Recorded after the preparation, so on SQL Server the kept text is the translated one.
    context.setLastSqlQuery(query->name(), query->sqlText());
    context.trace(*query);
}

void AttachQueryHook(Query& query, SqlContext& context)
{
    query.setBeforeOpen([&context](DataSet& ds) { QueryBeforeOpen(context, ds); });
}

void SetBeforeOpen(SqlContext& context, const std::vector<DataSet*>& dataSets)
{
    for (DataSet* ds : dataSets) {
        if (!ds)
            continue;
        if (auto* q = dynamic_cast<Query*>(ds); q && !q->hasBeforeOpen())
            AttachQueryHook(*q, context);
        ds->setEnableBCD(false);
    }
}

QString GetDecimalSeparator()
{
    // A null QChar would otherwise become a string of one NUL character instead of an empty one.
    const QChar c = regionalSettings().decimalSeparator;
    return c.isNull() ? QString() : QString(c);
}

QString GetShortDateFormat()
{
    return regionalSettings().shortDateFormat;
}

bool ChangesOK(const Variant& actionPanel, const QString& changes, const QString& tableName)
{
    (void)actionPanel;
    (void)changes;
    (void)tableName;
    return true;
}

void CheckDb2StringMode(Query& scratch, SqlContext& context)
{
    scratch.close();
    // Without the hook the probe runs as written and does not replace the context's last query.
    scratch.setBeforeOpen(nullptr);
    // A failure is held as text and raised at the end, so the query is closed and has its hook
    // again before the exception leaves.
    QString failure;
    try {
        scratch.setSql(QStringLiteral("SELECT N_STEPR FROM IPI0.S_STEPR WHERE C_STEPR = 10"));
        scratch.open();
        if (scratch.fieldCount() > 0 && scratch.field(0).dataType() == ftWideString)
            failure = textOf(CoreText::Db2StringMode);
    } catch (const Exception& e) {
        failure = e.message();
    }
    scratch.close();
    AttachQueryHook(scratch, context);
    if (!failure.isEmpty())
        throw EDatabaseError(failure, scratch.sqlText());
}
