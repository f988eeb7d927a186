#pragma once
// The query texts of the statement lists. The structure kinds keep their passport
// figures in tables of their own; a list of structures of every kind is the union of
// one selection per kind table, each naming its scheme, length and height columns.
// Texts name the user's selection TEMPO.IL_JULY (rewritten by PrepareSql) and take
// the document date as :CURR_DATE.
#include <QString>
#include <QStringList>

#include <vector>

struct ListKindTable {
    const char* table;   // IPI0.I_GDP ...
    const char* scheme;  // column, or nullptr for an empty text
    const char* length;
    const char* height;  // column, or nullptr for 0
};

// The nine kind tables, in the order the unions take them.
const std::vector<ListKindTable>& ListKindTables();
const ListKindTable& ListKindTableOf(const char* table);

// The register's statement ("Перечень"): every kind, with the inventory number, the
// workshop, the distance and the railway (22 columns). ScanKinds: each kind table is read
// whole and its structures looked up in the selection, not the selection's structures
// looked up in every kind table (the same rows; for SQLite, whose planner would take the
// selection first in all nine unions).
QStringList RegisterListSql(bool scanKinds = false);

// The bridge lists' structure query over the selection: every kind (17 columns:
// I_ZUVO, N_ZUVO, KM, PKT, M, PUT, ZUVO, CHEMA, DAT_EXP, DLINA_P, UP_Q, UP_NAME, HPR,
// DATE_ND, DATE_KD, H_I_ZUVO, N_ZUVO1), ordered by section, kilometre, picket, metres.
// Structures: the table of the structure versions read (alias IL); ExtraColumns: more
// columns after N_ZUVO1 (of IL, say).
QStringList BridgeListSql(const QString& structures = QStringLiteral("TEMPO.IL_JULY"),
                          const QString& extraColumns = {});

// The rows of BridgeListSql() (the same columns, in the same order) with the sections
// joined once to the nine kinds' union instead of in each kind: PostgreSQL plans the
// union of the kinds' inner joins alone and looks the sections up for the rows it
// gives (planning and running it in about half the time).
QStringList BridgeListSectionsLastSql();

// The corridor lists' structure query: the structures of one kind table on a priority
// corridor of railway :DOR_KOD (PRI_TRACK first, then the columns of BridgeListSql),
// restricted further by Condition (on the structure I_ZUVO and the kind table K),
// ordered by corridor, section, kilometre, picket, metres.
QStringList CorridorListSql(const ListKindTable& kind, const QString& condition, const QString& extraColumns = {});

// The elements of a table (alias E) of the selection, or of the corridor structures of
// railway :DOR_KOD, with the given columns after I_ZUVO, H_I_ZUVO, N_DET; ordered by
// structure and element number.
QStringList SelectionElementsSql(const char* table, const QString& columns, const QString& condition = {});
QStringList CorridorElementsSql(const char* table, const QString& columns, const QString& condition = {},
                                const QString& number = QStringLiteral("E.N_DET"));

// Supports of the selection with the volume of their masonry and concrete (N_DET,
// QUANT); Table is IPI0.I_OP, I_ADOP or I_PEOP.
QStringList SupportVolumesSql(const char* table, const QString& condition = {});
// Spans of the selection with their metal weight and reinforced-concrete volume (N_DET,
// Q_MET, Q_GB); Condition restricts the spans (alias PS).
QStringList SpanVolumesSql(const char* table, const QString& condition = {});
// The same for the spans of corridor structures of :DOR_KOD.
QStringList CorridorSpanVolumesSql(const char* table, const QString& condition = {});

// The sums of the material rows (IPI0.I_V_MAT) of element kind C_DET: metal and
// everything but metal, stone facing and timber.
QString MetalSum(const char* owner, int cDet);
QString ConcreteSum(const char* owner, int cDet);

// The railways that have structure versions (DOR_KOD, NAME), by code: each looked up in
// the structures' index by railway, not every structure read for its railway.
QString RailwaysWithStructuresSql();

// The current defects of the structures of railway :DOR_KOD with their latest
// assessment and the degrees measured last, one row per degree (I_ZUVO, H_I_ZUVO, I_DEF,
// N_DEF, N_QUAL, N_STEPR, VAL, MESTO, KAT, PRZ, N_RAZ, N_ELEM, EL2, N_EL). Written to be
// run in its written join order on PostgreSQL (TDocDataModule::InWrittenJoinOrder).
QStringList CurrentDefectsSql();
// The defects the weak lists describe: those of the structures (the condition on Z)
// whose code makes a structure weak or defective (the weak-defect table, unsteady track
// 160 and 165, too little capacity 1060 and 2880), whatever their dates: the
// classification names them by their ids. The same join order.
QStringList WeakListDefectsSql(const QString& structures);

// The reasons why the composite spans of structure Owner (an alias with I_ZUVO and
// H_I_ZUVO) are defective at :CURR_DATE, as one text: each reason that one of its current
// composite spans meets, in their order, joined by blanks; empty without one.
QString CompositeSpanReasonsColumn(const QString& owner);

// The metal weight (Q_MET) and the concrete volume (Q_GB) of material rows V: metal
// is codes 10, 120, 130 and 170; concrete everything but metal, stone facing (110).
QString MetalAndConcreteSums();
