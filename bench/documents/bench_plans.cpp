// The score statement ("Ведомость балльных оценок") of 10,000 demo structures on
// PostgreSQL while another session writes a selection of its own and has the server read
// the statistics of the selections again (ANALYZE), as a second user building a large
// document does.
//
// The server keeps the statements of a connection that come back prepared, and after
// five runs may plan one generically, without its parameters' values, if that plan
// looks no dearer than the ones made for the values. The score statement's reads of
// the selection are planned well only for the values: a generic plan does not know how
// many structures the selection holds. A change of the selections' statistics made by
// another session (ANALYZE, even in a transaction that it rolls back) makes the server
// plan every kept statement again, and that is where a kept statement of the score
// statement could fall to a generic plan and take several times as long.
//
// Each repetition opens three sessions of the benchmark's own user: ours; the same
// with no table's statements planned for their values at every run (an empty
// `ConnectionParams::valuePlannedTables`, as the connections were before); and the
// reference, whose server is told to plan every run of every statement for its values
// (`plan_cache_mode = force_custom_plan`). Each builds the statement twice (its
// statements kept and planned for their values five times over). Then a second user's
// session writes 10,000 selection rows and runs ANALYZE of the selections
// (`BM_AfterAnalyze`), does the same in a transaction that it rolls back
// (`BM_AfterAnalyzeRolledBack`), or does nothing (`BM_Alone`), and the three sessions
// build the statement again, in turns. The time of our build is the figure, the
// reference's its reference: the printed ratios (medians of the paired ratios) are
// about 1 where the plans of a session stay those made for the values.
// PostgreSQL only (named by ZUVO_BENCH_PG or ZUVO_TEST_PG).
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_report.h"
#include "documents/common/record_set.h"
#include "documents/scores/ball_module.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";
constexpr int kOtherUser = 7;

struct Fixture : zuvo_bench::DemoDatabase {
    zuvo_bench::DemoSelection selection;
    Connection other;  // the second session

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        selection = zuvo_bench::currentStructures(conn, kToday);
        other.open(params);
    }

    // The statement once on `session`; false when it did not hold every structure.
    bool build(Connection& session)
    {
        TDocBallModule m(DocumentContext{&session, 1, EncodeDate(2024, 3, 15)});
        TDocRecordSet out;
        return m.BuildDocument(selection.ids, out) && out.RecordCount() == 1;
    }

    // What the second session does between the two builds.
    enum class Other { Nothing, Analyze, AnalyzeRolledBack };
    void otherSession(Other what)
    {
        if (what == Other::Nothing)
            return;
        const bool rollBack = what == Other::AnalyzeRolledBack;
        if (rollBack)
            other.beginTransaction();
        other.execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT %1, "
                                     "I_ZUVO, H_I_ZUVO, 0 FROM IPI0.I_ZUVO WHERE DATE_ND <= '%2' AND DATE_KD > '%2'")
                          .arg(kOtherUser)
                          .arg(QLatin1String(kToday)));
        other.refreshStatistics(QStringLiteral("IPI0"), QStringLiteral("I_USER_EXT"));
        if (rollBack) {
            other.rollback();
        } else {
            other.execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = %1").arg(kOtherUser));
        }
    }
};

using PgFixture = zuvo_bench::PgFixtureOf<Fixture>;

PgFixture& pgFixture()
{
    static PgFixture f("plans");
    return f;
}

// The other sessions' builds after the second user's work, by benchmark; our build
// after it is the benchmark's own time.
std::map<std::string, std::vector<double>> g_reference, g_unguarded;

void run(benchmark::State& state, Fixture::Other what, const char* name)
{
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    ConnectionParams custom = f->params, unguarded = f->params;
    custom.conninfo += QStringLiteral(" options='-c plan_cache_mode=force_custom_plan'");
    unguarded.valuePlannedTables.clear();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Connection ours, reference, before;
        ours.open(f->params);
        reference.open(custom);
        before.open(unguarded);
        bool built = true;
        for (int i = 0; i < 2; ++i)
            built = built && f->build(ours) && f->build(reference) && f->build(before);
        f->otherSession(what);
        // The three take turns at building first.
        auto timed = [&](Connection& c) {
            const auto t0 = std::chrono::steady_clock::now();
            built = built && f->build(c);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        for (int i = 0; i < 3; ++i) {
            switch ((turn + i) % 3) {
            case 0:
                state.ResumeTiming();
                built = built && f->build(ours);
                state.PauseTiming();
                break;
            case 1: g_reference[name].push_back(timed(reference)); break;
            default: g_unguarded[name].push_back(timed(before)); break;
            }
        }
        ++turn;
        if (!built)
            state.SkipWithError("the statement was not built");
        ours.close();
        reference.close();
        before.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * f->selection.count);
}

void BM_Alone(benchmark::State& state)
{
    run(state, Fixture::Other::Nothing, "BM_Alone");
}

void BM_AfterAnalyze(benchmark::State& state)
{
    run(state, Fixture::Other::Analyze, "BM_AfterAnalyze");
}

void BM_AfterAnalyzeRolledBack(benchmark::State& state)
{
    run(state, Fixture::Other::AnalyzeRolledBack, "BM_AfterAnalyzeRolledBack");
}

BENCHMARK(BM_Alone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AfterAnalyze)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AfterAnalyzeRolledBack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The sheet's row heights are measured in the fonts: a GUI application, without a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] { pgFixture(); });  // built outside the timings
    Fixture* f = pgFixture().f.get();
    if (!f)
        return 0;
    std::printf("\n");
    for (const char* name : {"BM_Alone", "BM_AfterAnalyze", "BM_AfterAnalyzeRolledBack"}) {
        const std::vector<double> ours = reporter.timesOf(name);
        const std::vector<double>& reference = g_reference[name];
        const std::vector<double>& unguarded = g_unguarded[name];
        std::vector<double> pairs, unguardedPairs;
        for (size_t i = 0; i < std::min({ours.size(), reference.size(), unguarded.size()}); ++i) {
            pairs.push_back(ours[i] / 1000.0 / reference[i]);
            unguardedPairs.push_back(unguarded[i] / reference[i]);
        }
        if (pairs.empty())
            continue;
        std::printf("score statement of %d structures on PostgreSQL, %s: ours %.0f ms, planned for the values at "
                    "every run (force_custom_plan) %.0f ms, ratio %.2f (highest %.2f); without the selection's "
                    "statements planned for their values %.0f ms, ratio %.2f (highest %.2f)\n",
                    f->selection.count, name, zuvo_bench::median(ours), zuvo_bench::median(reference) * 1000,
                    zuvo_bench::median(pairs), *std::max_element(pairs.begin(), pairs.end()),
                    zuvo_bench::median(unguarded) * 1000, zuvo_bench::median(unguardedPairs),
                    *std::max_element(unguardedPairs.begin(), unguardedPairs.end()));
    }
    return 0;
}
