/*
 * Answers the calls of a client's query designer over the session's connection. It lists the
 * described tables and fields, works out the joins a new field needs, collects the values a field
 * can take, and enriches, runs and packs designer SQL. The queries made in the constructor are
 * shared between calls, so a method binds, opens, reads and closes one before it can be used
 * again. Texts built from client input are run with a row limit one above maxRows_, which lets a
 * result that is too long be recognised and refused. A free function gives a client's query
 * provider a new text.
 */
#include "core/data/query_designer.h"

#include "core/data/client_dataset.h"
#include "core/data/db_helpers.h"
#include "core/data/lookups.h"
#include "core/data/provider.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_host.h"
#include "core/data/table_data_session.h"
#include "core/process/settings.h"
#include "core/sql/names.h"
#include "core/sql/query_prep.h"
#include "core/sql/sql_utils.h"
#include "core/texts.h"
#include "platform/compress.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/texts.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {

// The IS NULL half is needed because a comparison with NULL is not true in SQL, so rows without
// NSI_NAME would otherwise drop out. The outer parentheses keep the OR together when the text is
// appended after an AND.
const QString kHidden = QStringLiteral("(NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ' OR NSI_NAME IS NULL)");

QString text(const Variant& v)
{
    return v.isClear() ? QString() : v.toString();
}

// The elements of a one-dimensional client array as texts (empty for anything else).
QStringList texts(const Variant& list)
{
    // Positions in the result count from zero whatever the array's bounds: [1..3] becomes items
    // 0..2. A clear element still takes its place as an empty text, so lists sent in parallel stay
    // aligned.
    QStringList out;
    if (!list.isArray() || list.dimCount() != 1)
        return out;
    for (int i = list.lowBound(); i <= list.highBound(); ++i)
        out << text(list.at(i));
    return out;
}

// "SCHEMA.TABLE" in upper case, IPI0 for a table without schema.
QString qualified(const QString& table)
{
    // Gives different spellings of one table a single form to compare by: doc and IPI0.DOC both
    // become IPI0.DOC.
    const QString t = table.trimmed().toUpper();
    return SchemaPrefixOf(t).isEmpty() ? QStringLiteral("IPI0.") + t : t;
}

// The names IPI0.S_NAMES may describe a table by: application tables with and without
// their schema, a session's own table as SESS.NAME without the user id.
std::pair<QString, QString> captionKeys(const QString& table)
{
    // The two names fill TAB_NAME and TAB_NAME2 of one IN list, so a table with a single spelling
    // returns it twice. DOC and IPI0.DOC both give (DOC, IPI0.DOC), while SESSION.TMP42 gives
    // SESS.TMP in both places.
    const QString t = table.trimmed().toUpper();
    const QString schema = SchemaPrefixOf(t);
    const QString name = TableNameOf(t);
    if (schema == u"SESSION." || schema == u"SESS.") {
        const QString key = QStringLiteral("SESS.") + StripTrailingDigits(name);
        return {key, key};
    }
    if (schema.isEmpty() || schema == u"IPI0.")
        return {name, QStringLiteral("IPI0.") + name};
    return {t, t};
}

bool isQualifiedName(const QString& s)
{
    // NAME and SCHEMA.NAME can pass, A.B.C cannot; each part must be an identifier by itself.
    const QStringList parts = s.split(u'.');
    if (parts.size() > 2)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& p) { return IsSqlIdentifier(p); });
}

// A text a client's designer sends to be run must be a query: anything else is
// refused before the engine sees it (the read-only transaction would refuse it too,
// but with the engine's own words, or after the row limit made it unreadable).
void requireSelect(const QString& sql)
{
    // Leading blanks and opening parentheses are skipped, so a parenthesised SELECT is accepted.
    // The word boundary keeps a longer word such as SELECTED from passing. A text that begins with
    // an SQL comment does not match and is refused.
    static const QRegularExpression query(QStringLiteral("^[\\s(]*(SELECT|WITH)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!query.match(sql).hasMatch())
        throw EDatabaseError(textOf(PlatformText::ReadOnlyRefusal), sql);
}

}  // namespace

// Prepares the statements without opening them. Those with a fixed text only need their parameters
// bound at each call; query_ and values_ start empty and get their text from the method that uses
// them.
TQueriesInterface::TQueriesInterface(TableDataHost& host) : host_(host), maxRows_(kDefaultMaxQueryRows)
{
    // Every query of the designer opens through QueriesBeforeOpen: the dialect, the
    // session's current date in every CURR_DATE parameter, the last statement kept.
    auto make = [&](const char* name, const QString& sql = QString()) {
        auto q = std::make_unique<Query>(host_.database());
        q->setName(QString::fromLatin1(name));
        q->setEnableBCD(false);
        q->setSql(sql);
        AttachQueryHook(*q, host_.sql());
        return q;
    };
    query_ = make("Query");
    // The validity test is half-open: a row counts from DATE_ND on and no longer on DATE_KD
    // itself, so adjoining versions do not both match. The order matters because catalogue() reads
    // only the first row: the lowest FIELD_ID decides the description.
    metaData_ =
        make("QueryMetaData",
             QStringLiteral("SELECT FIELD_SDESC AS CYRR, FIELD_DESC AS FLL, FIELD_NAME AS LAT, NSI_NAME AS TBL, "
                            "NSI_FIELD AS FIELD, NSI_LOOK AS LOOK FROM IPI0.S_NAMES "
                            "WHERE UPPER(TABLE_NAME) IN (:TAB_NAME, :TAB_NAME2) AND UPPER(FIELD_NAME) = :FIELD "
                            "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND ") +
                 kHidden + QStringLiteral(" ORDER BY FIELD_ID"));
    metaAll_ = make("QueryMetaAll",
                    QStringLiteral("SELECT TABLE_NAME, TABLE_DESC, FIELD_SDESC AS CYRR, FIELD_NAME FROM IPI0.S_NAMES "
                                   "WHERE UPPER(TABLE_NAME) IN (:TAB_NAME, :TAB_NAME2) AND UPPER(FIELD_NAME) = :FIELD "
                                   "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND ") +
                        kHidden);
    // Besides the columns with a key position, a few fixed column names count as keys even where
    // KEYSEQ is null. The match is on the table name alone, so keyColumns removes the schema
    // before binding.
    pk_ = make("QueryPK", QStringLiteral("SELECT COLNAME, KEYSEQ FROM SYSCAT.COLUMNS WHERE TABNAME = :TABNAME AND "
                                         "(KEYSEQ IS NOT NULL OR COLNAME = 'N_DET' OR COLNAME = 'I_ZUVO' OR "
                                         "COLNAME = 'H_I_ZUVO' OR COLNAME = 'H_N_DET' OR COLNAME = 'I_DEF') "
                                         "ORDER BY 2, 1"));
    // Only whether a row comes back matters: hasVersions never reads the column.
    col_ = make("QueryCOL", QStringLiteral("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = :TABSCHEMA AND "
                                           "TABNAME = :TABNAME AND (COLNAME = 'DATE_ND')"));
    values_ = make("ValuesQuery");
}

TQueriesInterface::~TQueriesInterface() = default;

Variant TQueriesInterface::QueryTreeRequest(bool full)
{
    // Uses a query of its own, so none of the shared ones is disturbed. The rows must come ordered
    // by TABLE_ID and then FIELD_ID, because the loop recognises a new table only by comparing
    // with the row before.
    auto q = std::make_unique<Query>(host_.database());
    q->setName(QStringLiteral("QueryS_NAMED"));
    q->setEnableBCD(false);
    AttachQueryHook(*q, host_.sql());
    q->setSql(QStringLiteral("SELECT S_NAMES.TABLE_ID AS C_NAMED, S_NAMES.TABLE_NAME AS N_NAMED, S_NAMES.TABLE_DESC AS "
                             "A_NAMED, S_NAMES.FIELD_DESC AS FLL, S_NAMES.FIELD_NAME AS LAT FROM IPI0.S_NAMES S_NAMES "
                             "WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND ") +
              kHidden + QStringLiteral(" ORDER BY S_NAMES.TABLE_ID, S_NAMES.FIELD_ID"));
    q->open();
    // Closes the query on each way out, including an exception while a row is read.
    const auto closed = qScopeGuard([&] { q->close(); });
    QStringList lines;
    // Runs parallel to lines: whatever adds to one adds to the other, since the result pairs them
    // by index.
    QStringList names;
    QString previous;
    for (; !q->eof(); q->next()) {
        // The skip comes before the caption is compared, so a skipped row does not end the table
        // group around it.
        const QString table = q->fieldByName(QStringLiteral("N_NAMED")).asString();
        if (table == u"I_ZUVO_ABS")
            continue;
        // A table begins where the caption changes: tables of one caption in a row are one.
        const QString caption = q->fieldByName(QStringLiteral("A_NAMED")).asString();
        if (caption != previous) {
            lines << u'\t' + caption;
            // The catalogue keeps a session table without the user id, while the client needs its
            // real name: for user 42, SESS.TMP becomes SESSION.TMP42. captionKeys goes the
            // opposite way.
            QString name = table.toUpper();
            if (SchemaPrefixOf(name) == u"SESS.")
                name = QStringLiteral("SESSION.") + TableNameOf(name) + QString::number(host_.userId());
            names << name;
            previous = caption;
        }
        if (full) {
            lines << QStringLiteral("\t\t") + q->fieldByName(QStringLiteral("FLL")).asString();
            names << q->fieldByName(QStringLiteral("LAT")).asString();
        }
    }
    // Array bounds are inclusive, so no lines would mean a high bound of -1; Null is returned
    // instead.
    if (lines.isEmpty())
        return Variant::null();
    Variant out = Variant::createArray(varOleStr, {{0, int(lines.size()) - 1}, {0, 1}});
    for (int i = 0; i < lines.size(); ++i) {
        out.set(i, 0, Variant(lines[i]));
        out.set(i, 1, Variant(names[i]));
    }
    return out;
}

QString TQueriesInterface::captionForm(const QString& table, const QString& field)
{
    // Looks up the short caption and joins it to the field's name with the marker, from which
    // FieldNameOfText can later recover the name. An undescribed field comes back as its bare
    // name, which FieldNameOfText returns unchanged.
    const auto [key, key2] = captionKeys(table);
    BindParams(*metaAll_, {{"TAB_NAME", key}, {"TAB_NAME2", key2}, {"FIELD", field.trimmed().toUpper()}});
    metaAll_->open();
    const auto closed = qScopeGuard([&] { metaAll_->close(); });
    if (metaAll_->eof())
        return field;
    return FieldTextOf(metaAll_->fieldByName(QStringLiteral("CYRR")).asString(), field, true);
}

QStringList TQueriesInterface::keyColumns(const QString& table)
{
    // The schema is cut off and the name put in upper case because the statement compares TABNAME
    // exactly. The column names are trimmed on reading so that keys of two tables can be compared
    // as plain texts.
    BindParams(*pk_, {{"TABNAME", TableNameOf(table.trimmed()).toUpper()}});
    pk_->open();
    const auto closed = qScopeGuard([&] { pk_->close(); });
    QStringList out;
    for (; !pk_->eof(); pk_->next())
        out << pk_->field(0).asString().trimmed();
    return out;
}

Variant TQueriesInterface::AddFieldToQueryProject(const QString& field, const QString& table, const Variant& fieldList,
                                                  const Variant& tableList, const Variant& linksList)
{
    // Finds joins in two passes, first along declared references and then by shared key columns,
    // and hands them out in two ways: as a link on a project field that already is the join
    // column, or as an extra row for a column the project lacks. The new field itself always goes
    // last.
    const QStringList fields = texts(fieldList);
    if (fields.isEmpty()) {
        // The first field: nothing to join it to.
        Variant out = Variant::createArray(varOleStr, {{0, 0}, {0, 2}});
        out.set(0, 0, Variant(captionForm(table, field)));
        out.set(0, 1, Variant(table));
        out.set(0, 2, Variant(QString()));
        return out;
    }
    const int n = int(fields.size());
    QStringList tables = texts(tableList);
    QStringList links = texts(linksList);
    // The loops below index all three lists by field number, so shorter lists are padded with
    // empty texts and longer ones cut to n.
    tables.resize(n);
    links.resize(n);
    const QString self = qualified(table);

    // The project's other tables in qualified form, each once. With none of them there is nothing
    // to refer to, and the catalogue query is skipped.
    QStringList others;
    for (const QString& t : std::as_const(tables))
        if (qualified(t) != self && !others.contains(qualified(t)))
            others << qualified(t);
    others.sort();

    // Candidate joins (column, table) along the declared references between the new
    // field's table and the project's other tables, in either direction. The names are
    // bound: the catalogue is asked, never told.
    struct Candidate {
        QString column;
        QString table;
    };
    std::vector<Candidate> candidates;
    if (!others.isEmpty()) {
        // Parameter T stands in both halves of the OR, so one pass finds the references that leave
        // the table and those that point to it. RTRIM removes the padding of the schema name
        // before the dot is added.
        query_->setSql(QStringLiteral(
            "SELECT CAST(RTRIM(TABSCHEMA) || '.' || TABNAME AS VARCHAR(64)) AS TABNAME, "
            "CAST(RTRIM(REFTABSCHEMA) || '.' || REFTABNAME AS VARCHAR(64)) AS REFTABNAME, FK_COLNAMES, PK_COLNAMES "
            "FROM SYSCAT.REFERENCES WHERE RTRIM(TABSCHEMA) || '.' || TABNAME = :T "
            "OR RTRIM(REFTABSCHEMA) || '.' || REFTABNAME = :T"));
        BindParams(*query_, {{"T", self}});
        query_->open();
        const auto closed = qScopeGuard([&] { query_->close(); });
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (; !query_->eof(); query_->next()) {
            const QString child = query_->fieldByName(QStringLiteral("TABNAME")).asString().trimmed().toUpper();
            const QString parent = query_->fieldByName(QStringLiteral("REFTABNAME")).asString().trimmed().toUpper();
            QString other;
            QString columns;
            // A candidate names the other table's column: the parent's primary key column when the
            // new field's table holds the foreign key, the child's foreign key column when it is
            // the one referred to. A table's reference to itself fits neither branch, because
            // others leaves out self.
            if (child == self && others.contains(parent)) {
                other = parent;
                columns = query_->fieldByName(QStringLiteral("PK_COLNAMES")).asString();
            } else if (parent == self && others.contains(child)) {
                other = child;
                columns = query_->fieldByName(QStringLiteral("FK_COLNAMES")).asString();
            } else {
                continue;
            }
            // Candidates are matched below with the project's table texts, where application
            // tables may stand without a schema, so the five characters of IPI0. are taken off.
            if (other.startsWith(u"IPI0."))
                other = other.mid(5);
            // One reference may span several columns: a list holding A and B separated by blanks
            // gives two candidates, one for each column.
            for (const QString& c : columns.split(blanks, Qt::SkipEmptyParts))
                candidates.push_back({c.trimmed(), other});
        }
    }

    // Key columns the new field's table shares with a project table.
    const QStringList keys = keyColumns(table);
    QString examined;
    for (const QString& t : std::as_const(tables)) {
        // Only a repeat directly after the same table is passed over here. A table that returns
        // later is read again, but the check against the known candidates keeps its keys from
        // being added twice.
        if (qualified(t) == self || t == examined)
            continue;
        examined = t;
        const QStringList theirs = keyColumns(t);
        for (const QString& k : keys) {
            if (!theirs.contains(k))
                continue;
            // A join the references already gave is not asked for twice.
            if (std::any_of(candidates.begin(), candidates.end(),
                            [&](const Candidate& c) { return c.column == k && c.table == t; }))
                continue;
            candidates.push_back({k, t});
        }
    }

    // The project's fields that are a candidate's column in its table get the link.
    QStringList newLinks;
    QStringList names;
    for (int j = 0; j < n; ++j) {
        // The client sends fields in caption form, so the name is taken from behind the marker
        // before it is compared with a column.
        names << FieldNameOfText(fields[j]);
        auto c = std::find_if(candidates.begin(), candidates.end(),
                              [&](const Candidate& x) { return x.column == names[j] && x.table == tables[j]; });
        if (c == candidates.end()) {
            newLinks << QString();
            continue;
        }
        // The link is built before the erase, which invalidates c. Erasing also means one
        // candidate serves one field: if the same field stands in the project twice, the second
        // gets a link only from another equal candidate. What is left afterwards goes on to the
        // join rows.
        newLinks << table + u'\\' + c->column;
        candidates.erase(c);
    }

    // The others become new join rows, one per link (the link names only the column):
    // a candidate whose link a later candidate already took is dropped.
    QStringList taken = newLinks;
    struct Row {
        QString text, table, link;
    };
    std::vector<Row> rows;
    // A join has no direction, so its two ends may be given in either order.
    auto sameLinkPair = [](const QString& a, const QString& b, const QString& c, const QString& d) {
        return (a == c && b == d) || (a == d && b == c);
    };
    for (const Candidate& c : candidates) {
        const QString link = table + u'\\' + c.column;
        if (taken.indexOf(link) > n) {
            taken << QString();
            continue;
        }
        taken << link;
        // Compares the candidate with the links the client sent, not with newLinks. For a new
        // field of table B and candidate column K of table A, the join is known if the project has
        // A\K linked to B\K, or B\K linked to A\K; no row is then added.
        bool known = false;
        for (int j = 0; j < n && !known; ++j)
            known = sameLinkPair(c.table + u'\\' + c.column, link, tables[j] + u'\\' + names[j], links[j]);
        if (!known)
            rows.push_back({captionForm(c.table, c.column), c.table, link});
    }

    // The high bound n + m is inclusive, giving n + m + 1 rows. With two project fields and one
    // join row, rows 0 and 1 carry only a link in column 2, row 2 is the join row and row 3 the
    // new field.
    const int m = int(rows.size());
    Variant out = Variant::createArray(varOleStr, {{0, n + m}, {0, 2}});
    for (int j = 0; j < n; ++j)
        out.set(j, 2, Variant(newLinks[j]));
    for (int k = 0; k < m; ++k) {
        out.set(n + k, 0, Variant(rows[size_t(k)].text));
        out.set(n + k, 1, Variant(rows[size_t(k)].table));
        out.set(n + k, 2, Variant(rows[size_t(k)].link));
    }
    out.set(n + m, 0, Variant(captionForm(table, field)));
    out.set(n + m, 1, Variant(table));
    out.set(n + m, 2, Variant(QString()));
    return out;
}

DesignerCatalogue TQueriesInterface::catalogue()
{
    // Both functions capture this and share metaData_ and col_, so the returned catalogue must not
    // outlive the object. Each lookup closes its query before it returns, which lets enrichment
    // call them repeatedly.
    DesignerCatalogue c;
    c.describe = [this](const QString& table, const QString& column) -> std::optional<ColumnDescription> {
        const auto [key, key2] = captionKeys(table);
        BindParams(*metaData_, {{"TAB_NAME", key}, {"TAB_NAME2", key2}, {"FIELD", column.trimmed().toUpper()}});
        metaData_->open();
        const auto closed = qScopeGuard([&] { metaData_->close(); });
        // No row means the column is undescribed, which differs from a described column without a
        // reference: that one returns its caption with empty nsi fields.
        if (metaData_->eof())
            return std::nullopt;
        ColumnDescription d;
        d.caption = metaData_->fieldByName(QStringLiteral("CYRR")).asString();
        d.nsiName = metaData_->fieldByName(QStringLiteral("TBL")).asString().trimmed().toUpper();
        d.nsiField = metaData_->fieldByName(QStringLiteral("FIELD")).asString().trimmed().toUpper();
        d.nsiLook = metaData_->fieldByName(QStringLiteral("LOOK")).asString().trimmed().toUpper();
        return d;
    };
    c.hasVersions = [this](const QString& table) {
        const QString t = qualified(table);
        // The prefix from SchemaPrefixOf ends in a dot, which TABSCHEMA does not have: IPI0. is
        // bound as IPI0. qualified() has made sure that there is a prefix to shorten.
        BindParams(*col_, {{"TABSCHEMA", SchemaPrefixOf(t).chopped(1)}, {"TABNAME", TableNameOf(t)}});
        col_->open();
        const auto closed = qScopeGuard([&] { col_->close(); });
        return !col_->eof();
    };
    return c;
}

Variant TQueriesInterface::AvailableValuesRequest(const QString& field, const QString& table, const Variant& project,
                                                  bool useQueryConditions)
{
    // The packet is built as the return value before the guard runs, so values_ is still open
    // while its rows are read.
    const auto closed = qScopeGuard([&] {
        values_->close();
        metaData_->close();
    });
    const Variant projectSql = CreateSQLText(project, true);
    // A project that is not a two-dimensional array gives Null and so an empty text here. That
    // text is used where values come from the project's result, not where the whole reference is
    // listed.
    const QString s = projectSql.isString() ? projectSql.toString() : QString();
    // The field's name and its table's go into the text: they must be names.
    const QString name = FieldNameOfText(field).trimmed();
    const QString p = TableNameOf(table.trimmed());
    if (!IsSqlIdentifier(name))
        throw ESchemaNameError(textOf(CoreText::DesignerBadName).arg(field));
    if (!isQualifiedName(table.trimmed()))
        throw ESchemaNameError(textOf(CoreText::DesignerBadName).arg(table));

    const std::optional<ColumnDescription> d = catalogue().describe(table, name);
    const QString look = d ? d->nsiLook : QString();
    QString sql;
    // An undescribed field and one without a look column take the same way. The empty REMARK keeps
    // the answer at two columns in both cases.
    if (look.isEmpty()) {
        // Without a reference the values come from the project's own result.
        sql = QStringLiteral("SELECT DISTINCT ") + name +
              QStringLiteral(" AS VALUE, cast('' as varchar(2)) AS REMARK ") + QStringLiteral("FROM (") + s +
              QStringLiteral(") AS TBL_LKP_DATA");
    } else {
        const QString tbl = d->nsiName;
        const QString key = d->nsiField;
        QString source;
        QString alias;
        // A numeric reference is a dictionary class, read through a subquery, and anything else is
        // a table. Class -12 gets the alias H12; the widening to qint64 comes first because the
        // absolute value of the smallest int does not fit an int.
        if (IsIntegerStr(tbl)) {
            const int cls = tbl.toInt();
            source = DictionarySubquery(cls, true) + QStringLiteral(" AS");
            alias = QStringLiteral("H") + QString::number(std::abs(qint64(cls)));
        } else {
            source = SchemaPrefixOf(tbl).isEmpty() ? QStringLiteral("IPI0.") + tbl : tbl;
            alias = TableNameOf(tbl);
        }
        // Runs before the names are put into the SELECT below. A class number is excused from the
        // table name check, but the key and look columns must be identifiers in both cases.
        if ((!IsIntegerStr(tbl) && !isQualifiedName(tbl)) || !IsSqlIdentifier(key) || !IsSqlIdentifier(look))
            throw ESchemaNameError(textOf(CoreText::DesignerBadReference).arg(name, tbl, key, look));
        // The project's result takes the field's table name as its alias. For field K of T with
        // reference S, key C and look N, this gives T.K and S.N from the project AS T joined where
        // T.K=S.C, so values absent from the reference do not appear. The other branch lists the
        // whole reference and ignores the project.
        if (useQueryConditions)
            sql = QStringLiteral("SELECT DISTINCT ") + p + u'.' + name + QStringLiteral(" AS VALUE,") + alias + u'.' +
                  look + QStringLiteral(" AS REMARK  FROM (") + s + QStringLiteral(") AS ") + p + QStringLiteral(", ") +
                  source + u' ' + alias + QStringLiteral(" WHERE ") + p + u'.' + name + u'=' + alias + u'.' + key;
        else
            sql = QStringLiteral("SELECT DISTINCT ") + alias + u'.' + key + QStringLiteral(" AS VALUE,") + alias +
                  u'.' + look + QStringLiteral(" AS REMARK  FROM ") + source + u' ' + alias +
                  QStringLiteral(" ORDER BY 1 ");
    }
    // The project, the field and the table are the client's.
    values_->setClientSql(LimitRowsOf(sql, maxRows_ + 1));
    // The text asks for one row more than allowed: with a limit of 1000, 1000 rows pass and a
    // 1001st shows that the result is too long.
    openCapped(*values_, {});
    return Variant::fromBytes(dataSetToPacket(*values_, true, dpReadOnly));
}

void TQueriesInterface::openCapped(Query& q, const QStringList& labels)
{
    // Expects q to carry its limited text and parameters already. On refusal the query is closed
    // before the exception leaves.
    q.open();
    if (q.recordCount() > maxRows_) {
        q.close();
        throw EDatabaseError(textOf(CoreText::DesignerTooManyRows).arg(maxRows_), q.sqlText());
    }
    // Labels go by column position, and the two counts may differ, so the shorter one bounds the
    // loop. An empty label leaves the column's own name, but the width of a labelled position is
    // capped at 64 either way.
    const int labelled = std::min(q.fieldCount(), int(labels.size()));
    for (int i = 0; i < labelled; ++i) {
        Field& f = q.field(i);
        if (!labels[i].isEmpty())
            f.setDisplayLabel(labels[i]);
        f.setDisplayWidth(std::min(f.displayWidth(), 64));
    }
}

Variant TQueriesInterface::TranslateSQL(const QString& sql)
{
    // The text itself is not run, yet enrichment queries the catalogue, so the call still needs
    // the session's connection.
    const std::optional<EnrichedSql> e = EnrichDesignerSql(sql, catalogue());
    if (!e)
        return Variant::null();
    return Variant(e->resultText);
}

Variant TQueriesInterface::ExecuteQuery(const QString& sql, const Variant& paramsData)
{
    // Anything but a query is refused: a statement that writes, with or without a SELECT
    // inside it. Only a blank text runs nothing and answers Null.
    if (!sql.trimmed().isEmpty())
        requireSelect(sql);
    const std::optional<EnrichedSql> e = EnrichDesignerSql(sql, catalogue());
    if (!e)
        return Variant::null();
    Query& q = *query_;
    const auto closed = qScopeGuard([&] { q.close(); });
    q.setClientSql(LimitRowsOf(e->sql, maxRows_ + 1));

    std::unique_ptr<TClientDataSet> rows;
    // Without a parameter packet, or with an empty one, the query still runs once, with no values
    // set from a row.
    if (!paramsData.isClear()) {
        rows = std::make_unique<TClientDataSet>();
        rows->setData(paramsData);
    }
    // Each parameter of the text takes the same-named field of the parameter row.
    auto applyRow = [&] {
        if (!rows || rows->eof())
            return;
        // A parameter without a field of its name is left as it is, so on later rows it keeps what
        // it had before.
        for (int i = 0; i < q.paramCount(); ++i) {
            Param& p = q.param(i);
            if (Field* f = rows->findField(p.name()))
                p.setValue(f->value());
        }
    };
    // Values must be in place before the query opens. A newly filled data set is read from its
    // first row, so this applies row one.
    applyRow();
    openCapped(q, e->labels);
    if (!rows || rows->recordCount() < 2)
        return Variant::fromBytes(bzipPack(dataSetToPacket(q, true, dpReadOnly)));

    // Further parameter rows: their rows are appended to those of the first.
    DataPacketWriter out(dpFieldProps | dpReadOnly, packetFieldsOf(q, true));
    // The packet's fields were taken from the first result, after openCapped labelled it. Later
    // runs use the same text with other values, so their rows fit the same fields and need no
    // labelling.
    q.first();
    writeDataSetRows(out, q, -1);
    for (rows->next(); !rows->eof(); rows->next()) {
        // The query is closed before its parameters change and opened again, so that it runs with
        // the new values.
        q.close();
        applyRow();
        q.open();
        // The limit holds for all runs together: with 1000 allowed, 600 rows followed by 500 are
        // refused, though each run alone would pass. Nothing is returned in part, as the exception
        // leaves before the packet is finished.
        if (out.rowCount() + q.recordCount() > maxRows_)
            throw EDatabaseError(textOf(CoreText::DesignerTooManyRows).arg(maxRows_), q.sqlText());
        writeDataSetRows(out, q, -1);
    }
    return Variant::fromBytes(bzipPack(out.finish()));
}

void SetProviderSQL(TableDataSession& s, const QString& providerName, const QString& sql)
{
    if (providerName.isEmpty())
        return;
    ProviderRegistry& registry = s.providers();
    // The index serves to ask for the provider's kind; the provider itself is then fetched by
    // name.
    const int i = registry.indexOf(providerName);
    // Only the query providers handed to the client: the providers of the session's
    // own modules serve other operations, whose statements a client does not write.
    if (i < 0 || registry.kindAt(i) != ProviderRegistry::Kind::Dynamic)
        return;
    TDataSetProvider* p = registry.find(providerName);
    if (!p || !p->exported())
        return;
    // A provider may stand over a data set that is not a Query; it has no SQL text to replace and
    // is left alone.
    auto* q = dynamic_cast<Query*>(p->dataSet());
    if (!q)
        return;
    // Only sets the text and opens nothing. The hook is attached for the new text so that it opens
    // under the same rules as the designer's own queries, with CURR_DATE filled from the session.
    q->setClientSql(sql);
    AttachQueryHook(*q, s.host().sql());
}
