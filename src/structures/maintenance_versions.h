#pragma once
// Versions of structure data. A structure row of IPI0.I_ZUVO and most rows that belong
// to it carry DATE_ND (valid from) and DATE_KD (valid until, 31.12.9999 for the live
// version); the version key H_I_ZUVO ties rows to one version, and element rows carry
// their own key H_N_DET. A change that starts a new version at a date closes the
// current rows at that date and copies them into the new version; rows that no longer
// fit a structure's kind or element tree are removed; structures are deleted with all
// their rows; a defect is copied from another structure.
//
// Each operation runs in one transaction (joining an open client transaction under a
// savepoint, so that a failure undoes only its own statements): all or nothing.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>

class TableDataSession;

// The IPI0 tables that take part in a version change (tables with an I_ZUVO column,
// without the excluded ones), each after the tables it refers to by a foreign key;
// I_BEAM last.
QStringList VersionTables(TableDataSession& s);

// A new key of a version or an element: 13 bytes that no other key shares (the time in
// milliseconds and random bytes).
QByteArray NewVersionKey();

// SetDateOverForZuvo: every version table's rows of the structure valid at dateKd end
// at dateKd; with `duplicate` they are copied into the version that begins at dateNd.
void SetDateOverForZuvo(TableDataSession& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate);

// SetDateOverForRecords: the same for one table ("T" or "IPI0.T"); nothing for
// I_STEPR, I_QUAL, I_V_DEF and names that are no table of the database.
void SetDateOverForRecords(TableDataSession& s, int zuvoId, TDateTime dateKd, TDateTime dateNd, bool duplicate,
                           const QString& tableName);

// DuplicateData: the structure's rows of the version before dateNd copied into the
// version that begins at dateNd (its structure row must exist, except for IPI0.I_ZUVO
// itself, which gets a new key).
void DuplicateData(TableDataSession& s, const QString& tableName, int zuvoId, TDateTime dateNd);

// DeleteNotMatchingRecords: the version's rows of tables linked to other kinds but not
// to the structure's own kind (valid at dateNd; 31.12.1899 stands for the session's date).
void DeleteNotMatchingRecords(TableDataSession& s, int zuvoId, const Variant& versionKey, TDateTime dateNd);
// DeleteNotMatchingDefects: the version's defects whose element is not in its element
// tree (`tree`: the rebuilt tree, [0..3, 0..m] of name, code, N_DET, ID_PUT).
void DeleteNotMatchingDefects(TableDataSession& s, int zuvoId, const Variant& versionKey, const Variant& tree);
// DeleteNotMatchingVolumes: the current version's material volumes of elements it no
// longer has.
void DeleteNotMatchingVolumes(TableDataSession& s, int zuvoId, const Variant& versionKey);

// DeleteCards: the structure versions of the rows (I_ZUVO, H_I_ZUVO) with every row of
// theirs in every table of the register (children first), each deletion announced by
// `deleted(id)` (the event of the deleted structure) inside the same transaction.
void DeleteCards(TableDataSession& s, const Variant& zuvo, const std::function<void(int zuvoId)>& deleted);

// The rows of one structure version in every table of the register but IPI0.I_ZUVO
// itself, the referring ones first.
void DeleteVersionRows(TableDataSession& s, int zuvoId, const Variant& versionKey);

// InsertThisDefect: the defect sourceDefect of sourceZuvo, with the latest entry of each
// of its qualities and steps, as the next defect of zuvoId's current version on element
// nEl and track nPut. Nothing when the source defect does not exist.
void InsertThisDefect(TableDataSession& s, int zuvoId, int nEl, int nPut, int sourceZuvo, int sourceDefect);
