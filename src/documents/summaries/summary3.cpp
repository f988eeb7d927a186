#include "documents/summaries/summary3.h"

#include "core/process/globals.h"
#include "documents/common/record_set.h"
#include "documents/laying/painting.h"
#include "documents/summaries/road_heading.h"
#include "documents/weak/weak_module.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "structures/document_assessor.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <set>

namespace summary3 {

// The distance columns of the five blocks.
constexpr int kBlockColumns[] = {0, 13, 29, 42, 55};
// The selection the weak-structure tables are made from: a copy of the statement's.
constexpr int kWeakModifier = 99;

QString window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// A query of the common form: the source joined to the structure and the selection,
// its own condition, per distance.
//
// A source alone is read from the selection's structures by key and only its rows look
// their structure up (CROSS JOIN keeps that order on SQLite): SQLite had looked up every
// structure of the selection first, most of them without a row of the source (10,000
// structures: the tunnels, overpasses, footbridges, platforms, trestles and the other
// sparse sources 3.5-4 ms a statement, now 2-2.5 ms). The rows come in the same order as
// before (the selection's, each structure's source rows by key), and so into the sums.
// PostgreSQL orders a CROSS JOIN as it orders a list of tables. With further joins (the
// volumes of the spans or of the bridges) the order is the planner's as before.
QStringList query(const QString& values, const QString& source, const QString& alias, const QString& condition,
                  const QString& joins = {})
{
    QStringList l{
        QStringLiteral("SELECT ZUVO.PRED_ID, ") + values,
        joins.isEmpty()
            ? QStringLiteral("FROM TEMPO.IL_JULY IL CROSS JOIN %1 %2 CROSS JOIN IPI0.I_ZUVO ZUVO").arg(source, alias)
            : QStringLiteral("FROM IPI0.I_ZUVO ZUVO, %1 %2%3, TEMPO.IL_JULY IL").arg(source, alias, joins),
        QStringLiteral("WHERE %1.I_ZUVO = ZUVO.I_ZUVO AND %1.H_I_ZUVO = ZUVO.H_I_ZUVO").arg(alias),
        QStringLiteral("AND ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO"),
        QStringLiteral("AND ") + window(alias)};
    if (!condition.isEmpty())
        l << QStringLiteral("AND ") + condition;
    l << QStringLiteral("GROUP BY ZUVO.PRED_ID");
    return l;
}

// An aggregate's argument counted only for the rows of a part: null (left out by COUNT
// and SUM) for the others.
QString when(const QString& condition, const QString& expression)
{
    return QStringLiteral("CASE WHEN %1 THEN %2 END").arg(condition, expression);
}

QString countLenDev(const QString& alias, const QString& length)
{
    return QStringLiteral("COUNT(%1.I_ZUVO) AS CNT, SUM(%1.%2) AS LEN, SUM(%1.%2*COALESCE(ZUVO.D_OTS, 1)) AS ELEN")
        .arg(alias, length);
}

// The developed length of a pipe: its sections, each as many times as it has openings,
// or its own length where it has no sections. The sections are summed for each pipe
// where it is read (by the sections' key): a table of the sums of the selection joined
// to the pipes was planned by PostgreSQL as a loop over that table for every pipe (10 s
// for 4,400 pipes).
QString pipeDevelopedLength()
{
    return QStringLiteral(
        "COALESCE((SELECT SUM(Y.L_TR * COALESCE(Y.KOL_OTV, 1)) FROM IPI0.I_YCHTR Y WHERE Y.I_ZUVO = TRUBA.I_ZUVO AND "
        "Y.H_I_ZUVO = TRUBA.H_I_ZUVO AND Y.DATE_ND <= :CURR_DATE AND Y.DATE_KD > :CURR_DATE), TRUBA.L_TR)");
}

struct Range {
    const char* from;
    const char* to;
    const char* except = nullptr;
};
const Range kPiers{"101050000000000", "101050107000000", "101050105000000"};
const Range kFootbridgePiers{"105040000000000", "105040104000000"};
const Range kMainSpans{"101030100000000", "101030102020000"};
const Range kFootbridgeSpans{"105010000000000", "105010103000000"};
const Range kBallastTroughs{"101010300000000", "101010399999999"};
// The codes of the ballast troughs' defects whose volumes column 49 adds.
constexpr const char* kBallastTroughCodes = "285, 290, 330";

QString inRange(const Range& r)
{
    QString s = QStringLiteral("DEF.C_ELEM BETWEEN %1 AND %2").arg(QLatin1String(r.from), QLatin1String(r.to));
    if (r.except)
        s += QStringLiteral(" AND DEF.C_ELEM <> %1").arg(QLatin1String(r.except));
    return s;
}

// The defects the reads of the session's defect table look at: those of the piers and
// the spans, and those of the ballast troughs' codes of column 49 (a condition on the
// defect's row d). The table holds only them: the others were graded and written for no
// read (10,000 structures: 6,210 of 12,907 defects).
QString defectsRead()
{
    QStringList any{QStringLiteral("d.C_ELEM BETWEEN %1 AND %2 AND d.C_DEF IN (%3)")
                        .arg(QLatin1String(kBallastTroughs.from), QLatin1String(kBallastTroughs.to),
                             QLatin1String(kBallastTroughCodes))};
    for (const Range* r : {&kMainSpans, &kPiers, &kFootbridgeSpans, &kFootbridgePiers})
        any << QStringLiteral("d.C_ELEM BETWEEN %1 AND %2").arg(QLatin1String(r->from), QLatin1String(r->to));
    return QStringLiteral("(") + any.join(QStringLiteral(") OR (")) + QStringLiteral(")");
}

// The parts of the defect volumes start from the session's defect table (the defects of
// the selection open at the statement's date), the few of them in the range and grade
// looked up in the element, volume, structure and selection tables by key: CROSS JOIN
// keeps that order on SQLite, which without statistics started from the selection and
// read every structure's volumes and elements, building an index of the defect table for
// each part (columns 31, 37 and 52: 137, 65 and 122 ms for 10,000 structures, now 35, 6
// and 16 ms). The joins and their conditions are those of an inner join: the same rows.

// A grade-3 part: the quantity of each element (once per structure, element and
// quantity) with a defect of grade 3 in the range. The session's defect table holds the
// defects of the statement's own selection (filled for it before the parts are read), so
// each element found from it is of a selected version: its test against the selection,
// the last join, only repeated rows that the DISTINCT took once (10,000 structures: the
// piers' part 16 ms, 13 without it).
QString gradeThree(const QString& table, const Range& range, const QString& condition)
{
    return QStringLiteral(
               "SELECT X.PRED_ID, X.QUANT AS V_DEF FROM (SELECT DISTINCT ZUVO.PRED_ID, PS.I_ZUVO, PS.N_DET, "
               "V_MAT.QUANT FROM SESSION.I_DEF_H DEF CROSS JOIN %1 PS CROSS JOIN IPI0.I_V_MAT V_MAT CROSS JOIN "
               "IPI0.I_ZUVO ZUVO WHERE ZUVO.I_ZUVO = PS.I_ZUVO AND "
               "ZUVO.H_I_ZUVO = PS.H_I_ZUVO AND DEF.I_ZUVO = PS.I_ZUVO AND DEF.H_I_ZUVO = PS.H_I_ZUVO AND DEF.N_EL = "
               "PS.N_DET AND (DEF.B_OTS = 3 OR DEF.G_OTS = 3) AND %2 AND V_MAT.I_ZUVO = PS.I_ZUVO AND "
               "V_MAT.H_I_ZUVO = PS.H_I_ZUVO AND V_MAT.N_DET = PS.N_DET AND %3 AND %4 AND %5) X")
        .arg(table, inRange(range), condition, window(QStringLiteral("PS")), window(QStringLiteral("V_MAT")));
}

// A grade-2 part: the volumes of the grade-2 defects of the codes on an element of the
// table.
QString gradeTwo(const QString& table, const Range& range, const QString& codes, const QString& condition)
{
    return QStringLiteral(
               "SELECT ZUVO.PRED_ID, V_MAT.V_DEF FROM SESSION.I_DEF_H DEF CROSS JOIN IPI0.I_V_DEF V_MAT CROSS JOIN "
               "%1 PS CROSS JOIN IPI0.I_ZUVO ZUVO CROSS JOIN TEMPO.IL_JULY IL WHERE DEF.I_ZUVO = IL.I_ZUVO AND "
               "DEF.H_I_ZUVO = IL.H_I_ZUVO AND V_MAT.I_ZUVO = "
               "DEF.I_ZUVO AND V_MAT.H_I_ZUVO = DEF.H_I_ZUVO AND V_MAT.I_DEF = DEF.I_DEF AND (DEF.B_OTS = 2 OR "
               "DEF.G_OTS = 2) AND (DEF.B_OTS < 3 AND DEF.G_OTS < 3) AND %2 AND DEF.C_DEF IN (%3) AND PS.I_ZUVO = "
               "DEF.I_ZUVO AND PS.H_I_ZUVO = DEF.H_I_ZUVO AND PS.N_DET = DEF.N_EL AND ZUVO.I_ZUVO = DEF.I_ZUVO AND "
               "ZUVO.H_I_ZUVO = DEF.H_I_ZUVO AND %4 AND %5%6")
        .arg(table, inRange(range), codes, window(QStringLiteral("PS")), window(QStringLiteral("V_MAT")),
             condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
}

QStringList parts(const QStringList& each, const QString& field)
{
    return {QStringLiteral("SELECT P.PRED_ID, COALESCE(SUM(P.V_DEF), 0) AS %1 FROM (").arg(field),
            each.join(QStringLiteral("\nUNION ALL\n")), QStringLiteral(") P GROUP BY P.PRED_ID")};
}

// The steel-structures design institute.
constexpr const char* kInstitute = "ПРОЕКТСТАЛЬКОНСТРУКЦИЯ";

double hundredths(double v)
{
    return std::nearbyint(v * 100) / 100;
}

}  // namespace summary3

using namespace summary3;

TCommon3DataModule::TCommon3DataModule(const DocumentContext& context) : TDocumentModule(context), QueryPRED(Database())
{
    HookQuery(QueryPRED);
    FillTemplate();
}

TCommon3DataModule::~TCommon3DataModule() = default;

void TCommon3DataModule::FillTemplate()
{
    Sheet3.Name = QStringLiteral("Sheet3");
    Sheet3.SetTitleCount(0, 1);
    Sheet3.SetTitleCount(1, 1);
    Sheet3.SetCount(0, kColumns + 1);
    Sheet3.SetCount(1, 7);
    Sheet3.SetDefSize(0, 60);
    Sheet3.SetDefSize(1, 15);
    Sheet3.PrintGridLines = false;
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    auto frame = [&](TXLCell* cell, THorzAlign align) {
        cell->SetLayout(TXLLayout{align, vaCenter, 0, wmWrapWords});
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            cell->SetBorder(side, line);
        cell->GetFont().SetSize(8);
    };
    auto header = [&](int col, int row, int lastCol, int lastRow, const QString& text) {
        for (int c = col; c <= lastCol; ++c)
            for (int r = row; r <= lastRow; ++r)
                frame(Sheet3.GetCell(c, r), haCenter);
        TXLCell* cell = Sheet3.GetCell(col, row);
        cell->SetWidth(lastCol - col + 1);
        cell->SetHeight(lastRow - row + 1);
        cell->SetValue(Variant(text));
    };
    for (int c : kBlockColumns)
        header(c, 2, c, 5, QStringLiteral("ПЧ"));
    const QString cnt = QStringLiteral("шт."), m = QStringLiteral("п.м");
    // Block 1.
    header(1, 2, 3, 3, QStringLiteral(" Всего сооружений"));
    header(1, 4, 1, 5, QStringLiteral("шт"));
    header(2, 4, 3, 4, QStringLiteral("протяж., п.м."));
    header(2, 5, 2, 5, QStringLiteral("полная"));
    header(3, 5, 3, 5, QStringLiteral("Lразв., п.м"));
    header(4, 2, 12, 3, QStringLiteral("Мосты,      виадуки,      путепроводы"));
    const QString kinds[] = {QStringLiteral("Всего"), QStringLiteral("Постоянные "), QStringLiteral("Временные")};
    for (int i = 0; i < 3; ++i) {
        header(4 + 3 * i, 4, 6 + 3 * i, 4, kinds[i]);
        header(4 + 3 * i, 5, 4 + 3 * i, 5, QStringLiteral("Кол-во,  шт"));
        header(5 + 3 * i, 5, 5 + 3 * i, 5, QStringLiteral("полная длина, м"));
        header(6 + 3 * i, 5, 6 + 3 * i, 5, QStringLiteral("развер. длина, м"));
    }
    // Block 2.
    header(14, 2, 17, 3, QStringLiteral("Железнодорожные тоннели"));
    header(14, 4, 14, 5, cnt);
    header(15, 4, 15, 5, m);
    header(16, 4, 17, 4, QStringLiteral("в том числе действующие"));
    header(16, 5, 16, 5, cnt);
    header(17, 5, 17, 5, m);
    header(18, 2, 21, 3, QStringLiteral("Путепроводы автодорожные"));
    header(18, 4, 19, 4, QStringLiteral("На балансе дороги"));
    header(20, 4, 21, 4, QStringLiteral("Переданные на баланс админ."));
    for (int c = 18; c <= 21; c += 2) {
        header(c, 5, c, 5, cnt);
        header(c + 1, 5, c + 1, 5, m);
    }
    header(22, 2, 24, 3, QStringLiteral("Пешеходные мосты"));
    header(22, 4, 22, 5, QStringLiteral("Всего, шт"));
    header(23, 4, 23, 5, QStringLiteral("из них дефект., шт"));
    header(24, 4, 24, 5, QStringLiteral("из них свар- ных, шт."));
    header(25, 2, 26, 4, QStringLiteral("Пешеходные тоннели"));
    header(27, 2, 28, 4, QStringLiteral("Трубы и поперечные лотки"));
    for (int c : {25, 27}) {
        header(c, 5, c, 5, cnt);
        header(c + 1, 5, c + 1, 5, m);
    }
    // Block 3.
    header(30, 2, 32, 3, QStringLiteral("Опоры"));
    header(30, 4, 30, 5, QStringLiteral("Всего,     куб. м."));
    header(31, 4, 31, 5, QStringLiteral("в том числе дефектн., куб. м."));
    header(32, 4, 32, 5, QStringLiteral("%"));
    header(33, 2, 36, 3, QStringLiteral("Металлические пролетные строения"));
    header(33, 4, 34, 4, QStringLiteral("всего"));
    header(35, 4, 36, 4, QStringLiteral("в том числе по нормам до 1907 г. и неизв."));
    for (int c : {33, 35}) {
        header(c, 5, c, 5, cnt);
        header(c + 1, 5, c + 1, 5, QStringLiteral("т."));
    }
    header(37, 2, 38, 4, QStringLiteral("Дефектность металлических пролетных строений"));
    header(39, 2, 40, 4, QStringLiteral("Запущенность по окраске"));
    for (int c : {37, 39}) {
        header(c, 5, c, 5, QStringLiteral("т."));
        header(c + 1, 5, c + 1, 5, QStringLiteral("%"));
    }
    header(41, 2, 41, 4, QStringLiteral("ПС из балок \"Пейне\", \"Грея\""));
    header(41, 5, 41, 5, QStringLiteral("шт"));
    // Block 4.
    header(43, 2, 44, 3, QStringLiteral("Сварные пролетные строения"));
    header(43, 4, 43, 5, QStringLiteral("всего, шт"));
    header(44, 4, 44, 5, QStringLiteral("в том числе с нелокализ. трещинами, шт."));
    header(45, 2, 47, 3, QString::fromUtf8(kInstitute));
    header(45, 4, 45, 5, QStringLiteral("Всего, шт"));
    header(46, 4, 46, 5, QStringLiteral("в том числе дефектные, шт"));
    header(47, 4, 47, 5, QStringLiteral("усиление    I очереди"));
    header(48, 2, 50, 3, QStringLiteral("Мостовые брусья"));
    header(48, 4, 48, 5, QStringLiteral("Всего,  п.м."));
    header(49, 4, 49, 5, QStringLiteral("в том числе дефектн., п.м."));
    header(50, 4, 50, 5, QStringLiteral("%"));
    header(51, 2, 53, 3, QStringLiteral("Железобетонные пролетные строения"));
    header(51, 4, 51, 5, QStringLiteral("всего,   куб. м."));
    header(52, 4, 52, 5, QStringLiteral("в том числе дефектн., куб. м."));
    header(53, 4, 53, 5, QStringLiteral("%"));
    header(54, 2, 54, 4, QStringLiteral("Железо- бетонные ПС с откидными консолями"));
    header(54, 5, 54, 5, cnt);
    // Block 5.
    header(56, 2, 59, 3, QStringLiteral("Количество больших ( более 100 м) мостов"));
    header(56, 4, 57, 4, QStringLiteral("Всего"));
    header(58, 4, 59, 4, QStringLiteral("в том числе дефектных"));
    for (int c : {56, 58}) {
        header(c, 5, c, 5, QStringLiteral("шт. "));
        header(c + 1, 5, c + 1, 5, m);
    }
    header(60, 2, 63, 3, QStringLiteral("Количество дефектных сооружений по результатам осмотров"));
    header(60, 4, 61, 4, QStringLiteral("Весеннего"));
    header(62, 4, 63, 4, QStringLiteral("Осеннего"));
    header(64, 2, 65, 4, QStringLiteral("Сооружения с неудовлетворительной балльной оценкой"));
    for (int c : {60, 62, 64}) {
        header(c, 5, c, 5, cnt);
        header(c + 1, 5, c + 1, 5, QStringLiteral("%"));
    }
    header(66, 2, 66, 5, QStringLiteral("Средний балл по ЗУВО"));
    for (int r = 2; r <= 5; ++r)
        Sheet3.SetSize(r, 1, 30);
    for (int c = 0; c < kColumns; ++c)
        frame(Sheet3.GetCell(c, kFirstDataRow), c == 0 ? haLeft : haRight);
}

bool TCommon3DataModule::BeginBuild(const Variant& params)
{
    return !params.isClear() && !params.isNull();
}

bool TCommon3DataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    Modifier = 0;
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    // The distances of the selection's structures: the structures' distances found once
    // (a set of a few dozen) and their rows looked up, where every structure's row of the
    // distances was made and sorted by the texts before DISTINCT kept one a distance
    // (9,600 rows for 10,000 structures: about 35 ms on PostgreSQL). The distance breaks
    // the ties of the road and the number.
    QStringList pred{
        QStringLiteral("SELECT DISTINCT PRED.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,\n"
                       "  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS D_NAME, PRED.NOM AS NUM\n"
                       "FROM IC01.PH_PRED PRED, IC00.DOR DOR\n"
                       "WHERE PRED.PRED_ID IN (SELECT ZUVO.PRED_ID FROM IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL\n"
                       "  WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO)\n"
                       "AND PRED.DOR_KOD = DOR.DOR_KOD\n"
                       "AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
                       "ORDER BY 3, 4, 1")};
    PrepareSql(pred);
    QueryPRED.setSql(pred);
    QueryPRED.open();
    distances_.clear();
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
        const Variant num = QueryPRED.fieldByName(QStringLiteral("NUM")).value();
        distances_.push_back({QueryPRED.fieldByName(QStringLiteral("PRED_ID")).value().toInt64(),
                              !num.isNull() && num.toInt() >= 1
                                  ? QStringLiteral("ПЧ-") + QString::number(num.toInt())
                                  : QueryPRED.fieldByName(QStringLiteral("NAME")).asString()});
    }
    values_.assign(distances_.size() + 1, std::vector<std::optional<double>>(size_t(kColumns)));
    roadScores_.clear();
    FillRowHeaders();
    FillStructureCounts();
    SetProgress(32);
    FillTunnelsOverpassesFootbridges();
    SetProgress(49);
    FillPiersAndSteelSpans();
    SetProgress(66);
    FillSpansBeamsConcrete();
    SetProgress(83);
    FillBigBridgesDefectsScores();
    SetProgress(100);
    FillTotalRow();
    WriteCells();
    return true;
}

void TCommon3DataModule::FinishBuild(TDocRecordSet& docData, bool)
{
    QueryPRED.close();
    Modifier = 0;
    ClearAllSelections();
    AppendSheetRecord(docData, QStringLiteral("Сводная ведомость 3"), Sheet3);
}

void TCommon3DataModule::FillRowHeaders()
{
    WriteDorName(Sheet3, GetDorName(*this, QueryPRED, LocaleNumber()));
    const int total = kFirstDataRow + int(distances_.size());
    Sheet3.SetCount(1, total + 1);
    for (int r = kFirstDataRow + 1; r <= total; ++r)
        for (int c = 0; c < kColumns; ++c) {
            TXLCell* from = Sheet3.GetCell(c, r - 1);
            TXLCell* to = Sheet3.GetCell(c, r);
            to->SetLayout(from->GetLayout());
            for (TXLSide side : {sRight, sLeft, sBottom, sTop})
                to->SetBorder(side, from->GetBorder(side));
            to->GetFont().SetStyle(from->GetFont().GetStyle());
            to->GetFont().SetSize(from->GetFont().GetSize());
        }
    for (size_t d = 0; d < distances_.size(); ++d)
        for (int c : kBlockColumns)
            Sheet3.GetCell(c, kFirstDataRow + int(d))->SetValue(Variant(distances_[d].label));
    for (int c : kBlockColumns)
        Sheet3.GetCell(c, total)->SetValue(Variant(QStringLiteral("Итого")));
    for (int c = 0; c < kColumns; ++c)
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            Sheet3.GetCell(c, total)->SetBorder(side, MakeXLBorder(clBlack, 2));
}

TCommon3DataModule::Rows TCommon3DataModule::Run(const QStringList& lines)
{
    // One line per part: the session table is named once on each.
    QStringList text = lines.join(u'\n').split(u'\n');
    PrepareSql(text);
    CheckCancelled();
    Query q(Database());
    HookQuery(q);
    q.setSql(text);
    q.open();
    Rows rows;
    for (; !q.eof(); q.next()) {
        Row row;
        for (int f = 1; f < q.fieldCount(); ++f) {
            const Variant v = q.field(f).value();
            row[q.field(f).fieldName().toUpper()] =
                v.isNull() || v.isClear() ? std::nullopt : std::optional<double>(v.toDouble());
        }
        rows[q.field(0).value().toInt64()] = row;
    }
    q.close();
    return rows;
}

TCommon3DataModule::Rows TCommon3DataModule::RunDefectParts(const QStringList& lines)
{
    // On PostgreSQL, for 10,000 structures: column 31 110-140 ms to 75-90 ms, column 37
    // 26-28 to 13-16 ms, column 52 50 to 30 ms; for 500 structures 30-35 to 12-17 ms,
    // 12-13 to 5 ms and 30-35 to 10 ms (the planning alone 20-30 ms to 5-9 ms).
    return InWrittenJoinOrder([&] { return Run(lines); });
}

TCommon3DataModule::Rows TCommon3DataModule::Part(const Rows& rows, const QString& prefix)
{
    Rows part;
    for (const auto& [predId, row] : rows) {
        const auto count = row.find(prefix + QStringLiteral("CNT"));
        if (count == row.end() || !count->second || *count->second == 0)
            continue;  // no row of the part: its statement would have no row of the distance
        Row& r = part[predId];
        for (const auto& [field, v] : row)
            if (field.startsWith(prefix))
                r[field.mid(prefix.size())] = v;
    }
    return part;
}

void TCommon3DataModule::Put(int col, const Rows& rows, const QString& field)
{
    for (size_t d = 0; d < distances_.size(); ++d) {
        const auto it = rows.find(distances_[d].predId);
        if (it == rows.end())
            continue;
        const auto f = it->second.find(field);
        value(d, col) = f == it->second.end() ? std::nullopt : f->second;
    }
}

void TCommon3DataModule::FillStructureCounts()
{
    SplitSelectionBySections(0, Modifier, 0);
    DeleteTechnoStructures();
    DeleteNotOwnedStructures();
    DeleteRetiredStructures();
    const QString gdp = QStringLiteral("IPI0.I_GDP");
    const QString G = QStringLiteral("GDP");
    // The bridges read once: all of them, and beside them the permanent (prefix P), the
    // temporary (T) and the big ones (B, columns 56 and 57).
    const QString permanent = QStringLiteral("(ZUVO.TEMPORAL = 0 OR ZUVO.TEMPORAL IS NULL)");
    const QString temporary = QStringLiteral("(ZUVO.TEMPORAL = 1)");
    const QString big = QStringLiteral("GDP.DLINA_P > 100");
    auto gdpPart = [&](const QString& condition, const QString& prefix, bool developed) {
        QString s = QStringLiteral(", COUNT(%1) AS %2CNT, SUM(%3) AS %2LEN")
                        .arg(when(condition, QStringLiteral("GDP.I_ZUVO")), prefix,
                             when(condition, QStringLiteral("GDP.DLINA_P")));
        if (developed)
            s += QStringLiteral(", SUM(%1) AS %2ELEN")
                     .arg(when(condition, QStringLiteral("GDP.DLINA_P*COALESCE(ZUVO.D_OTS, 1)")), prefix);
        return s;
    };
    const Rows all =
        Run(query(countLenDev(G, QStringLiteral("DLINA_P")) + gdpPart(permanent, QStringLiteral("P"), true) +
                      gdpPart(temporary, QStringLiteral("T"), true) + gdpPart(big, QStringLiteral("B"), false),
                  gdp, G, {}));
    const Rows bigBridges = Part(all, QStringLiteral("B"));
    Put(56, bigBridges, QStringLiteral("CNT"));
    Put(57, bigBridges, QStringLiteral("LEN"));
    // The footbridges with their stairs, read from the selection as a source alone (query).
    const QString stairs = QStringLiteral(
        "SELECT D.PRED_ID, COUNT(D.I_ZUVO) AS CNT, SUM(D.LEN) AS LEN, SUM(D.LEN + D.ELEN) AS ELEN FROM (SELECT "
        "DISTINCT ZUVO.PRED_ID, PEM.I_ZUVO, PEM.DLINA_P AS LEN, COALESCE((SELECT SUM(SX.L_SX) FROM IPI0.PEM_L_SXOD SX "
        "WHERE SX.I_ZUVO = PEM.I_ZUVO AND SX.H_I_ZUVO = PEM.H_I_ZUVO AND SX.DATE_ND <= :CURR_DATE AND SX.DATE_KD > "
        ":CURR_DATE), 0) AS ELEN FROM TEMPO.IL_JULY IL CROSS JOIN IPI0.I_PEM PEM CROSS JOIN IPI0.I_ZUVO ZUVO WHERE "
        "PEM.I_ZUVO = "
        "ZUVO.I_ZUVO AND PEM.H_I_ZUVO = ZUVO.H_I_ZUVO AND ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND "
        "PEM.DATE_ND <= :CURR_DATE AND PEM.DATE_KD > :CURR_DATE) D GROUP BY D.PRED_ID");
    // The pipes read once: all of them, and beside them the pipes (prefix P, columns 25 and
    // 26) and the other culverts (C, columns 27 and 28).
    auto trubaPart = [&](const QString& condition, const QString& prefix) {
        return QStringLiteral(", COUNT(%1) AS %2CNT, SUM(%3) AS %2LEN")
            .arg(when(condition, QStringLiteral("TRUBA.I_ZUVO")), prefix,
                 when(condition, QStringLiteral("TRUBA.L_TR")));
    };
    const Rows pipes = Run(
        query(QStringLiteral("COUNT(TRUBA.I_ZUVO) AS CNT, SUM(TRUBA.L_TR) AS LEN, SUM(") + pipeDevelopedLength() +
                  QStringLiteral(") AS ELEN") + trubaPart(QStringLiteral("ZUVO.C_ZUVO = 165"), QStringLiteral("P")) +
                  trubaPart(QStringLiteral("(ZUVO.C_ZUVO > 100 AND ZUVO.C_ZUVO < 180 AND ZUVO.C_ZUVO <> 165)"),
                            QStringLiteral("C")),
              QStringLiteral("IPI0.I_TRUBA"), QStringLiteral("TRUBA"), {}));
    // The tunnels read once: all of them, and beside them the railway tunnels (prefix R,
    // columns 14 to 17).
    const QString railway = QStringLiteral("ZUVO.C_ZUVO = 210");
    const Rows tunnels = Run(
        query(countLenDev(QStringLiteral("TONEL"), QStringLiteral("L_P")) +
                  QStringLiteral(", COUNT(%1) AS RCNT, SUM(%2) AS RLEN")
                      .arg(when(railway, QStringLiteral("TONEL.I_ZUVO")), when(railway, QStringLiteral("TONEL.L_P"))),
              QStringLiteral("IPI0.I_TONEL"), QStringLiteral("TONEL"), {}));
    // The overpasses read once: those on the road's balance (prefix B) and those handed
    // over (H), each a part beside the other.
    auto adpPart = [&](const QString& condition, const QString& prefix) {
        return QStringLiteral("COUNT(%1) AS %2CNT, SUM(%3) AS %2LEN, SUM(%3) AS %2ELEN")
            .arg(when(condition, QStringLiteral("ADP.I_ZUVO")), prefix, when(condition, QStringLiteral("ADP.L_POL")));
    };
    const Rows overpasses =
        Run(query(adpPart(QStringLiteral("ZUVO.OWNER = 1"), QStringLiteral("B")) + QStringLiteral(", ") +
                      adpPart(QStringLiteral("(ZUVO.OWNER = 0 OR ZUVO.OWNER IS NULL)"), QStringLiteral("H")),
                  QStringLiteral("IPI0.I_ADP"), QStringLiteral("ADP"), {}));
    const std::vector<Rows> parts = {
        all,
        pipes,
        Part(overpasses, QStringLiteral("B")),
        Part(overpasses, QStringLiteral("H")),
        tunnels,
        Run({stairs}),
        Run(query(QStringLiteral("COUNT(PTT.I_ZUVO) AS CNT, SUM(PTT.LP) AS LEN, SUM(PTT.LP*PTT.KOL_OTV) AS ELEN"),
                  QStringLiteral("IPI0.I_PTT"), QStringLiteral("PTT"), {})),
        Run(query(QStringLiteral("COUNT(POD_ST.I_ZUVO) AS CNT, SUM(POD_ST.DL) AS LEN, SUM(POD_ST.DL) AS ELEN"),
                  QStringLiteral("IPI0.I_POD_ST"), QStringLiteral("POD_ST"), {})),
        Run(query(countLenDev(QStringLiteral("MOSTTR"), QStringLiteral("L_TR")), QStringLiteral("IPI0.I_MOSTTR"),
                  QStringLiteral("MOSTTR"), {})),
    };
    // Columns 1 to 3 add the nine up; a sum over no value adds nothing (and leaves the
    // cell as it was).
    const QString fields[] = {QStringLiteral("CNT"), QStringLiteral("LEN"), QStringLiteral("ELEN")};
    for (const Rows& rows : parts)
        for (size_t d = 0; d < distances_.size(); ++d) {
            const auto it = rows.find(distances_[d].predId);
            if (it == rows.end())
                continue;
            for (int i = 0; i < 3; ++i) {
                const auto f = it->second.find(fields[i]);
                if (f == it->second.end() || !f->second)
                    continue;
                value(d, 1 + i) = value(d, 1 + i).value_or(0.0) + *f->second;
            }
        }
    const Rows permanentBridges = Part(all, QStringLiteral("P"));
    const Rows temporaryBridges = Part(all, QStringLiteral("T"));
    int col = 4;
    for (const Rows* rows : {&all, &permanentBridges, &temporaryBridges}) {
        for (int i = 0; i < 3; ++i)
            Put(col + i, *rows, fields[i]);
        col += 3;
    }
    // Block 2's tunnels, overpasses and pipes from the same statements: the overpasses on
    // the road's balance (columns 18, 19) and handed over (20, 21) are parts 2 and 3.
    auto pair = [&](int col, const Rows& rows) {
        Put(col, rows, QStringLiteral("CNT"));
        Put(col + 1, rows, QStringLiteral("LEN"));
    };
    const Rows railwayTunnels = Part(tunnels, QStringLiteral("R"));
    pair(14, railwayTunnels);
    pair(16, railwayTunnels);
    pair(18, parts[2]);
    pair(20, parts[3]);
    pair(25, Part(pipes, QStringLiteral("P")));
    pair(27, Part(pipes, QStringLiteral("C")));
}

void TCommon3DataModule::FillTunnelsOverpassesFootbridges()
{
    // The footbridges once: their count (column 22) and 0 for a distance with footbridges
    // (23: the defective footbridges are not told apart).
    const Rows footbridges = Run(query(QStringLiteral("COUNT(PEM.I_ZUVO) AS CNT, SUM(0) AS ZERO"),
                                       QStringLiteral("IPI0.I_PEM"), QStringLiteral("PEM"), {}));
    Put(22, footbridges, QStringLiteral("CNT"));
    Put(23, footbridges, QStringLiteral("ZERO"));
    Put(24,
        Run(query(QStringLiteral("COUNT(DISTINCT PEPS.I_ZUVO) AS CNT"), QStringLiteral("IPI0.I_PEPS"),
                  QStringLiteral("PEPS"), QStringLiteral("PEPS.C_SISTPS = 190"))),
        QStringLiteral("CNT"));
}

void TCommon3DataModule::Share(int target, int numerator, int denominator)
{
    for (size_t d = 0; d < distances_.size(); ++d) {
        const auto& a = value(d, numerator);
        const auto& b = value(d, denominator);
        if (a && b && *b != 0)
            value(d, target) = hundredths(*a / *b * 100);
    }
}

void TCommon3DataModule::FillPiersAndSteelSpans()
{
    // The defects of the selection open at the statement's date, with their grades, of
    // the elements the reads below look at.
    FillDefectHistoryTemp(defectsRead());
    const int shift = GetUserPref(2, 1) == 1 ? 0 : -1;
    const int period = int(GetUserPref(0, 8));
    // The piers' volume of the bridges (column 30): the selection's bridges by key, the
    // structure of each, then its pier volumes by key. CROSS JOIN keeps that order on
    // SQLite, which looked up the structure of every one of the selection before its bridge
    // (10,000 structures: 26 ms, now 23). The volumes come into the sum in the same order
    // (the selection's, each bridge's by the volumes' key).
    Put(30,
        Run({QStringLiteral(
                 "SELECT ZUVO.PRED_ID, SUM(MAT.QUANT) AS QUANT FROM TEMPO.IL_JULY IL CROSS JOIN IPI0.I_GDP "
                 "GDP CROSS JOIN IPI0.I_ZUVO ZUVO CROSS JOIN IPI0.I_V_MAT MAT WHERE GDP.I_ZUVO = IL.I_ZUVO "
                 "AND GDP.H_I_ZUVO = IL.H_I_ZUVO AND %1 AND ZUVO.I_ZUVO = GDP.I_ZUVO AND ZUVO.H_I_ZUVO = "
                 "GDP.H_I_ZUVO AND MAT.I_ZUVO = GDP.I_ZUVO AND MAT.H_I_ZUVO = GDP.H_I_ZUVO AND MAT.C_MAT NOT "
                 "IN (10, 110, 120, 130) AND MAT.C_DET = 30 AND %2 GROUP BY ZUVO.PRED_ID")
                 .arg(window(QStringLiteral("GDP")), window(QStringLiteral("MAT")))}),
        QStringLiteral("QUANT"));
    const QString piers = QStringLiteral("V_MAT.C_DET = 30  AND V_MAT.C_MAT NOT IN (10, 170)");
    const QString pierCodes = QStringLiteral("2360, 2670, 2685, 2778, 3100");
    Put(31,
        RunDefectParts(parts({gradeThree(QStringLiteral("IPI0.I_OP"), kPiers, piers),
                              gradeThree(QStringLiteral("IPI0.I_ADOP"), kPiers, piers),
                              gradeThree(QStringLiteral("IPI0.I_PEOP"), kFootbridgePiers, piers),
                              gradeTwo(QStringLiteral("IPI0.I_OP"), kPiers, pierCodes, {}),
                              gradeTwo(QStringLiteral("IPI0.I_ADOP"), kPiers, pierCodes, {}),
                              gradeTwo(QStringLiteral("IPI0.I_PEOP"), kFootbridgePiers, pierCodes, {})},
                             QStringLiteral("QUANT"))),
        QStringLiteral("QUANT"));
    Share(32, 31, 30);
    // The spans' material in one reading: the steel of the steel spans (columns 33 and 34,
    // prefix M) and of the spans designed by the norms before 1907 or unknown (35 and 36,
    // prefix O), and the concrete of the concrete spans (column 51, prefix C), each a part
    // counted beside the others (10,000 structures: the concrete's own statement took
    // about 30 ms on SQLite and 40 ms on PostgreSQL).
    const QString metalSpans = QStringLiteral("PS.C_MT_PS IN (10, 170)");
    const QString oldSpans = QStringLiteral("(PS.C_R_RN > 120  OR PS.C_R_RN IS NULL)");
    const QString steel = QStringLiteral("MAT.C_MAT = 10 AND ");
    const QString concrete = QStringLiteral("PS.C_MT_PS IN (30, 40, 140, 160) AND (MAT.C_MAT = 30 OR MAT.C_MAT = 40)");
    auto spans = [](const QString& condition, const QString& prefix) {
        return QStringLiteral("COUNT(DISTINCT %1) AS %2CNT, SUM(%3) AS %2QUANT")
            .arg(when(condition, QStringLiteral("(CAST(PS.I_ZUVO AS NUMERIC(12, 0))*1000+PS.N_DET)")), prefix,
                 when(condition, QStringLiteral("MAT.QUANT")));
    };
    // On PostgreSQL by hash: the selection's spans, estimated at a row, were joined to
    // their structures and volumes in nested loops, a look-up each (10,000 structures:
    // 48 ms against 25; for 500 structures 5.5 against 10 ms, 2,000 the same).
    const Rows spanMaterial = WithoutNestedLoops([&] {
        return Run(query(
            spans(steel + metalSpans, QStringLiteral("M")) + QStringLiteral(", ") +
                spans(steel + oldSpans, QStringLiteral("O")) +
                QStringLiteral(", COUNT(%1) AS CCNT, SUM(%2) AS CQUANT")
                    .arg(when(concrete, QStringLiteral("PS.I_ZUVO")), when(concrete, QStringLiteral("MAT.QUANT"))),
            QStringLiteral("IPI0.I_PS"), QStringLiteral("PS"),
            QStringLiteral("MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = PS.N_DET AND "
                           "MAT.C_DET = 20 AND ") +
                window(QStringLiteral("MAT")) +
                QStringLiteral(" AND (%1(%2 OR %3) OR %4)").arg(steel, metalSpans, oldSpans, concrete),
            QStringLiteral(", IPI0.I_V_MAT MAT")));
    });
    const Rows metal = Part(spanMaterial, QStringLiteral("M"));
    Put(33, metal, QStringLiteral("CNT"));
    Put(34, metal, QStringLiteral("QUANT"));
    const Rows old = Part(spanMaterial, QStringLiteral("O"));
    Put(35, old, QStringLiteral("CNT"));
    Put(36, old, QStringLiteral("QUANT"));
    Put(51, Part(spanMaterial, QStringLiteral("C")), QStringLiteral("QUANT"));
    const QString metalParts = QStringLiteral("PS.C_MT_PS IN (10, 170)  AND V_MAT.C_MAT IN (10, 170)");
    Put(37,
        RunDefectParts(parts({gradeThree(QStringLiteral("IPI0.I_PS"), kMainSpans, metalParts),
                              gradeThree(QStringLiteral("IPI0.I_ADPS"), kMainSpans, metalParts),
                              gradeThree(QStringLiteral("IPI0.I_PEPS"), kFootbridgeSpans, metalParts)},
                             QStringLiteral("QUANT"))),
        QStringLiteral("QUANT"));
    Share(38, 37, 34);
    // The painting neglect of every distance at once: the steel not painted within its
    // period (a distance without steel has no value).
    const int year = YearOf(CurrentDate) + shift;
    const QString onDate = FormatDateTime(QStringLiteral("yyyy-mm-dd"), CurrentDate);
    // On PostgreSQL by hash (10,000 structures: 71 ms against 85 with nested loops; a
    // distance of 163 structures 24 against 7 ms). Its sums of decimals are exact in any
    // order.
    Put(39, WithoutNestedLoops([&] {
            return Run({TPaintDocDataModule::OverdueByDistanceSql(year, period, onDate, UserID, Modifier)});
        }),
        QStringLiteral("UNPAINTED"));
    Share(40, 39, 34);
    // The spans of Peine and Grey beams (column 41), the welded spans (43) and the concrete
    // spans with folding cantilevers (54) in one reading of the spans, each a part counted
    // beside the others (10,000 structures: the three statements took about 28 ms on SQLite
    // and 14 ms on PostgreSQL, the one 10 and 8 ms).
    const QString peine = QStringLiteral("(PS.C_SISTPS = 170 OR PS.C_SISTPS = 180)");
    const QString welded = QStringLiteral("PS.C_MS IN (30, 50, 60)");
    const QString cantilevers = QStringLiteral("PS.C_NESK = 140");
    auto spanPart = [](const QString& condition, const QString& prefix) {
        return QStringLiteral("COUNT(%1) AS %2CNT").arg(when(condition, QStringLiteral("PS.I_ZUVO")), prefix);
    };
    // The spans of none of the three are left out at once: PostgreSQL joined every span of
    // the selection to its structure otherwise (21 ms).
    const Rows spanCounts =
        Run(query(spanPart(peine, QStringLiteral("S")) + QStringLiteral(", ") + spanPart(welded, QStringLiteral("W")) +
                      QStringLiteral(", ") + spanPart(cantilevers, QStringLiteral("K")),
                  QStringLiteral("IPI0.I_PS"), QStringLiteral("PS"),
                  QStringLiteral("(%1 OR %2 OR %3)").arg(peine, welded, cantilevers)));
    Put(41, Part(spanCounts, QStringLiteral("S")), QStringLiteral("CNT"));
    Put(43, Part(spanCounts, QStringLiteral("W")), QStringLiteral("CNT"));
    Put(54, Part(spanCounts, QStringLiteral("K")), QStringLiteral("CNT"));
}

void TCommon3DataModule::FillSpansBeamsConcrete()
{
    // The welded spans with cracks not localized (column 44) and the spans of the
    // institute's designs below are read from the selection's spans by key, their
    // structures looked up last (CROSS JOIN keeps that order on SQLite, which had looked up
    // every structure of the selection first and read all of its defects: 10,000
    // structures, column 44 8 ms to 4 ms). Both count, so the order of their rows does not
    // matter; PostgreSQL orders a CROSS JOIN as it orders a list of tables.
    Put(44,
        Run({QStringLiteral(
            "SELECT W.PRED_ID, COUNT(*) AS CNT FROM (SELECT DISTINCT ZUVO.PRED_ID, PS.I_ZUVO, PS.N_DET FROM "
            "TEMPO.IL_JULY IL CROSS JOIN IPI0.I_PS PS CROSS JOIN IPI0.I_DEF D CROSS JOIN IPI0.I_ZUVO ZUVO WHERE "
            "PS.I_ZUVO = ZUVO.I_ZUVO AND PS.H_I_ZUVO = "
            "ZUVO.H_I_ZUVO AND ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND PS.C_MS IN (30, 50, 60) AND "
            "PS.DATE_ND <= :CURR_DATE AND PS.DATE_KD > :CURR_DATE AND D.I_ZUVO = PS.I_ZUVO AND D.H_I_ZUVO = "
            "PS.H_I_ZUVO AND PS.N_DET = D.N_EL AND D.C_ELEM BETWEEN 101030300000000 AND 101030304030000 AND D.C_DEF IN "
            "(1725, 1745, 1955, 1960, 1965, 1970, 1980, 1985, 1990, 1995, 2000, 2025, 2035, 2060) AND D.D_OBNAR <= "
            ":CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE) AND EXISTS (SELECT 1 FROM IPI0.I_QUAL Q, "
            "IPI0.S_QUAL SQ WHERE Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF AND SQ.C_QUAL "
            "= Q.C_QUAL AND SQ.N_QUAL <> 'Локализована' AND Q.DATA = (SELECT MAX(Q2.DATA) FROM IPI0.I_QUAL Q2 WHERE "
            "Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = D.I_DEF AND Q2.DATA <= :CURR_DATE))) W "
            "GROUP BY W.PRED_ID")}),
        QStringLiteral("CNT"));
    // The spans of the institute's designs in one reading of the spans' designs: those
    // whose author names it, each span once (column 45, prefix L: the structure's version
    // current too), and the rows whose author is the institute itself (46 and 47, prefix
    // E), each a part counted beside the other.
    const QString institute = QString::fromUtf8(kInstitute);
    const QString named = QStringLiteral("UPPER(PRO.AVTOR) LIKE '%") + institute + QStringLiteral("%' AND ") +
                          window(QStringLiteral("ZUVO"));
    const QString exactly = QStringLiteral("PRO.AVTOR = '") + institute + QStringLiteral("'");
    const Rows designs = Run(
        {QStringLiteral("SELECT W.PRED_ID, SUM(W.L) AS LCNT, SUM(W.E) AS ECNT FROM (SELECT ZUVO.PRED_ID, PS.I_ZUVO, "
                        "PS.N_DET, MAX(CASE WHEN %1 THEN 1 ELSE 0 END) AS L, SUM(CASE WHEN %2 THEN 1 ELSE 0 END) AS E "
                        "FROM TEMPO.IL_JULY IL CROSS JOIN IPI0.I_PS PS CROSS JOIN IPI0.S_MPSPH MP CROSS JOIN "
                        "IPI0.S_TYPPRO PRO CROSS JOIN IPI0.I_ZUVO ZUVO "
                        "WHERE PS.I_ZUVO = ZUVO.I_ZUVO AND PS.H_I_ZUVO = ZUVO.H_I_ZUVO AND ZUVO.I_ZUVO = IL.I_ZUVO "
                        "AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ")
             .arg(named, exactly) +
         window(QStringLiteral("PS")) +
         QStringLiteral(" AND MP.KOD_PS = PS.KOD_PS AND PRO.C_TYPPRO = MP.C_TYPPRO AND ((%1) OR %2) GROUP BY "
                        "ZUVO.PRED_ID, PS.I_ZUVO, PS.N_DET) W GROUP BY W.PRED_ID")
             .arg(named, exactly)});
    Put(45, Part(designs, QStringLiteral("L")), QStringLiteral("CNT"));
    const Rows exact = Part(designs, QStringLiteral("E"));
    Put(46, exact, QStringLiteral("CNT"));
    Put(47, exact, QStringLiteral("CNT"));
    Put(48,
        Run(query(QStringLiteral("SUM(BEAM.N_B1 * BEAM.D_B1) AS LEN"), QStringLiteral("IPI0.I_BEAM"),
                  QStringLiteral("BEAM"), QStringLiteral("BEAM.C_MAT_P = 50"))),
        QStringLiteral("LEN"));
    Put(49,
        Run({QStringLiteral(
                 "SELECT ZUVO.PRED_ID, COALESCE(SUM(V_MAT.V_DEF), 0) AS LEN FROM IPI0.I_V_DEF V_MAT, SESSION.I_DEF_H "
                 "DEF, IPI0.I_MP_MB MB, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE DEF.I_ZUVO = IL.I_ZUVO AND "
                 "DEF.H_I_ZUVO = IL.H_I_ZUVO AND ZUVO.I_ZUVO = DEF.I_ZUVO AND ZUVO.H_I_ZUVO = DEF.H_I_ZUVO AND "
                 "V_MAT.I_ZUVO = DEF.I_ZUVO AND V_MAT.H_I_ZUVO = DEF.H_I_ZUVO AND V_MAT.I_DEF = DEF.I_DEF AND "
                 "(DEF.B_OTS >= 2 OR DEF.G_OTS >= 2) AND ") +
             inRange(kBallastTroughs) +
             QStringLiteral(" AND DEF.C_DEF IN (%1) AND MB.I_ZUVO = DEF.I_ZUVO AND MB.H_I_ZUVO = "
                            "DEF.H_I_ZUVO AND DEF.N_EL = MB.N_DET AND DEF.N_PUT = MB.ID_PUT AND ")
                 .arg(QLatin1String(kBallastTroughCodes)) +
             window(QStringLiteral("MB")) + QStringLiteral(" AND ") + window(QStringLiteral("V_MAT")) +
             QStringLiteral(" GROUP BY ZUVO.PRED_ID")}),
        QStringLiteral("LEN"));
    Share(50, 49, 48);
    // Column 51 (the concrete spans' volume) is read with the spans' steel
    // (FillPiersAndSteelSpans).
    const QString concrete = QStringLiteral("PS.C_MT_PS IN (30, 40) AND V_MAT.C_MAT IN (30,40)");
    const QString codes = QStringLiteral("1260, 1265, 1275");
    const QString spansOf = QStringLiteral("PS.C_MT_PS IN (30, 40)");
    Put(52,
        RunDefectParts(parts({gradeThree(QStringLiteral("IPI0.I_PS"), kMainSpans, concrete),
                              gradeThree(QStringLiteral("IPI0.I_ADPS"), kMainSpans, concrete),
                              gradeThree(QStringLiteral("IPI0.I_PEPS"), kFootbridgeSpans, concrete),
                              gradeTwo(QStringLiteral("IPI0.I_PS"), kMainSpans, codes, spansOf),
                              gradeTwo(QStringLiteral("IPI0.I_ADPS"), kMainSpans, codes, spansOf),
                              gradeTwo(QStringLiteral("IPI0.I_PEPS"), kFootbridgeSpans, codes, spansOf)},
                             QStringLiteral("QUANT"))),
        QStringLiteral("QUANT"));
    Share(53, 52, 51);
}

void TCommon3DataModule::CopyWeakSelection()
{
    // The weak-structure module works on a copy of the selection: its filters (the
    // approach tracks of preference 290) change the copy, not the statement's selection
    // (the scores leave the same structures out, ScoreDistances). One copy serves both
    // tables: the statement's selection does not change between them, and the filters
    // leave out by the structure alone, whatever the table's date (a copy a table took
    // 10 ms on SQLite and 40 ms with its statistics on PostgreSQL for 10,000 structures).
    DropWeakSelection();
    // The copy is read at once by the classification's ten groups: the planner learns
    // its size first (PostgreSQL took it for one row and read each group's structures
    // one by one, 50-80 ms a group for 10,000 structures).
    SelectionWritten(Execute(
        QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT USER_ID, I_ZUVO, "
                       "H_I_ZUVO, :W FROM IPI0.I_USER_EXT WHERE USER_ID = :U AND MODIFIER = :M"),
        {{"U", UserID}, {"M", Modifier}, {"W", kWeakModifier}}));
}

void TCommon3DataModule::DropWeakSelection()
{
    Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :U AND MODIFIER = :W"),
            {{"U", UserID}, {"W", kWeakModifier}});
}

QString TCommon3DataModule::RecordWeakTable(TDocWeakedModule& weak, int date, bool flags)
{
    weak.RecordWeakedFlagsAt(date, flags);
    if (!weak.WeakedTableReady)
        throw EDatabaseError(
            QStringLiteral("Таблица слабых и дефектных сооружений %1 недоступна").arg(weak.WeakedTableName));
    return weak.WeakedTableName;
}

void TCommon3DataModule::ScoreDistances()
{
    const int method = GetUserPref(1, 1) == 0 ? kAssessMethod1991 : kAssessMethod2003;
    std::set<int> listed;
    for (int id : ApproachTrackIds())
        listed.insert(id);
    listed.insert(16);
    auto assessment = ModuleAssessment(*this, Context().guide1991);
    // The statement reads the condition score and class alone.
    assessment->LoadSelectionConditions(UserID, Modifier, CurrentDate);
    Query q(Database());
    HookQuery(q);
    QStringList sql{QStringLiteral("SELECT DISTINCT ZUVO.I_ZUVO, ZUVO.H_I_ZUVO, ZUVO.SPC_PUT_ID, ZUVO.PRED_ID FROM "
                                   "IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO "
                                   "= IL.H_I_ZUVO")};
    // With preference 290 the structures on approach tracks leave the scores as they left
    // the selection the weak structures were found in (the statement's own selection
    // stays as the user made it).
    if (GetUserPref(TDocWeakedModule::kApproachTrackPref, 0) == 1 && !ApproachTrackIds().empty())
        sql << QStringLiteral("AND (ZUVO.SPC_PUT_ID IS NULL OR ZUVO.SPC_PUT_ID NOT IN (%1))")
                   .arg(GetApproachTrackIdList());
    PrepareSql(sql);
    q.setSql(sql);
    q.open();
    std::map<qlonglong, std::pair<int, std::vector<double>>> byDistance;  // unsatisfactory, listed scores
    for (; !q.eof(); q.next()) {
        CheckCancelled();
        const TAssessmentModule::Condition r =
            assessment->AssessCondition(q.field(0).asInteger(), q.field(1).value(), CurrentDate, method);
        auto& d = byDistance[q.field(3).value().toInt64()];
        if (r.Qs == 2)
            ++d.first;
        const Variant spc = q.field(2).value();
        if (!spc.isNull() && !spc.isClear() && listed.count(spc.toInt())) {
            d.second.push_back(r.Ks);
            roadScores_.push_back(r.Ks);
        }
    }
    q.close();
    for (size_t d = 0; d < distances_.size(); ++d) {
        const auto it = byDistance.find(distances_[d].predId);
        if (it == byDistance.end() || it->second.second.empty())
            continue;
        const auto& scores = it->second.second;
        double sum = 0;
        for (double k : scores)
            sum += k;
        value(d, 64) = double(it->second.first);
        value(d, 66) = hundredths(sum / double(scores.size()));
    }
}

void TCommon3DataModule::FillBigBridgesDefectsScores()
{
    const QString G = QStringLiteral("GDP");
    const int year = YearOf(CurrentDate);
    auto weakQueries = [&](const QString& table, bool bigBridges) {
        if (bigBridges) {
            const Rows rows =
                Run({QStringLiteral("SELECT ZUVO.PRED_ID, COUNT(WEAK.I_ZUVO) AS CNT, SUM(GDP.DLINA_P) AS LEN FROM "
                                    "IPI0.I_ZUVO ZUVO, IPI0.I_GDP GDP, %1 WEAK WHERE GDP.I_ZUVO = ZUVO.I_ZUVO AND "
                                    "GDP.H_I_ZUVO = ZUVO.H_I_ZUVO AND WEAK.I_ZUVO = ZUVO.I_ZUVO AND WEAK.H_I_ZUVO = "
                                    "ZUVO.H_I_ZUVO AND (ZUVO.TEMPORAL = 0 OR ZUVO.TEMPORAL IS NULL) AND "
                                    "GDP.DLINA_P > 100 AND ")
                         .arg(table) +
                     window(G) + QStringLiteral(" GROUP BY ZUVO.PRED_ID")});
            Put(58, rows, QStringLiteral("CNT"));
            Put(59, rows, QStringLiteral("LEN"));
        }
        return Run(
            {QStringLiteral("SELECT ZUVO.PRED_ID, COUNT(WEAK.I_ZUVO) AS CNT FROM IPI0.I_ZUVO ZUVO, %1 WEAK WHERE "
                            "WEAK.I_ZUVO = ZUVO.I_ZUVO AND WEAK.H_I_ZUVO = ZUVO.H_I_ZUVO GROUP BY ZUVO.PRED_ID")
                 .arg(table)});
    };
    // The weak structures' module changes its selection only to leave the structures on
    // approach tracks out (preference 290, when there are such tracks): otherwise it
    // reads the statement's own selection, which is the copy's rows, and the copy, its
    // statistics and its removal are spared (10,000 structures: about 15 ms on SQLite
    // and 60-80 ms on PostgreSQL).
    const bool copied = GetUserPref(TDocWeakedModule::kApproachTrackPref, 0) == 1 && !ApproachTrackIds().empty();
    const int weakModifier = copied ? kWeakModifier : Modifier;
    if (copied)
        CopyWeakSelection();
    // The structures classified at both dates by one reading of the groups' rules (each
    // rule's rows read once, tagged by the dates they hold at; two classifications took
    // 16 % of the statement). The counts read the login's table of results holding each
    // date's structures in turn; the year's end wants no flags (its counts read the rows
    // alone), 1 July's table keeps them: it is what the table holds after the statement,
    // as it held after two classifications.
    {
        TDocWeakedModule weak(Context());
        weak.OwnerThread = OwnerThread;
        const auto dropMembers = qScopeGuard([&weak] { weak.DropMembersAtTwoDates(); });
        weak.FillMembersAtTwoDates(weakModifier, EncodeDate(year, 12, 31), EncodeDate(year, 7, 1));
        Put(60, weakQueries(RecordWeakTable(weak, 1, false), true), QStringLiteral("CNT"));
        ScoreDistances();
        Put(62, weakQueries(RecordWeakTable(weak, 2, true), false), QStringLiteral("CNT"));
    }
    if (copied)
        DropWeakSelection();
    for (int c : {60, 62, 64})
        Share(c + 1, c, 1);
}

void TCommon3DataModule::FillTotalRow()
{
    const size_t total = distances_.size();
    static const int kSkip[] = {13, 29, 42, 55};
    for (int c = 1; c <= 65; ++c) {
        if (std::find(std::begin(kSkip), std::end(kSkip), c) != std::end(kSkip))
            continue;
        double sum = 0;
        for (size_t d = 0; d < total; ++d)
            sum += value(d, c).value_or(0.0);
        value(total, c) = sum > 0 ? std::optional<double>(hundredths(sum)) : std::nullopt;
    }
    static const int kShares[][3] = {{32, 31, 30}, {50, 49, 48}, {53, 52, 51}, {38, 37, 34},
                                     {40, 39, 34}, {61, 60, 1},  {63, 62, 1},  {65, 64, 1}};
    for (const auto& s : kShares) {
        double a = 0, b = 0;
        for (size_t d = 0; d < total; ++d) {
            a += value(d, s[1]).value_or(0.0);
            b += value(d, s[2]).value_or(0.0);
        }
        value(total, s[0]) = b > 0 ? std::optional<double>(hundredths(a / b * 100)) : std::nullopt;
    }
    double sum = 0;
    for (double k : roadScores_)
        sum += k;
    value(total, 66) = roadScores_.empty() ? 0.0 : hundredths(sum / double(roadScores_.size()));
}

void TCommon3DataModule::WriteCells()
{
    for (size_t d = 0; d <= distances_.size(); ++d)
        for (int c = 1; c < kColumns; ++c)
            if (const auto& v = value(d, c))
                Sheet3.GetCell(c, kFirstDataRow + int(d))->SetValue(Variant(*v));
}

void TCommon3DataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 5, 1, kPortrait);
    const uint16_t last = uint16_t(std::max(0, Sheet3.RowCount() - 1));
    for (uint16_t col : {13, 29, 42, 55})
        VPageBreaks.Add({col, 0, last});
    StorePageSetup(docData, true, false);
}
