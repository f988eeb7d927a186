// The element tree of the largest bridge of a demo data set of 10,000 structures
// (SQLite, in a temporary folder), the bridge with the most spans and records:
//   BM_ElementTree - BuildDefectTree with Rebuild (the saved copy neither read nor
//                    trusted): the kind and the dictionary's names, the template walked
//                    with a record query per sourced element and per repeated record,
//                    the result array and the saved document written back;
//   BM_RawRows     - the SQLite C interface reading the same rows once: the structure's
//                    kind, the dictionary's range, and every table the bridge's
//                    template reads for the structure (prepared once, the values bound,
//                    the rows stepped).
// Both are given as trees per second.
#include "common/bench_demo.h"
#include "common/bench_host.h"
#include "common/bench_report.h"
#include "core/data/table_data_session.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "structures/element_tree.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";  // BenchHost's current date

struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<TableDataSession> session;
    int id = 0;
    QByteArray key;
    int spans = 0;
    int nodes = 0;
    // Per tree: statements the engine compiled, and statements run.
    double prepared = 0, sent = 0;

    Fixture()
    {
        ConnectionParams p;
        p.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(p);
        zuvo_bench::fillDemoDatabase(conn, kStructures);
        host = std::make_unique<BenchHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
        // The current railway bridge with the most spans, then the most tracks.
        Query q(conn);
        q.setSql(QStringLiteral("SELECT P.I_ZUVO, P.H_I_ZUVO, COUNT(*) FROM IPI0.I_PS P, IPI0.I_ZUVO Z "
                                "WHERE Z.I_ZUVO = P.I_ZUVO AND Z.H_I_ZUVO = P.H_I_ZUVO AND Z.DATE_ND <= '%1' "
                                "AND Z.DATE_KD > '%1' GROUP BY P.I_ZUVO, P.H_I_ZUVO, Z.G_OTS "
                                "ORDER BY 3 DESC, Z.G_OTS DESC, 1")
                     .arg(QLatin1String(kToday)));
        q.open();
        id = q.field(0).value().toInt();
        key = q.field(1).value().toBytes();
        spans = q.field(2).value().toInt();
    }

    std::string file(const char* schema) const
    {
        return QDir(dir.path() + QStringLiteral("/DATA"))
            .filePath(QLatin1String(schema) + QStringLiteral(".sqlite"))
            .toStdString();
    }

    // The engine's text of a DB2 statement, its parameters numbered and the date a
    // literal.
    std::string engineText(QString db2) const
    {
        db2.replace(QStringLiteral(":I_ZUVO"), QStringLiteral("?1"))
            .replace(QStringLiteral(":H_I_ZUVO"), QStringLiteral("?2"))
            .replace(QStringLiteral(":CURR_DATE"), QStringLiteral("'%1'").arg(QLatin1String(kToday)));
        return conn.engineSql(db2).toStdString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ElementTree(benchmark::State& state)
{
    Fixture& f = fixture();
    const Variant key = Variant::fromBytes(f.key);
    const uint64_t prepared = f.conn.statementsPrepared(), sent = f.conn.statementsSent();
    for (auto _ : state) {
        const Variant t = BuildDefectTree(*f.session, f.id, true, key, {});
        f.nodes = t.highBound(2) + 1;
        benchmark::DoNotOptimize(f.nodes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["nodes"] = double(f.nodes);
    f.prepared = double(f.conn.statementsPrepared() - prepared) / double(state.iterations());
    f.sent = double(f.conn.statementsSent() - sent) / double(state.iterations());
    state.counters["prepared"] = f.prepared;
    state.counters["statements"] = f.sent;
}

void BM_RawRows(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    for (const char* schema : {"IPI0", "IC00", "IC01", "ICP0"}) {
        const std::string sql = "ATTACH DATABASE '" + f.file(schema) + "' AS " + schema;
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    std::vector<std::string> texts = {
        f.engineText(QStringLiteral(
            "SELECT Z.C_ZUVO, Z.N_ZUVO, S.N_ZUVO AS ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S WHERE Z.I_ZUVO = :I_ZUVO "
            "AND Z.H_I_ZUVO = :H_I_ZUVO AND Z.DATE_ND <= :CURR_DATE AND Z.DATE_KD > :CURR_DATE AND S.C_ZUVO = "
            "Z.C_ZUVO AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE")),
        f.engineText(QStringLiteral("SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM >= 101010000000000 AND "
                                    "C_ELEM <= 101130300000000 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
                                    "ORDER BY 1, 2"))};
    for (const char* table :
         {"I_MP_MB", "I_MP_B", "I_MP_GBP", "I_KONTR", "I_TR", "I_MP_AD", "I_PS", "I_OCH", "I_OP", "I_MINVOD", "I_MVOD",
          "I_BVOD", "I_GD", "I_AD", "I_REG", "I_YKR", "I_LOOK", "I_PODXOD", "I_GDP_SX"})
        texts.push_back(f.engineText(QStringLiteral("SELECT * FROM IPI0.%1 WHERE I_ZUVO = :I_ZUVO AND "
                                                    "H_I_ZUVO = :H_I_ZUVO")
                                         .arg(QLatin1String(table))));
    std::vector<sqlite3_stmt*> statements;
    for (const std::string& text : texts) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
        statements.push_back(st);
    }
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (sqlite3_stmt* st : statements) {
            sqlite3_reset(st);
            if (sqlite3_bind_parameter_count(st) >= 2) {
                sqlite3_bind_int(st, 1, f.id);
                sqlite3_bind_blob(st, 2, f.key.constData(), int(f.key.size()), SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW)
                ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_ElementTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_RawRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixture();  // the demo data set is built outside the timings
    });
    std::printf("\n");
    const Fixture& f = fixture();
    if (const auto c = zuvo_bench::compare(reporter, "BM_ElementTree", "BM_RawRows"))
        std::printf("Element tree of bridge %d (%d spans, %d nodes): ours %.0f trees/s (%.1f statements run, %.1f "
                    "prepared per tree), SQLite C interface reading its rows %.0f times/s (21 statements prepared "
                    "once), ratio of times ours/engine %.2f\n",
                    f.id, f.spans, f.nodes, 1e3 / c.ours, f.sent, f.prepared, 1e3 / c.ref, c.ratio());
    return 0;
}
