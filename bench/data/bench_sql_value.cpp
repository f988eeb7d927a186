// A single value (GetSQLValue with one parameter) and a one-row provider request
// (QueryExecute: the statement, its fields and the data packet) on PostgreSQL, next
// to libpq running the same statement itself in the same run. The server is named
// by ZUVO_BENCH_PG or ZUVO_TEST_PG; without one every case is skipped.
//
// Each case also counts the statements it sends and the round trips it waits for
// per call (libpq alone: one of each). The "KeyAtOpen" case repeats GetSQLValue and
// then asks the catalogue for the table's key, as every read-only open of a single
// table did before key columns were looked up only when a row is written back: its
// time is the cost that was removed.
#include "common/bench_host.h"
#include "common/bench_pg.h"
#include "common/bench_report.h"
#include "core/data/queries.h"
#include "core/data/table_data_session.h"
#include "platform/db/connection.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 1000;
const QString kValueSql = QStringLiteral("SELECT N_KIND FROM IPI0.S_KIND WHERE C_KIND = :C");
const QString kRowSql = QStringLiteral("SELECT * FROM IPI0.S_KIND WHERE C_KIND = :C");
const char* kRawValueSql = "SELECT n_kind FROM ipi0.s_kind WHERE c_kind = $1";

struct Fixture {
    zuvo_bench::PgBenchDatabase db{"sql_value"};
    Connection conn;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<TableDataSession> session;

    Fixture()
    {
        if (!db.ok())
            return;
        conn.open(db.params());
        conn.execute(
            QStringLiteral("CREATE TABLE IPI0.S_KIND (C_KIND INTEGER NOT NULL PRIMARY KEY, N_KIND VARCHAR(64), "
                           "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL)"));
        // Filled through libpq itself: the setup is not what is measured.
        PGconn* raw = PQconnectdb(db.params().conninfo.toUtf8().constData());
        PQclear(PQexec(raw, QStringLiteral("INSERT INTO ipi0.s_kind SELECT i, 'Вид сооружения ' || i, DATE "
                                           "'2000-01-01', DATE '9999-12-31' FROM generate_series(1, %1) AS i; "
                                           "ANALYZE ipi0.s_kind")
                                .arg(kRows)
                                .toUtf8()
                                .constData()));
        PQfinish(raw);
        host = std::make_unique<BenchHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

Variant keyPair(int c)
{
    return Variant::arrayOf({Variant(int(ftInteger)), Variant(c)});
}

// Statements and round trips per call of each case, printed after the timings.
struct PerCall {
    double statements = 0;
    double roundTrips = 0;
};
std::map<std::string, PerCall>& perCall()
{
    static std::map<std::string, PerCall> m;
    return m;
}

template <typename Call> void runCase(benchmark::State& state, const char* name, Call&& call)
{
    Fixture& f = fixture();
    if (!zuvo_bench::haveServer(state, f.session.get()))
        return;
    call(f, 1);  // the connection learns the table's columns once
    const uint64_t before = f.conn.statementsSent(), tripsBefore = f.conn.roundTrips();
    int c = 0;
    for (auto _ : state)
        call(f, 1 + (c++ % kRows));
    PerCall n;
    n.statements = double(f.conn.statementsSent() - before) / double(state.iterations());
    n.roundTrips = double(f.conn.roundTrips() - tripsBefore) / double(state.iterations());
    state.counters["statements"] = n.statements;
    state.counters["round trips"] = n.roundTrips;
    perCall()[name] = n;
}

void BM_SqlValue_PostgreSQL(benchmark::State& state)
{
    runCase(state, "GetSQLValue",
            [](Fixture& f, int c) { benchmark::DoNotOptimize(GetSQLValueParams(*f.session, kValueSql, keyPair(c))); });
}

void BM_SqlValueKeyAtOpen_PostgreSQL(benchmark::State& state)
{
    runCase(state, "GetSQLValue with the key asked at open", [](Fixture& f, int c) {
        benchmark::DoNotOptimize(GetSQLValueParams(*f.session, kValueSql, keyPair(c)));
        benchmark::DoNotOptimize(f.conn.primaryKey(QStringLiteral("IPI0"), QStringLiteral("S_KIND")));
    });
}

void BM_RowRequest_PostgreSQL(benchmark::State& state)
{
    runCase(state, "one-row QueryExecute",
            [](Fixture& f, int c) { benchmark::DoNotOptimize(QueryExecute(*f.session, kRowSql, keyPair(c))); });
}

void BM_Raw_PostgreSQL(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!zuvo_bench::haveServer(state, f.session.get()))
        return;
    PGconn* raw = PQconnectdb(f.db.params().conninfo.toUtf8().constData());
    int c = 0;
    for (auto _ : state) {
        const QByteArray key = QByteArray::number(1 + (c++ % kRows));
        const char* values[] = {key.constData()};
        PGresult* r = PQexecParams(raw, kRawValueSql, 1, nullptr, values, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, 0, 0)));
        PQclear(r);
    }
    PQfinish(raw);
    state.counters["statements"] = 1;
    state.counters["round trips"] = 1;
}

BENCHMARK(BM_SqlValue_PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlValueKeyAtOpen_PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowRequest_PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_PostgreSQL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] { fixture(); });  // the table is filled outside the timings

    auto ratio = [&](const char* what, const char* ours) {
        if (const auto c = zuvo_bench::compare(reporter, ours, "BM_Raw_PostgreSQL"))
            std::printf("%-52s ours %.1f us, libpq %.1f us, ratio ours/libpq %.2f\n", what, c.ours, c.ref, c.ratio());
    };
    std::printf("\n");
    ratio("GetSQLValue, PostgreSQL:", "BM_SqlValue_PostgreSQL");
    ratio("GetSQLValue with the key asked at open (before):", "BM_SqlValueKeyAtOpen_PostgreSQL");
    ratio("one-row QueryExecute, PostgreSQL:", "BM_RowRequest_PostgreSQL");
    for (const auto& [name, n] : perCall())
        std::printf("per call, %-40s %.2f statements, %.2f round trips (libpq 1, 1)\n", (name + ":").c_str(),
                    n.statements, n.roundTrips);
    return 0;
}
