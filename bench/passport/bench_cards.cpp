// The passport cards ("Карточка") of 100 demo railway bridges (PU-15): the cards
// document as a session's job makes it (bench/common/bench_job.h: the selection written,
// the structures listed, each card's thirteen queries opened, its pages laid out and
// saved into its record, the record set packed), next to the engine's own C interface
// running the raw SQL of the same thirteen queries for each of the 100 bridges (the card
// data module's texts with the structure, its version key and the date put in), alone
// and followed by bzip2 -9 of the document's packet on one core. The median ratios of
// paired repetitions are printed.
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
#include "passport/cards/pu_data_module.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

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

const QString kDocument = QStringLiteral("Карточка");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int cards = 0;
    std::vector<QByteArray> raw;  // SQLite's texts
    std::vector<QByteArray> rawPg;
    zuvo_bench::JobSession session{conn, EncodeDate(2024, 3, 15)};
    QByteArray packet;  // the record set the job packs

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
        packet = zuvo_bench::packetOf(session.request(kDocument, ids));
    }
};

zuvo_bench::FixturesOf<Fixture> fixtures("cards");

// The cards as a session's job makes them: a record (at least) for each card.
void runCards(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::documentLoop(
        state, f->session, kDocument, f->ids,
        [f](const Variant& result) {
            return TDocRecordSet::FromPacket(zuvo_bench::packetOf(result)).RecordCount() >= f->cards
                       ? nullptr
                       : "the cards were not built";
        },
        f->cards);
}

void BM_Cards(benchmark::State& state)
{
    runCards(state, &fixtures.sqlite());
}

void BM_Cards_PostgreSQL(benchmark::State& state)
{
    runCards(state, fixtures.pg().f.get());
}

// The raw texts, each compiled when it runs, as the cards compile them.
void rawSqlite(benchmark::State& state, bool packet)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::attached(f.params.dataDir);
    raw.compileEachTime(f.raw);
    zuvo_bench::referenceLoop(state, raw, packet ? &f.packet : nullptr, {}, f.cards);
}

void rawPg(benchmark::State& state, bool packet)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, f->rawPg);
    zuvo_bench::referenceLoop(state, raw, packet ? &f->packet : nullptr, {}, f->cards);
}

void BM_RawSqliteQueries(benchmark::State& state)
{
    rawSqlite(state, false);
}

void BM_RawSqliteQueriesBzip2(benchmark::State& state)
{
    rawSqlite(state, true);
}

void BM_RawPgQueries_PostgreSQL(benchmark::State& state)
{
    rawPg(state, false);
}

void BM_RawPgQueriesBzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, true);
}

BENCHMARK(BM_Cards)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteQueries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteQueriesBzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cards_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgQueries_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgQueriesBzip2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The cards are laid out in their fonts: a GUI application, without a display.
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
                                      "PU-15 cards of " + std::to_string(f->cards) + " demo bridges (" +
                                          std::to_string(f->raw.size()) + " raw statements), " + engine,
                                      ours, ref, refBzip2, refName);
    };
    print("SQLite", "BM_Cards", "BM_RawSqliteQueries", "BM_RawSqliteQueriesBzip2", "SQLite C interface",
          &fixtures.sqlite());
    print("PostgreSQL", "BM_Cards_PostgreSQL", "BM_RawPgQueries_PostgreSQL", "BM_RawPgQueriesBzip2_PostgreSQL", "libpq",
          fixtures.pg().f.get());
    return 0;
}
