/*
 * Builds a one-sheet table in which SQL indicators fill the rows and track distances the columns.
 * The constructor prepares the SQL texts and draws the template; FillDocument then loads the
 * selection, lays out the distance columns and runs the indicators in turn. No indicator names its
 * row: each value field of each pass takes the next one, so the constructor's calls, their fields
 * and kLabels must keep the same order. QueryPRED stays open during the fill and is walked again
 * for every value field to find the column. FinishBuild closes the queries and hands the sheet
 * over.
 */
#include "documents/summaries/summary1.h"

#include "core/process/globals.h"
#include "core/process/locale.h"
#include "core/sql/params.h"
#include "documents/common/record_set.h"
#include "documents/summaries/road_heading.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <cmath>

namespace summary1 {

constexpr int kColumnWidth = 50;
constexpr int kTotalBorderWidth = 2;
// The line of a design-norm query that takes the condition of its pass.
constexpr int kNormLine = 19;
// The design-norm codes of the five passes over the steel spans: the first takes every
// code above 130 too (the norms up to 1884), the others exactly theirs.
constexpr int kNormCodes[] = {140, 130, 120, 90, 60};

// One label per indicator row, in the order in which the constructor's queries yield their values.
// The 22 indicators give 39 values: a count with a sum fills two rows, and the design-norm query
// fills ten (five passes of two).
const char* const kLabels[TCommon1DataModule::kIndicatorRows] = {
    "КОЛИЧЕСТВО СООРУЖЕНИЙ (штук)",
    "ПРОТЯЖЕННОСТЬ СООРУЖЕНИЙ (п.м)",
    "КОЛИЧЕСТВО Ж.Д.ПЕРЕХОДОВ (штук)",
    "ПРОТЯЖЕННОСТЬ Ж.-Д.ПЕРЕХОДОВ (п.м)",
    "ВРЕМЕННЫЕ СООРУЖЕНИЯ (штук)",
    "ПРОТЯЖЕННОСТЬ ВРЕМЕННЫХ СООРУЖЕНИЙ (п.м)",
    "КОЛИЧЕСТВО А.-Д.ПУТЕПРОВОДОВ НА БАЛАНСЕ ДОРОГИ(штук)",
    "ПРОТЯЖ-СТЬ А.-Д.ПУТЕПРОВОДОВ НА БАЛАНСЕ ДОРОГИ (п.м)",
    "КОЛИЧЕСТВО А.-Д.ПУТЕПРОВОДОВ НА БАЛАНСЕ АДМ. (штук)",
    "ПРОТЯЖ-СТЬ А.-Д.ПУТЕПРОВОДОВ НА БАЛАНСЕ АДМ. (п.м)",
    "КОЛИЧЕСТВО ТОННЕЛЕЙ (штук)",
    "ПРОТЯЖЕННОСТЬ ТОННЕЛЕЙ (п.м)",
    "КОЛИЧЕСТВО ГАЛЕРЕЙ (штук)",
    "КОЛИЧЕСТВО ПЕШЕХОДНЫХ МОСТОВ (штук)",
    "КОЛИЧЕСТВО ПЕШЕХОДНЫХ МОСТОВ ИЗ СВАРН.РЕЛЬСОВ (штук)",
    "КОЛИЧЕСТВО ПЕШЕХОДНЫХ ТОННЕЛЕЙ (штук)",
    "КОЛИЧЕСТВО ВОДОПРОПУСКНЫХ ТРУБ (штук)",
    "КОЛИЧЕСТВО ДЮКЕРОВ И СИФОНОВ (штук)",
    "КОЛИЧЕСТВО ДРУГИХ СООРУЖЕНИЙ (штук)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПР.СТР. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ ПР.СТР. (тонн)",
    "КОЛИЧЕСТВО СВАРНЫХ МЕТАЛЛИЧЕСКИХ ПР.СТР. (штук)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС НОРМ ДО 1884Г. ВКЛ. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ  ПС НОРМ ДО 1884г. ВКЛ.(тонн)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС НОРМ 1896г. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ  ПС НОРМ 1896г. (тонн)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС НОРМ 1907г. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ  ПС НОРМ 1907г. (тонн)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС НОРМ 1925г. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ  ПС НОРМ 1925г. (тонн)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС НОРМ 1947г. (штук)",
    "ТОННАЖ МЕТАЛЛИЧЕСКИХ  ПС НОРМ 1947г. (тонн)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС ПСК (штук)",
    "КОЛИЧЕСТВО МЕТАЛЛИЧЕСКИХ ПС \"ПЕЙНЕ\" И \"ГРЕЯ\" (штук)",
    "КОЛИЧЕСТВО ЖЕЛЕЗОБЕТОННЫХ ПС    (штук)",
    "ОБЪЕМ ЖЕЛЕЗОБЕТОННЫХ ПС (куб. м)",
    "КОЛИЧЕСТВО ЖЕЛЕЗОБЕТОННЫХ ПС С ОТКИД.КОНСОЛЯМИ(штук)",
    "ОБЪЕМ ОПОР (куб. м)",
    "ПОГОННАЯ ДЛИНА МОСТОВОГО БРУСА (п.м)",
};

// The validity test of a dated row: the start day counts, the end day does not. Of two versions
// that meet on one day, only the later one is valid on that day.
QString window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// An indicator over a source table `src` (alias S) joined to the selection, the
// structure and the distance. `byVersion`: the structure joined by its version key too.
QStringList sourceQuery(const QString& values, const QString& src, const QString& condition, bool byVersion = true)
{
    QStringList l;
    // PRED_ID and NAME must stay the first two fields, since FillSheet locates the distance by
    // PRED_ID and takes everything from field 2 on as values. A text such as "COUNT(..), SUM(..)"
    // in `values` therefore fills two sheet rows. Without the version key in the join, the date
    // window on ZUVO alone picks the structure's version.
    l << QStringLiteral("SELECT ZUVO.PRED_ID, PRED.NAME, ") + values
      << QStringLiteral("FROM ") + src + QStringLiteral(", TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED")
      << QStringLiteral("WHERE S.I_ZUVO = IL.I_ZUVO AND S.H_I_ZUVO = IL.H_I_ZUVO")
      << QStringLiteral("AND ZUVO.I_ZUVO = S.I_ZUVO") +
             (byVersion ? QStringLiteral(" AND ZUVO.H_I_ZUVO = S.H_I_ZUVO") : QString())
      << QStringLiteral("AND PRED.PRED_ID = ZUVO.PRED_ID") << QStringLiteral("AND ") + window(QStringLiteral("S"))
      << QStringLiteral("AND ") + window(QStringLiteral("ZUVO"))
      << QStringLiteral("AND ") + window(QStringLiteral("PRED"));
    // The condition is joined with a bare AND, so one that holds an OR has to bring its own
    // brackets.
    if (!condition.isEmpty())
        l << QStringLiteral("AND ") + condition;
    l << QStringLiteral("GROUP BY ZUVO.PRED_ID, PRED.NAME");
    return l;
}

// An indicator over the structures of the selection alone.
QStringList structureQuery(const QString& condition)
{
    // The same two leading fields as in sourceQuery, then a single count, so the indicator takes
    // one row.
    return {QStringLiteral("SELECT ZUVO.PRED_ID, PRED.NAME, COUNT(ZUVO.I_ZUVO)"),
            QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED"),
            QStringLiteral("WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO"),
            QStringLiteral("AND PRED.PRED_ID = ZUVO.PRED_ID"),
            QStringLiteral("AND ") + window(QStringLiteral("ZUVO")),
            QStringLiteral("AND ") + window(QStringLiteral("PRED")),
            QStringLiteral("AND ") + condition,
            QStringLiteral("GROUP BY ZUVO.PRED_ID, PRED.NAME")};
}

// Spans (of the span tables `tables`) of the materials `spanMaterials`, joined to their
// material rows `matCondition` (element kind 20, the span): the spans counted once per
// structure and number, and the material quantity. With `norms`, line kNormLine is left
// empty for the design-norm condition of each pass.
QStringList spanQuery(const QStringList& tables, const QString& spanMaterials, const QString& matCondition, bool norms)
{
    QStringList l;
    // The join to the material rows can repeat a span, so structure and span number are packed
    // into one key and counted distinct: structure 12, span 3 gives 12003. The key is unique only
    // while N_DET stays below 1000.
    l << QStringLiteral("SELECT ZUVO.PRED_ID, PRED.NAME,")
      << QStringLiteral("  COUNT(DISTINCT (CAST(PS.I_ZUVO AS NUMERIC(12, 0))*1000+PS.N_DET)),")
      << QStringLiteral("  SUM(MAT.QUANT)") << QStringLiteral("FROM (");
    for (int i = 0; i < tables.size(); ++i) {
        // UNION ALL keeps equal rows of the two span tables apart.
        if (i > 0)
            l << QStringLiteral("  UNION ALL");
        l << QStringLiteral("  SELECT T.I_ZUVO, T.H_I_ZUVO, T.N_DET, T.C_MT_PS%1 FROM %2 T")
                 .arg(norms ? QStringLiteral(", T.C_R_RN") : QString(), tables.at(i))
          << QStringLiteral("  WHERE ") + window(QStringLiteral("T"));
    }
    l << QStringLiteral(") PS, IPI0.I_V_MAT MAT, TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED")
      << QStringLiteral("WHERE PS.I_ZUVO = IL.I_ZUVO AND PS.H_I_ZUVO = IL.H_I_ZUVO")
      << QStringLiteral("AND ZUVO.I_ZUVO = PS.I_ZUVO AND ZUVO.H_I_ZUVO = PS.H_I_ZUVO")
      << QStringLiteral("AND MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = PS.N_DET")
      << QStringLiteral("AND PRED.PRED_ID = ZUVO.PRED_ID");
    // The line below each pass condition starts without an AND, so this join line has to end with
    // one and the pass condition has to bring its own.
    if (norms) {
        // The pass condition ends with its own AND.
        l.last().append(QStringLiteral(" AND"));
        // FillSheet replaces the pass condition by line index, so it must land exactly on
        // kNormLine. With one span table the text has 11 lines here; eight empty ones bring it to
        // 19, and the next line gets index 19. A text that had already grown past that would put
        // the condition in the wrong place.
        while (l.size() < kNormLine)
            l << QString();
        l << QString();  // the design-norm condition of the pass
    }
    l << QStringLiteral("PS.C_MT_PS IN (") + spanMaterials + QStringLiteral(") AND ") + matCondition
      << QStringLiteral("AND ") + window(QStringLiteral("MAT"))
      << QStringLiteral("AND ") + window(QStringLiteral("ZUVO"))
      << QStringLiteral("AND ") + window(QStringLiteral("PRED")) << QStringLiteral("GROUP BY ZUVO.PRED_ID, PRED.NAME");
    // The last append added five lines, so size() - 5 is the material condition. Adding or
    // removing a line there means changing this number too.
    if (!norms) {
        // No pass condition: the material condition follows the joins with its AND.
        l[l.size() - 5].prepend(QStringLiteral("AND "));
    }
    return l;
}

// The steel-structure design institute whose span designs row 36 counts.
constexpr const char* kSteelDesignInstitute = "ПРОЕКТСТАЛЬКОНСТРУКЦИЯ";

}  // namespace summary1

using namespace summary1;

// Registers the indicators in sheet order and draws the static part of the sheet. The SQL kept
// here is still raw: PrepareSelection passes a copy through PrepareSql for the build.
TCommon1DataModule::TCommon1DataModule(const DocumentContext& context) : TDocumentModule(context), QueryPRED(Database())
{
    HookQuery(QueryPRED);
    const QString ps = QStringLiteral("IPI0.I_PS S");
    const QString steel = QStringLiteral("MAT.C_MAT = 10 AND MAT.C_DET = 20");
    auto add = [&](QStringList lines, int passes = 1) {
        Indicator i;
        i.lines = std::move(lines);
        i.passes = passes;
        // The query lives on the heap, so the object given to HookQuery keeps its address when
        // indicators_ grows and moves its elements.
        i.query = std::make_unique<Query>(Database());
        HookQuery(*i.query);
        indicators_.push_back(std::move(i));
    };
    const QString countSum = QStringLiteral("COUNT(S.I_ZUVO), SUM(S.%1)");
    // In working order: rows 4 and 5 come before the technological bridges leave the
    // selection, all the others after.
    add(sourceQuery(countSum.arg(QStringLiteral("DLINA_P")), QStringLiteral("IPI0.LIST_VIEW S"), QString(), false));
    add(sourceQuery(countSum.arg(QStringLiteral("DLINA_P")), QStringLiteral("IPI0.I_GDP S"),
                    QStringLiteral("ZUVO.C_ZUVO <> 90")));
    add(sourceQuery(countSum.arg(QStringLiteral("DLINA_P")), QStringLiteral("IPI0.LIST_VIEW S"),
                    QStringLiteral("ZUVO.TEMPORAL = 1")));
    add(sourceQuery(countSum.arg(QStringLiteral("L_POL")), QStringLiteral("IPI0.I_ADP S"),
                    QStringLiteral("ZUVO.OWNER = 1")));
    // An overpass with no owner entered is counted with owner 0, so the two overpass indicators do
    // not both drop it.
    add(sourceQuery(countSum.arg(QStringLiteral("L_POL")), QStringLiteral("IPI0.I_ADP S"),
                    QStringLiteral("(ZUVO.OWNER = 0 OR ZUVO.OWNER IS NULL)")));
    add(sourceQuery(countSum.arg(QStringLiteral("L_P")), QStringLiteral("IPI0.I_TONEL S"),
                    QStringLiteral("ZUVO.C_ZUVO = 210")));
    add(sourceQuery(QStringLiteral("COUNT(S.I_ZUVO)"), QStringLiteral("IPI0.I_TONEL S"),
                    QStringLiteral("ZUVO.C_ZUVO = 240")));
    add(sourceQuery(QStringLiteral("COUNT(S.I_ZUVO)"), QStringLiteral("IPI0.I_PEM S"), QString()));
    // Distinct, because a structure may have several matching span rows and the figure counts
    // structures, not spans.
    add(sourceQuery(QStringLiteral("COUNT(DISTINCT S.I_ZUVO)"), QStringLiteral("IPI0.I_PEPS S"),
                    QStringLiteral("S.C_SISTPS = 190")));
    add(structureQuery(QStringLiteral("ZUVO.C_ZUVO = 165")));
    add(structureQuery(QStringLiteral("ZUVO.C_ZUVO >= 110 AND ZUVO.C_ZUVO <= 160")));
    add(structureQuery(QStringLiteral("ZUVO.C_ZUVO IN (182, 184)")));
    // The remainder: code 90 and the codes above 165, without 182, 184, 210 and 240, which are
    // counted by indicators of their own.
    add(structureQuery(
        QStringLiteral("(ZUVO.C_ZUVO > 165 OR ZUVO.C_ZUVO = 90) AND ZUVO.C_ZUVO NOT IN (182, 184, 210, 240)")));
    add(spanQuery({QStringLiteral("IPI0.I_PS"), QStringLiteral("IPI0.I_PEPS")}, QStringLiteral("10, 170"), steel,
                  false));
    add(sourceQuery(QStringLiteral("COUNT(S.I_ZUVO)"), ps, QStringLiteral("S.C_MS IN (30, 50, 60)")));
    // The one indicator with several passes. FillSheet runs it once per entry of kNormCodes, so
    // the number of passes must match that array.
    add(spanQuery({QStringLiteral("IPI0.I_PS")}, QStringLiteral("10, 170"), steel, true), 5);
    // The inner DISTINCT reduces the rows to one per structure version and span before they are
    // counted, so several matching design rows do not count a span twice.
    add({QStringLiteral("SELECT ZUVO.PRED_ID, PRED.NAME, COUNT(*) FROM ("),
         QStringLiteral("  SELECT DISTINCT S.I_ZUVO, S.H_I_ZUVO, S.N_DET"),
         QStringLiteral("  FROM IPI0.I_PS S, TEMPO.IL_JULY IL, IPI0.S_MPSPH M, IPI0.S_TYPPRO T"),
         QStringLiteral("  WHERE S.I_ZUVO = IL.I_ZUVO AND S.H_I_ZUVO = IL.H_I_ZUVO AND ") + window(QStringLiteral("S")),
         QStringLiteral("  AND M.KOD_PS = S.KOD_PS AND T.C_TYPPRO = M.C_TYPPRO AND ") + window(QStringLiteral("T")),
         QStringLiteral("  AND UPPER(T.AVTOR) LIKE '%") + QString::fromUtf8(kSteelDesignInstitute) +
             QStringLiteral("%'"),
         QStringLiteral(") S, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED"),
         QStringLiteral("WHERE ZUVO.I_ZUVO = S.I_ZUVO AND ZUVO.H_I_ZUVO = S.H_I_ZUVO AND PRED.PRED_ID = ZUVO.PRED_ID"),
         QStringLiteral("AND ") + window(QStringLiteral("ZUVO")) + QStringLiteral(" AND ") +
             window(QStringLiteral("PRED")),
         QStringLiteral("GROUP BY ZUVO.PRED_ID, PRED.NAME")});
    add(sourceQuery(QStringLiteral("COUNT(S.I_ZUVO)"), ps, QStringLiteral("(S.C_SISTPS = 170 OR S.C_SISTPS = 180)")));
    add(spanQuery({QStringLiteral("IPI0.I_PS"), QStringLiteral("IPI0.I_PEPS")}, QStringLiteral("30, 40"),
                  QStringLiteral("(MAT.C_MAT = 30 OR MAT.C_MAT = 40) AND MAT.C_DET = 20"), false));
    add(sourceQuery(QStringLiteral("COUNT(S.I_ZUVO)"), ps, QStringLiteral("S.C_NESK = 140")));
    // The two structure tables only decide whose materials are taken; the quantities come from
    // I_V_MAT, limited to element kind 30 and to materials outside the listed four.
    add({QStringLiteral("SELECT ZUVO.PRED_ID, PRED.NAME, SUM(MAT.QUANT)"),
         QStringLiteral("FROM (SELECT T.I_ZUVO, T.H_I_ZUVO FROM IPI0.I_GDP T WHERE ") + window(QStringLiteral("T")),
         QStringLiteral("  UNION ALL SELECT T.I_ZUVO, T.H_I_ZUVO FROM IPI0.I_PEM T WHERE ") +
             window(QStringLiteral("T")) + QStringLiteral(") S,"),
         QStringLiteral("  IPI0.I_V_MAT MAT, TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED"),
         QStringLiteral("WHERE S.I_ZUVO = IL.I_ZUVO AND S.H_I_ZUVO = IL.H_I_ZUVO"),
         QStringLiteral("AND ZUVO.I_ZUVO = S.I_ZUVO AND ZUVO.H_I_ZUVO = S.H_I_ZUVO"),
         QStringLiteral("AND MAT.I_ZUVO = S.I_ZUVO AND MAT.H_I_ZUVO = S.H_I_ZUVO AND PRED.PRED_ID = ZUVO.PRED_ID"),
         QStringLiteral("AND MAT.C_MAT NOT IN (10, 110, 120, 130) AND MAT.C_DET = 30"),
         QStringLiteral("AND ") + window(QStringLiteral("MAT")) + QStringLiteral(" AND ") +
             window(QStringLiteral("ZUVO")) + QStringLiteral(" AND ") + window(QStringLiteral("PRED")),
         QStringLiteral("GROUP BY ZUVO.PRED_ID, PRED.NAME")});
    // The product is formed per row before summing; a row where either factor is NULL adds
    // nothing.
    add(sourceQuery(QStringLiteral("SUM(S.N_B1 * S.D_B1)"), QStringLiteral("IPI0.I_BEAM S"),
                    QStringLiteral("S.C_MAT_P = 50")));

    // The template.
    Sheet1.Name = QStringLiteral("Sheet1");
    Sheet1.SetTitleCount(0, 1);
    Sheet1.SetTitleCount(1, 1);
    Sheet1.SetCount(0, 5);
    // 43 rows are the four above kFirstIndicatorRow and the 39 indicators; the counts have to
    // change together.
    Sheet1.SetCount(1, 43);
    Sheet1.SetDefSize(0, kColumnWidth);
    Sheet1.SetDefSize(1, 15);
    Sheet1.PrintGridLines = false;
    Sheet1.SetSize(1, 0, 360);
    TXLCell* title = Sheet1.GetCell(1, 1);
    title->SetWidth(3);
    title->SetLayout(TXLLayout{haLeft, vaCenter, 0, wmClip});
    title->GetFont().SetStyle(TFontStyles{fsBold});
    title->SetValue(Variant(QStringLiteral("Сводные данные")));
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    // Frames a cell and sets its text. A null QString leaves the value untouched, which is how the
    // still empty figure cells get only their format.
    auto framed = [&](int col, int row, const QString& text, THorzAlign align) {
        TXLCell* cell = Sheet1.GetCell(col, row);
        cell->SetLayout(TXLLayout{align, vaCenter, 1, wmClip});
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            cell->SetBorder(side, line);
        cell->GetFont().SetSize(8);
        if (!text.isNull())
            cell->SetValue(Variant(text));
        return cell;
    };
    framed(1, 3, QStringLiteral("Н А И М Е Н О В А Н И Е"), haCenter)->GetFont().SetStyle(TFontStyles{fsBold});
    // Columns 2 and 3 get their right alignment here. FillHeader copies borders and font to
    // further columns, but not the layout.
    for (int i = 0; i < kIndicatorRows; ++i) {
        framed(1, kFirstIndicatorRow + i, QString::fromUtf8(kLabels[i]), haLeft);
        for (int c = 2; c <= 3; ++c)
            framed(c, kFirstIndicatorRow + i, QString(), haRight);
    }
    // Sample headings; FillHeader overwrites them from column 2 on with the distances of the
    // selection and the total.
    framed(2, 3, QStringLiteral("ПЧ-1"), haCenter);
    framed(3, 3, QStringLiteral("ПЧ-2"), haCenter);
}

TCommon1DataModule::~TCommon1DataModule() = default;

// A build without parameters is refused before any selection is made.
bool TCommon1DataModule::BeginBuild(const Variant& params)
{
    return !params.isClear() && !params.isNull();
}

bool TCommon1DataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    PrepareSelection(params);
    FillSheet();
    return true;
}

// Appends the sheet whether or not the filling succeeded; the flag is not consulted.
void TCommon1DataModule::FinishBuild(TDocRecordSet& docData, bool)
{
    CloseQueries();
    AppendSheetRecord(docData, QStringLiteral("Сводная ведомость 1"), Sheet1);
}

// Loads the selection and readies the SQL for it. Earlier selections are cleared first, so that
// the user's choice does not add to what a previous build left.
void TCommon1DataModule::PrepareSelection(const Variant& params)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    for (Indicator& i : indicators_) {
        // PrepareSql is given a copy, so the indicator's own lines stay as the constructor made
        // them and can serve another build.
        QStringList lines = i.lines;
        PrepareSql(lines);
        i.query->setSql(lines);
    }
    // The row order decides the order of the columns: by road, then by distance number, with
    // PRED_ID breaking ties. The field names NAME, DOR_NAME and NUM are read in FillHeader.
    QStringList pred{
        QStringLiteral("SELECT DISTINCT ZUVO.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,\n"
                       "  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS DOR_NAME, PRED.NOM AS NUM\n"
                       "FROM IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL, IC01.PH_PRED PRED, IC00.DOR DOR\n"
                       "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND PRED.PRED_ID = ZUVO.PRED_ID\n"
                       "AND ZUVO.DOR_KOD = DOR.DOR_KOD AND PRED.DOR_KOD = DOR.DOR_KOD\n"
                       "AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
                       "AND ZUVO.DATE_ND <= :CURR_DATE AND ZUVO.DATE_KD > :CURR_DATE\n"
                       "ORDER BY 3, 4, 1")};
    PrepareSql(pred);
    QueryPRED.setSql(pred);
}

// Copies borders, font style and font size from the cell to the left; alignment and value are left
// alone. The column must be at least 1.
void TCommon1DataModule::CopyColumnFormat(int col, int row)
{
    TXLCell* from = Sheet1.GetCell(col - 1, row);
    TXLCell* to = Sheet1.GetCell(col, row);
    for (TXLSide side : {sRight, sLeft, sBottom, sTop})
        to->SetBorder(side, from->GetBorder(side));
    to->GetFont().SetStyle(from->GetFont().GetStyle());
    to->GetFont().SetSize(from->GetFont().GetSize());
}

// Moves `col` on to the next column, adding it to the sheet if needed, and formats only the given
// row there; the caller formats the rest. With the template's 5 columns, the first one added is
// column 5.
void TCommon1DataModule::AddDistanceColumn(int& col, int row)
{
    ++col;
    if (Sheet1.ColCount() <= col)
        Sheet1.SetCount(0, col + 1);
    CopyColumnFormat(col, row);
    Sheet1.SetSize(col, 0, kColumnWidth);
}

// Writes the title, one heading per distance and the total's heading, and counts the distances in
// distanceColumns_, from which FillSheet finds the total column. QueryPRED must be open.
void TCommon1DataModule::FillHeader()
{
    const int locale = LocaleNumber();
    QString heading;
    if (locale == 2) {
        heading = FormerDistanceHeading(*this);
    } else {
        QueryPRED.first();
        heading = (QueryPRED.eof() ? QString() : QueryPRED.fieldByName(QStringLiteral("DOR_NAME")).asString()) +
                  QStringLiteral(" ") + GetLocalizedString(ltUnitWord, 1) + QStringLiteral(". Сводные данные на ") +
                  DateToStr(CurrentDate);
    }
    Sheet1.GetCell(1, 1)->SetValue(Variant(heading));
    int col = 2;
    distanceColumns_ = 0;
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
        const Variant num = QueryPRED.fieldByName(QStringLiteral("NUM")).value();
        // A distance without a number, or with one below 1, is headed by its name instead of
        // "ПЧ-<n>".
        Sheet1.GetCell(col, 3)->SetValue(Variant(!num.isNull() && num.toInt() >= 1
                                                     ? QStringLiteral("ПЧ-") + QString::number(num.toInt())
                                                     : QueryPRED.fieldByName(QStringLiteral("NAME")).asString()));
        // Formats come from the left neighbour. The heading of column 2 is excepted because its
        // neighbour is the bold heading of the label column, and the copy would make the distances
        // bold too.
        for (int r = 3; r < kFirstIndicatorRow + kIndicatorRows; ++r)
            if (r > 3 || col > 2)
                CopyColumnFormat(col, r);
        AddDistanceColumn(col, 3);
        ++distanceColumns_;
    }
    // The loop leaves `col` one past the last distance: three distances take columns 2 to 4 and
    // the total column 5. With none, the total stands in column 2.
    TXLCell* total = Sheet1.GetCell(col, 3);
    total->SetValue(Variant(QStringLiteral("Итого")));
    for (int r = 3; r < kFirstIndicatorRow + kIndicatorRows; ++r) {
        if (col > 2)
            CopyColumnFormat(col, r);
        // The thick side borders are set after the copy, which would otherwise overwrite them with
        // the neighbour's thin ones.
        Sheet1.GetCell(col, r)->SetBorder(sLeft, MakeXLBorder(clBlack, kTotalBorderWidth));
        Sheet1.GetCell(col, r)->SetBorder(sRight, MakeXLBorder(clBlack, kTotalBorderWidth));
    }
}

// Runs the indicators and writes their values. QueryPRED is opened and the header made before the
// filters shrink the selection, while the indicators run after them and so count only what is
// left.
void TCommon1DataModule::FillSheet()
{
    totals_.fill(0);
    QueryPRED.open();
    FillHeader();
    // The distance columns are fixed: a distance whose structures the filters remove
    // keeps its column, with empty cells.
    SplitSelectionBySections(0, Modifier, 0);
    DeleteNotOwnedStructures();
    DeleteRetiredStructures();
    int row = kFirstIndicatorRow;
    const int count = int(indicators_.size());
    for (int i = 0; i < count; ++i) {
        Indicator& indicator = indicators_[size_t(i)];
        Query& q = *indicator.query;
        for (int pass = 0; pass < indicator.passes; ++pass) {
            CheckCancelled();
            q.close();
            if (indicator.passes > 1) {
                // The first pass takes the codes above 130, so 140 and higher ones go together;
                // the second takes exactly 130, and so on. The text is set while the query is
                // closed, and the parameter after the line that names it.
                q.sql().set(kNormLine, pass == 0 ? QStringLiteral("(PS.C_R_RN = :RN OR PS.C_R_RN > 130) AND ")
                                                 : QStringLiteral("(PS.C_R_RN = :RN) AND "));
                SetAdoParamFromVariant(q, QStringLiteral("RN"), Variant(kNormCodes[pass]));
            }
            q.open();
            // Fields 0 and 1 are the distance's id and name. Each field after them is one sheet
            // row, which is why `row` advances here and not once per indicator.
            for (int f = 2; f < q.fieldCount(); ++f) {
                int col = 2;
                for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
                    const Variant pred = QueryPRED.fieldByName(QStringLiteral("PRED_ID")).value();
                    // The distances are walked in column order and looked up in the result. One
                    // that has no group there keeps an empty cell and adds nothing to the total;
                    // one whose sum is NULL shows 0.
                    if (q.locate(QStringLiteral("PRED_ID"), pred)) {
                        // A sum over nothing but empty values counts as 0.
                        const Variant v = q.field(f).value();
                        const double value = v.isNull() ? 0.0 : v.toDouble();
                        Sheet1.GetCell(col, row)->SetValue(Variant(value));
                        totals_[size_t(row - kFirstIndicatorRow)] += value;
                    }
                    ++col;
                }
                ++row;
            }
        }
        q.close();
        // The indicators share the range from 15 to 100: the first of 22 ends at 19, the last at
        // 100.
        SetProgress(15 + int(std::nearbyint(double(i + 1) / count * 85)));
        // Tied to position: the first indicator still counts the technological bridges, those
        // after it do not. Another indicator put in front would move this boundary.
        if (i == 0)
            DeleteTechnoStructures();
    }
    // The same column in which FillHeader put "Итого". Totals are written for all rows, so one
    // without any value shows 0.
    const int totalColumn = 2 + distanceColumns_;
    for (int r = 0; r < kIndicatorRows; ++r) {
        TXLCell* cell = Sheet1.GetCell(totalColumn, kFirstIndicatorRow + r);
        cell->SetValue(Variant(totals_[size_t(r)]));
        cell->SetBorder(sLeft, MakeXLBorder(clBlack, kTotalBorderWidth));
        cell->SetBorder(sRight, MakeXLBorder(clBlack, kTotalBorderWidth));
    }
    // A narrow empty column closes the sheet on the right; it is included in ColCount when
    // SetPageSetup works out the scale.
    Sheet1.SetCount(0, Sheet1.ColCount() + 1);
    Sheet1.SetSize(Sheet1.ColCount() - 1, 0, 16);
}

void TCommon1DataModule::CloseQueries()
{
    QueryPRED.close();
    for (Indicator& i : indicators_)
        i.query->close();
    ClearSelection();
}

void TCommon1DataModule::SetPageSetup(TDocRecordSet& docData)
{
    // The scale shrinks as distances are added, with 95 % as the ceiling. Up to 14 distances leave
    // it there; 20 distances make 24 columns, so `spare` is 21 and the scale 71 %.
    const int spare = Sheet1.ColCount() - 3;
    const int scale = spare > 0 ? std::min(95, int(std::nearbyint(15.0 / spare * 100))) : 95;
    SetPrintLayout(scale, 1, 1, kLandscape);
    StorePageSetup(docData, false, false);
}
