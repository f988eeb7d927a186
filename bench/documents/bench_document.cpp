// Documents of 10,000 structures through the whole pipeline, as a session runs them:
// the request (RequestDocument), the job in its own thread (the selection written in
// batches, the statement read and its sheet filled, the record set packed and
// compressed) and the result taken; each next to the engine itself reading the same
// rows with its own C interface in the same run.
//
// - "Перечень", the register's statement (TListDataModule), over every structure
//   current on 15.03.2024 of the 10,000-structure demo set: the union of the nine kind
//   tables with the structure's kind, railway, workshop and inventory number. The
//   reference reads the same rows in the engine's own SQL, alone and followed by bzip2
//   -9 of the document's packet on one core. It runs twice: its record set compressed
//   on the built-in number of threads, and on the job's thread alone (PackThreads 1, as
//   before the compression was split).
// - The test document kind of the tests (a statement of number and id of each current
//   structure), standing in for "Перечень" while it runs, over 10,000 structures of
//   their structure rows alone: the pipeline's own cost with a statement of two columns
//   and a sheet of two cells a row; its result is also converted to an .xls workbook.
//   The reference reads number and id of the same structures.
//
// The statements each document runs (sent to the engine) and prepares (compiled) are
// counted by the connection and printed beside its time.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "core/schema/schema_install.h"
#include "documents/common/doc_convert.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_module.h"
#include "documents/support/sheet_test_module.h"
#include "platform/compress.h"
#include "platform/datetime.h"
#include "support/structure_builder.h"
#include "xlsheet/xlsheet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";

// The rows the test kind reads: the structures current on the session's date.
const char* const kTestKindSql[] = {"SELECT N_ZUVO, I_ZUVO FROM %1I_ZUVO WHERE DATE_ND <= '%2' AND DATE_KD > '%2' "
                                    "ORDER BY I_ZUVO"};

// The rows "Перечень" reads, in the engine's own SQL: for each kind table the current
// structures with a current row of it, their kind's name, railway, workshop and
// inventory number; by padded card number, then id (the user's first sort order). %1
// and %2 are the tables of the structure kind and its scheme, length and height.
const char* const kRegisterBranch =
    "SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, S.N_ZUVO, %2, Z.DAT_EXP, Z.LOCATION, K.DATE_ND, K.DATE_KD, "
    "Z.H_I_ZUVO, SUBSTR('0000000' || Z.N_ZUVO, LENGTH(Z.N_ZUVO) + 1, 7), INV.INV_NUM, P.SNAME2, Z.N_DIST, Z.DOR_KOD, "
    "D.NAME, INV.INV_NUM_S FROM IPI0.I_ZUVO Z JOIN %1 K ON K.I_ZUVO = Z.I_ZUVO AND K.H_I_ZUVO = Z.H_I_ZUVO AND "
    "K.DATE_ND <= '@' AND K.DATE_KD > '@' JOIN IPI0.S_ZUVO S ON S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= '@' AND "
    "S.DATE_KD > '@' JOIN IC00.DOR D ON D.DOR_KOD = Z.DOR_KOD LEFT JOIN ICP0.H_PODR P ON P.PODR_ID = Z.R_OTS AND "
    "P.ID_TYPE = 502270 AND P.ID_VD = 503770 AND P.BOOL_DEL = 0 AND P.DATE_ND <= '@' AND P.DATE_KD > '@' LEFT JOIN "
    "IPI0.I_INV_ZUVO INV ON INV.I_ZUVO = Z.I_ZUVO AND INV.H_I_ZUVO = Z.H_I_ZUVO AND INV.DATE_ND <= '@' AND "
    "INV.DATE_KD > '@' WHERE Z.DATE_ND <= '@' AND Z.DATE_KD > '@'";

QByteArray registerSql()
{
    const struct {
        const char* table;
        const char* columns;  // scheme, length, height
    } kinds[] = {
        {"IPI0.I_GDP", "K.CHEMA, K.DLINA_P, K.HPR"},  {"IPI0.I_ADP", "K.CXEMA, K.L_POL, K.H_M"},
        {"IPI0.I_AQUED", "K.CXEMA, K.L_POL, K.H_M"},  {"IPI0.I_MOSTTR", "K.SX, K.L_TR, NULL"},
        {"IPI0.I_PEM", "K.CHEMA, K.DLINA_P, K.H_NK"}, {"IPI0.I_POD_ST", "NULL, K.DL, NULL"},
        {"IPI0.I_PTT", "K.SX, K.LP, NULL"},           {"IPI0.I_TONEL", "NULL, K.L_P, NULL"},
        {"IPI0.I_TRUBA", "K.SX, K.L_TR, K.H_NAS"},
    };
    QStringList branches;
    for (const auto& k : kinds)
        branches << QString::fromLatin1(kRegisterBranch)
                        .arg(QLatin1String(k.table), QLatin1String(k.columns))
                        .replace(QLatin1Char('@'), QLatin1String(kToday));
    return (branches.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 16, 1")).toUtf8();
}

// A session on a database, with the selection of every structure current today.
struct Session {
    QTemporaryDir dir;
    Connection conn;
    ConnectionParams params;
    std::unique_ptr<zuvo_bench::JobSession> jobs;
    Variant ids;

    explicit Session(const ConnectionParams& p) : params(p)
    {
        if (params.engine == DbEngine::SQLite)
            params.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(params);
    }

    void start()
    {
        ids = zuvo_bench::currentStructures(conn, kToday).ids;
        jobs = std::make_unique<zuvo_bench::JobSession>(conn);
    }

    // The request, polled as a client polls until the job has ended; the result read once.
    Variant request(const QString& name) { return jobs->request(name, ids); }
};

// The demo register of 10,000 structures.
struct RegisterFixture : Session {
    int structures = 0;  // rows of the statement: the selection's structures with a current kind row
    QByteArray packet;   // the record set the job packs

    explicit RegisterFixture(const ConnectionParams& p) : Session(p)
    {
        zuvo_bench::fillDemoDatabase(conn, kStructures);
        start();
    }
};

// 10,000 current structures of their structure rows alone.
struct TestKindFixture : Session {
    explicit TestKindFixture(const ConnectionParams& p) : Session(p)
    {
        InstallSchema(conn);
        std::vector<int> list;
        conn.beginTransaction();
        for (int i = 0; i < kStructures; ++i) {
            const int id = 500001 + i;
            zuvo_test::addStructure(conn, {id});
            list.push_back(id);
        }
        conn.commit();
        start();
    }
};

std::map<std::string, double> g_figures;

// The document once as a session's job builds it, its statements counted under `key`.
Variant build(Session& s, const QString& name, const std::string& key)
{
    const Variant result = s.request(name);
    g_figures[key + " prepared"] = double(s.jobs->prepared);
    g_figures[key + " statements"] = double(s.jobs->statements);
    if (result.isByteArray())
        g_figures[key + " compressed"] = double(result.toBytes().size());
    return result;
}

// The structure rows of the register's sheet in a job's result (numbered "1 ", "2 ",
// ...: the cell of column 1 ends in a blank and starts with a digit); -1 when the
// result holds no such sheet.
int registerRows(const Variant& result, const std::string& key)
{
    if (!result.isByteArray())
        return -1;
    const QByteArray packet = zuvo_bench::packetOf(result);
    g_figures[key + " plain"] = double(packet.size());
    if (TDocRecordSet::FromPacket(packet).RecordCount() != 1)
        return -1;
    const std::unique_ptr<TXLSheet> sheet = zuvo_bench::sheetOf(packet);
    if (!sheet)
        return -1;
    int rows = 0;
    for (int r = 5; r < sheet->RowCount(); ++r) {
        const QString first = sheet->GetCellAsString(1, r);
        rows += !first.isEmpty() && first.front().isDigit() && first.endsWith(u' ') ? 1 : 0;
    }
    return rows;
}

// The test kind once, converted to a workbook. False when a step failed.
bool testKindPipeline(TestKindFixture& f, const std::string& engine)
{
    // The test kind stands in for "Перечень" for this request only.
    zuvo_test::RegisterSheetTestModules();
    const Variant result = build(f, QStringLiteral("Перечень"), engine + " test kind");
    zuvo_test::UnregisterSheetTestModules();
    if (!result.isByteArray())
        return false;
    const TDocConversion xls = ConvertDocument(result, dfExcelWorkbook);
    if (xls.result != crOk || xls.elements.size() != 1)
        return false;
    benchmark::DoNotOptimize(xls.elements[0].data.data());
    g_figures[engine + " test kind plain"] = double(bzipUnpack(result.toBytes()).size());
    g_figures[engine + " test kind workbook"] = double(xls.elements[0].data.size());
    return true;
}

RegisterFixture& registerFixture()
{
    static RegisterFixture f{ConnectionParams()};
    return f;
}

TestKindFixture& testKindFixture()
{
    static TestKindFixture f{ConnectionParams()};
    return f;
}

// The PostgreSQL databases of the run; no fixture when there is no server.
zuvo_bench::PgFixtureOf<RegisterFixture>& pgRegisterFixture()
{
    static zuvo_bench::PgFixtureOf<RegisterFixture> f("register");
    return f;
}

zuvo_bench::PgFixtureOf<TestKindFixture>& pgTestKindFixture()
{
    static zuvo_bench::PgFixtureOf<TestKindFixture> f("document");
    return f;
}

// `threads`: the record set's packing on the built-in number of threads (0) or on the
// job's thread alone (1, as before the packing was split).
void runRegister(benchmark::State& state, RegisterFixture* f, const std::string& engine, int threads = 0)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    const std::string key = engine + (threads == 1 ? " register, one thread" : " register");
    setPackThreads(threads);
    Variant result;
    for (auto _ : state)
        result = build(*f, QStringLiteral("Перечень"), key);
    setPackThreads(0);
    // Checked after the timing: the sheet holds a row for every structure the raw SQL reads.
    const int rows = registerRows(result, key);
    if (rows != f->structures || rows <= 0)
        state.SkipWithError("the register holds another number of structures than the engine reads");
    state.counters["rows"] = rows;
    state.counters["statements"] = g_figures[key + " statements"];
    state.counters["prepared"] = g_figures[key + " prepared"];
    state.SetItemsProcessed(state.iterations() * f->structures);
}

void runTestKind(benchmark::State& state, TestKindFixture* f, const std::string& engine)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    for (auto _ : state)
        if (!testKindPipeline(*f, engine))
            state.SkipWithError("the document was not built and converted");
    state.SetItemsProcessed(state.iterations() * kStructures);
}

// The module alone, as the job runs it (the selection written, the statement read, the
// sheet filled and stored into its record), without the job's thread and the record
// set's packing: what of the document's time is the module's.
void runRegisterModule(benchmark::State& state, RegisterFixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    for (auto _ : state) {
        TListDataModule m(DocumentContext{&f->conn, 1, EncodeDate(2024, 3, 15)});
        TDocRecordSet out;
        if (!m.BuildDocument(f->ids, out) || out.RecordCount() != 1)
            state.SkipWithError("the register was not built");
    }
    state.SetItemsProcessed(state.iterations() * f->structures);
}

void BM_RegisterModule(benchmark::State& state)
{
    runRegisterModule(state, &registerFixture());
}

void BM_RegisterModule_PostgreSQL(benchmark::State& state)
{
    runRegisterModule(state, pgRegisterFixture().f.get());
}

void BM_RegisterPipeline(benchmark::State& state)
{
    runRegister(state, &registerFixture(), "SQLite");
}

void BM_RegisterPipeline_PostgreSQL(benchmark::State& state)
{
    runRegister(state, pgRegisterFixture().f.get(), "PostgreSQL");
}

void BM_RegisterPipelineOneThread(benchmark::State& state)
{
    runRegister(state, &registerFixture(), "SQLite", 1);
}

void BM_RegisterPipelineOneThread_PostgreSQL(benchmark::State& state)
{
    runRegister(state, pgRegisterFixture().f.get(), "PostgreSQL", 1);
}

// The register's rows read by SQLite's C interface on the schema files attached as the
// server attaches them, prepared once; with `packet` followed by bzip2 -9 of the
// document's packet.
void registerRawSqlite(benchmark::State& state, bool packet)
{
    RegisterFixture& f = registerFixture();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::attached(
        f.params.dataDir, {QStringLiteral("IPI0"), QStringLiteral("ICP0"), QStringLiteral("IC00")});
    raw.prepare({registerSql()});
    zuvo_bench::referenceLoop(
        state, raw, packet ? &f.packet : nullptr,
        [&f](const zuvo_bench::RawPass& r) {
            return r.rows[0] == f.structures ? nullptr
                                             : "the engine read another number of structures than the register holds";
        },
        f.structures);
}

void registerRawPg(benchmark::State& state, bool packet)
{
    RegisterFixture* f = pgRegisterFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, {registerSql()});
    zuvo_bench::referenceLoop(
        state, raw, packet ? &f->packet : nullptr,
        [f](const zuvo_bench::RawPass& r) {
            return r.rows[0] == f->structures ? nullptr
                                              : "libpq read another number of structures than the register holds";
        },
        f->structures);
}

void BM_RegisterRawSqlite(benchmark::State& state)
{
    registerRawSqlite(state, false);
}

void BM_RegisterRawSqliteBzip2(benchmark::State& state)
{
    registerRawSqlite(state, true);
}

void BM_RegisterRawPg_PostgreSQL(benchmark::State& state)
{
    registerRawPg(state, false);
}

void BM_RegisterRawPgBzip2_PostgreSQL(benchmark::State& state)
{
    registerRawPg(state, true);
}

void BM_TestKindPipeline(benchmark::State& state)
{
    runTestKind(state, &testKindFixture(), "SQLite");
}

void BM_TestKindPipeline_PostgreSQL(benchmark::State& state)
{
    runTestKind(state, pgTestKindFixture().f.get(), "PostgreSQL");
}

void BM_TestKindRawSqlite(benchmark::State& state)
{
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(testKindFixture().params.dataDir);
    raw.prepare(zuvo_bench::rawTexts(kTestKindSql, "", kToday));
    zuvo_bench::referenceLoop(
        state, raw, nullptr,
        [](const zuvo_bench::RawPass& r) {
            return r.rows[0] == kStructures ? nullptr : "the engine read another number of rows";
        },
        kStructures);
}

void BM_TestKindRawPg_PostgreSQL(benchmark::State& state)
{
    TestKindFixture* f = pgTestKindFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, zuvo_bench::rawTexts(kTestKindSql, "ipi0.", kToday));
    zuvo_bench::referenceLoop(
        state, raw, nullptr,
        [](const zuvo_bench::RawPass& r) {
            return r.rows[0] == kStructures ? nullptr : "libpq read another number of rows";
        },
        kStructures);
}

BENCHMARK(BM_RegisterPipeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterPipelineOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterModule)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterRawSqliteBzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterPipeline_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterPipelineOneThread_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterModule_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterRawPg_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RegisterRawPgBzip2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TestKindPipeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TestKindRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TestKindPipeline_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TestKindRawPg_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The structures the register lists: the selection's structures with a current row of
// a kind table, as the raw statement reads them; and the document's packet (once,
// outside the timings).
void countRegister()
{
    RegisterFixture& f = registerFixture();
    f.structures = zuvo_bench::RawSqlite::attached(
                       f.params.dataDir, {QStringLiteral("IPI0"), QStringLiteral("ICP0"), QStringLiteral("IC00")})
                       .readTexts({registerSql()})[0];
    f.packet = zuvo_bench::packetOf(f.request(QStringLiteral("Перечень")));
    if (RegisterFixture* pg = pgRegisterFixture().f.get()) {
        pg->structures = zuvo_bench::RawPg(pg->params.conninfo).readTexts({registerSql()})[0];
        pg->packet = zuvo_bench::packetOf(pg->request(QStringLiteral("Перечень")));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The workbook writer and the row heights measure fonts: a GUI application, without
    // a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        // The databases are built outside the timings.
        countRegister();
        testKindFixture();
        pgTestKindFixture();
    });

    std::printf("\n");
    auto ratio = [&](const char* what, const std::string& key, const char* ours, const char* ref, const char* refName) {
        const auto c = zuvo_bench::compare(reporter, ours, ref);
        if (!c)
            return;
        std::printf("%s: %.1f ms (%.0f statements run, %.0f prepared), %s %.2f ms, ratio document/raw %.1f\n", what,
                    c.ours, g_figures[key + " statements"], g_figures[key + " prepared"], refName, c.ref, c.ratio());
        std::printf("  record set %.0f bytes compressed (%.0f plain)", g_figures[key + " compressed"],
                    g_figures[key + " plain"]);
        if (g_figures.count(key + " workbook"))
            std::printf(", workbook %.0f bytes", g_figures[key + " workbook"]);
        std::printf("\n");
    };
    const int sqliteRows = registerFixture().structures;
    const int pgRows = pgRegisterFixture().f ? pgRegisterFixture().f->structures : 0;
    const std::string sqliteRegister = "\"Перечень\" of " + std::to_string(kStructures) + " demo structures (" +
                                       std::to_string(sqliteRows) + " listed), SQLite";
    const std::string pgRegister = "\"Перечень\" of " + std::to_string(kStructures) + " demo structures (" +
                                   std::to_string(pgRows) + " listed), PostgreSQL";
    ratio(sqliteRegister.c_str(), "SQLite register", "BM_RegisterPipeline", "BM_RegisterRawSqlite",
          "SQLite C interface");
    ratio(pgRegister.c_str(), "PostgreSQL register", "BM_RegisterPipeline_PostgreSQL", "BM_RegisterRawPg_PostgreSQL",
          "libpq");
    ratio("  the same, SQLite, record set packed on one thread", "SQLite register, one thread",
          "BM_RegisterPipelineOneThread", "BM_RegisterRawSqlite", "SQLite C interface");
    ratio("  the same, PostgreSQL, record set packed on one thread", "PostgreSQL register, one thread",
          "BM_RegisterPipelineOneThread_PostgreSQL", "BM_RegisterRawPg_PostgreSQL", "libpq");
    auto threads = [&](const char* engine, const char* ours, const char* ref) {
        if (const auto c = zuvo_bench::compare(reporter, ours, ref))
            std::printf("  %s: packed on threads %.1f ms, on one thread %.1f ms, ratio threads/one %.2f\n", engine,
                        c.ours, c.ref, c.ratio());
    };
    threads("SQLite", "BM_RegisterPipeline", "BM_RegisterPipelineOneThread");
    threads("PostgreSQL", "BM_RegisterPipeline_PostgreSQL", "BM_RegisterPipelineOneThread_PostgreSQL");
    auto module = [&](const char* engine, const char* ours, const char* ref) {
        if (const auto c = zuvo_bench::compare(reporter, ours, ref))
            std::printf("  the module alone, %s: %.1f ms, ratio module/raw %.1f\n", engine, c.ours, c.ratio());
    };
    module("SQLite", "BM_RegisterModule", "BM_RegisterRawSqlite");
    module("PostgreSQL", "BM_RegisterModule_PostgreSQL", "BM_RegisterRawPg_PostgreSQL");
    zuvo_bench::printDocument(reporter, sqliteRegister, "BM_RegisterPipeline", "BM_RegisterRawSqlite",
                              "BM_RegisterRawSqliteBzip2", "SQLite C interface");
    zuvo_bench::printDocument(reporter, pgRegister, "BM_RegisterPipeline_PostgreSQL", "BM_RegisterRawPg_PostgreSQL",
                              "BM_RegisterRawPgBzip2_PostgreSQL", "libpq");
    ratio("test kind of 10,000 structures, SQLite", "SQLite test kind", "BM_TestKindPipeline", "BM_TestKindRawSqlite",
          "SQLite C interface");
    ratio("test kind of 10,000 structures, PostgreSQL", "PostgreSQL test kind", "BM_TestKindPipeline_PostgreSQL",
          "BM_TestKindRawPg_PostgreSQL", "libpq");
    return 0;
}
