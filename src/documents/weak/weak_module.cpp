/*
 * Sorts the selected structures into numbered weak and defective groups and gives the result as
 * two sheets, counts per division and a list with reasons, and as rows of a results table. A full
 * build goes from the selection to the working tables, then the counts, then the list; the entry
 * points for other modules leave out the counts and work for the results table. Reasons met while
 * the list is read are gathered in memory and written together at the end. WeakedTableReady, set
 * by ResetWeakedTable, decides whether the recording methods do anything.
 */
#include "documents/weak/weak_module.h"

#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_sheets.h"
#include "documents/weak/weak_sql.h"
#include "documents/weak/weak_texts.h"
#include "platform/db/dberror.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QBuffer>
#include <QScopeGuard>

namespace {

// Rows 1 to 5 hold the title, the instruction and the heading. The total row and the legend are
// placed from this number plus divisions_, so a change here moves them all.
constexpr int kFirstDivisionRow = 6;
// Rows of the found reasons one INSERT writes on the embedded engine (six values each);
// PostgreSQL takes them all in one COPY.
constexpr int kWeakReasonRowsPerInsert = 500;
// Group g is counted in column g + 1: the weak groups 1 and 2 in columns 2 and 3, the defective
// ones from column 4, and the total after them.
constexpr int kTotalColumn = 12;

enum LineKind { GroupLine, StructureLine, ReasonLine };

// In the sheet calls axis 0 means columns and axis 1 rows, so SetSize(c, 0, w) sets a column's
// width and SetSize(r, 1, h) a row's height.
void prepareSheet(TXLSheet& sheet, const QString& name, int cols, int rows)
{
    sheet.ClearSections();
    sheet.Name = name;
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, cols);
    sheet.SetCount(1, rows);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
}

TXLCell* put(TXLSheet& sheet, int col, int row, const QString& text, int cols = 1, int rows = 1, bool bold = false,
             int fontSize = 9)
{
    TXLCell* cell = sheet.GetCell(col, row);
    if (cols > 1)
        cell->SetWidth(cols);
    if (rows > 1)
        cell->SetHeight(rows);
    cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    cell->GetFont().SetSize(fontSize);
    if (bold)
        cell->GetFont().SetStyle(TFontStyles{fsBold});
    cell->SetValue(Variant(text));
    return cell;
}

void box(TXLSheet& sheet, int col, int row, int cols, int rows)
{
    for (int c = col; c < col + cols; ++c)
        for (int r = row; r < row + rows; ++r)
            BoxCell(*sheet.GetCell(c, r));
}

void buildStatementTemplate(TXLSheet& sheet)
{
    // Cells are counted from 0: columns 0 and 13 are narrow margins around the table, and row 6 is
    // the last of the seven rows.
    prepareSheet(sheet, QStringLiteral("WeakedTable"), 14, 7);
    sheet.SetSize(0, 0, 7);
    sheet.SetSize(1, 0, 53);
    for (int c = 2; c <= 11; ++c)
        sheet.SetSize(c, 0, 56);
    sheet.SetSize(12, 0, 58);
    sheet.SetSize(13, 0, 8);
    sheet.SetSize(1, 1, 20);
    sheet.SetSize(2, 1, 37);
    for (int r = 3; r <= 5; ++r)
        sheet.SetSize(r, 1, 18);
    put(sheet, 1, 1, textOf(WeakText::Title), 12, 1, true, 12);
    put(sheet, 1, 2, textOf(WeakText::Instruction), 12, 1, false, 10);
    put(sheet, 1, 3, textOf(WeakText::Division), 1, 3, true);
    put(sheet, 2, 3, textOf(WeakText::ByGroups), 10, 1, true);
    put(sheet, 12, 3, textOf(WeakText::Total), 1, 2, true);
    put(sheet, 2, 4, textOf(WeakText::Weak), 2, 1, true);
    put(sheet, 4, 4, textOf(WeakText::Defective), 8, 1, true);
    // The numbers 1 to 11 stand under columns 2 to 12, so number 3 is in column 4 and number 11 is
    // under the total.
    for (int g = 1; g <= 11; ++g)
        put(sheet, g + 1, 5, QString::number(g), 1, 1, true, 8);
    box(sheet, 1, 3, 12, 3);
    // Row 6 is the model row. BuildWeakedTable copies its look downwards row by row, so a format
    // set here reaches each division and the total row.
    for (int c = 1; c <= 12; ++c) {
        TXLCell* cell = sheet.GetCell(c, kFirstDivisionRow);
        cell->SetLayout(TXLLayout{c == 1 ? haLeft : haCenter, vaCenter, 0, wmClip});
        cell->GetFont().SetSize(9);
        BoxCell(*cell);
    }
}

void buildListTemplate(TXLSheet& sheet)
{
    prepareSheet(sheet, QStringLiteral("WeakedList"), 3, 5);
    sheet.SetSize(0, 0, 8);
    sheet.SetSize(1, 0, 663);
    sheet.SetSize(2, 0, 9);
    sheet.SetSize(1, 1, 20);
    sheet.SetSize(2, 1, 20);
    put(sheet, 1, 1, textOf(WeakText::Title), 1, 1, true, 12);
    put(sheet, 1, 2, textOf(WeakText::Instruction), 1, 1, false, 10);
}

// The selection ids of the approach tracks, written into SQL as numbers.
QString idList(const std::vector<int>& ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(QStringLiteral(", "));
}

}  // namespace

// Both sheet templates are built once, here. The filling methods write into these same sheets and
// extend them, and do not rebuild them.
TDocWeakedModule::TDocWeakedModule(const DocumentContext& context)
    : TDocumentModule(context),
      QueryPRED(Database()),
      QueryZUVO(Database()),
      QueryDefect(Database()),
      msSql_(context.engine.msSql)
{
    // Each group has its own count and list query, kept at index g - 1 for the group number g used
    // elsewhere.
    for (int g = 0; g < kWeakGroups; ++g) {
        CountQueries[size_t(g)] = std::make_unique<Query>(Database());
        ListQueries[size_t(g)] = std::make_unique<Query>(Database());
        HookQuery(*CountQueries[size_t(g)]);
        HookQuery(*ListQueries[size_t(g)]);
    }
    for (Query* q : {&QueryPRED, &QueryZUVO, &QueryDefect})
        HookQuery(*q);
    buildStatementTemplate(WeakedTable);
    buildListTemplate(WeakedList);
}

TDocWeakedModule::~TDocWeakedModule() = default;

// The query is closed before its text is replaced, because these queries are used again from run
// to run and may still be open on the old text.
void TDocWeakedModule::prepareQuery(Query& query, const QString& sql)
{
    query.close();
    QStringList lines{sql};
    PrepareSql(lines);
    query.setSql(lines);
}

// Goes through the format once and replaces only "%s", in order; other text, a "%d" or a lone "%"
// included, is copied as it is. A missing argument leaves nothing and a surplus one is ignored: "a
// %s b %s" with the one argument "1" gives "a 1 b ". Inserted text is not scanned again, so a "%s"
// inside an argument stays.
QString TDocWeakedModule::FormatReason(const QString& format, const std::vector<QString>& args)
{
    QString out;
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size() && format.at(i + 1) == u's') {
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            out += format.at(i);
        }
    }
    return out;
}

// ---- the steps ---------------------------------------------------------------------

void TDocWeakedModule::PrepareSelection(const Variant& params)
{
    // Clear params mean that the selection is already in place under UserID and Modifier: it is
    // kept, and only the statements and working tables are made ready. Otherwise the old
    // selections are cleared before the new one is written.
    if (!params.isClear()) {
        ClearAllSelections();
        SetProgress(5);
        FillUserSelection(params);
        SetProgress(15);
    }
    // The texts are made anew for each run because the list statements depend on membersFirst_:
    // they get either the name of the members table or an empty string. The flag must therefore be
    // set before this method is called.
    for (int g = 1; g <= kWeakGroups; ++g) {
        prepareQuery(*CountQueries[size_t(g - 1)], WeakCountSql(g));
        prepareQuery(*ListQueries[size_t(g - 1)], WeakListSql(g, membersFirst_ ? WeakMembersTable().name : QString()));
    }
    prepareQuery(QueryPRED, WeakDivisionSql());
    for (const WeakWorkTable& t : WeakWorkTables()) {
        if (msSql_) {
            // A failed run leaves its "#" tables on the connection: they go first.
            try {
                ExecuteAlways(QStringLiteral("DROP TABLE ") + t.name);
            } catch (const EDatabaseError&) {
            }
            Execute(t.declareMs);
        } else {
            Execute(t.declare);
        }
    }
}

void TDocWeakedModule::DeleteApproachTrackStructures()
{
    // The early return also keeps an empty list out of the statements below, where it would leave
    // "IN ()", which PostgreSQL rejects.
    const std::vector<int> ids = ApproachTrackIds();
    if (ids.empty())
        return;  // no approach track: nothing to leave out
    const QString list = idList(ids);
    const SqlParams key{{"USER_ID", UserID}, {"MODIFIER", Modifier}};
    const int found = SelectValue(QStringLiteral("SELECT COUNT(IL.I_ZUVO) FROM IPI0.I_USER_EXT IL, IPI0.I_ZUVO I WHERE "
                                                 "IL.USER_ID = :USER_ID AND IL.MODIFIER = :MODIFIER AND IL.I_ZUVO = "
                                                 "I.I_ZUVO AND IL.H_I_ZUVO = I.H_I_ZUVO AND I.SPC_PUT_ID IN (") +
                                      list + QStringLiteral(")"),
                                  key)
                          .toInt();
    // The delete is sent only when the count has found such structures in this user's selection; a
    // run without them changes nothing.
    if (found > 0)
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                               "(I_ZUVO, H_I_ZUVO) IN (SELECT I.I_ZUVO, I.H_I_ZUVO FROM IPI0.I_ZUVO I WHERE "
                               "I.SPC_PUT_ID IN (") +
                    list + QStringLiteral("))"),
                key);
}

void TDocWeakedModule::FillWorkTables(bool forCounts)
{
    for (const WeakWorkTable& t : WeakWorkTables()) {
        if (t.countsOnly && !forCounts)
            continue;  // declared, left empty: no statement of the run reads it
        Execute(preparedText(t.fill));
    }
}

// Leaves an empty results table and WeakedTableReady true, or the flag false and a warning in the
// log. A failure is not thrown here, so a caller must look at the flag; only a cancelled job
// passes through.
void TDocWeakedModule::ResetWeakedTable()
{
    WeakedTableReady = false;
    WeakedTableName = WeakResultsTableName(UserID, msSql_);
    try {
        // The count serves two ends: its failure shows that the table is not there and has to be
        // declared, and its value tells whether there is anything to empty.
        Variant count;
        try {
            count = SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + WeakedTableName);
        } catch (const EDatabaseError&) {
            // The login declared no table (or it is gone): declare it now.
            Execute(WeakResultsTableDeclaration(UserID, msSql_));
            count = Variant(0);
        }
        if (count.toInt() > 0)
            EmptySessionTable(WeakedTableName);
        WeakedTableReady = true;
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcDocuments) << "the table of weak structures is not ready:" << e.what();
    }
}

// Builds the SET part of a group's UPDATE and fills values with REASON first and REASON_ALL
// second. collectReason reads the two by position and writeResults replaces the two names in the
// text, so order and names must change in all three places together.
QString TDocWeakedModule::reasonAssignments(int group, const QString& reason, SqlParams& values) const
{
    // Groups 1 and 2 have WEAK_1 and WEAK_2, the others DEF_ with their own number, so group 3
    // sets DEF_3.
    const QString flag = (group <= 2 ? QStringLiteral("WEAK_%1") : QStringLiteral("DEF_%1")).arg(group);
    // The reason is a bound value: the texts come from the register's data.
    if (!ReasonStyle.listOrder) {
        // The new reason goes in front of the earlier ones, so the cut at 3000 characters takes
        // the oldest text. COALESCE is needed because joining to a null REASONS_ALL would make the
        // whole result null.
        values = {{"REASON", Variant(reason.left(64))}, {"REASON_ALL", Variant(reason + QStringLiteral("; "))}};
        return QStringLiteral(" SET ") + flag + QStringLiteral("=1, \r\nREASON_%1=:REASON, \r\n").arg(group) +
               QStringLiteral(" REASONS_ALL = SUBSTR(:REASON_ALL || COALESCE(REASONS_ALL, ''), 1, 3000) \r\n");
    }
    // "; " and the reason after the earlier groups' (cut to 3199 characters); the group's
    // column holds the last piece of 63 characters of that entry.
    const QString entry = QStringLiteral("; ") + reason;
    // The 1 taken off keeps the last piece from being empty at a full multiple of 63: an entry of
    // 126 characters gives 125 / 63 * 63 = 63 and so the last 63 characters, one of 130 gives 126
    // and so the last 4.
    const qsizetype lastPiece = (entry.size() - 1) / 63 * 63;
    values = {{"REASON", Variant(entry.mid(lastPiece))}, {"REASON_ALL", Variant(entry)}};
    return QStringLiteral(" SET ") + flag + QStringLiteral("=1, REASON_%1=:REASON, ").arg(group) +
           QStringLiteral("REASONS_ALL = SUBSTR(COALESCE(REASONS_ALL, '') || :REASON_ALL, 1, 3199) ");
}

// Records one reason at once, with up to three statements: the row is inserted if the structure
// version has none yet, then the group's flag and texts are set. A second call for the same
// version adds to its REASONS_ALL.
void TDocWeakedModule::MarkWeakedReason(int32_t iZuvo, const Variant& hIZuvo, int group, const QString& reason)
{
    if (!WeakedTableReady)
        return;
    const SqlParams key{{"I_ZUVO", Variant(iZuvo)}, {"H_I_ZUVO", hIZuvo}};
    QString sql;
    try {
        if (SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + WeakedTableName +
                            QStringLiteral(" WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "),
                        key)
                .toInt() == 0)
            Execute(QStringLiteral("INSERT INTO ") + WeakedTableName +
                        QStringLiteral(" (I_ZUVO, H_I_ZUVO) VALUES (:I_ZUVO, :H_I_ZUVO)"),
                    key);
        SqlParams values;
        sql = QStringLiteral("UPDATE ") + WeakedTableName + reasonAssignments(group, reason, values) +
              QStringLiteral(" WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO");
        // The key is appended after the SET values, in the order in which the finished statement
        // names its parameters.
        values.insert(values.end(), key.begin(), key.end());
        Execute(sql, values);
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw EDatabaseError(textOf(WeakText::RecordFailed) + sql + textOf(WeakText::SystemMessage) +
                             QString::fromUtf8(e.what()));
    }
}

void TDocWeakedModule::MarkWeakedFlags()
{
    ResetWeakedTable();
    if (!WeakedTableReady)
        return;
    // The structure versions of every group's list, read once into a working table:
    // then a row for each of them and, a group at a time, the flag set as
    // MarkWeakedReason records it with an empty reason.
    const WeakWorkTable members = WeakMembersTable();
    recordGroups(members, [&](const QString&) {
        const QString sql = preparedText(members.fill);
        // Each of its twenty-odd branches is written in the order it is best read (the
        // group's source, then the selection, the structure and its division by key):
        // PostgreSQL, left to order them itself, weighed every order of every branch and
        // spent 90-140 ms planning the statement for 10,000 structures against 25-35 ms
        // in the written order, for no faster run (each join still takes either side
        // first, so a small selection is still looked up by key).
        InWrittenJoinOrder([&] { return Execute(sql); });
        return sql;
    });
}

void TDocWeakedModule::collectReason(int32_t iZuvo, const Variant& hIZuvo, int group, const QString& reason)
{
    if (!WeakedTableReady)
        return;
    // A structure version met again in its group: its reasons as two MarkWeakedReason
    // calls leave them (the later reason in the group's column; in all reasons the later
    // entry before the earlier one in the statement's way, after it in the lists' way;
    // the cut at the end of the text comes out the same).
    const QByteArray key = hIZuvo.isByteArray() ? hIZuvo.toBytes() : hIZuvo.toString().toUtf8();
    // The index offered is that of the next free place in reasons_, and it is kept only for a new
    // key; a repeat gets the place of the first entry back and added is false. This leaves one
    // entry for a group and structure version, which the subqueries in writeResults rely on to
    // return a single row.
    const auto [at, added] = reasonIndex_.try_emplace(std::make_tuple(group, iZuvo, key), reasons_.size());
    // The texts are taken from reasonAssignments, with its cuts and separators, so that gathered
    // reasons read the same as those recorded one by one; the SQL it returns is not used here.
    SqlParams values;
    reasonAssignments(group, reason, values);
    const QString one = values[0].second.toString(), all = values[1].second.toString();
    if (added) {
        reasons_.push_back({iZuvo, hIZuvo, group, one, all});
        return;
    }
    CollectedReason& r = reasons_[at->second];
    r.reason = one;
    r.all = ReasonStyle.listOrder ? r.all + all : all + r.all;
}

// Writes the gathered reasons to a working table and lets writeResults carry them over by set
// statements, in place of several statements for each structure. The lists are emptied only after
// this has succeeded.
void TDocWeakedModule::recordCollectedReasons()
{
    if (!WeakedTableReady || reasons_.empty())
        return;
    const WeakWorkTable table = WeakReasonsTable();
    recordGroups(table, [&](const QString& name) {
        // All reasons cut to the table's column: still more than the table of results
        // keeps of them (3,000 or 3,199 characters).
        std::vector<BoundParam> values;
        // Six values a row, in the order of the column names given to insertRows below. The
        // fourth, N, is the position at which the reason was found, and writeResults sorts by it.
        values.reserve(reasons_.size() * 6);
        for (size_t i = 0; i < reasons_.size(); ++i) {
            const CollectedReason& r = reasons_[i];
            values.insert(values.end(),
                          {BoundParam{ftUnknown, Variant(r.group)}, BoundParam{ftUnknown, Variant(r.iZuvo)},
                           BoundParam{ftUnknown, r.hIZuvo}, BoundParam{ftUnknown, Variant(int32_t(i))},
                           BoundParam{ftUnknown, Variant(r.reason)},
                           BoundParam{ftUnknown, Variant(r.all.left(kWeakReasonsAllKept))}});
        }
        // The name is split at its first dot into schema and table; without a dot the schema is
        // empty and mid(0) gives the whole name.
        const qsizetype dot = name.indexOf(u'.');
        Database().insertRows(dot < 0 ? QString() : name.left(dot), name.mid(dot + 1),
                              {QStringLiteral("N_GROUP"), QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO"),
                               QStringLiteral("N"), QStringLiteral("REASON"), QStringLiteral("REASON_ALL")},
                              values, kWeakReasonRowsPerInsert);
        // Each group's UPDATE reads a structure's reasons from the table twice a row:
        // PostgreSQL, with no index, scans the whole table for each (30 ms for a group of
        // 350 structures of one railway); SQLite makes itself an automatic index.
        if (Database().engine() == DbEngine::PostgreSQL)
            Execute(QStringLiteral("CREATE INDEX ON ") + name + QStringLiteral(" (N_GROUP, I_ZUVO, H_I_ZUVO)"));
        return QStringLiteral("INSERT INTO ") + name;
    });
    reasons_.clear();
    reasonIndex_.clear();
}

// Declares the working table, has fill put the members into it, and copies them to the results
// table for all groups. The table lasts only for this call. An error is thrown on with the text of
// the statement last stored in sql.
void TDocWeakedModule::recordGroups(const WeakWorkTable& table, const std::function<QString(const QString&)>& fill)
{
    const QString name = tableName(table.name);
    // The reasons of a structure version from the table's own rows, or (a table without
    // them) the empty reason bound.
    const bool texts = table.withReasons;
    QString sql;
    // Dropped however the flags end.
    const auto drop = qScopeGuard([&] { dropMembers(name); });
    try {
        declareWorkTable(table);
        sql = fill(name);
        writeResults(name, texts, QString(), true, sql);
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw EDatabaseError(textOf(WeakText::RecordFailed) + sql + textOf(WeakText::SystemMessage) +
                             QString::fromUtf8(e.what()));
    }
}

// Writes one row for each structure version and then, if flags is set, one UPDATE a group. rows is
// an optional condition on the alias M that limits the insert and the updates alike. sql is handed
// back through the reference so that the caller's error message can show the statement that
// failed.
void TDocWeakedModule::writeResults(const QString& name, bool texts, const QString& rows, bool flags, QString& sql)
{
    const QString where = rows.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rows;
    // The rows in the order of the first group that lists each structure version;
    // the found reasons in the order they were found.
    sql = QStringLiteral("INSERT INTO ") + WeakedTableName +
          QStringLiteral(" (I_ZUVO, H_I_ZUVO) SELECT M.I_ZUVO, M.H_I_ZUVO FROM ") + name + QStringLiteral(" M") +
          where + QStringLiteral(" GROUP BY M.I_ZUVO, M.H_I_ZUVO ORDER BY ") +
          (texts ? QStringLiteral("MIN(M.N)") : QStringLiteral("MIN(M.N_GROUP), M.I_ZUVO, M.H_I_ZUVO"));
    Execute(sql);
    // The groups go upwards because each UPDATE adds to REASONS_ALL: with the lists' order the
    // groups' texts stand as 1, 2, 3, with the statement's order the later group stands first.
    for (int g = 1; g <= kWeakGroups && flags; ++g) {
        SqlParams values;
        sql = QStringLiteral("UPDATE ") + WeakedTableName + reasonAssignments(g, QString(), values) +
              QStringLiteral(" WHERE (I_ZUVO, H_I_ZUVO) IN (SELECT M.I_ZUVO, M.H_I_ZUVO FROM ") + name +
              QStringLiteral(" M WHERE M.N_GROUP = %1").arg(g) +
              (rows.isEmpty() ? QString() : QStringLiteral(" AND ") + rows) + u')';
        if (texts) {
            // The group's row of the structure version in place of each bound text.
            const QString row = QStringLiteral(" FROM ") + name +
                                QStringLiteral(" R WHERE R.N_GROUP = %1 AND ").arg(g) + QStringLiteral("R.I_ZUVO = ") +
                                WeakedTableName + QStringLiteral(".I_ZUVO AND R.H_I_ZUVO = ") + WeakedTableName +
                                QStringLiteral(".H_I_ZUVO)");
            // ":REASON_ALL" has to be replaced before ":REASON", which is its beginning; the other
            // way round would turn it into a subquery followed by a stray "_ALL".
            sql.replace(QStringLiteral(":REASON_ALL"), QStringLiteral("(SELECT R.REASON_ALL") + row);
            sql.replace(QStringLiteral(":REASON"), QStringLiteral("(SELECT R.REASON") + row);
            // Both parameters have gone from the text, so nothing may be bound any more.
            values.clear();
        }
        Execute(sql, values);
    }
    // Truncated before its fill, the table is planned as a few pages of wide rows
    // (the lists of 10,000 structures then joined every row of theirs to all of its
    // thousands by a nested loop): its statistics read now that it is filled.
    if (Database().engine() == DbEngine::PostgreSQL && !msSql_)
        Execute(QStringLiteral("ANALYZE ") + WeakedTableName);
}

void TDocWeakedModule::dropMembers(const QString& name)
{
    try {
        ExecuteAlways(QStringLiteral("DROP TABLE ") + name);
    } catch (const std::exception&) {
        // Never declared: nothing to drop. (Called from a scope guard: nothing leaves.)
    }
}

// Fills the statement from the count queries, one row a division. With three divisions they take
// rows 6, 7 and 8 and the total row is 9. It must run before BuildWeakedList, which puts the
// legend below and the distinct totals in the last column.
void TDocWeakedModule::BuildWeakedTable()
{
    std::array<int, 13> totals{};
    std::map<int, int> rowOf;  // division id -> its row
    int row = kFirstDivisionRow;
    divisions_ = 0;
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
        const int pred = QueryPRED.fieldByName(QStringLiteral("PRED_ID")).asInteger();
        // A division that comes again keeps its first row. BuildWeakedList skips repeats in the
        // same way, and its index plus the first row must lead to the same row as here.
        if (rowOf.count(pred))
            continue;
        rowOf[pred] = row;
        WeakedTable.GetCell(1, row)->SetValue(
            Variant(textOf(WeakText::DivisionPrefix) + QueryPRED.fieldByName(QStringLiteral("NOM")).asString()));
        ++divisions_;
        // The next row takes the look of this one.
        ++row;
        // One row is always made ready ahead, so after the last division the total row already
        // exists and has the right look.
        if (WeakedTable.RowCount() <= row)
            WeakedTable.SetCount(1, row + 1);
        for (int c = 1; c <= kTotalColumn; ++c)
            CopyCellFormat(*WeakedTable.GetCell(c, row - 1), *WeakedTable.GetCell(c, row));
    }
    for (int g = 1; g <= kWeakGroups; ++g) {
        Query& q = *CountQueries[size_t(g - 1)];
        CheckCancelled();
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // Counts of a division that QueryPRED did not give are left out of the cells and of
            // the totals, so the two agree.
            const auto at = rowOf.find(q.fieldByName(QStringLiteral("PRED_ID")).asInteger());
            if (at == rowOf.end())
                continue;
            const int cnt = q.fieldByName(QStringLiteral("CNT")).asInteger();
            WeakedTable.GetCell(g + 1, at->second)->SetValue(Variant(cnt));
            totals[size_t(g + 1)] += cnt;
        }
        q.close();
        SetProgress(15 + 4 * g);
    }
    const int totalRow = kFirstDivisionRow + divisions_;
    WeakedTable.GetCell(1, totalRow)->SetValue(Variant(textOf(WeakText::Total)));
    // The last column is only provisional here: BuildWeakedList overwrites it, because a structure
    // in several groups has to count once there.
    for (int c = 2; c <= kTotalColumn; ++c)
        WeakedTable.GetCell(c, totalRow)->SetValue(Variant(totals[size_t(c)]));
    for (int c = 1; c <= kTotalColumn; ++c)
        WeakedTable.GetCell(c, totalRow)->GetFont().SetStyle(TFontStyles{fsBold});
    // The template's title still holds the placeholder for the date; it is filled now, when
    // CurrentDate is known.
    WeakedTable.GetCell(1, 1)->SetValue(
        Variant(textOf(WeakText::Title).arg(FormatDateTime(QStringLiteral("dd.mm.yyyy"), CurrentDate))));
}

// Adds one line at listRow_ and moves on. While sheets_ is false it does nothing, so the reasons
// can be worked out by the same code without a sheet being written.
void TDocWeakedModule::writeListLine(const QString& text, int kind)
{
    if (!sheets_)
        return;
    TXLCell* cell = WeakedList.GetCell(1, listRow_);
    cell->SetValue(Variant(text));
    cell->SetLayout(TXLLayout{haLeft, vaCenter,
                              uint16_t(kind == GroupLine       ? 0
                                       : kind == StructureLine ? 5
                                                               : 10),
                              wmWrapWords});
    TXLFont& font = cell->GetFont();
    font.SetStyle(kind == GroupLine ? TFontStyles{fsBold} : kind == ReasonLine ? TFontStyles{fsItalic} : TFontStyles{});
    font.SetSize(kind == GroupLine ? 10 : kind == StructureLine ? 9 : 8);
    // The height only grows: a long wrapped text raises the row, a short one leaves it as it was.
    WeakedList.SetSize(listRow_, 1, std::max(WeakedList.GetSize(listRow_, 1), CalcCellTextHeight(*cell, text)));
    ++listRow_;
    if (WeakedList.RowCount() <= listRow_)
        WeakedList.SetCount(1, listRow_ + 1);
}

// Returns the text without a separator, which the caller has already added, and an empty string if
// the same line was met before for this structure.
QString TDocWeakedModule::emitReason(const QString& text)
{
    if (!lines_.insert(text).second)
        return QString();
    writeListLine(text, ReasonLine);
    return text;
}

// The lists' counterpart of emitReason: it brings its own separator, so an empty or repeated text
// adds nothing at all to the joined reasons.
QString TDocWeakedModule::listEntry(const QString& text)
{
    if (text.isEmpty() || !lines_.insert(text).second)
        return QString();
    writeListLine(text, ReasonLine);
    return QStringLiteral("; ") + text;
}

// Reads the headings of all structures in one statement and keeps them by id and version key, so
// that writing the list needs no query for each structure. The first row of a version wins.
void TDocWeakedModule::readHeadings()
{
    headings_.clear();
    prepareQuery(QueryZUVO, WeakStructuresSql());
    CheckCancelled();
    QueryZUVO.open();
    auto f = [this](const char* name) { return QueryZUVO.fieldByName(QLatin1String(name)).asString(); };
    for (; !QueryZUVO.eof(); QueryZUVO.next()) {
        const Variant key = QueryZUVO.fieldByName(QStringLiteral("H_I_ZUVO")).value();
        headings_.try_emplace(
            {QueryZUVO.fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
             key.isByteArray() ? key.toBytes() : key.toString().toUtf8()},
            f("N_ZUVO") + u' ' + f("N_KIND") + textOf(WeakText::Section) + f("UP") + textOf(WeakText::Tracks) +
                f("KM") + textOf(WeakText::Km) + f("PK") + textOf(WeakText::Tracks) +
                VarToStr(QueryZUVO.fieldByName(QStringLiteral("M")).value()) + textOf(WeakText::Picket) + f("PUT"));
    }
    QueryZUVO.close();
}

QString TDocWeakedModule::structureLine(int32_t iZuvo, const Variant& hIZuvo)
{
    // The key must be formed just as in readHeadings, bytes as they are and anything else as
    // UTF-8, or the heading is not found and the line stays empty.
    const auto at = headings_.find({iZuvo, hIZuvo.isByteArray() ? hIZuvo.toBytes() : hIZuvo.toString().toUtf8()});
    return at == headings_.end() ? QString() : at->second;
}

// Makes up to three lines: the defect's name with the element group, number, element and place in
// brackets, then the qualifier, then the parameters as "name=value unit". The query gives a row
// for each parameter, so the other fields are read from the first row, before the loop moves on.
// No rows give an empty text.
QString TDocWeakedModule::defectLine(int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef)
{
    QueryDefect.close();
    QueryDefect.setSql(WeakDefectSql());
    QueryDefect.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(iZuvo));
    QueryDefect.paramByName(QStringLiteral("H_I_ZUVO")).setValue(hIZuvo);
    QueryDefect.paramByName(QStringLiteral("I_DEF")).setValue(iDef);
    CheckCancelled();
    QueryDefect.open();
    if (QueryDefect.eof()) {
        QueryDefect.close();
        return QString();
    }
    auto f = [this](const char* name) { return QueryDefect.fieldByName(QLatin1String(name)); };
    // The element group: the element's code with its last ten digits zero.
    QString g;
    if (!f("C_ELEM").isNull()) {
        // Whole division cuts off the last ten digits: 21234567890123 / 10000000000 is 2123, and
        // multiplied back it gives 21230000000000, the code looked up as the group.
        const qint64 code = qint64(f("C_ELEM").asFloat());
        const qint64 unit = 10000000000ll;
        g = SelectValue(WeakElementNameSql(), {{"C_ELEM", Variant(double(code / unit * unit))}}).toString();
    }
    if (!f("N_EL").isNull())
        g += QStringLiteral(" №") + f("N_EL").asString();
    const QString place = f("MESTO").asString().trimmed();
    QString e = place.isEmpty() ? f("N_ELEM").asString() : f("N_ELEM").asString() + QStringLiteral(", ") + place;
    QString q = f("N_QUAL").asString().trimmed();
    // This value only says that there are no parameters, so it is not worth a line of its own.
    if (q == QStringLiteral("Без параметров"))
        q.clear();
    if (!e.isEmpty())
        g += QStringLiteral(", ");
    e = g + e;
    QString p;
    const QString name = f("N_DEF").asString();
    for (; !QueryDefect.eof(); QueryDefect.next())
        p += QStringLiteral(", ") + f("N_STEPR").asString().trimmed() + u'=' + VarToStr(f("VAL").value()) +
             f("N_RAZ").asString().trimmed();
    QueryDefect.close();
    // Drops the ", " in front of the first parameter. A single row with empty name, value and unit
    // leaves just "=", which counts as no parameters.
    p = p.mid(2);
    if (p == QStringLiteral("="))
        p.clear();
    QString line = name;
    if (!e.isEmpty())
        line += QStringLiteral(" (") + e + u')';
    if (!q.isEmpty())
        line += u'\n' + q;
    if (!p.isEmpty())
        line += u'\n' + p;
    return line;
}

// Goes through the groups' lists, writes the lines and gathers the reasons for the results table.
// With prepareOnly the list lines, the divisions and the progress steps are left out, while the
// reasons are joined and recorded in the same way.
void TDocWeakedModule::BuildWeakedList(bool prepareOnly)
{
    sheets_ = !prepareOnly;
    // The divisions serve the statement's counts alone: the table of results is made
    // without them.
    std::map<int, int> indexOf;  // division id -> its index
    if (!prepareOnly) {
        if (!QueryPRED.isActive())
            QueryPRED.open();
        for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
            const int pred = QueryPRED.fieldByName(QStringLiteral("PRED_ID")).asInteger();
            if (!indexOf.count(pred)) {
                const int n = int(indexOf.size());
                indexOf[pred] = n;
            }
        }
    }
    divisions_ = int(indexOf.size());
    std::vector<int> counters(indexOf.size(), 0);
    // Structures already counted in a division, over all groups. The set lives outside the group
    // loop so that one found in groups 1 and 3 adds 1 to the distinct total, not 2.
    std::set<int32_t> counted;
    ResetWeakedTable();
    reasons_.clear();
    reasonIndex_.clear();
    if (sheets_)
        readHeadings();

    // Makes room for the legend, which starts two rows below the total row and takes a row a
    // group.
    WeakedTable.SetCount(1, WeakedTable.RowCount() + 12);
    WeakedList.GetCell(1, 1)->SetValue(
        Variant(textOf(WeakText::Title).arg(FormatDateTime(QStringLiteral("dd.mm.yyyy"), CurrentDate))));
    listRow_ = 4;
    if (WeakedList.RowCount() <= listRow_)
        WeakedList.SetCount(1, listRow_ + 1);

    for (int g = 1; g <= kWeakGroups; ++g) {
        Query& q = *ListQueries[size_t(g - 1)];
        CheckCancelled();
        q.open();
        if (!prepareOnly)
            SetProgress(55 + 4 * g);
        // The legend entry of the group.
        const int legendRow = kFirstDivisionRow + divisions_ + 1 + g;
        // The legend is written before the list is checked for rows, so a group without structures
        // still has its entry in the statement, though no heading in the list.
        TXLCell* legend = WeakedTable.GetCell(1, legendRow);
        legend->SetWidth(12);
        legend->SetLayout(TXLLayout{haLeft, vaCenter, 0, wmWrapWords});
        legend->GetFont().SetSize(9);
        legend->SetValue(Variant(WeakLegendTitle(g)));
        WeakedTable.SetSize(legendRow, 1, CalcCellTextHeight(*legend, WeakLegendTitle(g)));

        q.first();
        if (q.eof()) {
            q.close();
            continue;
        }
        const QString title = q.fieldByName(QStringLiteral("REASON")).asString();
        writeListLine(title, GroupLine);
        const int idColumn = q.fieldByName(QStringLiteral("I_ZUVO")).index();
        const int keyColumn = q.fieldByName(QStringLiteral("H_I_ZUVO")).index();
        const int predColumn = q.fieldByName(QStringLiteral("PRED_ID")).index();
        // Each pass takes one structure: the inner loop uses up its adjoining rows, so this loop
        // has no next() of its own. The rows of a structure should therefore come together; one
        // that turns up again later is merged by collectReason.
        while (!q.eof()) {
            const int32_t id = q.field(idColumn).asInteger();
            const Variant key = q.field(keyColumn).value();
            if (sheets_)
                writeListLine(structureLine(id, key), StructureLine);
            // Repeats are dropped within one structure of one group only; the next structure may
            // show the same reason again.
            lines_.clear();
            // The order of the tests matters: a structure is marked as counted only once a known
            // division has been found for it.
            const auto division = indexOf.find(q.field(predColumn).asInteger());
            if (division != indexOf.end() && counted.insert(id).second)
                ++counters[size_t(division->second)];
            QString r;
            for (; !q.eof() && q.field(idColumn).asInteger() == id; q.next()) {
                const int n = q.fieldCount();
                // From column 3 on, a row holds blocks of varying length, each beginning with a
                // column whose name starts with REASON. An ordinary block is a format, a count and
                // that many arguments, so a count of 2 moves c on by 4; a defect block is the
                // marker and the defect's id, and moves it by 2.
                for (int c = 3; c < n;) {
                    const QString name = q.field(c).fieldName().toUpper();
                    if (!name.startsWith(QStringLiteral("REASON"))) {
                        ++c;
                        continue;
                    }
                    const Variant value = q.field(c).value();
                    const QString format = value.isClear() ? QString() : value.toString();
                    const bool listOrder = ReasonStyle.listOrder;
                    if (format == QStringLiteral("дефект")) {
                        const Variant iDef = c + 1 < n ? q.field(c + 1).value() : Variant();
                        if (!iDef.isClear()) {
                            if (!listOrder)
                                r += QStringLiteral("; ") + emitReason(defectLine(id, key, iDef));
                            else
                                r += listEntry(ReasonStyle.defectText ? ReasonStyle.defectText(id, key, iDef)
                                                                      : defectLine(id, key, iDef));
                        }
                        c += 2;
                        continue;
                    }
                    // A missing or null count is taken as 0, so the step below still passes the
                    // format and its count column.
                    const int count = c + 1 < n && !q.field(c + 1).isNull() ? q.field(c + 1).asInteger() : 0;
                    std::vector<QString> args;
                    bool any = false;
                    // The second test keeps a count larger than the remaining columns from reading
                    // past the end of the row.
                    for (int a = 0; a < count && c + 2 + a < n; ++a) {
                        const Variant v = q.field(c + 2 + a).value();
                        any = any || !v.isClear();
                        // A number reads as the regional settings write it (decimal comma), as in
                        // the rest of the sheet.
                        if (!listOrder)
                            args.push_back(VarToStr(v));
                        else
                            args.push_back(v.isClear() ? ReasonStyle.missingValue : VarToStr(v).left(255));
                    }
                    // A reason is written only if at least one argument has a value; a format with
                    // none, or with nulls alone, adds nothing.
                    if (any && !listOrder)
                        r += QStringLiteral("; ") + emitReason(FormatReason(format, args));
                    else if (any)
                        r += listEntry(FormatReason(format, args));
                    c += count + 2;
                }
                // Repeated lines can leave bare separators in r, so these are taken out before the
                // test. If nothing else is there, the text after the colon of the first column
                // serves as the reason, or an empty one if there is no colon.
                if (QString(r).remove(QStringLiteral("; ")).isEmpty()) {
                    const QString reason = q.field(0).asString();
                    const qsizetype colon = reason.indexOf(u':');
                    r = colon < 0 ? QString() : reason.mid(colon + 1);
                }
            }
            // Takes off the first character, the semicolon in front of the first joined reason or
            // the space after the colon in the text used instead. Apostrophes then become double
            // quotes.
            r = r.mid(1);
            r.replace(u'\'', u'"');
            collectReason(id, key, g, r);
        }
        q.close();
    }
    // The distinct structures of each division.
    int sum = 0;
    // Replaces the provisional totals of BuildWeakedTable with the distinct counts; index i
    // belongs to the division in row 6 + i.
    for (int i = 0; i < divisions_; ++i) {
        WeakedTable.GetCell(kTotalColumn, kFirstDivisionRow + i)->SetValue(Variant(counters[size_t(i)]));
        sum += counters[size_t(i)];
    }
    WeakedTable.GetCell(kTotalColumn, kFirstDivisionRow + divisions_)->SetValue(Variant(sum));
    // Lines may be written again from here on; the gathered reasons are recorded only now, when
    // all list queries have been read and closed.
    sheets_ = true;
    recordCollectedReasons();
}

// Each table is dropped in its own try, so one that was never declared does not keep the others.
// With clearSelection false the selection stays, for callers that were handed its modifier from
// outside.
void TDocWeakedModule::DropWorkTables(bool clearSelection)
{
    for (const WeakWorkTable& t : WeakWorkTables()) {
        try {
            ExecuteAlways(QStringLiteral("DROP TABLE ") + tableName(t.name));
        } catch (const EDatabaseError&) {
            // Not declared (the run stopped before): nothing to drop.
        }
    }
    QueryPRED.close();
    QueryZUVO.close();
    QueryDefect.close();
    for (int g = 0; g < kWeakGroups; ++g) {
        CountQueries[size_t(g)]->close();
        ListQueries[size_t(g)]->close();
    }
    if (clearSelection)
        ClearSelection();
}

// ---- the entry points ------------------------------------------------------------

void TDocWeakedModule::PrepareWeakedData(int modifier)
{
    Modifier = modifier;
    // PostgreSQL takes the freshly written selection for a row or so and reads each group
    // by looking up every selected structure, its version and its division, and then its
    // group's rows by key: ten times the whole selection (10-30 ms a group for the 3,300
    // structures of a railway). The groups' structures found first, by one statement that
    // starts from the rows that make a structure a member, each group reads only its own.
    membersFirst_ = Database().engine() == DbEngine::PostgreSQL && !msSql_;
    // Set up before anything is declared, so the members table is dropped and the flag put back on
    // an error too; a later full build then gets the list statements without that table.
    const auto dropMembers = qScopeGuard([this] {
        if (membersFirst_)
            this->dropMembers(WeakMembersTable().name);
        membersFirst_ = false;
    });
    // The order is fixed: the selection is cut down before the working tables are filled from it,
    // and the members table is filled before the lists that read it are opened.
    PrepareSelection(Variant::null());
    if (GetUserPref(kApproachTrackPref, 0) == 1)
        DeleteApproachTrackStructures();
    FillWorkTables();
    if (membersFirst_)
        FillMembersTable();
    BuildWeakedList(true);
    DropWorkTables(false);
}

void TDocWeakedModule::FillMembersTable()
{
    const WeakWorkTable members = WeakMembersTable();
    Execute(members.declare);
    const QString sql = preparedText(members.fill);
    // Each branch in its written order (see MarkWeakedFlags).
    InWrittenJoinOrder([&] { return Execute(sql); });
}

// The short way for callers that need only to know which structure is in which group: no list is
// read, the reasons are recorded empty, and the tables used by the counts alone stay unfilled.
void TDocWeakedModule::FillWeakedFlags(int modifier)
{
    Modifier = modifier;
    PrepareSelection(Variant::null());
    if (GetUserPref(kApproachTrackPref, 0) == 1)
        DeleteApproachTrackStructures();
    FillWorkTables(false);
    MarkWeakedFlags();
    DropWorkTables(false);
}

// On the "#" engine a name such as SESSION.T becomes #T; elsewhere it is returned unchanged.
QString TDocWeakedModule::tableName(const QString& name) const
{
    return msSql_ ? QString(name).replace(QStringLiteral("SESSION."), QStringLiteral("#")) : name;
}

void TDocWeakedModule::declareWorkTable(const WeakWorkTable& table)
{
    if (msSql_) {
        dropMembers(tableName(table.name));
        Execute(table.declareMs);
    } else {
        Execute(table.declare);
    }
}

// For statements run directly and not through a Query object: the same PrepareSql step as in
// prepareQuery, with the lines joined again afterwards.
QString TDocWeakedModule::preparedText(const QString& sql)
{
    QStringList lines{sql};
    PrepareSql(lines);
    return lines.join(u'\n');
}

// First of three steps: this fills one members table for both dates, RecordWeakedFlagsAt then
// writes the results for one of them, and DropMembersAtTwoDates removes the table. The selection
// must already exist under the modifier, as it is not written here. CurrentDate is left at the
// second date.
void TDocWeakedModule::FillMembersAtTwoDates(int modifier, TDateTime first, TDateTime second)
{
    Modifier = modifier;
    CurrentDate = second;
    if (GetUserPref(kApproachTrackPref, 0) == 1)
        DeleteApproachTrackStructures();
    const SqlParams dates{{QStringLiteral("WEAK_DATE_1"), Variant::fromDate(first)},
                          {QStringLiteral("WEAK_DATE_2"), Variant::fromDate(second)}};
    // The group-10 causes serve the members' fill alone.
    const std::vector<WeakWorkTable> causes = WeakCauseTablesAtTwoDates();
    // The guard stands before the loop, so causes declared before a failure are dropped as well.
    // The members table is not covered by it, because the next step still needs it.
    const auto dropCauses = qScopeGuard([&] {
        for (const WeakWorkTable& t : causes)
            dropMembers(tableName(t.name));
    });
    for (const WeakWorkTable& t : causes) {
        declareWorkTable(t);
        Execute(preparedText(t.fill), dates);
    }
    const WeakWorkTable members = WeakMembersTableAtTwoDates();
    declareWorkTable(members);
    const QString sql = preparedText(members.fill);
    // Each branch in its written order (see MarkWeakedFlags).
    InWrittenJoinOrder([&] { return Execute(sql, dates); });
}

// date is the number in the column name, so 2 selects the rows with AT_2 = 1. The results table is
// emptied first, so the results of one date must be used before the other is recorded. With flags
// false only the structure versions are written, without flags or reasons.
void TDocWeakedModule::RecordWeakedFlagsAt(int date, bool flags)
{
    ResetWeakedTable();
    if (!WeakedTableReady)
        return;
    QString sql;
    try {
        writeResults(tableName(WeakMembersTableAtTwoDates().name), false, QStringLiteral("M.AT_%1 = 1").arg(date),
                     flags, sql);
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw EDatabaseError(textOf(WeakText::RecordFailed) + sql + textOf(WeakText::SystemMessage) +
                             QString::fromUtf8(e.what()));
    }
}

void TDocWeakedModule::DropMembersAtTwoDates()
{
    dropMembers(tableName(WeakMembersTableAtTwoDates().name));
}

bool TDocWeakedModule::BeginBuild(const Variant& params)
{
    return !params.isClear();
}

// Runs the steps in the one order that works: the approach tracks are taken out before anything is
// counted, and BuildWeakedTable lays out the rows that BuildWeakedList completes.
bool TDocWeakedModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    const bool approach = GetUserPref(kApproachTrackPref, 0) == 1;
    PrepareSelection(params);
    if (approach)
        DeleteApproachTrackStructures();
    CheckCancelled();
    QueryPRED.open();
    // Every working table is filled before the counts: group 10 counts from them.
    FillWorkTables();
    BuildWeakedTable();
    BuildWeakedList(false);
    return true;
}

// The working tables and the selection are removed first; the sheets no longer need them. Both
// sheets are then added whatever the value of the last argument, which is not looked at.
void TDocWeakedModule::FinishBuild(TDocRecordSet& docData, bool)
{
    DropWorkTables(true);
    AppendSheetRecord(docData, textOf(WeakText::StatementDocName), WeakedTable);
    AppendSheetRecord(docData, textOf(WeakText::ListDocName), WeakedList);
}

void TDocWeakedModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, 65535, kPortrait);
    StorePageSetup(docData, false, false);
}

// Runs the classification inside another module, on that module's context, thread and selection,
// with the reasons worded as style asks. The caller finds the outcome in the results table, not in
// a return value.
void ClassifyWeakStructures(TDocDataModule& module, const WeakReasonStyle& style)
{
    TDocWeakedModule weak(module.Context());
    weak.OwnerThread = module.OwnerThread;
    weak.ReasonStyle = style;
    weak.PrepareWeakedData(module.Modifier);
    // ResetWeakedTable only logs its failure, so it is turned into an error here; otherwise the
    // caller could take an unusable table for one without weak structures.
    if (!weak.WeakedTableReady)
        throw EDatabaseError(textOf(WeakText::ResultsTableUnavailable).arg(weak.WeakedTableName));
}
