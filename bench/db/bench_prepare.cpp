// Preparation of a 60-line statement as a data request prepares it: the text is set
// on a query (parsing its :NAME parameters), a client's pair array fills the
// parameters, and the query hook fills CURR_DATE and types the parameters; once on
// the DB2 path, once with the SQL Server rewrite on top. Next to it, in the same run:
// a plain copy of the text with one case-insensitive replace pass over it, and
// sqlite3_prepare_v2 of the same text on an in-memory database. Prints the ratios.
#include "common/bench_report.h"
#include "core/process/globals.h"
#include "core/sql/params.h"
#include "core/sql/query_prep.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A listing of current structures with their distance, kind, tracks and defects, in
// the shape of the system's statements (60 lines, 12 parameters, CURR_DATE six times).
QStringList statementLines()
{
    // The order of the parameters matters to pairArray(), which fills the first ones by their
    // place in the text. DOR_KOD and PRED_ID stand in conditions of the form "column = :X OR :X =
    // 0", so the value 0 turns that filter off. The tables and columns named here must also exist
    // in the setup of BM_Sqlite3Prepare.
    return {
        "SELECT DISTINCT",
        "   I_ZUVO.I_ZUVO,",
        "   I_ZUVO.N_ZUVO,",
        "   S_ZUVO.N_ZUVO AS ZUVO,",
        "   I_ZUVO.KM,",
        "   I_ZUVO.PKT AS PK,",
        "   I_ZUVO.M,",
        "   I_ZUVO.LOCATION AS NAPR,",
        "   I_ZUVO.PUT,",
        "   I_ZUVO.T_PR,",
        "   I_ZUVO.C_ZUVO,",
        "   I_ZUVO.PRED_ID,",
        "   PRED.SNAME || ' ' || PRED.SNAME2 AS PNAME,",
        "   DOR.NAME AS DNAME,",
        "   SUBSTR(('0000000' || I_ZUVO.N_ZUVO), 7+LENGTH(I_ZUVO.N_ZUVO)-6, 7) AS NN,",
        "   COALESCE((SELECT COUNT(*) FROM IPI0.I_DEF D",
        "             WHERE D.I_ZUVO = I_ZUVO.I_ZUVO AND D.H_I_ZUVO = I_ZUVO.H_I_ZUVO",
        "               AND D.KAT >= :KAT AND D.D_REM IS NULL), 0) AS DEFECTS,",
        "   COALESCE((SELECT MAX(B.KS_2003) FROM IPI0.I_ZUVO_BAL B",
        "             WHERE B.I_ZUVO = I_ZUVO.I_ZUVO AND B.H_I_ZUVO = I_ZUVO.H_I_ZUVO), 0) AS SCORE,",
        "   CASE WHEN I_ZUVO.OWNER = 1 THEN 'дорога' ELSE 'администрация' END AS OWNER_NAME,",
        "   I_ZUVO.DAT_EXP,",
        "   I_ZUVO.GOD_END,",
        "   I_ZUVO.H_I_ZUVO",
        "FROM",
        "   IPI0.I_USER_EXT IL,",
        "   IPI0.S_ZUVO S_ZUVO,",
        "   IC00.DOR DOR,",
        "   IC01.PH_PRED PRED,",
        "   IPI0.I_ZUVO I_ZUVO",
        "   LEFT OUTER JOIN IPI0.I_PUT_ZUVO PI ON (I_ZUVO.I_ZUVO = PI.I_ZUVO AND",
        "       I_ZUVO.H_I_ZUVO = PI.H_I_ZUVO AND PI.C_DET = 10 AND",
        "       PI.DATE_ND <= :CURR_DATE AND PI.DATE_KD > :CURR_DATE)",
        "WHERE",
        "   IL.USER_ID = :USER_ID AND",
        "   IL.MODIFIER = :MODIFIER AND",
        "   I_ZUVO.I_ZUVO = IL.I_ZUVO AND",
        "   I_ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND",
        "   S_ZUVO.C_ZUVO = I_ZUVO.C_ZUVO AND",
        "   S_ZUVO.DATE_ND <= :CURR_DATE AND S_ZUVO.DATE_KD > :CURR_DATE AND",
        "   DOR.DOR_KOD = I_ZUVO.DOR_KOD AND",
        "   PRED.PRED_ID = I_ZUVO.PRED_ID AND",
        "   PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE AND",
        "   I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE AND",
        "   (I_ZUVO.DOR_KOD = :DOR_KOD OR :DOR_KOD = 0) AND",
        "   (I_ZUVO.PRED_ID = :PRED_ID OR :PRED_ID = 0) AND",
        "   I_ZUVO.KM BETWEEN :KM_FROM AND :KM_TO AND",
        "   UPPER(I_ZUVO.LOCATION) LIKE :LOCATION AND",
        "   I_ZUVO.C_ZUVO NOT IN (10, 20, 30, 40, 50, 55, 80, 85, 90, 100) AND",
        "   (I_ZUVO.GOD_END IS NULL OR I_ZUVO.GOD_END > :YEAR) AND",
        "   (I_ZUVO.TEMPORAL IS NULL OR I_ZUVO.TEMPORAL = 0) AND",
        "   I_ZUVO.H_I_ZUVO <> :H_I_ZUVO AND",
        "   LENGTH(I_ZUVO.N_ZUVO) > 0",
        "ORDER BY",
        "   I_ZUVO.DOR_KOD,",
        "   PRED.NOM,",
        "   I_ZUVO.KM,",
        "   I_ZUVO.PKT,",
        "   I_ZUVO.M,",
        "   NN",
    };
}

// The client's parameter list, as pairs of field type and value, in text order.
Variant pairArray()
{
    // Five pairs, ten elements. CURR_DATE has two of them because the join names it twice before
    // USER_ID appears; a parameter added to the text ahead of MODIFIER needs its pair here as
    // well. The parameters after MODIFIER are set by name in prepareOnce.
    return Variant::arrayOf({
        Variant(int(ftInteger)), Variant(2),                                         // KAT
        Variant(int(ftDate)), Variant::null(),                                       // CURR_DATE (the hook fills it)
        Variant(int(ftDate)), Variant::null(), Variant(int(ftInteger)), Variant(1),  // USER_ID
        Variant(int(ftInteger)), Variant(0),                                         // MODIFIER
    });
}

// The SQL context of a session reading at 01.06.2024 on the given engine.
class Host : public SqlContext {
public:
    // The fixed date keeps the value that the hook fills in the same from run to run. Without an
    // argument the engine is the default one, which gives the DB2 path.
    explicit Host(SqlEngine engine = {}) : SqlContext(EncodeDate(2024, 6, 1)) { setEngine(std::move(engine)); }
};

// One full preparation, without opening the query, so no statement reaches a database. The order
// counts: the text creates the parameters, the pairs fill the first of them, the named calls fill
// the rest, and the hook runs last over the complete set.
void prepareOnce(Connection& c, Host& host, const QStringList& lines, const Variant& pairs)
{
    // A new query each time, so that the parsing of the text is part of every measured
    // preparation.
    Query q(c);
    q.setName(QStringLiteral("QueryData"));
    q.setSql(lines);
    AttachQueryHook(q, host);
    SetQueryParams(q, pairs);
    // DOR_KOD = 10 keeps its filter in force, while PRED_ID = 0 below switches the other one off.
    SetParamByName(q.params(), QStringLiteral("DOR_KOD"), Variant(10));
    SetParamByName(q.params(), QStringLiteral("PRED_ID"), Variant(0));
    SetParamByName(q.params(), QStringLiteral("KM_FROM"), Variant(1));
    SetParamByName(q.params(), QStringLiteral("KM_TO"), Variant(900));
    SetParamByName(q.params(), QStringLiteral("LOCATION"), Variant(QStringLiteral("%")));
    SetParamByName(q.params(), QStringLiteral("YEAR"), Variant(2024));
    // Thirteen bytes passed as binary, not as text.
    SetParamByName(q.params(), QStringLiteral("H_I_ZUVO"), Variant::fromBytes(QByteArray(13, '\x42')));
    // Called directly, in place of an open, to do the hook's work: it takes the date from the host
    // for CURR_DATE and types the parameters.
    QueryBeforeOpen(host, q);
    // Uses the outcome, so that the compiler cannot drop the work as unneeded.
    benchmark::DoNotOptimize(q.params().count());
}

void BM_PrepareDb2(benchmark::State& state)
{
    Connection c;  // parsing and filling need no open connection
    Host host;
    // The lines and the pairs are made once, before the loop; the time covers their use and not
    // their construction.
    const QStringList lines = statementLines();
    const Variant pairs = pairArray();
    for (auto _ : state)
        prepareOnce(c, host, lines, pairs);
}

void BM_PrepareWithSqlServerRewrite(benchmark::State& state)
{
    Connection c;
    // The engine given here is the one difference from BM_PrepareDb2, so the gap between the two
    // times is the cost of the rewrite.
    Host host(SqlEngine{true, QStringLiteral("yyyy-mm-dd")});
    const QStringList lines = statementLines();
    const Variant pairs = pairArray();
    for (auto _ : state)
        prepareOnce(c, host, lines, pairs);
}

void BM_QStringCopyAndReplace(benchmark::State& state)
{
    // Joined before the loop with the same line ends as in BM_Sqlite3Prepare, so both references
    // work on the same text.
    const QString text = statementLines().join(QStringLiteral("\r\n"));
    for (auto _ : state) {
        // replace works in place, so each iteration takes a fresh copy and leaves the original
        // text as it was.
        QString copy = text;
        copy.replace(QStringLiteral("CURRENT DATE"), QStringLiteral("CURRENT_TIMESTAMP"), Qt::CaseInsensitive);
        benchmark::DoNotOptimize(copy.constData());
    }
}

void BM_Sqlite3Prepare(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Preparing resolves the table and column names, so the schemas are attached under the names
    // the statement uses, and each table has the columns it mentions. The columns have no types
    // and the tables no rows, since the statement is compiled but not run.
    const char* setup =
        "ATTACH ':memory:' AS IPI0; ATTACH ':memory:' AS IC00; ATTACH ':memory:' AS IC01;"
        "CREATE TABLE IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, N_ZUVO, C_ZUVO, DOR_KOD, PRED_ID, KM, PKT, M, LOCATION, PUT, T_PR,"
        " OWNER, DAT_EXP, GOD_END, TEMPORAL, DATE_ND, DATE_KD);"
        "CREATE TABLE IPI0.S_ZUVO (C_ZUVO, N_ZUVO, DATE_ND, DATE_KD);"
        "CREATE TABLE IPI0.I_DEF (I_ZUVO, H_I_ZUVO, KAT, D_REM);"
        "CREATE TABLE IPI0.I_ZUVO_BAL (I_ZUVO, H_I_ZUVO, KS_2003);"
        "CREATE TABLE IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER);"
        "CREATE TABLE IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, C_DET, DATE_ND, DATE_KD);"
        "CREATE TABLE IC00.DOR (DOR_KOD, NAME);"
        "CREATE TABLE IC01.PH_PRED (PRED_ID, SNAME, SNAME2, NOM, DATE_ND, DATE_KD);";
    sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    // The engine reads UTF-8, and the statement contains Cyrillic literals.
    const QByteArray text = statementLines().join(QStringLiteral("\r\n")).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // A name missing from the setup above ends up here. The message is read at once, before
        // another call on the connection can replace it, and the loop is left because a skipped
        // case must not go on. On an error stmt stays null, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        // Part of the measured time. Without it the statements would pile up, and sqlite3_close
        // would refuse to close the connection.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// The names registered here are the strings that main compares by; a renamed function must be
// renamed there too.
BENCHMARK(BM_PrepareDb2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareWithSqlServerRewrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QStringCopyAndReplace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite3Prepare)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter);
    // Divides the time of a by that of b: 120 us against 40 us prints 3.00, so above 1 the
    // preparation is the slower one. A pair with a missing result prints nothing.
    auto ratio = [&](const char* a, const char* b) {
        if (const auto c = zuvo_bench::compare(reporter, a, b))
            std::printf("%-32s / %-26s = %8.2f\n", a, b, c.ratio());
    };
    std::printf("\nRatios (time per statement):\n");
    // Both ways of preparing are set against both references, so the cost of the rewrite also
    // shows as the difference between the first two lines and the last two.
    ratio("BM_PrepareDb2", "BM_QStringCopyAndReplace");
    ratio("BM_PrepareDb2", "BM_Sqlite3Prepare");
    ratio("BM_PrepareWithSqlServerRewrite", "BM_QStringCopyAndReplace");
    ratio("BM_PrepareWithSqlServerRewrite", "BM_Sqlite3Prepare");
    return 0;
}
