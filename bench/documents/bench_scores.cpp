// The score statement ("Ведомость балльных оценок") of 1,000 and of 10,000 demo
// structures at the 15th of March, as a session's job makes it (bench/common/bench_job.h:
// the selection written, the structure query read, every structure assessed at the end
// of January, February and March through its own assessment queries, the sheet filled
// row by row with its heights fitted and packed as it is stored, the record set packed),
// next to the engine's own C interface reading the same rows (the structures with their
// kind, and for each of the three months the defects open at its end), alone and
// followed by bzip2 -9 of the statement's packet on one core, in the same run. The median
// ratios of paired repetitions are printed, with the heap's peak during one statement and
// during one reference read.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "common/heap_peak.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

#include <QDir>
#include <QFile>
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

void notePeak(const std::string& name, const zuvo_bench::HeapPeak& peak)
{
    g_peaks[name] = std::max(g_peaks[name], double(peak.bytes()));
}

const QString kDocument = QStringLiteral("Ведомость балльных оценок");

struct Fixture : zuvo_bench::DemoDatabase {
    std::map<int, zuvo_bench::DemoSelection> selections;  // by size
    zuvo_bench::JobSession session{conn, EncodeDate(2024, 3, 15)};
    std::map<int, QByteArray> packets;  // by size: the record set the job packs

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        for (int size : {1000, kStructures}) {
            selections[size] = zuvo_bench::currentStructures(conn, kToday, size);
            packets[size] = zuvo_bench::packetOf(session.request(kDocument, selections[size].ids));
            keepPacket(size);
        }
    }

    // The session keeps the first statement (of 1,000) alone: with ZUVO_BENCH_RESULTS
    // naming a folder, the record set of each size is written there too
    // (<engine>-<document>-<size>.bin, unpacked), so that two builds compare on both.
    void keepPacket(int size) const
    {
        const QString folder = qEnvironmentVariable("ZUVO_BENCH_RESULTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QString engine =
            conn.engine() == DbEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        QFile file(QDir(folder).filePath(QStringLiteral("%1-%2-%3.bin").arg(engine, kDocument).arg(size)));
        if (file.open(QIODevice::WriteOnly))
            file.write(packets.at(size));
    }
};

// The structure rows of the statement's sheet (those with a score in March); -1 when the
// result holds no sheet. Structure rows have their place over columns 2-5 (headings and
// the footer span more).
int structureRows(const Variant& result)
{
    const std::unique_ptr<TXLSheet> sheet = zuvo_bench::sheetOf(zuvo_bench::packetOf(result));
    if (!sheet)
        return -1;
    int rows = 0;
    for (int r = 13; r < sheet->RowCount(); ++r)
        if (sheet->GetCell(2, r)->GetWidth() == 4 && !sheet->GetCellAsString(8, r).isEmpty())
            ++rows;
    return rows;
}

zuvo_bench::FixturesOf<Fixture> fixtures("scores");

std::string nameOf(const char* base, int size)
{
    return std::string(base) + "_" + std::to_string(size);
}

// The statement as a session's job makes it, with the heap's peak of each.
void runStatement(benchmark::State& state, Fixture* f, const char* name)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    const int size = int(state.range(0));
    Variant result;
    for (auto _ : state) {
        const zuvo_bench::HeapPeak peak;
        result = f->session.request(kDocument, f->selections[size].ids);
        notePeak(nameOf(name, size), peak);
    }
    state.counters["prepared"] = double(f->session.prepared);
    state.counters["statements"] = double(f->session.statements);
    state.SetItemsProcessed(state.iterations() * f->selections[size].count);
    if (structureRows(result) != f->selections[size].count)
        state.SkipWithError("the statement holds another number of structures");
}

// The reference: the structures and the open defects of three months read (the first
// statement reads the structures), and with `packet` bzip2 -9 of the statement's packet.
void runReference(benchmark::State& state, zuvo_bench::RawPass& raw, Fixture& f, bool packet, const char* name)
{
    const int size = int(state.range(0));
    const zuvo_bench::HeapPeak peak;
    zuvo_bench::referenceLoop(
        state, raw, packet ? &f.packets[size] : nullptr,
        [&](const zuvo_bench::RawPass& r) {
            return r.rows[0] == f.selections[size].count ? nullptr : "the engine read another number of structures";
        },
        f.selections[size].count);
    if (!packet)
        notePeak(nameOf(name, size), peak);
}

void BM_ScoreStatement(benchmark::State& state)
{
    runStatement(state, &fixtures.sqlite(), "statement_sqlite");
}

void BM_ScoreStatement_PostgreSQL(benchmark::State& state)
{
    runStatement(state, fixtures.pg().f.get(), "statement_pg");
}

void rawSqlite(benchmark::State& state, bool packet)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    raw.prepare(rawSql("", f.selections[int(state.range(0))].lastId));
    runReference(state, raw, f, packet, "raw_sqlite");
}

void rawPg(benchmark::State& state, bool packet)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, rawSql("ipi0.", f->selections[int(state.range(0))].lastId));
    runReference(state, raw, *f, packet, "raw_pg");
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

#define SIZES Arg(1000)->Arg(kStructures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()
BENCHMARK(BM_ScoreStatement)->SIZES;
BENCHMARK(BM_RawSqliteRows)->SIZES;
BENCHMARK(BM_RawSqliteRowsBzip2)->SIZES;
BENCHMARK(BM_ScoreStatement_PostgreSQL)->SIZES;
BENCHMARK(BM_RawPgRows_PostgreSQL)->SIZES;
BENCHMARK(BM_RawPgRowsBzip2_PostgreSQL)->SIZES;
#undef SIZES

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
                     const char* oursPeak, const char* refPeak, Fixture* f) {
        if (!f)
            return;
        for (int size : {1000, kStructures}) {
            const std::string arg = "/" + std::to_string(size);
            zuvo_bench::printDocument(reporter,
                                      "score statement of " + std::to_string(f->selections[size].count) +
                                          " demo structures (3 months), " + engine,
                                      ours + arg, ref + arg, refBzip2 + arg, refName);
            std::printf("  heap peak: statement %.1f MB, %s %.2f MB\n", g_peaks[nameOf(oursPeak, size)] / 1048576.0,
                        refName, g_peaks[nameOf(refPeak, size)] / 1048576.0);
        }
    };
    print("SQLite", "BM_ScoreStatement", "BM_RawSqliteRows", "BM_RawSqliteRowsBzip2", "SQLite C interface",
          "statement_sqlite", "raw_sqlite", &fixtures.sqlite());
    print("PostgreSQL", "BM_ScoreStatement_PostgreSQL", "BM_RawPgRows_PostgreSQL", "BM_RawPgRowsBzip2_PostgreSQL",
          "libpq", "statement_pg", "raw_pg", fixtures.pg().f.get());
    return 0;
}
