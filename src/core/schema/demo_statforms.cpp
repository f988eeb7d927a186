#include "core/schema/demo_statforms.h"

#include "platform/db/connection.h"

#include <QString>

void AddDemoStatformRows(Connection& c, const DemoDataContext&)
{
    const char* const statements[] = {
        // Railway overpasses, technological bridges and bridge-pipes of every material
        // class; the live bridge-pipes with their concrete and their metal.
        "UPDATE IPI0.I_ZUVO SET C_MAT_ZUVO = MOD(I_ZUVO, 5) WHERE C_ZUVO IN (55, 80, 90, 270) AND C_MAT_ZUVO IS NULL",
        "INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, DATE_ND, DATE_KD) SELECT "
        "T.I_ZUVO, T.H_I_ZUVO, 800, 10, 0, 40, 5 + MOD(T.I_ZUVO, 20), T.DATE_ND, T.DATE_KD FROM IPI0.I_MOSTTR T WHERE "
        "T.DATE_KD > DATE('31.12.2099')",
        "INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, DATE_ND, DATE_KD) SELECT "
        "T.I_ZUVO, T.H_I_ZUVO, 801, 10, 0, 10, 1 + MOD(T.I_ZUVO, 4), T.DATE_ND, T.DATE_KD FROM IPI0.I_MOSTTR T WHERE "
        "T.DATE_KD > DATE('31.12.2099')",
        // On the railways after the first (the first has the laying statements' own):
        // guard beams and angles (types 10 and 30) on every other bridge with bridge
        // timber, and decking of both types and of timber, reinforced concrete, metal and
        // concrete.
        "INSERT INTO IPI0.I_OXR (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, C_TIP_OXR, L_OXR, DATE_ND, DATE_KD) SELECT "
        "DISTINCT M.I_ZUVO, M.H_I_ZUVO, M.N_DET, M.ID_PUT, 1, CASE MOD(M.I_ZUVO + M.N_DET, 2) WHEN 0 THEN 10 ELSE 30 "
        "END, 10 + "
        "MOD(M.I_ZUVO + 7 * M.N_DET, 20), M.DATE_ND, M.DATE_KD FROM IPI0.I_MP_MB M, IPI0.I_ZUVO Z WHERE MOD(M.I_ZUVO, "
        "2) = 0 AND M.ID_PUT IS NOT NULL AND Z.I_ZUVO = M.I_ZUVO AND Z.H_I_ZUVO = M.H_I_ZUVO AND Z.DOR_KOD > (SELECT "
        "MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2)",
        "INSERT INTO IPI0.I_NASTIL (I_ZUVO, H_I_ZUVO, C_DET, N_DET, N, C_TIP_NAST, C_MAT_N, S, DATE_ND, DATE_KD) "
        "SELECT DISTINCT M.I_ZUVO, M.H_I_ZUVO, 20, M.N_DET, 1, 1 + MOD(M.I_ZUVO, 2), 10 * (1 + MOD(M.I_ZUVO + "
        "M.N_DET, 4)), 5 + MOD(M.I_ZUVO + M.N_DET, 17), M.DATE_ND, M.DATE_KD FROM IPI0.I_MP_MB M, IPI0.I_ZUVO Z WHERE "
        "MOD(M.I_ZUVO, 3) <> 1 AND Z.I_ZUVO = M.I_ZUVO AND Z.H_I_ZUVO = M.H_I_ZUVO AND Z.DOR_KOD > (SELECT "
        "MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2)",
        // On the railways after the first (the first has the summary statements' track
        // kinds) every fifth structure lies on an access track (track kinds 16 and 17):
        // the lower block of the AGO-1 form has figures of its own.
        "UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = 16 + MOD(I_ZUVO, 2) WHERE MOD(I_ZUVO, 5) = 2 AND DOR_KOD > (SELECT "
        "MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2)",
        // The material of the inspection devices: metal on every other structure, timber
        // on the others.
        "INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, DATE_ND, DATE_KD) SELECT "
        "L.I_ZUVO, L.H_I_ZUVO, 900 + L.N, 80, L.N, CASE MOD(L.I_ZUVO, 2) WHEN 0 THEN 10 ELSE 50 END, 1 + "
        "MOD(L.I_ZUVO + L.N, 5), L.DATE_ND, L.DATE_KD FROM IPI0.I_LOOK L WHERE L.DATE_KD > DATE('31.12.2099')",
        // Load classes of spans by the design (8.5) and by the assessment (9), and later
        // reconstructions of spans and supports.
        "UPDATE IPI0.I_PS SET KLASS = 8.5, KLASS_PCH = 9 WHERE MOD(I_ZUVO + N_DET, 5) = 0",
        "UPDATE IPI0.I_PS SET GODR = DATA_UST + 25 WHERE MOD(I_ZUVO + N_DET, 7) = 0 AND DATA_UST IS NOT NULL",
        "UPDATE IPI0.I_OP SET GODR = GODP + 30 WHERE MOD(I_ZUVO + N_DET, 6) = 0 AND GODP IS NOT NULL",
        // The track sections' codes of the statistical forms, and the track gauges: every
        // track of the usual gauge (1), but for the tracks of the first distance's third
        // section on the railways after the first (gauge 2).
        "UPDATE IC00.H_UP SET UP_KOD = MOD(UP_ID, 10000) WHERE UP_KOD IS NULL",
        "UPDATE IC00.H_PUTGL SET KOL_SHIR_ID = CASE WHEN MOD(UP_ID, 100) = 13 AND UP_ID > (SELECT MIN(Z2.DOR_KOD) "
        "FROM IPI0.I_ZUVO Z2) * 10000 + 9999 THEN 2 ELSE 1 END WHERE KOL_SHIR_ID IS NULL",
        // The station tracks: their main track (the same number), gauge and railway.
        "UPDATE ICP0.H_PUTST SET PUTGL_ID = PUTST_ID, ID_KOL = 3700 + COALESCE((SELECT MAX(GL.KOL_SHIR_ID) FROM "
        "IC00.H_PUTGL GL WHERE GL.PUTGL_ID = ICP0.H_PUTST.PUTST_ID), 1), DOR_KOD = (SELECT MAX(S.DOR_KOD) FROM "
        "IC00.H_STAN S WHERE S.STAN_ID = ICP0.H_PUTST.STAN_ID) WHERE PUTGL_ID IS NULL",
        // On the railways after the first, every 31st structure on a station track (the
        // first track of the station of its section), its track link naming that track.
        "UPDATE IPI0.I_ZUVO SET PCHM = UP_ID, C_KP = UP_ID * 10 + 1 WHERE MOD(I_ZUVO, 31) = 4 AND SPCSTANP_KOD IS "
        "NULL AND PCHM IS NULL AND DOR_KOD > (SELECT MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2)",
        "UPDATE IPI0.I_PUT_ZUVO SET PUTST_ID = PUTGL_ID WHERE C_DET = 10 AND PUTST_ID IS NULL AND EXISTS (SELECT 1 "
        "FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = IPI0.I_PUT_ZUVO.I_ZUVO AND Z.H_I_ZUVO = IPI0.I_PUT_ZUVO.H_I_ZUVO AND "
        "Z.PCHM IS NOT NULL)",
    };
    for (const char* sql : statements)
        c.execute(QString::fromUtf8(sql), {});
    // The defects' names that the catalogue does not hold yet.
    const std::pair<int, const char*> defects[] = {
        {285, "гниль мостовых брусьев"},  {550, "выплески и просадки балласта"},
        {660, "износ контррельсов"},      {1260, "отслоение защитного слоя бетона"},
        {2360, "трещины в кладке опоры"}, {3915, "нарушение гидроизоляции"},
    };
    for (const auto& [code, name] : defects)
        c.execute(
            QStringLiteral("INSERT INTO IPI0.S_DEF (C_DEF, N_DEF, DATE_ND, DATE_KD) SELECT %1, '%2', "
                           "DATE('01.01.1990'), DATE('31.12.9999') FROM IPI0.S_DEF WHERE NOT EXISTS (SELECT 1 "
                           "FROM IPI0.S_DEF D WHERE D.C_DEF = %1) AND C_DEF = (SELECT MIN(C_DEF) FROM IPI0.S_DEF)")
                .arg(code)
                .arg(QString::fromUtf8(name)),
            {});
    // Defects that table И counts in any category, open since 2020 on the railways after
    // the first: bridge timber (285), decking (255), guard rails (660) and inspection
    // devices (3700), each with a volume.
    // Only on structures without defects of their own, whose inspection documents stay
    // as they were.
    const QString other = QStringLiteral(
        "AND Z.DOR_KOD > (SELECT MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2) AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = "
        "E.H_I_ZUVO AND Z.DATE_KD > DATE('31.12.2099') AND NOT EXISTS (SELECT 1 FROM IPI0.I_DEF D0 WHERE D0.I_ZUVO = "
        "E.I_ZUVO AND D0.I_DEF < 95000)");
    const QString defect = QStringLiteral(
        "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, KAT, N_EL, N_PUT, D_OBNAR, C_ELEM, C_DEF) SELECT DISTINCT "
        "E.I_ZUVO, E.H_I_ZUVO, %1, 2, %2, %3, DATE('01.03.2020'), %4, %5 FROM %6 E, IPI0.I_ZUVO Z WHERE ");
    const QString rows[] = {
        defect.arg(QStringLiteral("95000 + E.N_DET"), QStringLiteral("E.N_DET"), QStringLiteral("E.ID_PUT"),
                   QStringLiteral("101010300000000"), QStringLiteral("285"), QStringLiteral("IPI0.I_MP_MB")) +
            QStringLiteral("MOD(E.I_ZUVO, 2) = 1 AND E.ID_PUT IS NOT NULL ") + other,
        defect.arg(QStringLiteral("95500 + E.N_DET"), QStringLiteral("E.N_DET"),
                   QStringLiteral("CAST(NULL AS INTEGER)"),
                   QStringLiteral("CASE E.C_TIP_NAST WHEN 1 THEN 101010500000000 ELSE 101010300000000 END"),
                   QStringLiteral("255"), QStringLiteral("IPI0.I_NASTIL")) +
            QStringLiteral("1 = 1 ") + other,
        defect.arg(QStringLiteral("96000 + E.N"), QStringLiteral("E.N_DET"), QStringLiteral("E.ID_PUT"),
                   QStringLiteral("101010800000000"), QStringLiteral("660"), QStringLiteral("IPI0.I_KONTR")) +
            QStringLiteral("MOD(E.I_ZUVO, 3) = 0 AND E.ID_PUT IS NOT NULL ") + other,
        defect.arg(QStringLiteral("96500 + E.N"), QStringLiteral("E.N"), QStringLiteral("CAST(NULL AS INTEGER)"),
                   QStringLiteral("101100000000000"), QStringLiteral("3700"), QStringLiteral("IPI0.I_LOOK")) +
            QStringLiteral("MOD(E.I_ZUVO, 2) = 0 ") + other,
    };
    for (const QString& sql : rows)
        c.execute(sql, {});
    // Defects whose category counts, graded in 2021 (category 3 for the ids of an even
    // hundred, 2 for the others): cracks of reinforced-concrete spans (3) and of supports
    // (3), the partial defects of reinforced-concrete spans (1260) and of supports (2360)
    // (2), cavities of the deck (550, 3) and broken waterproofing of spans (3915, 2).
    const struct {
        int first;
        const char* table;
        const char* element;
        int code;
        const char* which;
    } graded[] = {
        {97000, "IPI0.I_PS", "101030100000000", 205, "E.C_MT_PS IN (30, 40) AND MOD(E.I_ZUVO + E.N_DET, 4) = 0"},
        {97100, "IPI0.I_PS", "101030400000000", 1260, "E.C_MT_PS IN (30, 40) AND MOD(E.I_ZUVO + E.N_DET, 4) = 1"},
        {97200, "IPI0.I_OP", "101050100000000", 205, "MOD(E.I_ZUVO + E.N_DET, 5) = 0"},
        {97300, "IPI0.I_OP", "101050100000000", 2360, "MOD(E.I_ZUVO + E.N_DET, 5) = 1"},
        {97400, "IPI0.I_OP", "101050102000000", 550, "MOD(E.I_ZUVO + E.N_DET, 5) = 2"},
        {97500, "IPI0.I_PS", "101030100000000", 3915, "MOD(E.I_ZUVO + E.N_DET, 6) = 0"},
    };
    for (const auto& g : graded)
        c.execute(defect.arg(QStringLiteral("%1 + E.N_DET").arg(g.first), QStringLiteral("E.N_DET"),
                             QStringLiteral("CAST(NULL AS INTEGER)"), QString::fromLatin1(g.element),
                             QString::number(g.code), QString::fromLatin1(g.table)) +
                      QStringLiteral("E.N_DET < 100 AND ") + QString::fromLatin1(g.which) + QStringLiteral(" ") + other,
                  {});
    c.execute(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA) SELECT "
                             "D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, 1, CASE WHEN MOD(D.I_DEF / 100, 2) = 0 THEN 30 ELSE 20 "
                             "END, 1, DATE('01.06.2021') FROM IPI0.I_DEF D WHERE D.I_DEF >= 97000 AND D.I_DEF < 97600"),
              {});
    c.execute(
        QStringLiteral("INSERT INTO IPI0.I_V_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_UNIT, V_DEF, DATE_ND, DATE_KD) "
                       "SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, 10, 1 + MOD(D.I_ZUVO + D.I_DEF, 9), DATE('01.03.2020'), "
                       "DATE('31.12.9999') FROM IPI0.I_DEF D WHERE D.I_DEF >= 95000 AND D.I_DEF < 97600"),
        {});
}
