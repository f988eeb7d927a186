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
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "documents/summaries/summary2.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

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

// The rows summary statement 3 reads, each table's read once over the selection @SEL at
// the date @DATE, summed by distance where the statement sums the rows alone: the
// structures of each kind with their lengths and developed lengths (the stairs' too), by
// the structure's own marks the columns tell apart (temporary, owner, kind, a big
// bridge); the spans with their steel and concrete volumes, by the marks their columns
// count (material, system, welding, cantilevers, design norms) and by the author of
// their design; the volume of every element of other materials (the parts of the defect
// volumes look an element's quantity up); the steel elements with their painting works;
// the bridge timber; the open defects with their volumes (the defect columns and the
// weak structures' rules); the measurements and characteristics of the selection's
// defects up to the date with their grades (the latest of them grade the defects, for
// the defect columns, the weak structures and the scores); the elements the defect
// volumes, the weak structures' rules and the scores' parts join by number (piers,
// additional and footbridge piers and spans, ballast troughs, the piers' materials, the
// big bridges' and tunnels' parts, the restrictions of axle load); the restrictions and
// ballast rows of the weak structures' rules; and the open defects the scores are
// assessed from.
const char* const kSummary3Sql[] = {
    "SELECT Z.PRED_ID, K.T, Z.TEMPORAL, Z.OWNER, Z.C_ZUVO, K.L > 100, COUNT(*), SUM(K.L), SUM(K.E * "
    "COALESCE(Z.D_OTS, 1)) FROM IPI0.I_ZUVO Z, @SEL IL, (SELECT 'G' AS T, I_ZUVO, H_I_ZUVO, DLINA_P AS L, DLINA_P AS "
    "E, DATE_ND, DATE_KD FROM IPI0.I_GDP UNION ALL SELECT 'T', I_ZUVO, H_I_ZUVO, L_TR, L_TR, DATE_ND, DATE_KD FROM "
    "IPI0.I_TRUBA UNION ALL SELECT 'A', I_ZUVO, H_I_ZUVO, L_POL, L_POL, DATE_ND, DATE_KD FROM IPI0.I_ADP UNION ALL "
    "SELECT 'N', I_ZUVO, H_I_ZUVO, L_P, L_P, DATE_ND, DATE_KD FROM IPI0.I_TONEL UNION ALL SELECT 'P', I_ZUVO, "
    "H_I_ZUVO, DLINA_P, DLINA_P, DATE_ND, DATE_KD FROM IPI0.I_PEM UNION ALL SELECT 'X', I_ZUVO, H_I_ZUVO, L_SX, L_SX, "
    "DATE_ND, DATE_KD FROM IPI0.PEM_L_SXOD UNION ALL SELECT 'U', I_ZUVO, H_I_ZUVO, LP, LP * KOL_OTV, DATE_ND, DATE_KD "
    "FROM IPI0.I_PTT UNION ALL SELECT 'S', I_ZUVO, H_I_ZUVO, DL, DL, DATE_ND, DATE_KD FROM IPI0.I_POD_ST UNION ALL "
    "SELECT 'M', I_ZUVO, H_I_ZUVO, L_TR, L_TR, DATE_ND, DATE_KD FROM IPI0.I_MOSTTR) K WHERE Z.I_ZUVO = IL.I_ZUVO AND "
    "Z.H_I_ZUVO = IL.H_I_ZUVO AND K.I_ZUVO = Z.I_ZUVO AND K.H_I_ZUVO = Z.H_I_ZUVO AND K.DATE_ND <= '@DATE' AND "
    "K.DATE_KD > '@DATE' GROUP BY Z.PRED_ID, K.T, Z.TEMPORAL, Z.OWNER, Z.C_ZUVO, K.L > 100",
    "SELECT Z.PRED_ID, Y.I_ZUVO, SUM(Y.L_TR * COALESCE(Y.KOL_OTV, 1)) FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_YCHTR Y "
    "WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND Y.I_ZUVO = Z.I_ZUVO AND Y.H_I_ZUVO = Z.H_I_ZUVO "
    "AND Y.DATE_ND <= '@DATE' AND Y.DATE_KD > '@DATE' GROUP BY Z.PRED_ID, Y.I_ZUVO",
    "SELECT Z.PRED_ID, PS.C_MT_PS, PS.C_SISTPS, PS.C_MS, PS.C_NESK, PS.C_R_RN, M.C_MAT, COUNT(*), SUM(M.QUANT) "
    "FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_PS PS LEFT JOIN IPI0.I_V_MAT M ON M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = "
    "PS.H_I_ZUVO AND M.N_DET = PS.N_DET AND M.C_DET = 20 AND M.DATE_ND <= '@DATE' AND M.DATE_KD > '@DATE' WHERE "
    "Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND PS.I_ZUVO = Z.I_ZUVO AND PS.H_I_ZUVO = Z.H_I_ZUVO AND "
    "PS.DATE_ND <= '@DATE' AND PS.DATE_KD > '@DATE' GROUP BY Z.PRED_ID, PS.C_MT_PS, PS.C_SISTPS, PS.C_MS, PS.C_NESK, "
    "PS.C_R_RN, M.C_MAT",
    "SELECT Z.PRED_ID, PRO.AVTOR, COUNT(*) FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_PS PS, IPI0.S_MPSPH MP, IPI0.S_TYPPRO "
    "PRO WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND PS.I_ZUVO = Z.I_ZUVO AND PS.H_I_ZUVO = "
    "Z.H_I_ZUVO AND PS.DATE_ND <= '@DATE' AND PS.DATE_KD > '@DATE' AND MP.KOD_PS = PS.KOD_PS AND PRO.C_TYPPRO = "
    "MP.C_TYPPRO GROUP BY Z.PRED_ID, PRO.AVTOR",
    "SELECT Z.PRED_ID, M.I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, M.QUANT FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_V_MAT M WHERE "
    "Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND M.I_ZUVO = Z.I_ZUVO AND M.H_I_ZUVO = Z.H_I_ZUVO AND "
    "M.DATE_ND <= '@DATE' AND M.DATE_KD > '@DATE' AND M.C_MAT <> 10",
    "SELECT Z.PRED_ID, M.I_ZUVO, M.C_DET, M.N_DET, M.QUANT, O.T, R.D_VP, R.VAL FROM IPI0.I_ZUVO Z, @SEL IL, "
    "IPI0.I_V_MAT M LEFT JOIN IPI0.I_OKR O ON O.I_ZUVO = M.I_ZUVO AND O.H_I_ZUVO = M.H_I_ZUVO AND O.C_DET = M.C_DET "
    "AND O.N_DET = M.N_DET AND O.DATE_ND <= '@DATE' AND O.DATE_KD > '@DATE' LEFT JOIN IPI0.I_RVWORK R ON R.I_ZUVO = "
    "M.I_ZUVO AND R.H_I_ZUVO = M.H_I_ZUVO AND R.N_EL = M.N_DET AND R.VAL > 0 AND R.DATE_ND <= '@DATE' AND R.DATE_KD "
    "> '@DATE' WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND M.I_ZUVO = Z.I_ZUVO AND M.H_I_ZUVO = "
    "Z.H_I_ZUVO AND M.C_MAT = 10 AND M.DATE_ND <= '@DATE' AND M.DATE_KD > '@DATE'",
    "SELECT Z.PRED_ID, B.C_MAT_P, SUM(B.N_B1 * B.D_B1) FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_BEAM B WHERE Z.I_ZUVO = "
    "IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND B.I_ZUVO = Z.I_ZUVO AND B.H_I_ZUVO = Z.H_I_ZUVO AND B.DATE_ND <= "
    "'@DATE' AND B.DATE_KD > '@DATE' GROUP BY Z.PRED_ID, B.C_MAT_P",
    "SELECT Z.PRED_ID, D.I_ZUVO, D.I_DEF, D.C_DEF, D.C_ELEM, D.N_EL, D.N_PUT, D.KAT, D.B_OTS, D.D_OTS, D.G_OTS, "
    "D.R_OTS, D.PRZ, V.V_DEF FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_DEF D LEFT JOIN IPI0.I_V_DEF V ON V.I_ZUVO = D.I_ZUVO "
    "AND V.H_I_ZUVO = D.H_I_ZUVO AND V.I_DEF = D.I_DEF AND V.DATE_ND <= '@DATE' AND V.DATE_KD > '@DATE' WHERE "
    "Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO AND "
    "D.D_OBNAR <= '@DATE' AND (D.D_REM IS NULL OR D.D_REM > '@DATE')",
    "SELECT Z.PRED_ID, O.I_ZUVO, O.NAG, O.V, B.HB, B.HB1 FROM IPI0.I_ZUVO Z, @SEL IL, IPI0.I_OGR O LEFT JOIN "
    "IPI0.I_MP_B B ON B.I_ZUVO = O.I_ZUVO AND B.H_I_ZUVO = O.H_I_ZUVO AND B.DATE_ND <= '@DATE' AND B.DATE_KD > "
    "'@DATE' WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND O.I_ZUVO = Z.I_ZUVO AND O.H_I_ZUVO = "
    "Z.H_I_ZUVO AND O.DATE_ND <= '@DATE' AND O.DATE_KD > '@DATE'",
    "SELECT T.I_ZUVO, T.I_DEF, T.DATA, X.N_STEPR, X.KAT, X.KAT_1991, X.B_OTS, X.D_OTS, X.G_OTS, X.R_OTS FROM @SEL "
    "IL, IPI0.I_STEPR T, IPI0.S_STEPR X WHERE T.I_ZUVO = IL.I_ZUVO AND T.H_I_ZUVO = IL.H_I_ZUVO AND X.C_STEPR = "
    "T.C_STEPR AND T.DATA <= '@DATE'",
    "SELECT T.I_ZUVO, T.I_DEF, T.DATA, X.N_QUAL, X.KAT, X.KAT_1991, X.B_OTS, X.D_OTS, X.G_OTS, X.R_OTS FROM @SEL IL, "
    "IPI0.I_QUAL T, IPI0.S_QUAL X WHERE T.I_ZUVO = IL.I_ZUVO AND T.H_I_ZUVO = IL.H_I_ZUVO AND X.C_QUAL = T.C_QUAL "
    "AND T.DATA <= '@DATE'",
    "SELECT E.T, E.I_ZUVO, E.N_DET, E.C FROM @SEL IL, (SELECT 'O' AS T, I_ZUVO, H_I_ZUVO, N_DET, C_KONST AS C, "
    "DATE_ND, DATE_KD FROM IPI0.I_OP UNION ALL SELECT 'A', I_ZUVO, H_I_ZUVO, N_DET, NULL, DATE_ND, DATE_KD FROM "
    "IPI0.I_ADOP UNION ALL SELECT 'F', I_ZUVO, H_I_ZUVO, N_DET, C_KONST, DATE_ND, DATE_KD FROM IPI0.I_PEOP UNION ALL "
    "SELECT 'S', I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, DATE_ND, DATE_KD FROM IPI0.I_ADPS UNION ALL SELECT 'P', I_ZUVO, "
    "H_I_ZUVO, N_DET, C_MT_PS * 1000 + C_SISTPS, DATE_ND, DATE_KD FROM IPI0.I_PEPS UNION ALL SELECT 'B', I_ZUVO, "
    "H_I_ZUVO, N_DET, ID_PUT, DATE_ND, DATE_KD FROM IPI0.I_MP_MB UNION ALL SELECT 'M', I_ZUVO, H_I_ZUVO, N_DET, "
    "C_MAT_T, DATE_ND, DATE_KD FROM IPI0.I_OP_M UNION ALL SELECT 'R', I_ZUVO, H_I_ZUVO, N_DET, C_MAT_ST, DATE_ND, "
    "DATE_KD FROM IPI0.I_OP_S UNION ALL SELECT 'L', I_ZUVO, H_I_ZUVO, N_DET * 1000 + C_DET, N_CH, DATE_ND, DATE_KD "
    "FROM IPI0.I_BL UNION ALL SELECT 'K', I_ZUVO, H_I_ZUVO, N_DET, N_PART, DATE_ND, DATE_KD FROM IPI0.I_TONEL_PART "
    "UNION ALL SELECT 'G', I_ZUVO, H_I_ZUVO, 0, OVG, DATE_ND, DATE_KD FROM IPI0.I_OGRA) E WHERE E.I_ZUVO = IL.I_ZUVO "
    "AND E.H_I_ZUVO = IL.H_I_ZUVO AND E.DATE_ND <= '@DATE' AND E.DATE_KD > '@DATE'",
};

const QString kSummary2 = QStringLiteral("Сводная ведомость 2");
const QString kSummary3 = QStringLiteral("Сводная ведомость 3");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int selected = 0;
    int sections = 0;
    std::vector<QByteArray> raw;  // the texts of the raw run, without the schema prefix
    std::vector<QByteArray> rawPg;
    std::vector<QByteArray> raw3, raw3Pg;  // the same of summary statement 3
    zuvo_bench::JobSession session{conn, EncodeDate(2024, 3, 15)};
    std::map<QString, QByteArray> packets;  // by statement: the record set the job packs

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
        rawTexts3();
        for (const QString& name : {kSummary2, kSummary3})
            packets[name] = zuvo_bench::packetOf(session.request(name, ids));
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

    // The texts of summary statement 3's raw run (kSummary3Sql), in the engine's own SQL.
    void rawTexts3()
    {
        const QString selection =
            QStringLiteral("(SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=0)").arg(kRawUser);
        for (const char* text : kSummary3Sql) {
            const QString t = QString::fromUtf8(text)
                                  .replace(QStringLiteral("@SEL"), selection)
                                  .replace(QStringLiteral("@DATE"), QLatin1String(kToday));
            raw3Pg.push_back(t.toUtf8());
            raw3.push_back(QString(t).replace(QStringLiteral("IPI0."), QString()).toUtf8());
        }
    }
};

// The rows of a statement's sheet; -1 without one.
int sheetRows(const Variant& result)
{
    const std::unique_ptr<TXLSheet> sheet = zuvo_bench::sheetOf(zuvo_bench::packetOf(result));
    return sheet ? sheet->RowCount() : -1;
}

zuvo_bench::FixturesOf<Fixture> fixtures("summaries");

// A statement as a session's job makes it: a sheet of the heading, the column headings,
// a row per distance (and track kind) and the totals.
void runStatement(benchmark::State& state, Fixture* f, const QString& name)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::documentLoop(
        state, f->session, name, f->ids,
        [](const Variant& result) { return sheetRows(result) >= 8 ? nullptr : "the statement was not built"; },
        f->selected);
}

void BM_Summary2(benchmark::State& state)
{
    runStatement(state, &fixtures.sqlite(), kSummary2);
}

void BM_Summary2_PostgreSQL(benchmark::State& state)
{
    runStatement(state, fixtures.pg().f.get(), kSummary2);
}

void BM_Summary3(benchmark::State& state)
{
    runStatement(state, &fixtures.sqlite(), kSummary3);
}

void BM_Summary3_PostgreSQL(benchmark::State& state)
{
    runStatement(state, fixtures.pg().f.get(), kSummary3);
}

// The statement's raw texts, each compiled when it runs, as the statement compiles them.
void rawSqlite(benchmark::State& state, const std::vector<QByteArray>& texts, const QString& packet)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    raw.compileEachTime(texts);
    zuvo_bench::referenceLoop(state, raw, packet.isEmpty() ? nullptr : &f.packets[packet], {}, f.selected);
}

void rawPg(benchmark::State& state, std::vector<QByteArray> Fixture::*texts, const QString& packet)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, f->*texts);
    zuvo_bench::referenceLoop(state, raw, packet.isEmpty() ? nullptr : &f->packets[packet], {}, f->selected);
}

void BM_RawSqliteQueries(benchmark::State& state)
{
    rawSqlite(state, fixtures.sqlite().raw, {});
}

void BM_RawSqliteQueriesBzip2(benchmark::State& state)
{
    rawSqlite(state, fixtures.sqlite().raw, kSummary2);
}

void BM_RawPgQueries_PostgreSQL(benchmark::State& state)
{
    rawPg(state, &Fixture::rawPg, {});
}

void BM_RawPgQueriesBzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, &Fixture::rawPg, kSummary2);
}

void BM_RawSqlite3(benchmark::State& state)
{
    rawSqlite(state, fixtures.sqlite().raw3, {});
}

void BM_RawSqlite3Bzip2(benchmark::State& state)
{
    rawSqlite(state, fixtures.sqlite().raw3, kSummary3);
}

void BM_RawPg3_PostgreSQL(benchmark::State& state)
{
    rawPg(state, &Fixture::raw3Pg, {});
}

void BM_RawPg3Bzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, &Fixture::raw3Pg, kSummary3);
}

#define ONCE Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()
BENCHMARK(BM_Summary2)->ONCE;
BENCHMARK(BM_RawSqliteQueries)->ONCE;
BENCHMARK(BM_RawSqliteQueriesBzip2)->ONCE;
BENCHMARK(BM_Summary2_PostgreSQL)->ONCE;
BENCHMARK(BM_RawPgQueries_PostgreSQL)->ONCE;
BENCHMARK(BM_RawPgQueriesBzip2_PostgreSQL)->ONCE;
BENCHMARK(BM_Summary3)->ONCE;
BENCHMARK(BM_RawSqlite3)->ONCE;
BENCHMARK(BM_RawSqlite3Bzip2)->ONCE;
BENCHMARK(BM_Summary3_PostgreSQL)->ONCE;
BENCHMARK(BM_RawPg3_PostgreSQL)->ONCE;
BENCHMARK(BM_RawPg3Bzip2_PostgreSQL)->ONCE;
#undef ONCE

}  // namespace

int main(int argc, char** argv)
{
    // The row heights are measured in the fonts: a GUI application, without a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases are built outside the timings
        fixtures.pg();
    });
    std::printf("\n");
    auto print = [&](const char* what, const char* engine, const char* ours, const char* ref, const char* refBzip2,
                     const char* refName, Fixture* f, size_t statements) {
        if (f)
            zuvo_bench::printDocument(reporter,
                                      std::string(what) + " of " + std::to_string(kStructures) + " demo structures (" +
                                          std::to_string(f->selected) + " current, " + std::to_string(statements) +
                                          " raw statements), " + engine,
                                      ours, ref, refBzip2, refName);
    };
    Fixture& sqlite = fixtures.sqlite();
    Fixture* pg = fixtures.pg().f.get();
    print("summary statement 2", "SQLite", "BM_Summary2", "BM_RawSqliteQueries", "BM_RawSqliteQueriesBzip2",
          "SQLite C interface", &sqlite, sqlite.raw.size());
    print("summary statement 2", "PostgreSQL", "BM_Summary2_PostgreSQL", "BM_RawPgQueries_PostgreSQL",
          "BM_RawPgQueriesBzip2_PostgreSQL", "libpq", pg, pg ? pg->rawPg.size() : 0);
    print("summary statement 3", "SQLite", "BM_Summary3", "BM_RawSqlite3", "BM_RawSqlite3Bzip2", "SQLite C interface",
          &sqlite, sqlite.raw3.size());
    print("summary statement 3", "PostgreSQL", "BM_Summary3_PostgreSQL", "BM_RawPg3_PostgreSQL",
          "BM_RawPg3Bzip2_PostgreSQL", "libpq", pg, pg ? pg->raw3Pg.size() : 0);
    return 0;
}
