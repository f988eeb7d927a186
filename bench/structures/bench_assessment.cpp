// The condition assessment of every current structure of a demo data set of 10,000
// structures (SQLite, in a temporary folder):
//   BM_Assess       - TAssessmentModule::Assess by the 2003 method, one call per
//                     structure: the two division counts, the defect rows with their
//                     latest measurements and characteristics, the tallies and scores;
//   BM_RawDefects   - the SQLite C interface running the same three statements per
//                     structure (prepared once, the values bound) and stepping the rows.
// Both are given as structures per second.
#include "common/bench_demo.h"
#include "common/bench_host.h"
#include "common/bench_report.h"
#include "core/data/table_data_session.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "structures/assessment.h"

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

// One object shared by both benchmarks, built once from a fresh demo database. The members are
// declared in the order they depend on each other and destroyed in reverse, so the module, the
// session and the host go before the connection, and the connection closes before the temporary
// folder is deleted. Keep that order when adding members.
struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<TableDataSession> session;
    std::unique_ptr<TAssessmentModule> module;
    std::vector<std::pair<int, QByteArray>> structures;
    int ourDefects = 0;

    Fixture()
    {
        ConnectionParams p;
        p.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(p);
        zuvo_bench::fillDemoDatabase(conn, kStructures);
        host = std::make_unique<BenchHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
        module = std::make_unique<TAssessmentModule>(*session, true);
        Query q(conn);
        // The validity interval is half open: a row starting on 2024-03-15 is current, a row
        // ending on that day is not. Both benchmarks loop over this one list, so they visit the
        // same structures in the same order.
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= '%1' AND DATE_KD > '%1' "
                                "ORDER BY I_ZUVO")
                     .arg(QLatin1String(kToday)));
        q.open();
        for (; !q.eof(); q.next())
            structures.emplace_back(q.field(0).value().toInt(), q.field(1).value().toBytes());
    }

    // Gives the path of a schema's database file, for example DATA/IPI0.sqlite under the temporary
    // folder, so that the C interface can attach what the connection has filled.
    std::string file(const char* schema) const
    {
        return QDir(dir.path() + QStringLiteral("/DATA"))
            .filePath(QLatin1String(schema) + QStringLiteral(".sqlite"))
            .toStdString();
    }

    // The engine's text of a DB2 statement of the module, its parameters numbered and
    // the date a literal.
    std::string engineText(QString db2) const
    {
        // The replacements don't disturb each other, because the colon is part of the search text:
        // ":h_i_zuvo" doesn't contain ":i_zuvo", and the bare column name h_i_zuvo stays. Numbered
        // parameters keep the bind positions fixed at 1 for the id and 2 for the key, wherever
        // they stand in the statement.
        db2.replace(QStringLiteral(":i_zuvo"), QStringLiteral("?1"))
            .replace(QStringLiteral(":h_i_zuvo"), QStringLiteral("?2"))
            .replace(QStringLiteral(":aDate"), QStringLiteral("'%1'").arg(QLatin1String(kToday)));
        return conn.engineSql(db2).toStdString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Assess(benchmark::State& state)
{
    Fixture& f = fixture();
    // Has to be the same day as kToday, which the raw statements carry as text; otherwise the two
    // benchmarks would assess different sets of rows.
    const TDateTime today = EncodeDate(2024, 3, 15);
    int defects = 0;
    for (auto _ : state) {
        // Starts again with each pass, so the sum covers one pass over the structures however many
        // iterations run.
        defects = 0;
        for (const auto& [id, key] : f.structures) {
            const AssessmentResults r = f.module->Assess(id, Variant::fromBytes(key), today, kAssessMethod2003);
            defects += r.def3;
        }
        benchmark::DoNotOptimize(defects);
    }
    // Counting structures instead of passes makes the reported item rate structures per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.structures.size()));
    state.counters["structures"] = double(f.structures.size());
}

void BM_RawDefects(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    // The statements name their tables with a schema, as in IPI0.I_BL, so each file is attached
    // under exactly that name to an otherwise empty in-memory database.
    for (const char* schema : {"IPI0", "IC00", "IC01", "ICP0"}) {
        const std::string sql = "ATTACH DATABASE '" + f.file(schema) + "' AS " + schema;
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The defect statement comes from the module and follows its changes; the two counts are
    // written out here and have to be kept in step by hand.
    const std::string texts[] = {
        f.engineText(QStringLiteral("SELECT COUNT(DISTINCT N_CH) FROM IPI0.I_BL WHERE I_ZUVO = :i_zuvo and h_i_zuvo "
                                    "= :h_i_zuvo AND DATE_ND <= :aDate AND DATE_KD > :aDate")),
        f.engineText(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_TONEL_PART WHERE I_ZUVO = :i_zuvo and "
                                    "h_i_zuvo=:h_i_zuvo AND DATE_ND <= :aDate AND DATE_KD > :aDate")),
        f.engineText(AssessmentDefectRowsSql())};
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
        for (const auto& [id, key] : f.structures)
            for (sqlite3_stmt* st : statements) {
                // A statement that has been stepped must be reset before SQLite accepts new values
                // for it.
                sqlite3_reset(st);
                sqlite3_bind_int(st, 1, id);
                // SQLITE_STATIC makes no copy, so the key's bytes have to outlive the binding;
                // they belong to the fixture's list, which isn't changed during the run.
                sqlite3_bind_blob(st, 2, key.constData(), int(key.size()), SQLITE_STATIC);
                while (sqlite3_step(st) == SQLITE_ROW)
                    rows += sqlite3_column_int(st, 1);
            }
        benchmark::DoNotOptimize(rows);
    }
    // Statements go first, since sqlite3_close refuses to close a connection that still has some.
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.structures.size()));
}

// One iteration is already a pass over all the current structures, so the time is an average over
// thousands of calls. Wall-clock time is used because the rates printed at the end are per elapsed
// second.
BENCHMARK(BM_Assess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawDefects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixture();  // the demo data set is built outside the timings
    });
    std::printf("\n");
    const double n = double(fixture().structures.size());
    // The names must match the registered functions. Times are in milliseconds per pass, hence the
    // 1e3: 10,000 structures in 2,000 ms would be 5,000 structures/s.
    if (const auto c = zuvo_bench::compare(reporter, "BM_Assess", "BM_RawDefects"))
        std::printf("Assess of %.0f current structures (of %d): ours %.0f structures/s, SQLite C interface reading "
                    "their defects %.0f structures/s, ratio of times ours/engine %.2f\n",
                    n, kStructures, n / (c.ours / 1e3), n / (c.ref / 1e3), c.ratio());
    return 0;
}
