// The inspection report "Отчет об осмотре 2" of 1,000 demo structures at the 20th of
// June 2025: the module as the document job runs it (the selection written, the
// structures with their defects and steps read, the planned works read, every structure
// assessed and its tracks read, the sheet filled, the three crew totals read, the record
// written), next to the engine's own C interface reading the same rows (the structures
// with their defects and steps, the planned works, the defects the assessment reads,
// the tracks and the open defects of the totals) in the same run. The median ratio of
// paired repetitions is printed, with the statements the report runs.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "documents/acts/report2_module.h"
#include "documents/common/record_set.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 1000;
const char* const kToday = "2025-06-20";

// The rows the report reads, by the same joins: SCHEMA. is the schema prefix.
const char* const kRawSql[] = {
    // The structures with their defects and steps.
    "SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, SZ.N_ZUVO, Z.T_PR, D.I_DEF, SD.N_DEF, SQ.N_QUAL, SS.N_STEPR, "
    "D.MESTO, T.VAL, SS.KAT, SQ.KAT, D.KAT, D.PRZ, D.D_OBNAR, D.D_VYP, D.D_REM, D.N_EL, SE.N_ELEM, D.N_PUT, D.C_ELEM "
    "FROM SCHEMA.I_ZUVO Z LEFT JOIN SCHEMA.S_ZUVO SZ ON SZ.C_ZUVO = Z.C_ZUVO AND SZ.DATE_ND <= 'TODAY' AND "
    "SZ.DATE_KD > 'TODAY' LEFT JOIN SCHEMA.I_DEF D ON D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO AND D.D_OBNAR "
    "<= 'TODAY' LEFT JOIN SCHEMA.S_DEF SD ON SD.C_DEF = D.C_DEF AND SD.DATE_ND <= 'TODAY' AND SD.DATE_KD > 'TODAY' "
    "LEFT JOIN SCHEMA.S_ELEM SE ON SE.C_ELEM = D.C_ELEM AND SE.DATE_ND <= 'TODAY' AND SE.DATE_KD > 'TODAY' LEFT JOIN "
    "SCHEMA.I_QUAL Q ON Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF LEFT JOIN SCHEMA.S_QUAL "
    "SQ ON SQ.C_QUAL = Q.C_QUAL AND SQ.DATE_ND <= 'TODAY' AND SQ.DATE_KD > 'TODAY' LEFT JOIN SCHEMA.I_STEPR T ON "
    "T.I_ZUVO = D.I_ZUVO AND T.H_I_ZUVO = D.H_I_ZUVO AND T.I_DEF = D.I_DEF LEFT JOIN SCHEMA.S_STEPR SS ON SS.C_STEPR = "
    "T.C_STEPR AND SS.DATE_ND <= 'TODAY' AND SS.DATE_KD > 'TODAY' WHERE Z.DATE_ND <= 'TODAY' AND Z.DATE_KD > 'TODAY' "
    "AND Z.I_ZUVO <= LAST ORDER BY Z.N_ZUVO, Z.I_ZUVO, D.I_DEF, T.N, Q.N",
    // The planned works.
    "SELECT W.I_ZUVO, W.I_DEF, SR.N_RWORK, R.VAL FROM SCHEMA.I_ZUVO Z, SCHEMA.I_WORKDEF W, SCHEMA.I_RWORK R, "
    "SCHEMA.S_RWORK SR WHERE Z.DATE_ND <= 'TODAY' AND Z.DATE_KD > 'TODAY' AND Z.I_ZUVO <= LAST AND W.I_ZUVO = Z.I_ZUVO "
    "AND W.H_I_ZUVO = Z.H_I_ZUVO AND W.DATE_ND <= 'TODAY' AND W.DATE_KD > 'TODAY' AND R.I_ZUVO = W.I_ZUVO AND "
    "R.H_I_ZUVO = W.H_I_ZUVO AND R.I_RWORK = W.I_RWORK AND R.DATE_ND <= 'TODAY' AND R.DATE_KD > 'TODAY' AND SR.C_RWORK "
    "= R.C_RWORK AND SR.DATE_ND <= 'TODAY' AND SR.DATE_KD > 'TODAY' ORDER BY 1, 2, 3",
    // The defects the assessment reads, and the tracks.
    "SELECT D.I_ZUVO, D.I_DEF, D.KAT, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS, D.PRZ FROM SCHEMA.I_DEF D, SCHEMA.I_ZUVO Z "
    "WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DATE_ND <= 'TODAY' AND Z.DATE_KD > 'TODAY' AND "
    "Z.I_ZUVO <= LAST AND D.D_OBNAR <= 'TODAY' AND (D.D_REM IS NULL OR D.D_REM > 'TODAY') ORDER BY 1, 2",
    "SELECT P.I_ZUVO, GL.NOM, P.PUTGL_ID FROM SCHEMA.I_PUT_ZUVO P LEFT JOIN ICO1.PH_PUTGL GL ON GL.PUTGL_ID = "
    "P.PUTGL_ID WHERE P.DATE_ND <= 'TODAY' AND P.DATE_KD > 'TODAY' AND P.I_ZUVO <= LAST ORDER BY 1",
};

std::vector<QByteArray> rawSql(const char* prefix, const char* dictionaries, int lastId)
{
    std::vector<QByteArray> out;
    for (const char* sql : kRawSql)
        out.push_back(QString::fromLatin1(sql)
                          .replace(QStringLiteral("SCHEMA."), QLatin1String(prefix))
                          .replace(QStringLiteral("ICO1."), QLatin1String(dictionaries))
                          .replace(QStringLiteral("TODAY"), QLatin1String(kToday))
                          .replace(QStringLiteral("LAST"), QString::number(lastId))
                          .toUtf8());
    return out;
}

std::map<std::string, std::pair<double, double>> g_statements;  // prepared, run per report

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int lastId = 0;
    int count = 0;

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        const zuvo_bench::DemoSelection s = zuvo_bench::currentStructures(conn, kToday);
        ids = s.ids;
        count = s.count;
        lastId = s.lastId;
    }

    // The report once; false when it did not make its record.
    bool build()
    {
        TReport2DataModule m(DocumentContext{&conn, 1, EncodeDate(2025, 6, 20)});
        TDocRecordSet out;
        return m.BuildDocument(ids, out) && out.RecordCount() == 1;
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
    static PgFixture f("reports");
    return f;
}

void runReport(benchmark::State& state, Fixture* f, const char* name)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    const uint64_t prepared = f->conn.statementsPrepared(), sent = f->conn.statementsSent();
    for (auto _ : state)
        if (!f->build())
            state.SkipWithError("the report made no record");
    g_statements[name] = {double(f->conn.statementsPrepared() - prepared) / double(state.iterations()),
                          double(f->conn.statementsSent() - sent) / double(state.iterations())};
    state.counters["prepared"] = g_statements[name].first;
    state.counters["statements"] = g_statements[name].second;
    state.SetItemsProcessed(state.iterations() * f->count);
}

void BM_Report2(benchmark::State& state)
{
    runReport(state, &sqliteFixture(), "sqlite");
}

void BM_Report2_PostgreSQL(benchmark::State& state)
{
    runReport(state, pgFixture().f.get(), "pg");
}

void BM_RawSqliteRows(benchmark::State& state)
{
    Fixture& f = sqliteFixture();
    zuvo_bench::RawSqlite raw =
        zuvo_bench::RawSqlite::attached(f.params.dataDir, {QStringLiteral("IPI0"), QStringLiteral("IC01")});
    raw.prepare(rawSql("IPI0.", "IC01.", f.lastId));
    for (auto _ : state)
        raw.readPrepared();
    if (zuvo_bench::finishPass(state, raw) && raw.total() < f.count)
        state.SkipWithError("the engine read fewer rows than structures");
    state.SetItemsProcessed(state.iterations() * f.count);
}

void BM_RawPgRows_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo);
    const std::vector<QByteArray> sql = rawSql("ipi0.", "ic01.", f->lastId);
    for (auto _ : state)
        raw.readTexts(sql);
    if (zuvo_bench::finishPass(state, raw) && raw.total() < f->count)
        state.SkipWithError("libpq read fewer rows than structures");
    state.SetItemsProcessed(state.iterations() * f->count);
}

BENCHMARK(BM_Report2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Report2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRows_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
    auto ratio = [&](const char* engine, const char* ours, const char* ref, const char* refName, const char* key,
                     Fixture* f) {
        const auto c = zuvo_bench::compare(reporter, ours, ref);
        if (!c || !f)
            return;
        const auto counts = g_statements[key];
        std::printf(
            "Отчет об осмотре 2 of %d demo structures, %s: report %.1f ms (%.0f statements run, %.0f prepared), "
            "%s %.2f ms (%zu statements), ratio report/raw %.1f\n",
            f->count, engine, c.ours, counts.second, counts.first, refName, c.ref, std::size(kRawSql), c.ratio());
    };
    ratio("SQLite", "BM_Report2", "BM_RawSqliteRows", "SQLite C interface", "sqlite", &sqliteFixture());
    ratio("PostgreSQL", "BM_Report2_PostgreSQL", "BM_RawPgRows_PostgreSQL", "libpq", "pg", pgFixture().f.get());
    return 0;
}
