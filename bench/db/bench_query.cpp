// Reading 100,000 rows through Query (buffered result; fields read with the typed
// readers, and again as Variants) next to the engine's own API on the same
// statement in the same run: sqlite3 for the embedded engine and libpq for
// PostgreSQL (when ZUVO_TEST_PG or ZUVO_BENCH_PG names a server). Also the
// preparation of a 60-line DB2 statement (parameter parsing and the engine adapter)
// next to sqlite3's own preparation of the result. Prints the ratios ours / engine.
#include "common/bench_pg.h"
#include "common/bench_report.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_functions.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// The SQLite fill, the row-count checks and the items-per-second figures take the row count from
// here. The PostgreSQL fill repeats it as a literal in generate_series, and the printed labels
// spell it out, so a new value has to reach those places too, or the PostgreSQL runs end with
// "wrong row count".
constexpr int kRows = 100000;
// The same text goes to Query, to sqlite3 and to libpq. The readers address the columns by
// position, 0 to 5, so the column order here is tied to each of the read loops.
const char* kSelect = "SELECT I_ZUVO, H_I_ZUVO, N_ZUVO, KM, DATE_ND, M FROM IPI0.BENCH_ZUVO";

// FOR BIT DATA is DB2 syntax that PostgreSQL does not accept, so this text is run through
// Connection::execute and not on a raw handle.
const char* kCreate =
    "CREATE TABLE IPI0.BENCH_ZUVO (I_ZUVO INTEGER NOT NULL PRIMARY KEY, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
    "N_ZUVO VARCHAR(64), KM DECIMAL(9,3), DATE_ND DATE NOT NULL, M DOUBLE)";

// Member order matters: pg is initialised from pgDb.params(), so pgDb has to be declared before
// it.
struct Fixture {
    QTemporaryDir dir;
    ConnectionParams sqlite;
    zuvo_bench::PgBenchDatabase pgDb{"query"};
    ConnectionParams pg = pgDb.params();
    // Turns true only after the PostgreSQL table has been created and the fill sent; the
    // PostgreSQL benchmarks skip themselves while it is false.
    bool havePg = false;

    Fixture()
    {
        sqlite.dataDir = dir.path() + QStringLiteral("/DATA");
        {
            // The inner scope ends this Connection's life before sqlite3 opens the same file for
            // the fill.
            Connection c;
            c.open(sqlite);
            c.execute(kCreate);
        }
        // Filled through sqlite3 itself: the setup is not what is measured.
        sqlite3* db = nullptr;
        sqlite3_open((sqlite.dataDir + QStringLiteral("/IPI0.sqlite")).toUtf8().constData(), &db);
        // One transaction around all the inserts: without it each of the 100,000 rows would be a
        // commit of its own, and the setup would take far longer.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // The table name has no IPI0 prefix because the schema file is opened directly here and is
        // the handle's main database. The raw benchmarks attach it as IPI0 instead.
        sqlite3_prepare_v2(db, "INSERT INTO BENCH_ZUVO VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            // Twelve digits and the terminating zero fill the 13 bytes, and the blob bound below
            // includes that zero: row 42 gives "000000000042" plus a zero byte. The PostgreSQL
            // fill pads to 13 digits instead, so the keys differ in content but not in length.
            char key[13] = {};
            std::snprintf(key, sizeof key, "%012d", i);
            const QByteArray name = QStringLiteral("Мост через р. Исеть № %1").arg(i).toUtf8();
            // The day stays within 1 to 28, so it is valid in any month. For i = 100000 the
            // remainders are 10, 4 and 12, which gives 2000-05-13.
            const QByteArray date = QStringLiteral("%1-%2-%3")
                                        .arg(1990 + i % 30)
                                        .arg(1 + i % 12, 2, 10, QChar(u'0'))
                                        .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                        .toLatin1();
            sqlite3_bind_int(st, 1, i);
            // SQLITE_TRANSIENT makes sqlite3 take its own copy, as key, name and date go out of
            // scope at the end of each pass while the statement keeps its bindings.
            sqlite3_bind_blob(st, 2, key, 13, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, i % 3000 + 0.125);
            sqlite3_bind_text(st, 5, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 6, i / 7.0);
            sqlite3_step(st);
            // A stepped statement has to be reset before it accepts new bindings for the next row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        if (pgDb.ok()) {
            Connection c;
            c.open(pg);
            c.execute(kCreate);
            PGconn* raw = PQconnectdb(pg.conninfo.toUtf8().constData());
            // The server generates the rows itself from the same formulas for name, kilometre,
            // date and M, so no row data crosses the connection. ANALYZE then gives the planner
            // statistics for the new table.
            PQclear(PQexec(raw, "INSERT INTO ipi0.bench_zuvo SELECT i, decode(lpad(i::text, 13, '0'), 'escape'), "
                                "'Мост через р. Исеть № ' || i, i % 3000 + 0.125, "
                                "make_date(1990 + i % 30, 1 + i % 12, 1 + i % 28), i / 7.0 "
                                "FROM generate_series(1, 100000) AS i; ANALYZE ipi0.bench_zuvo"));
            PQfinish(raw);
            havePg = true;
        }
    }
};

Fixture& fixture()
{
    // Built on the first call and shared by the benchmarks afterwards. main makes that first call
    // in its setup callback; otherwise the first benchmark to ask for it would pay for the fill.
    static Fixture f;
    return f;
}

// Reads every field of every row as the modules do: with the typed readers
// (AsInteger, AsString, ...), or, with `asVariants`, each value as a Variant.
void readThroughQuery(benchmark::State& state, const ConnectionParams& params, bool asVariants)
{
    // Connecting stays outside the timed loop, as it does in the raw counterparts.
    Connection c;
    c.open(params);
    for (auto _ : state) {
        // A new Query each pass, so the time covers setting the text, opening and reading, against
        // a raw loop that also prepares or sends its statement on each pass.
        Query q(c);
        q.setSql(QString::fromLatin1(kSelect));
        q.open();
        // The fields are looked up once per pass and reused for all rows; the loop relies on these
        // references following the current row as next() advances.
        Field& id = q.field(0);
        Field& key = q.field(1);
        Field& name = q.field(2);
        Field& km = q.field(3);
        Field& date = q.field(4);
        Field& m = q.field(5);
        // The sums only give the values a use, so that the compiler cannot drop the reads. They
        // are not compared with those of the raw loops, which add up other lengths and do not
        // convert the date.
        int64_t sum = 0;
        double total = 0;
        for (; !q.eof(); q.next()) {
            if (asVariants) {
                sum += id.value().toInt();
                sum += key.value().toBytes().size();
                sum += name.value().toString().size();
                total += km.value().toDouble() + date.value().toDate() + m.value().toDouble();
            } else {
                sum += id.asInteger();
                sum += key.asBytes().size();
                sum += name.asString().size();
                total += km.asFloat() + date.asDateTime() + m.asFloat();
            }
        }
        // Checked after the read, so a truncated or doubled table is reported as an error instead
        // of as a fast or slow time.
        if (q.recordCount() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Query_SQLite(benchmark::State& state)
{
    readThroughQuery(state, fixture().sqlite, false);
}

void BM_QueryVariants_SQLite(benchmark::State& state)
{
    readThroughQuery(state, fixture().sqlite, true);
}

void BM_Raw_SQLite(benchmark::State& state)
{
    // The main database is an empty one in memory and the schema file is attached as IPI0, which
    // lets the qualified table name in kSelect resolve unchanged.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    const QByteArray attach = QStringLiteral("ATTACH '%1/IPI0.sqlite' AS IPI0").arg(fixture().sqlite.dataDir).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        int64_t sum = 0;
        double total = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int(st, 0);
            // The value is fetched before its length is asked for: sqlite3_column_bytes reports
            // the size of the representation that the preceding blob or text call produced.
            sqlite3_column_blob(st, 1);
            sum += sqlite3_column_bytes(st, 1);
            sqlite3_column_text(st, 2);
            sum += sqlite3_column_bytes(st, 2);
            total += sqlite3_column_double(st, 3);
            // A date is ten characters of text, and the non-null pointer adds one, so each row
            // contributes 11.
            sum += sqlite3_column_bytes(st, 4) + (sqlite3_column_text(st, 4) != nullptr);
            total += sqlite3_column_double(st, 5);
            ++rows;
        }
        // The statement has to be finalized before sqlite3_close, which refuses to close a
        // connection that still has statements.
        sqlite3_finalize(st);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Query_PostgreSQL(benchmark::State& state)
{
    // The benchmark is registered whether or not there is a server, so the check has to come
    // before any use of the connection parameters.
    if (!fixture().havePg) {
        state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
        return;
    }
    readThroughQuery(state, fixture().pg, false);
}

void BM_QueryVariants_PostgreSQL(benchmark::State& state)
{
    if (!fixture().havePg) {
        state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
        return;
    }
    readThroughQuery(state, fixture().pg, true);
}

void BM_Raw_PostgreSQL(benchmark::State& state)
{
    if (!fixture().havePg) {
        state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
        return;
    }
    PGconn* c = PQconnectdb(fixture().pg.conninfo.toUtf8().constData());
    for (auto _ : state) {
        // The last argument asks for results in text format, hence strtol and strtod below. For
        // the binary key PQgetlength therefore counts its text form: in the default hex output, 2
        // characters of prefix and 26 digits for 13 bytes.
        PGresult* r = PQexecParams(c, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        // PQntuples gives 0 for a failed query or a null result, so such a pass skips the loop and
        // ends in the row-count error.
        const int n = PQntuples(r);
        int64_t sum = 0;
        double total = 0;
        for (int i = 0; i < n; ++i) {
            sum += std::strtol(PQgetvalue(r, i, 0), nullptr, 10);
            sum += PQgetlength(r, i, 1) + PQgetlength(r, i, 2) + PQgetlength(r, i, 4);
            total += std::strtod(PQgetvalue(r, i, 3), nullptr) + std::strtod(PQgetvalue(r, i, 5), nullptr);
        }
        // The result holds all the rows in client memory, so it is released on every pass.
        PQclear(r);
        if (n != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A 60-line statement in the system's style.
QString longStatement()
{
    // The parts add up to 1 + 20 + 3 + 30 + 4 = 58 lines.
    QStringList lines = {"SELECT"};
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("  VALUE(I.C%1, 0) AS C%1, UCASE(I.N%1) || ' ' || CHAR(I.D%1, EUR) AS T%1,").arg(i);
    // Each generated line above ends with a comma, so the select list needs this last column to
    // close it.
    lines << "  I.I_ZUVO"
          << "FROM IPI0.I_ZUVO I"
          << "LEFT JOIN IPI0.I_DEF D ON D.I_ZUVO = I.I_ZUVO";
    // With i % 20 the 30 conditions use the names P0 to P19, and P0 to P9 appear twice, so the
    // parser meets repeated parameters. The colon in 'a:b' stands inside a string literal and must
    // not be taken for a parameter.
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("  %1 (I.C%2 > :P%2 OR I.D%2 <= '31.12.9999' OR I.N%2 = 'a:b')")
                     .arg(i == 0 ? "WHERE" : "AND")
                     .arg(i % 20);
    // CURR_DATE is another repeated parameter, and the two closing clauses are DB2 forms that
    // SQLite's grammar lacks, which gives the adapter something to rewrite.
    lines << "  AND I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE"
          << "ORDER BY I.I_ZUVO, D.KAT DESC"
          << "FETCH FIRST 100 ROWS ONLY"
          << "OPTIMIZE FOR 100 ROWS";
    return lines.join(QStringLiteral("\r\n"));
}

void BM_Prepare_Adapter(benchmark::State& state)
{
    const QString text = longStatement();
    DialectContext ctx;
    ctx.engine = DbEngine::SQLite;
    for (auto _ : state) {
        // The connection is never opened: this measures work on the text and the parameter values
        // alone, with no database involved.
        Connection c;
        Query q(c);
        // The text has to be set before the values, since paramByName looks up names found in it.
        q.setSql(text);
        q.paramByName("CURR_DATE").setValue(Variant::fromDate(45000));
        for (int i = 0; i < 20; ++i)
            q.paramByName(QStringLiteral("P%1").arg(i)).setValue(i);
        const auto steps = adaptDb2Sql(parseSqlParams(q.sqlText()).sql, ctx);
        benchmark::DoNotOptimize(steps.data());
    }
}

void BM_Prepare_SQLite(benchmark::State& state)
{
    DialectContext ctx;
    ctx.engine = DbEngine::SQLite;
    // The adaptation is done once, before the timing, so that only sqlite3's own compilation is
    // measured. The adapter returns a sequence of steps, and the first one's text is what gets
    // prepared.
    const QByteArray sql = adaptDb2Sql(parseSqlParams(longStatement()).sql, ctx).front().sql.toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Preparing resolves function names, so the DB2 functions have to be registered before the
    // loop.
    registerDb2Functions(db);
    sqlite3_exec(db, "ATTACH ':memory:' AS IPI0", nullptr, nullptr, nullptr);
    // Preparing needs the tables and columns but no rows. The columns have to cover those named in
    // longStatement(), C0 to C19, N0 to N19 and D0 to D19 among them, or the prepare fails.
    QString cols = "I_ZUVO INTEGER, DATE_ND DATE, DATE_KD DATE";
    for (int i = 0; i < 20; ++i)
        cols += QStringLiteral(", C%1 INTEGER, N%1 VARCHAR(20), D%1 DATE").arg(i);
    sqlite3_exec(db, ("CREATE TABLE IPI0.I_ZUVO (" + cols + ")").toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IPI0.I_DEF (I_ZUVO INTEGER, KAT INTEGER)", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The message is read from the handle while it is still open, and the loop is left at once
        // because there is no statement to finalize.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// Real time is used because a PostgreSQL server works in another process, whose effort would not
// show in this process's CPU time. The SQLite runs use the same clock.
BENCHMARK(BM_Query_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Raw_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QueryVariants_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Query_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QueryVariants_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Raw_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// One statement with N numbered parameters (an IN list of keys, as a selection
// sends), run through Query next to sqlite3's own prepare, bind and step of the
// adapted text: the ratio must stay flat as N grows.
QString inListStatement(int n)
{
    // For n = 3 the list reads IN (:P0,:P1,:P2), each name occurring once and in order, which lets
    // both bind benchmarks address the parameters by position.
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral(":P%1").arg(i);
    return QStringLiteral("SELECT COUNT(*) FROM IPI0.BENCH_ZUVO WHERE I_ZUVO IN (") + names.join(u',') + u')';
}

void BM_Bind_Query(benchmark::State& state)
{
    const int n = int(state.range(0));
    Connection c;
    c.open(fixture().sqlite);
    Query q(c);
    q.setSql(inListStatement(n));
    // The values are set once, outside the timing. They are the keys 1, 8, 15 and so on; for n =
    // 4000 the last is 3999 * 7 + 1 = 27994, still within the 100,000 rows, so each key matches a
    // row.
    for (int i = 0; i < n; ++i)
        q.params()[i].setValue(i * 7 + 1);
    for (auto _ : state) {
        q.open();
        benchmark::DoNotOptimize(q.field(0).value().toInt());
        q.close();
    }
}

void BM_Bind_SQLite(benchmark::State& state)
{
    const int n = int(state.range(0));
    DialectContext ctx;
    ctx.engine = DbEngine::SQLite;
    const QByteArray sql = adaptDb2Sql(parseSqlParams(inListStatement(n)).sql, ctx).front().sql.toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    const QByteArray attach = QStringLiteral("ATTACH '%1/IPI0.sqlite' AS IPI0").arg(fixture().sqlite.dataDir).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        // sqlite3 numbers its parameters from 1, so i - 1 yields the same keys as BM_Bind_Query: 1
        // for the first and 8 for the second.
        for (int i = 1; i <= n; ++i)
            sqlite3_bind_int64(st, i, (i - 1) * 7 + 1);
        if (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// SUM over the 100,000 rows' decimal kilometres (also a product of them, and the integer
// keys), with the adapter's exact SUM registered next to the engine's own.
const char* kSums = "SELECT SUM(KM), SUM(KM * 3), SUM(I_ZUVO) FROM IPI0.BENCH_ZUVO";

void sumsOnSqlite(benchmark::State& state, bool exact)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Registered before the prepare below, because a statement is tied to its functions when it is
    // compiled. The registration belongs to this handle alone, so the run with the engine's own
    // SUM is unaffected.
    if (exact)
        registerDb2Functions(db);
    const QByteArray attach = QStringLiteral("ATTACH '%1/IPI0.sqlite' AS IPI0").arg(fixture().sqlite.dataDir).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once outside the loop, so the time is that of the aggregation and not of compiling
    // the statement.
    sqlite3_prepare_v2(db, kSums, -1, &st, nullptr);
    for (auto _ : state) {
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("no sum");
        // Two of the three results are read, but the single step has already computed all of them.
        benchmark::DoNotOptimize(sqlite3_column_double(st, 0) + sqlite3_column_double(st, 1));
        // Rewinds the statement so that the next step scans the table again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sum_Exact(benchmark::State& state)
{
    sumsOnSqlite(state, true);
}

void BM_Sum_Engine(benchmark::State& state)
{
    sumsOnSqlite(state, false);
}

BENCHMARK(BM_Sum_Exact)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sum_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each Arg becomes a benchmark of its own with the value appended to its name, as in
// BM_Bind_Query/100; main looks the results up under those names.
BENCHMARK(BM_Bind_Query)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bind_SQLite)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prepare_Adapter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prepare_SQLite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] { fixture(); });  // the tables are filled outside the timings

    // Prints nothing when compare yields no pair. The unit is only a label, so it has to agree
    // with the Unit the two benchmarks were registered with.
    auto ratio = [&](const char* what, const char* ours, const char* ref, const char* unit) {
        if (const auto c = zuvo_bench::compare(reporter, ours, ref))
            std::printf("%-40s ours %.2f %s, engine %.2f %s, ratio ours/engine %.2f\n", what, c.ours, unit, c.ref, unit,
                        c.ratio());
    };
    std::printf("\n");
    ratio("100,000 rows, SQLite (Query / sqlite3):", "BM_Query_SQLite", "BM_Raw_SQLite", "ms");
    ratio("  the same read as Variants:", "BM_QueryVariants_SQLite", "BM_Raw_SQLite", "ms");
    ratio("100,000 rows, PostgreSQL (Query / libpq):", "BM_Query_PostgreSQL", "BM_Raw_PostgreSQL", "ms");
    ratio("  the same read as Variants:", "BM_QueryVariants_PostgreSQL", "BM_Raw_PostgreSQL", "ms");
    ratio("60-line statement (adapter / sqlite3):", "BM_Prepare_Adapter", "BM_Prepare_SQLite", "us");
    // The times are for the whole statement with its three sums, not for each sum.
    ratio("3 sums of 100,000 rows (exact / engine's):", "BM_Sum_Exact", "BM_Sum_Engine", "ms");
    ratio("100 parameters (Query / sqlite3):", "BM_Bind_Query/100", "BM_Bind_SQLite/100", "us");
    ratio("4000 parameters (Query / sqlite3):", "BM_Bind_Query/4000", "BM_Bind_SQLite/4000", "us");
    return 0;
}
