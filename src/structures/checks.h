#pragma once
// The per-table data checks: before a record of a passport table is stored (CheckData)
// and in the data-integrity report, the record is handed with the table's name to
// CheckTableRecord, which runs the rules of that table and answers the messages of the
// rules the record breaks, joined by line breaks; an empty text means the record
// passes, and so does a table that has no check.
//
// The record is the current row of any dataset: a query on the table (the report) or
// a client dataset holding the client's packet (CheckData). Rules read its fields by
// name; a field the dataset lacks raises the dataset's missing-field error. Rules that
// need more than the record run read-only queries of their own on the connection.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class Connection;
class DataSet;

// The current elements of some structures, read at once for the records of many of
// them: by I_ZUVO, each element's N_DET and C_DET (see ElementsOfStructuresSql).
using StructureElements = std::map<int32_t, std::vector<std::pair<Variant, Variant>>>;
// The tracks of some structures, read at once: by I_ZUVO, whether the structure's current
// row names a siding (SPCSTANP_KOD) and the main and station tracks linked to it.
struct StructureTrackLinks {
    bool siding = false;
    std::vector<Variant> tracks;
};
using StructureTracks = std::map<int32_t, StructureTrackLinks>;
// One column of some structures' rows, read at once: by I_ZUVO, the column's values.
using StructureValues = std::map<int32_t, std::vector<Variant>>;

struct CheckRequest {
    // The date at which the checked data are current: as text for the SQL of the
    // rules (between apostrophes, in the form the engine's adapter accepts) and as a
    // value for the parameters of the one rule whose query has CURR_DATE.
    QString dateText;
    TDateTime date = 0;
    // Ends the check at the first broken rule (CheckData) or runs every rule (report).
    bool stopAtFirst = true;
    // The elements of the structures whose records are checked, when the caller read
    // them at once (the rules then read no elements of their own); a structure that has
    // none has no entry. Null: each record's rules read its structure's elements.
    const StructureElements* elements = nullptr;
    // The same for the tracks on the structures (see StructureTracks).
    const StructureTracks* tracks = nullptr;
    // The same for the decks on sleepers and on a slab of the structures, each deck
    // record's N_DET and ID_PUT (see SleeperDecksOfStructuresSql).
    const StructureElements* sleeperDecks = nullptr;
    // The same for the structures' listed elements, each one's C_DET and N_DET (see
    // DetailsOfStructuresSql).
    const StructureElements* details = nullptr;
    // With details: the structures' spans with a deck on ballast, each as (20, N_DET),
    // and their bridge-pipe rows, each as (10, 0) (see BallastDecksOfStructuresSql).
    const StructureElements* ballastDecks = nullptr;
    // The same for the deck records of the structures' spans, each one's N_DET and its
    // deck type (see DeckTypesOfStructuresSql).
    const StructureElements* deckTypes = nullptr;
    // The same for the structures' railway spans, each one's N_DET and C_TIP_MP (see
    // SpansOfStructuresSql).
    const StructureElements* spans = nullptr;
    // The same for the current supports of the structures' railway bridges (I_OP), each
    // one's N_DET (see CurrentValuesOfStructuresSql).
    const StructureValues* supports = nullptr;
    // The same for the lengths of the structures' pipes (L_TR of I_TRUBA) and tunnels
    // (L_P of I_TONEL), of their current rows.
    const StructureValues* pipeLengths = nullptr;
    const StructureValues* tunnelLengths = nullptr;
    // The same for the kinds (C_ZUVO) of the structures' current rows.
    const StructureValues* kinds = nullptr;
    // The moment of the server's clock the rules take the current year and today from,
    // when the caller read the clock once for many records; none: the clock is read for
    // each record.
    std::optional<TDateTime> clock;
};

// The statement that reads the current elements (at dateText, written as in
// CheckRequest) of the structures whose I_ZUVO `structures` gives, a subquery of one
// column: the columns I_ZUVO, N_DET and C_DET, in no particular order.
QString ElementsOfStructuresSql(const QString& structures, const QString& dateText);
// The rows of such a statement's open query, by structure.
StructureElements ReadStructureElements(DataSet& rows);
// The statement that reads the current deck records on sleepers (I_MP_MB) and on a slab
// (I_MP_GBP) of the structures `structures` gives: I_ZUVO, N_DET, ID_PUT, in no
// particular order.
QString SleeperDecksOfStructuresSql(const QString& structures, const QString& dateText);
// The statement that reads the current listed elements (I_DETAILS) of the structures
// `structures` gives: I_ZUVO, C_DET, N_DET, in no particular order.
QString DetailsOfStructuresSql(const QString& structures, const QString& dateText);
// The statement that reads the current spans with a deck on ballast (C_DET 20, N_DET)
// and the current bridge-pipe rows (C_DET 10, N_DET 0) of the structures `structures`
// gives: I_ZUVO, C_DET, N_DET, in no particular order.
QString BallastDecksOfStructuresSql(const QString& structures, const QString& dateText);
// The statement that reads the current deck records of the spans of the structures
// `structures` gives, on ballast (10), on sleepers (20), on a slab (30) and of a road
// (40), of each structure's current row: I_ZUVO, N_DET, C_TIP_MP, in no particular order.
QString DeckTypesOfStructuresSql(const QString& structures, const QString& dateText);
// The statement that reads the current railway spans (I_PS) of the structures
// `structures` gives: I_ZUVO, N_DET, C_TIP_MP, in no particular order.
QString SpansOfStructuresSql(const QString& structures, const QString& dateText);
// The rows of an open query, by its I_ZUVO: the values of the two named columns.
StructureElements ReadStructurePairs(DataSet& rows, const char* first, const char* second);
// The statement that reads one column of the current rows (at dateText) of a table of
// the structures `structures` gives ("IPI0.I_OP", "N_DET"): I_ZUVO and the column, in
// no particular order.
QString CurrentValuesOfStructuresSql(const char* table, const char* column, const QString& structures,
                                     const QString& dateText);
// The rows of an open query, by its I_ZUVO: the values of the named column.
StructureValues ReadStructureValues(DataSet& rows, const char* column);
// The two statements that read the tracks of the structures `structures` gives: their
// sidings (I_ZUVO, SPCSTANP_KOD of the current rows) and their linked tracks (I_ZUVO,
// ID_PUT), and the tracks by structure from their open queries.
QString SidingsOfStructuresSql(const QString& structures, const QString& dateText);
QString TracksOfStructuresSql(const QString& structures, const QString& dateText);
StructureTracks ReadStructureTracks(DataSet& sidings, DataSet& tracks);

// The messages of the broken rules of the named table's check ("I_PS"; letters a to z
// are compared without case), for the record the dataset stands on; empty when the
// record passes or the table has no check. Raises what the dataset and the queries
// raise ("the current year" and "today" come from the server's clock).
QString CheckTableRecord(const QString& tableName, DataSet& record, Connection& connection,
                         const CheckRequest& request);

// Whether the dispatcher knows the table name.
bool HasTableCheck(const QString& tableName);
// The names the dispatcher knows, in no particular order.
QStringList TableCheckNames();
