// A data request of 50,000 current rows of one structure through a provider (the
// statement, the captions, the data packet), next to the SQLite engine itself reading
// the same rows with its C interface in the same run; the packet's bytes per row,
// plain and compressed; and ApplyUpdates of a delta of 1,000 modified rows next to the
// engine running the same 1,000 prepared UPDATE statements in one transaction.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) a data
// request of the structure's one current row, next to libpq running the same
// statement itself: there the cost is the round trips, which are counted per call.
#include "common/bench_host.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "core/data/data_packet.h"
#include "core/data/data_providers.h"
#include "core/data/delta.h"
#include "core/data/table_data_session.h"
#include "platform/compress.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// The builder adds a fifth more rows under the previous key, so the SQLite table holds 50,000 +
// 10,000 = 60,000 rows, and a read that loses the key filter returns too many.
constexpr int kRows = 50000;
// With one row, rows / 5 is 0 in integer division, so the PostgreSQL table gets no measurement of
// the previous key.
constexpr int kPgRows = 1;
// Must not exceed kRows: BM_ApplyUpdates takes this many decoded rows by index, and
// BM_RawSqliteUpdate expects N = 1 to kModified to be current rows.
constexpr int kModified = 1000;
// Thirteen bytes, the width of the CHAR(13) FOR BIT DATA columns. The key lives as long as the
// process, which BM_RawSqliteUpdate relies on when it binds the bytes without a copy.
const QByteArray kKey(13, '\x2A');
const QByteArray kOldKey(13, '\x01');

// The structure's measurements: `rows` current ones and a fifth as many of its
// previous key, with their captions.
struct Fixture {
    // Members are destroyed in reverse order, so the session, the host and the connection are gone
    // before the folder with the database files is removed. Keep dir first, and conn, host and
    // session in this order, as each is built on the one before.
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<TableDataSession> session;
    QString provider;
    // Kept outside the timed loops so that the row count and the sizes can be taken from the last
    // packet after the timing ends.
    QByteArray lastPacket;
    // The number of current rows a request must return; the cases check their result against it.
    int rows = 0;

    // The embedded engine in a temporary folder.
    explicit Fixture(int rowCount)
    {
        ConnectionParams p;
        // file() builds its path from the same folder, so the two must change together.
        p.dataDir = dir.path() + QStringLiteral("/DATA");
        build(p, rowCount);
    }
    // The database `p` names.
    Fixture(const ConnectionParams& p, int rowCount) { build(p, rowCount); }

    // Creates the tables, fills them, and then makes the host, the session and the provider on the
    // finished data. Both constructors end here, so SQLite and PostgreSQL get the same schema and
    // the same row formula.
    void build(const ConnectionParams& p, int rowCount)
    {
        rows = rowCount;
        conn.open(p);
        conn.execute(
            QStringLiteral("CREATE TABLE IPI0.S_NAMES (TABLE_ID INTEGER NOT NULL, TABLE_NAME VARCHAR(64) NOT NULL, "
                           "TABLE_DESC VARCHAR(254), "
                           "FIELD_ID INTEGER NOT NULL, FIELD_NAME VARCHAR(64) NOT NULL, FIELD_DESC VARCHAR(254), "
                           "FIELD_SDESC VARCHAR(64), "
                           "NSI_NAME VARCHAR(64), NSI_FIELD VARCHAR(64), NSI_LOOK VARCHAR(64), SPC_COND VARCHAR(254), "
                           "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (TABLE_ID, FIELD_ID, DATE_ND))"));
        // The key takes in H_I_ZUVO, so one I_ZUVO can have several rows, told apart by their
        // periods; the statements pick the one valid on their date.
        conn.execute(QStringLiteral(
            "CREATE TABLE IPI0.I_ZUVO (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
            "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (I_ZUVO, H_I_ZUVO))"));
        conn.execute(QStringLiteral(
            "CREATE TABLE IPI0.I_MEAS (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, N INTEGER NOT "
            "NULL, "
            "NAME VARCHAR(60), KM DECIMAL(8, 3), VAL DOUBLE, KAT SMALLINT, DATA DATE, PRIM VARCHAR(200), "
            "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND))"));
        const char* captions[][2] = {
            {"N", "№"},           {"NAME", "Наименование"}, {"KM", "Км"},          {"VAL", "Значение"},
            {"KAT", "Категория"}, {"DATA", "Дата"},         {"PRIM", "Примечание"}};
        // Gives FIELD_ID 1 to 7. The ids must differ, because TABLE_ID and DATE_ND are the same in
        // all these rows and the three columns form the primary key.
        int id = 1;
        for (const auto& [field, text] : captions)
            conn.execute(
                QStringLiteral(
                    "INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, FIELD_ID, FIELD_NAME, FIELD_DESC, "
                    "FIELD_SDESC, DATE_ND, DATE_KD) VALUES (9, 'I_MEAS', ?, ?, ?, ?, '1900-01-01', '9999-12-31')"),
                {Variant(id++), Variant(QString::fromLatin1(field)), Variant(QString::fromUtf8(text)),
                 Variant(QString::fromUtf8(text))});
        // The two periods meet at 2024-01-01. The readers test DATE_ND <= date and DATE_KD > date,
        // so on that day just the new key matches, and on 2024-03-15, the date in the raw
        // statements, the subquery yields kKey.
        conn.execute(QStringLiteral("INSERT INTO IPI0.I_ZUVO VALUES (100001, ?, '2000-01-01', '2024-01-01')"),
                     {Variant::fromBytes(kOldKey)});
        conn.execute(QStringLiteral("INSERT INTO IPI0.I_ZUVO VALUES (100001, ?, '2024-01-01', '9999-12-31')"),
                     {Variant::fromBytes(kKey)});
        // BM_RawSqliteUpdate repeats this list in the same order and compares NAME with it; a
        // change here must be made there too.
        const char* names[] = {"Пролетное строение", "Опора", "Мостовое полотно", "Подферменник", "Тротуар"};
        conn.beginTransaction();
        // N runs on through both keys: 1 to 50,000 are current, 50,001 to 60,000 belong to the
        // previous key.
        for (int n = 1; n <= rows + rows / 5; ++n) {
            const bool current = n <= rows;
            // Rows of both keys get the same period, so the dates in I_MEAS do not separate them;
            // H_I_ZUVO does. For n = 1 the row has names[1], KM 1.125, VAL 0.37, KAT 2 and a null
            // PRIM; for n = 4 PRIM is filled. The fraction 0.125 is exact in binary and fits the
            // three decimals of KM, so the raw UPDATE can compare KM for equality.
            conn.execute(
                QStringLiteral("INSERT INTO IPI0.I_MEAS VALUES (100001, ?, ?, ?, ?, ?, ?, '2023-05-17', ?, ?, ?)"),
                {Variant::fromBytes(current ? kKey : kOldKey), Variant(n), Variant(QString::fromUtf8(names[n % 5])),
                 Variant(double(n % 3000) + 0.125), Variant(n * 0.37), Variant(1 + n % 3),
                 n % 4 ? Variant::null() : Variant(QStringLiteral("Трещины в защитном слое бетона")),
                 Variant(QStringLiteral("2024-01-01")), Variant(QStringLiteral("9999-12-31"))});
        }
        conn.commit();
        host = std::make_unique<BenchHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
        // The returned name is what request() and BM_ApplyUpdates use to find the provider in the
        // session.
        provider = ProviderRequest(*session);
    }

    // The schema IPI0 is a file of its own, so the raw cases open it directly and name its tables
    // without the schema. Meaningful for the embedded engine's fixture.
    QString file() const { return dir.path() + QStringLiteral("/DATA/IPI0.sqlite"); }

    // Passes the structure's number and the table name as one array. Element 1 of the result holds
    // the data packet, which the callers unpack.
    Variant request()
    {
        return session->providers().provider(provider).dataRequest(
            Variant::arrayOf({Variant(100001), Variant(QStringLiteral("I_MEAS"))}));
    }
};

// Built on the first call, which main makes before the timings. The SQLite cases share this one
// database; the update cases change VAL in it but leave the number of rows and the other columns
// as they were.
Fixture& fixture()
{
    static Fixture f(kRows);
    return f;
}

// The PostgreSQL database of the run; no fixture when there is no server.
using PgFixture = zuvo_bench::PgFixtureOf<Fixture>;

PgFixture& pgFixture()
{
    static PgFixture f("data_request", kPgRows);
    return f;
}

// Filled by BM_DataRequest and printed by main. If that case did not run, looking up "rows" gives
// 0 and main leaves the packet line out.
std::map<std::string, double> g_figures;

void BM_DataRequest(benchmark::State& state)
{
    Fixture& f = fixture();
    int rows = 0;
    for (auto _ : state) {
        const Variant r = f.request();
        f.lastPacket = r.at(1).toBytes();
        benchmark::DoNotOptimize(f.lastPacket.data());
    }
    // Counting the rows and compressing the packet come after the loop, so neither is part of the
    // measured time.
    rows = int(DataPacketReader(f.lastPacket).rowCount());
    if (rows != f.rows)
        state.SkipWithError("the data request did not return the current rows");
    state.SetItemsProcessed(state.iterations() * rows);
    g_figures["rows"] = rows;
    g_figures["plain"] = double(f.lastPacket.size());
    g_figures["compressed"] = double(bzipPack(f.lastPacket).size());
}

// The same statement through the database layer alone (no packet): the share of the
// packet writing in the data request.
void BM_LayerQueryRead(benchmark::State& state)
{
    Fixture& f = fixture();
    Query q(f.conn);
    q.setEnableBCD(false);
    q.setSql(QStringLiteral("SELECT * FROM IPI0.I_MEAS WHERE I_ZUVO=100001 AND DATE_ND<='2024-03-15' AND "
                            "DATE_KD>'2024-03-15' AND H_I_ZUVO=(SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO=100001 "
                            "AND DATE_ND<='2024-03-15' AND DATE_KD>'2024-03-15')"));
    int rows = 0;
    for (auto _ : state) {
        // Closing first makes the next open() start from a closed query in every iteration.
        q.close();
        q.open();
        rows = q.recordCount();
    }
    // A result of 60,000 would mean that the rows of the previous key came through as well.
    if (rows != kRows)
        state.SkipWithError("the layer read another number of rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same rows read by the engine's own C interface: each value taken as its type.
void BM_RawSqliteRead(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    // A second connection to the fixture's file, opened before the loop so that opening and
    // preparing are not timed.
    sqlite3_open_v2(f.file().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT * FROM I_MEAS WHERE I_ZUVO=100001 AND DATE_ND<='2024-03-15' AND DATE_KD>'2024-03-15' AND "
        "H_I_ZUVO=(SELECT H_I_ZUVO FROM I_ZUVO WHERE I_ZUVO=100001 AND DATE_ND<='2024-03-15' AND "
        "DATE_KD>'2024-03-15')",
        -1, &st, nullptr);
    int rows = 0;
    for (auto _ : state) {
        // Set back for each pass, so that the check after the loop sees the rows of one pass and
        // not a sum.
        rows = 0;
        // A statement that has run to its end must be reset before it is stepped through again.
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                // Asking for the stored type first lets each value be read without a conversion by
                // the engine. Nulls, such as PRIM in three rows of four, reach the default branch.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                case SQLITE_BLOB:
                    benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                    break;
                default: break;
                }
            }
            ++rows;
        }
    }
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows != kRows)
        state.SkipWithError("the engine read another number of rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

// A delta of the first 1,000 rows with VAL changed; each iteration changes it again.
void BM_ApplyUpdates(benchmark::State& state)
{
    Fixture& f = fixture();
    TDataSetProvider& p = f.session->providers().provider(f.provider);
    int round = 0;
    for (auto _ : state) {
        // Reading the rows and building the delta are kept out of the time; what remains is
        // applyUpdates alone.
        state.PauseTiming();
        // The previous iteration changed VAL in the database, so the rows are read again;
        // otherwise the delta would carry outdated old values.
        f.request();
        const DataPacket current = DataPacket::decode(p.data());
        const int val = current.fieldIndex(QStringLiteral("VAL"));
        DeltaBuilder b(current.fields);
        // Each record pairs the full old row with the one changed field. A VAL of 0.37 becomes
        // 1.87 in one iteration and 3.37 in the next, so there is a real change each time.
        for (int i = 0; i < kModified; ++i)
            b.addModified(
                current.rows[size_t(i)].values,
                {{QStringLiteral("VAL"), Variant(current.rows[size_t(i)].values[size_t(val)].toDouble() + 1.5)}});
        const Variant delta = Variant::fromBytes(b.finish());
        ++round;
        state.ResumeTiming();
        int errors = 0;
        const Variant failed = p.applyUpdates(delta, 0, errors);
        if (errors != 0)
            state.SkipWithError("records failed");
        benchmark::DoNotOptimize(failed);
    }
    state.SetItemsProcessed(state.iterations() * kModified);
}

// The engine itself: the same 1,000 where-all UPDATE statements, prepared once, in
// one transaction.
void BM_RawSqliteUpdate(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.file().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The fixture's connection has the same file open; on a lock the engine retries for up to 10
    // seconds before it reports busy.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    // The conditions use the values that build() wrote. VAL is left out because the updates change
    // it, and PRIM because it is null in most rows and "=" does not match a null.
    sqlite3_prepare_v2(
        db,
        "UPDATE I_MEAS SET VAL = VAL + 1.5 WHERE I_ZUVO = ?1 AND H_I_ZUVO = ?2 AND N = ?3 AND NAME = ?4 AND "
        "KM = ?5 AND KAT = ?6 AND DATA = ?7 AND DATE_ND = ?8 AND DATE_KD = ?9",
        -1, &st, nullptr);
    for (auto _ : state) {
        // BEGIN and COMMIT are inside the timed loop, so the cost of one commit per 1,000 updates
        // is counted.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int n = 1; n <= kModified; ++n) {
            const char* names[] = {"Пролетное строение", "Опора", "Мостовое полотно", "Подферменник", "Тротуар"};
            // Parameters cannot be bound again on a statement that has been stepped until it is
            // reset.
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, 100001);
            // SQLITE_STATIC tells the engine not to copy the bytes. That holds for kKey and for
            // the string literals below, which outlive the statement.
            sqlite3_bind_blob(st, 2, kKey.constData(), int(kKey.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 3, n);
            sqlite3_bind_text(st, 4, names[n % 5], -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 5, double(n % 3000) + 0.125);
            sqlite3_bind_int(st, 6, 1 + n % 3);
            sqlite3_bind_text(st, 7, "2023-05-17", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 8, "2024-01-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 9, "9999-12-31", -1, SQLITE_STATIC);
            sqlite3_step(st);
            // All the primary key columns are bound, so at most one row can match; 0 means that
            // these values no longer agree with build().
            if (sqlite3_changes(db) != 1)
                state.SkipWithError("the engine did not find the row");
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kModified);
}

// Statements and round trips per call of the PostgreSQL data request.
std::map<std::string, double> g_pgCounts;

void BM_DataRequest_PostgreSQL(benchmark::State& state)
{
    // Null when there is no server; haveServer must be asked before f is used.
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    f->request();  // the connection learns the tables' columns once
    // Read after the first request, so that its extra statements do not count towards the figures
    // per call.
    const uint64_t statements = f->conn.statementsSent(), trips = f->conn.roundTrips();
    for (auto _ : state) {
        const Variant r = f->request();
        f->lastPacket = r.at(1).toBytes();
        benchmark::DoNotOptimize(f->lastPacket.data());
    }
    if (int(DataPacketReader(f->lastPacket).rowCount()) != f->rows)
        state.SkipWithError("the data request did not return the current row");
    // The connection's counters keep growing, so the difference is divided by the iterations:
    // 2,000 more statements in 1,000 iterations give 2.00. The library may call this function
    // several times to settle the iteration count, and the last run's figures stay.
    g_pgCounts["statements"] = double(f->conn.statementsSent() - statements) / double(state.iterations());
    g_pgCounts["round trips"] = double(f->conn.roundTrips() - trips) / double(state.iterations());
    state.counters["statements"] = g_pgCounts["statements"];
    state.counters["round trips"] = g_pgCounts["round trips"];
}

// The same row read by libpq itself: the data request's statement, each value taken.
void BM_RawPgRead_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    // A connection of its own, opened before the loop, so that connecting is not timed.
    PGconn* raw = PQconnectdb(pgFixture().db.params().conninfo.toUtf8().constData());
    const char* sql =
        "SELECT * FROM ipi0.i_meas WHERE i_zuvo = $1 AND date_nd <= DATE '2024-03-15' AND date_kd > DATE "
        "'2024-03-15' AND h_i_zuvo = (SELECT h_i_zuvo FROM ipi0.i_zuvo WHERE i_zuvo = $1 AND date_nd <= DATE "
        "'2024-03-15' AND date_kd > DATE '2024-03-15')";
    const char* values[] = {"100001"};
    int rows = 0;
    for (auto _ : state) {
        // The one value serves both uses of $1. Null types leave the parameter's type to the
        // server, and the final 0 asks for results as text.
        PGresult* r = PQexecParams(raw, sql, 1, nullptr, values, nullptr, nullptr, 0);
        rows = zuvo_bench::readResult(r);
        PQclear(r);
    }
    PQfinish(raw);
    if (rows != f->rows)
        state.SkipWithError("libpq read another number of rows");
}

// The iteration counts are fixed for the SQLite cases, and real time is used, so that waiting for
// the disk counts too. The function names are also the strings that main passes to compare.
BENCHMARK(BM_DataRequest)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LayerQueryRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RawSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ApplyUpdates)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawSqliteUpdate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// No fixed count here: the library chooses the iterations itself.
BENCHMARK(BM_DataRequest_PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPgRead_PostgreSQL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixture();  // the databases are built outside the timings
        pgFixture();
    });

    // Prints a line when compare finds both results, and nothing otherwise, for example when a
    // filter on the command line left one out.
    auto ratio = [&](const char* what, const char* ours, const char* ref) {
        if (const auto c = zuvo_bench::compare(reporter, ours, ref))
            std::printf("%-34s ours %8.1f ms, SQLite C interface %8.1f ms, ratio ours/engine %.2f\n", what, c.ours,
                        c.ref, c.ratio());
    };
    std::printf("\n");
    ratio("data request of 50,000 rows", "BM_DataRequest", "BM_RawSqliteRead");
    ratio("  of which the layer's query", "BM_LayerQueryRead", "BM_RawSqliteRead");
    ratio("ApplyUpdates of 1,000 modified rows", "BM_ApplyUpdates", "BM_RawSqliteUpdate");
    // Guards the divisions below, as the figures are zero when BM_DataRequest did not run.
    if (g_figures["rows"] > 0)
        std::printf("data packet: %.0f rows, %.1f bytes per row plain, %.1f bytes per row compressed (%.2f:1)\n",
                    g_figures["rows"], g_figures["plain"] / g_figures["rows"],
                    g_figures["compressed"] / g_figures["rows"], g_figures["plain"] / g_figures["compressed"]);
    if (const auto c = zuvo_bench::compare(reporter, "BM_DataRequest_PostgreSQL", "BM_RawPgRead_PostgreSQL"))
        std::printf("data request of 1 row, PostgreSQL: ours %.1f us, libpq %.1f us, ratio ours/libpq %.2f; "
                    "per call %.2f statements, %.2f round trips (libpq 1, 1)\n",
                    c.ours, c.ref, c.ratio(), g_pgCounts["statements"], g_pgCounts["round trips"]);
    return 0;
}
