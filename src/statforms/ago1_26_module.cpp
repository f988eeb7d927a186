/*
 * Builds a one-sheet bridge table by track section from two SQL statements over one shared row
 * source. The constructor draws the fixed head and one formatted data row; BeginBuild then sets
 * the report date, FillDocument narrows the selection, opens the list and totals queries and
 * writes their lines, and FinishBuild closes the queries, clears the selection and stores the
 * sheet. The order matters: both statements join the selection table, so it must be final before
 * OpenListQueries runs. ListSheet and the two query pointers are the state these steps share.
 */
#include "statforms/ago1_26_module.h"

#include "documents/common/record_set.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "statforms/transfer/ago1_texts.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <cmath>

namespace ago1_26 {

// The period is half-open: a row with DATE_ND 1 March and DATE_KD 1 June holds on 1 March but no
// longer on 1 June, so adjoining versions do not both match.
QString window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// The rows (section, structure, length, kilometre, temporary flag) of the selection's
// structures on main tracks, and on station tracks through their main track.
QStringList unionSql()
{
    const QString temporal = QStringLiteral("CASE WHEN I.TEMPORAL = 1 OR I.C_ZUVO = 100 THEN 1 ELSE 0 END AS TEMPORAL");
    const QString head =
        QStringLiteral("  SELECT DISTINCT UP.UP_ID, UP.UP_KOD, UP.NAME, I.I_ZUVO, G.DLINA_P, I.KM, ") + temporal;
    const QString structures =
        QStringLiteral("  WHERE IL.I_ZUVO = I.I_ZUVO AND IL.H_I_ZUVO = I.H_I_ZUVO AND G.I_ZUVO = I.I_ZUVO AND "
                       "G.H_I_ZUVO = I.H_I_ZUVO");
    // The first branch takes rows with PCHM null, the second needs PCHM to equal a station, which
    // null never does, so no row of I_ZUVO passes both. DISTINCT and UNION drop equal rows, so a
    // structure reached several times for one section is still counted once by COUNT(T.I_ZUVO).
    return {head,
            QStringLiteral("  FROM TEMPO.IL_JULY IL, IPI0.I_GDP G, IPI0.I_ZUVO I, IC00.H_UP UP"),
            structures,
            QStringLiteral("    AND I.PCHM IS NULL AND I.SPCSTANP_KOD IS NULL AND UP.UP_ID = I.UP_ID AND ") +
                window(QStringLiteral("UP")) + QStringLiteral(" AND UP.COR_TIP <> 'D'"),
            QStringLiteral("  UNION"),
            head,
            QStringLiteral("  FROM TEMPO.IL_JULY IL, IPI0.I_GDP G, IPI0.I_ZUVO I, ICP0.H_PUTST ST, IC00.H_PUTGL GL, "
                           "IC00.H_UP UP"),
            structures,
            QStringLiteral("    AND I.SPCSTANP_KOD IS NULL AND I.DOR_KOD = ST.DOR_KOD AND I.PCHM = ST.STAN_ID AND "
                           "I.C_KP = ST.PUTST_ID AND ") +
                window(QStringLiteral("ST")) + QStringLiteral(" AND ST.BOOL_DEL <> 1"),
            QStringLiteral("    AND GL.PUTGL_ID = ST.PUTGL_ID AND ") + window(QStringLiteral("GL")) +
                QStringLiteral(" AND GL.COR_TIP <> 'D' AND UP.UP_ID = GL.UP_ID AND ") + window(QStringLiteral("UP")) +
                QStringLiteral(" AND UP.COR_TIP <> 'D'")};
}

// Columns 0 and 6 are narrow margins and the table fills 1 to 5. Rows 0 to 6 exist from the start,
// row 6 being the first data row.
constexpr int kColumns = 7;
constexpr int kTemplateRows = 7;
constexpr int kFirstRow = 6;
const int kWidths[kColumns] = {8, 220, 60, 80, 90, 100, 8};

// A field's value as the sheet shows a number: its display text, "" for null.
QString numberText(const Variant& v)
{
    // SUM over no rows is null, so an empty selection leaves the length blank instead of showing
    // 0.
    if (v.isClear())
        return QString();
    return FloatToStr(v.toDouble());
}

}  // namespace ago1_26

using namespace ago1_26;

TAGO1_26Module::TAGO1_26Module(const DocumentContext& context) : TDocumentModule(context)
{
    BuildTemplate();
}

TAGO1_26Module::~TAGO1_26Module() = default;

// Dimension 0 is columns and 1 is rows in SetCount and SetSize. Row 6 gets its borders and
// alignment here because FormatListRow copies each later row's layout from the row above.
void TAGO1_26Module::BuildTemplate()
{
    TXLSheet& s = ListSheet;
    s.Name = QStringLiteral("ListSheet");
    s.PrintGridLines = false;
    s.SetCount(0, kColumns);
    s.SetCount(1, kTemplateRows);
    s.SetDefSize(1, 17);
    for (int c = 0; c < kColumns; ++c)
        s.SetSize(c, 0, kWidths[c]);
    s.SetSize(3, 1, 30);
    s.SetSize(4, 1, 30);
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    auto put = [&](int col, int row, Ago1Text text) {
        s.GetCell(col, row)->SetValue(Variant(textOf(text)));
        return s.GetCell(col, row);
    };
    TXLCell* form = put(5, 0, Ago1Text::Table26FormName);
    form->SetLayout(TXLLayout{haRight, vaCenter, 0, wmWrapWords});
    TXLCell* title = put(1, 1, Ago1Text::Table26Title);
    title->SetWidth(5);
    title->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    title->GetFont().SetSize(12);
    TXLCell* date = s.GetCell(1, 2);
    date->SetWidth(5);
    date->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    for (int r = 3; r <= kFirstRow; ++r)
        for (int c = 1; c <= 5; ++c) {
            TXLCell* cell = s.GetCell(c, r);
            cell->SetLayout(r < 6 ? TXLLayout{haCenter, vaCenter, 1, wmWrapWords}
                                  : TXLLayout{c == 1 ? haLeft : haRight, vaTop, 1, wmWrapWords});
            for (TXLSide side : {sLeft, sTop, sRight, sBottom})
                cell->SetBorder(side, line);
        }
    put(1, 3, Ago1Text::Table26Sections)->SetHeight(2);
    put(2, 3, Ago1Text::Table26Track)->SetHeight(2);
    put(3, 3, Ago1Text::Table26Count)->SetWidth(2);
    put(3, 4, Ago1Text::Table26All);
    put(4, 4, Ago1Text::Table26Temporary);
    put(5, 3, Ago1Text::Table26Length)->SetHeight(2);
    for (int c = 1; c <= 5; ++c)
        s.GetCell(c, 5)->SetValue(Variant(QString::number(c)));
}

QStringList TAGO1_26Module::ListSql()
{
    // ORDER BY goes by position: 3 is CNT, 4 CNT_TEMP and 1 UP_ID, so a column inserted before
    // them changes the sorting. PUT is an empty text that gives WriteLine the field it reads.
    QStringList sql{QStringLiteral("SELECT T.UP_ID, T.NAME, COUNT(T.I_ZUVO) AS CNT, SUM(T.TEMPORAL) AS CNT_TEMP, "
                                   "SUM(T.DLINA_P) AS DLINA, T.UP_KOD, '' AS PUT"),
                    QStringLiteral("FROM (")};
    sql << unionSql();
    sql << QStringLiteral(") T") << QStringLiteral("GROUP BY T.UP_ID, T.UP_KOD, T.NAME")
        << QStringLiteral("ORDER BY 3, 4, 1");
    return sql;
}

// Without GROUP BY the statement returns one row even for an empty selection. COUNT(DISTINCT)
// counts a structure once though it stands under two sections. The field names match those of
// ListSql because WriteLine reads both queries by name.
QStringList TAGO1_26Module::TotalsSql()
{
    QStringList sql{QStringLiteral("SELECT -1 AS UP_ID, -1 AS UP_KOD, '%1' AS NAME, '' AS PUT, COUNT(DISTINCT "
                                   "T.I_ZUVO) AS CNT, SUM(T.TEMPORAL) AS CNT_TEMP, SUM(T.DLINA_P) AS DLINA")
                        .arg(textOf(Ago1Text::Table26Totals)),
                    QStringLiteral("FROM (")};
    sql << unionSql() << QStringLiteral(") T");
    return sql;
}

void TAGO1_26Module::SetReportDate()
{
    // On 14 May 2023 the default is 1 January 2024. The result replaces CurrentDate, so a second
    // call would start from 2024 and give 1 January 2025; call it once per build.
    const int year = YearOf(CurrentDate);
    CurrentDate = GetUserPref(802, EncodeDate(year + 1, 1, 1));
}

void TAGO1_26Module::OpenListQueries()
{
    CloseListQueries();
    // The text is taken by value because PrepareSql rewrites its lines in place, which has to
    // happen before setSql.
    auto open = [this](std::unique_ptr<Query>& q, QStringList sql) {
        PrepareSql(sql);
        q = std::make_unique<Query>(Database());
        HookQuery(*q);
        q->setSql(sql);
        q->open();
    };
    open(ListQuery, ListSql());
    open(TotalsQuery, TotalsSql());
}

void TAGO1_26Module::CloseListQueries()
{
    if (ListQuery)
        ListQuery->close();
    if (TotalsQuery)
        TotalsQuery->close();
}

void TAGO1_26Module::ReportAgo1_26Progress(int progress, const QString& text)
{
    SetProgress(progress);
    if (OwnerThread)
        OwnerThread->SetStatusText(text);
}

bool TAGO1_26Module::BeginBuild(const Variant& params)
{
    SetReportDate();
    return !params.isClear();
}

bool TAGO1_26Module::FillDocument(const Variant& params, TDocRecordSet&)
{
    ClearAllSelections();
    ReportAgo1_26Progress(5, textOf(Ago1Text::SelectionProgress));
    FillUserSelection(params);
    ReportAgo1_26Progress(15, QString());
    // These steps take structures out of the selection and so must come before OpenListQueries.
    // Preference 2007 at its default of 1 keeps the siding structures; another value removes them.
    ExcludeNoTrackStructures();
    DeleteTechnoStructures();
    DeleteNotOwnedStructures();
    if (GetUserPref(2007, 1) != 1)
        DeleteSidingStructures();
    OpenListQueries();

    ListSheet.GetCell(1, 2)->SetValue(Variant(
        textOf(Ago1Text::Table26DateLine).arg(DateTimeToQDate(CurrentDate).toString(QStringLiteral("dd.MM.yyyy")))));
    const int n = ListQuery->recordCount();
    QString lastName;
    int row = kFirstRow;
    int k = 0;
    for (ListQuery->first(); !ListQuery->eof();) {
        const QString name = ListQuery->fieldByName(QStringLiteral("NAME")).asString();
        const bool same = name == lastName;
        if (!same)
            lastName = name;
        WriteLine(row, *ListQuery, same);
        ListQuery->next();
        NextListRow(row);
        ++k;
        // The totals line counts as a step through n + 1: with 4 sections the last one reports 15
        // + 68 = 83.
        ReportAgo1_26Progress(15 + int(std::nearbyint(85.0 * k / (n + 1))), textOf(Ago1Text::FormingTable26));
    }
    WriteLine(row, *TotalsQuery, false);
    FormatListRow(row);
    // NextListRow adds no row at the end of the list, so with a single section in row 6 the totals
    // stand in row 7, and the count goes from 7 to 8 here.
    ListSheet.SetCount(1, ListSheet.RowCount() + 1);
    return true;
}

void TAGO1_26Module::WriteLine(int row, Query& q, bool sameName)
{
    TXLSheet& s = ListSheet;
    s.GetCell(1, row)->SetValue(
        Variant(sameName ? textOf(Ago1Text::Table26SameName) : q.fieldByName(QStringLiteral("NAME")).asString()));
    s.GetCell(2, row)->SetValue(Variant(q.fieldByName(QStringLiteral("PUT")).asString()));
    s.GetCell(3, row)->SetValue(Variant(q.fieldByName(QStringLiteral("CNT")).asInteger()));
    s.GetCell(4, row)->SetValue(Variant(q.fieldByName(QStringLiteral("CNT_TEMP")).asFloat()));
    s.GetCell(5, row)->SetValue(Variant(numberText(q.fieldByName(QStringLiteral("DLINA")).value())));
}

void TAGO1_26Module::NextListRow(int& row)
{
    ++row;
    if (ListSheet.RowCount() == row && !ListQuery->eof()) {
        ListSheet.SetCount(1, row + 1);
        FormatListRow(row);
    }
}

void TAGO1_26Module::FormatListRow(int row)
{
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (int c = 1; c <= 5; ++c) {
        TXLCell* cell = ListSheet.GetCell(c, row);
        cell->SetLayout(ListSheet.GetCell(c, row - 1)->GetLayout());
        // No top side is set, as the bottom line of the row above serves for it.
        for (TXLSide side : {sRight, sLeft, sBottom})
            cell->SetBorder(side, line);
    }
}

void TAGO1_26Module::FinishBuild(TDocRecordSet& docData, bool)
{
    CloseListQueries();
    ClearSelection();
    AppendSheetRecord(docData, textOf(Ago1Text::Table26DocName), ListSheet);
}

void TAGO1_26Module::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, 1, kPortrait);
    StorePageSetup(docData, false, false);
}
