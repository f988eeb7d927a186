// The inspection report "Отчет об осмотре 2" of 1,000 demo structures at the 20th of
// June 2025, as a session's job makes it (bench/common/bench_job.h: the selection
// written, the structures with their defects and steps read, the planned works read,
// every structure assessed and its tracks read, the sheet filled, the three crew totals
// read, the record set packed), next to the engine's own C interface reading the same
// rows (the structures with their defects and steps, the planned works, the defects the
// assessment reads, the tracks and the open defects of the totals), alone and followed
// by bzip2 -9 of the report's packet on one core, in the same run. The median ratios of
// paired repetitions are printed, with the statements the report runs.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "documents/common/record_set.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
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

const QString kDocument = QStringLiteral("Отчет об осмотре 2");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int lastId = 0;
    int count = 0;
    zuvo_bench::JobSession session{conn, EncodeDate(2025, 6, 20)};
    QByteArray packet;  // the record set the job packs

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        const zuvo_bench::DemoSelection s = zuvo_bench::currentStructures(conn, kToday);
        ids = s.ids;
        count = s.count;
        lastId = s.lastId;
        packet = zuvo_bench::packetOf(session.request(kDocument, ids));
    }
};

zuvo_bench::FixturesOf<Fixture> fixtures("reports");

// The report as a session's job makes it; one record.
void runReport(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::documentLoop(
        state, f->session, kDocument, f->ids,
        [](const Variant& result) {
            return TDocRecordSet::FromPacket(zuvo_bench::packetOf(result)).RecordCount() == 1
                       ? nullptr
                       : "the report made another number of records than one";
        },
        f->count);
}

void BM_Report2(benchmark::State& state)
{
    runReport(state, &fixtures.sqlite());
}

void BM_Report2_PostgreSQL(benchmark::State& state)
{
    runReport(state, fixtures.pg().f.get());
}

void runReference(benchmark::State& state, zuvo_bench::RawPass& raw, Fixture& f, bool packet)
{
    zuvo_bench::referenceLoop(
        state, raw, packet ? &f.packet : nullptr,
        [&](const zuvo_bench::RawPass& r) {
            return r.total() >= f.count ? nullptr : "the engine read fewer rows than structures";
        },
        f.count);
}

void rawSqlite(benchmark::State& state, bool packet)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw =
        zuvo_bench::RawSqlite::attached(f.params.dataDir, {QStringLiteral("IPI0"), QStringLiteral("IC01")});
    raw.prepare(rawSql("IPI0.", "IC01.", f.lastId));
    runReference(state, raw, f, packet);
}

void rawPg(benchmark::State& state, bool packet)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, rawSql("ipi0.", "ic01.", f->lastId));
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

BENCHMARK(BM_Report2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRowsBzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Report2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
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
                                      "Отчет об осмотре 2 of " + std::to_string(f->count) + " demo structures, " +
                                          engine + " (" + std::to_string(std::size(kRawSql)) + " raw statements)",
                                      ours, ref, refBzip2, refName);
    };
    print("SQLite", "BM_Report2", "BM_RawSqliteRows", "BM_RawSqliteRowsBzip2", "SQLite C interface",
          &fixtures.sqlite());
    print("PostgreSQL", "BM_Report2_PostgreSQL", "BM_RawPgRows_PostgreSQL", "BM_RawPgRowsBzip2_PostgreSQL", "libpq",
          fixtures.pg().f.get());
    return 0;
}
