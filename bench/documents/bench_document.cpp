// A document ("Перечень") of 10,000 structures through the whole pipeline, as a session runs it: the
// request (RequestDocument), the job in its own thread (the selection written in
// batches, the statement of the test document kind read and its sheet filled, the
// record set packed and compressed), the result taken and its sheet converted to an
// .xls workbook; next to the engine itself reading the same rows with its own C
// interface in the same run. Also the compressed size of the record set.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// pipeline next to libpq reading the same rows.
#include "common/bench_host.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "core/process/error_report.h"
#include "core/schema/schema_install.h"
#include "documents/common/doc_convert.h"
#include "documents/common/document_jobs.h"
#include "documents/support/sheet_test_module.h"
#include "platform/compress.h"
#include "remote/document_kinds.h"
#include "support/structure_builder.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kStructures = 10000;
// The rows both sides read: the structures current on the session's date (15.03.2024).
const char* kRawSql = "SELECT N_ZUVO, I_ZUVO FROM %1I_ZUVO WHERE DATE_ND <= '2024-03-15' AND DATE_KD > "
                      "'2024-03-15' ORDER BY I_ZUVO";

// A database with the schema and 10,000 current structures, and a session on it.
struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<BenchHost> host;
    SessionErrors errors;
    std::unique_ptr<DocumentJobs> jobs;
    Variant ids;
    ConnectionParams params;

    Fixture() : Fixture(sqliteParams()) { }
    explicit Fixture(const ConnectionParams& p) : params(p)
    {
        if (params.engine == DbEngine::SQLite)
            params.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(params);
        InstallSchema(conn);
        std::vector<int> list;
        conn.beginTransaction();
        for (int i = 0; i < kStructures; ++i) {
            const int id = 500001 + i;
            zuvo_test::addStructure(conn, {id});
            list.push_back(id);
        }
        conn.commit();
        ids = zuvo_test::structureArray(list);
        host = std::make_unique<BenchHost>(conn);
        jobs = std::make_unique<DocumentJobs>(*host, documentKindRegistry(), errors,
                                              [](const std::exception&, const QString&, const QString&) {});
    }

    static ConnectionParams sqliteParams() { return ConnectionParams(); }

    // The request, polled as a client polls until the job has ended; the result read once.
    Variant request()
    {
        jobs->RequestDocument(QStringLiteral("Перечень"), ids);
        while (jobs->ThreadProgress() != DocumentJobs::kIdle)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return jobs->TakeThreadResult();
    }
};

std::map<std::string, double> g_figures;

// The pipeline once: request, job, record set, workbook. False when a step failed.
bool pipeline(Fixture& f, const std::string& engine)
{
    const uint64_t prepared = f.conn.statementsPrepared(), sent = f.conn.statementsSent();
    const Variant result = f.request();
    g_figures[engine + " prepared"] = double(f.conn.statementsPrepared() - prepared);
    g_figures[engine + " statements"] = double(f.conn.statementsSent() - sent);
    if (!result.isByteArray())
        return false;
    const TDocConversion xls = ConvertDocument(result, dfExcelWorkbook);
    if (xls.result != crOk || xls.elements.size() != 1)
        return false;
    benchmark::DoNotOptimize(xls.elements[0].data.data());
    g_figures[engine + " compressed"] = double(result.toBytes().size());
    g_figures[engine + " plain"] = double(bzipUnpack(result.toBytes()).size());
    g_figures[engine + " workbook"] = double(xls.elements[0].data.size());
    return true;
}

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The PostgreSQL database of the run; no fixture when there is no server.
using PgFixture = zuvo_bench::PgFixtureOf<Fixture>;

PgFixture& pgFixture()
{
    static PgFixture f("document");
    return f;
}

void BM_DocumentPipeline(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        if (!pipeline(f, "SQLite"))
            state.SkipWithError("the document was not built and converted");
    state.SetItemsProcessed(state.iterations() * kStructures);
}

// The same rows read by SQLite's C interface: each value taken as its type.
void BM_RawSqliteRead(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2((f.params.dataDir + QStringLiteral("/IPI0.sqlite")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QString::fromLatin1(kRawSql).arg(QString()).toUtf8().constData(), -1, &st, nullptr);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_bytes(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
            ++rows;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows != kStructures)
        state.SkipWithError("the engine read another number of rows");
    state.SetItemsProcessed(state.iterations() * kStructures);
}

void BM_DocumentPipeline_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!f) {
        state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
        return;
    }
    for (auto _ : state)
        if (!pipeline(*f, "PostgreSQL"))
            state.SkipWithError("the document was not built and converted");
    state.SetItemsProcessed(state.iterations() * kStructures);
}

// The same rows read by libpq itself, each value taken.
void BM_RawPgRead_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!f) {
        state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
        return;
    }
    zuvo_bench::RawPg raw(f->params.conninfo);
    const std::vector<QByteArray> sql{QString::fromLatin1(kRawSql).arg(QStringLiteral("ipi0.")).toUtf8()};
    for (auto _ : state)
        raw.readTexts(sql);
    if (zuvo_bench::finishPass(state, raw) && raw.rows[0] != kStructures)
        state.SkipWithError("libpq read another number of rows");
    state.SetItemsProcessed(state.iterations() * kStructures);
}

BENCHMARK(BM_DocumentPipeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DocumentPipeline_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRead_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The workbook writer measures fonts: a GUI application, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo_test::RegisterSheetTestModules();
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixture();  // the databases are built outside the timings
        pgFixture();
    });

    std::printf("\n");
    auto ratio = [&](const char* engine, const char* ours, const char* ref, const char* refName) {
        const auto c = zuvo_bench::compare(reporter, ours, ref);
        if (!c)
            return;
        const std::string e = engine;
        std::printf("document of %d structures, %s: pipeline %.1f ms (%.0f statements run, %.0f prepared), %s %.2f "
                    "ms, ratio pipeline/raw %.1f\n",
                    kStructures, engine, c.ours, g_figures[e + " statements"], g_figures[e + " prepared"], refName,
                    c.ref, c.ratio());
        std::printf("  record set %.0f bytes compressed (%.0f plain, %.1f bytes per structure), workbook %.0f "
                    "bytes\n",
                    g_figures[e + " compressed"], g_figures[e + " plain"], g_figures[e + " compressed"] / kStructures,
                    g_figures[e + " workbook"]);
    };
    ratio("SQLite", "BM_DocumentPipeline", "BM_RawSqliteRead", "SQLite C interface");
    ratio("PostgreSQL", "BM_DocumentPipeline_PostgreSQL", "BM_RawPgRead_PostgreSQL", "libpq");
    return 0;
}
