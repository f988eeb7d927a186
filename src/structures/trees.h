#pragma once
// The trees a client browses a structure's data by: the passport tables of one
// structure version in the user's order, each with the count of its rows for that
// version (TreeRequest). A tree is a two-dimensional array of texts, rows 0..n-1,
// columns 0..2: caption, table name, information text ("count, link kind"); a caption
// that begins with a tab is one level deeper.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>

class TableDataSession;

// The built-in order of the tables (the default of the text preference
// UXML_TREE_ORDER), one table name per line.
const QStringList& DefaultTreeOrder();

// Whether a table (its TABLE_ID in IPI0.S_NAMES) has validity columns: such a table is
// counted at the current date only.
using VersionedTableTest = std::function<bool(int tableId)>;

// BuildTreeTableList: the tables linked to the kind of structure `zuvoId` (version
// `key`, current at the session's date) in IPI0.CNCT, in the order of the user's
// UXML_TREE_ORDER followed by the tables it does not list; a table with more than one
// row gets one child row per record. The result is [tree rows, K_ZUVO], or Null when
// the structure has no linked table.
Variant BuildTreeTableList(TableDataSession& s, int zuvoId, const Variant& key, const VersionedTableTest& versioned);

// TableTreeRequest: the tables of IPI0.S_NAMES that hold rows of the structures of the
// selection rows `zuvo`, read through a table module: the one registered under
// providerName, or, without a name, a new one registered under a free name. The
// answer is [provider name, tree rows, the module's selection number]; the first row
// is the heading, each table row's information is "0, 500" or "1, 500" (whether the
// selection has rows there). Without `full` the tables without rows are left out.
// Null for a selection that is no array or a name that is no table module's.
Variant TableTreeRequest(TableDataSession& s, const Variant& zuvo, bool full, const QString& providerName,
                         const VersionedTableTest& versioned);

// A version key as the database takes it: the bytes of a byte array, anything else
// as it is.
Variant VersionKeyValue(const Variant& key);
