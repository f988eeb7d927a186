/*
 * Keeps the dated versions of a structure: closes a version and copies its rows into a new one,
 * deletes a version or those of its rows that no longer fit, and copies a single defect. A version
 * is an I_ZUVO row whose key H_I_ZUVO the dependent rows repeat, valid from DATE_ND up to but not
 * including DATE_KD. Table names come from the database catalogue, sorted by referencedFirst, then
 * pass through rowsToClose, closeRows and duplicateTable. The structure row must be closed and
 * copied before its dependents, because they find the ended version and the new key by looking up
 * its dates.
 */
#include "structures/maintenance_versions.h"

#include "core/data/schema_names.h"
#include "core/sql/names.h"
#include "core/data/table_data_session.h"
#include "core/sql/sql_context.h"
#include "core/sql/sql_dialect.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/client_errors.h"
#include "platform/db/dberror.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/maintenance_sql.h"
#include "structures/maintenance_tracks.h"
#include "structures/texts.h"
#include "structures/trees.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace maint;

namespace {

const QString kIpi0 = QStringLiteral("IPI0");

// The names excluded from a version change: LIKE patterns, then whole names.
const char* const kExcludedPatterns[] = {"%CD_%",          "%I_DEF_H%",    "%I_ZUVO_PRI%",
                                         "%I_PS_CLASS_I%", "%I_ZUVO_BAL%", "%I_ZUVO_QEL%",
                                         "%I_DEF_QEL%",    "%KORMET%",     "%I_REG_WORKS%"};
const char* const kExcludedNames[] = {"CXEMA",         "I_CHAR", "I_DESKTOP", "I_EVENTS",   "I_INSPECTED",
                                      "I_INSPECT_DEF", "I_PU",   "I_REM",     "I_USER_EXT", "ZUVO_KR"};

// The tables bound to a version by its key alone (no dates of their own).
bool keyBound(const QString& table)
{
    // The answer steers several helpers: versioned accepts these tables without looking at their
    // columns, closeRows leaves them untouched, and rowsToClose and duplicateTable reach their
    // version through the dates of the I_ZUVO row.
    return table == QLatin1String("I_DEF") || table == QLatin1String("I_STEPR") || table == QLatin1String("I_QUAL");
}

// A LIKE pattern (% any run, _ any one character) as a regular expression.
bool likeMatch(const QString& name, const QString& pattern)
{
    // The pattern is rebuilt character by character and must cover the whole name. "%I_DEF_H%"
    // becomes ".*I.DEF.H.*", which matches I_DEF_H1 but not I_DEF, so the defect table itself
    // stays in the version change.
    QString re;
    for (QChar ch : pattern) {
        if (ch == u'%')
            re += QStringLiteral(".*");
        else if (ch == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(ch));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re)).match(name).hasMatch();
}

// Filters the list of VersionTables alone. SetDateOverForRecords and DuplicateData take a table by
// name without asking here, and versionRowTables does not ask either, so an excluded table that
// carries H_I_ZUVO still loses its rows when the version is deleted.
bool excluded(const QString& table)
{
    for (const char* p : kExcludedPatterns)
        if (likeMatch(table, QString::fromLatin1(p)))
            return true;
    for (const char* n : kExcludedNames)
        if (table == QLatin1String(n))
            return true;
    return false;
}

// The IPI0 tables of type 'T' that have the column, by name.
QStringList tablesWithColumn(TableDataSession& s, const QString& column)
{
    // Type 'T' leaves views out, since the callers change the rows. The names are trimmed and put
    // in upper case because they are compared exactly with the literals and with the names read
    // from SYSCAT.REFERENCES.
    QStringList out;
    auto q = openQuery(s,
                       QStringLiteral("SELECT T.TABNAME FROM SYSCAT.TABLES T WHERE T.TABSCHEMA = 'IPI0' AND T.TYPE = "
                                      "'T' AND EXISTS (SELECT 1 FROM SYSCAT.COLUMNS C WHERE C.TABSCHEMA = T.TABSCHEMA "
                                      "AND C.TABNAME = T.TABNAME AND C.COLNAME = :COL) ORDER BY T.TABNAME"),
                       {{QStringLiteral("COL"), Variant(column)}});
    for (; !q->eof(); q->next())
        out << q->field(0).asString().trimmed().toUpper();
    return out;
}

// The tables in an order in which every table follows those it refers to (among
// `tables`), otherwise in the given order.
QStringList referencedFirst(TableDataSession& s, const QStringList& tables)
{
    // Maps a table to the tables it refers to. A reference of a table to itself is left out, as it
    // says nothing about the order between tables.
    std::map<QString, std::set<QString>> refs;
    {
        auto q = openQuery(s, QStringLiteral("SELECT DISTINCT R.TABNAME, R.REFTABNAME FROM SYSCAT.REFERENCES R, "
                                             "SYSCAT.COLUMNS C WHERE C.COLNAME='I_ZUVO' AND R.REFTABSCHEMA=C.TABSCHEMA "
                                             "AND R.REFTABNAME=C.TABNAME AND R.TABSCHEMA = 'IPI0' AND R.REFTABSCHEMA = "
                                             "'IPI0'"));
        for (; !q->eof(); q->next()) {
            const QString from = q->field(0).asString().trimmed().toUpper();
            const QString to = q->field(1).asString().trimmed().toUpper();
            if (from != to)
                refs[from].insert(to);
        }
    }
    QStringList ordered;
    std::set<QString> placed, visiting;
    const std::set<QString> known(tables.begin(), tables.end());
    // Depth-first: a table is appended only after the known tables it refers to. With A referring
    // to B and the input A, B, placing A first places B, and the result is B, A.
    std::function<void(const QString&)> place = [&](const QString& t) {
        // A table in `visiting` is still waiting for its own references, so meeting it again means
        // a cycle. Returning here ends the recursion; inside a cycle, one table then comes before
        // a table it refers to.
        if (placed.count(t) || visiting.count(t))
            return;
        visiting.insert(t);
        // refs[t] adds an empty entry for a table without references. That is harmless during the
        // recursion, because inserting into a std::map leaves the set that an outer call is
        // iterating in place.
        for (const QString& r : refs[t])
            if (known.count(r))
                place(r);
        visiting.erase(t);
        placed.insert(t);
        ordered << t;
    };
    for (const QString& t : tables)
        place(t);
    return ordered;
}

QString tableOf(const QString& name)
{
    return TableNameOf(name.trimmed().toUpper());
}

// A table the maintenance changes: one of the register's with an I_ZUVO column, its name
// checked against the catalogue before it enters a statement.
QString requireStructureTable(TableDataSession& s, const QString& name)
{
    // Lower case, surrounding blanks and an IPI0. prefix are accepted, and the bare upper-case
    // name is returned, because the statements write the IPI0. prefix themselves. Callers must put
    // the returned name into SQL, not the one they were given.
    const QString upper = name.trimmed().toUpper();
    const QString prefix = SchemaPrefixOf(upper);
    const QString table = TableNameOf(upper);
    if ((!prefix.isEmpty() && prefix != QLatin1String("IPI0.")) || !IsSqlIdentifier(table) ||
        !TableColumns(s.database(), kIpi0, table).contains(QLatin1String("I_ZUVO")))
        throw EMaintenanceError(textOf(StructText::VersionTableUnknown).arg(name));
    return table;
}

Variant dateParam(TDateTime d)
{
    // The time of day is cut off because versions are joined by equality: DATE_KD=:D finds the
    // ended version and DATE_ND=:D the new one.
    return Variant::fromDate(DateOf(d));
}

// The check and the closing of one table's rows at date d.
bool rowsToClose(TableDataSession& s, const QString& table, int zuvoId, TDateTime d)
{
    const SqlParams p{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("D"), dateParam(d)}};
    // With no dates of their own, these tables count as closing when their structure row already
    // ends exactly at d. I_ZUVO must therefore have been closed before they are asked about; until
    // then the answer is false.
    if (keyBound(table))
        return !readValue(s,
                          QStringLiteral("SELECT D.I_ZUVO FROM IPI0.%1 D, IPI0.I_ZUVO I WHERE I.I_ZUVO=D.I_ZUVO AND "
                                         "I.H_I_ZUVO=D.H_I_ZUVO AND D.I_ZUVO=:I_ZUVO AND I.DATE_KD = :D FETCH FIRST 1 "
                                         "ROW ONLY")
                              .arg(table),
                          p)
                    .isClear();
    // A null DATE_KD counts as an open end. With d on day 20, a row valid from day 10 to day 30 is
    // found, while one that ended on day 20 is not.
    return !readValue(s,
                      QStringLiteral("SELECT I_ZUVO FROM IPI0.%1 WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :D AND (DATE_KD > "
                                     ":D or DATE_KD IS NULL) FETCH FIRST 1 ROW ONLY")
                          .arg(table),
                      p)
                .isClear();
}

void closeRows(TableDataSession& s, const QString& table, int zuvoId, TDateTime d)
{
    // The rows of a key-bound table belong to the version whose structure row ends at d.
    if (keyBound(table))
        return;
    // The start is compared strictly: a row from day 10 to day 30 closed at day 20 becomes day 10
    // to day 20, while a row that begins on day 20 is left as it is, since closing it would give
    // it an empty period. This also spares a copy that already begins at d.
    execute(s,
            QStringLiteral("UPDATE IPI0.%1 SET DATE_KD=:D WHERE I_ZUVO=:I_ZUVO AND DATE_ND < :D AND (DATE_KD > :D or "
                           "DATE_KD IS NULL)")
                .arg(table),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("D"), dateParam(d)}});
}

// Whether a table has the validity columns (or is bound to a version by its key): the
// others keep no versions to close or copy.
bool versioned(TableDataSession& s, const QString& table)
{
    if (keyBound(table))
        return true;
    const QStringList columns = TableColumns(s.database(), kIpi0, table);
    return columns.contains(QLatin1String("DATE_ND")) && columns.contains(QLatin1String("DATE_KD"));
}

// The table whose element key (H_N_DET) a table's own H_N_DET refers to, empty when it
// keeps an element key of its own.
QString elementParentOf(TableDataSession& s, const QString& table)
{
    // This pair is fixed in the code and does not depend on a foreign key being declared in the
    // catalogue.
    if (table == QLatin1String("I_PS_KONSTR"))
        return QStringLiteral("I_PS");
    auto q = openQuery(s,
                       QStringLiteral("SELECT REF.REFTABNAME FROM SYSCAT.REFERENCES REF WHERE REF.TABSCHEMA = 'IPI0' "
                                      "AND REF.REFTABSCHEMA = 'IPI0' AND REF.TABNAME = :T AND REF.FK_COLNAMES LIKE "
                                      "'%H_N_DET%'"),
                       {{QStringLiteral("T"), Variant(table)}});
    const QString parent = q->eof() ? QString() : q->field(0).asString().trimmed().toUpper();
    // The parent's name goes into the text of a statement, so anything that is not a plain
    // identifier is treated as no parent, and the rows then get fresh element keys.
    return IsSqlIdentifier(parent) ? parent : QString();
}

void wrapTableFailure(const QString& table, const std::function<void()>& work)
{
    // Adds the table name to the message and passes the original exception along. The failure
    // still leaves the caller's loop, so the commit after it is not reached.
    try {
        work();
    } catch (const Exception& e) {
        throw EDatabaseError(
            textOf(StructText::VersionTableFailed).arg(QStringLiteral("IPI0.") + table, ClientErrorText(e)), QString(),
            e);
    }
}

// The copy of one table (checked name) into the version that begins at d.
void duplicateTable(TableDataSession& s, const QString& table, int zuvoId, TDateTime d)
{
    const QStringList columns = TableColumns(s.database(), kIpi0, table);
    const bool isZuvo = table == QLatin1String("I_ZUVO");
    const SqlParams id{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("D"), dateParam(d)}};

    // The new version's key: a new one for the structure row, else that row's.
    Variant versionKey;
    // The structure row creates the key, and the other tables read it back from the row that
    // begins at d. Copying a dependent table before I_ZUVO would find no such row and leave its
    // rows without the new version's key.
    if (isZuvo)
        versionKey = Variant::fromBytes(NewVersionKey());
    else if (columns.contains(QLatin1String("H_I_ZUVO")))
        versionKey =
            readValue(s, QStringLiteral("SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_ND=:D"), id);
    const bool elementKey = columns.contains(QLatin1String("H_N_DET"));
    const QString parent = elementKey ? elementParentOf(s, table) : QString();

    // The source rows: of the version that ended at d for the key-bound tables, of the
    // latest version before d for the others.
    const bool blob =
        readValue(s,
                  QStringLiteral("SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' AND TABNAME = :T AND "
                                 "TYPENAME IN ('BLOB', 'CLOB')"),
                  {{QStringLiteral("T"), Variant(table)}})
            .toInt() > 0;
    // DB2 does not allow DISTINCT over large-object columns, so a table that has them is read with
    // a plain SELECT.
    const QString select = blob ? QStringLiteral("SELECT") : QStringLiteral("SELECT DISTINCT");
    const QString list = columns.join(u',');
    QString source;
    if (table == QLatin1String("I_V_DEF"))
        source = QStringLiteral("%1 %2 FROM IPI0.%3 WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :D AND DATE_KD > :D AND "
                                "H_I_ZUVO = (SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_KD=:D)");
    else if (keyBound(table))
        source = QStringLiteral("%1 %2 FROM IPI0.%3 WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO = (SELECT H_I_ZUVO FROM "
                                "IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_KD=:D)");
    else
        source = QStringLiteral("%1 %2 FROM IPI0.%3 T WHERE T.I_ZUVO=:I_ZUVO AND T.DATE_ND = (SELECT MAX(A.DATE_ND) "
                                "FROM IPI0.%3 A WHERE A.I_ZUVO=T.I_ZUVO AND A.DATE_ND < :D)");
    // All the source rows are held in memory and the query is finished before the first insert,
    // because the inserts go into the same table the query reads.
    std::vector<std::vector<Variant>> rows;
    {
        auto q = openQuery(s, source.arg(select, list, table), id);
        for (; !q->eof(); q->next()) {
            std::vector<Variant> row;
            for (int i = 0; i < q->fieldCount(); ++i)
                row.push_back(q->field(i).value());
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty())
        return;

    // Each row goes in with its values bound: the dates of the new version, its key, and
    // an element key of its own for every element row (or its element's new key).
    QStringList marks;
    // Marks are numbered by column position: three columns give :P0,:P1,:P2. The select list, the
    // insert list and the values of a row all follow the order of `columns`, so one index serves
    // for all of them.
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral(":P%1").arg(i);
    const QString insert = QStringLiteral("INSERT INTO IPI0.%1 (%2) VALUES (%3)").arg(table, list, marks.join(u','));
    // This is -1 when the table has no N_DET column; its rows then cannot be matched to a parent
    // element and get fresh keys.
    const int nDet = int(columns.indexOf(QLatin1String("N_DET")));
    for (const std::vector<Variant>& row : rows) {
        SqlParams p;
        for (int i = 0; i < columns.size(); ++i) {
            const QString& c = columns[i];
            Variant v = row[size_t(i)];
            // A source row valid from day 10 to day 20, copied with d on day 20, goes in from day
            // 20 with an open end, so on day 20 the copy is the valid one of the two. Columns not
            // named in this chain keep their old values.
            if (c == QLatin1String("DATE_KD"))
                v = Variant::fromDate(EncodeDate(9999, 12, 31));
            else if (c == QLatin1String("DATE_ND"))
                v = dateParam(d);
            else if (c == QLatin1String("H_I_ZUVO"))
                v = versionKey;
            else if (c == QLatin1String("H_N_DET")) {
                // A table that owns its element key gets a new one per row. Otherwise the row
                // takes the key of the parent's copy with the same N_DET beginning at d, which is
                // why the parent table has to be copied first.
                if (parent.isEmpty() || nDet < 0)
                    v = Variant::fromBytes(NewVersionKey());
                else
                    v = readValue(s,
                                  QStringLiteral("SELECT H_N_DET FROM IPI0.%1 P WHERE P.I_ZUVO=:I_ZUVO AND P.N_DET = "
                                                 ":N_DET AND P.DATE_ND=:D")
                                      .arg(parent),
                                  {id[0], id[1], {QStringLiteral("N_DET"), row[size_t(nDet)]}});
            }
            // A value that was never set is bound as an explicit null.
            p.push_back({QStringLiteral("P%1").arg(i), v.isEmpty() ? Variant::null() : v});
        }
        execute(s, insert, p);
    }
}

}  // namespace

QByteArray NewVersionKey()
{
    // Eight bytes of the time in milliseconds and five random ones: two keys made in
    // the same millisecond still differ.
    QByteArray key(13, '\0');
    const quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    // The most significant byte goes first (the shift runs from 56 down to 0), so in byte order a
    // key from a later millisecond sorts after an earlier one. A time of 0x0102 would fill bytes 6
    // and 7 with 01 and 02.
    for (int i = 0; i < 8; ++i)
        key[i] = char((ms >> (8 * (7 - i))) & 0xFF);
    // The low 40 bits of one 64-bit random number fill bytes 8 to 12, one byte per step of the
    // shift.
    quint64 r = QRandomGenerator::system()->generate64();
    for (int i = 8; i < 13; ++i, r >>= 8)
        key[i] = char(r & 0xFF);
    return key;
}

QStringList VersionTables(TableDataSession& s)
{
    QStringList tables;
    // Excluded tables are dropped after the sort, not before, so an order that runs through one of
    // them still holds: if A refers to an excluded X and X refers to B, A still comes after B.
    for (const QString& t : referencedFirst(s, tablesWithColumn(s, QStringLiteral("I_ZUVO"))))
        if (!excluded(t))
            tables << t;
    // I_BEAM is moved to the end whatever its references say, and is added only if it was in the
    // list.
    if (tables.removeAll(QStringLiteral("I_BEAM")) > 0)
        tables << QStringLiteral("I_BEAM");
    return tables;
}

// dateKd ends the old version and dateNd begins the new one. duplicateTable gets only dateNd and
// looks for the ended structure row by DATE_KD equal to it, so the key-bound tables find their
// source only when both dates are the same day.
void SetDateOverForZuvo(TableDataSession& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate)
{
    Transaction t(s.database());
    for (const QString& table : VersionTables(s)) {
        if (!IsSqlIdentifier(table) || !versioned(s, table))
            continue;
        wrapTableFailure(table, [&] {
            // A table with nothing valid at dateKd is neither closed nor copied, even when
            // `duplicate` is set.
            if (!rowsToClose(s, table, zuvoId, dateKd))
                return;
            // Closing comes before copying here: once the I_ZUVO row ends at dateKd, the key-bound
            // tables later in the list can recognise their version by that date.
            closeRows(s, table, zuvoId, dateKd);
            if (duplicate)
                duplicateTable(s, table, zuvoId, dateNd);
        });
    }
    t.commit();
}

void SetDateOverForRecords(TableDataSession& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate,
                           const QString& tableName)
{
    const QString upper = tableName.trimmed().toUpper();
    const QString table = TableNameOf(upper);
    const QString prefix = SchemaPrefixOf(upper);
    // A name that is no table name of the register is refused; a table that is not
    // there, or keeps no versions of its own, is left alone.
    if ((!prefix.isEmpty() && prefix != QLatin1String("IPI0.")) || !IsSqlIdentifier(table))
        throw EMaintenanceError(textOf(StructText::VersionTableUnknown).arg(tableName));
    if (table == QLatin1String("I_STEPR") || table == QLatin1String("I_QUAL") || table == QLatin1String("I_V_DEF") ||
        !TableExists(s.database(), kIpi0, table) || !versioned(s, table))
        return;
    // Called for its check alone: a table that exists and has validity dates but no I_ZUVO column
    // is refused with an exception, not passed over.
    requireStructureTable(s, table);
    Transaction t(s.database());
    if (rowsToClose(s, table, zuvoId, dateKd)) {
        // The copy is made before the closing here. With dateNd on or after dateKd the new rows
        // survive closeRows, which changes only rows that begin before dateKd.
        if (duplicate)
            duplicateTable(s, table, zuvoId, dateNd);
        closeRows(s, table, zuvoId, dateKd);
    }
    t.commit();
}

void DuplicateData(TableDataSession& s, const QString& tableName, int zuvoId, TDateTime dateNd)
{
    // Unlike SetDateOverForRecords, this neither closes the old rows nor checks that any are
    // valid. For a table with H_I_ZUVO the structure row that begins at dateNd must already exist,
    // as the copies take their key from it.
    const QString table = requireStructureTable(s, tableName);
    Transaction t(s.database());
    duplicateTable(s, table, zuvoId, dateNd);
    t.commit();
}

void DeleteNotMatchingRecords(TableDataSession& s, int zuvoId, const Variant& versionKey, TDateTime dateNd)
{
    TDateTime d = DateOf(dateNd);
    // Day 0 and the day after it both stand for a date that was not given, and the current date is
    // used instead.
    if (d == EncodeDate(1899, 12, 31) || d == 0)
        d = DateOf(s.host().sql().currentDate());
    const Variant key = VersionKeyValue(versionKey);
    const SqlParams p{{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                      {QStringLiteral("H_I_ZUVO"), key},
                      {QStringLiteral("D"), Variant::fromDate(d)}};
    // Collects tables linked in CNCT to another structure kind but not to this one's. If kind 1 is
    // linked to tables 5 and 6, and kind 2 to 6 and 7, a structure of kind 1 loses its rows in 7
    // only. The given version must be valid at d, or the list stays empty and nothing is deleted.
    QStringList tables;
    {
        auto q = openQuery(
            s,
            QStringLiteral(
                "SELECT DISTINCT S_NAMED.TABLE_DESC, S_NAMED.TABLE_NAME, S_NAMED.TABLE_ID FROM IPI0.S_NAMES S_NAMED, "
                "SYSCAT.TABLES TABLES, IPI0.CNCT CNCT, IPI0.I_ZUVO I_ZUVO, IPI0.S_ZUVO S_ZUVO WHERE "
                "I_ZUVO.I_ZUVO=:I_ZUVO AND I_ZUVO.H_I_ZUVO=:H_I_ZUVO AND I_ZUVO.DATE_ND <= :D AND I_ZUVO.DATE_KD > :D "
                "AND S_ZUVO.DATE_ND <= :CURR_DATE AND S_ZUVO.DATE_KD > :CURR_DATE AND CNCT.DATE_ND <= :CURR_DATE AND "
                "CNCT.DATE_KD > :CURR_DATE AND I_ZUVO.C_ZUVO=S_ZUVO.C_ZUVO AND CNCT.C_NMD1<>S_ZUVO.K_ZUVO AND "
                "S_NAMED.TABLE_ID=CNCT.C_NMD2 AND CNCT.C_NMD2 NOT IN (SELECT C1.C_NMD2 FROM IPI0.CNCT C1 WHERE "
                "C1.C_NMD1 = S_ZUVO.K_ZUVO) AND TABLES.TABNAME=S_NAMED.TABLE_NAME AND TABLES.TABSCHEMA='IPI0' AND "
                "TABLES.TYPE='T'"),
            p);
        for (; !q->eof(); q->next()) {
            const QString t = tableOf(q->field(1).asString());
            if (IsSqlIdentifier(t) && !tables.contains(t))
                tables << t;
        }
    }
    Transaction t(s.database());
    for (const QString& table : tables) {
        const QStringList columns = TableColumns(s.database(), kIpi0, table);
        // The delete names these columns, so a table without them is passed over instead of
        // failing the whole operation.
        if (!columns.contains(QLatin1String("H_I_ZUVO")) || !columns.contains(QLatin1String("DATE_ND")))
            continue;
        execute(s,
                QStringLiteral("DELETE FROM IPI0.%1 WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO AND DATE_ND <= :D AND "
                               "DATE_KD > :D")
                    .arg(table),
                p);
    }
    t.commit();
}

void DeleteNotMatchingDefects(TableDataSession& s, int zuvoId, const Variant& versionKey, const Variant& tree)
{
    // A value that is not an array leaves the defects alone. An array without a usable node is
    // different: nothing can match then, and all the defects of the version are deleted.
    if (!tree.isArray())
        return;
    const Variant key = VersionKeyValue(versionKey);
    struct Node {
        double code;
        Variant nDet, idPut;
    };
    std::vector<Node> nodes;
    // The second dimension runs over the nodes; the first holds the element code at 1, the element
    // number at 2 and the track at 3. Nodes whose code is not a number, such as plain captions,
    // cannot carry a defect and are skipped.
    for (int k = tree.lowBound(2); k <= tree.highBound(2); ++k) {
        const Variant code = tree.at(1, k);
        const QString text = code.isClear() ? QString() : code.toString().trimmed();
        if (!IsDecimalLiteral(text))
            continue;
        nodes.push_back({text.toDouble(), tree.at(2, k), tree.at(3, k)});
    }
    // Null equals only null, so a defect without a track is not matched by a node that has one.
    auto same = [](const Variant& a, const Variant& b) {
        if (a.isClear() || b.isClear())
            return a.isClear() && b.isClear();
        return a.toDouble() == b.toDouble();
    };
    std::vector<int> gone;
    {
        auto q =
            openQuery(s,
                      QStringLiteral("SELECT I_DEF, N_EL, N_PUT, C_ELEM FROM IPI0.I_DEF WHERE I_ZUVO = :I_ZUVO AND "
                                     "H_I_ZUVO = :H_I_ZUVO"),
                      {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("H_I_ZUVO"), key}});
        for (; !q->eof(); q->next()) {
            const Variant elem = q->field(3).value();
            bool found = false;
            // All three values must agree. A node with code 12, element 3 and no track keeps a
            // defect with C_ELEM 12, N_EL 3 and a null N_PUT, but not one with N_PUT 1. A defect
            // without an element code matches no node.
            for (const Node& n : nodes)
                if (!elem.isClear() && n.code == elem.toDouble() && same(n.nDet, q->field(1).value()) &&
                    same(n.idPut, q->field(2).value())) {
                    found = true;
                    break;
                }
            // The numbers are only gathered here and deleted after the query has ended, so the
            // table does not change while it is being read.
            if (!found)
                gone.push_back(q->field(0).value().toInt());
        }
    }
    Transaction t(s.database());
    for (int defect : gone)
        execute(s,
                QStringLiteral("DELETE FROM IPI0.I_DEF WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND I_DEF = "
                               ":I_DEF"),
                {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                 {QStringLiteral("H_I_ZUVO"), key},
                 {QStringLiteral("I_DEF"), Variant(defect)}});
    t.commit();
}

void DeleteNotMatchingVolumes(TableDataSession& s, int zuvoId, const Variant& versionKey)
{
    const SqlParams id{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}};
    // The pairs (N_DET, C_DET) present in the current version. C_DET 10 is left out both here and
    // in the query for volumes, so volumes of that kind are not deleted for want of an element.
    std::set<std::pair<int, int>> elements;
    {
        auto q = openQuery(s,
                           QStringLiteral("SELECT D.N_DET, D.C_DET FROM IPI0.I_DETAILS D, IPI0.I_ZUVO I WHERE "
                                          "D.I_ZUVO = :I_ZUVO AND D.C_DET <> 10 AND I.I_ZUVO = D.I_ZUVO AND I.H_I_ZUVO "
                                          "= D.H_I_ZUVO AND I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND "
                                          "D.DATE_ND <= :CURR_DATE AND D.DATE_KD > :CURR_DATE"),
                           id);
        for (; !q->eof(); q->next())
            elements.insert({q->field(0).value().toInt(), q->field(1).value().toInt()});
    }
    struct Volume {
        Variant key;
        int n;
    };
    std::vector<Volume> gone;
    {
        auto q =
            openQuery(s,
                      QStringLiteral("SELECT V.H_I_ZUVO, V.N, V.N_DET, V.C_DET FROM IPI0.I_V_MAT V WHERE V.I_ZUVO = "
                                     ":I_ZUVO AND V.C_DET <> 10 AND V.H_I_ZUVO = (SELECT I.H_I_ZUVO FROM "
                                     "IPI0.I_ZUVO I WHERE I.I_ZUVO=:I_ZUVO AND I.DATE_ND <= :CURR_DATE AND "
                                     "I.DATE_KD > :CURR_DATE) AND V.DATE_ND <= :CURR_DATE AND V.DATE_KD > "
                                     ":CURR_DATE"),
                      id);
        for (; !q->eof(); q->next()) {
            const Variant nDet = q->field(2).value();
            // A volume without an element number is looked up as -1. With the single element (1,
            // 3), a volume (1, 3) stays, while (2, 3) and (null, 3), looked up as (-1, 3), are
            // deleted.
            const std::pair<int, int> element{nDet.isClear() ? -1 : nDet.toInt(), q->field(3).value().toInt()};
            if (!elements.count(element))
                gone.push_back({q->field(0).value(), q->field(1).value().toInt()});
        }
    }
    (void)versionKey;  // the current version's volumes are read, as the key of the call may be an old one's
    Transaction t(s.database());
    for (const Volume& v : gone)
        execute(
            s,
            QStringLiteral("DELETE FROM IPI0.I_V_MAT WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND N = :N AND "
                           "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
             {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(v.key.toBytes())},
             {QStringLiteral("N"), Variant(v.n)}});
    t.commit();
}

namespace {

// Every table that holds rows of a structure version, the referring ones first: the
// rows go whether or not the engine follows the foreign keys (the selections and the
// desktop keep names of structures that are gone, by design).
QStringList versionRowTables(TableDataSession& s)
{
    QStringList tables;
    const QStringList withKey = tablesWithColumn(s, QStringLiteral("H_I_ZUVO"));
    // Prepending reverses the order of referencedFirst: B, A with A referring to B becomes A, B,
    // so referring rows are deleted first. I_ZUVO is left out because its row must go after all of
    // these, and DeleteCards deletes it separately.
    for (const QString& table : referencedFirst(s, tablesWithColumn(s, QStringLiteral("I_ZUVO"))))
        if (withKey.contains(table) && table != QLatin1String("I_ZUVO") && table != QLatin1String("I_USER_EXT") &&
            table != QLatin1String("I_DESKTOP") && IsSqlIdentifier(table))
            tables.prepend(table);
    return tables;
}

void deleteVersionRows(TableDataSession& s, const QStringList& tables, int zuvoId, const Variant& key)
{
    const SqlParams p{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("H_I_ZUVO"), key}};
    for (const QString& table : tables)
        execute(s, QStringLiteral("DELETE FROM IPI0.%1 WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO").arg(table), p);
}

}  // namespace

void DeleteVersionRows(TableDataSession& s, int zuvoId, const Variant& versionKey)
{
    // The I_ZUVO row itself stays, so the version still exists afterwards, without its dependent
    // rows.
    deleteVersionRows(s, versionRowTables(s), zuvoId, VersionKeyValue(versionKey));
}

void DeleteCards(TableDataSession& s, const Variant& zuvo, const std::function<void(int zuvoId)>& deleted)
{
    if (zuvo.isClear() || !zuvo.isArray())
        return;
    // The list does not depend on the structure, so it is read from the catalogue once for all the
    // cards.
    const QStringList tables = versionRowTables(s);
    Transaction t(s.database());
    // One row per version: the structure id in the first column and the version key in the second.
    // The bounds are taken from the array, so its numbering may start at 0 or 1.
    for (int i = zuvo.lowBound(1); i <= zuvo.highBound(1); ++i) {
        const int id = zuvo.at(i, zuvo.lowBound(2)).toInt();
        const Variant key = VersionKeyValue(zuvo.at(i, zuvo.lowBound(2) + 1));
        deleteVersionRows(s, tables, id, key);
        // Last for each version, since the rows deleted just before refer to it.
        execute(s, QStringLiteral("DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO"),
                {{QStringLiteral("I_ZUVO"), Variant(id)}, {QStringLiteral("H_I_ZUVO"), key}});
        // The callback runs before the commit, so a failure on a later card also undoes deletions
        // already reported. An exception thrown by the callback itself stops the whole operation.
        if (deleted)
            deleted(id);
    }
    t.commit();
}

void InsertThisDefect(TableDataSession& s, int zuvoId, int nEl, int nPut, int sourceZuvo, int sourceDefect)
{
    const SqlParams source{{QStringLiteral("S_ZUVO"), Variant(sourceZuvo)},
                           {QStringLiteral("S_DEF"), Variant(sourceDefect)}};
    auto exists = [&](const QString& table) {
        return !readValue(
                    s,
                    QStringLiteral("SELECT I_ZUVO FROM IPI0.%1 D WHERE D.I_ZUVO=:S_ZUVO AND D.I_DEF=:S_DEF").arg(table),
                    source)
                    .isClear();
    };
    // A source defect that does not exist is no error: the call ends without changing anything.
    if (!exists(QStringLiteral("I_DEF")))
        return;
    const bool qualities = exists(QStringLiteral("I_QUAL"));
    const bool steps = exists(QStringLiteral("I_STEPR"));
    // Attaches the copies to the target's version valid on the current date, whichever version the
    // source defect belongs to.
    const QString currentKey = QStringLiteral(
        "(select h_i_zuvo from ipi0.i_zuvo where i_zuvo=:I_ZUVO and  date_nd <= :CURR_DATE and date_kd > :CURR_DATE)");
    const SqlParams p{source[0],
                      source[1],
                      {QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                      {QStringLiteral("N_EL"), Variant(nEl)},
                      {QStringLiteral("N_PUT"), Variant(nPut)}};
    Transaction t(s.database());
    // The new number is one above the target's largest: after 7 comes 8, and a target without
    // defects starts at 1. This insert must run first, as the two below find the new defect by
    // that maximum; run earlier, they would attach their rows to defect 7.
    execute(
        s,
        QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, I_DEF, KAT, N_EL, N_PUT, MESTO, D_OBNAR, D_VYP, D_REM, PRZ, "
                       "REM, B_OTS, D_OTS, G_OTS, R_OTS, C_ELEM, C_DEF, H_I_ZUVO) SELECT :I_ZUVO, (select "
                       "coalesce(max(i_def), 0)+1 from ipi0.i_def where i_zuvo=:I_ZUVO), d.KAT, :N_EL, :N_PUT, "
                       "d.MESTO, d.D_OBNAR, d.D_VYP, d.D_REM, d.PRZ, d.REM, d.B_OTS, d.D_OTS, d.G_OTS, d.R_OTS, "
                       "d.C_ELEM, d.C_DEF, %1 FROM IPI0.I_DEF D WHERE I_ZUVO = :S_ZUVO AND I_DEF = :S_DEF")
            .arg(currentKey),
        p);
    // The new defect is the target's largest: the latest entry of each quality and step
    // follows it.
    const QString newDefect = QStringLiteral("(select coalesce(max(i_def), 1) from ipi0.i_def where i_zuvo=:I_ZUVO)");
    // Only entries with the latest DATA for their C_QUAL are copied, not the whole history: of two
    // entries of one quality on days 5 and 9, the one from day 9 goes over with its own N and
    // date.
    if (qualities)
        execute(s,
                QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, I_DEF, N, C_QUAL, DATA, H_I_ZUVO) SELECT :I_ZUVO, %1, "
                               "S.N, S.C_QUAL, S.DATA, %2 FROM IPI0.I_QUAL S WHERE S.I_ZUVO=:S_ZUVO AND S.I_DEF=:S_DEF "
                               "AND S.DATA = (SELECT MAX(S1.DATA) FROM IPI0.I_QUAL S1 WHERE  S1.I_ZUVO=S.I_ZUVO AND "
                               "S1.H_I_ZUVO=S.H_I_ZUVO AND  S1.I_DEF=S.I_DEF AND S1.C_QUAL=S.C_QUAL)")
                    .arg(newDefect, currentKey),
                p);
    if (steps)
        execute(
            s,
            QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA, H_I_ZUVO) SELECT "
                           ":I_ZUVO, %1, S.N, S.C_STEPR, S.VAL, S.DATA, %2 FROM IPI0.I_STEPR S WHERE "
                           "S.I_ZUVO=:S_ZUVO AND S.I_DEF=:S_DEF AND S.DATA = (SELECT MAX(S1.DATA) FROM IPI0.I_STEPR "
                           "S1 WHERE  S1.I_ZUVO=S.I_ZUVO AND S1.H_I_ZUVO=S.H_I_ZUVO AND  S1.I_DEF=S.I_DEF AND "
                           "S1.C_STEPR=S.C_STEPR)")
                .arg(newDefect, currentKey),
            p);
    t.commit();
}
