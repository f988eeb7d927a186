#include "documents/laying/laying_frame.h"

#include "core/process/globals.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_sheets.h"
#include "documents/summaries/road_heading.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>

namespace laying_frame {

// The light cream of the summary's total columns (blue, green, red).
constexpr TColor kCream = 0xF0FBFF;
constexpr int kDataRow = 4;
constexpr int kYearRow = 3;
constexpr int kHeadingSpan = 5;

// The fields of the row in hand of a statement of sums, as its fields give them.
LayingSumRow sumRow(const Query& query, const QStringList& fields)
{
    LayingSumRow row;
    row.reserve(size_t(fields.size()));
    for (const QString& name : fields) {
        const Field& field = query.fieldByName(name);
        row.push_back({field.value(), field.asInteger(), field.asFloat()});
    }
    return row;
}

}  // namespace laying_frame

using namespace laying_frame;

void BuildLayingTemplate(TXLSheet& sheet, const LayingSheetLayout& layout)
{
    sheet.ClearSections();
    sheet.Name = QString::fromLatin1(layout.name);
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, layout.columns);
    sheet.SetCount(1, kDataRow + 1);
    sheet.SetDefSize(0, 60);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    sheet.PrintLeftMargin = sheet.PrintTopMargin = sheet.PrintRightMargin = sheet.PrintBottomMargin = 0;
    for (int style : {0, 1})
        sheet.GetBaseStyle(style)->GetFont().SetName(QStringLiteral("Times New Roman"));
    for (size_t c = 0; c < layout.widths.size(); ++c)
        sheet.SetSize(int(c), 0, layout.widths[c]);
    for (size_t r = 0; r < layout.heights.size(); ++r)
        sheet.SetSize(int(r), 1, layout.heights[r]);

    TXLCell* title = sheet.GetCell(layout.titleCol, 0);
    title->SetWidth(layout.titleLastCol - layout.titleCol + 1);
    title->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmClip});
    title->GetFont().SetStyle(TFontStyles{fsBold});
    title->GetFont().SetSize(11);
    title->SetValue(Variant(QString::fromUtf8(layout.title)));
    // The road heading's cell, filled by the build.
    TXLCell* road = sheet.GetCell(1, 0);
    road->SetLayout(TXLLayout{haLeft, vaTop, 0, wmClip});
    road->GetFont().SetStyle(TFontStyles{fsBold});

    // Rows 2 and 3 framed over the statement's columns (the margins 0 and the last
    // spare column excepted), the headers in them.
    const int first = layout.widths.empty() || layout.widths.front() > 20 ? 0 : 1;
    const int last = layout.firstYearCol + layout.yearCount - 1;
    for (int c = first; c <= last; ++c)
        for (int r = 2; r <= kDataRow; ++r) {
            TXLCell* cell = sheet.GetCell(c, r);
            cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
            cell->GetFont().SetSize(8);
            BoxCell(*cell);
        }
    for (const LayingHeader& h : layout.headers) {
        TXLCell* cell = sheet.GetCell(h.col, h.row);
        if (h.cols > 1)
            cell->SetWidth(h.cols);
        if (h.rows > 1)
            cell->SetHeight(h.rows);
        cell->SetValue(Variant(QString::fromUtf8(h.text)));
    }
}

QString DistanceLabel(const QString& name)
{
    const int at = name.indexOf(QStringLiteral("ПЧ-"));
    return at < 0 ? name : name.mid(at, 5);
}

TLayingDocModule::TLayingDocModule(const DocumentContext& context, const LayingStatement& statement)
    : TDocumentModule(context), Statement(statement), QueryPRED(Database()), QuerySums(Database())
{
    HookQuery(QueryPRED);
    HookQuery(QuerySums);
    BuildLayingTemplate(DetailSheet, statement.detail);
    BuildLayingTemplate(SummarySheet, statement.summary);
}

bool TLayingDocModule::BeginBuild(const Variant& params)
{
    SingleDistance = false;
    distances_ = 0;
    return !params.isClear() && !params.isNull();
}

QStringList TLayingDocModule::DistanceSql() const
{
    // The selection's distances (with the ends of its structures' versions) first, then
    // their names: joined to the names row by row, the selection's 10,000 structures
    // were looked up and sorted by their texts on PostgreSQL for 60 distances.
    return {
        QStringLiteral("SELECT DISTINCT PRED.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,"),
        QStringLiteral("  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS D_NAME, PRED.NOM AS Num"),
        QStringLiteral("FROM (SELECT DISTINCT ZUVO.PRED_ID, ZUVO.DATE_KD FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO"),
        QStringLiteral(
            "  WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO) ZUVO, IC01.PH_PRED PRED, IC00.DOR DOR"),
        QStringLiteral("WHERE PRED.PRED_ID = ZUVO.PRED_ID AND DOR.DOR_KOD = PRED.DOR_KOD"),
        QStringLiteral("  AND PRED.DATE_KD > :CURR_DATE AND PRED.DATE_ND <= :CURR_DATE"),
        QStringLiteral("ORDER BY 3, 4")};
}

void TLayingDocModule::WriteHeading()
{
    GetDorName(*this, QueryPRED, LocaleNumber(), {&DetailSheet, &SummarySheet});
}

bool TLayingDocModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    QStringList pred = DistanceSql();
    PrepareSql(pred);
    QueryPRED.setSql(pred);
    PrepareQueries();
    QueryPRED.open();
    WriteHeading();
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next())
        ++distances_;
    SingleDistance = distances_ == 1;
    if (SingleDistance)
        FillDetailSheet();
    else if (distances_ > 1 || Statement.summaryWithoutDistance)
        FillSummarySheet();
    return true;
}

void TLayingDocModule::FinishBuild(TDocRecordSet& docData, bool)
{
    ClearSelection();
    CloseQueries();
    QueryPRED.close();
    QuerySums.close();
    sumsOf_.clear();
    // The title and the headers as tall as their texts (the road heading and the year
    // labels are written by the build); every row below them was fitted as it was
    // finished (FinishDetailRow, DetailHeading, NextSummaryRow and the totals), so the
    // sheet is stored without fitting each row again.
    TXLSheet& sheet = SingleDistance ? DetailSheet : SummarySheet;
    for (int r = 0; r < kDataRow; ++r)
        FitRowToTexts(sheet, r, 0, sheet.ColCount() - 1);
    AppendFittedSheetRecord(docData, QString::fromUtf8(Statement.docName), sheet);
}

void TLayingDocModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, SingleDistance ? 0xFFFF : 1, kLandscape);
    StorePageSetup(docData, Statement.storesVPageBreaks, false);
}

void TLayingDocModule::WriteYearHeader(TXLSheet& sheet, int firstCol, int row, int count)
{
    const int y = YearOf(CurrentDate);
    FirstYear = y + 1 - count;
    sheet.GetCell(firstCol, row)->SetValue(Variant(QStringLiteral("До %1 г.").arg(y - count + 2)));
    for (int k = 1; k < count; ++k)
        sheet.GetCell(firstCol + k, row)->SetValue(Variant(QStringLiteral("%1 г.").arg(y - count + 1 + k)));
}

int TLayingDocModule::YearColumn(int firstCol, int count, const Variant& year) const
{
    if (year.isNull() || year.isClear())
        return firstCol;
    const int g = year.toInt();
    if (g < FirstYear)
        return firstCol;
    // A laying or a work after the document's year has no column: it is left out
    // rather than written past the table's last year.
    const int col = firstCol + g - FirstYear;
    return col < firstCol + count ? col : -1;
}

void TLayingDocModule::AddToCell(TXLSheet& sheet, int col, double amount)
{
    TXLCell* cell = sheet.GetCell(col, Row);
    const double old = cell->GetDisplayText().isEmpty() ? 0.0 : sheet.GetCellAsFloat(col, Row);
    cell->SetValue(Variant(old + amount));
}

bool TLayingDocModule::AddToYear(TXLSheet& sheet, int firstCol, int count, const Variant& year, double amount)
{
    const int col = YearColumn(firstCol, count, year);
    if (col < 0)
        return false;
    AddToCell(sheet, col, amount);
    Totals[size_t(col)] += amount;
    return true;
}

TXLCell* TLayingDocModule::At(TXLSheet& sheet, int col)
{
    return sheet.GetCell(col, Row);
}

void TLayingDocModule::BeginDetailWalk()
{
    Totals.assign(size_t(Statement.detail.columns), 0.0);
    Row = kDataRow;
    Number = 1;
    name_.clear();
    structure_ = 0;
    anyStructure_ = false;
    WriteYearHeader(DetailSheet, Statement.detail.firstYearCol, kYearRow, Statement.detail.yearCount);
}

void TLayingDocModule::DetailHeading(const QString& name, int col)
{
    if (name == name_)
        return;
    FinishDetailRow();
    name_ = name;
    TXLCell* cell = DetailSheet.GetCell(col, Row - 1);
    cell->SetWidth(kHeadingSpan);
    cell->SetLayout(TXLLayout{haCenter, vaCenter, cell->GetLayout().Indent, cell->GetLayout().WrapMode});
    cell->GetFont().SetStyle(TFontStyles{fsBold});
    cell->SetValue(Variant(name));
    FitRowToTexts(DetailSheet, Row - 1, col, col);
}

bool TLayingDocModule::DetailStructure(int id, int col, const QString& card, const QString& place)
{
    if (anyStructure_ && id == structure_)
        return false;
    anyStructure_ = true;
    structure_ = id;
    At(DetailSheet, col)->SetValue(Variant(Number));
    At(DetailSheet, col + 1)->SetValue(Variant(card));
    At(DetailSheet, col + 2)->SetValue(Variant(place));
    ++Number;
    return true;
}

void TLayingDocModule::FinishDetailRow()
{
    int h = DetailSheet.GetSize(Row, 1);
    for (int col = Statement.firstRangeCol; col <= Statement.lastRangeCol; ++col) {
        TXLCell* cell = DetailSheet.GetCell(col, Row);
        h = std::max(h, CalcCellTextHeight(*cell, cell->GetDisplayText()));
        DetailSheet.SetSize(cell->GetSheetRect().Top, 1, h);
    }
    // Every other cell of the row too (number, card, place, element, amounts).
    FitRowToTexts(DetailSheet, Row, 0, DetailSheet.ColCount() - 1);
    ++Row;
    if (DetailSheet.RowCount() <= Row) {
        DetailSheet.SetCount(1, Row + 1);
        CopyDetailRowFormat();
    }
}

void TLayingDocModule::CopyDetailRowFormat()
{
    for (int col = Statement.firstRangeCol; col <= Statement.lastRangeCol; ++col) {
        TXLCell* from = DetailSheet.GetCell(col, Row - 1);
        TXLCell* to = DetailSheet.GetCell(col, Row);
        to->SetLayout(from->GetLayout());
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            to->SetBorder(side, from->GetBorder(side));
        to->GetFont().SetStyle(from->EffectiveFont().GetStyle());
        to->GetFont().SetSize(from->EffectiveFont().GetSize());
    }
    if (Statement.detailRowHeight > 0)
        DetailSheet.SetSize(Row, 1, Statement.detailRowHeight);
}

void TLayingDocModule::WalkProgress(int k, int count)
{
    SetProgress(15 + int(Round(double(k) / double(count + 1) * 85)));
}

void TLayingDocModule::DetailTotals(int col, int span, int first, int last)
{
    TXLCell* label = At(DetailSheet, col);
    if (span > 1)
        label->SetWidth(span);
    label->GetFont().SetStyle(TFontStyles{fsBold});
    label->SetValue(Variant(QStringLiteral("ИТОГО")));
    for (int c = first; c <= last; ++c)
        At(DetailSheet, c)->SetValue(Variant(Totals[size_t(c)]));
    FitRowToTexts(DetailSheet, Row, 0, DetailSheet.ColCount() - 1);
    DetailSheet.SetCount(1, DetailSheet.RowCount() + 1);
}

void TLayingDocModule::FillSummarySheet()
{
    const LayingSheetLayout& layout = Statement.summary;
    Totals.assign(size_t(layout.columns), 0.0);
    Row = kDataRow;
    WriteYearHeader(SummarySheet, layout.firstYearCol, kYearRow, layout.yearCount);
    BeginSummary();
    ReadEveryDistanceSums();
    int k = 0;
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
        CheckCancelled();
        At(SummarySheet, 1)->SetValue(Variant(DistanceLabel(QueryPRED.fieldByName(QStringLiteral("NAME")).asString())));
        for (int col : Statement.zeroCols)
            if (At(SummarySheet, col)->GetDisplayText().isEmpty())
                At(SummarySheet, col)->SetValue(Variant(0.0));
        FillSummaryRow(QueryPRED.fieldByName(QStringLiteral("PRED_ID")).value());
        NextSummaryRow();
        WalkProgress(++k, distances_);
    }
    EndSummary();
    TXLCell* label = At(SummarySheet, 1);
    label->GetFont().SetStyle(TFontStyles{fsBold});
    label->SetValue(Variant(QStringLiteral("ИТОГО")));
    for (int c = Statement.summaryFirstTotal; c <= Statement.summaryLastTotal; ++c)
        At(SummarySheet, c)->SetValue(Variant(SummaryTotal(c, Totals[size_t(c)])));
    FitRowToTexts(SummarySheet, Row, 0, SummarySheet.ColCount() - 1);
    SummarySheet.SetCount(1, SummarySheet.RowCount() + 1);
}

void TLayingDocModule::PrepareDistanceSums(const LayingSumsSql& sums)
{
    // A statement of one distance's sums, run once a distance, was planned by PostgreSQL
    // to sum the whole selection and keep the distance's rows at the end: each distance
    // cost as much as all of them (10,000 structures on 60 distances: 60 runs of 15 ms).
    //
    // The sums come out as a distance's own statement gave them. The decimals (areas,
    // lengths) are rounded to hundredths before they are used, and a sum of such
    // decimals is within far less than half a hundredth of its exact value in whatever
    // order SQLite adds them as doubles; numbers of bars are integers, exact anyway.
    // The groups of a distance come in the order its own statement grouped them, which
    // is the order they are added up in: nulls first on SQLite, last on PostgreSQL,
    // unless the statement puts them first on both.
    const QString nulls = Database().engine() == DbEngine::PostgreSQL && !sums.nullsFirst
                              ? QStringLiteral(" NULLS LAST")
                              : QStringLiteral(" NULLS FIRST");
    QStringList order{QStringLiteral("ZUVO.PRED_ID")};
    for (const QString& key : sums.groupBy)
        order << key + nulls;
    QStringList sql{QStringLiteral("SELECT ZUVO.PRED_ID, ") + sums.columns,
                    QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, ") + sums.table,
                    QStringLiteral("WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO"),
                    QStringLiteral("  AND ") + sums.conditions,
                    QStringLiteral("GROUP BY ZUVO.PRED_ID, ") + sums.groupBy.join(QStringLiteral(", ")),
                    QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "))};
    PrepareSql(sql);
    QuerySums.setSql(sql);
    sumFields_ = sums.fields;
    sumsPrepared_ = true;
}

void TLayingDocModule::ReadEveryDistanceSums()
{
    sumsOf_.clear();
    if (!sumsPrepared_)
        return;
    // Over a large selection PostgreSQL, which estimates the join of the selection's
    // two key columns at a row, probed I_ZUVO once for each record it sums (11,000 of
    // the decking); joined by hash the sums of 10,000 structures took 7-15 % less.
    // Over a few hundred structures the probes are the cheaper way.
    if (!QuerySums.isActive()) {
        if (LargeSelection())
            WithoutNestedLoops([&] {
                QuerySums.open();
                return 0;
            });
        else
            QuerySums.open();
    }
    for (; !QuerySums.eof(); QuerySums.next())
        sumsOf_[QuerySums.fieldByName(QStringLiteral("PRED_ID")).asInteger()].push_back(sumRow(QuerySums, sumFields_));
    QuerySums.close();
}

void TLayingDocModule::OpenWithDistanceSums(std::vector<DataSet*> sets)
{
    if (sumsPrepared_)
        sets.push_back(&QuerySums);
    DataSet::openTogether(sets);
}

const std::vector<LayingSumRow>& TLayingDocModule::DistanceSums(const Variant& predId) const
{
    static const std::vector<LayingSumRow> none;
    const auto it = sumsOf_.find(predId.toInt());
    return it == sumsOf_.end() ? none : it->second;
}

double TLayingDocModule::SummaryTotal(int, double total) const
{
    return total;
}

void TLayingDocModule::NextSummaryRow()
{
    FitRowToTexts(SummarySheet, Row, 0, SummarySheet.ColCount() - 1);
    ++Row;
    if (SummarySheet.RowCount() <= Row) {
        SummarySheet.SetCount(1, Row + 1);
        CopySummaryRowFormat();
    }
}

void TLayingDocModule::CopySummaryRowFormat()
{
    for (int col = 1; col <= 23 && col < SummarySheet.ColCount(); ++col) {
        TXLCell* from = SummarySheet.GetCell(col, Row - 1);
        TXLCell* to = SummarySheet.GetCell(col, Row);
        to->SetLayout(from->GetLayout());
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            to->SetBorder(side, from->GetBorder(side));
        to->GetFont().SetStyle(from->EffectiveFont().GetStyle());
        to->GetFont().SetSize(from->EffectiveFont().GetSize());
    }
    for (int col : Statement.creamCols) {
        SummarySheet.GetCell(col, Row - 1)->SetColor(kCream);
        SummarySheet.GetCell(col, Row)->SetColor(kCream);
    }
}
