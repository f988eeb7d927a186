// The summary statement 2 ("Сводная ведомость 2") of 10,000 demo structures: the module
// as the document job runs it (the selection written, the structures of other owners
// removed, the configured sections moved into selections of their own, the 41 column
// groups read once per track kind, the totals, the sheet compacted and its record
// written), next to the engine's own C interface running the raw SQL of the same column
// queries (the statement's texts, with the track codes, the dates and the pass values
// put in) as many times over a selection of the same structures written beforehand. The
// median ratio of paired repetitions is printed.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "documents/common/record_set.h"
#include "documents/summaries/summary2.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2024-03-15";
constexpr int kRawUser = 2;

// The track lists of the statement's defaults and the passes of its queries with
// parameters.
const char* const kLists[] = {"1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19", "16, 17", "5, 14"};
const std::map<QString, std::vector<std::map<QString, QString>>>& passes()
{
    static const std::map<QString, std::vector<std::map<QString, QString>>> p = {
        {QStringLiteral("QueryGDP"),
         {{{"DLINA1", "-999"}, {"DLINA2", "9999"}},
          {{"DLINA1", "-999"}, {"DLINA2", "25"}},
          {{"DLINA1", "25"}, {"DLINA2", "100.01"}},
          {{"DLINA1", "100.01"}, {"DLINA2", "300.01"}},
          {{"DLINA1", "300.01"}, {"DLINA2", "9999"}}}},
        {QStringLiteral("QueryTRUBA"),
         {{{"TRUBA1", "100"}, {"TRUBA2", "165"}},
          {{"TRUBA1", "100"}, {"TRUBA2", "120"}},
          {{"TRUBA1", "120"}, {"TRUBA2", "140"}},
          {{"TRUBA1", "110"}, {"TRUBA2", "130"}},
          {{"TRUBA1", "130"}, {"TRUBA2", "150"}},
          {{"TRUBA1", "150"}, {"TRUBA2", "165"}}}},
        {QStringLiteral("QueryTRUBA_MET"), {{{"MAT", "130"}}, {{"MAT", "10"}}, {{"MAT", "120"}}}},
    };
    return p;
}

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int selected = 0;
    int sections = 0;
    std::vector<QByteArray> raw;  // the texts of the raw run, without the schema prefix
    std::vector<QByteArray> rawPg;

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        const zuvo_bench::DemoSelection s = zuvo_bench::currentStructures(conn, kToday);
        ids = s.ids;
        selected = s.count;
        Query q(conn);
        // The raw run's selection: the same structures, written once.
        conn.execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT %1, "
                                    "I_ZUVO, H_I_ZUVO, 0 FROM IPI0.I_ZUVO WHERE DATE_ND <= '%2' AND DATE_KD > '%2'")
                         .arg(kRawUser)
                         .arg(QLatin1String(kToday)));
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_OTHER WHERE USER_ID = -1 AND PREF_ID BETWEEN 2010 "
                                "AND 2210"));
        q.open();
        sections = q.field(0).asInteger();
        q.close();
        rawTexts();
    }

    // Every statement the build runs, in the engine's own SQL: each column query (each
    // pass) once per track kind, the sections' kinds with all three lists.
    void rawTexts()
    {
        TCommon2DataModule m(DocumentContext{&conn, 1, EncodeDate(2024, 3, 15)});
        const QString all = QStringLiteral("%1, %2, %3").arg(kLists[0], kLists[1], kLists[2]);
        QStringList lists{kLists[0], kLists[1], kLists[2]};
        for (int s = 0; s <= sections; ++s)
            lists << all;
        const QString selection =
            QStringLiteral("(SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=0)").arg(kRawUser);
        for (const TCommon2DataModule::ColumnQuery& cq : m.ColumnQueries()) {
            const auto p = passes().find(cq.name);
            const std::vector<std::map<QString, QString>> runs =
                p == passes().end() ? std::vector<std::map<QString, QString>>{{}} : p->second;
            for (const auto& values : runs)
                for (const QString& list : lists) {
                    QString text = cq.lines.join(u'\n');
                    text.replace(QStringLiteral("%s"), list);
                    text.replace(QStringLiteral("TEMPO.IL_JULY"), selection);
                    text.replace(QStringLiteral(":CURR_DATE"), QStringLiteral("'%1'").arg(QLatin1String(kToday)));
                    for (const auto& [name, value] : values)
                        text.replace(QStringLiteral(":") + name, value);
                    rawPg.push_back(text.toUtf8());
                    raw.push_back(QString(text).replace(QStringLiteral("IPI0."), QString()).toUtf8());
                }
        }
    }

    // The statement once; the rows of its sheet.
    int build()
    {
        TCommon2DataModule m(DocumentContext{&conn, 1, EncodeDate(2024, 3, 15)});
        TDocRecordSet out;
        if (!m.BuildDocument(ids, out) || out.RecordCount() != 1)
            return -1;
        return m.OutputRowCount();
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
    static PgFixture f("summaries");
    return f;
}

void runStatement(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    for (auto _ : state)
        if (f->build() < 7)
            state.SkipWithError("the statement was not built");
    state.SetItemsProcessed(state.iterations() * f->selected);
    state.counters["statements"] = double(f->raw.size());
}

void BM_Summary2(benchmark::State& state)
{
    runStatement(state, &sqliteFixture());
}

void BM_Summary2_PostgreSQL(benchmark::State& state)
{
    runStatement(state, pgFixture().f.get());
}

void BM_RawSqliteQueries(benchmark::State& state)
{
    Fixture& f = sqliteFixture();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    for (auto _ : state)
        raw.readTexts(f.raw);
    zuvo_bench::finishPass(state, raw);
    state.SetItemsProcessed(state.iterations() * f.selected);
}

void BM_RawPgQueries_PostgreSQL(benchmark::State& state)
{
    Fixture* f = pgFixture().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo);
    for (auto _ : state)
        raw.readTexts(f->rawPg);
    zuvo_bench::finishPass(state, raw);
    state.SetItemsProcessed(state.iterations() * f->selected);
}

BENCHMARK(BM_Summary2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteQueries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Summary2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgQueries_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The row heights are measured in the fonts: a GUI application, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        sqliteFixture();  // the databases are built outside the timings
        pgFixture();
    });
    std::printf("\n");
    auto ratio = [&](const char* engine, const char* ours, const char* ref, const char* refName, Fixture* f) {
        const auto c = zuvo_bench::compare(reporter, ours, ref);
        if (!c || !f)
            return;
        std::printf("summary statement 2 of %d demo structures (%d current, %zu statements), %s: statement %.1f ms, "
                    "%s %.1f ms, ratio statement/raw %.1f\n",
                    kStructures, f->selected, f->raw.size(), engine, c.ours, refName, c.ref, c.ratio());
    };
    ratio("SQLite", "BM_Summary2", "BM_RawSqliteQueries", "SQLite C interface", &sqliteFixture());
    ratio("PostgreSQL", "BM_Summary2_PostgreSQL", "BM_RawPgQueries_PostgreSQL", "libpq", pgFixture().f.get());
    return 0;
}
