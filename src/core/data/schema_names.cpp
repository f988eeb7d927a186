/*
 * Names are tested first by their characters alone, and only a well-formed one reaches the DB2
 * catalogue. The lookups answer a malformed name with false or an empty list, and the Require
 * functions turn that answer into an ESchemaNameError. A client's table name is split and
 * upper-cased first, then takes the catalogue check or, for a session table, the character test
 * only.
 */
#include "core/data/schema_names.h"

#include "core/sql/names.h"
#include "core/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/texts.h"

bool IsSqlIdentifier(const QString& s)
{
    if (s.isEmpty() || s.size() > 128)
        return false;
    auto sign = [](QChar ch) { return ch == u'_' || ch == u'$' || ch == u'#' || ch == u'@'; };
    // Explicit ranges keep this to ASCII; QChar::isLetter would also accept accented and Cyrillic
    // letters.
    auto letter = [](QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
    if (!letter(s.at(0)) && !sign(s.at(0)))
        return false;
    for (QChar ch : s)
        if (!letter(ch) && !sign(ch) && !(ch >= u'0' && ch <= u'9'))
            return false;
    return true;
}

bool TableExists(Connection& c, const QString& schema, const QString& table)
{
    if (!IsSqlIdentifier(schema) || !IsSqlIdentifier(table))
        return false;
    // An empty optional means the connection cannot tell, so the catalogue is queried; a known
    // false is final.
    if (const std::optional<bool> known = c.tableExists(schema, table))
        return *known;
    Query q(c);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = :S AND TABNAME = :T"));
    q.paramByName(QStringLiteral("S")).setValue(Variant(schema.toUpper()));
    q.paramByName(QStringLiteral("T")).setValue(Variant(table.toUpper()));
    q.open();
    return q.field(0).asInteger() > 0;
}

QStringList TableColumns(Connection& c, const QString& schema, const QString& table)
{
    QStringList out;
    if (!IsSqlIdentifier(schema) || !IsSqlIdentifier(table))
        return out;
    Query q(c);
    q.setSql(QStringLiteral("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = :S AND TABNAME = :T ORDER BY COLNO"));
    q.paramByName(QStringLiteral("S")).setValue(Variant(schema.toUpper()));
    q.paramByName(QStringLiteral("T")).setValue(Variant(table.toUpper()));
    q.open();
    for (; !q.eof(); q.next())
        out << q.field(0).asString().trimmed().toUpper();
    return out;
}

void RequireTable(Connection& c, const QString& schema, const QString& table)
{
    if (!TableExists(c, schema, table))
        throw ESchemaNameError(textOf(CoreText::TableNotInDatabase).arg(schema.toUpper(), table.toUpper()));
}

ClientTable RequireClientTable(Connection& c, const QString& name, int userId)
{
    ClientTable t;
    // Only the first dot splits: "A.B.C" leaves the table "B.C", which fails the identifier test.
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        t.schema = QStringLiteral("IPI0");
        t.table = name.toUpper();
        t.captionKey = t.table;
    } else {
        const QString prefix = name.left(dot).toUpper();
        t.table = name.mid(dot + 1).toUpper();
        if (prefix == QLatin1String("SESS")) {
            t.schema = QStringLiteral("SESSION");
            // For user 42, "SESS.TMP" becomes SESSION.TMP42.
            t.table += QString::number(userId);
        } else {
            t.schema = prefix;
        }
        t.session = t.schema == QLatin1String("SESSION");
        // Session tables are described under their name without the user id.
        if (t.session)
            t.captionKey = QStringLiteral("SESS.") + StripTrailingDigits(t.table);
    }
    if (t.session) {
        // The schema is the constant SESSION here, so only the table part needs the test; an
        // appended user id counts towards the 128 characters.
        if (!IsSqlIdentifier(t.table))
            throw ESchemaNameError(textOf(PlatformText::BadTableName).arg(name));
    } else {
        RequireTable(c, t.schema, t.table);
    }
    return t;
}

void RequireColumn(Connection& c, const QString& schema, const QString& table, const QString& column)
{
    // A malformed column name fails before any query; an unknown table yields no columns and so
    // raises this same error.
    if (!IsSqlIdentifier(column) || !TableColumns(c, schema, table).contains(column.toUpper()))
        throw ESchemaNameError(textOf(CoreText::ColumnNotInTable).arg(column, schema.toUpper(), table.toUpper()));
}
