// Tables В (metal spans by span length and design norm), Г (railway bridges by the year
// they were put into service), Д (pipes, bridge-pipes and trays by material), Е (tunnels,
// galleries and other structures) and Ж (grade-separated crossings, pedestrian bridges
// and tunnels).
#include "statforms/agu13_module.h"
#include "platform/format.h"
#include "statforms/agu13_sql.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace agu13_vzh {

using namespace agu13_sql;

// Table В: the classes of the design span length [from, to).
const double kSpanClasses[18][2] = {{0, 3},    {3, 12},    {12, 16},   {16, 20},   {20, 25},   {25, 30},
                                    {30, 40},  {40, 50},   {50, 60},   {60, 70},   {70, 80},   {80, 90},
                                    {90, 100}, {100, 110}, {110, 130}, {130, 150}, {150, 160}, {160, 9999}};

// Table В: the design norms of the column pairs 1..9 (0 is every span, 10 none of these).
QString normCondition(int k)
{
    const QString rn = QStringLiteral("COALESCE(PS.C_R_RN, -1)");
    const QString nagr = QStringLiteral("COALESCE(PS.C_R_NAGR, -1)");
    switch (k) {
    case 1: return rn + QStringLiteral(" IN (140, 150)");
    case 2: return rn + QStringLiteral(" = 130");
    case 3: return rn + QStringLiteral(" = 120");
    case 4: return rn + QStringLiteral(" = 90");
    case 5: return rn + QStringLiteral(" IN (70, 80) AND ") + nagr + QStringLiteral(" = 40");
    case 6: return rn + QStringLiteral(" IN (50, 60) AND ") + nagr + QStringLiteral(" = 40");
    case 7: return rn + QStringLiteral(" IN (70, 80) AND ") + nagr + QStringLiteral(" = 30");
    case 8: return rn + QStringLiteral(" IN (50, 60) AND ") + nagr + QStringLiteral(" = 30");
    case 9: return rn + QStringLiteral(" IN (10, 20, 30, 40) AND ") + nagr + QStringLiteral(" = 10");
    case 10: {
        QStringList any;
        for (int i = 1; i <= 9; ++i)
            any << QStringLiteral("(") + normCondition(i) + QStringLiteral(")");
        return QStringLiteral("NOT (") + any.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    default: return QStringLiteral("1 = 1");
    }
}

// The steel spans of the selection with their steel volumes (a span once per volume row).
QStringList metalSpanRows()
{
    return {QStringLiteral("FROM IPI0.I_PS PS, IPI0.I_V_MAT MAT, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
            QStringLiteral("WHERE ") + Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") +
                Window(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("MAT")),
            QStringLiteral("AND MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = PS.N_DET AND "
                           "MAT.C_DET = 20 AND MAT.C_MAT = 10 AND PS.C_MT_PS IN (10, 170)")};
}

// The spans of one length class [from, to): a row for every column pair (ROW 0..10).
QStringList metalSpanText(double from, double to)
{
    QStringList l;
    for (int k = 0; k <= 10; ++k) {
        if (k > 0)
            l << QStringLiteral("UNION ALL");
        l << QStringLiteral("SELECT %1 AS ROW, COUNT(PS.N_DET) AS CNT, SUM(PS.DLINA_P) AS LEN, SUM(MAT.QUANT) AS QUANT")
                 .arg(k)
          << metalSpanRows() << QStringLiteral("AND PS.DLINA_R >= %1 AND PS.DLINA_R < %2").arg(from).arg(to)
          << QStringLiteral("AND ") + normCondition(k);
    }
    l << QStringLiteral("ORDER BY 1");
    return l;
}

// The spans of every length class (CLS, the index of kSpanClasses) and column pair (ROW;
// 0, every span of the class, by a grouping set of its own) in one statement. For
// PostgreSQL, which planned each class's eleven branches again at every run (80-200 ms
// a class of the 18, more than running them); its sums of decimals are exact in any
// order. SQLite adds the decimals in binary floating point in the order it reads them,
// and keeps the statements of one class, whose order it does not change.
QStringList metalSpanGroupedText()
{
    QStringList classes;
    for (int c = 0; c < 18; ++c)
        classes << QStringLiteral("WHEN PS.DLINA_R >= %1 AND PS.DLINA_R < %2 THEN %3")
                       .arg(kSpanClasses[c][0])
                       .arg(kSpanClasses[c][1])
                       .arg(c);
    // The conditions of the pairs 1..9 exclude each other; pair 10 is none of them.
    QStringList norms;
    for (int k = 1; k <= 9; ++k)
        norms << QStringLiteral("WHEN ") + normCondition(k) + QStringLiteral(" THEN %1").arg(k);
    return QStringList{QStringLiteral("SELECT S.C AS CLS, COALESCE(S.N, 0) AS ROW, COUNT(S.N_DET) AS CNT, "
                                      "SUM(S.DLINA_P) AS LEN, SUM(S.QUANT) AS QUANT FROM ("),
                       QStringLiteral("SELECT CASE ") + classes.join(QChar(u' ')) + QStringLiteral(" END AS C,"),
                       QStringLiteral("CASE ") + norms.join(QChar(u' ')) + QStringLiteral(" ELSE 10 END AS N,"),
                       QStringLiteral("PS.N_DET, PS.DLINA_P, MAT.QUANT")} +
           metalSpanRows() +
           QStringList{QStringLiteral(") S WHERE S.C IS NOT NULL GROUP BY GROUPING SETS ((S.C, S.N), (S.C))")};
}

// Table Г: the year ranges of DAT_EXP, both ends included.
const int kYearRanges[11][2] = {{1, 1883},    {1884, 1896}, {1897, 1907}, {1908, 1922}, {1923, 1932}, {1933, 1940},
                                {1941, 1945}, {1946, 1955}, {1956, 1965}, {1966, 1970}, {1971, 3000}};

// The year range of ZUVO.DAT_EXP (the index of kYearRanges; 11: no year), null outside
// them.
QString yearRangeOf()
{
    QStringList ranges;
    for (int r = 0; r < 11; ++r)
        ranges << QStringLiteral("WHEN ZUVO.DAT_EXP >= %1 AND ZUVO.DAT_EXP <= %2 THEN %3")
                      .arg(kYearRanges[r][0])
                      .arg(kYearRanges[r][1])
                      .arg(r);
    return QStringLiteral("CASE ") + ranges.join(QChar(u' ')) +
           QStringLiteral(" WHEN ZUVO.DAT_EXP IS NULL OR ZUVO.DAT_EXP = 0 THEN 11 END");
}

// Table Г on PostgreSQL: the railway bridges of the selection of every year range (R)
// and class (K: Metal, Massive, Mixed or Temporal, which exclude each other; -1 none of
// them; null in the grouping set of every bridge of the range) in one statement, where
// a statement a range and class was planned and sent each (60 a block). Its sums of
// decimals are exact in any order; SQLite adds them in binary floating point in the
// order it reads them and keeps the statement of a range and class.
QStringList railwayBridgesByYearText()
{
    QStringList classes;
    for (const int k : {Metal, Massive, Mixed, Temporal})
        classes << QStringLiteral("WHEN ") + ClassCondition(k) + QStringLiteral(" THEN %1").arg(k);
    return {QStringLiteral("SELECT S.R, S.K, COUNT(S.I_ZUVO) AS CNT, COALESCE(SUM(S.DLINA_P), 0) AS LEN FROM ("),
            QStringLiteral("SELECT ") + yearRangeOf() + QStringLiteral(" AS R, CASE ") + classes.join(QChar(u' ')) +
                QStringLiteral(" ELSE -1 END AS K, GDP.I_ZUVO, GDP.DLINA_P"),
            QStringLiteral("FROM IPI0.I_GDP GDP, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
            QStringLiteral("WHERE ") + Selected(QStringLiteral("GDP")) + QStringLiteral(" AND ") +
                Window(QStringLiteral("GDP")),
            QStringLiteral(") S WHERE S.R IS NOT NULL GROUP BY GROUPING SETS ((S.R, S.K), (S.R))")};
}

// Table Д: the pipe kinds of columns 3..7.
const int kPipeKinds[5][2] = {{150, 150}, {120, 130}, {110, 110}, {160, 160}, {140, 140}};
const char* const kMetal = "10, 120, 130";

QString sumOrZero(const QString& expression)
{
    return QStringLiteral("COALESCE(SUM(") + expression + QStringLiteral("), 0)");
}

// A sum of lengths (DECIMAL(8, 2), times whole counts) at their scale: SQLite adds them
// in binary floating point, and its last digit (6452.66000000001) would show.
QString lengthSum(const QString& expression)
{
    return QStringLiteral("ROUND(") + sumOrZero(expression) + QStringLiteral(", 2)");
}

// The structures of the selection that have a row of `table` (alias T) valid at the date.
QString from(const QString& table)
{
    return QStringLiteral("FROM ") + table + QStringLiteral(" T, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
           Selected(QStringLiteral("T")) + QStringLiteral(" AND ") + Window(QStringLiteral("T"));
}

// The material quantity (of the detail kinds `details`, materials `materials`) of the
// structures with a row of `table` under `condition`.
QString materialSum(const QString& table, const QString& details, const QString& materials, const QString& condition)
{
    return QStringLiteral("SELECT ") + sumOrZero(QStringLiteral("MAT.QUANT")) +
           QStringLiteral(" AS QUANT FROM IPI0.I_V_MAT MAT, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
           Selected(QStringLiteral("MAT")) + QStringLiteral(" AND ") + Window(QStringLiteral("MAT")) +
           QStringLiteral(" AND MAT.C_DET IN (") + details + QStringLiteral(") AND ") + materials +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + table +
           QStringLiteral(" T WHERE T.I_ZUVO = ZUVO.I_ZUVO AND T.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
           Window(QStringLiteral("T")) + QStringLiteral(") AND ") + condition;
}

// The share of the materials (a condition on M.C_MAT) among a structure's volumes of detail kind 10
// (1.0 as the divisor when it has none).
QString share(const QString& materials)
{
    const QString rows = QStringLiteral(" FROM IPI0.I_V_MAT M WHERE M.I_ZUVO = ZUVO.I_ZUVO AND M.H_I_ZUVO = "
                                        "ZUVO.H_I_ZUVO AND M.C_DET = 10 AND ") +
                         Window(QStringLiteral("M"));
    return QStringLiteral("(1.0 * (SELECT CAST(COALESCE(SUM(CASE WHEN ") + materials +
           QStringLiteral(" THEN M.QUANT ELSE 0 END), 0) AS DECIMAL(15, 3))") + rows +
           QStringLiteral(") / (SELECT COALESCE(CAST(NULLIF(SUM(M.QUANT), 0) AS DECIMAL(15, 3)), 1.0)") + rows +
           QStringLiteral("))");
}

// The developed length of a pipe-like structure: its sections' lengths times their
// openings.
QString sectionsDeveloped(const QString& alias)
{
    return QStringLiteral("(SELECT SUM(Y.L_TR * COALESCE(Y.KOL_OTV, 1)) FROM IPI0.I_YCHTR Y WHERE Y.I_ZUVO = %1.I_ZUVO "
                          "AND Y.H_I_ZUVO = %1.H_I_ZUVO AND ")
               .arg(alias) +
           Window(QStringLiteral("Y")) + QStringLiteral(")");
}

QString hasSections(const QString& alias)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_YCHTR Y WHERE Y.I_ZUVO = %1.I_ZUVO AND Y.H_I_ZUVO = "
                          "%1.H_I_ZUVO AND ")
               .arg(alias) +
           Window(QStringLiteral("Y")) + QStringLiteral(")");
}

// Table Ж: the structures of the columns 2..6.
QString crossingColumn(int k)
{
    switch (k) {
    case 1: return Permanent();
    case 2: return Permanent() + QStringLiteral(" AND ZUVO.C_MAT_ZUVO IN (0, 4)");
    case 3: return Permanent() + QStringLiteral(" AND ZUVO.C_MAT_ZUVO = 1");
    case 4: return Permanent() + QStringLiteral(" AND ZUVO.C_MAT_ZUVO = 2");
    default: return Temporary();
    }
}

}  // namespace agu13_vzh

using namespace agu13_vzh;

void TAGU13Datamodule::BuildTableV(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(2).lowerOffset : Agu13Table(2).upperOffset);
    double sums[25] = {};
    // A class's pair as read: the count and the sums (null when no span: an empty cell).
    struct Figures {
        QString count = QStringLiteral("0"), quantity, length;
        int countValue = 0;
        double quantityValue = 0, lengthValue = 0;
    };
    auto figuresOf = [](Query& q) {
        Figures f;
        f.count = q.fieldByName(QStringLiteral("CNT")).asString();
        f.quantity = q.fieldByName(QStringLiteral("QUANT")).asString();
        f.length = q.fieldByName(QStringLiteral("LEN")).asString();
        f.countValue = q.fieldByName(QStringLiteral("CNT")).asInteger();
        f.quantityValue = q.fieldByName(QStringLiteral("QUANT")).asFloat();
        f.lengthValue = q.fieldByName(QStringLiteral("LEN")).asFloat();
        return f;
    };
    // The pairs of a class in their order, then its full length (of pair 0).
    auto write = [&](int c, const std::array<Figures, 11>& pairs) {
        const int row = 7 + c;
        for (int k = 0; k <= 10; ++k) {
            Put(sheet, 2 + 2 * k, row, Variant(pairs[size_t(k)].count));
            Put(sheet, 3 + 2 * k, row, Variant(pairs[size_t(k)].quantity));
            sums[2 + 2 * k] += pairs[size_t(k)].countValue;
            sums[3 + 2 * k] += pairs[size_t(k)].quantityValue;
        }
        Put(sheet, 24, row, Variant(pairs[0].length));
        sums[24] += pairs[0].lengthValue;
    };
    if (Database().engine() == DbEngine::PostgreSQL) {
        // (class, pair) -> its figures; a pair without spans is not read and counts 0.
        std::map<std::pair<int, int>, Figures> read;
        auto q = Prepared(metalSpanGroupedText());
        for (q->open(); !q->eof(); q->next())
            read[{q->fieldByName(QStringLiteral("CLS")).asInteger(),
                  q->fieldByName(QStringLiteral("ROW")).asInteger()}] = figuresOf(*q);
        q->close();
        for (int c = 0; c < 18; ++c) {
            std::array<Figures, 11> pairs;
            for (int k = 0; k <= 10; ++k)
                if (const auto found = read.find({c, k}); found != read.end())
                    pairs[size_t(k)] = found->second;
            write(c, pairs);
        }
    } else {
        // Every pair of a class has its row (an aggregate without grouping).
        for (int c = 0; c < 18; ++c) {
            CheckCancelled();
            auto q = Prepared(metalSpanText(kSpanClasses[c][0], kSpanClasses[c][1]));
            q->open();
            std::array<Figures, 11> pairs;
            for (int k = 0; k <= 10; ++k)
                if (q->locate(QStringLiteral("ROW"), Variant(k)))
                    pairs[size_t(k)] = figuresOf(*q);
            write(c, pairs);
        }
    }
    for (int col = 2; col <= 24; ++col)
        Put(sheet, col, 25, Variant(sums[col]));
    RowOffset = 0;
}

void TAGU13Datamodule::FinishTableV(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(2).upperOffset, Agu13Table(2).lowerOffset})
        for (int col = 2; col <= 24; ++col) {
            double sum = 0;
            for (int row = 7; row <= 24; ++row)
                sum += CellNumber(sheet, col, row + offset);
            sheet.SetCellAsFloat(col, 25 + offset, sum);
        }
}

void TAGU13Datamodule::BuildTableG(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(3).lowerOffset : Agu13Table(3).upperOffset);
    double sums[12] = {};
    const int classes[5] = {AnyBridge, Metal, Massive, Mixed, Temporal};
    // (range, column pair) -> count and length, on PostgreSQL; a pair without bridges
    // is not read and counts 0.
    std::map<std::pair<int, int>, std::pair<int, double>> read;
    const bool grouped = Database().engine() == DbEngine::PostgreSQL;
    if (grouped) {
        auto q = Prepared(railwayBridgesByYearText());
        for (q->open(); !q->eof(); q->next()) {
            const Field& k = q->fieldByName(QStringLiteral("K"));
            const int pair = k.isNull() ? 0 : int(std::find(classes, classes + 5, k.asInteger()) - classes);
            if (pair < 5)
                read[{q->fieldByName(QStringLiteral("R")).asInteger(), pair}] = {
                    q->fieldByName(QStringLiteral("CNT")).asInteger(), q->fieldByName(QStringLiteral("LEN")).asFloat()};
        }
        q->close();
    }
    for (int r = 0; r < 12; ++r) {
        CheckCancelled();
        // The current rows only: a bridge counts once, in its current version.
        const QString years = r < 11 ? QStringLiteral(" AND ZUVO.DAT_EXP >= %1 AND ZUVO.DAT_EXP <= %2")
                                           .arg(kYearRanges[r][0])
                                           .arg(kYearRanges[r][1])
                                     : QStringLiteral(" AND (ZUVO.DAT_EXP IS NULL OR ZUVO.DAT_EXP = 0)");
        for (int k = 0; k < 5; ++k) {
            int count = 0;
            double length = 0;
            if (grouped) {
                if (const auto found = read.find({r, k}); found != read.end())
                    std::tie(count, length) = found->second;
            } else {
                auto q = Prepared(RailwayBridgeText(classes[k], years));
                q->open();
                count = q->fieldByName(QStringLiteral("CNT")).asInteger();
                length = q->fieldByName(QStringLiteral("LEN")).asFloat();
            }
            Put(sheet, 2 + 2 * k, 9 + r, Variant(int32_t(count)));
            Put(sheet, 3 + 2 * k, 9 + r, Variant(length));
            sums[2 + 2 * k] += count;
            sums[3 + 2 * k] += length;
        }
    }
    for (int col = 2; col <= 11; ++col)
        Put(sheet, col, 21, Variant(sums[col]));
    RowOffset = 0;
}

void TAGU13Datamodule::FinishTableG(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(3).upperOffset, Agu13Table(3).lowerOffset})
        for (int row = 9; row <= 20; ++row) {
            sheet.SetCellAsFloat(2, row + offset,
                                 CellNumber(sheet, 4, row + offset) + CellNumber(sheet, 6, row + offset) +
                                     CellNumber(sheet, 8, row + offset) + CellNumber(sheet, 10, row + offset));
            sheet.SetCellAsFloat(3, row + offset,
                                 CellNumber(sheet, 5, row + offset) + CellNumber(sheet, 7, row + offset) +
                                     CellNumber(sheet, 9, row + offset) + CellNumber(sheet, 11, row + offset));
        }
}

void TAGU13Datamodule::BuildTableD(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(4).lowerOffset : Agu13Table(4).upperOffset);
    const QString truba = QStringLiteral("IPI0.I_TRUBA");
    auto value = [&](const QString& text) {
        auto q = Prepared({text});
        q->open();
        return q->field(0).asFloat();
    };
    // Pipes, rows 8 to 12, by kind.
    double totals[5] = {};
    for (int k = 0; k < 5; ++k) {
        CheckCancelled();
        const QString kinds = QStringLiteral("ZUVO.C_ZUVO IN (%1, %2)").arg(kPipeKinds[k][0]).arg(kPipeKinds[k][1]);
        const double values[5] = {
            value(QStringLiteral("SELECT COUNT(T.I_ZUVO) AS AMOUNT ") + from(truba) + QStringLiteral(" AND ") + kinds),
            value(QStringLiteral("SELECT ") + lengthSum(QStringLiteral("T.L_TR")) + QStringLiteral(" AS AMOUNT ") +
                  from(truba) + QStringLiteral(" AND ") + kinds),
            value(materialSum(truba, QStringLiteral("10, 20, 30, 40, 50, 60, 70, 80, 90, 100"),
                              QStringLiteral("MAT.C_MAT NOT IN (%1)").arg(QString::fromLatin1(kMetal)), kinds)),
            value(materialSum(truba, QStringLiteral("10, 20, 30, 40, 50, 60, 70, 80, 90, 100"),
                              QStringLiteral("MAT.C_MAT IN (%1)").arg(QString::fromLatin1(kMetal)), kinds)),
            value(QStringLiteral("SELECT ") + lengthSum(sectionsDeveloped(QStringLiteral("T"))) +
                  QStringLiteral(" AS AMOUNT ") + from(truba) + QStringLiteral(" AND ") + kinds),
        };
        for (int r = 0; r < 5; ++r) {
            Put(sheet, 3 + k, 8 + r, Variant(FloatToStr(values[r])));
            totals[r] += values[r];
        }
    }
    for (int r = 0; r < 5; ++r)
        Put(sheet, 2, 8 + r, Variant(FloatToStr(totals[r])));
    // Bridge-pipes (AGU-4) and trays, by the structure's material; the columns 2..7 take
    // the codes 0 (every one), 1 metal, 2 stone and concrete, 3 reinforced concrete,
    // 5 timber, 4 mixed.
    const int codes[6] = {0, 1, 2, 3, 5, 4};
    const QString nonMetal = QStringLiteral("MAT.C_MAT NOT IN (%1)").arg(QString::fromLatin1(kMetal));
    const QString metal = QStringLiteral("MAT.C_MAT IN (%1)").arg(QString::fromLatin1(kMetal));
    const QString anyMaterial = QStringLiteral("1 = 1");
    if (!Ago12) {
        const QString mosttr = QStringLiteral("IPI0.I_MOSTTR");
        const char* const materialOf[6] = {"1 = 1",
                                           "ZUVO.C_MAT_ZUVO = 1",
                                           "ZUVO.C_MAT_ZUVO = 4",
                                           "ZUVO.C_MAT_ZUVO = 0",
                                           "ZUVO.C_MAT_ZUVO = 2",
                                           "ZUVO.C_MAT_ZUVO = 3"};
        for (int c = 0; c < 6; ++c) {
            const int code = codes[c];
            const QString cond = QString::fromLatin1(materialOf[code]);
            Put(sheet, 2 + c, 14,
                Variant(FloatToStr(
                    value(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(mosttr) + QStringLiteral(" AND ") + cond))));
            Put(sheet, 2 + c, 15,
                Variant(FloatToStr(value(QStringLiteral("SELECT ") + lengthSum(QStringLiteral("T.L_TR")) +
                                         QStringLiteral(" ") + from(mosttr) + QStringLiteral(" AND ") + cond))));
            // Volumes: the non-metal materials of every bridge-pipe and of the mixed ones,
            // every material of the stone, concrete and timber ones; none of the metal ones.
            const QString volumeMaterials = (code == 0 || code == 4) ? nonMetal : anyMaterial;
            const double volume =
                code == 1 ? 0.0 : value(materialSum(mosttr, QStringLiteral("10"), volumeMaterials, cond));
            // Masses: the metal of every bridge-pipe and of the mixed ones, every material of
            // the metal ones; none of the others.
            const QString massMaterials = code == 1 ? anyMaterial : metal;
            const double mass = (code == 2 || code == 3 || code == 5)
                                    ? 0.0
                                    : value(materialSum(mosttr, QStringLiteral("10"), massMaterials, cond));
            Put(sheet, 2 + c, 16, Variant(FloatToStr(volume)));
            Put(sheet, 2 + c, 17, Variant(FloatToStr(mass)));
        }
    }
    // Trays: structures of kind 170; concrete trays told apart by their materials.
    const int trays = Ago12 ? 14 : 19;
    const QString stoneShareCount = share(QStringLiteral("M.C_MAT NOT IN (30, 40, 160)"));
    const QString reinforcedShare = share(QStringLiteral("M.C_MAT IN (30, 40, 160)"));
    const QString stoneShare = share(QStringLiteral("M.C_MAT IN (20, 60, 70, 80, 90, 140, 150)"));
    for (int c = 0; c < 6; ++c) {
        CheckCancelled();
        const int code = codes[c];
        QString countCond;
        QString amountCond;
        switch (code) {
        case 0: countCond = amountCond = QStringLiteral("1 = 1"); break;
        case 1: countCond = amountCond = QStringLiteral("ZUVO.C_MAT_ZUVO = 1"); break;
        case 4: countCond = amountCond = QStringLiteral("ZUVO.C_MAT_ZUVO = 2"); break;
        case 5: countCond = amountCond = QStringLiteral("ZUVO.C_MAT_ZUVO = 3"); break;
        case 2:
            countCond = QStringLiteral("(ZUVO.C_MAT_ZUVO = 4 OR (ZUVO.C_MAT_ZUVO = 0 AND ") + stoneShareCount +
                        QStringLiteral(" > 0.55))");
            amountCond = QStringLiteral("(ZUVO.C_MAT_ZUVO = 4 OR (ZUVO.C_MAT_ZUVO = 0 AND ") + stoneShare +
                         QStringLiteral(" >= 0.45))");
            break;
        default:
            countCond = amountCond =
                QStringLiteral("(ZUVO.C_MAT_ZUVO = 0 AND ") + reinforcedShare + QStringLiteral(" >= 0.45)");
            break;
        }
        const QString kind = QStringLiteral("ZUVO.C_ZUVO = 170 AND ");
        Put(sheet, 2 + c, trays,
            Variant(FloatToStr(value(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(truba) + QStringLiteral(" AND ") +
                                     kind + countCond))));
        Put(sheet, 2 + c, trays + 1,
            Variant(FloatToStr(value(QStringLiteral("SELECT ") + lengthSum(QStringLiteral("T.L_TR")) +
                                     QStringLiteral(" ") + from(truba) + QStringLiteral(" AND ") + kind + countCond))));
        Put(sheet, 2 + c, trays + 2,
            Variant(FloatToStr(value(materialSum(truba, QStringLiteral("10, 100"), nonMetal, kind + amountCond)))));
        Put(sheet, 2 + c, trays + 3,
            Variant(FloatToStr(value(materialSum(truba, QStringLiteral("10, 100"), metal, kind + amountCond)))));
    }
    RowOffset = 0;
}

void TAGU13Datamodule::FinishTableD(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(4).upperOffset, Agu13Table(4).lowerOffset})
        for (int row : {8, 9, 10, 11, 12, 14, 15, 16, 17}) {
            double sum = 0;
            for (int col = 3; col <= 7; ++col)
                sum += CellNumber(sheet, col, row + offset);
            sheet.SetCellAsFloat(2, row + offset, sum);
        }
}

void TAGU13Datamodule::BuildTableE(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(5).lowerOffset : Agu13Table(5).upperOffset);
    const QString tracks = QStringLiteral("COALESCE(ZUVO.D_OTS, 1)");
    auto tunnel = [&](int kind, int which) {
        const QString k = QStringLiteral(" AND ZUVO.C_ZUVO = %1").arg(kind);
        if (which == 0)
            return QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.L_P")) +
                   QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.L_P * ") + tracks) +
                   QStringLiteral(" AS LEN_R ") + from(QStringLiteral("IPI0.I_TONEL")) + k;
        if (which == 1)
            return QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.L_P")) +
                   QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.L_P")) + QStringLiteral(" AS LEN_R ") +
                   from(QStringLiteral("IPI0.I_TONEL")) + k +
                   QStringLiteral(" AND (ZUVO.D_OTS IS NULL OR ZUVO.D_OTS = 1)");
        return QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.L_P")) +
               QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.L_P * 2")) + QStringLiteral(" AS LEN_R ") +
               from(QStringLiteral("IPI0.I_TONEL")) + k + QStringLiteral(" AND ZUVO.D_OTS = 2");
    };
    auto sectioned = [&](int kind, bool fullWithout) {
        const QString k = QStringLiteral(" AND ZUVO.C_ZUVO = %1").arg(kind);
        const QString developed = fullWithout ? QStringLiteral("COALESCE(") + sectionsDeveloped(QStringLiteral("T")) +
                                                    QStringLiteral(", T.L_TR)")
                                              : sectionsDeveloped(QStringLiteral("T"));
        return QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.L_TR")) +
               QStringLiteral(" AS LEN_P, ") + sumOrZero(developed) + QStringLiteral(" AS LEN_R ") +
               from(QStringLiteral("IPI0.I_TRUBA")) + k +
               (fullWithout ? QString() : QStringLiteral(" AND ") + hasSections(QStringLiteral("T")));
    };
    const QString aqueducts =
        QStringLiteral("SELECT SUM(CNT) AS CNT, SUM(LEN_P) AS LEN_P, SUM(LEN_R) AS LEN_R FROM (SELECT COUNT(T.I_ZUVO) "
                       "AS CNT, ") +
        sumOrZero(QStringLiteral("T.L_POL")) + QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.L_POL")) +
        QStringLiteral(" AS LEN_R ") + from(QStringLiteral("IPI0.I_AQUED")) +
        QStringLiteral(" UNION ALL SELECT COUNT(T.I_ZUVO) AS CNT, ") +
        sumOrZero(QStringLiteral("(SELECT SUM(Y.L_TR) FROM IPI0.I_YCHTR Y WHERE Y.I_ZUVO = T.I_ZUVO AND Y.H_I_ZUVO = "
                                 "T.H_I_ZUVO AND ") +
                  Window(QStringLiteral("Y")) + QStringLiteral(")")) +
        QStringLiteral(" AS LEN_P, ") + sumOrZero(sectionsDeveloped(QStringLiteral("T"))) +
        QStringLiteral(" AS LEN_R FROM IPI0.I_ZUVO T, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
        Selected(QStringLiteral("T")) + QStringLiteral(" AND ZUVO.C_ZUVO = 280 AND ") +
        hasSections(QStringLiteral("T")) + QStringLiteral(") A");
    const QString texts[14] = {
        tunnel(210, 0),
        tunnel(210, 1),
        tunnel(210, 2),
        tunnel(240, 0),
        tunnel(240, 1),
        tunnel(240, 2),
        sectioned(184, false),
        sectioned(182, false),
        aqueducts,
        sectioned(250, true),
        QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.LP")) +
            QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.LP * COALESCE(T.KOL_OTV, 1)")) +
            QStringLiteral(" AS LEN_R ") + from(QStringLiteral("IPI0.I_PTT")),
        QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.DL")) +
            QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.DL")) + QStringLiteral(" AS LEN_R ") +
            from(QStringLiteral("IPI0.I_POD_ST")),
        sectioned(180, false),
        QStringLiteral("SELECT COUNT(T.I_ZUVO) AS CNT, ") + sumOrZero(QStringLiteral("T.L")) +
            QStringLiteral(" AS LEN_P, ") + sumOrZero(QStringLiteral("T.L")) + QStringLiteral(" AS LEN_R ") +
            from(QStringLiteral("IPI0.I_SELESPUSK")) + QStringLiteral(" AND ZUVO.C_ZUVO = 260"),
    };
    for (int k = 0; k < 14; ++k) {
        CheckCancelled();
        auto q = Prepared({texts[k]});
        q->open();
        Put(sheet, 2, 7 + k, Variant(q->fieldByName(QStringLiteral("CNT")).asString()));
        Put(sheet, 3, 7 + k, Variant(q->fieldByName(QStringLiteral("LEN_P")).asString()));
        Put(sheet, 4, 7 + k, Variant(q->fieldByName(QStringLiteral("LEN_R")).asString()));
    }
    RowOffset = 0;
}

void TAGU13Datamodule::BuildTableZh(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(6).lowerOffset : Agu13Table(6).upperOffset);
    // The railway overpasses over roads and tracks: every type in AGU-4, from type 50 on
    // in AGO-1 (no type counts as 40).
    const int includeAdp = Ago12 ? 50 : 0;
    for (int k = 1; k <= 5; ++k) {
        CheckCancelled();
        const QString cond = QStringLiteral(" AND ") + crossingColumn(k);
        const int col = 1 + k;
        auto one = [&](const QString& text) {
            auto q = Prepared({text});
            q->open();
            return q->field(0).asString();
        };
        Put(sheet, col, 8,
            Variant(one(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(QStringLiteral("IPI0.I_GDP")) +
                        QStringLiteral(" AND ZUVO.C_ZUVO = 80 AND COALESCE(ZUVO.C_TYPPREP, 40) >= %1").arg(includeAdp) +
                        cond)));
        Put(sheet, col, 9,
            Variant(one(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(QStringLiteral("IPI0.I_ADP")) +
                        QStringLiteral(" AND COALESCE(ZUVO.OWNER, 0) = 1") + cond)));
        Put(sheet, col, 10,
            Variant(one(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(QStringLiteral("IPI0.I_ADP")) +
                        QStringLiteral(" AND COALESCE(ZUVO.OWNER, 0) = 0") + cond)));
        Put(sheet, col, 11,
            Variant(one(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + from(QStringLiteral("IPI0.I_PEM")) + cond)));
        const QString bridges = one(QStringLiteral("SELECT ") + sumOrZero(QStringLiteral("T.DLINA_P")) +
                                    QStringLiteral(" ") + from(QStringLiteral("IPI0.I_PEM")) + cond);
        Put(sheet, col, 12, Variant(bridges));
        const QString ways = one(QStringLiteral("SELECT ") + sumOrZero(QStringLiteral("T.DL_KS")) +
                                 QStringLiteral(" ") + from(QStringLiteral("IPI0.I_PESXK")) + cond);
        Put(sheet, col, 13, Variant(FloatToStr(CellNumber(sheet, col, 12 + RowOffset) + StrToFloatDef(ways, 0))));
        const QString tunnels = from(QStringLiteral("IPI0.I_TRUBA")) + QStringLiteral(" AND ZUVO.C_ZUVO = 165") + cond;
        Put(sheet, col, 14, Variant(one(QStringLiteral("SELECT COUNT(T.I_ZUVO) ") + tunnels)));
        Put(sheet, col, 15,
            Variant(
                one(QStringLiteral("SELECT ") + sumOrZero(QStringLiteral("T.L_TR")) + QStringLiteral(" ") + tunnels)));
        Put(sheet, col, 16,
            Variant(one(QStringLiteral("SELECT ") +
                        sumOrZero(QStringLiteral("T.L_TR + COALESCE((SELECT SUM(SX.DL_PR) FROM IPI0.I_PETSXK SX WHERE "
                                                 "SX.I_ZUVO = T.I_ZUVO AND SX.H_I_ZUVO = T.H_I_ZUVO AND ") +
                                  Window(QStringLiteral("SX")) + QStringLiteral("), 0)")) +
                        QStringLiteral(" ") + tunnels)));
    }
    RowOffset = 0;
}

void TAGU13Datamodule::FinishTableZh(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(6).upperOffset, Agu13Table(6).lowerOffset})
        for (int row = 8; row <= 16; ++row) {
            double sum = 0;
            for (int col = 3; col <= 6; ++col)
                sum += CellNumber(sheet, col, row + offset);
            sheet.SetCellAsFloat(2, row + offset, sum);
        }
}
