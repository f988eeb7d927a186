#pragma once
// TDocWeakedModule: the weak and defective structures of a selection. Ten groups, each a
// rule over the structure, span, support, ballast, restriction and defect tables (the
// SQL of weak_sql.h): groups 1 and 2 are the weak structures, 3 to 10 the defective
// ones. The module runs the rules against the selection, composes for every structure
// found a readable reason text per group, and records the result in the login's table
// I_DEFWEAK_TMP<user id> (one row per structure: the group flags, the reason of each
// group and all reasons together), which other documents read.
//
// Three ways in: the statement "СДС" (BuildDocument: the per-division counts and the
// list of the structures with their reasons, two sheets), PrepareWeakedData (the
// table with its reasons, for a caller that filled the selection itself) and
// FillWeakedFlags (the table with its flags only).
//
// The working tables of a run (SESSION.I_WEAKED1 and SESSION.I_WEAKED10A ... D) belong
// to the module's database connection: two sessions never see each other's. Each run
// declares them anew (replacing leftovers of a failed run) and drops them at its end.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

struct WeakWorkTable;

// How a structure's reasons are written into the table of results. The statement's own
// way (the default): a missing value of a reason left blank, a defect described by the
// statement's defect line, each group's reason put before the earlier groups' in
// REASONS_ALL. The per-railway weak lists write theirs in their own way (`listOrder`):
// a missing value as `missingValue`, a value cut to 255 characters, a defect described
// by `defectText` (an empty text: no line), no empty entries, and the groups in their
// order in REASONS_ALL (each "; " and the group's reasons appended), the group's column
// holding the last 63 characters written.
struct WeakReasonStyle {
    bool listOrder = false;
    QString missingValue;
    std::function<QString(int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef)> defectText;
};

class TDocWeakedModule : public TDocumentModule {
public:
    explicit TDocWeakedModule(const DocumentContext& context);
    ~TDocWeakedModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The user's preference that leaves the structures on approach tracks out (at 1).
    static constexpr int kApproachTrackPref = 290;

    // The table of results for selection (UserID, modifier), with the reason texts;
    // the selection stays in place.
    void PrepareWeakedData(int modifier);
    // The same with empty reason texts (the flags only). The caller reads
    // WeakedTableName afterwards.
    void FillWeakedFlags(int modifier);

    // ---- the steps ----------------------------------------------------------------
    // Fills the selection when params is not clear, prepares the queries, declares the
    // working tables.
    void PrepareSelection(const Variant& params);
    // Removes the structures on the user's approach tracks from the selection.
    void DeleteApproachTrackStructures();
    // Fills the working tables (group-1 candidates and the causes of group 10); without
    // `forCounts` the group-1 candidates, which only group 1's count query reads, stay empty.
    void FillWorkTables(bool forCounts = true);
    // Declares and fills the table of the groups' structure versions (WeakMembersTable),
    // after the working tables: the list walk of PrepareWeakedData on PostgreSQL reads each
    // group from it (WeakListSql's `members`) in place of the selection.
    void FillMembersTable();
    // Names and empties the table of results, declaring it when the login has none.
    // WeakedTableReady tells whether it can be written; an error is not passed on.
    void ResetWeakedTable();
    // Records that a structure belongs to a group, with the group's reason text (cut
    // to 64 characters; all reasons together to 3000). Does nothing unless the table is
    // ready. Raises EDatabaseError with the statement and the database's message.
    void MarkWeakedReason(int32_t iZuvo, const Variant& hIZuvo, int group, const QString& reason);
    // The table of results with the flags alone: every structure version of each
    // group's list recorded as MarkWeakedReason records it with an empty reason, the
    // lists read once into a working table (one statement), a row written for each
    // structure version, then a statement a group for its flags. Errors as
    // MarkWeakedReason's.
    void MarkWeakedFlags();
    // ---- the classification at two dates (the flags only) ---------------------------
    // Classifies the selection (UserID, modifier) at `first` and at `second` from one
    // reading (WeakMembersTableAtTwoDates): the groups' structure versions at either
    // date kept in a working table, each row tagged with the dates it holds at, until
    // DropMembersAtTwoDates.
    void FillMembersAtTwoDates(int modifier, TDateTime first, TDateTime second);
    // The table of results as FillWeakedFlags at the first (1) or the second (2) date
    // leaves it: the same rows in the same order and, with `flags`, the groups' flags
    // (without them, the rows alone). Errors as MarkWeakedReason's.
    void RecordWeakedFlagsAt(int date, bool flags);
    void DropMembersAtTwoDates();
    // The statement's table: the divisions and the counts of each group.
    void BuildWeakedTable();
    // The list walk: the list sheet, the legend and the per-division counts of distinct
    // structures into the sheets, and the table of results: the reasons found kept, and
    // recorded after the walk as MarkWeakedReason records each, a group at a time (the
    // reasons written into a working table, then MarkWeakedFlags' statements reading
    // them from it). Errors as MarkWeakedReason's.
    void BuildWeakedList(bool prepareOnly);
    // Drops the working tables, closes the queries, and clears the selection when asked.
    void DropWorkTables(bool clearSelection);

    QString WeakedTableName;
    bool WeakedTableReady = false;
    WeakReasonStyle ReasonStyle;

    std::array<std::unique_ptr<Query>, 10> CountQueries;
    std::array<std::unique_ptr<Query>, 10> ListQueries;
    Query QueryPRED;
    Query QueryZUVO;
    Query QueryDefect;
    TXLSheet WeakedTable;
    TXLSheet WeakedList;

    // The text of one reason format: "%s" places filled in order.
    static QString FormatReason(const QString& format, const std::vector<QString>& args);

protected:
    // The statement and the list over the selection (no ids: refused); the working
    // tables dropped and both sheets appended also after a failure.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    void prepareQuery(Query& query, const QString& sql);
    // The assignments of an UPDATE of the table of results that records the group's
    // reason (" SET <flag>=1, REASON_<g>=:REASON, REASONS_ALL=..."), their values put in
    // `values`.
    QString reasonAssignments(int group, const QString& reason, SqlParams& values) const;
    // The headings of the selection's structure versions read at once (for the list
    // sheet), and one of them (empty for a version without one).
    void readHeadings();
    QString structureLine(int32_t iZuvo, const Variant& hIZuvo);
    QString defectLine(int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef);
    // Writes a line into the list unless this structure already has it; the text
    // written, or an empty text.
    QString emitReason(const QString& text);
    // The entry a reason adds to the structure's reasons: "; " and the reason, or
    // nothing for an empty reason or one the structure has (the lists' way).
    QString listEntry(const QString& text);
    void writeListLine(const QString& text, int kind);
    // Drops MarkWeakedFlags' working table; an error is not passed on.
    void dropMembers(const QString& name);
    // Keeps a structure version's reason in a group for recordCollectedReasons (nothing
    // unless the table of results is ready).
    void collectReason(int32_t iZuvo, const Variant& hIZuvo, int group, const QString& reason);
    // Records the kept reasons into the table of results and forgets them.
    void recordCollectedReasons();
    // Declares `table` (rows N_GROUP, I_ZUVO, H_I_ZUVO), fills it with `fill` (given its
    // name; returns the statement, for the error), writes a row of the table of results
    // for each structure version in it and sets, a statement a group, the flag and the
    // reasons of its rows of the group (the table's own REASON and REASON_ALL, else empty
    // ones); drops the table however that ends.
    void recordGroups(const WeakWorkTable& table, const std::function<QString(const QString&)>& fill);
    void divisionRows();
    // Writes a row of the table of results for each structure version of working table
    // `name` (its rows that meet `rows`, a condition on M; empty: all) and, with
    // `flags`, sets a group's flag and reasons a statement a group (see recordGroups).
    // `sql` holds the statement run, for the error.
    void writeResults(const QString& name, bool texts, const QString& rows, bool flags, QString& sql);
    // A working table's name on this engine.
    QString tableName(const QString& name) const;
    // Declares a working table on this engine (on MS SQL Server a "#" table left by a
    // failed run dropped first).
    void declareWorkTable(const WeakWorkTable& table);
    // The text of `sql` as this engine runs it (PrepareSql).
    QString preparedText(const QString& sql);

    bool msSql_ = false;
    bool membersFirst_ = false;  // the list queries read the groups' structures (FillMembersTable)
    bool sheets_ = true;         // the walk writes the sheets (the statement) or only the table
    int listRow_ = 4;
    int divisions_ = 0;
    std::set<QString> lines_;
    // The reasons the list walk found, in the order found: a structure version's in a
    // group once (the values its UPDATE binds, met again: joined).
    struct CollectedReason {
        int32_t iZuvo;
        Variant hIZuvo;
        int group;
        QString reason;
        QString all;
    };
    std::vector<CollectedReason> reasons_;
    std::map<std::pair<int32_t, QByteArray>, QString> headings_;
    std::map<std::tuple<int, int32_t, QByteArray>, size_t> reasonIndex_;
};

// The classification the other documents read: the structures of `module`'s selection
// (its user and selection number) classified by the statement, made with the module's
// context and run on its thread, into the login's table of results. Raises when that
// table cannot be written, rather than leave the reader its earlier rows.
// `style` says how the reasons are written (the statement's way by default).
void ClassifyWeakStructures(TDocDataModule& module, const WeakReasonStyle& style = {});
