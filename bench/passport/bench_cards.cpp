// The passport cards ("Карточка") of 100 demo railway bridges (PU-15): the cards
// document as the document job runs it (the selection written, the structures listed,
// each card's thirteen queries opened, its pages laid out and saved into its record),
// next to the engine's own C interface running the raw SQL of the same thirteen queries
// for each of the 100 bridges (the card data module's texts with the structure, its
// version key and the date put in). The median ratio of paired repetitions is printed.
//
// On PostgreSQL (named by ZUVO_BENCH_PG or ZUVO_TEST_PG; skipped without one) the same
// next to libpq.
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "documents/common/record_set.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/cards_document.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kStructures = 2000;
constexpr int kCards = 100;
const char* const kToday = "2024-03-15";

// The queries a PU-15 card opens, in its order.
const char* const kQueries[] = {"QueryCommon",   "QueryCXEMA", "QueryDST", "QueryKONTR",    "QueryYR",
                                "QueryV_MAT_PS", "QueryPS",    "QueryMP",  "QueryV_MAT_OP", "QueryOP_DET",
                                "QueryOP",       "QueryREG",   "QueryYKR"};

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int cards = 0;
    std::vector<QByteArray> raw;  // SQLite's texts
    std::vector<QByteArray> rawPg;

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        // The first 100 current bridges with a current passport row.
        Query q(conn);
        q.setSql(QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO FROM IPI0.I_ZUVO Z, IPI0.I_GDP G WHERE "
                                "G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND Z.DATE_ND <= '%1' AND "
                                "Z.DATE_KD > '%1' AND G.DATE_ND <= '%1' AND G.DATE_KD > '%1' AND (Z.C_ZUVO "
                                "BETWEEN 10 AND 55 OR Z.C_ZUVO IN (80, 90, 100)) ORDER BY Z.I_ZUVO")
                     .arg(QLatin1String(kToday)));
        q.open();
        std::vector<std::pair<int, QByteArray>> chosen;
        for (q.first(); !q.eof() && int(chosen.size()) < kCards; q.next())
            chosen.emplace_back(q.field(0).asInteger(), q.field(1).asBytes());
        q.close();
        cards = int(chosen.size());
        ids = Variant::createArray(varVariant, {{1, cards}, {1, 2}});
        for (int i = 0; i < cards; ++i) {
            ids.set(i + 1, 1, Variant(chosen[size_t(i)].first));
            ids.set(i + 1, 2, Variant::fromBytes(chosen[size_t(i)].second));
        }
        // The raw texts: each query of the card data module with the structure put in.
        TPU15DataModule m(DocumentContext{&conn, 1, EncodeDate(2024, 3, 15)});
        for (const auto& [id, key] : chosen)
            for (const char* name : kQueries) {
                QString text = m.QuerySql(QString::fromLatin1(name));
                text.replace(QStringLiteral(":I_ZUVO"), QString::number(id));
                text.replace(QStringLiteral(":CURR_DATE"), QStringLiteral("'%1'").arg(QLatin1String(kToday)));
                QString sqliteText = text;
                sqliteText.replace(QStringLiteral(":H_I_ZUVO"),
                                   QStringLiteral("X'%1'").arg(QLatin1String(key.toHex())));
                text.replace(QStringLiteral(":H_I_ZUVO"),
                             QStringLiteral("DECODE('%1', 'hex')").arg(QLatin1String(key.toHex())));
                raw.push_back(sqliteText.toUtf8());
                rawPg.push_back(text.toUtf8());
            }
    }

    // The cards once; the records made.
    int build()
    {
        TCardsDataModule m(DocumentContext{&conn, 1, EncodeDate(2024, 3, 15)});
        TDocRecordSet out;
        if (!m.BuildDocument(ids, out))
            return -1;
        return out.RecordCount();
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
    static PgFixture f("cards");
    return f;
}

void runCards(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    for (auto _ : state)
        if (f->build() != f->cards)
            state.SkipWithError("the cards were not built");
    state.SetItemsProcessed(state.iterations() * f->cards);
    state.counters["statements"] = double(f->raw.size());
}

void BM_Cards(benchmark::State& state)
{
    runCards(state, &sqliteFixture());
}

void BM_Cards_PostgreSQL(benchmark::State& state)
{
    runCards(state, pgFixture().f.get());
}

void BM_RawSqliteQueries(benchmark::State& state)
{
    Fixture& f = sqliteFixture();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::attached(f.params.dataDir);
    for (auto _ : state)
        raw.readTexts(f.raw);
    zuvo_bench::finishPass(state, raw);
    state.SetItemsProcessed(state.iterations() * f.cards);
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
    state.SetItemsProcessed(state.iterations() * f->cards);
}

BENCHMARK(BM_Cards)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteQueries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cards_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgQueries_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The cards are laid out in their fonts: a GUI application, without a display.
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
        std::printf("PU-15 cards of %d demo bridges (%zu statements), %s: cards %.1f ms, %s %.1f ms, ratio "
                    "cards/raw %.1f\n",
                    f->cards, f->raw.size(), engine, c.ours, refName, c.ref, c.ratio());
    };
    ratio("SQLite", "BM_Cards", "BM_RawSqliteQueries", "SQLite C interface", &sqliteFixture());
    ratio("PostgreSQL", "BM_Cards_PostgreSQL", "BM_RawPgQueries_PostgreSQL", "libpq", pgFixture().f.get());
    return 0;
}
