/*
 * Builds an inspection report for bridges, one worksheet per requested structure version, by
 * copying blocks of a template sheet and filling them from SQL results. FillDocument drives it:
 * the request goes into the user selection first, then repair works, headings, part rows and
 * assessment data are read over that selection, and buildStructureSheet lays out the sheets one by
 * one. The SQL builders come in two forms, for the selection or for one structure, and both feed
 * the same row store, so the layout code does not know which was used. Template row numbers are
 * shared between buildTemplate and buildStructureSheet.
 */
#include "documents/acts/report1_module.h"
#include "core/sql/sql_utils.h"

#include "documents/acts/act_texts.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/document_assessor.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace report1 {

// The last printed column. Columns 1 to 12 carry text and frames, while 0 and 13 are narrow
// margins, so loops that walk a row stop here.
constexpr int kLastColumn = 12;
const QString kTimes = QStringLiteral("Times New Roman");

// Turns a clear value into an empty string, so that callers test isEmpty() once and need not tell
// a missing value from a blank one.
QString text(const Variant& v)
{
    return v.isClear() ? QString() : VarToStr(v);
}

// Builds a scalar subquery that turns a dictionary code into its name. MAX guarantees one value:
// NULL when the code is unknown, the greatest name if several rows match. For example ("D2",
// "P.C_MT_PS", 1420) looks for the row of class 1420 whose OBJECT_KOD equals P.C_MT_PS. The column
// must be qualified with an alias of the enclosing query.
QString dictionary(const char* alias, const char* column, int classId)
{
    return QStringLiteral("(SELECT MAX(%1.OBJECT_NAME) FROM IC00.H_DIC_OBJECTS %1 WHERE %1.CLASS_ID = %2 AND "
                          "%1.OBJECT_KOD = %3 AND ")
               .arg(QLatin1String(alias))
               .arg(classId)
               .arg(QLatin1String(column)) +
           CurrentVersionSql(alias) + u')';
}

// The same idea for a lookup table with its own code and name columns. The validity interval is
// half-open: a row ending on the report date no longer counts and one starting that day does, so
// adjoining rows do not both match. The subquery uses alias X, so the column passed in must be
// qualified with another one.
QString named(const char* table, const char* code, const char* name, const char* column)
{
    return QStringLiteral("(SELECT MAX(X.%3) FROM IPI0.%1 X WHERE X.%2 = %4 AND X.DATE_ND <= :CURR_DATE AND "
                          "X.DATE_KD > :CURR_DATE)")
        .arg(QLatin1String(table), QLatin1String(code), QLatin1String(name), QLatin1String(column));
}

// The row of a structure version's passport table (alias `a` of IPI0.`table`) that the
// heading reads: the version's row valid at the date, else its last one (a version no
// longer current, or not yet).
QString versionRow(const char* a, const char* table)
{
    // Inserted twice through %3, so that the row valid at the date and the fallback row are sought
    // within the same version. With rows starting in 2010 and 2015, both ended by the report date,
    // the first MAX is NULL and COALESCE takes 2015. With no rows at all the comparison is not
    // true, and the outer join leaves the passport columns NULL.
    const QString sameVersion = QStringLiteral("X.I_ZUVO = Z.I_ZUVO AND X.H_I_ZUVO = Z.H_I_ZUVO");
    return QStringLiteral("%1.I_ZUVO = Z.I_ZUVO AND %1.H_I_ZUVO = Z.H_I_ZUVO AND %1.DATE_ND = COALESCE((SELECT "
                          "MAX(X.DATE_ND) FROM IPI0.%2 X WHERE %3 AND X.DATE_ND <= :CURR_DATE AND X.DATE_KD > "
                          ":CURR_DATE), (SELECT MAX(X.DATE_ND) FROM IPI0.%2 X WHERE %3))")
        .arg(QLatin1String(a), QLatin1String(table), sameVersion);
}

// The heading of a structure version: its place, kind, scheme and section. The version
// requested, current or not: a version no longer current is reported with its own data.
// `selection`: of every bridge version of the selection at once, else of :I_ZUVO and
// :H_I_ZUVO.
QString headingSql(bool selection = false)
{
    // Both forms keep the alias Z for the version row, because the joins and versionRow refer to
    // it by that name. The selection form has no structure parameters to bind.
    const QString versions = selection ? QStringLiteral("TEMPO.IL_JULY IL INNER JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = "
                                                        "IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO)")
                                       : QStringLiteral("IPI0.I_ZUVO Z");
    // The limit on C_ZUVO stands in both forms, so a structure that is not a bridge yields no
    // heading whichever way it is read, and hence no sheet.
    const QString which = selection ? QStringLiteral(" WHERE Z.C_ZUVO <= 100")
                                    : QStringLiteral(" WHERE Z.I_ZUVO = :I_ZUVO AND Z.H_I_ZUVO = :H_I_ZUVO AND "
                                                     "Z.C_ZUVO <= 100");
    // The scheme comes from the first of the three passport tables that has one. The conditions on
    // the left-joined tables must stay in their ON clauses: moved to WHERE, they would drop a
    // bridge that lacks such a row instead of leaving its columns NULL. headingOf finds the
    // columns by name, so their aliases matter more than their order.
    return QStringLiteral("SELECT Z.I_ZUVO, Z.N_ZUVO, SZ.N_ZUVO AS ZUVO, Z.PUT, Z.KM, Z.PKT, Z.M, COALESCE(G.CHEMA, "
                          "PE.CHEMA, AD.CXEMA) AS CHEMA, Z.T_PR, Z.H_I_ZUVO, COALESCE(UO.NAME, UP.NAME) AS UP_NAME, 0 "
                          "AS BAL, 0 AS BAL_SOD FROM ") +
           versions + QStringLiteral(" INNER JOIN IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
           CurrentVersionSql("SZ") + QStringLiteral(") LEFT OUTER JOIN IPI0.I_GDP G ON (") + versionRow("G", "I_GDP") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_PEM PE ON (") + versionRow("PE", "I_PEM") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_ADP AD ON (") + versionRow("AD", "I_ADP") +
           QStringLiteral(
               ") LEFT OUTER JOIN IPI0.UP_OTHER UO ON (UO.DOR_KOD = Z.DOR_KOD AND UO.UP_ID = Z.SPCSTANP_KOD) "
               "LEFT OUTER JOIN IC00.H_UP UP ON (UP.UP_ID = Z.UP_ID AND UP.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("UP") + u')' + which;
}

// The spans: railway, pedestrian and road ones (a road span runs on top: its level is
// the constant "поверху"), of one structure or of the selection's (ReportStructuresSql),
// by structure, number and the texts shown.
QString spansSql(bool selection)
{
    // A correlated subquery for the track of a railway span. It prefers the name from GL, then the
    // one from ST, then a text joined from N and K. MAX reduces several track rows of a span to a
    // single text, the greatest in string order.
    const QString track =
        QStringLiteral("(SELECT MAX(COALESCE(GL.NOM, ST.NOM, ST.N || '-' || ST.K)) FROM IPI0.I_PUT_ZUVO PZ LEFT OUTER "
                       "JOIN IC01.PH_PUTGL GL ON (GL.PUTGL_ID = PZ.PUTGL_ID AND ") +
        CurrentVersionSql("GL") +
        QStringLiteral(") LEFT OUTER JOIN ICP0.H_PUTST ST ON (ST.PUTST_ID = PZ.PUTST_ID AND ") +
        CurrentVersionSql("ST") +
        QStringLiteral(") WHERE PZ.I_ZUVO = P.I_ZUVO AND PZ.H_I_ZUVO = P.H_I_ZUVO AND PZ.N_DET = P.N_DET AND ") +
        CurrentVersionSql("PZ") + u')';
    // Three branches joined by UNION, so their columns must agree in number, order and type; the
    // names read later come from the first branch. ORDER BY counts positions: 11 is I_ZUVO and 1
    // is N_DET, so a column inserted in the middle shifts the sorting. UNION also merges rows
    // equal in all eleven columns. The pedestrian and road branches put '-' where the track would
    // be.
    return QStringLiteral("SELECT P.N_DET, ") + named("S_SISTPS", "C_SISTPS", "N_SISTPS", "P.C_SISTPS") +
           QStringLiteral(" AS N_SISTPS, ") + dictionary("D1", "P.C_NESK", 1429) + QStringLiteral(" AS N_NESK, ") +
           dictionary("D2", "P.C_MT_PS", 1420) + QStringLiteral(" AS N_MT_PS, ") +
           named("S_U_EZD", "C_U_EZD", "N_U_EZD", "P.C_U_EZD") + QStringLiteral(" AS N_U_EZD, ") +
           dictionary("D3", "P.C_R_NAGR", 1436) + QStringLiteral(" AS N_R_NAGR, P.DLINA_P, ") +
           named("S_TIP_MP", "C_TIP_MP", "N_TIP_MP", "P.C_TIP_MP") + QStringLiteral(" AS N_TIP_MP, P.DATA_UST, ") +
           track + QStringLiteral(" AS NOM, P.I_ZUVO FROM IPI0.I_PS P WHERE ") + ReportStructuresSql("P", selection) +
           QStringLiteral(" AND ") + CurrentVersionSql("P") + QStringLiteral(" UNION SELECT P.N_DET, ") +
           named("S_SISTPS", "C_SISTPS", "N_SISTPS", "P.C_SISTPS") + QStringLiteral(", ") +
           dictionary("D1", "P.C_NESK", 1429) + QStringLiteral(", ") + dictionary("D2", "P.C_MT_PS", 1420) +
           QStringLiteral(", ") + named("S_U_EZD", "C_U_EZD", "N_U_EZD", "P.C_U_EZD") + QStringLiteral(", ") +
           dictionary("D3", "P.C_NAGR", 1428) + QStringLiteral(", P.DLINA_P, ") + dictionary("D4", "P.C_MAT_N", 1423) +
           QStringLiteral(", P.DATA_UST, '-', P.I_ZUVO FROM IPI0.I_PEPS P WHERE ") +
           ReportStructuresSql("P", selection) + QStringLiteral(" AND ") + CurrentVersionSql("P") +
           QStringLiteral(" UNION SELECT P.N_DET, ") + named("S_SISTPS", "C_SISTPS", "N_SISTPS", "P.C_SISTPS") +
           QStringLiteral(", ") + dictionary("D1", "P.C_NESK", 1429) + QStringLiteral(", ") +
           dictionary("D2", "P.C_MT_PS", 1420) + QStringLiteral(", 'поверху', ") +
           named("S_RNNM", "C_RNNM", "N_RNNM", "P.C_RNNM") + QStringLiteral(", P.DLINA_P, ") +
           named("S_TYPPRCH", "C_TYPPRCH", "N_TYPPRCH", "P.C_TYPPRCH") +
           QStringLiteral(", P.DATA_UST, '-', P.I_ZUVO FROM IPI0.I_ADPS P WHERE ") +
           ReportStructuresSql("P", selection) + QStringLiteral(" AND ") + CurrentVersionSql("P") +
           QStringLiteral(" ORDER BY 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
}

// The piers: their material (a railway pier's of its masonry, else of its posts; a
// pedestrian or road pier's its own), the year built; of one structure or of the
// selection's, by structure, number, material and year. The register keeps no base nor
// soil of a pier.
QString piersSql(bool selection)
{
    // The typed NULLs hold the places of N_OSNOV and N_GRUNT, which keeps GODP in position 6 for
    // the ORDER BY and lets the sheet code ask for N_GRUNT by name without an exception. UNION ALL
    // keeps equal rows, so two piers with the same data both appear.
    return QStringLiteral("SELECT O.I_ZUVO, O.N_DET, COALESCE(") + dictionary("D1", "M.C_MAT_T", 1420) +
           QStringLiteral(", ") + dictionary("D2", "S.C_MAT_ST", 1420) +
           QStringLiteral(") AS N_MAT_T, CAST(NULL AS VARCHAR(100)) AS N_OSNOV, CAST(NULL AS VARCHAR(100)) AS N_GRUNT, "
                          "O.GODP FROM IPI0.I_OP O LEFT OUTER JOIN IPI0.I_OP_M M ON (M.I_ZUVO = O.I_ZUVO AND "
                          "M.H_I_ZUVO = O.H_I_ZUVO AND M.N_DET = O.N_DET AND ") +
           CurrentVersionSql("M") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_OP_S S ON (S.I_ZUVO = O.I_ZUVO AND S.H_I_ZUVO = O.H_I_ZUVO AND "
                          "S.N_DET = O.N_DET AND ") +
           CurrentVersionSql("S") + QStringLiteral(") WHERE ") + ReportStructuresSql("O", selection) +
           QStringLiteral(" AND ") + CurrentVersionSql("O") + QStringLiteral(" UNION ALL SELECT O.I_ZUVO, O.N_DET, ") +
           dictionary("D1", "O.C_MAT_T", 1420) +
           QStringLiteral(
               ", CAST(NULL AS VARCHAR(100)), CAST(NULL AS VARCHAR(100)), O.GODP FROM IPI0.I_PEOP O WHERE ") +
           ReportStructuresSql("O", selection) + QStringLiteral(" AND ") + CurrentVersionSql("O") +
           QStringLiteral(" UNION ALL SELECT O.I_ZUVO, O.N_DET, ") + dictionary("D1", "O.C_MAT_T", 1420) +
           QStringLiteral(
               ", CAST(NULL AS VARCHAR(100)), CAST(NULL AS VARCHAR(100)), O.GODP FROM IPI0.I_ADOP O WHERE ") +
           ReportStructuresSql("O", selection) + QStringLiteral(" AND ") + CurrentVersionSql("O") +
           QStringLiteral(" ORDER BY 1, 2, 3, 6");
}

// The approaches of a pedestrian bridge: their construction, material, lengths and deck;
// of one structure or of the selection's, by structure, number and their rows' keys.
QString approachesSql(bool selection)
{
    // The version key is used for sorting but not selected. ReadSelectionPart therefore finds no
    // H_I_ZUVO field and groups these rows by structure alone, which is what partRows expects of
    // this part.
    return QStringLiteral("SELECT SX.N_DET, ") + named("S_KONS_SX", "C_KONS_SX", "N_KONS_SX", "SX.C_KONS_SX") +
           QStringLiteral(" AS N_KONS_SX, ") + dictionary("D1", "SX.C_MT_PS", 1420) +
           QStringLiteral(" AS N_MT_PS, SX.DL_KS, SX.DL_PR, ") + dictionary("D2", "SX.C_MAT_N", 1423) +
           QStringLiteral(" AS N_MAT_N, SX.I_ZUVO FROM IPI0.I_PESXK SX WHERE ") + ReportStructuresSql("SX", selection) +
           QStringLiteral(" AND ") + CurrentVersionSql("SX") +
           QStringLiteral(" ORDER BY SX.I_ZUVO, SX.N_DET, SX.H_I_ZUVO, SX.DATE_ND");
}

// The open defects of a structure version, one row per step; of one version (:I_ZUVO,
// :H_I_ZUVO) or of every version of the selection, by version, then by element, track
// and defect.
QString defectsSql(bool selection)
{
    // Over the whole selection the latest rows are written as PostgreSQL estimates them
    // best (ReportLatestRowsEstimatedSql): the same rows.
    const QString which =
        selection ? QStringLiteral("EXISTS (SELECT 1 FROM TEMPO.IL_JULY IL WHERE IL.I_ZUVO = DEF.I_ZUVO AND "
                                   "IL.H_I_ZUVO = DEF.H_I_ZUVO)")
                  : QStringLiteral("DEF.I_ZUVO = :I_ZUVO AND DEF.H_I_ZUVO = :H_I_ZUVO");
    // The condition is placed as text among the others in WHERE, after the date limits. Both
    // variants must select the same rows, or a sheet would depend on whether its data came from
    // the selection or from a read of its own.
    const QString latest = selection ? ReportLatestRowsEstimatedSql(ReportSteps::LatestOfDefect)
                                     : ReportLatestRowsSql(ReportSteps::LatestOfDefect);
    // The sort order is a contract with buildStructureSheet, which detects groups by comparing
    // neighbouring rows. Positions 21 and 22 are the version, 16, 2 and 17 are EL2, N_EL and
    // ID_PUT, which make a group, then 15, 4 and 3 bring the rows of one defect together, and 19
    // orders its steps. A defect is open when found by the report date and either not repaired or
    // repaired after it; a repair dated that very day closes it.
    return QStringLiteral(
               "SELECT DEF.C_ELEM, DEF.N_EL, DEF.I_DEF, SD.N_DEF, SQ.N_QUAL, SS.N_STEPR, DEF.MESTO, T.VAL, ") +
           ReportCategorySql("KAT") +
           QStringLiteral(" AS KAT, DEF.PRZ, DEF.D_OBNAR, DEF.D_VYP, DEF.D_REM, RAZ.N_RAZ, SE.N_ELEM, EL2.N_ELEM AS "
                          "EL2, DEF.N_PUT AS ID_PUT, ") +
           ReportCategorySql("KAT_1991") +
           QStringLiteral(" AS KAT_1991, T.N AS STEP_N, Q.N AS QUAL_N, DEF.I_ZUVO, DEF.H_I_ZUVO FROM IPI0.I_DEF DEF ") +
           ReportDefectJoinsSql() + QStringLiteral(" WHERE ") + which +
           QStringLiteral(" AND DEF.D_OBNAR <= :CURR_DATE AND (DEF.D_REM > :CURR_DATE OR DEF.D_REM IS NULL) AND ") +
           latest + QStringLiteral(" ORDER BY 21, 22, 16, 2, 17, 15, 4, 3, 19, 20");
}

// The statement of a part of a sheet: of one structure (version), or of every one of the
// selection. Each names the structure I_ZUVO (and the defects' their version H_I_ZUVO).
QString partSql(TReport1DataModule::Part part, bool selection)
{
    using Part = TReport1DataModule::Part;
    switch (part) {
    case Part::Tracks: return ReportTrackSql(selection);
    case Part::Spans: return spansSql(selection);
    case Part::Piers: return piersSql(selection);
    case Part::Approaches: return approachesSql(selection);
    case Part::Defects: return defectsSql(selection);
    }
    // Reached for a value outside the enumeration. Leaving out a default branch lets compilers
    // that check switches report a newly added part that has no statement.
    return QString();
}

// The names are taken in field order, the same order rowOf uses for values, so an index found here
// is valid in the rows read from the same query.
QStringList columnsOf(Query& q)
{
    QStringList columns;
    for (int i = 0; i < q.fieldCount(); ++i)
        columns << q.field(i).fieldName();
    return columns;
}

// Gathers the current record into a vector of its own, so that rows can be kept after the query
// has moved on or been closed.
std::vector<Variant> rowOf(Query& q)
{
    std::vector<Variant> row;
    row.reserve(size_t(q.fieldCount()));
    for (int i = 0; i < q.fieldCount(); ++i)
        row.push_back(q.field(i).value());
    return row;
}

TXLBorder thin()
{
    return MakeXLBorder(clBlack, 1);
}

// Writes a template cell with the common format: Times New Roman, size 9, centred vertically,
// wrapped. It sets font and layout anew, so changes such as bold, size 12 or clipping have to
// follow the call, which is why the cell is returned. An empty value still leaves a formatted cell
// to be filled later.
TXLCell* put(TXLSheet& sheet, int col, int row, const QString& value, int cols = 1, bool framed = false,
             THorzAlign align = haCenter)
{
    TXLCell* cell = sheet.GetCell(col, row);
    if (cols > 1)
        cell->SetWidth(cols);
    cell->SetLayout(TXLLayout{align, vaCenter, 0, wmWrapWords});
    cell->GetFont().SetName(kTimes);
    cell->GetFont().SetSize(9);
    cell->SetValue(Variant(value));
    if (framed)
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            cell->SetBorder(side, thin());
    return cell;
}

// A one-line text: clipped, not wrapped.
TXLCell* oneLine(TXLCell* cell)
{
    // The layout is set as a whole, so the other three settings are read back and passed on;
    // otherwise a left-aligned text would lose its alignment.
    const TXLLayout l = cell->GetLayout();
    cell->SetLayout(TXLLayout{l.HorzAlign, l.VertAlign, l.Indent, wmClip});
    return cell;
}

// The requested width counts from seven columns up, smaller ones being raised to six: a heading
// asked for with 2 columns gets 6, one asked for with 7 keeps 7.
void heading(TXLSheet& sheet, int col, int row, const char* value, int cols)
{
    // The workbook wraps every text: a heading spans room for its one line.
    TXLCell* cell = oneLine(put(sheet, col, row, QString::fromUtf8(value), std::max(cols, 6), false, haLeft));
    cell->GetFont().SetStyle(TFontStyles{fsBold});
}

// A framed row of cells spanning the given columns.
void line(TXLSheet& sheet, int row, std::initializer_list<std::pair<int, int>> spans)
{
    // These empty framed rows are the patterns for data rows. The sheet copies one, fills it, and
    // newLine repeats its format below for the next record.
    for (const auto& [col, cols] : spans)
        put(sheet, col, row, QString(), cols, true);
}

void headers(TXLSheet& sheet, int row, std::initializer_list<std::tuple<int, int, const char*>> cells)
{
    for (const auto& [col, cols, value] : cells)
        put(sheet, col, row, QString::fromUtf8(value), cols, true);
}

// Lays out the template that the sheets are copied from. Its rows form fixed blocks: 0 to 15 for
// the title and spans, 16 to 19 for piers, 20 to 23 for defects, 24 to 28 for totals and 30 to 33
// for approaches. buildStructureSheet uses these numbers as literals, so a row added or moved here
// must be matched there, including the steps that take it to the last row of a block.
void buildTemplate(TXLSheet& sheet)
{
    sheet.ClearSections();
    sheet.Name = QStringLiteral("SheetReportTemplate");
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, 14);
    sheet.SetCount(1, 35);
    sheet.SetDefSize(0, 60);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    const int widths[14] = {5, 34, 40, 60, 60, 55, 55, 72, 50, 45, 55, 55, 55, 5};
    for (int c = 0; c < 14; ++c)
        sheet.SetSize(c, 0, widths[c]);
    oneLine(put(sheet, 10, 0, QStringLiteral("Утверждаю"), 3, false, haLeft));
    oneLine(put(sheet, 10, 1, QStringLiteral("Зам. начальника Службы пути"), 3, false, haLeft));
    oneLine(put(sheet, 10, 2, QStringLiteral("\"____\" ______________ 200  г."), 3, false, haLeft));
    TXLCell* title = oneLine(put(sheet, 7, 3, textOf(ActText::ReportTitle)));
    title->GetFont().SetSize(12);
    title->GetFont().SetStyle(TFontStyles{fsBold});
    // Left empty on purpose: the bold title line at row 4 is composed for each bridge from its
    // track, place and direction, as is the description at row 11.
    put(sheet, 1, 4, QString(), 12)->GetFont().SetStyle(TFontStyles{fsBold});
    put(sheet, 1, 5, QStringLiteral("произведенном \"____\" ______________ 200  г. сотрудниками "), 7, false, haLeft);
    put(sheet, 1, 6, QString(), 12);
    put(sheet, 1, 7, QString(), 12);
    heading(sheet, 1, 8, "ЦЕЛЬ ОБСЛЕДОВАНИЯ:", 4);
    put(sheet, 1, 9,
        QStringLiteral(
            "1. Оценить состояние и содержание моста, выявить имеющиеся дефекты и недостатки в содержании.") +
            QString(17, u' ') +
            QStringLiteral("2. Наметить необходимые мероприятия по обеспечению безопасности движения поездов и  "
                           "работы сооружения в исправном состоянии."),
        10, false, haLeft);
    // Has to come after the put calls above, which set size 9 on these cells.
    for (int r = 0; r <= 2; ++r)
        sheet.GetCell(10, r)->GetFont().SetSize(8);
    sheet.SetSize(3, 1, 22);
    sheet.SetSize(4, 1, 32);
    sheet.SetSize(5, 1, 30);
    sheet.SetSize(9, 1, 64);
    heading(sheet, 1, 10, "ХАРАКТЕРИСТИКА СООРУЖЕНИЯ", 7);
    put(sheet, 1, 11, QString(), 7, false, haLeft);
    heading(sheet, 1, 12, "Пролетные строения", 3);
    headers(sheet, 13,
            {{1, 2, "Номер"},
             {3, 2, "Конструкция"},
             {5, 2, "Материал"},
             {7, 1, "Уровень езды"},
             {8, 1, "Нагрузка"},
             {9, 1, "Lp"},
             {10, 2, "Мостовое полотно"},
             {12, 1, "Установлен"}});
    // These headings have no second level, so they stretch over rows 13 and 14. Column 1 is left
    // out because its heading is split beneath into two narrower ones.
    for (int c : {3, 5, 7, 8, 9, 10, 12})
        sheet.GetCell(c, 13)->SetHeight(2);
    headers(sheet, 14, {{1, 1, "ПС"}, {2, 1, "пути"}});
    sheet.SetSize(13, 1, 20);
    line(sheet, 15, {{1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 1}, {8, 1}, {9, 1}, {10, 2}, {12, 1}});
    heading(sheet, 1, 17, "Опоры", 2);
    headers(sheet, 18, {{1, 1, "№"}, {2, 4, "Материал"}, {6, 4, "Основание"}, {10, 3, "Год постройки"}});
    line(sheet, 19, {{1, 1}, {2, 4}, {6, 4}, {10, 3}});
    heading(sheet, 1, 21, "РЕЗУЛЬТАТЫ ОСМОТРА", 4);
    headers(sheet, 22,
            {{1, 4, "Тип дефекта"},
             {5, 1, "Категория"},
             {6, 2, "Местоположение"},
             {8, 2, "Численное значение"},
             {10, 3, "Мероприятия по ремонту"}});
    sheet.SetSize(22, 1, 30);
    line(sheet, 23, {{1, 4}, {5, 1}, {6, 2}, {8, 2}, {10, 3}});
    // The pattern row was just made with centred cells. The text columns are turned to the left
    // here, and the defect rows take that over when the format is copied down.
    for (int c : {1, 6, 8, 10})
        sheet.GetCell(c, 23)->SetHorzAlign(haLeft);
    heading(sheet, 1, 25, "Итого дефектов по сооружению", 4);
    headers(sheet, 26,
            {{1, 3, "Первая категория"},
             {4, 2, "Вторая категория"},
             {6, 2, "Третья категория"},
             {8, 2, "Кпр, сост"},
             {10, 1, "Кпр, сод"}});
    sheet.SetSize(26, 1, 30);
    sheet.SetSize(27, 1, 20);
    // The two coefficients have no split into condition and upkeep, so their headings cover row 27
    // too, which the next call leaves unfilled in columns 8 to 10.
    sheet.GetCell(8, 26)->SetHeight(2);
    sheet.GetCell(10, 26)->SetHeight(2);
    headers(sheet, 27,
            {{1, 2, "состоян."},
             {3, 1, "содержан."},
             {4, 1, "состоян."},
             {5, 1, "содержан."},
             {6, 1, "состоян."},
             {7, 1, "содержан."}});
    line(sheet, 28, {{1, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 1}});
    // Starts the approaches block. It stands last in the template because it is optional; on the
    // sheet it goes between the piers and the defects.
    put(sheet, 1, 30, QString(), 2);
    heading(sheet, 1, 31, "Сходы", 2);
    headers(sheet, 32,
            {{1, 1, "№"},
             {2, 3, "Конструкция"},
             {5, 2, "Материал"},
             {7, 1, "Длина по   косоуру, м"},
             {8, 1, "Длина по проекции, м"},
             {9, 4, "Настил"}});
    sheet.SetSize(32, 1, 30);
    line(sheet, 33, {{1, 1}, {2, 3}, {5, 2}, {7, 1}, {8, 1}, {9, 4}});
}

}  // namespace report1

using namespace report1;

// The template is built once per module. Sheets copy from it and do not write to it, so it serves
// any number of structures.
TReport1DataModule::TReport1DataModule(const DocumentContext& context) : TDocumentModule(context)
{
    buildTemplate(SheetReportTemplate);
}

TReport1DataModule::~TReport1DataModule() = default;

void TReport1DataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(94, 1, -1, kPortrait);
    StorePageSetup(docData, false, false);
}

bool TReport1DataModule::BeginBuild(const Variant& params)
{
    // Rows of I_ZUVO and H_I_ZUVO; anything else is refused. No rows go on to the
    // selection, which has no current data then: the answer every kind gives to an empty
    // selection.
    return params.isArray() && params.dimCount() == 2;
}

// Prepares a statement in the way shared by the report's reads and returns it unopened. Callers
// bind the structure keys where the statement has them and then open it; none of them binds
// :CURR_DATE.
std::unique_ptr<Query> TReport1DataModule::query(const QString& sql)
{
    QStringList lines{ReportSql(sql, Context().guide1991)};
    PrepareSql(lines);
    auto q = std::make_unique<Query>(Database());
    HookQuery(*q);
    q->setSql(lines);
    return q;
}

// Must run before anything is read or laid out: it empties old selections and fixes the category
// scheme, whose field later names the defect column to read and whose year goes to the assessment.
void TReport1DataModule::prepareReport()
{
    ClearAllSelections();
    Scheme = ChooseReportCategoryScheme(*this, Context().guide1991);
}

// The order of steps matters. The selection is filled before the works, the assessment and the
// part rows are read, because those statements work over it. Sheets are then built in request
// order, and a request that gives no sheet at all ends in an exception, not in an empty document.
bool TReport1DataModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    prepareReport();
    FillUserSelection(params);
    SetProgress(15);
    // Columns are read by position, so this depends on the column order of ReportWorksSql: 0 and 1
    // are the structure and the defect, 2, 4 and 3 fill the work. Works of one defect collect in
    // one list, in the order the query returns them.
    auto works = query(ReportWorksSql());
    works->open();
    for (; !works->eof(); works->next())
        works_[{works->field(0).value().toInt(), works->field(1).value().toInt()}].push_back(
            ReportWork{text(works->field(2).value()), text(works->field(4).value()), works->field(3).value()});
    works->close();
    assessment_ = ModuleAssessment(*this, Context().guide1991);
    // The selection's defect rows and part counts in two statements, assessed in memory.
    assessment_->LoadSelection(UserID, Modifier, CurrentDate);
    readSelection(params);
    // The array's own bounds are used, as the request need not start at 0 or 1. Within a row the
    // structure id comes first and its version key next.
    const int low = params.lowBound(), high = params.highBound();
    int sheets = 0;
    for (int i = low; i <= high; ++i) {
        const Variant id = params.at(i, params.lowBound(2));
        const Variant key = params.at(i, params.lowBound(2) + 1);
        // A row without an id is passed over before any lookup, yet still counts towards the
        // progress below. documentName_ is set by a successful build, so the record can be
        // appended only after it.
        if (!id.isClear() && buildStructureSheet(id.toInt(), key)) {
            AppendSheetRecord(docData, documentName_, *sheet_);
            ++sheets;
        }
        sheet_.reset();
        // The share of the structures done (one structure alone is all of it).
        SetProgress(15 + int(Round(double(i - low + 1) / double(high - low + 1) * 85)));
    }
    // Structures of the register but no bridges among them: the client is told why there
    // is no sheet, as it is told of a selection without current data.
    if (sheets == 0)
        throw ENoActualDataError(textOf(ActText::NoBridges));
    return true;
}

// Drops the rows held for this build, which may be large, and the selection behind them. Resetting
// selectionRead_ together with the maps matters: left true, it would send later lookups to empty
// maps, and structures would seem to have no data.
void TReport1DataModule::FinishBuild(TDocRecordSet&, bool)
{
    sheet_.reset();
    works_.clear();
    headings_.clear();
    parts_.clear();
    ownRead_.clear();
    selectionRead_ = false;
    ClearSelection();
}

// Finds a value by column name, ignoring case, since databases differ in the case of the names
// they return. An unknown name throws, so a misspelled column does not pass for a missing value.
// The row index must be below rows.size().
Variant TReport1DataModule::PartRows::value(size_t row, const char* column) const
{
    const QLatin1String name(column);
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return rows[row][size_t(i)];
    throw std::out_of_range("no column " + std::string(column));
}

// Reads a part for one structure, used when the selection's rows cannot serve it. The version key
// is bound only if the statement has such a parameter: the defects statement does, while others
// may be content with the structure id.
TReport1DataModule::PartRows TReport1DataModule::ReadPart(Part part, int zuvo, const Variant& key)
{
    auto q = query(partSql(part, false));
    q->paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvo));
    if (q->findParam(QStringLiteral("H_I_ZUVO")))
        q->paramByName(QStringLiteral("H_I_ZUVO")).setValue(key);
    q->open();
    PartRows rows;
    rows.columns = columnsOf(*q);
    for (; !q->eof(); q->next())
        rows.rows.push_back(rowOf(*q));
    q->close();
    return rows;
}

// Reads a part for the whole selection in one pass and splits it by structure. Rows keep the
// query's order within their group, which the defect layout relies on. A structure without rows
// gets no entry.
std::map<TReport1DataModule::VersionKey, TReport1DataModule::PartRows> TReport1DataModule::ReadSelectionPart(Part part)
{
    auto q = query(partSql(part, true));
    q->open();
    const QStringList columns = columnsOf(*q);
    Field& id = q->fieldByName(QStringLiteral("I_ZUVO"));
    // Null when the statement does not select the version. The key then has empty bytes in its
    // second half, and partRows must build its lookup key in the same way.
    Field* version = q->findField(QStringLiteral("H_I_ZUVO"));
    std::map<VersionKey, PartRows> out;
    for (; !q->eof(); q->next()) {
        PartRows& rows = out[{id.asInteger(), version ? version->asBytes() : QByteArray()}];
        // The column names are stored with the group when its first row arrives, so that value()
        // works on a group by itself.
        if (rows.columns.isEmpty())
            rows.columns = columns;
        rows.rows.push_back(rowOf(*q));
    }
    q->close();
    return out;
}

void TReport1DataModule::readSelection(const Variant& params)
{
    headings_.clear();
    parts_.clear();
    // Stays false until everything has been read. If a statement fails halfway, or the request is
    // not laid out as the selection needs, structures fall back to reads of their own instead of
    // using half-filled maps.
    selectionRead_ = false;
    // The selection holds the request's first two columns from 1 on: its rows are those
    // the sheets are asked for only when the request's columns start there too.
    if (params.lowBound(2) != 1)
        return;
    auto q = query(report1::headingSql(true));
    q->open();
    // emplace keeps the first row if joins return a version more than once, just as the single
    // read in heading() takes only its first row.
    for (; !q->eof(); q->next())
        headings_.emplace(std::make_pair(q->fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
                                         q->fieldByName(QStringLiteral("H_I_ZUVO")).asBytes()),
                          headingOf(*q));
    q->close();
    // With the headings this makes six statements however many structures are asked for. Read one
    // at a time, 100 structures would need 600.
    for (Part part : {Part::Tracks, Part::Spans, Part::Piers, Part::Approaches, Part::Defects})
        parts_[part] = ReadSelectionPart(part);
    selectionRead_ = true;
}

// A version key is a non-empty byte array. A row with a missing key cannot be found in the maps by
// version, so it is sent to a read of its own.
bool TReport1DataModule::inSelection(const Variant& key) const
{
    return selectionRead_ && key.isArray() && key.elementCount() > 0;
}

// Returns the rows of a part from the selection or, failing that, from a fresh read. The fresh
// read is kept in a slot per part, so the reference stays good until the same part is read again;
// buildStructureSheet holds several parts at once and depends on this.
const TReport1DataModule::PartRows& TReport1DataModule::partRows(Part part, int zuvo, const Variant& key)
{
    if (!inSelection(key))
        return ownRead_[part] = ReadPart(part, zuvo, key);
    // Stands for a structure that has no rows in this part, an ordinary case. It has no columns
    // either, so callers must check the row count before asking for a value.
    static const PartRows none;
    const std::map<VersionKey, PartRows>& read = parts_[part];
    // Defects are the one part keyed by version. The rest use empty bytes, matching
    // ReadSelectionPart; selecting H_I_ZUVO in another part's statement would make its lookups
    // here miss.
    const auto found = read.find({zuvo, part == Part::Defects ? key.toBytes() : QByteArray()});
    return found == read.end() ? none : found->second;
}

// An empty result means that the structure gets no sheet. A version absent from the loaded
// headings is not looked up again, because the selection read already applied the same bridge
// condition.
std::optional<TReport1DataModule::Heading> TReport1DataModule::heading(int zuvo, const Variant& key)
{
    if (inSelection(key)) {
        const auto found = headings_.find({zuvo, key.toBytes()});
        if (found == headings_.end())
            return std::nullopt;
        return found->second;
    }
    auto head = query(report1::headingSql());
    head->paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvo));
    head->paramByName(QStringLiteral("H_I_ZUVO")).setValue(key);
    head->open();
    if (head->eof())
        return std::nullopt;
    return headingOf(*head);
}

// Expects the query to stand on a row. The texts are passed by position, so their order here must
// follow the order of the members of Heading.
TReport1DataModule::Heading TReport1DataModule::headingOf(Query& q)
{
    auto f = [&q](const char* name) { return report1::text(q.fieldByName(QLatin1String(name)).value()); };
    return Heading{f("N_ZUVO"), f("ZUVO"), f("PUT"), f("KM"), f("PKT"), f("M"), f("CHEMA"), f("T_PR"), f("UP_NAME")};
}

// Repeats the format of the row above, without its values, so row must be at least 1. It steps by
// merged cells rather than by columns.
void TReport1DataModule::copyRowFormat(int row)
{
    for (int c = 1; c <= kLastColumn;) {
        TXLCell* above = sheet_->GetCell(c, row - 1);
        // Right is the first column after the cell: for a cell at column 3 spanning two columns it
        // is 5, so the width is 2 and the walk goes on at 5. The lower limit of 1 keeps the loop
        // moving.
        const int width = std::max(1, above->GetSheetRect().Right - c);
        TXLCell* cell = sheet_->GetCell(c, row);
        cell->SetLayout(above->GetLayout());
        for (TXLSide side : {sRight, sLeft, sBottom, sTop})
            cell->SetBorder(side, above->GetBorder(side));
        cell->GetFont().SetSize(above->GetFont().GetSize());
        cell->GetFont().SetStyle(above->GetFont().GetStyle());
        if (width > 1)
            cell->SetWidth(width);
        c += width;
    }
}

// Moves the caller's row down and prepares it in the format of the one just left, growing the
// sheet if needed. As it is called after a record is filled, a blank row remains below the last
// one, and the next template block is copied over it.
void TReport1DataModule::newLine(int& row)
{
    ++row;
    if (sheet_->RowCount() <= row)
        sheet_->SetCount(1, row + 1);
    copyRowFormat(row);
}

// Copies an inclusive range of template rows so that fromRow lands on destRow. Copying 16 to 19 to
// row 20 fills rows 20 to 23. The destination grows as required, since long lists push the later
// blocks beyond the template's height.
void TReport1DataModule::copyTemplateRows(int fromRow, int lastRow, int destRow)
{
    for (int r = fromRow; r <= lastRow; ++r) {
        const int d = destRow + r - fromRow;
        if (sheet_->RowCount() <= d)
            sheet_->SetCount(1, d + 1);
        for (int c = 0; c <= kLastColumn;) {
            TXLCell* source = SheetReportTemplate.GetCell(c, r);
            const TXLRect area = source->GetSheetRect();
            TXLCell* dest = sheet_->GetCell(c, d);
            CopyCellFormat(*source, *dest);
            // The text is taken only at the top left corner of a merged cell. A heading two rows
            // high, such as those of row 13, is met again in row 14 and would otherwise be written
            // a second time.
            if (area.Top == r && area.Left == c)
                dest->SetValue(source->GetValue());
            c = std::max(c + 1, int(area.Right));
        }
    }
}

// Adds a piece to a text already in the cell. An empty value drops its prefix and suffix too, so a
// missing number leaves no stray words or units. The order of calls sets the order of the text.
void TReport1DataModule::appendCellText(const QString& prefix, const QString& value, const QString& suffix, int col,
                                        int row)
{
    if (value.isEmpty())
        return;
    TXLCell* cell = sheet_->GetCell(col, row);
    cell->SetValue(Variant(cell->GetDisplayText() + prefix + value + suffix));
}

// Lays out one bridge from top to bottom, with row as a running cursor that rests on the next row
// to fill. Blocks are copied as they are reached, because their position depends on the number of
// records above. Returns false before a sheet is created if there is no heading.
bool TReport1DataModule::buildStructureSheet(int zuvo, const Variant& key)
{
    // A structure of the request that is not a bridge (kind code above 100), or a version
    // the register does not hold, gets no sheet.
    const std::optional<Heading> h = heading(zuvo, key);
    if (!h)
        return false;
    sheet_ = std::make_unique<TXLSheet>();
    sheet_->SetTitleCount(0, 1);
    sheet_->SetTitleCount(1, 1);
    sheet_->SetCount(0, SheetReportTemplate.ColCount());
    sheet_->SetCount(1, SheetReportTemplate.RowCount());
    sheet_->PrintGridLines = false;
    for (int c = 0; c < SheetReportTemplate.ColCount(); ++c)
        sheet_->SetSize(c, 0, SheetReportTemplate.GetSize(c, 0));
    copyTemplateRows(0, 15, 0);

    sheet_->GetCell(1, 4)->SetValue(Variant(QStringLiteral("об осмотре моста")));
    // With track 2, km 12, pkt 3 and m 45 and the other fields empty, the title becomes "об
    // осмотре моста пути № 2 на 12 км, 3 пк +45".
    appendCellText(QStringLiteral(" пути № "), h->put, QString(), 1, 4);
    appendCellText(QStringLiteral(" ч/з "), h->tPr, QString(), 1, 4);
    appendCellText(QStringLiteral(" на "), h->km, QStringLiteral(" км"), 1, 4);
    appendCellText(QStringLiteral(", "), h->pkt, QStringLiteral(" пк"), 1, 4);
    appendCellText(QStringLiteral(" +"), h->m, QString(), 1, 4);
    appendCellText(QStringLiteral(" направления "), h->upName, QString(), 1, 4);
    sheet_->GetCell(1, 11)->SetValue(Variant(h->zuvo));
    appendCellText(QStringLiteral(", схема "), h->chema, QString(), 1, 11);

    // The pattern row for spans, copied with the title block. The first span fills it directly;
    // without spans the piers block overwrites it.
    int row = 15;
    const PartRows& spans = partRows(Part::Spans, zuvo, key);
    for (size_t i = 0; i < spans.rows.size(); ++i) {
        auto s = [&spans, i](const char* name) { return spans.value(i, name); };
        sheet_->GetCell(1, row)->SetValue(Variant(s("N_DET").toInt()));
        sheet_->GetCell(2, row)->SetValue(Variant(text(s("NOM"))));
        // The load-bearing structure's own name is shown if there is one, otherwise the name of
        // the span system.
        sheet_->GetCell(3, row)->SetValue(
            Variant(text(s("N_NESK")).isEmpty() ? text(s("N_SISTPS")) : text(s("N_NESK"))));
        sheet_->GetCell(5, row)->SetValue(Variant(text(s("N_MT_PS"))));
        sheet_->GetCell(7, row)->SetValue(Variant(text(s("N_U_EZD"))));
        sheet_->GetCell(8, row)->SetValue(Variant(text(s("N_R_NAGR"))));
        // A missing length leaves the cell blank; converting it regardless would print a number
        // the register does not hold. The same check guards the years and the approach lengths.
        if (!s("DLINA_P").isClear())
            sheet_->GetCell(9, row)->SetValue(Variant(s("DLINA_P").toDouble()));
        const QString deck = text(s("N_TIP_MP"));
        sheet_->GetCell(10, row)->SetValue(Variant(deck));
        if (!s("DATA_UST").isClear())
            sheet_->GetCell(12, row)->SetValue(Variant(s("DATA_UST").toInt()));
        // Estimates the height for wrapped text at 22 characters a line and 16 units per line. A
        // deck text of 50 characters gives 50 / 22 = 2, so 2 * 16 + 16 = 48.
        sheet_->SetSize(row, 1, int(deck.size() / 22) * 16 + 16);
        newLine(row);
    }

    copyTemplateRows(16, 19, row);
    // Four rows were copied, the first a spacer and the last the pattern row, so the cursor moves
    // by three to reach the pattern. The approaches and defects blocks work the same way.
    row += 3;
    const PartRows& piers = partRows(Part::Piers, zuvo, key);
    for (size_t i = 0; i < piers.rows.size(); ++i) {
        auto p = [&piers, i](const char* name) { return piers.value(i, name); };
        sheet_->GetCell(1, row)->SetValue(Variant(p("N_DET").toInt()));
        sheet_->GetCell(2, row)->SetValue(Variant(text(p("N_MAT_T"))));
        // Stays blank, because piersSql returns NULL in this column for each kind of pier.
        sheet_->GetCell(6, row)->SetValue(Variant(text(p("N_GRUNT"))));
        if (!p("GODP").isClear())
            sheet_->GetCell(10, row)->SetValue(Variant(p("GODP").toInt()));
        newLine(row);
    }

    const PartRows& approaches = partRows(Part::Approaches, zuvo, key);
    // Unlike piers and defects, this block appears only when there are rows, so bridges without
    // approaches show no empty table.
    if (!approaches.rows.empty()) {
        copyTemplateRows(30, 33, row);
        row += 3;
        for (size_t i = 0; i < approaches.rows.size(); ++i) {
            auto x = [&approaches, i](const char* name) { return approaches.value(i, name); };
            sheet_->GetCell(1, row)->SetValue(Variant(x("N_DET").toInt()));
            sheet_->GetCell(2, row)->SetValue(Variant(text(x("N_KONS_SX"))));
            sheet_->GetCell(5, row)->SetValue(Variant(text(x("N_MT_PS"))));
            if (!x("DL_KS").isClear())
                sheet_->GetCell(7, row)->SetValue(Variant(x("DL_KS").toDouble()));
            if (!x("DL_PR").isClear())
                sheet_->GetCell(8, row)->SetValue(Variant(x("DL_PR").toDouble()));
            const QString deck = text(x("N_MAT_N"));
            sheet_->GetCell(9, row)->SetValue(Variant(deck));
            // The deck cell is four columns wide here, so a line is reckoned at 37 characters
            // instead of 22.
            sheet_->SetSize(row, 1, int(deck.size() / 37) * 16 + 16);
            newLine(row);
        }
    }

    copyTemplateRows(20, 23, row);
    row += 3;
    const PartRows& defects = partRows(Part::Defects, zuvo, key);
    // Index of the current defect row, shared by the lambdas below. They read whatever row it
    // points to, so values needed after an advance have to be copied first.
    size_t k = 0;
    auto eof = [&defects, &k]() { return k >= defects.rows.size(); };
    if (eof()) {
        TXLCell* none = sheet_->GetCell(1, row);
        none->SetWidth(12);
        none->SetValue(Variant(textOf(ActText::NoDefects)));
        newLine(row);
    }
    const PartRows& tracks = partRows(Part::Tracks, zuvo, key);
    // Track names by track id, for the group headings. The first row of an id wins, and rows
    // without an id are left out.
    std::map<int, std::pair<QString, QString>> trackOf;
    for (size_t i = 0; i < tracks.rows.size(); ++i)
        if (const Variant id = tracks.value(i, "ID_PUT"); !id.isClear())
            trackOf.emplace(id.toInt(), std::make_pair(text(tracks.value(i, "NOM")), text(tracks.value(i, "SPC"))));
    // Indexed by category 1 to 3; element 0 is unused, which saves shifting the index.
    int state[4] = {0, 0, 0, 0}, upkeep[4] = {0, 0, 0, 0};
    auto d = [&defects, &k](const char* name) { return defects.value(k, name); };
    auto categoryOf = [&]() {
        // The scheme names the column, which must be one that defectsSql selects or the lookup
        // throws. The temporary byte array lives until the end of the full expression, so the
        // pointer is valid during the call. A missing category becomes 0 and is counted nowhere.
        const Variant v = d(Scheme.field.toLatin1().constData());
        return v.isClear() ? 0 : int(std::llround(v.toDouble()));
    };
    while (!eof()) {
        const QString el2 = text(d("EL2"));
        const Variant nEl = d("N_EL"), track = d("ID_PUT"), elem = d("C_ELEM");
        // The next row is formatted before this one becomes a heading. Done the other way round,
        // the defect row would inherit the single 12-column italic cell instead of the framed
        // columns. The cursor then steps back to write the heading.
        newLine(row);
        --row;
        const auto found = track.isClear() ? trackOf.end() : trackOf.find(track.toInt());
        TXLCell* group = sheet_->GetCell(1, row);
        group->SetWidth(12);
        group->GetFont().SetStyle(TFontStyles{fsItalic});
        group->SetValue(
            Variant(ReportGroupHeading(el2, nEl, elem, found == trackOf.end() ? nullptr : &found->second.first,
                                       found == trackOf.end() ? nullptr : &found->second.second)));
        sheet_->SetSize(row, 1, 20);
        ++row;
        // A group is a run of neighbouring rows with the same EL2, N_EL and ID_PUT, which holds
        // because the statement sorts by these right after the version.
        while (!eof() && text(d("EL2")) == el2 && d("N_EL") == nEl && d("ID_PUT") == track) {
            QString name = text(d("N_DEF"));
            if (!d("N_QUAL").isClear())
                name += QStringLiteral(", ") + text(d("N_QUAL"));
            sheet_->GetCell(1, row)->SetValue(Variant(name));
            QString place = text(d("MESTO"));
            const QString nElem = text(d("N_ELEM"));
            // Names the element when it differs from the one in the group heading, with the place
            // in brackets after it, or the element alone if no place is given.
            if (el2 != nElem)
                place = place.isEmpty() ? nElem : nElem + QStringLiteral(" (") + place + u')';
            sheet_->GetCell(6, row)->SetValue(Variant(place));
            const QString mark = text(d("PRZ"));
            int category = categoryOf();
            // Counted before the steps are folded together, so the category is that of the
            // defect's first row. Defects with a filled PRZ, or a category outside 1 to 3, are
            // left out.
            if (mark.isEmpty() && category >= 1 && category <= 3)
                ++upkeep[category];
            // The defect's identity is copied because k moves on in the loop, and d() would then
            // read another row.
            const Variant defectId = d("I_DEF"), defectElem = d("C_ELEM"), defectNEl = d("N_EL");
            QString pieces;
            // Folds the step rows of one defect into one line: the values are strung together and
            // the highest category is kept, so steps of 1, 3 and 2 give 3. The body runs before
            // the test, so at least one row is consumed and the outer loops come to an end.
            do {
                if (!d("N_STEPR").isClear())
                    pieces += ReportValuePiece(d("N_STEPR"), d("VAL"), d("N_RAZ"));
                category = std::max(category, categoryOf());
                ++k;
            } while (!eof() && d("I_DEF") == defectId && d("C_ELEM") == defectElem && d("N_EL") == defectNEl);
            sheet_->GetCell(5, row)->SetValue(Variant(ReportCategoryText(category, mark)));
            if (category >= 1 && category <= 3)
                ++state[category];
            const QString values = ReportValuesText(pieces);
            if (!values.isEmpty())
                sheet_->GetCell(8, row)->SetValue(Variant(values));
            const auto works = works_.find({zuvo, defectId.toInt()});
            const QString worksText = works == works_.end() ? QString() : ReportWorksText(works->second);
            sheet_->GetCell(10, row)->SetValue(Variant(worksText));
            // The tallest of four estimates wins. The first two count whole lines, the others grow
            // in proportion: a name of 60 characters gives 48, a place of 40 gives 40 * 16 / 18 +
            // 16 = 51, and values of 40 give 53, so the row is 53 high.
            sheet_->SetSize(row, 1,
                            std::max({int(name.size() / 28) * 16 + 16, int(worksText.size() / 32) * 16 + 16,
                                      int(place.size()) * 16 / 18 + 16, int(values.size()) * 16 / 17 + 16}));
            newLine(row);
        }
    }

    copyTemplateRows(24, 28, row);
    // Five rows were copied, and the last of them takes the figures.
    row += 4;
    const int counts[6] = {state[1], upkeep[1], state[2], upkeep[2], state[3], upkeep[3]};
    // Column 2 is skipped because the first cell spans two columns. The order pairs with counts:
    // condition, then upkeep, for categories one to three.
    const int columns[6] = {1, 3, 4, 5, 6, 7};
    for (int k = 0; k < 6; ++k)
        sheet_->GetCell(columns[k], row)->SetValue(Variant(counts[k]));
    // Uses the method year of the scheme that also chose the category column, so that the
    // coefficients and the categories on the sheet follow the same rules.
    const AssessmentResults r = assessment_->Assess(zuvo, key, CurrentDate, Scheme.methodYear);
    sheet_->GetCell(8, row)->SetValue(Variant(r.Ks));
    sheet_->GetCell(10, row)->SetValue(Variant(r.Km));
    // Read by FillDocument right after a successful return, as the name of the record for this
    // sheet.
    documentName_ = h->nZuvo + u' ' + h->zuvo;
    return true;
}
