#pragma once
// The statement lists' kinds. A structure list kind is a value: its title and sheet,
// which structures it lists, the element rows of a structure and the column of its
// reasons. One module, TBridgeListDataModule, builds every kind; the kinds differ only in
// their records (list_kinds.cpp), each registered under the system's class name.
//
// A list works either on the client's selection (one sheet, the build's progress by
// row) or on the railways that have priority corridors (one sheet per railway, the
// client's parameters not read, the structures grouped under the corridors' headings).
#include "documents/lists/list_sheets.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class DocumentKindRegistry;

enum class ListScope {
    Selection,  // the client's selection
    Railways,   // every railway with priority corridors, one sheet each
};

// The structures of the selection a list keeps: those with a row in `table` (alias G)
// that meets `condition`; without a table, every structure.
struct ListSelectionFilter {
    const char* table = nullptr;
    const char* condition = nullptr;
};

// The element rows of a structure, from the support query (OPQuery) and the span query
// (PSQuery), from the element offset O (the first element column is O + 10).
enum class ListElements {
    // Piers N_DET, QUANT (O + 10, O + 11); spans N_DET, Q_MET, Q_GB (O + 12 to O + 14).
    PiersAndSpans,
    // Supports N_DET, QUANT_GB, QUANT_MET (O + 10 to O + 12); spans (O + 13 to O + 15).
    SupportsWithMetalAndSpans,
    // One row "сооружение" with the structure's Q_MET and Q_GB (O + 10 to O + 12).
    StructureTotals,
    // One row per element of the material records: N_ELEM (the dictionary's name) with
    // " №" and N_DET, but for the stairs ("сход"), Q_MET and Q_GB.
    NamedElements,
    // The same, named by the element kind C_DET (10 to 50); other kinds are left out.
    ElementKinds,
};

// The reasons column of a structure, and what the build prepares for it.
enum class ListReasons {
    None,
    // The selection is classified afresh into the login's table of weak structures and
    // only the structures recorded there are listed: REASONS_ALL as recorded.
    SelectionClassified,
    // The same for the railway's structures: REASONS_ALL without its leading "; " and
    // its empty entries.
    RailwayClassified,
    // The structure's current defects, each described (DisplayDefectReason).
    CurrentDefects,
    // The reasons why the structure's composite spans are defective, read with its
    // row (REASON of the structure query).
    CompositeSpanReasons,
};

struct ListKind {
    const char* className = nullptr;  // the system's class name: the key of its document kind record
    int nameOrder = 0;                // its name rule's place among all rules
    QString title;                    // the document's name, and the record's DocName (after the railway code)
    ListScope scope = ListScope::Selection;

    // ---- the sheet --------------------------------------------------------------------
    QString heading{};  // selection lists: the title over the columns
    // Railway lists: the three lines over the columns ("Перечень", the statement, the
    // section's number and text).
    QString titleLine{};
    QString statementLine{};
    int sectionNumber = 0;
    QString sectionText{};
    std::vector<ListColumn> columns{};  // columns 1, 2, ...
    int columnCount = 0;                // the columns a row frames and a heading spans; 0: every column
    bool kindColumn = true;             // column 3 holds the structure's kind (else the later columns move left)
    bool corridorHeadings = true;       // railway lists: the corridors' headings and routes over their structures

    // ---- the structures -----------------------------------------------------------------
    ListSelectionFilter keep{};  // selection lists
    // The structure query (ListQuery); `weakTable` names the login's table of weak
    // structures. Columns of BridgeListSql (PRI_TRACK first for the corridors' lists).
    std::function<QStringList(const QString& weakTable)> rows{};
    // Kinds listing the recorded structures of a selection that holds each structure
    // version once: the same rows read on PostgreSQL from a working table the build fills
    // first with the selection's recorded versions and their reasons (alias IL: I_ZUVO,
    // H_I_ZUVO, REASONS_ALL), named by `recorded`. Empty: `rows` on every engine.
    std::function<QStringList(const QString& recorded)> recordedRows{};
    // `rows` read with PostgreSQL keeping the joins in their written order (the
    // selection's structure versions first; BridgeListSql); on PostgreSQL the same rows
    // are read by BridgeListSectionsLastSql.
    bool rowsInWrittenJoinOrder = false;
    // Railway lists classifying the railway: the structures (alias Z) whose defects the
    // reasons describe, and the condition (alias I) on the classified structures the list
    // keeps (empty: all of them).
    QString describedDefects{};
    QString keptClassified{};

    // ---- the element rows and the reasons -------------------------------------------------
    ListElements elements = ListElements::PiersAndSpans;
    QStringList supportSql{};  // OPQuery
    QStringList spanSql{};     // PSQuery
    ListReasons reasons = ListReasons::None;
    int reasonsColumn = 0;  // a reasons column right after the length moves the element columns right by one

    int framedColumns() const { return columnCount > 0 ? columnCount : int(columns.size()); }
};

// Every structure list kind, in the order of their names' rules.
const std::vector<ListKind>& StructureListKinds();
// The kind of a class name (std::invalid_argument for a name no kind has).
const ListKind& StructureListKind(const QString& className);
// The kind of "Ведомость мостов, опор и пролетных строений".
const ListKind& BridgeListKind();

// The statement lists' document kinds: "Перечень" and every structure list kind.
void RegisterListKinds(DocumentKindRegistry& kinds);
