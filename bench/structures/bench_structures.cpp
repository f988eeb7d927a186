// The search and the tree of one structure on the demo data set of 100,000 structures
// (SQLite, in a temporary folder):
//   BM_FindCard   - FindCard with a railway, a position range and the pipes left out
//                   (the parameters' packet read, the field names checked, the
//                   statement run, the ids collected), next to BM_RawFind: the SQLite C
//                   interface running the same statement with the same values;
//   BM_TreeRequest - the tree of one bridge (its tables, one count per table), next to
//                   BM_RawTree: the C interface reading the same list and counts, prepared
//                   once. Both are given as calls per second.
#include "common/bench_demo.h"
#include "common/bench_host.h"
#include "common/bench_report.h"
#include "core/data/data_packet.h"
#include "core/data/table_data_session.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "structures/find.h"
#include "structures/trees.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 100000;
const char* const kToday = "2024-03-15";  // BenchHost's current date

// Holds the demo database, the inputs chosen from it and the results passed between benchmarks:
// BM_FindCard leaves its count for BM_RawFind, and BM_TreeRequest leaves its statement figures for
// main. Destruction runs in reverse order of declaration, so the finder, session and host go
// before the connection, and the connection before its folder.
struct Fixture {
    // Per tree of BM_TreeRequest: statements the engine compiled, and statements run.
    double prepared = 0, sent = 0;
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<TableDataSession> session;
    std::unique_ptr<StructureFinder> finder;
    Variant findParams;
    int railway = 0;
    int bridge = 0;
    QByteArray bridgeKey;
    // Ids of the tables that have a DATE_ND column. Both tree benchmarks consult it to decide
    // whether a table's count is limited to the current date.
    std::set<int> versioned;
    std::vector<std::string> treeTables;  // the bridge's tables, as the tree counts them
    // Stays 0 until BM_FindCard has run, which BM_RawFind takes as having nothing to compare with.
    size_t found = 0;

    Fixture()
    {
        ConnectionParams p;
        p.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(p);
        zuvo_bench::fillDemoDatabase(conn, kStructures);
        host = std::make_unique<BenchHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
        finder = std::make_unique<StructureFinder>(*session);

        Query q(conn);
        // Taking the lowest code gives a railway that occurs in the data and is the same choice on
        // every run over the same data.
        q.setSql(QStringLiteral("SELECT MIN(DOR_KOD) FROM IPI0.I_ZUVO"));
        q.open();
        railway = q.field(0).value().toInt();
        q.close();
        // Only the first row is used, the current structure of kind 10 with the lowest id. The
        // demo data has to contain at least one.
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE C_ZUVO = 10 AND DATE_ND <= '%1' AND "
                                "DATE_KD > '%1' ORDER BY I_ZUVO")
                     .arg(QLatin1String(kToday)));
        q.open();
        bridge = q.field(0).value().toInt();
        bridgeKey = q.field(1).value().toBytes();
        q.close();
        // The catalogue is asked which tables have the column, and S_NAMES turns their names into
        // the ids that the tree works with.
        q.setSql(QStringLiteral("SELECT DISTINCT S.TABLE_ID FROM SYSCAT.COLUMNS C, IPI0.S_NAMES S WHERE "
                                "C.COLNAME='DATE_ND' AND C.TABNAME = S.TABLE_NAME"));
        q.open();
        for (; !q.eof(); q.next())
            versioned.insert(q.field(0).value().toInt());
        q.close();

        // DOR_KOD, N_MESTO, K_MESTO; six null conditions; the pipes left out.
        std::vector<PacketField> fields = {makePacketField("DOR_KOD", ftInteger), makePacketField("N_MESTO", ftInteger),
                                           makePacketField("K_MESTO", ftInteger)};
        // These five come between the three search values and the flags, so that G8 to G15 land at
        // positions 8 to 15 of the sixteen fields, counted from 0.
        for (const char* filler : {"PUT", "T_PR", "LOCATION", "GODR", "DAT_EXP"})
            fields.push_back(makePacketField(filler, ftInteger));
        // A width of 5 is just enough for the longer of the two values, "FALSE".
        for (int g = 8; g < 16; ++g)
            fields.push_back(makePacketField(QStringLiteral("G%1").arg(g), ftWideString, 5));
        // Values are added by position, not by name, so the calls below must follow the order of
        // the field list: three numbers, five nulls, eight flags.
        DataPacketWriter w(0, fields);
        w.beginRow();
        w.addValue(railway);
        // The range is in metres along the line, from kilometre 10 to kilometre 60. BM_RawFind
        // binds the same two numbers and has to change with them.
        w.addValue(10000);
        w.addValue(60000);
        for (int i = 0; i < 5; ++i)
            w.addNull();
        // G10 alone is FALSE; it corresponds to the NOT IN list of kinds in BM_RawFind.
        for (int g = 8; g < 16; ++g)
            w.addValue(g == 10 ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
        w.endRow();
        findParams = Variant::fromBytes(w.finish());
    }

    std::string file(const char* schema) const
    {
        return QDir(dir.path() + QStringLiteral("/DATA"))
            .filePath(QLatin1String(schema) + QStringLiteral(".sqlite"))
            .toStdString();
    }

    // A connection of the C interface with the schemas attached under their names.
    sqlite3* openRaw() const
    {
        // The caller owns the handle and closes it after finalizing its statements. The main
        // database is empty and in memory; the data is reached only through the attached schemas.
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        for (const char* schema : {"IPI0", "IC00", "IC01", "ICP0"}) {
            const std::string sql = "ATTACH DATABASE '" + file(schema) + "' AS " + schema;
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        return db;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FindCard(benchmark::State& state)
{
    Fixture& f = fixture();
    size_t n = 0;
    for (auto _ : state) {
        const Variant ids = f.finder->FindCard(f.findParams);
        // The count comes from the array's bounds: 0 and 41 give 42, while 0 and -1 give 0, which
        // is reported as an error below.
        n = size_t(ids.highBound() - ids.lowBound() + 1);
        benchmark::DoNotOptimize(n);
    }
    f.found = n;
    if (n == 0)
        state.SkipWithError("the search found nothing");
    state.counters["found"] = double(n);
}

// The statement FindCard runs, in SQLite's words: the same joins, the date as a
// literal, the values bound.
void BM_RawFind(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = f.openRaw();
    const std::string d = std::string("'") + kToday + "'";
    // The date conditions on PUT and UP stand in the ON clauses, so a structure without a current
    // match is kept with nulls; in the WHERE clause they would drop it. A structure with several
    // current PUT rows yields identical rows, which DISTINCT folds into one. Selecting a PUT
    // column would bring them back and upset the comparison of counts. A position is compared as
    // one number: KM 12, PKT 3, M 45 gives 12345, inside the inclusive range.
    const std::string sql =
        "SELECT DISTINCT ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, DOR.NAME, PRED.NAME, "
        "COALESCE((SELECT S.NAME FROM IC00.H_STAN S WHERE S.STAN_ID=ZUVO.PCHM AND S.DATE_ND <= " +
        d + " AND S.DATE_KD > " + d +
        " AND S.COR_TIP <> 'D'), COALESCE((SELECT UPO.NAME FROM IPI0.UP_OTHER UPO WHERE "
        "UPO.DOR_KOD = ZUVO.DOR_KOD AND UPO.UP_ID = ZUVO.SPCSTANP_KOD), UP.NAME)) AS NAME, ZUVO.I_ZUVO, ZUVO.PCHM AS "
        "STAN_ID FROM IPI0.S_ZUVO S_ZUVO, IC00.DOR DOR, IC01.PH_PRED PRED, IPI0.I_ZUVO ZUVO LEFT OUTER JOIN "
        "IPI0.I_PUT_ZUVO PUT ON (ZUVO.I_ZUVO=PUT.I_ZUVO AND PUT.DATE_ND <= " +
        d + " AND PUT.DATE_KD > " + d +
        ") LEFT OUTER JOIN ICP0.H_UP_PRED UP ON (ZUVO.UP_ID=UP.UP_ID AND ZUVO.PRED_ID=UP.PRED_ID AND "
        "ZUVO.DOR_KOD=UP.DOR_KOD AND UP.DATE_ND <= " +
        d + " AND UP.DATE_KD > " + d +
        ") WHERE ZUVO.C_ZUVO=S_ZUVO.C_ZUVO AND ZUVO.DOR_KOD=DOR.DOR_KOD AND ZUVO.PRED_ID=PRED.PRED_ID AND "
        "PRED.DATE_ND <= " +
        d + " AND PRED.DATE_KD > " + d + " AND PRED.DOR_KOD=DOR.DOR_KOD AND (ZUVO.DATE_ND <= " + d +
        " AND ZUVO.DATE_KD > " + d +
        ") AND ZUVO.DOR_KOD=?1 AND (ZUVO.KM*1000+ZUVO.PKT*100+ZUVO.M)>=?2 AND "
        "(ZUVO.KM*1000+ZUVO.PKT*100+ZUVO.M)<=?3 AND ZUVO.C_ZUVO NOT IN (110, 120, 130, 140, 150, 160)";
    sqlite3_stmt* st = nullptr;
    // With -1 the text is read up to its terminating zero. The error message belongs to the
    // connection, so it is handed over before the close.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, f.railway);
        // Bound as real numbers; SQLite compares them with the integer position by value, so 10000
        // still meets the lower limit.
        sqlite3_bind_double(st, 2, 10000);
        sqlite3_bind_double(st, 3, 60000);
        // Created anew in each iteration, so that collecting the ids is part of the measured time
        // here as it is in FindCard.
        std::vector<int> ids;
        // Columns count from 0, so 8 is ZUVO.I_ZUVO, the ninth in the select list. Adding a column
        // before it shifts this index.
        while (sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(st, 8));
        n = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Guards the comparison: the two times mean something only if both searches find the same
    // number. It relies on BM_FindCard being registered, and so run, first; if that one is
    // filtered out, the check is skipped.
    if (f.found && n != f.found)
        state.SkipWithError("the engine found another number of structures");
}

void BM_TreeRequest(benchmark::State& state)
{
    Fixture& f = fixture();
    const VersionedTableTest versioned = [&f](int id) { return f.versioned.count(id) > 0; };
    const Variant key = Variant::fromBytes(f.bridgeKey);
    int rows = 0;
    // The connection's counters run on from the fixture's own queries, so only the difference over
    // the loop counts: 130 more statements after 10 iterations would be 13.0 per tree. The library
    // may call this function again with more iterations, and the fixture then keeps the figures of
    // the last call.
    const uint64_t prepared = f.conn.statementsPrepared(), sent = f.conn.statementsSent();
    for (auto _ : state) {
        const Variant tree = BuildTreeTableList(*f.session, f.bridge, key, versioned);
        // The first element of the result is a two-dimensional array with its rows in dimension 1,
        // so an upper bound of 6 means 7 rows. A result that is no array counts as 0 and ends in
        // the error below.
        rows = tree.isArray() ? tree.at(0).highBound(1) + 1 : 0;
    }
    if (rows == 0)
        state.SkipWithError("the bridge has no tree");
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = double(rows);
    f.prepared = double(f.conn.statementsPrepared() - prepared) / double(state.iterations());
    f.sent = double(f.conn.statementsSent() - sent) / double(state.iterations());
    state.counters["prepared"] = f.prepared;
    state.counters["statements"] = f.sent;
}

// The tree's statements by the C interface, prepared once: the list of tables, then a
// count per table.
void BM_RawTree(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = f.openRaw();
    const std::string d = std::string("'") + kToday + "'";
    // The code below reads two columns by position: 6 is the table's name and 8 its TABLE_ID. The
    // C_NMD1 = K_ZUVO condition limits the list to the tables linked to this structure's kind.
    const std::string treeSql =
        "SELECT DISTINCT C.CNCT, C.C_NMD2, Z.I_ZUVO, Z.N_ZUVO, S.N_ZUVO AS ZUVO, N.TABLE_DESC AS A_NAMED, "
        "N.TABLE_NAME AS N_NAMED, C.C_NMD1 AS K_ZUVO, N.TABLE_ID FROM IPI0.CNCT C, IPI0.I_ZUVO Z, IPI0.S_ZUVO S, "
        "IPI0.S_NAMES N WHERE Z.I_ZUVO = ?1 AND Z.H_I_ZUVO = ?2 AND Z.DATE_ND <= " +
        d + " AND Z.DATE_KD > " + d + " AND S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= " + d + " AND S.DATE_KD > " + d +
        " AND C.C_NMD1 = S.K_ZUVO AND C.DATE_ND <= " + d + " AND C.DATE_KD > " + d +
        " AND N.TABLE_ID = C.C_NMD2 AND N.DATE_ND <= " + d + " AND N.DATE_KD > " + d +
        " AND UPPER(N.TABLE_NAME) NOT IN ('I_BL', 'I_CXEMA', 'I_FOTO') ORDER BY 2, 1";
    sqlite3_stmt* tree = nullptr;
    sqlite3_prepare_v2(db, treeSql.c_str(), -1, &tree, nullptr);
    // The counts, one statement per table of the bridge's kind.
    std::vector<sqlite3_stmt*> counts;
    // Bound once for the whole benchmark, because sqlite3_reset keeps the bound values.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key.
    sqlite3_bind_int(tree, 1, f.bridge);
    sqlite3_bind_blob(tree, 2, f.bridgeKey.constData(), int(f.bridgeKey.size()), SQLITE_TRANSIENT);
    // This first run of the list is outside the timing and serves only to prepare the counts.
    while (sqlite3_step(tree) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tree, 6));
        // The date condition is added only where the table has the date columns; elsewhere the
        // statement wouldn't compile. A table name can't be a bound parameter, so each table needs
        // its own statement.
        const bool dated = f.versioned.count(sqlite3_column_int(tree, 8)) > 0;
        const std::string sql = "SELECT count(I_ZUVO) AS CNT FROM IPI0." + table + " WHERE I_ZUVO=?1 AND H_I_ZUVO=?2" +
                                (dated ? " AND DATE_ND <= " + d + " AND DATE_KD > " + d : std::string());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        counts.push_back(st);
    }
    int total = 0;
    for (auto _ : state) {
        // The list is read again in each iteration, since a tree request reads it too, but the
        // count statements prepared above are reused.
        sqlite3_reset(tree);
        int tables = 0;
        while (sqlite3_step(tree) == SQLITE_ROW)
            ++tables;
        total = 0;
        for (sqlite3_stmt* st : counts) {
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, f.bridge);
            sqlite3_bind_blob(st, 2, f.bridgeKey.constData(), int(f.bridgeKey.size()), SQLITE_STATIC);
            // A COUNT without GROUP BY gives exactly one row, so a single step is enough; the
            // reset in the next iteration ends the statement.
            if (sqlite3_step(st) == SQLITE_ROW)
                total += sqlite3_column_int(st, 0);
        }
        benchmark::DoNotOptimize(tables);
        benchmark::DoNotOptimize(total);
    }
    for (sqlite3_stmt* st : counts)
        sqlite3_finalize(st);
    sqlite3_finalize(tree);
    sqlite3_close(db);
    // An empty list would leave only the tree statement being timed, so the run is marked as
    // failed.
    if (counts.empty())
        state.SkipWithError("the engine found no tables");
    state.SetItemsProcessed(state.iterations());
}

// The order matters, as BM_RawFind checks itself against the count left by BM_FindCard. The units
// matter too: main prints the search times as milliseconds and converts the tree times from
// microseconds.
BENCHMARK(BM_FindCard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawTree)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixture();  // the demo data set is built outside the timings
    });
    std::printf("\n");
    if (const auto c = zuvo_bench::compare(reporter, "BM_FindCard", "BM_RawFind"))
        std::printf("FindCard over %d structures (%zu found): ours %.2f ms, SQLite C interface %.2f ms, ratio "
                    "ours/engine %.2f\n",
                    kStructures, fixture().found, c.ours, c.ref, c.ratio());
    // Times are in microseconds per call, hence the 1e6: 250 would be 4,000 calls/s. The statement
    // figures come from the fixture, where BM_TreeRequest left them.
    if (const auto c = zuvo_bench::compare(reporter, "BM_TreeRequest", "BM_RawTree"))
        std::printf("TreeRequest of one bridge: ours %.0f calls/s (%.1f statements run, %.1f prepared per call), "
                    "SQLite C interface %.0f calls/s, ratio of times ours/engine %.2f\n",
                    1e6 / c.ours, fixture().sent, fixture().prepared, 1e6 / c.ref, c.ratio());
    return 0;
}
