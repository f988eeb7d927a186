// The score statement ("Ведомость балльных оценок") of 1,000 and of 10,000 demo
// structures at the 15th of March: the module as the document job runs it (the
// selection written, the structure query read, every structure assessed at the end of
// January, February and March through its own assessment queries, the sheet filled row
// by row with its heights fitted, the record written), next to the engine's own C
// interface reading the same rows (the structures with their kind, and for each of the
// three months the defects open at its end) in the same run. The median ratio of paired
// repetitions is printed, with the heap's peak during one statement and during one
// reference read.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "common/heap_peak.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "documents/common/record_set.h"
#include "documents/scores/ball_module.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";
const char* const kMonthEnds[] = {"2024-02-01", "2024-03-01", "2024-04-01"};

// The structures of the selection (the current ones up to id LAST) with their kind,
// then, for one month's end (END), their open defects with the grades the assessment
// reads; SCHEMA. is the schema prefix, TODAY the date of the structures.
const char* const kStructuresSql =
    "SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, Z.LOCATION, S.N_ZUVO, Z.SPC_PUT_ID, Z.N_DIST, "
    "Z.DOR_KOD FROM SCHEMA.I_ZUVO Z, SCHEMA.S_ZUVO S WHERE S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= 'TODAY' AND S.DATE_KD "
    "> 'TODAY' "
    "AND Z.DATE_ND <= 'TODAY' AND Z.DATE_KD > 'TODAY' AND Z.I_ZUVO <= LAST ORDER BY Z.N_ZUVO, Z.I_ZUVO";
const char* const kDefectsSql =
    "SELECT D.I_ZUVO, D.I_DEF, D.KAT, D.KAT_1991, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS, D.PRZ FROM SCHEMA.I_DEF D, "
    "SCHEMA.I_ZUVO Z "
    "WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DATE_ND <= 'TODAY' AND Z.DATE_KD > 'TODAY' AND "
    "Z.I_ZUVO <= LAST AND D.D_OBNAR <= 'END' AND (D.D_REM IS NULL OR D.D_REM > 'END') ORDER BY 1, 2";

std::vector<QByteArray> rawSql(const char* prefix, int lastId)
{
    auto fill = [&](const char* sql, const char* end) {
        return QString::fromLatin1(sql)
            .replace(QStringLiteral("SCHEMA."), QLatin1String(prefix))
            .replace(QStringLiteral("TODAY"), QLatin1String(kToday))
            .replace(QStringLiteral("END"), QLatin1String(end))
            .replace(QStringLiteral("LAST"), QString::number(lastId))
            .toUtf8();
    };
    std::vector<QByteArray> out{fill(kStructuresSql, "")};
    for (const char* end : kMonthEnds)
        out.push_back(fill(kDefectsSql, end));
    return out;
}

std::map<std::string, double> g_peaks;
// Per statement: statements the engine compiled, and statements run (by benchmark and size).
std::map<std::string, std::pair<double, double>> g_statements;

void notePeak(const std::string& name, const zuvo_bench::HeapPeak& peak)
{
    g_peaks[name] = std::max(g_peaks[name], double(peak.bytes()));
}

struct Fixture : zuvo_bench::DemoDatabase {
    std::map<int, zuvo_bench::DemoSelection> selections;  // by size

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        for (int size : {1000, kStructures})
            selections[size] = zuvo_bench::currentStructures(conn, kToday, size);
    }

    // The statement once; its structure rows (those with a score in March).
    int build(int size)
    {
        TDocBallModule m(DocumentContext{&conn, 1, EncodeDate(2024, 3, 15)});
        TDocRecordSet out;
        if (!m.BuildDocument(selections[size].ids, out) || out.RecordCount() != 1)
            return -1;
        // Structure rows have their place over columns 2-5 (headings and the footer span more).
        int rows = 0;
        for (int r = 13; r < m.BallSheet.RowCount(); ++r)
            if (m.BallSheet.GetCell(2, r)->GetWidth() == 4 && !m.BallSheet.GetCellAsString(8, r).isEmpty())
                ++rows;
        return rows;
    }
};

Fixture& sqliteFixture()
{
    static Fixture f{ConnectionParams()};
    return f;
}

using PgFixture = zuvo_bench::PgFixtureOf<Fixture>;

PgFixture& pgFixture()
{
    static PgFixture f("scores");
    return f;
}

std::string nameOf(const char* base, int size)
{
    return std::string(base) + "_" + std::to_string(size);
}

void runStatement(benchmark::State& state, Fixture* f, const char* name)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    const int size = int(state.range(0));
    const uint64_t prepared = f->conn.statementsPrepared(), sent = f->conn.statementsSent();
    for (auto _ : state) {
        const zuvo_bench::HeapPeak peak;
        if (f->build(size) != f->selections[size].count)
            state.SkipWithError("the statement holds another number of structures");
        notePeak(nameOf(name, size), peak);
    }
    auto& counts = g_statements[nameOf(name, size)];
    counts = {double(f->conn.statementsPrepared() - prepared) / double(state.iterations()),
              double(f->conn.statementsSent() - sent) / double(state.iterations())};
    state.counters["prepared"] = counts.first;
    state.counters["statements"] = counts.second;
    state.SetItemsProcessed(state.iterations() * f->selections[size].count);
}

void BM_ScoreStatement(benchmark::State& state)
{
    runStatement(state, &sqliteFixture(), "statement_sqlite");
}

void BM_ScoreStatement_PostgreSQL(benchmark::State& state)
{
    runStatement(state, pgFixture().f.get(), "statement_pg");
}

// The first statement reads the structures.
void BM_RawSqliteRows(benchmark::State& state)
{
    Fixture& f = sqliteFixture();
    const int size = int(state.range(0));
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    raw.prepare(rawSql("", f.selections[size].lastId));
    for (auto _ : state) {
        const zuvo_bench::HeapPeak peak;
        raw.readPrepared();
        notePeak(nameOf("raw_sqlite", size), peak);
    }
    if (zuvo_bench::finishPass(state, raw) && raw.rows[0] != f.selections[size].count)
        state.SkipWithError("the engine read another number of structures");
    state.SetItemsProcessed(state.iterations() * f.selections[size].count);
}

void BM_RawPgRows_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    const int size = int(state.range(0));
    zuvo_bench::RawPg raw(f->params.conninfo);
    const std::vector<QByteArray> sql = rawSql("ipi0.", f->selections[size].lastId);
    for (auto _ : state) {
        const zuvo_bench::HeapPeak peak;
        raw.readTexts(sql);
        notePeak(nameOf("raw_pg", size), peak);
    }
    if (zuvo_bench::finishPass(state, raw) && raw.rows[0] != f->selections[size].count)
        state.SkipWithError("libpq read another number of structures");
    state.SetItemsProcessed(state.iterations() * f->selections[size].count);
}

BENCHMARK(BM_ScoreStatement)->Arg(1000)->Arg(kStructures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRows)->Arg(1000)->Arg(kStructures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ScoreStatement_PostgreSQL)
    ->Arg(1000)
    ->Arg(kStructures)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_RawPgRows_PostgreSQL)
    ->Arg(1000)
    ->Arg(kStructures)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The sheet's row heights are measured in the fonts: a GUI application, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        sqliteFixture();  // the databases are built outside the timings
        pgFixture();
    });
    std::printf("\n");
    auto ratio = [&](const char* engine, const char* ours, const char* ref, const char* refName, const char* oursPeak,
                     const char* refPeak, Fixture* f) {
        for (int size : {1000, kStructures}) {
            const std::string arg = "/" + std::to_string(size);
            const auto c = zuvo_bench::compare(reporter, ours + arg, ref + arg);
            if (!c || !f)
                continue;
            const auto counts = g_statements[nameOf(oursPeak, size)];
            std::printf("score statement of %d demo structures (3 months), %s: statement %.1f ms (heap peak %.1f MB, "
                        "%.0f statements run, %.0f prepared), %s %.2f ms (heap peak %.2f MB, 4 statements), ratio "
                        "statement/raw %.1f\n",
                        f->selections[size].count, engine, c.ours, g_peaks[nameOf(oursPeak, size)] / 1048576.0,
                        counts.second, counts.first, refName, c.ref, g_peaks[nameOf(refPeak, size)] / 1048576.0,
                        c.ratio());
        }
    };
    ratio("SQLite", "BM_ScoreStatement", "BM_RawSqliteRows", "SQLite C interface", "statement_sqlite", "raw_sqlite",
          &sqliteFixture());
    ratio("PostgreSQL", "BM_ScoreStatement_PostgreSQL", "BM_RawPgRows_PostgreSQL", "libpq", "statement_pg", "raw_pg",
          pgFixture().f.get());
    return 0;
}
