#pragma once
// TDocDataModule: the base of every module that reads the register for a user (the
// documents, the table modules, the structure data modules), and the keeper of the
// user's selection of structures. A selection is the set of rows of IPI0.I_USER_EXT
// with one user id and one selection number (Modifier); query texts name it
// TEMPO.IL_JULY (or TEMPO.IL_JULYST) and PrepareSql rewrites them to read those rows.
//
// A module works on the connection it is given, with its own user id, current date
// and last query text, copied when it is made: it may run in a document thread while
// its session answers other calls on the same connection (every statement takes the
// connection's lock). Its statements check the owner thread's cancellation first.
//
// The document protocol (the record set, the page setup) is TDocumentModule's, in
// documents/common/doc_module.h.
#include "core/data/db_helpers.h"
#include "core/sql/query_prep.h"
#include "core/sql/sql_context.h"
#include "modules/document_context.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The logging category of the module layer.
Q_DECLARE_LOGGING_CATEGORY(lcModules)

class Connection;
class DataSet;
class Query;

// The selection holds nothing current: the text names the date.
ZUVO_DECLARE_EXCEPTION(ENoActualDataError, Exception)
// The job was cancelled (its session closed).
ZUVO_DECLARE_EXCEPTION(EJobCancelled, Exception)

// What a module sees of the thread that runs it.
class IDocumentOwnerThread {
public:
    virtual ~IDocumentOwnerThread() = default;
    // Publishes the build's progress in percent (never blocks the session).
    virtual void SetProgress(int percent) = 0;
    virtual bool Cancelled() const = 0;
    // The status text of a step (the transfer's; a document build has none to tell).
    virtual void SetStatusText(const QString& text) { (void)text; }
};

class TDocDataModule {
public:
    explicit TDocDataModule(const DocumentContext& context);
    virtual ~TDocDataModule();
    TDocDataModule(const TDocDataModule&) = delete;
    TDocDataModule& operator=(const TDocDataModule&) = delete;

    Connection& Database() const { return *context_.database; }
    // The context this module was made with, for the user and date it works for now:
    // what a module that it makes on its way is made with.
    DocumentContext Context() const;
    // The session's engine (its dialect, and which names its session tables take).
    const SqlEngine& Engine() const { return context_.engine; }

    int32_t UserID = 0;
    TDateTime CurrentDate = 0;
    int32_t Modifier = 0;   // the selection number
    Variant Params;         // the selection last given to FillUserSelection
    int SelectionRows = 0;  // the rows FillUserSelection last wrote
    IDocumentOwnerThread* OwnerThread = nullptr;
    QString LastSqlInfo;

    // ---- the selection ------------------------------------------------------------
    // Replaces selection (UserID, Modifier) by the rows of a structure-id array (rows
    // from its lower bound; column 1 I_ZUVO, column 2 H_I_ZUVO; rows without a version
    // key are skipped), inserted in batches of 500. Raises ENoActualDataError when
    // nothing was inserted from an array whose lower bound is above 0.
    void FillUserSelection(const Variant& selection);
    // After `rows` rows were written into a selection: from 1,000 rows on, the
    // selections' table's statistics are read again by the server's planner (the
    // document reads the selection at once, before the server's own statistics would
    // have caught up with it); a failure is logged, not passed on.
    void SelectionWritten(int rows);
    // Whether the selection FillUserSelection last wrote is of the size whose
    // statistics SelectionWritten has read again (1,000 rows and more).
    bool LargeSelection() const;
    // Removes selection (UserID, Modifier); a failure goes to LastSqlInfo, not to the caller.
    void ClearSelection();
    // Empties a table of the session ("SESSION.NAME", or "#NAME" on SQL Server) that is
    // filled again: on PostgreSQL truncated, elsewhere its rows deleted.
    void EmptySessionTable(const QString& name);
    // Removes every selection of the user, one selection number after another; one that
    // cannot be removed goes to LastSqlInfo (and the log) and the others still go. A
    // failure to list them reaches the caller.
    void ClearAllSelections();
    // Rows of selection (UserID, Modifier).
    int SelectionCount();
    // Rewrites query lines for UserID and Modifier: the defect-history table
    // IPI0.I_DEF_H, the session table SESSION.I_DEF_H, TEMPO.IL_JULYST and TEMPO.IL_JULY,
    // and the value after "AND MODIFIER=".
    void PrepareSql(QStringList& sql) const;
    // The text that stands for IPI0.I_DEF_H: the selection's defects found by the
    // current date and not repaired by it, with their latest grades; with `defects`, a
    // condition on the defect's row d (its element, its code), only those it keeps.
    QString DefectHistorySql(const QString& defects = QString()) const;
    // Fills the session's defect table SESSION.I_DEF_H<user id> afresh with
    // DefectHistorySql (the selection of the current Modifier at CurrentDate; with
    // `defects`, only the defects it keeps), declaring it when the connection has none;
    // the statements reading SESSION.I_DEF_H then read this selection's defects, never
    // those an earlier build left there.
    void FillDefectHistoryTemp(const QString& defects = QString());

    // The enterprises of the second deployment that the selection's structures were
    // kept by (the former distance code OLD_PK of a structure, on its own railway),
    // each once: PRED_ID, SNAME, NOM of IC01.PH_PRED, the enterprise and the structure
    // valid at the date, by number (and id). The text names the selection TEMPO.IL_JULY.
    static QString KtlKzSql();
    // That query for selection (UserID, Modifier), hooked (CURR_DATE, the statement's
    // text kept for error reports); not open.
    std::unique_ptr<Query> QueryKTL_KZ();

    // ---- helpers of the document kinds ------------------------------------------
    // Grows a two-dimensional array by Count rows (columns 0..7 for a new one); the
    // first new row's index, -1 when Count is below 1.
    static int AddArrayRows(Variant& arr, int count);
    // Adds "ORDER BY " + OrderList[i] to the text, i the user's preference 2217.
    void AddUserSortOrder(QStringList& sql, const Variant& orderList);
    // A numeric preference of the user (or the common one for the common ids).
    double GetUserPref(int prefId, double defaultValue);
    // A profile string of the context (one of DocumentProfileKeys), or defaultValue when
    // the profile has no such element.
    QString GetUserPrefString(const QString& key, const QString& defaultValue) const;

    // ---- the standard filters of a statement's selection ------------------------
    // Each works on selection (UserID, Modifier) unless it says otherwise; "current"
    // rows are those valid at CurrentDate.
    // Removes the structures whose current special-track code is one of the codes
    // listed globally (IPI0.I_PREF_OTHER, USER_ID -1, ZAPUSH -1: PREF_ID is the code).
    virtual void DeleteNoTrackStructures();
    // The same; returns the selection's number (SelectionNumber).
    double ExcludeNoTrackStructures();
    // Removes the structures on a current, not deleted access-track unit
    // (ICP0.H_UP_PRED.BOOL_POD 1) that have neither special-track code nor PCHM;
    // returns the rows removed.
    virtual int DeleteSidingStructures();
    // Unless preference 2000 (default 0) is set: removes the technological bridges
    // (current kind 90).
    virtual void DeleteTechnoStructures();
    // When preference 2216 (default 1) is 0: removes the structures whose last year of
    // service (GOD_END) is not after the year of CurrentDate.
    virtual void DeleteRetiredStructures();
    // Removes, from every selection of the user, the structures of other owners
    // (OWNER 0) except the road overpasses (kind 85).
    virtual void DeleteNotOwnedStructures();
    // Moves the structures of the configured track sections (preferences 2010 to 2210
    // of USER_ID -1: a unit of IC00.H_UP, or, negated, a section of IPI0.UP_OTHER) out of
    // selection `modifier`: mode 0 drops them (when preference 2001 is not 1), mode 1
    // moves them into selection `newModifier` (when preferences 2001 and 2002 are 1),
    // mode 2 moves those of the n-th section into selection modifier + n (when
    // preference 2003 is 1). False when the mode's preferences do not allow it. Mode 1
    // adds to what its target holds; mode 2 empties a section's selection before its
    // structures go into it.
    virtual bool SplitSelectionBySections(int mode, int modifier, int newModifier);
    // The configured sections in their order: (preference id, section id; negative for
    // sections of IPI0.UP_OTHER).
    std::vector<std::pair<int, int>> ConfiguredSections();

    // The user's approach tracks (the masks of preferences 270, 272, 271 and 273 as
    // ApproachTrackIdsOf reads them; 16 and 48 when none is chosen) as the score
    // statements put them into their texts: each id after ", ", the first comma dropped,
    // so that the text begins with a blank (" 12, 15"); empty for no ids.
    QString GetApproachTrackIdList();
    std::vector<int> ApproachTrackIds();

    // The number that names a selection: the user id, then the selection number in
    // ten decimal places (user 5, selection 12: 5.0000000012), so that no two
    // selections share one (5.12 would stand for selection 12 and 120 alike). Raises
    // when the pair does not fit a double exactly.
    static double SelectionNumber(int32_t userId, int32_t modifier);

    // Statements on the module's connection, through its query hook; values bound.
    Variant SelectValue(const QString& sql, const SqlParams& params = {});
    int Execute(const QString& sql, const SqlParams& params = {});
    // The result of `run` (statements of this module's connection) with PostgreSQL's
    // planner keeping the tables of explicit joins (CROSS JOIN, JOIN) in the order
    // they are written: join_collapse_limit 1 while it runs, the setting reset after
    // it, also when it raises. For the statements that start from a small session
    // table and look every other table up by key: PostgreSQL, which has no row counts
    // of a session table and estimates a join on two key columns at a row, otherwise
    // orders such joins at random and spends most of the planning on the orders
    // (summary statement 3's defect volumes of piers: 20-30 ms of planning a run).
    // SQLite keeps the order of CROSS JOIN itself.
    template <class F> auto InWrittenJoinOrder(F&& run) -> decltype(run())
    {
        return WithPlannerSetting("join_collapse_limit", "1", std::forward<F>(run));
    }
    // The result of `run` with PostgreSQL's planner joining by hash or merge wherever it
    // can (enable_nestloop off while it runs, reset after it, also when it raises). For a
    // statement that joins thousands of rows derived from the selection to thousands of
    // others: PostgreSQL, which estimates a join on the structure's two key columns at a
    // row, otherwise compares every pair of them in a nested loop. SQLite: `run` alone.
    template <class F> auto WithoutNestedLoops(F&& run) -> decltype(run())
    {
        return WithPlannerSetting("enable_nestloop", "off", std::forward<F>(run));
    }
    // The result of `run` with PostgreSQL planning no parallel workers
    // (max_parallel_workers_per_gather 0 while it runs, reset after it, also when it
    // raises). For a statement over a selection analyzed at thousands of rows of which it
    // reads a few hundred: starting the workers costs more than the statement itself
    // (60-80 ms against 8 ms on a busy server). SQLite: `run` alone.
    template <class F> auto WithoutParallelWorkers(F&& run) -> decltype(run())
    {
        return WithPlannerSetting("max_parallel_workers_per_gather", "0", std::forward<F>(run));
    }
    // The result of `run` with PostgreSQL's planner setting `name` at `value` while it
    // runs and reset after it, also when it raises; on SQLite `run` alone.
    template <class F> auto WithPlannerSetting(const char* name, const char* value, F&& run) -> decltype(run())
    {
        if (!SetPlannerSetting(name, value))
            return run();
        try {
            auto result = run();
            SetPlannerSetting(name, nullptr);
            return result;
        } catch (...) {
            try {
                SetPlannerSetting(name, nullptr);
            } catch (...) {
                // The connection that failed the statement fails the reset too: the
                // setting goes with it.
            }
            throw;
        }
    }
    // On PostgreSQL: the planner's setting `name` at `value` (null: its default), true;
    // on SQLite nothing, false.
    bool SetPlannerSetting(const char* name, const char* value);
    // Progress of the build (through the owner thread); raises EJobCancelled once the
    // job is cancelled.
    void SetProgress(int percent);
    void CheckCancelled() const;

    // The hook of the module's statements (its own date, engine and last query), for a
    // query a document kind opens itself.
    void HookQuery(Query& query);

protected:
    // Statements of the clean-up: run also after a cancellation.
    int ExecuteAlways(const QString& sql, const SqlParams& params = {});

private:
    void beforeOpen(DataSet& dataSet);
    // DefectHistorySql on SQLite for the defects the condition `kept` (" AND (...)") keeps.
    QString keptDefectsSql(const QString& kept) const;

    DocumentContext context_;
    SqlContext sql_;
};

// The date as the no-data text shows it: "dd mmm yyyy г.".
QString NoActualDataDate(TDateTime date);
