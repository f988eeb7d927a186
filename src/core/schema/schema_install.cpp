/*
 * Turns SQL script text into groups of statements and brings a database up to them inside one
 * transaction. SplitSqlScript cuts the text, ParseSchemaScript joins each CREATE TABLE or VIEW
 * with the statements after it, and InstallSchemaScripts compares the groups with the catalogue: a
 * group whose table is missing runs whole, while an existing table gains just its missing columns
 * and indexes. What was added in schema IPI0 is then registered for the change log, which has to
 * wait until the groups have run, since it reads the columns back from the catalogue.
 * InstallSchema supplies the compiled-in scripts and refreshes the weak-defect names afterwards.
 */
#include "core/schema/schema_install.h"

#include "core/texts.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Tables whose rows the change log does not record: its own tables and the
// per-user working rows.
const QStringList kNotLogged = {
    QStringLiteral("I_SESSIONS"),    QStringLiteral("I_EVENTS"),  QStringLiteral("I_CHANGE_LOG"),
    QStringLiteral("I_CHANGE_DATA"), QStringLiteral("I_TABLES"),  QStringLiteral("I_FIELDS"),
    QStringLiteral("I_USER_EXT"),    QStringLiteral("I_DESKTOP"),
};

// Makes an SQL text literal for statements put together as text; an apostrophe inside is doubled,
// so O'X becomes 'O''X'.
QString quoted(const QString& s)
{
    QString r = s;
    r.replace(u'\'', QStringLiteral("''"));
    return u'\'' + r + u'\'';
}

// Appends the quoted text or identifier that opens at text[i] to `out`, a doubled quote
// inside kept, and leaves i on its closing quote (at the end where it is not closed).
void appendQuoted(const QString& text, qsizetype& i, QString& out)
{
    // In 'a''b' the two inner apostrophes are copied as a pair and the scan goes on; the last one
    // has no twin after it and ends the scan. The index stays on it because the callers' for loops
    // step past it themselves.
    const QChar quote = text.at(i);
    const qsizetype n = text.size();
    out += quote;
    for (++i; i < n; ++i) {
        out += text.at(i);
        if (text.at(i) == quote) {
            if (i + 1 < n && text.at(i + 1) == quote) {
                out += quote;
                ++i;
            } else {
                break;
            }
        }
    }
}

}  // namespace

QStringList SplitSqlScript(const QString& script)
{
    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == u'-' && next == u'-') {
            // Stops on the newline, which the for loop then skips; a newline is put into the
            // statement instead, so that the words around the comment stay apart.
            while (i < n && script.at(i) != u'\n')
                ++i;
            cur += u'\n';
            continue;
        }
        if (c == u'/' && next == u'*') {
            i += 2;
            while (i < n && !(script.at(i) == u'*' && i + 1 < n && script.at(i + 1) == u'/'))
                ++i;
            ++i;
            cur += u' ';
            continue;
        }
        // Quoted text is copied whole, so a semicolon or -- inside it, as in 'a;b', neither ends
        // the statement nor starts a comment.
        if (c == u'\'' || c == u'"') {
            appendQuoted(script, i, cur);
            continue;
        }
        if (c == u';') {
            const QString s = cur.trimmed();
            if (!s.isEmpty())
                out.append(s);
            cur.clear();
            continue;
        }
        cur += c;
    }
    const QString s = cur.trimmed();
    if (!s.isEmpty())
        out.append(s);
    return out;
}

// Cuts the text after the opening bracket at commas of the outermost level. From (A INTEGER, B
// DECIMAL(10,2), PRIMARY KEY (A)) it yields A and B: the comma in (10,2) lies at depth 2, and the
// key is dropped. Comments are not recognised, so the statement should come from SplitSqlScript,
// which removes them.
std::vector<SchemaColumn> SchemaTableColumns(const QString& createTable)
{
    static const QRegularExpression head(
        QStringLiteral("^CREATE\\s+TABLE\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\.\\s*[A-Za-z_][A-Za-z0-9_]*\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("FOREIGN"),
                                            QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                            QStringLiteral("CONSTRAINT")};
    std::vector<SchemaColumn> out;
    const auto m = head.match(createTable);
    if (!m.hasMatch())
        return out;
    QString item;
    auto take = [&] {
        const QString definition = item.trimmed();
        item.clear();
        if (definition.isEmpty())
            return;
        QString name;
        if (definition.startsWith(u'"')) {
            name = definition.mid(1, definition.indexOf(u'"', 1) - 1);
        } else {
            qsizetype end = 0;
            while (end < definition.size() && (definition.at(end).isLetterOrNumber() || definition.at(end) == u'_'))
                ++end;
            name = definition.left(end);
            // The whole first word is compared, so a column CHECKED is kept; a quoted name skips
            // this test and is a column even when it reads CHECK.
            if (constraints.contains(name.toUpper()))
                return;
        }
        out.push_back({name.toUpper(), definition});
    };
    int depth = 1;
    const qsizetype n = createTable.size();
    for (qsizetype i = m.capturedEnd(); i < n; ++i) {
        const QChar c = createTable.at(i);
        if (c == u'\'' || c == u'"') {
            appendQuoted(createTable, i, item);
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                take();
                break;
            }
        } else if (c == u',' && depth == 1) {
            take();
            continue;
        }
        item += c;
    }
    return out;
}

QString AddColumnStatement(const QString& schema, const QString& table, const SchemaColumn& column)
{
    static const QRegularExpression withDefault(QStringLiteral("\\bDEFAULT\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notNull(QStringLiteral("\\s+NOT\\s+NULL\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString definition = column.definition;
    // UP_KOD INTEGER NOT NULL turns into UP_KOD INTEGER, while N INTEGER NOT NULL DEFAULT 0 stays
    // whole, because the default gives the existing rows a value.
    if (!withDefault.match(definition).hasMatch())
        definition.remove(notNull);
    return QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3").arg(schema, table, definition);
}

std::vector<SchemaTableScript> ParseSchemaScript(const QString& script)
{
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+(TABLE|VIEW)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyCreateTable(QStringLiteral("^CREATE\\s+(TABLE|VIEW)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    std::vector<SchemaTableScript> groups;
    for (const QString& stmt : SplitSqlScript(script)) {
        const auto m = createTable.match(stmt);
        if (m.hasMatch()) {
            groups.push_back({m.captured(2).toUpper(),
                              m.captured(3).toUpper(),
                              {stmt},
                              m.captured(1).compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0});
            continue;
        }
        // Reached by a CREATE TABLE or VIEW without a schema in its name. Let through, it would
        // join the group before it and run or be skipped according to another table.
        if (anyCreateTable.match(stmt).hasMatch())
            throw Exception(textOf(CoreText::SchemaTableWithoutSchema) + stmt.left(80));
        if (groups.empty())
            throw Exception(textOf(CoreText::SchemaStatementBeforeTable) + stmt.left(80));
        // Belonging goes by position alone: an index or INSERT joins the last table above it,
        // whichever table it names, so moving it in a script changes when it runs.
        groups.back().statements.append(stmt);
    }
    return groups;
}

QString SchemaIndexName(const QString& statement)
{
    static const QRegularExpression createIndex(
        QStringLiteral(
            "^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = createIndex.match(statement);
    // An index without a schema in its name gives an empty result too, so InstallSchemaScripts
    // does not add it to an existing table.
    if (!m.hasMatch())
        return {};
    return (m.captured(1) + u'.' + m.captured(2)).toUpper();
}

QStringList SchemaScriptNames()
{
    return {QStringLiteral("IC00"), QStringLiteral("IC01"), QStringLiteral("ICP0"), QStringLiteral("IPI0"),
            QStringLiteral("TEMPO")};
}

QString SchemaScriptText(const QString& schema)
{
    QFile f(QStringLiteral(":/schema/%1.sql").arg(schema));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(textOf(CoreText::SchemaScriptNotFound).arg(schema));
    QString text = QString::fromUtf8(f.readAll());
    // A schema's tables may be kept in several files: <SCHEMA>.sql first, then its
    // parts <SCHEMA>.<part>.sql in the order of their names. A part's tables may refer
    // to the tables of the files before it.
    const QStringList parts =
        QDir(QStringLiteral(":/schema")).entryList({schema + QStringLiteral(".*.sql")}, QDir::Files, QDir::Name);
    // The pattern needs a second dot, so IPI0.sql does not match IPI0.*.sql and is not read twice.
    for (const QString& name : parts) {
        QFile part(QStringLiteral(":/schema/") + name);
        if (!part.open(QIODevice::ReadOnly))
            throw Exception(textOf(CoreText::SchemaScriptNotFound).arg(name));
        // The newline keeps a -- comment at the end of one file from swallowing the first line of
        // the next. It does not end a statement, so a file followed by a part must close its last
        // statement with a semicolon.
        text += u'\n' + QString::fromUtf8(part.readAll());
    }
    return text;
}

// Views are returned as well, since SYSCAT.TABLES lists them and the query filters no type;
// InstallSchemaScripts relies on this to recognise a view that is already there. At least one
// schema must be given, as the names form the IN list.
QStringList ExistingTables(Connection& connection, const QStringList& schemas)
{
    QStringList quotedSchemas;
    for (const QString& s : schemas)
        quotedSchemas.append(quoted(s.toUpper()));
    Query q(connection);
    q.setSql(QStringLiteral("SELECT TABSCHEMA, TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA IN (%1)")
                 .arg(quotedSchemas.join(QStringLiteral(", "))));
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
        out.append(q.field(0).asString().trimmed().toUpper() + u'.' + q.field(1).asString().trimmed().toUpper());
    q.close();
    return out;
}

// Writes the change log's field rows (IPI0.I_FIELDS) of the IPI0 table `table`, number
// `tabId`, for those of its columns `wanted` names, the ids from fieldId on.
template <typename Wanted>
void InsertFieldRows(Connection& connection, int tabId, const QString& table, int& fieldId, const Wanted& wanted)
{
    // The name is compared with the catalogue exactly, so callers pass it in upper case. fieldId
    // is the caller's counter and comes back one past the last id used, ready for the next table.
    Query q(connection);
    q.setSql(QStringLiteral("SELECT COLNAME, TYPENAME, KEYSEQ FROM SYSCAT.COLUMNS "
                            "WHERE TABSCHEMA = 'IPI0' AND TABNAME = :TAB_NAME ORDER BY COLNO"));
    q.paramByName(QStringLiteral("TAB_NAME")).setAsString(table);
    q.open();
    struct Row {
        QString name, type;
        Variant pk;
    };
    // The rows are collected and the query closed before the first insert, so reading and writing
    // on the one connection do not overlap.
    std::vector<Row> rows;
    for (; !q.eof(); q.next()) {
        const QString name = q.field(0).asString().trimmed();
        if (!wanted(name))
            continue;
        const Field& keySeq = q.field(2);
        // A column outside the primary key gets a null PK, whether the catalogue marks it with
        // null or with zero; the second column of a key gets 2.
        rows.push_back({name, q.field(1).asString().trimmed(),
                        keySeq.isNull() || keySeq.asInteger() <= 0 ? Variant::null() : Variant(keySeq.asInteger())});
    }
    q.close();
    for (const Row& r : rows)
        connection.execute(QStringLiteral("INSERT INTO IPI0.I_FIELDS (FIELD_ID, TAB_ID, FIELD_NAME, DATA_TYPE, PK) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {Variant(fieldId++), Variant(tabId), Variant(r.name), Variant(r.type), r.pk});
}

void RegisterChangeLogColumns(Connection& connection, const QString& table, const QStringList& columns)
{
    if (columns.isEmpty())
        return;
    Query q(connection);
    q.setSql(QStringLiteral("SELECT TAB_ID FROM IPI0.I_TABLES WHERE UPPER(TAB_NAME) = :TAB_NAME"));
    q.paramByName(QStringLiteral("TAB_NAME")).setAsString(table.toUpper());
    q.open();
    const bool known = !q.eof() && !q.field(0).isNull();
    const int tabId = known ? q.field(0).asInteger() : 0;
    q.close();
    if (!known)
        return;
    QSet<QString> registered;
    q.setSql(QStringLiteral("SELECT FIELD_NAME FROM IPI0.I_FIELDS WHERE TAB_ID = :TAB_ID"));
    q.paramByName(QStringLiteral("TAB_ID")).setAsInteger(tabId);
    q.open();
    for (; !q.eof(); q.next())
        registered.insert(q.field(0).asString().trimmed().toUpper());
    q.close();
    q.setSql(QStringLiteral("SELECT MAX(FIELD_ID) FROM IPI0.I_FIELDS"));
    q.open();
    // MAX yields one row even over an empty table, with null in it, and numbering then starts at
    // 1; a highest id of 40 gives 41.
    int fieldId = q.field(0).isNull() ? 1 : q.field(0).asInteger() + 1;
    q.close();
    InsertFieldRows(connection, tabId, table.toUpper(), fieldId, [&](const QString& name) {
        return columns.contains(name.toUpper()) && !registered.contains(name.toUpper());
    });
}

void RegisterChangeLogTables(Connection& connection, const QStringList& tables)
{
    if (tables.isEmpty())
        return;
    Query q(connection);
    auto maxPlusOne = [&](const QString& sql) {
        q.setSql(sql);
        q.open();
        const int v = q.field(0).isNull() ? 1 : q.field(0).asInteger() + 1;
        q.close();
        return v;
    };
    // Both maxima are read once and counted on in memory, so nothing else may hand out ids of
    // these tables while this runs.
    int tabId = maxPlusOne(QStringLiteral("SELECT MAX(TAB_ID) FROM IPI0.I_TABLES"));
    int fieldId = maxPlusOne(QStringLiteral("SELECT MAX(FIELD_ID) FROM IPI0.I_FIELDS"));

    for (const QString& rawName : tables) {
        const QString table = rawName.toUpper();
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_TABLES WHERE UPPER(TAB_NAME) = :TAB_NAME"));
        q.paramByName(QStringLiteral("TAB_NAME")).setAsString(table);
        q.open();
        const bool known = q.field(0).asInteger() > 0;
        q.close();
        // A name listed twice is registered once: the second time, the count finds the row that
        // the first inserted.
        if (known)
            continue;

        connection.execute(QStringLiteral("INSERT INTO IPI0.I_TABLES (TAB_ID, TAB_NAME) VALUES (?, ?)"),
                           {Variant(tabId), Variant(table)});
        InsertFieldRows(connection, tabId, table, fieldId, [](const QString&) { return true; });
        ++tabId;
    }
}

SchemaInstallResult InstallSchemaScripts(Connection& connection,
                                         const std::vector<std::pair<QString, QString>>& scripts)
{
    struct Parsed {
        QString schema;
        std::vector<SchemaTableScript> groups;
    };
    std::vector<Parsed> parsed;
    QStringList schemas;
    // Parsing and checking finish before the lock is taken and the transaction begun, so a
    // malformed script stops the install with the database untouched.
    for (const auto& [schema, text] : scripts) {
        parsed.push_back({schema.toUpper(), ParseSchemaScript(text)});
        schemas.append(schema.toUpper());
        for (const SchemaTableScript& g : parsed.back().groups) {
            if (g.schema != schema.toUpper())
                throw Exception(textOf(CoreText::SchemaTableOfOtherSchema).arg(schema, g.schema, g.table));
        }
    }

    SchemaInstallResult result;
    // Declared before the transaction and so destroyed after it: the connection stays locked until
    // the commit or rollback is through.
    std::lock_guard lock(connection.lock());
    Transaction tx(connection);
    const QSet<QString> existing = [&] {
        const QStringList l = ExistingTables(connection, schemas);
        return QSet<QString>(l.begin(), l.end());
    }();
    // The columns of the existing tables ("SCHEMA.TABLE.COLUMN").
    const QSet<QString> columns = [&] {
        QSet<QString> out;
        if (existing.isEmpty())
            return out;
        QStringList quotedSchemas;
        for (const QString& s : schemas)
            quotedSchemas.append(quoted(s));
        Query q(connection);
        q.setSql(QStringLiteral("SELECT TABSCHEMA, TABNAME, COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA IN (%1)")
                     .arg(quotedSchemas.join(QStringLiteral(", "))));
        q.open();
        for (; !q.eof(); q.next())
            out.insert((q.field(0).asString().trimmed() + u'.' + q.field(1).asString().trimmed() + u'.' +
                        q.field(2).asString().trimmed())
                           .toUpper());
        q.close();
        return out;
    }();
    // The indexes of the schemas ("SCHEMA.INDEX"), read where a table exists.
    QSet<QString> indexes;
    if (!existing.isEmpty()) {
        for (const QString& s : schemas)
            for (const QString& index : connection.indexNames(s))
                indexes.insert(s + u'.' + index);
    }
    QStringList logged;
    std::vector<std::pair<QString, QStringList>> loggedColumns;  // IPI0 table, its added columns
    for (const Parsed& p : parsed) {
        for (const SchemaTableScript& g : p.groups) {
            const QString name = g.schema + u'.' + g.table;
            if (existing.contains(name)) {
                ++result.existingTables;
                // An existing view is counted but not run again, even when the script now defines
                // it differently.
                if (g.view)
                    continue;
                // A table of an earlier version: the columns it lacks are added, empty.
                QStringList added;
                // Columns come before the indexes further down, as an index of the group may name
                // a column that was just added.
                for (const SchemaColumn& column : SchemaTableColumns(g.statements.first())) {
                    if (columns.contains(name + u'.' + column.name))
                        continue;
                    connection.execute(AddColumnStatement(g.schema, g.table, column));
                    added.append(column.name);
                    result.addedColumns.append(name + u'.' + column.name);
                }
                if (!added.isEmpty() && g.schema == QStringLiteral("IPI0") && !kNotLogged.contains(g.table))
                    loggedColumns.emplace_back(g.table, added);
                // And the indexes of its group that it lacks, over the rows it has.
                for (const QString& stmt : g.statements) {
                    // Captions and seed rows give an empty name here and are passed over, since
                    // running them again could write their rows a second time.
                    const QString index = SchemaIndexName(stmt);
                    if (index.isEmpty() || indexes.contains(index))
                        continue;
                    connection.execute(stmt);
                    indexes.insert(index);
                    result.addedIndexes.append(index);
                }
                continue;
            }
            for (const QString& stmt : g.statements)
                connection.execute(stmt);
            result.createdTables.append(name);
            if (g.schema == QStringLiteral("IPI0") && !g.view && !kNotLogged.contains(g.table))
                logged.append(g.table);
        }
    }
    // Done after the loop because I_TABLES and I_FIELDS may have just been created by it, and
    // before the commit so that a failure here takes the new tables back as well.
    RegisterChangeLogTables(connection, logged);
    for (const auto& [table, added] : loggedColumns)
        RegisterChangeLogColumns(connection, table, added);
    tx.commit();
    return result;
}

SchemaInstallResult InstallSchema(Connection& connection)
{
    std::vector<std::pair<QString, QString>> scripts;
    for (const QString& name : SchemaScriptNames())
        scripts.emplace_back(name, SchemaScriptText(name));
    // This call commits before it returns, so a failure while copying the names leaves the
    // installed schema in place.
    SchemaInstallResult result = InstallSchemaScripts(connection, scripts);
    CopyWeakDefectNames(connection);
    return result;
}

// The subquery picks the version that has a name and no later version; MAX reduces several of the
// same date to one value. Where the latest version has no name, an earlier one does not step in,
// as it has a later version: the result is null and the row keeps its name.
void CopyWeakDefectNames(Connection& connection)
{
    // The name of a code's latest dictionary version; codes the dictionary does not
    // name keep the name they have.
    static const QString latestName =
        QStringLiteral("SELECT MAX(S.N_DEF) FROM IPI0.S_DEF S WHERE S.C_DEF = IPI0.I_DEFWEAK.C_DEF AND "
                       "S.N_DEF IS NOT NULL AND NOT EXISTS (SELECT 1 FROM IPI0.S_DEF L WHERE L.C_DEF = S.C_DEF "
                       "AND L.DATE_ND > S.DATE_ND)");
    // The subquery is repeated in the WHERE because SET alone would write null over the names of
    // codes without a match.
    connection.execute(QStringLiteral("UPDATE IPI0.I_DEFWEAK SET N_DEF = (") + latestName +
                       QStringLiteral(") WHERE (") + latestName + QStringLiteral(") IS NOT NULL"));
}
