#pragma once
// Internal: the DB2 catalogue views of the embedded engine (SYSCAT.TABLES, SYSCAT.COLUMNS,
// SYSCAT."REFERENCES") as read-only virtual tables over one copy of the catalogue that
// the connections of the process share.
//
// A connection asks for the catalogue of its schema files at their schema versions as it
// sees them; connections of the same data folder that see the same versions get the same
// copy, built once by the first that asked (the others wait for it). A catalogue read
// inside a transaction may show the transaction's own changes of the schema, so it is
// built for that connection alone and not offered to the others. A copy lives as long as
// a connection uses it.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace sqlite_catalog {

// One value of a catalogue row: NULL, an integer or a UTF-8 text.
struct Cell {
    enum Kind : uint8_t { Null, Int, Text } kind = Null;
    int64_t i = 0;
    QByteArray text;
    static Cell null() { return {}; }
    static Cell integer(int64_t v) { return Cell{Int, v, {}}; }
    static Cell string(const QString& v) { return Cell{Text, 0, v.toUtf8()}; }
};

// The rows of one view in the order they were added, and where each table name's rows are.
struct View {
    std::vector<std::vector<Cell>> rows;
    QHash<QByteArray, std::vector<int>> byTable;  // TABNAME -> row numbers, in order
    void add(std::vector<Cell> row, int tableColumn);
};

struct Catalog {
    std::vector<int64_t> versions;  // the schema version of each schema file it was read at
    View tables, columns, references;
};

// What a connection's virtual tables read: the catalogue its last refresh found.
struct Source {
    std::shared_ptr<const Catalog> current;
};

// Registers the module on the connection and creates the three views in its SYSCAT
// database (an attached database of its own). SQLITE_OK or the engine's error code.
int createViews(sqlite3* db, Source* source);

// The catalogue of the files named by `key` (the data folder and its schemas) at
// `versions`: the shared copy when it is of those versions, otherwise what `build`
// makes, offered to the other connections when `share` is set.
std::shared_ptr<const Catalog> catalogFor(const QString& key, const std::vector<int64_t>& versions, bool share,
                                          const std::function<std::shared_ptr<Catalog>()>& build);

}  // namespace sqlite_catalog
