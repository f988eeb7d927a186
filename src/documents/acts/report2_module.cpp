/*
 * Fills one landscape sheet listing the selected structures with their defects, then the average
 * coefficients and the defect counts of the three crews. The constructor draws the headings and
 * one model line; a build clears and refills the selection, chooses the category scheme, reads the
 * rows and planned works into memory and writes the lines in one pass. That pass groups
 * neighbouring rows by section, structure, element and defect, so it relies on the ORDER BY of the
 * report's query. The sheet grows a row at a time, each new row taking its format from the one
 * above, so a new row has to be made before the row above it is restyled.
 */
#include "documents/acts/report2_module.h"
#include "documents/acts/act_defect_row.h"
#include "core/sql/sql_utils.h"

#include "core/data/zuvo_buffer.h"
#include "documents/acts/act_sql.h"
#include "documents/acts/act_texts.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/document_assessor.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsection.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace report2 {

// Zero-based row of the model line, the last of the template's ten rows; the first structure is
// written on it, and later rows inherit its format one from another.
constexpr int kLineRow = 9;
// The table takes columns 1 to 15; columns 0 and 16 are narrow margins.
constexpr int kLastColumn = 15;
const QString kTimes = QStringLiteral("Times New Roman");

// A null column becomes an empty string, so callers can test the result with isEmpty.
QString text(const Variant& v)
{
    return v.isClear() ? QString() : VarToStr(v);
}

QString shortDate(const Variant& v)
{
    return v.isClear() ? QString() : FormatDateTime(QStringLiteral("dd.mm.yy"), v.toDate());
}

// The structures of the selection with their defects found by the date, one row per
// step (or one row of nulls for a structure without defects); columns in their order
// 1 I_ZUVO ... 35 H_I_ZUVO, then the step's and the quality's numbers.
//
// The selection's rows meet their structures in an outer join kept to the rows that
// found theirs (COALESCE(Z.I_ZUVO = IL.I_ZUVO, 1 = 0): the rows of an inner join, a
// selection's row given twice read twice), and the latest rows are chosen in the same
// form (ReportLatestRowsEstimatedSql). PostgreSQL estimates an inner join on the two
// key columns at the selection's size over the structures' table, at most one row, and
// an outer join at the selection's size: with one row to join it read the 1,000
// structures' 2,000 rows by loops over indexes (35-40 ms on a loaded machine), with the
// selection's size by hash joins (19-25 ms). The rows are the same on both engines.
QString reportSql()
{
    // The select list is bound by position twice: ORDER BY counts columns from 1 and readRows
    // counts fields from 0, so a column put in the middle shifts both. N_ZUVO1, the first sort
    // column, pads the number with zeros to seven characters, '123' to '0000123', so that numbers
    // sort by value although they are text.
    return QStringLiteral(
               "SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, SZ.N_ZUVO AS ZUVO, TP.N_TYPPREP, Z.T_PR, 0 AS BAL, "
               "0 "
               "AS BAL_SOD, CASE WHEN UO.NAME IS NULL THEN 1 ELSE 2 END AS UP_Q, COALESCE(ST.NAME, UO.NAME, UP.NAME) "
               "AS "
               "NAME, DEF.I_DEF, CAST(SD.N_DEF AS VARCHAR(254)) AS N_DEF, SQ.N_QUAL, SS.N_STEPR, CAST(DEF.MESTO AS "
               "VARCHAR(254)) AS MESTO, T.VAL, ") +
           ReportCategorySql("KAT") +
           QStringLiteral(
               " AS KAT, DEF.PRZ, DEF.D_OBNAR, DEF.D_VYP, DEF.D_REM, RAZ.N_RAZ, DEF.N_EL, EL2.N_ELEM AS EL2, "
               "SE.N_ELEM, DEF.N_PUT AS ID_PUT, DEF.C_ELEM, SUBSTR('0000000' || Z.N_ZUVO, LENGTH(Z.N_ZUVO) + "
               "1, 7) AS N_ZUVO1, Z.C_ZUVO, Z.SPC_PUT_ID, ") +
           ReportCategorySql("KAT_1991") +
           QStringLiteral(" AS KAT_1991, Z.H_I_ZUVO, T.N AS STEP_N, Q.N AS QUAL_N FROM TEMPO.IL_JULY IL LEFT OUTER "
                          "JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO) LEFT OUTER JOIN "
                          "IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
           CurrentVersionSql("SZ") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_TYPPREP TP ON (TP.C_TYPPREP = Z.C_TYPPREP AND ") +
           CurrentVersionSql("TP") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_UP UP ON (UP.UP_ID = Z.UP_ID AND UP.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("UP") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_STAN ST ON (ST.STAN_ID = Z.PCHM AND ST.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("ST") +
           QStringLiteral(
               ") LEFT OUTER JOIN IPI0.UP_OTHER UO ON (UO.DOR_KOD = Z.DOR_KOD AND UO.UP_ID = Z.SPCSTANP_KOD) "
               "LEFT OUTER JOIN IPI0.I_DEF DEF ON (DEF.I_ZUVO = Z.I_ZUVO AND DEF.H_I_ZUVO = Z.H_I_ZUVO AND "
               "DEF.D_OBNAR <= :CURR_DATE) ") +
           ReportDefectJoinsSql() + QStringLiteral(" WHERE COALESCE(Z.I_ZUVO = IL.I_ZUVO, 1 = 0) AND ") +
           ReportLatestRowsEstimatedSql(ReportSteps::LatestOfDefect) +
           // The defect's own rows last, so that they stay together and its steps read in
           // the order recorded.
           QStringLiteral(" ORDER BY 31, 12, 13, 3, 4, 5, 1, 27, 26, 29, 28, 15, 14, 36, 37");
}

// The open defects of the crew (1 bridge, 2 track, 3 specialised), one row per defect.
QString totalsSql(int crew, int categoryColumn)
{
    // Every mark other than a plain '+' or '*', a null included, falls into the one party 'B'.
    const QString party = QStringLiteral("CASE WHEN DEF.PRZ = '+' OR DEF.PRZ = '*' THEN DEF.PRZ ELSE 'B' END");
    QString mark;
    // The null test of the default case is needed because a comparison of NULL with '*' or '+' is
    // not true in SQL, and defects without a mark would drop out of the bridge crew's count.
    switch (crew) {
    case 2: mark = QStringLiteral("DEF.PRZ LIKE '%*%'"); break;
    case 3: mark = QStringLiteral("DEF.PRZ LIKE '%+%'"); break;
    default: mark = QStringLiteral("(DEF.PRZ IS NULL OR (DEF.PRZ <> '*' AND DEF.PRZ <> '+'))"); break;
    }
    // Grouping by defect with MAX over its grades leaves one row per defect at its highest
    // category, so CNT can be a constant 1. Column 2 is KAT and column 3 KAT_1991; sorting by one
    // of them first puts equal categories side by side for writeTotals. The arg call binds to the
    // last literal alone and does not touch the percent signs in the crew's condition.
    return QStringLiteral("SELECT ") + party + QStringLiteral(" AS PRZ, MAX(") + ReportCategorySql("KAT") +
           QStringLiteral(") AS KAT, MAX(") + ReportCategorySql("KAT_1991") +
           QStringLiteral(") AS KAT_1991, DEF.D_OBNAR, DEF.D_VYP, DEF.D_REM, DEF.I_DEF, 1 AS CNT, DEF.I_ZUVO FROM "
                          "TEMPO.IL_JULY IL INNER JOIN IPI0.I_DEF DEF ON (DEF.I_ZUVO = IL.I_ZUVO AND DEF.H_I_ZUVO = "
                          "IL.H_I_ZUVO) ") +
           ReportGradeJoinsSql() + QStringLiteral(" WHERE ") + ReportLatestRowsSql(ReportSteps::LatestOfEachName) +
           QStringLiteral(" AND (DEF.D_REM > :CURR_DATE OR DEF.D_REM IS NULL) AND ") + mark +
           QStringLiteral(" GROUP BY ") + party +
           QStringLiteral(", DEF.D_OBNAR, DEF.D_VYP, DEF.D_REM, DEF.I_DEF, DEF.I_ZUVO ORDER BY %1, DEF.D_OBNAR, "
                          "DEF.D_REM, DEF.I_DEF, DEF.I_ZUVO")
               .arg(categoryColumn);
}

TXLBorder thin()
{
    return MakeXLBorder(clBlack, 1);
}

// Merges the cell over cols by rows when asked, then gives it the common look: centred, wrapped, 8
// point. The cell is returned so that a caller can override the layout or font afterwards.
TXLCell* put(TXLSheet& sheet, int col, int row, const QString& value, int cols = 1, int rows = 1)
{
    TXLCell* cell = sheet.GetCell(col, row);
    if (cols > 1)
        cell->SetWidth(cols);
    if (rows > 1)
        cell->SetHeight(rows);
    cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    cell->GetFont().SetName(kTimes);
    cell->GetFont().SetSize(8);
    cell->SetValue(Variant(value));
    return cell;
}

// Draws one cell's four sides only; a heading merged over two rows is therefore framed once for
// each row.
void frame(TXLSheet& sheet, int col, int row)
{
    for (TXLSide side : {sLeft, sTop, sRight, sBottom})
        sheet.GetCell(col, row)->SetBorder(side, thin());
}

// Axis 0 of the sheet's calls is columns and axis 1 rows. Rows 0 to 2 hold the approval block, 4
// and 5 the titles, 7 and 8 the table's head, and row 9 the model line.
void buildTemplate(TXLSheet& sheet)
{
    sheet.ClearSections();
    sheet.Name = QStringLiteral("SheetReport2");
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, 17);
    sheet.SetCount(1, 10);
    sheet.SetDefSize(0, 60);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    const int widths[17] = {5, 28, 70, 110, 34, 22, 28, 180, 24, 115, 56, 56, 56, 145, 38, 38, 5};
    for (int c = 0; c < 17; ++c)
        sheet.SetSize(c, 0, widths[c]);
    // The approval block in one line each.
    for (const auto& [row, cols, value] :
         {std::tuple{0, 3, "Утверждаю"}, std::tuple{1, 3, "Зам. начальника Службы пути"},
          std::tuple{2, 4, "\"____\" ______________ 200  г."}})
        put(sheet, 12, row, QString::fromUtf8(value), cols)->SetLayout(TXLLayout{haLeft, vaCenter, 0, wmClip});
    TXLCell* title = put(sheet, 1, 4, textOf(ActText::ReportTitle), 15);
    title->GetFont().SetSize(12);
    title->GetFont().SetStyle(TFontStyles{fsBold});
    put(sheet, 1, 5, QStringLiteral("По результатам обследования искусственных сооружений  "), 15)
        ->GetFont()
        .SetSize(10);
    // Headings that stand alone over their column and are merged over both rows of the head.
    const struct {
        int col;
        const char* text;
    } whole[] = {{1, "№ п/п"},
                 {2, "км, ПК, м "},
                 {3, "Тип ЗУВО, наименование препятствия"},
                 {4, "Путь"},
                 {5, "№"},
                 {6, "ПС"},
                 {7, "Тип дефекта"},
                 {8, "К"},
                 {9, "Местоположение дефекта"},
                 {13, "Необходим. мероприятия, исполнитель"}};
    for (const auto& h : whole) {
        put(sheet, h.col, 7, QString::fromUtf8(h.text), 1, 2);
        frame(sheet, h.col, 7);
        frame(sheet, h.col, 8);
    }
    put(sheet, 10, 7, QStringLiteral("Дата"), 3);
    put(sheet, 14, 7, QStringLiteral("Кпр ЗУВО"), 2);
    // Second-row headings beneath the two group titles: columns 10 to 12 under the dates, 14 and
    // 15 under the coefficients.
    const struct {
        int col;
        const char* text;
    } under[] = {{10, "Обн"}, {11, "План"}, {12, "Факт"}, {14, "сост"}, {15, "сод"}};
    for (const auto& h : under)
        put(sheet, h.col, 8, QString::fromUtf8(h.text));
    for (int c = 10; c <= 15; ++c)
        if (c != 13) {
            frame(sheet, c, 7);
            frame(sheet, c, 8);
        }
    sheet.SetSize(7, 1, 20);
    sheet.SetSize(8, 1, 20);
    // The model line: alignment, borders and font size set here reach the body of the table
    // through copyRowFormat. Columns 3, 7, 9 and 13 hold running text and are set to the left.
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = put(sheet, c, kLineRow, QString());
        cell->SetLayout(TXLLayout{c == 7 || c == 9 || c == 13 || c == 3 ? haLeft : haCenter, vaCenter, 0, wmWrapWords});
        frame(sheet, c, kLineRow);
    }
}

}  // namespace report2

using namespace report2;

// One row of the report's query.
// One row of the report's query: the columns it shares with the act's, and its own.
struct TReport2DataModule::Row : ActDefectColumns {
    // The key goes to the assessment together with the structure's id, and spcPutId is looked up
    // in ApproachTrackList to keep approach tracks out of the averages.
    Variant key, kat1991, nEl, spcPutId;
    // el2 is part of the group heading's key; nElem is written before a defect's place when the
    // two differ.
    QString el2, nElem;
};

TReport2DataModule::TReport2DataModule(const DocumentContext& context) : TDocumentModule(context)
{
    buildTemplate(SheetReport2);
}

TReport2DataModule::~TReport2DataModule() = default;

// Gives the row for a manual page break, or -1 for none. With 40 rows and a height of 1300 the
// remainder is 40, below 150, so the break goes to row 26; with a height of 1000 the remainder is
// 370 and there is none. With fewer than 14 rows the result can be negative too, so callers have
// to test the sign.
int TReport2DataModule::PageBreakRow(int heightSum, int rowCount)
{
    return heightSum % 630 < 150 ? rowCount - 14 : -1;
}

void TReport2DataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, -1, kLandscape);
    // The heights are those of the sheet as it stands now, so the break suits the report only when
    // its rows have already been written.
    int sum = 0;
    for (int r = 0; r < SheetReport2.RowCount(); ++r)
        sum += SheetReport2.GetSize(r, 1);
    const int breakRow = PageBreakRow(sum, SheetReport2.RowCount());
    // The sign is tested before the cast, since a negative row would turn into a large uint16_t.
    if (breakRow >= 0)
        HPageBreaks.Add(TPageBreakEntry{uint16_t(breakRow), 0, uint16_t(SheetReport2.ColCount() - 1)});
    StorePageSetup(docData, false, true);
}

bool TReport2DataModule::BeginBuild(const Variant& params)
{
    // An empty array goes on to the selection, which has no current data then: the
    // answer every kind gives to an empty selection.
    return !params.isClear();
}

bool TReport2DataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    // FillReport looks for a space, the id and a comma, so that 12 is not found inside 112; the
    // suffix gives the last id of the list its comma too.
    ApproachTrackList = GetApproachTrackIdList() + QStringLiteral(", ");
    // Has to come before FillReport, which reads the selection and the Scheme set there.
    PrepareReport(params);
    FillReport();
    return true;
}

void TReport2DataModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    // Frees the rows and the selection whether or not the sheet was filled; SheetReport2 is not
    // touched by it and can still be appended below.
    CloseReport();
    if (filled)
        AppendSheetRecord(docData, QStringLiteral("Отчет по результатам обследования"), SheetReport2);
}

void TReport2DataModule::PrepareReport(const Variant& params)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    // The scheme fixes which category column is shown and counted, and which method year the
    // coefficients are assessed by.
    Scheme = ChooseReportCategoryScheme(*this, Context().guide1991);
}

void TReport2DataModule::CloseReport()
{
    // readRows only appends to both containers, so rows left here would appear again in the next
    // build.
    rows_.clear();
    works_.clear();
    ClearSelection();
}

void TReport2DataModule::readRows()
{
    // Opens a statement with the guide's variant and the prepared text applied; the caller owns
    // the query and closes it.
    auto open = [this](const QString& sql) {
        QStringList lines{ReportSql(sql, Context().guide1991)};
        PrepareSql(lines);
        auto q = std::make_unique<Query>(Database());
        HookQuery(*q);
        q->setSql(lines);
        q->open();
        return q;
    };
    auto q = open(reportSql());
    SetProgress(27);
    // Indexes here are zero-based, one less than the positions in reportSql: f(25) is column 26,
    // N_EL, and f(34) is column 35, H_I_ZUVO.
    auto f = [&q](int i) { return q->field(i).value(); };
    for (; !q->eof(); q->next()) {
        Row r;
        r.ReadShared(*q);
        r.nEl = f(25);
        r.el2 = text(f(26));
        r.nElem = text(f(27));
        r.spcPutId = f(32);
        r.kat1991 = f(33);
        r.key = f(34);
        rows_.push_back(std::move(r));
    }
    q->close();
    auto w = open(ReportWorksSql());
    // Works are kept by structure and defect id; several works of one defect stay in the order the
    // statement returns them. Field 4 is taken before field 3 to suit the member order of
    // ReportWork.
    for (; !w->eof(); w->next())
        works_[{w->field(0).value().toInt(), w->field(1).value().toInt()}].push_back(
            ReportWork{text(w->field(2).value()), text(w->field(4).value()), w->field(3).value()});
    w->close();
    SetProgress(40);
}

// Each cell of the new row takes the layout, the four borders and the font's size and
// style of the cell above it (the place of a merged cell above: that cell's). A new row
// is below every merged area, so each of its cells is a place of its own: its layout and
// borders are written in one call, in the order the setters would write them (the cell's
// top is the bottom line of the row above: a merged cell above reads it where an earlier
// cell of this row wrote it), and the cell noted as having set them once.
void TReport2DataModule::copyRowFormat(int row)
{
    // Needs a row above, and copies what that row looks like at this moment, including any
    // restyling already done to it.
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* above = SheetReport2.GetCell(c, row - 1);
        TXLCell* cell = SheetReport2.GetCell(c, row);
        const TXLRect bounds = cell->GetBounds();
        if (cell->IsMerged() || bounds.Width() != 1 || bounds.Height() != 1) {
            cell->SetLayout(above->GetLayout());
            for (TXLSide side : {sRight, sLeft, sBottom, sTop})
                cell->SetBorder(side, above->GetBorder(side));
        } else {
            auto border = [above](TXLSide side) { return PackXLBorder(above->GetBorder(side)); };
            const std::pair<int, int32_t> attrs[] = {{xaLayout, PackXLLayout(above->GetLayout())},
                                                     {sRight, border(sRight)},
                                                     {sLeft, border(sLeft)},
                                                     {sBottom, border(sBottom)},
                                                     {sTop, border(sTop)}};
            cell->GetSection()->SetCellAttrs(bounds, attrs);
            cell->Changed(prLayout);
            cell->Changed(prBorder);
        }
        cell->GetFont().SetSize(above->GetFont().GetSize());
        cell->GetFont().SetStyle(above->GetFont().GetStyle());
    }
}

// Moves to the next row and adds it to the sheet only when it is not there yet; a row made in
// advance keeps the format it was given then.
void TReport2DataModule::newLine(int& row)
{
    ++row;
    if (SheetReport2.RowCount() <= row) {
        SheetReport2.SetCount(1, row + 1);
        copyRowFormat(row);
    }
}

// Writes the body in one pass over rows_: the outer loop takes a structure at a time, the inner
// one a defect at a time, and the index i moves on only as rows are used up. On leaving a
// structure, row stands on a fresh, unwritten line.
void TReport2DataModule::FillReport()
{
    readRows();
    // Made on the first build and kept for the later ones; only its loaded selection is dropped
    // after use.
    if (!assessment_)
        assessment_ = ModuleAssessment(*this, Context().guide1991);
    // The structures' defect rows and part counts in two statements, assessed in memory.
    assessment_->LoadSelection(UserID, Modifier, CurrentDate);
    // The tracks of the whole selection, by structure and track id.
    std::map<std::pair<int, int>, std::pair<QString, QString>> trackOf;
    {
        QStringList lines{ActTracksSql()};
        PrepareSql(lines);
        Query tracks(Database());
        HookQuery(tracks);
        tracks.setSql(lines);
        tracks.open();
        for (; !tracks.eof(); tracks.next())
            if (!tracks.field(3).isNull())
                trackOf.emplace(std::make_pair(tracks.field(0).asInteger(), tracks.field(3).asInteger()),
                                std::make_pair(tracks.field(1).asString(), tracks.field(2).asString()));
        tracks.close();
    }

    int row = kLineRow;
    QString lastSection;
    std::vector<double> states, upkeeps;
    bool stateFlag = false, upkeepFlag = false;
    const bool kat1991 = Scheme.field == QLatin1String("KAT_1991");
    // A missing category counts as 0, below the real ones, so it does not win when the highest is
    // taken.
    auto category = [kat1991](const Row& r) {
        const Variant& v = kat1991 ? r.kat1991 : r.kat;
        return v.isClear() ? 0 : int(std::llround(v.toDouble()));
    };
    const size_t n = rows_.size();
    size_t i = 0;
    while (i < n) {
        const Row& s = rows_[i];
        // The name is compared with the previous structure's alone. An empty name at the very
        // start equals the initial empty string and gets no heading.
        if (s.name != lastSection) {
            lastSection = s.name;
            // Makes the line below while this row still has the plain format, then steps back.
            // From row 9 it adds row 10 as a copy and returns to 9, so the heading's bold type,
            // alignment and merge are not inherited by the structure's lines.
            newLine(row);
            --row;
            TXLCell* heading = SheetReport2.GetCell(1, row);
            const TXLLayout l = heading->GetLayout();
            heading->SetLayout(TXLLayout{haLeft, l.VertAlign, l.Indent, l.WrapMode});
            heading->SetWidth(14);
            heading->GetFont().SetSize(10);
            heading->GetFont().SetStyle(TFontStyles{fsBold, fsItalic});
            heading->SetValue(Variant(s.name));
            SheetReport2.SetSize(row, 1, 24);
            ++row;
        }
        SheetReport2.GetCell(1, row)->SetValue(Variant(s.nZuvo));
        // Kilometre 12, picket 3 and metre 45 are written as "12, пк3, 45м".
        SheetReport2.GetCell(2, row)->SetValue(Variant(text(s.km) + QStringLiteral(", пк") + text(s.pkt) +
                                                       QStringLiteral(", ") + text(s.m) + QStringLiteral("м")));
        SheetReport2.GetCell(4, row)->SetValue(Variant(s.put));
        SheetReport2.GetCell(3, row)->SetValue(
            Variant(s.tPr.isEmpty() ? s.zuvo : s.zuvo + QStringLiteral(" ч/з ") + s.tPr));
        const AssessmentResults k = assessment_->Assess(s.iZuvo, s.key, CurrentDate, Scheme.methodYear);
        // A structure on an approach track still shows its own coefficients in the table but does
        // not enter the two averages.
        if (!ApproachTrackList.contains(u' ' + text(s.spcPutId) + u',')) {
            states.push_back(k.Ks);
            upkeeps.push_back(k.Km);
        }
        SheetReport2.GetCell(14, row)->SetValue(Variant(FloatToStrF(k.Ks, ffFixed, 4, 2)));
        SheetReport2.GetCell(15, row)->SetValue(Variant(FloatToStrF(k.Km, ffFixed, 4, 2)));
        // These flags are raised by any structure, those on approach tracks included, and later
        // override the averages in the line of score words.
        stateFlag = stateFlag || k.def3 > 0;
        upkeepFlag = upkeepFlag || k.def3m > 0;
        const int structure = s.iZuvo;
        // A structure without defects comes from the outer join as a single row of nulls, so one
        // step of i finishes it.
        if (s.iDef.isClear()) {
            SheetReport2.GetCell(7, row)->SetValue(Variant(textOf(ActText::NoDefects)));
            ++i;
            SheetReport2.SetSize(row, 1, 32);
            newLine(row);
        } else {
            // Both are counted from the structure's first line: lines numbers its defects, and
            // together they give the height of its merged cells.
            int lines = 0, headings = 0;
            // Forces a heading for the first defect even when its element, number and track are
            // all null and would equal the initial values.
            bool group = false;
            QString groupEl2;
            Variant groupNEl, groupTrack;
            while (i < n && rows_[i].iZuvo == structure) {
                const Row& d = rows_[i];
                // The query sorts by these three columns within a structure, so a change in any of
                // them starts a new group.
                if (!group || d.el2 != groupEl2 || !(d.nEl == groupNEl) || !(d.idPut == groupTrack)) {
                    group = true;
                    groupEl2 = d.el2;
                    groupNEl = d.nEl;
                    groupTrack = d.idPut;
                    // The same step ahead and back as for the section heading: the defect's line
                    // has to exist before this row is merged and set in italics.
                    newLine(row);
                    --row;
                    // The end iterator stands both for a defect without a track and for a track
                    // that was not read; the heading then gets null pointers.
                    const auto track = d.idPut.isClear() ? trackOf.end() : trackOf.find({structure, d.idPut.toInt()});
                    TXLCell* heading = SheetReport2.GetCell(5, row);
                    heading->SetWidth(5);
                    heading->SetIndent(15);
                    heading->GetFont().SetStyle(TFontStyles{fsItalic});
                    heading->SetValue(Variant(ReportGroupHeading(
                        d.el2, d.nEl, d.cElem, track == trackOf.end() ? nullptr : &track->second.first,
                        track == trackOf.end() ? nullptr : &track->second.second)));
                    SheetReport2.SetSize(row, 1, 24);
                    ++row;
                    ++headings;
                }
                QString defect = d.nDef;
                QString place = d.mesto;
                // A place on an element other than the group's is written with that element first,
                // as "element (place)"; an empty place stays empty.
                if (d.el2 != d.nElem && !place.isEmpty())
                    place = d.nElem + QStringLiteral(" (") + d.mesto + u')';
                if (!d.nQual.isEmpty() && d.nQual != textOf(ActText::WithoutParameters))
                    defect += QStringLiteral(", ") + d.nQual;
                if (!place.isEmpty())
                    SheetReport2.GetCell(9, row)->SetValue(Variant(place));
                SheetReport2.GetCell(6, row)->SetValue(Variant(text(d.nEl)));
                SheetReport2.GetCell(5, row)->SetValue(Variant(lines + 1));
                if (!d.dObnar.isClear())
                    SheetReport2.GetCell(10, row)->SetValue(Variant(shortDate(d.dObnar)));
                if (!d.dVyp.isClear())
                    SheetReport2.GetCell(11, row)->SetValue(Variant(shortDate(d.dVyp)));
                if (!d.dRem.isClear())
                    SheetReport2.GetCell(12, row)->SetValue(Variant(shortDate(d.dRem)));
                // The rows of the defect: its values and its highest category.
                const Variant defectId = d.iDef;
                const QString mark = d.prz;
                int worst = category(d);
                QString pieces;
                // Joins the defect's step rows into one line: their values are strung together in
                // the recorded order, and categories 1, 3 and 2 give 3. The first pass is
                // unconditional, so i advances and the loops around it end.
                do {
                    pieces += ReportValuePiece(rows_[i].nStepr, rows_[i].val, rows_[i].nRaz);
                    worst = std::max(worst, category(rows_[i]));
                    ++i;
                } while (i < n && rows_[i].iZuvo == structure && rows_[i].iDef == defectId);
                const QString values = ReportValuesText(pieces);
                if (!values.isEmpty())
                    defect += QStringLiteral(" (") + values + u')';
                SheetReport2.GetCell(7, row)->SetValue(Variant(defect));
                SheetReport2.GetCell(8, row)->SetValue(Variant(ReportCategoryText(worst, mark)));
                const auto works = works_.find({structure, defectId.toInt()});
                const QString worksText = works == works_.end() ? QString() : ReportWorksText(works->second);
                SheetReport2.GetCell(13, row)->SetValue(Variant(worksText));
                // The tallest of three estimates, at least 32, taken after the values were added
                // to the defect's text. With 60 characters of defect, 30 of place and 60 of works
                // they are 48, 46 and 52, so the row gets 52; the defect's estimate grows in whole
                // steps of 16 per 26 characters.
                const int height = std::max({int(defect.size() / 26) * 16 + 16, int(place.size()) * 16 / 16 + 16,
                                             int(worksText.size()) * 16 / 26 + 16, 32});
                SheetReport2.SetSize(row, 1, height);
                newLine(row);
                ++lines;
            }
            // Merges the structure's cells down over its lines once their number is known. With 2
            // headings and 3 defects begun on row 9, row is now 14, and 14 - 5 leads back to 9
            // with a height of 5.
            if (lines > 0)
                for (int c = 1; c <= 4; ++c)
                    SheetReport2.GetCell(c, row - lines - headings)->SetHeight(lines + headings);
        }
        // The share is taken of n + 1 rows: with 9 rows the loop ends at 94.
        SetProgress(40 + int(Round(double(i) / double(n + 1) * 60)));
    }
    assessment_->ForgetSelection();

    // The foot of the table.
    for (int c = 1; c <= 16; ++c) {
        TXLCell* cell = SheetReport2.GetCell(c, row);
        // Right alignment is set on this empty line so that newLine passes it to the summary rows,
        // whose captions are merged over columns 1 to 3.
        if (c <= 3) {
            const TXLLayout above = SheetReport2.GetCell(c, row - 1)->GetLayout();
            cell->SetLayout(TXLLayout{haRight, above.VertAlign, above.Indent, above.WrapMode});
        }
        // The top side is left alone, because it is also the bottom line of the table's last row.
        for (TXLSide side : {sLeft, sRight, sBottom})
            cell->SetBorder(side, MakeXLBorder(clNone, 0));
    }
    newLine(row);
    for (int c = 1; c <= 16; ++c)
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            SheetReport2.GetCell(c, row)->SetBorder(side, MakeXLBorder(clNone, 0));
    // Averages over no structure (all of them on approach tracks) are 5.
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 5.0 : sum / double(v.size());
    };
    const double state = mean(states), upkeep = mean(upkeeps);
    SheetReport2.GetCell(1, row)->SetWidth(3);
    SheetReport2.GetCell(4, row)->SetWidth(2);
    SheetReport2.GetCell(1, row)->SetValue(Variant(textOf(ActText::Averages)));
    SheetReport2.GetCell(4, row)->SetValue(
        Variant(FloatToStrF(state, ffFixed, 4, 2) + u'/' + FloatToStrF(upkeep, ffFixed, 4, 2)));
    newLine(row);
    SheetReport2.GetCell(1, row)->SetWidth(3);
    SheetReport2.GetCell(4, row)->SetWidth(2);
    SheetReport2.GetCell(1, row)->SetValue(Variant(textOf(ActText::Quality)));
    // A raised flag replaces the average by 2.0 for the word alone, so one structure with a def3
    // count sets the state's word whatever the mean; the figures printed in the line above stay as
    // computed.
    SheetReport2.GetCell(4, row)->SetValue(
        Variant(ScoreWord(stateFlag ? 2.0 : state) + u'/' + ScoreWord(upkeepFlag ? 2.0 : upkeep)));
    newLine(row);
    for (int crew = 1; crew <= 3; ++crew)
        writeTotals(row, crew);
    newLine(row);
}

// Writes one crew's caption with its total, then a line for each of the categories 1 to 3 that
// occurs. The caption's row is remembered, as the total is known only after the last record.
void TReport2DataModule::writeTotals(int& row, int crew)
{
    newLine(row);
    TXLCell* title = SheetReport2.GetCell(1, row);
    title->SetWidth(7);
    title->SetHorzAlign(haLeft);
    const int titleRow = row;
    // The sort column has to be the one that Scheme.field names, since the loop below counts runs
    // of equal neighbours; in another order a category would be split over several lines.
    QStringList lines{ReportSql(totalsSql(crew, Scheme.methodYear == 1991 ? 3 : 2), Context().guide1991)};
    PrepareSql(lines);
    Query q(Database());
    HookQuery(q);
    q.setSql(lines);
    q.open();
    // Taken before the loop, which leaves the query at its end in either case.
    const bool hasRows = !q.eof();
    // The reference is fetched once and read again after each next, giving the value of the
    // current record.
    const Field& field = q.fieldByName(Scheme.field);
    int64_t total = 0;
    while (!q.eof()) {
        const int64_t category = field.isNull() ? 0 : field.asInteger();
        int64_t count = 0;
        do {
            count += q.fieldByName(QStringLiteral("CNT")).asInteger();
            q.next();
        } while (!q.eof() && (field.isNull() ? 0 : field.asInteger()) == category);
        // Categories outside 1 to 3, and missing ones taken as 0, enter the total without a line
        // of their own: for 0, 1, 1 and 3 the total is 4, with lines for category 1 (2) and
        // category 3 (1).
        total += count;
        if (category >= 1 && category <= 3 && count > 0) {
            newLine(row);
            TXLCell* line = SheetReport2.GetCell(3, row);
            line->SetWidth(3);
            line->SetHorzAlign(haLeft);
            line->SetValue(Variant(CategoryWord(int(category)) + QStringLiteral(" - ") + QString::number(count)));
        }
    }
    // Without open defects for the crew the caption's cell stays empty, though its row is still
    // taken.
    if (hasRows)
        SheetReport2.GetCell(1, titleRow)
            ->SetValue(Variant(BrigadeTotalsCaption(crew) + QStringLiteral(" - ") + QString::number(total) +
                               textOf(ActText::OfThem)));
    q.close();
}
