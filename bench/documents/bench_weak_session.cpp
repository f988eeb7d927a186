// The weak lists of a railway ("Перечень слабых и дефектных мостов", "... труб", "... ЗУВО")
// late in a long session, next to the same list on a session of its own, over the demo
// register of 10,000 structures.
//
// Every classification of weak structures fills the login's table of weak structures
// (SESSION.I_DEFWEAK_TMP<user>) afresh, and the lists read each structure's reasons from
// it. A session that has made other documents before has classified the whole
// selection several times; the list there must take as long as on a fresh session.
// Before each timed build the long session makes "Ведомость дефектных мостов" of the
// 10,000 structures kClassifications times (each classifies all of them); the reference
// opens a new connection and session, builds the list once (what a session's first
// build prepares) and times its second build. The two take turns, so repetition i of
// the long session comes after i * kClassifications classifications of 10,000.
//
// Printed for each list and engine: both medians and the median of the paired ratios
// (long / fresh: about 1 when the long session's lists stay as fast), and on PostgreSQL
// the pages of the long session's table of weak structures after its last build.
// PostgreSQL is named by ZUVO_BENCH_PG or ZUVO_TEST_PG (skipped without one).
#include "common/bench_demo.h"
#include "common/bench_fonts.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_report.h"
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
constexpr int kClassifications = 3;
const char* const kToday = "2025-06-20";

const char* const kLists[] = {"Перечень слабых и дефектных мостов", "Перечень слабых и дефектных труб",
                              "Перечень слабых и дефектных ЗУВО"};
const QString kClassifying = QStringLiteral("Ведомость дефектных мостов");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant all, one;  // the current structures; the first of them (the lists read no selection)
    std::unique_ptr<zuvo_bench::JobSession> session;  // the long session
    std::map<int, QByteArray> packets;                // each list's first packet, by list
    std::string fault;

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        all = zuvo_bench::currentStructures(conn, kToday).ids;
        one = zuvo_bench::currentStructures(conn, kToday, 1).ids;
        session = std::make_unique<zuvo_bench::JobSession>(conn, EncodeDate(2025, 6, 20));
        for (int k = 0; k < int(std::size(kLists)); ++k) {
            const Variant result = session->request(QString::fromUtf8(kLists[k]), one);
            if (!result.isByteArray())
                fault = "the list made no record set: " + result.toString().toStdString();
            else
                packets[k] = zuvo_bench::packetOf(result);
        }
    }

    // The pages of the long session's table of weak structures (PostgreSQL; 0 elsewhere).
    double weakTablePages()
    {
        if (params.engine != DbEngine::PostgreSQL)
            return 0;
        Query q(conn);
        q.setSql(QStringLiteral("SELECT pg_relation_size('pg_temp.i_defweak_tmp1') / 8192"));
        q.open();
        return q.field(0).asFloat();
    }

    // A fault of a list's result: none when it is the list's first packet.
    const char* check(int k, const Variant& result)
    {
        if (!result.isByteArray())
            return "the list made no record set";
        return zuvo_bench::packetOf(result) == packets[k] ? nullptr : "the list differs from its first build";
    }
};

zuvo_bench::FixturesOf<Fixture> fixtures("weak_session");

Fixture* fixtureOf(bool pg)
{
    return pg ? fixtures.pg().f.get() : &fixtures.sqlite();
}

void runLong(benchmark::State& state, bool pg, int k)
{
    Fixture* f = fixtureOf(pg);
    if (!zuvo_bench::haveServer(state, f))
        return;
    if (!f->fault.empty()) {
        state.SkipWithError(f->fault.c_str());
        return;
    }
    const char* fault = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kClassifications; ++i)
            if (!f->session->request(kClassifying, f->all).isByteArray())
                fault = "the classifying document made no record set";
        state.ResumeTiming();
        const Variant result = f->session->request(QString::fromUtf8(kLists[k]), f->one);
        state.PauseTiming();
        if (const char* c = f->check(k, result))
            fault = c;
        state.ResumeTiming();
    }
    state.counters["statements"] = double(f->session->statements);
    state.counters["weak table pages"] = f->weakTablePages();
    if (fault)
        state.SkipWithError(fault);
}

void runFresh(benchmark::State& state, bool pg, int k)
{
    Fixture* f = fixtureOf(pg);
    if (!zuvo_bench::haveServer(state, f))
        return;
    const char* fault = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Connection conn;
            conn.open(f->params);
            zuvo_bench::JobSession session(conn, EncodeDate(2025, 6, 20));
            const QString name = QString::fromUtf8(kLists[k]);
            session.request(name, f->one);  // the session's first build
            state.ResumeTiming();
            const Variant result = session.request(name, f->one);
            state.PauseTiming();
            if (const char* c = f->check(k, result))
                fault = c;
        }
        state.ResumeTiming();
    }
    if (fault)
        state.SkipWithError(fault);
}

std::string caseName(const char* what, int k, bool pg)
{
    return std::string("BM_") + what + "_" + std::to_string(k) + (pg ? "_PostgreSQL" : "_SQLite");
}

void registerCases()
{
    for (int k = 0; k < int(std::size(kLists)); ++k)
        for (bool pg : {false, true}) {
            benchmark::RegisterBenchmark(caseName("LongSession", k, pg).c_str(),
                                         [pg, k](benchmark::State& s) { runLong(s, pg, k); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
            benchmark::RegisterBenchmark(caseName("FreshSession", k, pg).c_str(),
                                         [pg, k](benchmark::State& s) { runFresh(s, pg, k); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
}

}  // namespace

int main(int argc, char** argv)
{
    // The row heights are measured in the fonts: a GUI application, without a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases and the lists' first builds outside the timings
        fixtures.pg();
        registerCases();
    });
    std::printf("\n| list | engine | long session | fresh session | long / fresh (highest) | weak table pages "
                "|\n|---|---|---|---|---|---|\n");
    for (int k = 0; k < int(std::size(kLists)); ++k)
        for (bool pg : {false, true}) {
            const std::string ours = caseName("LongSession", k, pg), ref = caseName("FreshSession", k, pg);
            const zuvo_bench::Comparison c = zuvo_bench::compare(reporter, ours, ref);
            if (!c)
                continue;
            std::printf("| \"%s\", per railway | %s | %.1f ms | %.1f ms | %.2f (%.2f) | %.0f |\n", kLists[k],
                        pg ? "PostgreSQL" : "SQLite", c.ours, c.ref, c.ratio(),
                        *std::max_element(c.pairs.begin(), c.pairs.end()),
                        reporter.counterOf(ours, "weak table pages"));
        }
    std::printf("\nBefore each build of the long session: %d builds of \"%s\" of %d structures.\n", kClassifications,
                kClassifying.toUtf8().constData(), kStructures);
    return 0;
}
