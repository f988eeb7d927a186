// The bridge list ("Ведомость мостов, опор и пролетных строений") of 10,000 demo
// structures, as a session's job makes it (bench/common/bench_job.h: the selection
// written, the structures of other kinds removed from it, the list, pier and span
// queries read, the sheet filled row by row with its heights fitted, the record set
// packed), next to the engine's own C interface reading the same rows (the bridges of
// the selection with their place and figures, their piers with the masonry volume and
// their spans with the metal weight and concrete volume), alone and followed by bzip2 -9
// of the list's packet on one core, in the same run. The median ratios of paired
// repetitions are printed.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";

// The rows the list reads, in the engine's own SQL: bridges of the register (their
// structure and passport rows), piers with their masonry volume, spans with their
// metal weight and concrete volume; %1 is the schema prefix.
const char* const kRawSql[] = {
    "SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, G.CHEMA, Z.DAT_EXP, G.DLINA_P FROM %1I_ZUVO Z, %1I_GDP G "
    "WHERE G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND Z.DATE_ND <= '%2' AND Z.DATE_KD > '%2' AND "
    "G.DATE_ND <= '%2' AND G.DATE_KD > '%2' ORDER BY Z.KM, Z.PKT, Z.M",
    "SELECT O.I_ZUVO, O.N_DET, (SELECT SUM(V.QUANT) FROM %1I_V_MAT V WHERE V.I_ZUVO = O.I_ZUVO AND V.H_I_ZUVO = "
    "O.H_I_ZUVO AND V.N_DET = O.N_DET AND V.C_DET = 30 AND V.C_MAT NOT IN (10, 110, 120, 130, 170) AND V.DATE_ND <= "
    "'%2' AND V.DATE_KD > '%2') FROM %1I_OP O WHERE O.DATE_ND <= '%2' AND O.DATE_KD > '%2' ORDER BY 1, 2",
    "SELECT P.I_ZUVO, P.N_DET, (SELECT SUM(V.QUANT) FROM %1I_V_MAT V WHERE V.I_ZUVO = P.I_ZUVO AND V.H_I_ZUVO = "
    "P.H_I_ZUVO AND V.N_DET = P.N_DET AND V.C_DET = 20 AND V.C_MAT IN (10, 120, 130, 170) AND V.DATE_ND <= '%2' AND "
    "V.DATE_KD > '%2'), (SELECT SUM(V.QUANT) FROM %1I_V_MAT V WHERE V.I_ZUVO = P.I_ZUVO AND V.H_I_ZUVO = P.H_I_ZUVO "
    "AND V.N_DET = P.N_DET AND V.C_DET = 20 AND V.C_MAT NOT IN (10, 110, 120, 130, 170) AND V.DATE_ND <= '%2' AND "
    "V.DATE_KD > '%2') FROM %1I_PS P WHERE P.DATE_ND <= '%2' AND P.DATE_KD > '%2' ORDER BY 1, 2"};

const QString kDocument = QStringLiteral("Ведомость мостов, опор и пролетных строений");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int bridges = 0;  // structures in the list
    zuvo_bench::JobSession session{conn, EncodeDate(2024, 3, 15)};
    QByteArray packet;  // the record set the job packs

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        ids = zuvo_bench::currentStructures(conn, kToday).ids;
        Query q(conn);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO Z, IPI0.I_GDP G WHERE G.I_ZUVO = Z.I_ZUVO AND "
                                "G.H_I_ZUVO = Z.H_I_ZUVO AND Z.DATE_ND <= '%1' AND Z.DATE_KD > '%1' AND G.DATE_ND <= "
                                "'%1' AND G.DATE_KD > '%1'")
                     .arg(QLatin1String(kToday)));
        q.open();
        bridges = q.field(0).asInteger();
        packet = zuvo_bench::packetOf(session.request(kDocument, ids));
    }
};

// The structure rows of the list's sheet; -1 without one.
int listRows(const Variant& result)
{
    const std::unique_ptr<TXLSheet> sheet = zuvo_bench::sheetOf(zuvo_bench::packetOf(result));
    if (!sheet)
        return -1;
    int rows = 0;
    for (int r = 6; r < sheet->RowCount(); ++r)
        rows += sheet->GetCellAsString(1, r).isEmpty() ? 0 : 1;
    return rows;
}

// The fixture on each engine; on PostgreSQL none when there is no server.
zuvo_bench::FixturesOf<Fixture> fixtures("lists");

// The list as a session's job makes it.
void runList(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::documentLoop(
        state, f->session, kDocument, f->ids,
        [f](const Variant& result) {
            return listRows(result) == f->bridges ? nullptr : "the list holds another number of bridges";
        },
        f->bridges);
}

void BM_BridgeList(benchmark::State& state)
{
    runList(state, &fixtures.sqlite());
}

void BM_BridgeList_PostgreSQL(benchmark::State& state)
{
    runList(state, fixtures.pg().f.get());
}

// The first statement reads the bridges.
void runReference(benchmark::State& state, zuvo_bench::RawPass& raw, Fixture& f, bool packet)
{
    zuvo_bench::referenceLoop(
        state, raw, packet ? &f.packet : nullptr,
        [&](const zuvo_bench::RawPass& r) {
            return r.rows[0] == f.bridges ? nullptr : "the engine read another number of bridges";
        },
        f.bridges);
}

void rawSqlite(benchmark::State& state, bool packet)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    raw.prepare(zuvo_bench::rawTexts(kRawSql, "", kToday));
    runReference(state, raw, f, packet);
}

void rawPg(benchmark::State& state, bool packet)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, zuvo_bench::rawTexts(kRawSql, "ipi0.", kToday));
    runReference(state, raw, *f, packet);
}

void BM_RawSqliteRows(benchmark::State& state)
{
    rawSqlite(state, false);
}

void BM_RawSqliteRowsBzip2(benchmark::State& state)
{
    rawSqlite(state, true);
}

void BM_RawPgRows_PostgreSQL(benchmark::State& state)
{
    rawPg(state, false);
}

void BM_RawPgRowsBzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, true);
}

BENCHMARK(BM_BridgeList)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRowsBzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BridgeList_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRows_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRowsBzip2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The sheet's row heights are measured in the fonts: a GUI application, without a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases are built outside the timings
        fixtures.pg();
    });
    std::printf("\n");
    auto print = [&](const char* engine, const char* ours, const char* ref, const char* refBzip2, const char* refName,
                     Fixture* f) {
        if (f)
            zuvo_bench::printDocument(reporter,
                                      "bridge list of " + std::to_string(kStructures) + " demo structures (" +
                                          std::to_string(f->bridges) + " bridges), " + engine,
                                      ours, ref, refBzip2, refName);
    };
    print("SQLite", "BM_BridgeList", "BM_RawSqliteRows", "BM_RawSqliteRowsBzip2", "SQLite C interface",
          &fixtures.sqlite());
    print("PostgreSQL", "BM_BridgeList_PostgreSQL", "BM_RawPgRows_PostgreSQL", "BM_RawPgRowsBzip2_PostgreSQL", "libpq",
          fixtures.pg().f.get());
    return 0;
}
