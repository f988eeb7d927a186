#pragma once
// The demo data set: a deterministic generator that fills an empty database with a
// register large enough to show every operation and document, and to benchmark:
// railways, their enterprises (distances of track) with a past and a current
// version, the dictionaries the structure data refers to, one administrator of the
// local mode, structures of every kind with current and past versions (DATE_ND,
// DATE_KD, the live one ending 9999-12-31), their 13-byte version keys, their links to
// tracks, bridge-pipe and watercourse rows, and defects with their histories.
//
// The same options give the same rows on every engine (the administrator's password
// hash excepted: its salt is random). All rows are written in one transaction with
// multi-row inserts.
#include <QString>

#include <cstdint>

class Connection;
struct SchemaInstallResult;

struct DemoDataOptions {
    uint64_t seed = 20240101;
    // Number of structures (1..100,000); each has one to three versions.
    int structures = 1000;
    // Number of railways (1..8); each railway holds at most 99,999 structures.
    int railways = 3;
    // The administrator of the local mode (IPI0.I_USERS, level 10, status 30). The
    // password comes from the server's settings; only its salted hash is stored.
    QString adminLogin = QStringLiteral("admin");
    QString adminPassword;
};

struct DemoDataSummary {
    int railways = 0;
    int enterprises = 0;  // rows of IC00.H_PRED (the same in IC01.PH_PRED)
    int structures = 0;   // distinct I_ZUVO
    int versions = 0;     // rows of IPI0.I_ZUVO
    int trackLinks = 0;   // rows of IPI0.I_PUT_ZUVO
    int defects = 0;      // rows of IPI0.I_DEF
};

// Fills the database (whose schema is installed) with the demo data. Raises
// Exception for options out of range or an empty administrator password, and
// EDatabaseError when a statement fails (nothing is kept then).
DemoDataSummary GenerateDemoData(Connection& connection, const DemoDataOptions& options);

// The database holds a register: a railway or a structure row exists.
bool DatabaseHasData(Connection& connection);

// The first start of a server: installs the schema (adding missing tables and columns
// to an existing database; what it did in `installed` when given) and, when the
// database holds no register yet, fills it with the demo data. Returns true when it
// generated data.
bool PrepareDatabase(Connection& connection, const DemoDataOptions& options, SchemaInstallResult* installed = nullptr);

// The 13-byte version key the generator gives version `version` (from 0) of
// structure `id` under `seed`.
QByteArray DemoVersionKey(uint64_t seed, int id, int version);
