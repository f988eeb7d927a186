#pragma once
// Internal: registers the adapter's db2_* functions on an SQLite connection.
struct sqlite3;
int registerDb2Functions(sqlite3* db);
