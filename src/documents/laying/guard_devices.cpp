/*
 * Fills a statement of guard angles and wooden guard timbers on bridge spans, using the walks and
 * row formats of TLayingDocModule. The frame first asks for the query texts, then for the heading,
 * and then counts the distances: exactly one leads to the detail walk, several to one summary row
 * each. Both routes split the lengths by the same device kind and spread only the timbers over
 * years. Both write at Row and add to Totals, which are reset when a route starts.
 */
#include "documents/laying/guard_devices.h"

#include "core/sql/sql_utils.h"
#include "documents/laying/laying_sql.h"
#include "documents/summaries/road_heading.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

using namespace laying_sql;

namespace {

// Built on the first call and kept until the program ends, because the module holds only a
// reference to it.
const LayingStatement& guardStatement()
{
    static const LayingStatement s = [] {
        LayingStatement st;
        st.docName = "Ведомость укладки охранных приспособлений";
        std::vector<int> detailWidths = {27, 42, 74, 30, 30, 45, 64, 64, 63};
        // Year columns 9 to 22 get 45 pixels here; column 8 has its own width above.
        detailWidths.resize(23, 45);
        st.detail = {"SheetO",
                     23,
                     8,
                     20,
                     "ВЕДОМОСТЬ УКЛАДКИ ОХРАННЫХ ПРИСПОСОБЛЕНИЙ",
                     {{0, 2, "№ п/п", 1, 2},
                      {1, 2, "№ карточ- ки", 1, 2},
                      {2, 2, "км, ПК, м", 1, 2},
                      {3, 2, "№ пути", 1, 2},
                      {4, 2, "№ ПС", 1, 2},
                      {5, 2, "Длина ПС, м", 1, 2},
                      {6, 2, "Длина охранного уголка, м", 1, 2},
                      {7, 2, "Длина охранного бруса, м", 1, 2},
                      {8, 2, "Укладка деревянного охранного бруса  по годам (пог. м)", 15, 1}},
                     detailWidths,
                     {17, 15, 25, 25, 15},
                     8,
                     15};
        std::vector<int> summaryWidths = {5, 51, 63, 65, 63};
        summaryWidths.resize(24, 45);
        // Columns 0 and 24 are narrow margins. A first width of 20 or less makes the template
        // start its frame at column 1, and the frame ends at the last year column, 4 + 20 - 1 =
        // 23.
        summaryWidths.push_back(5);
        st.summary = {"SheetO1",
                      25,
                      5,
                      20,
                      "Состояние охранных брусьев на мостах  ",
                      {{1, 2, "ПЧ", 1, 2},
                       {2, 2, "Всего уголок, м", 1, 2},
                       {3, 2, "Всего брус, м", 1, 2},
                       {4, 2, "Укладка охранного бруса по годам", 20, 1}},
                      summaryWidths,
                      {21, 15, 16, 15, 15},
                      4,
                      20};
        // Added detail rows copy borders and fonts only within this range, so it must reach the
        // last year column, 8 + 15 - 1 = 22.
        st.firstRangeCol = 0;
        st.lastRangeCol = 22;
        // A distance with only one kind of device then shows 0, not a blank, for the other.
        st.zeroCols = {2, 3};
        st.creamCols = {2, 3};
        st.summaryFirstTotal = 2;
        st.summaryLastTotal = 23;
        st.summaryWithoutDistance = false;
        st.storesVPageBreaks = false;
        return st;
    }();
    return s;
}

}  // namespace

TOxrDocDataModule::TOxrDocDataModule(const DocumentContext& context)
    : TLayingDocModule(context, guardStatement()), QueryMP_MB(Database())
{
    HookQuery(QueryMP_MB);
}

// ORDER BY goes by column position, so a column added to the SELECT shifts the sort.
// DetailStructure compares a structure only with the row before it, and so relies on this order to
// keep a structure's rows together.
void TOxrDocDataModule::PrepareQueries()
{
    // The devices are told apart by their number on the span and track: two alike
    // (both sides of a track, laid together) are two rows, not one.
    QStringList detail{
        QStringLiteral("SELECT DISTINCT ZUVO.I_ZUVO, ") + PlaceColumns() +
            QStringLiteral(", ZUVO.N_ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, MP_MB.C_TIP_OXR, ") + TrackColumn() +
            QStringLiteral(", MP_MB.N_DET, PS.DLINA_P, MP_MB.L_OXR AS V_OXR, YEAR(MP_MB.DATE_ND) AS G_OXR, ") +
            PaddedCard() + QStringLiteral(" AS N_ZUVO1, MP_MB.N"),
        QStringLiteral("FROM TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO)"),
        QStringLiteral(
            "  JOIN IPI0.I_OXR MP_MB ON (MP_MB.I_ZUVO = ZUVO.I_ZUVO AND MP_MB.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
            CurrentVersionSql(u"MP_MB") + QStringLiteral(")"),
        QStringLiteral("  JOIN IPI0.I_PS PS ON (PS.I_ZUVO = ZUVO.I_ZUVO AND PS.H_I_ZUVO = ZUVO.H_I_ZUVO AND PS.N_DET = "
                       "MP_MB.N_DET AND ") +
            CurrentVersionSql(u"PS") + QStringLiteral(")"),
        PlaceJoins(false) + TrackJoins(QStringLiteral("MP_MB"), QStringLiteral("IC00.H_PUTGL")),
        QStringLiteral("ORDER BY 14, 2, 3, 5, 6, 7, 1, 9, 10, 15")};
    PrepareSql(detail);
    QueryMP_MB.setSql(detail);
    // FillSummaryRow reads these fields by index: 0 the kind, 1 the year, 2 the length.
    PrepareDistanceSums({QStringLiteral("MP_MB.C_TIP_OXR, YEAR(MP_MB.DATE_ND) AS G_OXR, SUM(MP_MB.L_OXR) AS V_OXR"),
                         QStringLiteral("IPI0.I_OXR MP_MB"),
                         QStringLiteral("MP_MB.I_ZUVO = ZUVO.I_ZUVO AND MP_MB.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
                             CurrentVersionSql(u"MP_MB"),
                         {QStringLiteral("MP_MB.C_TIP_OXR"), QStringLiteral("YEAR(MP_MB.DATE_ND)")},
                         {QStringLiteral("C_TIP_OXR"), QStringLiteral("G_OXR"), QStringLiteral("V_OXR")}});
}

void TOxrDocDataModule::CloseQueries()
{
    QueryMP_MB.close();
}

void TOxrDocDataModule::WriteHeading()
{
    // The older form of the heading: several distances give the road and "ж.д." in
    // either deployment.
    QueryPRED.first();
    // Both names are read before the cursor moves on; whether a second row exists then decides
    // which one is used.
    const QString name = QueryPRED.eof() ? QString() : QueryPRED.fieldByName(QStringLiteral("NAME")).asString();
    const QString road = QueryPRED.eof() ? QString() : QueryPRED.fieldByName(QStringLiteral("D_NAME")).asString();
    QueryPRED.next();
    const QString text = QueryPRED.eof() ? name : road + QStringLiteral(" ж.д.");
    QueryPRED.first();
    WriteDorName(DetailSheet, text);
    WriteDorName(SummarySheet, text);
}

void TOxrDocDataModule::FillDetailSheet()
{
    BeginDetailWalk();
    const int firstYear = Statement.detail.firstYearCol;
    const int years = Statement.detail.yearCount;
    QueryMP_MB.open();
    const int count = QueryMP_MB.recordCount();
    int k = 0;
    for (; !QueryMP_MB.eof(); QueryMP_MB.next()) {
        CheckCancelled();
        // A new name takes the empty row in hand and moves Row on: with Row at 4, the name lands
        // in row 4 and the device in row 5.
        DetailHeading(QueryMP_MB.fieldByName(QStringLiteral("NAME")).asString(), 1);
        DetailStructure(QueryMP_MB.fieldByName(QStringLiteral("I_ZUVO")).asInteger(), 0,
                        QueryMP_MB.fieldByName(QStringLiteral("N_ZUVO")).asString(),
                        QueryMP_MB.fieldByName(QStringLiteral("KM")).asString() + QStringLiteral(", пк") +
                            QueryMP_MB.fieldByName(QStringLiteral("PKT")).asString() + QStringLiteral(", ") +
                            QueryMP_MB.fieldByName(QStringLiteral("M")).asString() + QStringLiteral("м"));
        At(DetailSheet, 3)->SetValue(Variant(Trim(QueryMP_MB.fieldByName(QStringLiteral("ID_PUT")).asString())));
        At(DetailSheet, 4)->SetValue(QueryMP_MB.fieldByName(QStringLiteral("N_DET")).value());
        At(DetailSheet, 5)->SetValue(QueryMP_MB.fieldByName(QStringLiteral("DLINA_P")).value());
        const double length = QueryMP_MB.fieldByName(QStringLiteral("V_OXR")).asFloat();
        if (QueryMP_MB.fieldByName(QStringLiteral("C_TIP_OXR")).asInteger() != kGuardTimber) {
            At(DetailSheet, 6)->SetValue(Variant(length));
            Totals[6] += length;
        } else {
            At(DetailSheet, 7)->SetValue(Variant(length));
            Totals[7] += length;
            // With 2024 as the document's year, FirstYear is 2010: a null year or 2010 goes to
            // column 8, 2011 to column 9, 2024 to column 22. A 2025 laying counts in column 7
            // only.
            AddToYear(DetailSheet, firstYear, years, QueryMP_MB.fieldByName(QStringLiteral("G_OXR")).value(), length);
        }
        FinishDetailRow();
        WalkProgress(++k, count);
    }
    QueryMP_MB.close();
    // The last FinishDetailRow left Row on an unused row, which takes the totals; the label spans
    // columns 0 to 5.
    DetailTotals(0, 6, 6, 22);
}

void TOxrDocDataModule::FillSummaryRow(const Variant& predId)
{
    const int firstYear = Statement.summary.firstYearCol;
    const int years = Statement.summary.yearCount;
    for (const LayingSumRow& sum : DistanceSums(predId)) {
        // Rounded before adding, so the totals add up the same hundredths as the cells: 12.344
        // counts as 12.34.
        const double v = Round(sum[2].asFloat * 100) / 100.0;
        if (sum[0].asInteger != kGuardTimber) {
            // A distance can have several angle groups, one per year, so they accumulate: 10.5 and
            // 4.25 give 14.75.
            AddToCell(SummarySheet, 2, v);
            Totals[2] += v;
        } else {
            AddToCell(SummarySheet, 3, v);
            Totals[3] += v;
            // The year is passed as a Variant so that a null one still reaches the first year
            // column.
            AddToYear(SummarySheet, firstYear, years, sum[1].value, v);
        }
    }
}
