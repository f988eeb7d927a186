// Table И of the AGU-4 form 13 ("АГУ4_13 И": the defectiveness of the structures) over
// 10,000 demo structures, as a session's job makes it (bench/common/bench_job.h: the
// selection written and filtered, the inventory sums of column 2, the session's defect
// table filled with the latest category of every open defect, the defect queries of
// column 3, the record set packed), next to the engine's own C interface running the
// raw SQL of its queries, alone and followed by bzip2 -9 of the table's packet on one
// core, in the same run: the inventory sums of every table column 2 adds up, the open
// defects with their latest assessment and quality grades, the open defects of each
// element table column 3 looks at joined to their element (and its material rows where
// the column counts them), and the volumes of the open defects of every code the column
// reads; each a set read of the whole register. The median ratios of paired repetitions
// are printed.
//
// Table И of the AGO-1 form ("АГО-1 И": both blocks, the main and station tracks and the
// access tracks, each over its part of the selection, with the session's defect table
// filled for each) over the same structures, next to the same raw SQL with the inventory
// sums read by block and the block of each structure (the two blocks together read each
// structure once), alone and followed by bzip2 -9 of its packet.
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
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStructures = 10000;
// The report date: preference 802 is not set, so 1 January of the year after the
// module's date.
const char* const kReport = "2025-01-01";

// The raw SQL of the table's queries over the whole register (every structure is in the
// selection); %1 is the schema prefix, %2 the report date.
const char* const kRawSql[] = {
    // Column 2: spans by material, supports, inspection devices.
    "SELECT S.C_MT_PS, SUM(V.QUANT) FROM %1I_PS S, %1I_V_MAT V WHERE V.I_ZUVO = S.I_ZUVO AND V.H_I_ZUVO = "
    "S.H_I_ZUVO AND V.N_DET = S.N_DET AND V.C_DET = 20 AND V.C_MAT = S.C_MT_PS AND S.DATE_ND <= '%2' AND S.DATE_KD > "
    "'%2' AND V.DATE_ND <= '%2' AND V.DATE_KD > '%2' GROUP BY S.C_MT_PS",
    "SELECT V.C_DET, V.C_MAT, SUM(V.QUANT) FROM %1I_V_MAT V WHERE V.C_DET IN (30, 80) AND V.DATE_ND <= '%2' AND "
    "V.DATE_KD > '%2' GROUP BY V.C_DET, V.C_MAT",
    // Column 2: bridge timber, guards, decking, deck on ballast, expansion devices.
    "SELECT B.C_MAT_P, SUM(B.N_B1 * B.D_B1) FROM %1I_BEAM B WHERE B.DATE_ND <= '%2' AND B.DATE_KD > '%2' GROUP BY "
    "B.C_MAT_P",
    "SELECT K.C_KONTR, SUM(K.V_KP) FROM %1I_KONTR K WHERE K.DATE_ND <= '%2' AND K.DATE_KD > '%2' GROUP BY K.C_KONTR",
    "SELECT O.C_TIP_OXR, SUM(O.L_OXR) FROM %1I_OXR O WHERE O.DATE_ND <= '%2' AND O.DATE_KD > '%2' GROUP BY "
    "O.C_TIP_OXR",
    "SELECT N.C_MAT_N, SUM(N.S) FROM %1I_NASTIL N WHERE N.DATE_ND <= '%2' AND N.DATE_KD > '%2' GROUP BY N.C_MAT_N",
    "SELECT SUM(S.DLINA_P) FROM %1I_PS S, %1I_MP_B B WHERE B.I_ZUVO = S.I_ZUVO AND B.H_I_ZUVO = S.H_I_ZUVO AND "
    "B.N_DET = S.N_DET AND B.C_DET = 20 AND S.DATE_ND <= '%2' AND S.DATE_KD > '%2' AND B.DATE_ND <= '%2' AND "
    "B.DATE_KD > '%2'",
    "SELECT SUM(M.K_YP) FROM %1I_MP_MB M WHERE M.DATE_ND <= '%2' AND M.DATE_KD > '%2'",
    // The open defects with the latest category of their assessment and quality records.
    "SELECT D.I_ZUVO, D.I_DEF, D.C_DEF, D.C_ELEM, D.N_EL, D.N_PUT, (SELECT MAX(T.KAT) FROM %1I_STEPR I, %1S_STEPR T "
    "WHERE I.I_ZUVO = D.I_ZUVO AND I.I_DEF = D.I_DEF AND T.C_STEPR = I.C_STEPR AND I.DATA = (SELECT MAX(I2.DATA) "
    "FROM %1I_STEPR I2 WHERE I2.I_ZUVO = I.I_ZUVO AND I2.I_DEF = I.I_DEF AND I2.DATA <= '%2')), (SELECT MAX(T.KAT) "
    "FROM %1I_QUAL I, %1S_QUAL T WHERE I.I_ZUVO = D.I_ZUVO AND I.I_DEF = D.I_DEF AND T.C_QUAL = I.C_QUAL AND I.DATA "
    "= (SELECT MAX(I2.DATA) FROM %1I_QUAL I2 WHERE I2.I_ZUVO = I.I_ZUVO AND I2.I_DEF = I.I_DEF AND I2.DATA <= "
    "'%2')) FROM %1I_DEF D WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2')",
    // Column 2: the spans' material rows of the other two span tables, the spans with plates
    // without ballast and their expansion devices.
    "SELECT S.C_MT_PS, SUM(V.QUANT) FROM %1I_ADPS S, %1I_V_MAT V WHERE V.I_ZUVO = S.I_ZUVO AND V.H_I_ZUVO = S.H_I_ZUVO "
    "AND V.N_DET = S.N_DET AND V.C_DET = 20 AND V.C_MAT = S.C_MT_PS AND S.DATE_ND <= '%2' AND S.DATE_KD > '%2' AND "
    "V.DATE_ND <= '%2' AND V.DATE_KD > '%2' GROUP BY S.C_MT_PS",
    "SELECT S.C_MT_PS, SUM(V.QUANT) FROM %1I_PEPS S, %1I_V_MAT V WHERE V.I_ZUVO = S.I_ZUVO AND V.H_I_ZUVO = S.H_I_ZUVO "
    "AND V.N_DET = S.N_DET AND V.C_DET = 20 AND V.C_MAT = S.C_MT_PS AND S.DATE_ND <= '%2' AND S.DATE_KD > '%2' AND "
    "V.DATE_ND <= '%2' AND V.DATE_KD > '%2' GROUP BY S.C_MT_PS",
    "SELECT SUM(S.DLINA_P) FROM %1I_PS S, %1I_MP_GBP B WHERE B.I_ZUVO = S.I_ZUVO AND B.H_I_ZUVO = S.H_I_ZUVO AND "
    "B.N_DET = S.N_DET AND S.DATE_ND <= '%2' AND S.DATE_KD > '%2' AND B.DATE_ND <= '%2' AND B.DATE_KD > '%2'",
    "SELECT SUM(M.K_YP) FROM %1I_MP_GBP M WHERE M.DATE_ND <= '%2' AND M.DATE_KD > '%2'",
    // Column 3: the open defects on the spans and the deck of each span table, with the span
    // (material, type, length) and its material rows.
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, E.C_MT_PS, E.C_TIP_MP, E.DLINA_P, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN "
    "%1I_PS E ON E.I_ZUVO = D.I_ZUVO AND E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND "
    "E.DATE_KD > '%2' LEFT JOIN %1I_V_MAT M ON M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET "
    "AND M.C_DET = 20 AND M.DATE_ND <= '%2' AND M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR "
    "D.D_REM > '%2') AND D.C_ELEM BETWEEN 101010000000000 AND 101030600000000",
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, E.C_MT_PS, NULL, E.DLINA_P, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN %1I_ADPS "
    "E ON E.I_ZUVO = D.I_ZUVO AND E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > "
    "'%2' LEFT JOIN %1I_V_MAT M ON M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = "
    "20 AND M.DATE_ND <= '%2' AND M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND "
    "D.C_ELEM BETWEEN 101010000000000 AND 101030600000000",
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, E.C_MT_PS, NULL, E.DLINA_P, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN %1I_PEPS "
    "E ON E.I_ZUVO = D.I_ZUVO AND E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > "
    "'%2' LEFT JOIN %1I_V_MAT M ON M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = "
    "20 AND M.DATE_ND <= '%2' AND M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND "
    "D.C_ELEM BETWEEN 105010000000000 AND 105010205000000",
    // Column 3: the open defects on the supports of each support table, with their material rows.
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN %1I_OP E ON E.I_ZUVO = D.I_ZUVO AND "
    "E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' LEFT JOIN %1I_V_MAT M ON "
    "M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = 30 AND M.DATE_ND <= '%2' AND "
    "M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_ELEM BETWEEN "
    "101050000000000 AND 101050107000000",
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN %1I_ADOP E ON E.I_ZUVO = D.I_ZUVO "
    "AND E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' LEFT JOIN %1I_V_MAT M "
    "ON M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = 30 AND M.DATE_ND <= '%2' "
    "AND M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_ELEM BETWEEN "
    "101050000000000 AND 101050107000000",
    "SELECT D.I_ZUVO, D.I_DEF, E.N_DET, M.N, M.C_MAT, M.QUANT FROM %1I_DEF D JOIN %1I_PEOP E ON E.I_ZUVO = D.I_ZUVO "
    "AND E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' LEFT JOIN %1I_V_MAT M "
    "ON M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = 30 AND M.DATE_ND <= '%2' "
    "AND M.DATE_KD > '%2' WHERE D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_ELEM BETWEEN "
    "105040000000000 AND 105040104000000",
    // Column 3: the open defects on the bridge timbers, the plates and the decking with the
    // element they lie on.
    "SELECT D.I_ZUVO, D.I_DEF, E.ID_PUT FROM %1I_DEF D, %1I_MP_MB E WHERE E.I_ZUVO = D.I_ZUVO AND E.H_I_ZUVO = "
    "D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' AND E.ID_PUT = D.N_PUT AND D.D_OBNAR "
    "<= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_ELEM BETWEEN 101010300000000 AND 101010499999999",
    "SELECT D.I_ZUVO, D.I_DEF, E.ID_PUT FROM %1I_DEF D, %1I_MP_GBP E WHERE E.I_ZUVO = D.I_ZUVO AND E.H_I_ZUVO = "
    "D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' AND E.ID_PUT = D.N_PUT AND D.D_OBNAR "
    "<= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_ELEM BETWEEN 101010600000000 AND 101010699999999",
    "SELECT D.I_ZUVO, D.I_DEF, E.C_MAT_N, E.C_TIP_NAST FROM %1I_DEF D, %1I_NASTIL E WHERE E.I_ZUVO = D.I_ZUVO AND "
    "E.H_I_ZUVO = D.H_I_ZUVO AND E.N_DET = D.N_EL AND E.DATE_ND <= '%2' AND E.DATE_KD > '%2' AND D.D_OBNAR <= '%2' AND "
    "(D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_DEF IN (255, 260, 265, 785, 830, 835, 840, 845, 850, 855, 4465, 4470, "
    "4475)",
    // Column 3: the open defects of the guards with the guard rails and guard beams of their
    // track.
    "SELECT D.I_ZUVO, D.I_DEF, K.C_KONTR FROM %1I_DEF D, %1I_KONTR K WHERE K.I_ZUVO = D.I_ZUVO AND K.H_I_ZUVO = "
    "D.H_I_ZUVO AND K.ID_PUT = D.N_PUT AND K.DATE_ND <= '%2' AND K.DATE_KD > '%2' AND D.D_OBNAR <= '%2' AND (D.D_REM "
    "IS NULL OR D.D_REM > '%2') AND D.C_DEF IN (660, 670, 675, 685, 700)",
    "SELECT D.I_ZUVO, D.I_DEF, O.N, O.C_TIP_OXR, O.L_OXR FROM %1I_DEF D, %1I_OXR O WHERE O.I_ZUVO = D.I_ZUVO AND "
    "O.H_I_ZUVO = D.H_I_ZUVO AND O.N_DET = D.N_EL AND O.ID_PUT = D.N_PUT AND O.DATE_ND <= '%2' AND O.DATE_KD > '%2' "
    "AND D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_DEF IN (740, 750, 755)",
    // Column 3: the open defects of the inspection devices with the devices' material, and the
    // works of the open defects of code 650.
    "SELECT D.I_ZUVO, D.I_DEF, M.C_MAT FROM %1I_DEF D, %1I_LOOK L, %1I_V_MAT M WHERE L.I_ZUVO = D.I_ZUVO AND "
    "L.H_I_ZUVO = D.H_I_ZUVO AND L.N = COALESCE(NULLIF(D.N_EL, 0), 1) AND L.DATE_ND <= '%2' AND L.DATE_KD > '%2' AND "
    "M.I_ZUVO = L.I_ZUVO AND M.H_I_ZUVO = L.H_I_ZUVO AND M.C_DET = 80 AND M.N_DET = L.N AND M.DATE_ND <= '%2' AND "
    "M.DATE_KD > '%2' AND D.D_OBNAR <= '%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND D.C_DEF = 3700",
    "SELECT D.I_ZUVO, D.I_DEF, W.VAL FROM %1I_DEF D, %1I_WORKDEF WD, %1I_RWORK W WHERE D.C_DEF = 650 AND D.D_OBNAR <= "
    "'%2' AND (D.D_REM IS NULL OR D.D_REM > '%2') AND WD.I_ZUVO = D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = "
    "D.I_DEF AND W.I_ZUVO = WD.I_ZUVO AND W.H_I_ZUVO = WD.H_I_ZUVO AND W.I_RWORK = WD.I_RWORK",
    // Column 3: the volumes of the open defects of every code the column reads.
    "SELECT V.I_ZUVO, V.I_DEF, V.C_UNIT, V.V_DEF FROM %1I_DEF D, %1I_V_DEF V WHERE V.I_ZUVO = D.I_ZUVO AND V.H_I_ZUVO "
    "= D.H_I_ZUVO AND V.I_DEF = D.I_DEF AND V.DATE_ND <= '%2' AND V.DATE_KD > '%2' AND D.D_OBNAR <= '%2' AND (D.D_REM "
    "IS NULL OR D.D_REM > '%2') AND D.C_DEF IN (255, 260, 265, 285, 290, 330, 400, 405, 410, 415, 420, 505, 540, 550, "
    "555, 560, 565, 570, 575, 580, 585, 590, 595, 600, 605, 610, 615, 660, 670, 675, 685, 700, 740, 750, 755, 785, "
    "830, 835, 840, 845, 850, 855, 1260, 1265, 1275, 2360, 2670, 2685, 2778, 3100, 3700, 4465, 4470, 4475)",
};

// The AGO-1 table shows each figure twice, for the structures on main and station tracks
// and for those on access tracks (the special track of the structure's version, 16 or
// 17): its reference reads the inventory sums of column 2 by block as well (each row
// joined to its structure's version), and the block of every current structure version,
// which the defect rows (each with its structure) are told apart by. The statements of
// the inventory (their index in kRawSql) and the alias of the table whose rows they sum.
const std::pair<int, const char*> kInventoryByBlock[] = {{0, "S"}, {1, "V"}, {2, "B"}, {3, "K"},  {4, "O"},  {5, "N"},
                                                         {6, "S"}, {7, "M"}, {9, "S"}, {10, "S"}, {11, "S"}, {12, "M"}};
const char* const kBlock = "CASE WHEN Z.SPC_PUT_ID IN (16, 17) THEN 2 ELSE 1 END";

std::vector<QByteArray> ago1RawTexts(const char* prefix)
{
    std::vector<QByteArray> out = zuvo_bench::rawTexts(kRawSql, prefix, kReport);
    const QString block = QString::fromLatin1(kBlock);
    for (const auto& [index, alias] : kInventoryByBlock) {
        QString text = QString::fromUtf8(out[size_t(index)]);
        text.replace(0, 7, QStringLiteral("SELECT ") + block + QStringLiteral(", "));
        text.replace(text.indexOf(QLatin1String(" FROM ")), 6,
                     QStringLiteral(" FROM %1I_ZUVO Z, ").arg(QLatin1String(prefix)));
        text.replace(
            text.indexOf(QLatin1String(" WHERE ")), 7,
            QStringLiteral(" WHERE Z.I_ZUVO = %1.I_ZUVO AND Z.H_I_ZUVO = %1.H_I_ZUVO AND ").arg(QLatin1String(alias)));
        const qsizetype group = text.indexOf(QLatin1String(" GROUP BY "));
        if (group < 0)
            text += QStringLiteral(" GROUP BY ") + block;
        else
            text.replace(group, 10, QStringLiteral(" GROUP BY ") + block + QStringLiteral(", "));
        out[size_t(index)] = text.toUtf8();
    }
    out.push_back(QStringLiteral("SELECT Z.I_ZUVO, %3 FROM %1I_ZUVO Z WHERE Z.DATE_ND <= '%2' AND Z.DATE_KD > '%2'")
                      .arg(QLatin1String(prefix), QLatin1String(kReport), block)
                      .toUtf8());
    return out;
}

const QString kDocument = QStringLiteral("АГУ4_13 И");
const QString kAgoDocument = QStringLiteral("АГО-1 И");

struct Fixture : zuvo_bench::DemoDatabase {
    Variant ids;
    int structures = 0;
    zuvo_bench::JobSession session{conn, EncodeDate(2024, 3, 15)};
    QByteArray packet;     // the record set the job packs
    QByteArray agoPacket;  // the same of the AGO-1 table

    explicit Fixture(const ConnectionParams& p) : DemoDatabase(p, kStructures)
    {
        const zuvo_bench::DemoSelection s = zuvo_bench::currentStructures(conn, kReport);
        ids = s.ids;
        structures = s.count;
        packet = zuvo_bench::packetOf(session.request(kDocument, ids));
        agoPacket = zuvo_bench::packetOf(session.request(kAgoDocument, ids));
    }
};

zuvo_bench::FixturesOf<Fixture> fixtures("statforms");

// Table И as a session's job makes it: one record (of the AGO-1 form as well).
void runTable(benchmark::State& state, Fixture* f, const QString& document = kDocument)
{
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::documentLoop(
        state, f->session, document, f->ids,
        [](const Variant& result) {
            return TDocRecordSet::FromPacket(zuvo_bench::packetOf(result)).RecordCount() == 1
                       ? nullptr
                       : "table И made another number of records than one";
        },
        f->structures);
}

void BM_TableI(benchmark::State& state)
{
    runTable(state, &fixtures.sqlite());
}

void BM_TableI_PostgreSQL(benchmark::State& state)
{
    runTable(state, fixtures.pg().f.get());
}

void BM_TableIAgo1(benchmark::State& state)
{
    runTable(state, &fixtures.sqlite(), kAgoDocument);
}

void BM_TableIAgo1_PostgreSQL(benchmark::State& state)
{
    runTable(state, fixtures.pg().f.get(), kAgoDocument);
}

// The packet the reference compresses: none, the AGU-4 table's or the AGO-1 table's.
enum class Packet { None, Agu4, Ago1 };

const QByteArray* referencePacket(const Fixture& f, Packet packet)
{
    return packet == Packet::None ? nullptr : packet == Packet::Agu4 ? &f.packet : &f.agoPacket;
}

// `ago1`: the AGO-1 table's statements (ago1RawTexts), as with its packet.
void rawSqlite(benchmark::State& state, Packet packet, bool ago1 = false)
{
    Fixture& f = fixtures.sqlite();
    zuvo_bench::RawSqlite raw = zuvo_bench::RawSqlite::schemaFile(f.params.dataDir);
    raw.prepare(ago1 || packet == Packet::Ago1 ? ago1RawTexts("") : zuvo_bench::rawTexts(kRawSql, "", kReport));
    zuvo_bench::referenceLoop(state, raw, referencePacket(f, packet), {}, f.structures);
}

void rawPg(benchmark::State& state, Packet packet, bool ago1 = false)
{
    Fixture* f = fixtures.pg().f.get();
    if (!zuvo_bench::haveServer(state, f))
        return;
    zuvo_bench::RawPg raw(f->params.conninfo, ago1 || packet == Packet::Ago1
                                                  ? ago1RawTexts("ipi0.")
                                                  : zuvo_bench::rawTexts(kRawSql, "ipi0.", kReport));
    zuvo_bench::referenceLoop(state, raw, referencePacket(*f, packet), {}, f->structures);
}

void BM_RawSqliteRows(benchmark::State& state)
{
    rawSqlite(state, Packet::None);
}

void BM_RawSqliteRowsBzip2(benchmark::State& state)
{
    rawSqlite(state, Packet::Agu4);
}

void BM_RawSqliteRowsAgo1(benchmark::State& state)
{
    rawSqlite(state, Packet::None, true);
}

void BM_RawSqliteRowsAgo1Bzip2(benchmark::State& state)
{
    rawSqlite(state, Packet::Ago1);
}

void BM_RawPgRows_PostgreSQL(benchmark::State& state)
{
    rawPg(state, Packet::None);
}

void BM_RawPgRowsBzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, Packet::Agu4);
}

void BM_RawPgRowsAgo1_PostgreSQL(benchmark::State& state)
{
    rawPg(state, Packet::None, true);
}

void BM_RawPgRowsAgo1Bzip2_PostgreSQL(benchmark::State& state)
{
    rawPg(state, Packet::Ago1);
}

BENCHMARK(BM_TableI)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRowsBzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TableI_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRows_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRowsBzip2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TableIAgo1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRowsAgo1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawSqliteRowsAgo1Bzip2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TableIAgo1_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRowsAgo1_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPgRowsAgo1Bzip2_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases are built outside the timings
        fixtures.pg();
    });
    std::printf("\n");
    auto print = [&](const char* table, const char* engine, const char* ours, const char* ref, const char* refBzip2,
                     const char* refName, Fixture* f, size_t statements = std::size(kRawSql)) {
        if (f)
            zuvo_bench::printDocument(reporter,
                                      std::string(table) + " of " + std::to_string(f->structures) +
                                          " demo structures, " + engine + " (" + std::to_string(statements) +
                                          " raw statements)",
                                      ours, ref, refBzip2, refName);
    };
    print("table И", "SQLite", "BM_TableI", "BM_RawSqliteRows", "BM_RawSqliteRowsBzip2", "SQLite C interface",
          &fixtures.sqlite());
    print("table И", "PostgreSQL", "BM_TableI_PostgreSQL", "BM_RawPgRows_PostgreSQL", "BM_RawPgRowsBzip2_PostgreSQL",
          "libpq", fixtures.pg().f.get());
    const size_t ago1Statements = std::size(kRawSql) + 1;
    print("AGO-1 table И", "SQLite", "BM_TableIAgo1", "BM_RawSqliteRowsAgo1", "BM_RawSqliteRowsAgo1Bzip2",
          "SQLite C interface", &fixtures.sqlite(), ago1Statements);
    print("AGO-1 table И", "PostgreSQL", "BM_TableIAgo1_PostgreSQL", "BM_RawPgRowsAgo1_PostgreSQL",
          "BM_RawPgRowsAgo1Bzip2_PostgreSQL", "libpq", fixtures.pg().f.get(), ago1Statements);
    return 0;
}
