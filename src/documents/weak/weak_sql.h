#pragma once
// The SQL of the classification of weak and defective structures, in the DB2 dialect,
// over the user's selection (TEMPO.IL_JULY, rewritten by PrepareSql) at the document
// date (:CURR_DATE). Per group one count query (PRED_ID, CNT: the distinct structures
// of each current road division) and one list query (one row per structure and
// combination of causes, the columns the list walk reads: REASON, PRED_ID, I_ZUVO
// first, then the reason blocks, NOM and H_I_ZUVO last, the rows of one structure
// together). Groups 1 and 10 read the working tables of the run, which the
// statements below declare, fill and drop.
#include <QString>
#include <QStringList>

#include <vector>

constexpr int kWeakGroups = 10;

QString WeakCountSql(int group);
// `members` (empty: the selection) names a table of the groups' structure versions
// (WeakMembersTable's): the list query then reads the group's versions in it in place of
// the selection, and gives the same rows.
QString WeakListSql(int group, const QString& members = QString());

// The working tables of one run: name, declaration (DB2 form, or the "#" table of SQL
// Server) and the statement that fills it. The first is the table of group-1
// candidates, the other four hold the causes of group 10.
struct WeakWorkTable {
    QString name;     // "SESSION.I_WEAKED1" ...
    QString declare;  // the DB2 declaration
    QString declareMs;
    QString fill;
    bool countsOnly = false;   // read by a count query alone (not by the lists nor the members)
    bool withReasons = false;  // rows with N, REASON and REASON_ALL (WeakReasonsTable)
};
const std::vector<WeakWorkTable>& WeakWorkTables();
// The structure versions of every group's list (N_GROUP, I_ZUVO, H_I_ZUVO), read once
// for the flags: group 8 by its list query's own FROM and WHERE, the other groups from
// the rows that make a structure a member (the same structures; one may come twice).
// Filled after the working tables the lists read.
WeakWorkTable WeakMembersTable();
// The classification at two dates from one reading (the flags only): WeakWorkTables'
// group-10 tables and WeakMembersTable with two more columns, AT_1 and AT_2, 1 when the
// row holds at :WEAK_DATE_1 and at :WEAK_DATE_2 (its one-date condition, every date of
// it the given one, holds); a row is kept when it holds at either. The group-10 tables
// take the one-date tables' names (a run declares either kind, not both) and hold
// the structure versions alone; the members' table reads them.
std::vector<WeakWorkTable> WeakCauseTablesAtTwoDates();
WeakWorkTable WeakMembersTableAtTwoDates();
// The reasons a list walk found (N_GROUP, I_ZUVO, H_I_ZUVO, N: the order found, REASON and
// REASON_ALL: the texts the table of results takes), written by the walk (no `fill`).
// REASON_ALL holds kWeakReasonsAllKept characters.
constexpr int kWeakReasonsAllKept = 6400;
WeakWorkTable WeakReasonsTable();

// The road divisions of the selection's structures (PRED_ID, SNAME, SNAME2, DOR_KOD,
// NOM), by NOM: for each structure version the division valid at its end.
QString WeakDivisionSql();
// The heading of every structure version of the selection: I_ZUVO, H_I_ZUVO, N_ZUVO,
// N_KIND, UP, KM, PK, M, PUT.
QString WeakStructuresSql();
// One defect (:I_ZUVO, :H_I_ZUVO, :I_DEF), one row per parameter: N_DEF, C_ELEM,
// N_ELEM, N_EL, MESTO, N_QUAL, N_STEPR, VAL, N_RAZ.
QString WeakDefectSql();
// The name of an element (:C_ELEM) at the document date.
QString WeakElementNameSql();

// The results table of a login (I_DEFWEAK_TMP<user id>): its name and declaration.
QString WeakResultsTableName(int userId, bool msSql);
QString WeakResultsTableDeclaration(int userId, bool msSql);
