// A document's selection written into IPI0.I_USER_EXT, on the demo data set of 10,000
// structures (those current on the bench's date), on both engines:
//   BM_FillSelection   - TDocDataModule::FillUserSelection over the structure array, the
//                        selection the previous iteration wrote replaced (its DELETE, the
//                        batches, the statistics read again), next to
//   BM_RawSelection    - the engine's own C interface doing the same in one transaction:
//                        the old rows deleted, then one prepared single-row INSERT run for
//                        each row (on PostgreSQL sent in libpq's pipeline mode, without a
//                        round trip a row).
// Printed as the median ratio of paired repetitions.
#include "common/bench_demo.h"
#include "common/bench_pg.h"
#include "common/bench_report.h"
#include "modules/data_module.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The size the demo database is made with. The rows a run writes are selection.count, and that
// count, not this constant, is what fill() checks against.
constexpr int kStructures = 10000;
constexpr int kModuleUser = 7;  // the module's selection
// It must differ from kModuleUser: the raw DELETE picks its rows by USER_ID, so with one number
// for both, a raw run would remove the rows the module had written.
constexpr int kRawUser = 8;     // the raw reference's, beside it in the same table

// One engine's database with everything the timed loops need made beforehand. The module is given
// a pointer to db.conn, so db has to stay declared before it: members go in reverse order, and the
// module is then destroyed while its connection still exists.
struct Fixture {
    zuvo_bench::DemoDatabase db;
    zuvo_bench::DemoSelection selection;
    std::unique_ptr<TDocDataModule> module;
    // The selection's rows as the raw reference binds them.
    std::vector<int> ids;
    std::vector<QByteArray> keys;

    explicit Fixture(const ConnectionParams& p) : db(p, kStructures)
    {
        selection = zuvo_bench::currentStructures(db.conn, "2024-03-15");
        // The same day as the text passed to currentStructures above; change both together, so
        // that the module works on the date the selection was chosen for.
        DocumentContext c{&db.conn, kModuleUser, EncodeDate(2024, 3, 15)};
        module = std::make_unique<TDocDataModule>(c);
        // The Variant array counts rows and columns from 1, with the id in column 1 and the key in
        // column 2, while the vectors count from 0: row 1 becomes ids[0] and keys[0]. Converting
        // here keeps that cost out of the raw timings.
        for (int row = 1; row <= selection.count; ++row) {
            ids.push_back(selection.ids.at(row, 1).toInt());
            keys.push_back(selection.ids.at(row, 2).toBytes());
        }
    }
    DbEngine engine() const { return db.params.engine; }
};

zuvo_bench::FixturesOf<Fixture> fixtures("selection");

// Times the module's fill on either engine. A null fixture, as for an absent PostgreSQL server, is
// turned away by haveServer before anything is read from it.
void fill(benchmark::State& state, Fixture* f)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    // The connection's counters run on from earlier work, so their values at the start are
    // subtracted and the difference divided by the iterations: 30 more statements over 10 fills
    // are reported as 3.
    const uint64_t prepared = f->db.conn.statementsPrepared(), sent = f->db.conn.statementsSent();
    for (auto _ : state)
        f->module->FillUserSelection(f->selection.ids);
    const double fills = double(state.iterations());
    state.counters["prepared"] = double(f->db.conn.statementsPrepared() - prepared) / fills;
    state.counters["statements"] = double(f->db.conn.statementsSent() - sent) / fills;
    // Asked after both counters are taken, so that a statement this call may send is not reckoned
    // among those of the fills.
    const int rows = f->module->SelectionCount();
    if (rows != f->selection.count)
        state.SkipWithError("the selection has another number of rows");
    state.counters["rows"] = rows;
}

void BM_FillSelection(benchmark::State& state)
{
    fill(state, &fixtures.sqlite());
}

void BM_FillSelection_PostgreSQL(benchmark::State& state)
{
    fill(state, fixtures.pg().f.get());
}

// Takes SQLITE_DONE as success too, because that is what sqlite3_step returns for a finished
// DELETE or INSERT. Call it right after the call that gave rc: sqlite3_errmsg describes the
// connection's latest failure.
bool sqliteOk(benchmark::State& state, sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    state.SkipWithError(sqlite3_errmsg(db));
    return false;
}

void BM_RawSelection(benchmark::State& state)
{
    Fixture& f = fixtures.sqlite();
    sqlite3* db = nullptr;
    // The main database is an empty one in memory; the real file is attached below under the name
    // IPI0, so that the statements can use the same qualified table name as the schema.
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string attach = "ATTACH DATABASE '" +
                               QDir(f.db.params.dataDir).filePath(QStringLiteral("IPI0.sqlite")).toStdString() +
                               "' AS IPI0";
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    // Each step runs only if the one before it succeeded, and the order matters: the statements
    // name IPI0 and cannot be prepared until it is attached. After a failure, del or ins may still
    // be null, which sqlite3_finalize accepts.
    if (sqliteOk(state, db, sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr)) &&
        sqliteOk(state, db, sqlite3_exec(db, "PRAGMA IPI0.synchronous = NORMAL", nullptr, nullptr, nullptr)) &&
        sqliteOk(state, db,
                 sqlite3_prepare_v2(db, "DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = ?1 AND MODIFIER = 0", -1, &del,
                                    nullptr)) &&
        sqliteOk(state, db,
                 sqlite3_prepare_v2(db,
                                    "INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                                    "VALUES (?1, ?2, ?3, 0)",
                                    -1, &ins, nullptr))) {
        for (auto _ : state) {
            // Without an explicit transaction each INSERT would commit on its own, and the time
            // would be mostly that of the commits.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            // A statement that has been stepped must be reset before values are bound to it again;
            // otherwise the bind is refused with SQLITE_MISUSE.
            sqlite3_reset(del);
            sqlite3_bind_int(del, 1, kRawUser);
            if (!sqliteOk(state, db, sqlite3_step(del)))
                break;
            bool ok = true;
            for (size_t i = 0; ok && i < f.ids.size(); ++i) {
                sqlite3_reset(ins);
                sqlite3_bind_int(ins, 1, kRawUser);
                sqlite3_bind_int(ins, 2, f.ids[i]);
                // SQLITE_STATIC makes SQLite use the bytes in place, without a copy. That holds
                // because the fixture's keys stay unchanged until the step is done.
                sqlite3_bind_blob(ins, 3, f.keys[i].constData(), int(f.keys[i].size()), SQLITE_STATIC);
                ok = sqliteOk(state, db, sqlite3_step(ins));
            }
            if (!ok || !sqliteOk(state, db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)))
                break;
        }
    }
    // Both statements are finalized before the close, since sqlite3_close refuses a connection
    // that still has statements. A transaction left open by a break above is rolled back by the
    // close.
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    sqlite3_close(db);
}

// Reads the pipeline's results up to its sync; false (the state failed) at the first error.
bool pgDrain(benchmark::State& state, PGconn* c)
{
    // Turns false at the first error, but reading goes on to the sync: results left unread would
    // be taken for those of the next batch.
    bool ok = true;
    for (;;) {
        PGresult* r = PQgetResult(c);
        if (!r)
            continue;  // the end of one statement's results
        // The status is taken before PQclear frees the result.
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s == PGRES_PIPELINE_SYNC)
            break;
        // After an error the server skips the remaining commands up to the sync, and each of them
        // reports itself as aborted. Testing ok keeps the message of the error that caused this.
        if (s != PGRES_COMMAND_OK && ok) {
            state.SkipWithError(PQerrorMessage(c));
            ok = false;
        }
    }
    return ok;
}

void BM_RawSelection_PostgreSQL(benchmark::State& state)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    PGconn* c = PQconnectdb(f->db.params.conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK || PQenterPipelineMode(c) != 1) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    // With no parameter types given, the server infers them from the columns. Both statements are
    // prepared once and live as long as this connection.
    PQsendPrepare(c, "del", "DELETE FROM ipi0.i_user_ext WHERE user_id = $1 AND modifier = 0", 1, nullptr);
    PQsendPrepare(c, "ins", "INSERT INTO ipi0.i_user_ext (user_id, i_zuvo, h_i_zuvo, modifier) VALUES ($1, $2, $3, 0)",
                  3, nullptr);
    PQpipelineSync(c);
    // Waiting for the preparation here keeps it out of the timed loop; if it failed, the loop
    // stops at its first pass.
    bool ok = pgDrain(state, c);
    const std::string user = std::to_string(kRawUser);
    std::vector<std::string> idTexts;
    for (int id : f->ids)
        idTexts.push_back(std::to_string(id));
    // The formats of the three parameters: user and id go as text, the key as raw bytes. The zero
    // lengths below are ignored for text parameters, but the key needs its own, since it may
    // contain zero bytes.
    const int binary[3] = {0, 0, 1};
    for (auto _ : state) {
        if (!ok)
            break;
        // PQexec is not allowed in pipeline mode, so BEGIN and COMMIT are sent as queries without
        // parameters.
        PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        const char* delValues[1] = {user.c_str()};
        PQsendQueryPrepared(c, "del", 1, delValues, nullptr, nullptr, 0);
        // Nothing is awaited between rows. For 10,000 rows, 10,003 commands go out (BEGIN, DELETE,
        // the inserts, COMMIT) before one sync, and pgDrain then reads all their results.
        for (size_t i = 0; i < f->ids.size(); ++i) {
            const char* values[3] = {user.c_str(), idTexts[i].c_str(), f->keys[i].constData()};
            const int lengths[3] = {0, 0, int(f->keys[i].size())};
            PQsendQueryPrepared(c, "ins", 3, values, lengths, binary, 0);
        }
        PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQpipelineSync(c);
        ok = pgDrain(state, c);
    }
    PQfinish(c);
}

// Wall time is used here and below because PostgreSQL does its share in another process, which
// this thread's processor time would leave out.
BENCHMARK(BM_FillSelection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSelection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillSelection_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSelection_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases are built outside the timings
        fixtures.pg();
    });
    std::printf("\n");
    auto print = [&](const char* engine, const char* ours, const char* ref, const char* refName) {
        // The names must match the registered functions exactly; a pair without a comparison
        // prints nothing.
        const zuvo_bench::Comparison c = zuvo_bench::compare(reporter, ours, ref);
        if (!c)
            return;
        std::printf("selection of %d demo structures written, %s: %.2f ms\n", fixtures.sqlite().selection.count, engine,
                    c.ours);
        std::printf("  %s %.2f ms: ratio module/raw %.2f\n", refName, c.ref, c.ratio());
    };
    print("SQLite", "BM_FillSelection", "BM_RawSelection", "SQLite C interface");
    print("PostgreSQL", "BM_FillSelection_PostgreSQL", "BM_RawSelection_PostgreSQL", "libpq");
    return 0;
}
