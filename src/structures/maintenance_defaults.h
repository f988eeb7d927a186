#pragma once
// What a new structure needs and what a client asks while it edits one: the row of
// the kind table that every structure of a kind has (CreateZuvoDefaultData), the
// default values of new rows, the longest text of a column, whether a defect needs a
// damage volume, the valid-from date of a structure's current version, the list of all
// current structures, and the copy of a structure's positions into the track
// dictionaries' ICP0.HG_ZUVO.
#include "platform/variant.h"

#include <QString>

class TableDataSession;

// The kind table of a structure kind (C_ZUVO), empty for a kind without one.
QString KindTableOf(int cZuvo);

// CreateZuvoDefaultData: the kind table's row of the new structure version (key
// `versionKey`: a byte array, or a text of 26 hexadecimal digits), valid from dateNd.
// A kind without a kind table gets nothing.
void CreateZuvoDefaultData(TableDataSession& s, int zuvoId, int cZuvo, const Variant& versionKey, TDateTime dateNd);

// MaxLength: the longest text of a column of an IPI0 table (50 for a table named with
// its schema), or of the names of a dictionary class given by its number. A name that is
// no table of the database raises ESchemaNameError, with its schema or without.
int MaxLength(TableDataSession& s, const QString& table, const QString& field);

// DamageVolumeRequired: [unit code, unit text] for a defect that needs a damage
// volume; Null otherwise.
Variant DamageVolumeRequired(int cDef);

// GetFieldDefaultValue: the default value of a field of a new row of a structure's
// table (its version key, its element's key, its dates, its id); Null when the field
// has none.
Variant GetFieldDefaultValue(TableDataSession& s, const QString& tableName, const QString& fieldName, int zuvoId,
                             int nDet);

// GetDateNDForZuvo: DATE_ND of the structure's current version; the session's current
// date when it has none.
TDateTime GetDateNDForZuvo(TableDataSession& s, int zuvoId);

// GetI_ZUVO: [1..n] of the ids of the current structures.
Variant GetI_ZUVO(TableDataSession& s);

// UpdateHG_ZUVO: the structure's rows of ICP0.HG_ZUVO anew from its positions on main
// tracks (IPI0.I_ZUVO_PUTGL), in one transaction.
void UpdateHG_ZUVO(TableDataSession& s, int zuvoId);

// A version key as a client passes it in a text or a byte array, as the bytes the
// database keeps.
Variant VersionKeyFromClient(const Variant& key);
