/*
 * Builds two trees of tables: one for a single version of a structure, with row counts, and one
 * for a whole selection of structures, telling only whether a table has rows. Both collect flat
 * rows of caption, table name and an info text, where a leading tab in the caption marks a lower
 * level, and treeArray turns them into the array the client gets. The first tree works with
 * queries made for the call. The second works through a table module, whose selection has to be
 * filled before its counts are asked, and which stays registered after success so that the client
 * can go on using it.
 */
#include "structures/trees.h"

#include "core/data/provider_registry.h"
#include "core/data/schema_names.h"
#include "core/sql/names.h"
#include "core/data/table_data_session.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/table_module.h"
#include "structures/texts.h"

#include <QScopeGuard>

#include <memory>
#include <vector>

namespace {

// QueryTree: the tables of the structure's kind, one row per table (S_NAMES holds a
// row per field), without the diagrams, photographs and the big-bridge parts.
const QString kQueryTree =
    QStringLiteral("SELECT DISTINCT C.CNCT, C.C_NMD2, Z.I_ZUVO, Z.N_ZUVO, S.N_ZUVO AS ZUVO, N.TABLE_DESC AS A_NAMED, "
                   "N.TABLE_NAME AS N_NAMED, C.C_NMD1 AS K_ZUVO, N.TABLE_ID "
                   "FROM IPI0.CNCT C, IPI0.I_ZUVO Z, IPI0.S_ZUVO S, IPI0.S_NAMES N "
                   "WHERE Z.I_ZUVO = :I_ZUVO AND Z.H_I_ZUVO = :H_I_ZUVO "
                   "AND Z.DATE_ND <= :CURR_DATE AND Z.DATE_KD > :CURR_DATE "
                   "AND S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE "
                   "AND C.C_NMD1 = S.K_ZUVO AND C.DATE_ND <= :CURR_DATE AND C.DATE_KD > :CURR_DATE "
                   "AND N.TABLE_ID = C.C_NMD2 AND N.DATE_ND <= :CURR_DATE AND N.DATE_KD > :CURR_DATE "
                   "AND UPPER(N.TABLE_NAME) NOT IN ('I_BL', 'I_CXEMA', 'I_FOTO') "
                   "ORDER BY 2, 1");

// One row of the tree query. Its position in the vector is also the K of its count, so the vector
// must keep its order from the building of the branches until the rows are written.
struct TreeTable {
    int cnct = 0;
    QString caption;
    QString table;  // upper case
    int tableId = 0;
};

// One line of the answer; info is a pair written as text, the number of rows first, such as "3,
// 12".
struct TreeRow {
    QString caption, table, info;
};

// The rows as the tree's array of texts.
Variant treeArray(const std::vector<TreeRow>& rows)
{
    // The bounds are inclusive: two rows give 0..1 by 0..2. Both callers pass at least one row,
    // which keeps the upper bound from falling to -1.
    Variant list = Variant::createArray(varOleStr, {{0, int(rows.size()) - 1}, {0, 2}});
    for (size_t i = 0; i < rows.size(); ++i) {
        list.set(int(i), 0, Variant(rows[i].caption));
        list.set(int(i), 1, Variant(rows[i].table));
        list.set(int(i), 2, Variant(rows[i].info));
    }
    return list;
}

}  // namespace

// The list is built on the first call and kept, so the reference stays valid for the callers.
const QStringList& DefaultTreeOrder()
{
    static const QStringList order = {
        "I_ZUVO",      "I_PUT_ZUVO", "I_ADP",     "I_AQUED",    "I_GDP",      "I_MOSTTR",     "I_PEM",    "I_POD_ST",
        "I_PTT",       "I_TONEL",    "I_TRUBA",   "I_AQUEDRUS", "I_BL",       "I_TONEL_PART", "I_YCHTON", "I_YCHTR",
        "I_ADPS",      "I_AQUEDPS",  "I_PEPS",    "I_PS",       "I_PS_CLASS", "I_MP_B",       "I_MP_MB",  "I_MP_GBP",
        "I_BEAM",      "I_MP_AD",    "I_TR",      "I_NASTIL",   "I_KONTR",    "I_OXR",        "I_DST",    "I_SU_DIS",
        "I_OCH",       "I_ADOP",     "I_AQUEDOP", "I_OP",       "I_PEOP",     "I_OP_M",       "I_OP_S",   "I_PODXOD",
        "I_GDP_SX",    "I_PESXK",    "I_PETSXK",  "I_BVOD",     "I_WATER",    "I_MVOD",       "I_MINVOD", "I_AD",
        "I_GD",        "I_YKR",      "I_LOOK",    "I_REG",      "I_TONW",     "I_V_MAT",      "I_PAINT",  "I_REG_WORKS",
        "I_INSPECTED", "I_OGRA",     "I_OGR",     "I_ZUVO_PRI", "I_CXEMA",    "I_FOTO"};
    return order;
}

// A key that arrives as an array is turned into one bytes value, so that it can be set as a single
// query parameter; any other key passes through unchanged.
Variant VersionKeyValue(const Variant& key)
{
    return key.isArray() ? Variant::fromBytes(key.toBytes()) : key;
}

// Answers [rows, kind code], or null when the query finds no table for this structure and version
// on the current date. An empty `versioned` test is allowed: then no count gets the date
// condition.
Variant BuildTreeTableList(TableDataSession& s, int zuvoId, const Variant& key, const VersionedTableTest& versioned)
{
    // The user's order: the preference's lines, blank ones skipped.
    QStringList order;
    const QString text =
        s.host().userPrefString(QStringLiteral("UXML_TREE_ORDER"), DefaultTreeOrder().join(QStringLiteral("\r\n")));
    // Splitting at the line feed alone serves both kinds of line ending, since trimming removes
    // the carriage return left at the end of a line.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed().toUpper();
        if (!name.isEmpty())
            order << name;
    }

    const Variant keyValue = VersionKeyValue(key);
    std::unique_ptr<Query> tree = s.newQuery(QStringLiteral("QueryTree"));
    tree->setSql(kQueryTree);
    tree->paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
    tree->paramByName(QStringLiteral("H_I_ZUVO")).setValue(keyValue);
    tree->open();
    std::vector<TreeTable> tables;
    for (; !tree->eof(); tree->next()) {
        TreeTable t;
        t.cnct = tree->fieldByName(QStringLiteral("CNCT")).value().toInt();
        t.caption = tree->fieldByName(QStringLiteral("A_NAMED")).asString();
        t.table = tree->fieldByName(QStringLiteral("N_NAMED")).asString().trimmed().toUpper();
        t.tableId = tree->fieldByName(QStringLiteral("TABLE_ID")).value().toInt();
        if (tables.empty())
            tables.reserve(16);
        tables.push_back(t);
    }
    if (tables.empty())
        return Variant::null();
    // The loop has run to the end, so the query goes back to its first row for the kind code,
    // which has to be read before the close.
    tree->first();
    const int kindCode = tree->fieldByName(QStringLiteral("K_ZUVO")).value().toInt();
    tree->close();

    // Tables the user's list lacks follow it, in the tree's order.
    for (const TreeTable& t : tables)
        if (!order.contains(t.table))
            order << t.table;

    // QueryRecords: the counts of every table of the tree in one statement, a branch
    // per table (K its position in `tables`).
    QStringList branches;
    // For k = 0 and the table I_OP the branch begins "SELECT 0 AS K, count(I_ZUVO) AS CNT FROM
    // IPI0.I_OP". K is needed because UNION ALL promises no order of its rows.
    for (size_t k = 0; k < tables.size(); ++k) {
        const TreeTable& t = tables[k];
        // The name comes from the catalogue of tables; it still goes into SQL only as a
        // name.
        if (!IsSqlIdentifier(t.table))
            throw ESchemaNameError(textOf(StructText::TreeTableUnknown).arg(t.table));
        branches << QStringLiteral("SELECT %1 AS K, count(I_ZUVO) AS CNT FROM IPI0.%2 WHERE I_ZUVO=:I_ZUVO AND "
                                   "H_I_ZUVO=:H_I_ZUVO%3")
                        .arg(k)
                        .arg(t.table)
                        .arg(versioned && versioned(t.tableId)
                                 ? QStringLiteral(" AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE")
                                 : QString());
    }
    std::unique_ptr<Query> records = s.newQuery(QStringLiteral("QueryRecords"));
    // Closes the query when an exception leaves the function early; the normal path closes it as
    // soon as the counts are read.
    auto closeRecords = qScopeGuard([&] { records->close(); });
    records->setSql(branches.join(QStringLiteral(" UNION ALL ")));
    records->paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
    records->paramByName(QStringLiteral("H_I_ZUVO")).setValue(keyValue);
    try {
        records->open();
    } catch (const Exception&) {
        // The catalogue is asked only when the counts fail.
        for (const TreeTable& t : tables)
            if (!TableExists(s.database(), QStringLiteral("IPI0"), t.table))
                throw ESchemaNameError(textOf(StructText::TreeTableUnknown).arg(t.table));
        // Every table exists, so the counts failed for another reason and the original error goes
        // on to the caller.
        throw;
    }
    // K leads each count back to its table, in whatever order the rows arrive.
    std::vector<int> counts(tables.size(), 0);
    for (; !records->eof(); records->next())
        counts[size_t(records->field(0).value().toInt())] = records->field(1).value().toInt();
    records->close();

    std::vector<TreeRow> rows;
    // The order decides the sequence, the tree decides the content: a name the tree lacks gives no
    // row. The inner loop does not stop at the first match, because the query can return a table
    // more than once with different CNCT values.
    for (const QString& name : order) {
        for (size_t k = 0; k < tables.size(); ++k) {
            const TreeTable& t = tables[k];
            if (t.table != name)
                continue;
            const int n = counts[k];
            rows.push_back({t.caption, t.table, QString::number(n) + QStringLiteral(", ") + QString::number(t.cnct)});
            // Several records get a numbered child row each: a count of 3 with CNCT 12 gives "3,
            // 12" and then the children 1, 2 and 3. A count of 0 or 1 leaves the table's row
            // alone.
            if (n > 1)
                for (int j = 1; j <= n; ++j)
                    rows.push_back({QStringLiteral("\t") + QString::number(j), t.table, QStringLiteral("1, 1")});
        }
    }

    return Variant::arrayOf({treeArray(rows), Variant(kindCode)});
}

namespace {

// Whether the selection has a row in the table (0 or 1).
int selectionHasRows(TTableDataModule& module, const QString& name, bool versioned)
{
    const QString upper = name.trimmed().toUpper();
    const QString prefix = SchemaPrefixOf(upper);
    QString table = TableNameOf(upper);
    // A name without a schema belongs to IPI0; otherwise the prefix loses its last character, the
    // separator.
    QString schema = prefix.isEmpty() ? QStringLiteral("IPI0") : prefix.chopped(1);
    const bool session = schema == QLatin1String("SESS") || schema == QLatin1String("SESSION");
    if (session) {
        // The session's own temporary table.
        schema = QStringLiteral("SESSION");
        // The user's number ends the table name: for user 7, SESS.T becomes SESSION.T7.
        table += QString::number(module.UserID);
    }
    // The names are joined into the statement as text, so both must be plain identifiers. Session
    // tables skip the existence check; a failed open below counts as no rows for them.
    if (!IsSqlIdentifier(schema) || !IsSqlIdentifier(table) ||
        (!session && !TableExists(module.Database(), schema, table)))
        throw ESchemaNameError(textOf(StructText::TreeTableUnknown).arg(name));
    // The structures' own table is reported as filled without a query.
    if (table == QLatin1String("I_ZUVO") && schema == QLatin1String("IPI0"))
        return 1;
    Query& q = module.QueryRecords();
    q.close();
    // The module's one count statement is reused for each table. The line ends with a comma
    // because the selection table follows it in the FROM list.
    q.sql().set(3, schema + u'.' + table + QStringLiteral(" A,"));
    // The line is overwritten in both cases; otherwise the date condition of the table before
    // would stay in force for one without versions.
    q.sql().set(7, versioned ? QStringLiteral("   AND A.DATE_ND<=:CURR_DATE AND A.DATE_KD>:CURR_DATE")
                             : QStringLiteral(" "));
    try {
        q.open();
    } catch (const Exception&) {
        // A session table the session has not declared holds nothing.
        if (session)
            return 0;
        throw;
    }
    const int n = q.eof() ? 0 : q.field(0).value().toInt();
    q.close();
    // The tree shows only presence, so 250 rows become 1.
    return std::min(n, 1);
}

}  // namespace

// Answers [provider name, rows, selection number]. A blank provider name makes a new module, a
// given one reuses the module registered under it. The answer is null when `zuvo` is no array, the
// name finds no table module or the list of tables is empty.
Variant TableTreeRequest(TableDataSession& s, const Variant& zuvo, bool full, const QString& providerName,
                         const VersionedTableTest& versioned)
{
    if (zuvo.isClear() || !zuvo.isArray())
        return Variant::null();
    const bool made = providerName.trimmed().isEmpty();
    TTableDataModule* module = made ? &CreateTableModule(s) : FindTableModule(s, providerName.trimmed());
    if (!module)
        return Variant::null();
    // A copy, since the name must outlive the module when the guard below releases it.
    const QString name = module->ProviderName();
    // A module made here goes again when its tree cannot be built.
    auto release = qScopeGuard([&] {
        // A module the caller named was there before the call and stays registered even on
        // failure.
        if (made)
            s.providers().release(name);
    });
    // The counts below join the selection's rows, so they have to be in place first.
    module->FillUserSelection(zuvo);
    Query& tree = module->QueryTree();
    tree.close();
    tree.open();
    // Declared after `release`, so it runs before it: the query is closed while the module that
    // owns it still exists.
    auto closeTree = qScopeGuard([&] { tree.close(); });
    if (tree.eof())
        return Variant::null();
    // The root row names no table; the tables follow one tab deeper.
    std::vector<TreeRow> rows{{QStringLiteral("Искусственные сооружения"), QString(), QString()}};
    for (; !tree.eof(); tree.next()) {
        const QString table = tree.fieldByName(QStringLiteral("N_NAMED")).asString();
        if (table.trimmed().toUpper() == QLatin1String("I_ZUVO_ABS"))
            continue;
        const int tableId = tree.fieldByName(QStringLiteral("C_NAMED")).value().toInt();
        const int n = selectionHasRows(*module, table, versioned && versioned(tableId));
        // With `full`, empty tables are listed too, with "0, 500" as their info.
        if (n == 0 && !full)
            continue;
        rows.push_back({QStringLiteral("\t") + tree.fieldByName(QStringLiteral("A_NAMED")).asString(), table,
                        QString::number(n) + QStringLiteral(", 500")});
    }
    // From here a module made by this call stays registered, because the answer gives the client
    // its name.
    release.dismiss();
    return Variant::arrayOf({Variant(name), treeArray(rows), Variant(module->Modifier)});
}
