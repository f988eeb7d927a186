// Table И: the defectiveness of the structures: for twenty-one kinds of elements the
// quantity at the report date (column 2) and the part of it that is defective (column 3).
// The latest category of every defect open at the date is worked out once into the
// session's defect table, which the defect queries then read.
#include "statforms/agu13_module.h"
#include "platform/format.h"
#include "statforms/agu13_sql.h"

#include <cmath>

namespace agu13_i {

using namespace agu13_sql;

const QString kRailSpans = QStringLiteral("101030000000000 AND 101030600000000");
const QString kFootSpans = QStringLiteral("105010000000000 AND 105010205000000");
const QString kBlockingSpans = QStringLiteral("101030000000000 AND 101030102020000");
const QString kDeckElements = QStringLiteral("101000000000000 AND 101010600000000");

struct SpanTable {
    const char* table;
    QString range;  // the BETWEEN bounds of its spans' element codes
};
const SpanTable kSpanTables[3] = {{"IPI0.I_PS", kRailSpans}, {"IPI0.I_ADPS", kRailSpans}, {"IPI0.I_PEPS", kFootSpans}};

struct SupportTable {
    const char* table;
    QString range;  // a condition on DEF.C_ELEM
};
const SupportTable kSupportTables[3] = {
    {"IPI0.I_OP", QStringLiteral("DEF.C_ELEM BETWEEN 101050000000000 AND 101050107000000 AND DEF.C_ELEM <> "
                                 "101050105000000")},
    {"IPI0.I_ADOP", QStringLiteral("DEF.C_ELEM BETWEEN 101050000000000 AND 101050107000000 AND DEF.C_ELEM <> "
                                   "101050105000000")},
    {"IPI0.I_PEOP", QStringLiteral("DEF.C_ELEM BETWEEN 105040000000000 AND 105040104000000")},
};

// The defects of the session table on the selection's structures.
QString defects()
{
    return QStringLiteral("SESSION.I_DEF_H DEF, TEMPO.IL_JULY IL");
}
QString defectsSelected()
{
    return QStringLiteral("DEF.I_ZUVO = IL.I_ZUVO AND DEF.H_I_ZUVO = IL.H_I_ZUVO");
}
// A defect's volumes.
QString volumes()
{
    return QStringLiteral("IPI0.I_V_DEF V");
}
QString volumesOf()
{
    return QStringLiteral("V.I_ZUVO = DEF.I_ZUVO AND V.I_DEF = DEF.I_DEF AND ") + Window(QStringLiteral("V"));
}
// An element row (alias E) of `table` that the defect lies on.
QString onElement(const char* table, const QString& extra = QString())
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND "
                          "E.N_DET = DEF.N_EL AND ")
               .arg(QString::fromLatin1(table)) +
           Window(QStringLiteral("E")) + extra + QStringLiteral(")");
}

// The sum of the volumes of the defects under `condition`.
QString volumeCount(const QString& condition)
{
    return QStringLiteral("SELECT COALESCE(SUM(V.V_DEF), 0) AS V_DEF FROM ") + defects() + QStringLiteral(", ") +
           volumes() + QStringLiteral(" WHERE ") + defectsSelected() + QStringLiteral(" AND ") + volumesOf() +
           QStringLiteral(" AND ") + condition;
}

// The quantity of each element (of the material row M of the element E) that carries a
// defect under `condition`, once per element and material row.
QString wholeCount(const char* table, const QString& elementCondition, const QString& materialCondition,
                   const QString& condition)
{
    return QStringLiteral("SELECT COALESCE(SUM(X.Q), 0) AS V_DEF FROM (SELECT DISTINCT E.I_ZUVO, E.N_DET, M.N, "
                          "M.QUANT AS Q FROM %1 E, IPI0.I_V_MAT M, ")
               .arg(QString::fromLatin1(table)) +
           defects() + QStringLiteral(" WHERE ") + defectsSelected() +
           QStringLiteral(" AND E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
           Window(QStringLiteral("E")) +
           QStringLiteral(" AND M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND ") +
           Window(QStringLiteral("M")) + QStringLiteral(" AND ") + elementCondition + QStringLiteral(" AND ") +
           materialCondition + QStringLiteral(" AND ") + condition + QStringLiteral(") X");
}

// The full length of each span of `table` with a defect under `condition`, once.
QString spanLength(const char* table, const QString& condition, const QString& spanCondition = QString())
{
    return QStringLiteral("SELECT COALESCE(SUM(X.L), 0) AS V_DEF FROM (SELECT DISTINCT E.I_ZUVO, E.N_DET, E.DLINA_P "
                          "AS L FROM %1 E, ")
               .arg(QString::fromLatin1(table)) +
           defects() + QStringLiteral(" WHERE ") + defectsSelected() +
           QStringLiteral(" AND E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
           Window(QStringLiteral("E")) + spanCondition + QStringLiteral(" AND ") + condition + QStringLiteral(") X");
}

QStringList concreteSpans(const QString& materials, bool partial)
{
    QStringList parts;
    for (const SpanTable& s : kSpanTables)
        parts << wholeCount(s.table, QStringLiteral("E.C_MT_PS IN (") + materials + QStringLiteral(")"),
                            QStringLiteral("M.C_DET = 20 AND M.C_MAT IN (") + materials + QStringLiteral(")"),
                            QStringLiteral("DEF.KAT = 3 AND DEF.C_ELEM BETWEEN ") + s.range);
    if (partial)
        for (const SpanTable& s : kSpanTables)
            parts << volumeCount(
                QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (1260, 1265, 1275) AND DEF.C_ELEM BETWEEN ") + s.range +
                QStringLiteral(" AND ") +
                onElement(s.table, QStringLiteral(" AND E.C_MT_PS IN (") + materials + QStringLiteral(")")) +
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM SESSION.I_DEF_H D3 WHERE D3.I_ZUVO = DEF.I_ZUVO AND "
                               "D3.H_I_ZUVO = DEF.H_I_ZUVO AND D3.N_EL = DEF.N_EL AND D3.KAT = 3 AND D3.C_ELEM "
                               "BETWEEN ") +
                kBlockingSpans + QStringLiteral(")"));
    return parts;
}

const char* const kDeckingDefects = "255, 260, 265, 785, 830, 835, 840, 845, 850, 855, 4465, 4470, 4475";

QString decking(const QString& materials)
{
    return volumeCount(
        QStringLiteral("DEF.C_DEF IN (") + QString::fromLatin1(kDeckingDefects) + QStringLiteral(") AND ") +
        QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_NASTIL E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = "
                       "DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
        Window(QStringLiteral("E")) + QStringLiteral(" AND E.C_MAT_N IN (") + materials +
        QStringLiteral(") AND ((E.C_TIP_NAST = 1 AND DEF.C_ELEM IN (101010900000000, 101010500000000, "
                       "101130300000000, 105010104000000, 105010205000000, 105050300000000)) OR (E.C_TIP_NAST = 2 "
                       "AND DEF.C_ELEM IN (101010300000000, 101010400000000, 101010500000000))))"));
}

// Guard rails and angles: the distinct (structure, defect, volume) rows of the defects
// on a track that has such a guard.
QString guardRails(const QString& kinds)
{
    return QStringLiteral("SELECT COALESCE(SUM(X.V_DEF), 0) AS V_DEF FROM (SELECT DISTINCT DEF.I_ZUVO, DEF.I_DEF, "
                          "V.V_DEF FROM ") +
           defects() + QStringLiteral(", ") + volumes() + QStringLiteral(" WHERE ") + defectsSelected() +
           QStringLiteral(" AND ") + volumesOf() +
           QStringLiteral(" AND DEF.C_DEF IN (660, 670, 675, 685, 700) AND EXISTS (SELECT 1 FROM IPI0.I_KONTR K "
                          "WHERE K.I_ZUVO = DEF.I_ZUVO AND K.H_I_ZUVO = DEF.H_I_ZUVO AND K.ID_PUT = DEF.N_PUT AND "
                          "K.C_KONTR ") +
           kinds + QStringLiteral(" AND ") + Window(QStringLiteral("K")) + QStringLiteral(")) X");
}

QStringList guardBeams(const QString& kinds)
{
    const QString guard = QStringLiteral("O.I_ZUVO = DEF.I_ZUVO AND O.H_I_ZUVO = DEF.H_I_ZUVO AND O.N_DET = "
                                         "DEF.N_EL AND O.ID_PUT = DEF.N_PUT AND O.C_TIP_OXR ") +
                          kinds + QStringLiteral(" AND ") + Window(QStringLiteral("O"));
    return {QStringLiteral("SELECT COALESCE(SUM(X.V_DEF), 0) AS V_DEF FROM (SELECT DISTINCT DEF.I_ZUVO, DEF.I_DEF, "
                           "V.V_DEF FROM ") +
                defects() + QStringLiteral(", ") + volumes() + QStringLiteral(" WHERE ") + defectsSelected() +
                QStringLiteral(" AND ") + volumesOf() +
                QStringLiteral(" AND DEF.C_DEF IN (740, 750, 755) AND DEF.KAT < 3 AND EXISTS (SELECT 1 FROM "
                               "IPI0.I_OXR O WHERE ") +
                guard + QStringLiteral(")) X"),
            QStringLiteral("SELECT COALESCE(SUM(X.L), 0) AS V_DEF FROM (SELECT DISTINCT O.I_ZUVO, O.N, O.L_OXR AS L "
                           "FROM IPI0.I_OXR O, ") +
                defects() + QStringLiteral(" WHERE ") + defectsSelected() + QStringLiteral(" AND ") + guard +
                QStringLiteral(" AND DEF.C_DEF IN (740, 750, 755) AND DEF.KAT = 3) X")};
}

QString inspectionDevices(const QString& materials)
{
    return volumeCount(
        QStringLiteral("V.C_UNIT = 10 AND DEF.C_DEF = 3700 AND EXISTS (SELECT 1 FROM IPI0.I_LOOK L, IPI0.I_V_MAT M "
                       "WHERE L.I_ZUVO = DEF.I_ZUVO AND L.H_I_ZUVO = DEF.H_I_ZUVO AND L.N = COALESCE(NULLIF(DEF.N_EL, "
                       "0), 1) AND ") +
        Window(QStringLiteral("L")) +
        QStringLiteral(" AND M.I_ZUVO = L.I_ZUVO AND M.H_I_ZUVO = L.H_I_ZUVO AND M.C_DET = 80 AND M.N_DET = L.N AND ") +
        Window(QStringLiteral("M")) + QStringLiteral(" AND M.C_MAT IN (") + materials + QStringLiteral("))"));
}

// The inventory sums of column 2.
QString inventory(const QString& value, const QString& table, const QString& condition = QString())
{
    return QStringLiteral("SELECT COALESCE(SUM(") + value + QStringLiteral("), 0) AS QUANT FROM ") + table +
           QStringLiteral(" T, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") + Selected(QStringLiteral("T")) +
           QStringLiteral(" AND ") + Window(QStringLiteral("T")) + condition;
}

QString spanMaterial(const char* table, const QString& materials)
{
    return QStringLiteral("SELECT COALESCE(SUM(MAT.QUANT), 0) AS QUANT FROM %1 PS, IPI0.I_V_MAT MAT, IPI0.I_ZUVO "
                          "ZUVO, TEMPO.IL_JULY IL WHERE ")
               .arg(QString::fromLatin1(table)) +
           Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
           QStringLiteral(" AND MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = PS.N_DET AND "
                          "MAT.C_DET = 20 AND ") +
           Window(QStringLiteral("MAT")) + QStringLiteral(" AND MAT.C_MAT IN (") + materials +
           QStringLiteral(") AND PS.C_MT_PS IN (") + materials + QStringLiteral(")");
}

QString detailMaterial(const QString& condition)
{
    return QStringLiteral("SELECT COALESCE(SUM(MAT.QUANT), 0) AS QUANT FROM IPI0.I_V_MAT MAT, IPI0.I_ZUVO ZUVO, "
                          "TEMPO.IL_JULY IL WHERE ") +
           Selected(QStringLiteral("MAT")) + QStringLiteral(" AND ") + Window(QStringLiteral("MAT")) +
           QStringLiteral(" AND ") + condition;
}

// The session's defect table: its columns as the login declares it.
QString declareDefectTable(int userId)
{
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H%1 (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR "
                          "BIT DATA NOT NULL, I_DEF INTEGER NOT NULL, C_DEF INTEGER, C_ELEM DECIMAL(15, 0), N_EL "
                          "INTEGER, N_PUT INTEGER, KAT INTEGER, B_OTS INTEGER, D_OTS INTEGER, G_OTS INTEGER, R_OTS "
                          "INTEGER, PRZ VARCHAR(1)) ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE")
        .arg(userId);
}

}  // namespace agu13_i

using namespace agu13_i;

void TAGU13Datamodule::FillDefectHistoryTemp()
{
    const QString table = QStringLiteral("SESSION.I_DEF_H%1").arg(UserID);
    int rows = 0;
    try {
        rows = SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // The session began without its defect table: it is declared now, as at login.
        qCWarning(lcDocuments) << "the session's defect table is declared again:" << e.what();
        Execute(declareDefectTable(UserID));
    }
    if (rows > 0)
        Execute(QStringLiteral("DELETE FROM ") + table);
    QStringList insert{QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ") + DefectHistorySql()};
    PrepareSql(insert);
    // Through the module's hook, which gives every CURR_DATE the report date.
    Execute(insert.join(QChar(u'\n')));
}

void TAGU13Datamodule::BuildTableI(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(8).lowerOffset : Agu13Table(8).upperOffset);
    const QString sessionTable = QStringLiteral("SESSION.I_DEF_H%1 ").arg(UserID);
    auto value = [&](QString text) {
        text.replace(QStringLiteral("SESSION.I_DEF_H "), sessionTable);
        auto q = Prepared({text});
        q->open();
        return q->field(0).asFloat();
    };
    auto column2 = [&](int row, double x) { Put(sheet, 2, row, Variant(Ago12 ? Text3(x / 1000) : Text2(x))); };
    // Column 2: the inventory.
    const QString concrete = QStringLiteral("30, 40");
    const QString stone = QStringLiteral("20, 60, 70, 80, 90, 150");
    const QString metal = QStringLiteral("10, 170");
    const QString groups[3] = {concrete, stone, metal};
    for (int g = 0; g < 3; ++g) {
        double sum = 0;
        for (const SpanTable& s : kSpanTables)
            sum += value(spanMaterial(s.table, groups[g]));
        Put(sheet, 2, 6 + g, Variant(Text2(sum)));
    }
    Put(sheet, 2, 9,
        Variant(Text2(value(detailMaterial(QStringLiteral("MAT.C_DET = 30 AND MAT.C_MAT NOT IN (10, 170)"))))));
    Put(sheet, 2, 26, Variant(Text2(value(detailMaterial(QStringLiteral("MAT.C_DET = 80 AND MAT.C_MAT = 10"))))));
    Put(sheet, 2, 27,
        Variant(Text2(value(detailMaterial(QStringLiteral("MAT.C_DET = 80 AND MAT.C_MAT IN (50, 100)"))))));
    CheckCancelled();
    // Guard devices: counter-rails, counter-angles, guard beams, guard angles.
    double guards = 0;
    const struct {
        int row;
        const char* value;
        const char* table;
        const char* kinds;
    } guardRows[4] = {{19, "T.V_KP", "IPI0.I_KONTR", " AND T.C_KONTR IN (30, 30)"},
                      {20, "T.V_KP", "IPI0.I_KONTR", " AND T.C_KONTR IN (10, 20)"},
                      {21, "T.L_OXR", "IPI0.I_OXR", " AND T.C_TIP_OXR IN (30, 30)"},
                      {22, "T.L_OXR", "IPI0.I_OXR", " AND T.C_TIP_OXR IN (10, 20)"}};
    for (const auto& g : guardRows) {
        const double x =
            value(inventory(QString::fromLatin1(g.value), QString::fromLatin1(g.table), QString::fromLatin1(g.kinds)));
        column2(g.row, x);
        guards += CellNumber(sheet, 2, g.row + RowOffset);
    }
    Put(sheet, 2, 18, Variant(Ago12 ? Text3(guards) : Text2(guards)));
    // Waterproofing of the ballast troughs and the deck on ballast.
    const double ballast =
        value(QStringLiteral("SELECT COALESCE(SUM(PS.DLINA_P), 0) FROM IPI0.I_PS PS, IPI0.I_MP_B B, "
                             "IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
              Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
              QStringLiteral(" AND B.I_ZUVO = PS.I_ZUVO AND B.H_I_ZUVO = PS.H_I_ZUVO AND B.N_DET = "
                             "PS.N_DET AND B.C_DET = 20 AND ") +
              Window(QStringLiteral("B")));
    Put(sheet, 2, 10, Variant(Text2(Ago12 ? ballast * 4.0 : ballast)));
    column2(24, ballast);
    // Bridge timbers and metal cross-beams.
    for (const auto& [row, material] : {std::pair{11, 50}, std::pair{12, 10}})
        column2(row, value(inventory(QStringLiteral("T.N_B1 * T.D_B1"), QStringLiteral("IPI0.I_BEAM"),
                                     QStringLiteral(" AND T.C_MAT_P = %1").arg(material))));
    // Ballastless plates.
    column2(13, value(QStringLiteral("SELECT COALESCE(SUM(PS.DLINA_P), 0) FROM IPI0.I_PS PS, IPI0.I_MP_GBP B, "
                                     "IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
                      Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
                      QStringLiteral(" AND B.I_ZUVO = PS.I_ZUVO AND B.H_I_ZUVO = PS.H_I_ZUVO AND B.N_DET = PS.N_DET "
                                     "AND ") +
                      Window(QStringLiteral("B"))));
    // Decking: timber, reinforced concrete, metal.
    double deck = 0;
    const char* const deckMaterials[3] = {"10", "20, 40", "30"};
    for (int k = 0; k < 3; ++k) {
        column2(15 + k,
                value(inventory(QStringLiteral("T.S"), QStringLiteral("IPI0.I_NASTIL"),
                                QStringLiteral(" AND T.C_MAT_N IN (%1)").arg(QString::fromLatin1(deckMaterials[k])))));
        deck += CellNumber(sheet, 2, 15 + k + RowOffset);
    }
    Put(sheet, 2, 14, Variant(Ago12 ? Text3(deck) : Text2(deck)));
    // Expansion devices: pieces in both forms.
    const double devices = std::floor(value(inventory(QStringLiteral("T.K_YP"), QStringLiteral("IPI0.I_MP_MB")))) +
                           std::floor(value(inventory(QStringLiteral("T.K_YP"), QStringLiteral("IPI0.I_MP_GBP"))));
    Put(sheet, 2, 23, Variant(FloatToStr(devices)));

    // Column 3: the defective part.
    CheckCancelled();
    FillDefectHistoryTemp();
    const bool pref2006 = std::lround(GetUserPref(2006, 0)) == 1;
    const bool pref2215 = std::lround(GetUserPref(2215, 0)) == 1;
    std::vector<std::pair<int, QStringList>> queries;
    queries.push_back({6, concreteSpans(concrete, true)});
    queries.push_back({7, concreteSpans(stone, false)});
    {
        // Metal spans: every span of a railway bridge of the old design norms and load
        // classes (with preference 2006), and the spans with a defect of category 3 or,
        // with preference 2215, of one of the codes of fatigue and cracks.
        QStringList spans;
        if (pref2006)
            spans << QStringLiteral("SELECT PS.I_ZUVO, PS.N_DET, M.N, M.QUANT FROM IPI0.I_PS PS, IPI0.I_V_MAT M, "
                                    "IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
                         Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
                         QStringLiteral(" AND PS.C_MT_PS IN (10, 170) AND M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = "
                                        "PS.H_I_ZUVO AND M.N_DET = PS.N_DET AND M.C_DET = 20 AND M.C_MAT IN (10, 170) "
                                        "AND ") +
                         Window(QStringLiteral("M")) +
                         QStringLiteral(" AND (PS.C_R_RN BETWEEN 120 AND 150 OR PS.C_R_NAGR BETWEEN 100 AND 130)");
        for (const SpanTable& s : kSpanTables) {
            QString cond = QStringLiteral("(DEF.C_ELEM BETWEEN ") + s.range + QStringLiteral(" AND DEF.KAT = 3)");
            if (pref2215)
                cond = QStringLiteral("(") + cond +
                       QStringLiteral(" OR DEF.C_DEF IN (1950, 1955, 1960, 1965, 1970, 1980, 1985, 1990, 1995, 2000, "
                                      "2060))");
            spans << QStringLiteral("SELECT E.I_ZUVO, E.N_DET, M.N, M.QUANT FROM %1 E, IPI0.I_V_MAT M, ")
                             .arg(QString::fromLatin1(s.table)) +
                         defects() + QStringLiteral(" WHERE ") + defectsSelected() +
                         QStringLiteral(" AND E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = "
                                        "DEF.N_EL AND ") +
                         Window(QStringLiteral("E")) +
                         QStringLiteral(" AND E.C_MT_PS IN (10, 170) AND M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = "
                                        "E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = 20 AND M.C_MAT IN (10, 170) "
                                        "AND ") +
                         Window(QStringLiteral("M")) + QStringLiteral(" AND ") + cond;
        }
        // Each span (and material row) once, whichever member found it.
        queries.push_back({8,
                           {QStringLiteral("SELECT COALESCE(SUM(X.QUANT), 0) AS V_DEF FROM (SELECT DISTINCT U.I_ZUVO, "
                                           "U.N_DET, U.N, U.QUANT FROM (") +
                            spans.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") U) X")}});
    }
    {
        QStringList parts;
        for (const SupportTable& s : kSupportTables)
            parts << wholeCount(s.table, QStringLiteral("1 = 1"),
                                QStringLiteral("M.C_DET = 30 AND M.C_MAT NOT IN (10, 170)"),
                                QStringLiteral("DEF.KAT = 3 AND ") + s.range);
        for (const SupportTable& s : kSupportTables) {
            QString blocking = s.range;
            blocking.replace(QStringLiteral("DEF."), QStringLiteral("D3."));
            parts << volumeCount(QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (2360, 2670, 2685, 2778, 3100) AND ") +
                                 s.range + QStringLiteral(" AND ") + onElement(s.table) +
                                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM SESSION.I_DEF_H D3 WHERE D3.I_ZUVO = "
                                                "DEF.I_ZUVO AND D3.H_I_ZUVO = DEF.H_I_ZUVO AND D3.N_EL = DEF.N_EL AND "
                                                "D3.KAT = 3 AND ") +
                                 blocking + QStringLiteral(")"));
        }
        queries.push_back({9, parts});
    }
    {
        QStringList parts;
        for (const SpanTable& s : kSpanTables)
            parts << spanLength(s.table, QStringLiteral("(DEF.C_DEF = 3915 OR (DEF.C_DEF = 1240 AND DEF.KAT >= 2)) AND "
                                                        "(DEF.C_ELEM BETWEEN ") +
                                             s.range + QStringLiteral(" OR DEF.C_ELEM BETWEEN ") + kDeckElements +
                                             QStringLiteral(")"));
        queries.push_back({10, parts});
    }
    const QString onTimber = QStringLiteral("EXISTS (SELECT 1 FROM %1 E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = "
                                            "DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND E.ID_PUT = DEF.N_PUT AND ") +
                             Window(QStringLiteral("E")) + QStringLiteral(")");
    queries.push_back({11,
                       {volumeCount(QStringLiteral("DEF.C_DEF IN (285, 290, 330) AND DEF.C_ELEM BETWEEN "
                                                   "101010300000000 AND 101010399999999 AND ") +
                                    onTimber.arg(QStringLiteral("IPI0.I_MP_MB")))}});
    queries.push_back({12,
                       {volumeCount(QStringLiteral("DEF.C_DEF IN (400, 405, 410, 415, 420) AND DEF.C_ELEM BETWEEN "
                                                   "101010400000000 AND 101010499999999 AND ") +
                                    onTimber.arg(QStringLiteral("IPI0.I_MP_MB")))}});
    {
        const QString plates = QStringLiteral("101010600000000 AND 101010699999999");
        queries.push_back(
            {13,
             {QStringLiteral("SELECT COALESCE(SUM(X.L), 0) AS V_DEF FROM (SELECT DISTINCT PS.I_ZUVO, PS.N_DET, "
                             "PS.DLINA_P AS L FROM IPI0.I_PS PS, IPI0.I_MP_GBP P, ") +
                  defects() + QStringLiteral(" WHERE ") + defectsSelected() +
                  QStringLiteral(
                      " AND PS.I_ZUVO = DEF.I_ZUVO AND PS.H_I_ZUVO = DEF.H_I_ZUVO AND PS.C_TIP_MP = 30 AND ") +
                  Window(QStringLiteral("PS")) +
                  QStringLiteral(" AND P.I_ZUVO = PS.I_ZUVO AND P.H_I_ZUVO = PS.H_I_ZUVO AND P.N_DET = PS.N_DET AND ") +
                  Window(QStringLiteral("P")) +
                  QStringLiteral(" AND DEF.N_EL = P.N_DET AND DEF.N_PUT = P.ID_PUT AND DEF.KAT = 3 AND DEF.C_ELEM "
                                 "BETWEEN ") +
                  plates + QStringLiteral(") X"),
              volumeCount(QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (505, 540) AND DEF.C_ELEM BETWEEN ") + plates +
                          QStringLiteral(" AND ") + onTimber.arg(QStringLiteral("IPI0.I_MP_GBP")))}});
    }
    const QString timberDeck = decking(QStringLiteral("10"));
    const QString concreteDeck = decking(QStringLiteral("20, 40"));
    const QString metalDeck = decking(QStringLiteral("30"));
    queries.push_back({14, {timberDeck, concreteDeck, metalDeck}});
    queries.push_back({15, {timberDeck}});
    queries.push_back({16, {concreteDeck}});
    queries.push_back({17, {metalDeck}});
    const QString railsKr = guardRails(QStringLiteral("= 30"));
    const QString railsKu = guardRails(QStringLiteral("< 30"));
    const QString works =
        QStringLiteral("SELECT COALESCE(SUM(W.VAL), 0) AS V_DEF FROM IPI0.I_DEF D, IPI0.I_WORKDEF WD, IPI0.I_RWORK W, "
                       "TEMPO.IL_JULY IL WHERE D.I_ZUVO = IL.I_ZUVO AND D.H_I_ZUVO = IL.H_I_ZUVO AND D.C_DEF = 650 AND "
                       "D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM >= :CURR_DATE) AND WD.I_ZUVO = "
                       "D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND W.I_ZUVO = WD.I_ZUVO AND "
                       "W.H_I_ZUVO = WD.H_I_ZUVO AND W.I_RWORK = WD.I_RWORK");
    const QStringList beamsOb = guardBeams(QStringLiteral("= 30"));
    const QStringList beamsOu = guardBeams(QStringLiteral("< 30"));
    queries.push_back({18, QStringList{railsKr, railsKu, works} + beamsOb + beamsOu});
    queries.push_back({19, {railsKr}});
    queries.push_back({20, {railsKu, works}});
    queries.push_back({21, beamsOb});
    queries.push_back({22, beamsOu});
    queries.push_back({23,
                       {volumeCount(QStringLiteral("DEF.KAT = 3 AND DEF.C_DEF IN (550, 555, 560, 565, 570, 575, 580, "
                                                   "585, 590, 595, 600, 605, 610, 615)"))}});
    queries.push_back(
        {24,
         {spanLength("IPI0.I_PS",
                     QStringLiteral("DEF.C_ELEM BETWEEN 101010000000000 AND 101010200000000 AND ((DEF.KAT >= 2 AND "
                                    "DEF.C_DEF IN (50, 51, 185)) OR DEF.C_DEF IN (135, 140, 145, 150, 160, 165, 175, "
                                    "180))"),
                     QStringLiteral(" AND EXISTS (SELECT 1 FROM IPI0.I_MP_B B WHERE B.I_ZUVO = E.I_ZUVO AND "
                                    "B.H_I_ZUVO = E.H_I_ZUVO AND B.N_DET = E.N_DET AND ") +
                         Window(QStringLiteral("B")) + QStringLiteral(")"))}});
    queries.push_back({26, {inspectionDevices(QStringLiteral("10, 120, 130"))}});
    queries.push_back({27, {inspectionDevices(QStringLiteral("50, 100"))}});
    for (const auto& [row, parts] : queries) {
        CheckCancelled();
        // Thousands in the AGO-1 form for the rows of running and square metres; the
        // expansion devices (row 23) stay pieces, as column 2 counts them.
        const bool thousands = Ago12 && row >= 11 && row <= 24 && row != 23;
        double sum = 0;
        for (const QString& part : parts) {
            const double v = value(part);
            if (Ago12 && row == 10)
                sum += RoundAway(v * 4.0, 2);
            else if (thousands)
                sum += RoundAway(v / 1000, 3);
            else
                sum += RoundAway(v, 2);
        }
        Put(sheet, 3, row, Variant(RoundAway(sum, thousands ? 3 : 2)));
    }
    RowOffset = 0;
}
