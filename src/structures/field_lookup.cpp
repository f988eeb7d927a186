/*
 * Turns a coded field into a SELECT of its allowed values and runs it. LookupDataSql checks the
 * names it is given, reads the field's description for the current date and builds the statement
 * over a class of H_DIC_OBJECTS or over a separate table. GetLookupData takes an empty statement
 * as the sign for Null and otherwise packs the rows into bytes. Names from the description become
 * part of the SQL text, so they are checked against the database first.
 */
#include "structures/field_lookup.h"

#include "core/data/db_helpers.h"
#include "core/data/provider.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/sql/names.h"
#include "core/sql/sql_utils.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/texts.h"

#include <QScopeGuard>

namespace {

// A table name as clients give it: "TABLE" or "SCHEMA.TABLE", each part an identifier.
bool isTableName(const QString& s)
{
    const QStringList parts = s.split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString& p : parts)
        if (!IsSqlIdentifier(p))
            return false;
    return true;
}

}  // namespace

QString LookupDataSql(TableDataSession& s, const QString& field, const QString& table)
{
    const QString f = field.trimmed().toUpper();
    const QString t = table.trimmed().toUpper();
    if (!IsSqlIdentifier(f))
        throw ESchemaNameError(textOf(StructText::LookupNameBad).arg(field));
    if (!isTableName(t))
        throw ESchemaNameError(textOf(StructText::LookupNameBad).arg(table));

    // The field's description (QueryMetaData's columns TBL, FIELD, LOOK), names bound.
    std::unique_ptr<Query> meta = s.newQuery(QStringLiteral("QueryMetaData"));
    // The period is half-open: a description whose DATE_KD equals the current date no longer
    // counts. If several rows match, the one with the lowest FIELD_ID is used, since only the
    // first is read.
    meta->setSql(QStringLiteral("SELECT NSI_NAME AS TBL, NSI_FIELD AS FIELD, NSI_LOOK AS LOOK FROM IPI0.S_NAMES "
                                "WHERE UPPER(TABLE_NAME) = :TAB_NAME AND UPPER(FIELD_NAME) = :FIELD_NAME "
                                "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY FIELD_ID"));
    // Only the table part is bound, so a schema given by the client does not narrow the search.
    BindParams(*meta, {{"TAB_NAME", TableNameOf(t)}, {"FIELD_NAME", f}});
    meta->open();
    auto closeMeta = qScopeGuard([&] { meta->close(); });
    if (meta->eof())
        return QString();
    const QString tbl = meta->fieldByName(QStringLiteral("TBL")).asString().trimmed().toUpper();
    const QString key = meta->fieldByName(QStringLiteral("FIELD")).asString().trimmed().toUpper();
    const QString look = meta->fieldByName(QStringLiteral("LOOK")).asString().trimmed().toUpper();
    if (look.isEmpty())
        return QString();
    const QString what = key + QStringLiteral(", ") + look;

    // A class number names a class of the dictionary of objects.
    if (IsIntegerStr(tbl)) {
        // Column names cannot be bound as parameters, so both must be known columns before they
        // enter the text below.
        RequireColumn(s.database(), QStringLiteral("IC00"), QStringLiteral("H_DIC_OBJECTS"), key);
        RequireColumn(s.database(), QStringLiteral("IC00"), QStringLiteral("H_DIC_OBJECTS"), look);
        return QStringLiteral("SELECT H_DIC_OBJECTS.%1 AS VALUE, H_DIC_OBJECTS.%2 AS REMARK  FROM IC00.H_DIC_OBJECTS "
                              "H_DIC_OBJECTS WHERE H_DIC_OBJECTS.CLASS_ID = %3 AND H_DIC_OBJECTS.DATE_ND <= :CURR_DATE "
                              "AND H_DIC_OBJECTS.DATE_KD > :CURR_DATE")
            .arg(key, look, QString::number(tbl.toInt()));
    }
    const QString name = TableNameOf(tbl);
    QString schema = SchemaPrefixOf(tbl);
    // The prefix carries its trailing dot, which chopped removes: "IC00." becomes "IC00". A bare
    // table name falls back to IPI0.
    schema = schema.isEmpty() ? QStringLiteral("IPI0") : schema.chopped(1);
    // The name checks come first, so the catalogue is queried only for well-formed names.
    if (!isTableName(tbl) || !IsSqlIdentifier(key) || !IsSqlIdentifier(look) ||
        !TableExists(s.database(), schema, name))
        throw ESchemaNameError(textOf(StructText::LookupTargetUnknown).arg(tbl, what));
    const QStringList columns = TableColumns(s.database(), schema, name);
    if (!columns.contains(key) || !columns.contains(look))
        throw ESchemaNameError(textOf(StructText::LookupTargetUnknown).arg(tbl, what));
    // The table is aliased to its own bare name so that the column prefixes resolve without the
    // schema. Unlike the class branch, this one has no date condition.
    return QStringLiteral("SELECT ") + name + u'.' + key + QStringLiteral(" AS VALUE, ") + name + u'.' + look +
           QStringLiteral(" AS REMARK ") + QStringLiteral(" FROM ") + schema + u'.' + name + u' ' + name;
}

Variant GetLookupData(TableDataSession& s, const QString& field, const QString& table)
{
    const QString sql = LookupDataSql(s, field, table);
    if (sql.isEmpty())
        return Variant::null();
    std::unique_ptr<Query> values = s.newQuery(QStringLiteral("ValuesQuery"));
    values->setSql(sql);
    // Declared after the query it reads from, so it is destroyed first.
    TDataSetProvider provider(QStringLiteral("ValuesProvider"));
    provider.setExported(false);
    provider.setOptions({poIncFieldProps, poRetainServerOrder});
    provider.setDataSet(values.get());
    const QByteArray packet = provider.data();
    values->close();
    return Variant::fromBytes(packet);
}
