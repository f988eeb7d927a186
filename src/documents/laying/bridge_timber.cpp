/*
 * Builds the statement of wooden bridge timbers: a detail sheet with a row per timber record and a
 * summary with a row per distance. The layout comes from one static description, and the base
 * class supplies the sheets, the current row and the Totals array that the fill methods write to.
 * BeginBuild reads the preference on ballastless decks, PrepareQueries sets up the detail query
 * and the grouped sums, and the two fill methods then apply the preference to the rows they read.
 * Detail year columns hold running metres, while summary year columns hold numbers of bars.
 */
#include "documents/laying/bridge_timber.h"

#include "core/sql/sql_utils.h"
#include "documents/laying/laying_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <tuple>

using namespace laying_sql;

namespace {

const LayingStatement& timberStatement()
{
    static const LayingStatement s = [] {
        LayingStatement st;
        st.docName = "Ведомость укладки деревянных поперечин";
        std::vector<int> detailWidths = {27, 42, 81, 30, 30, 45, 72, 60, 63};
        // The nine widths listed cover columns 0 to 8; the resize gives columns 9 to 22 the common
        // year width of 45, and the last push makes the 24th. The year heading starts at column 8
        // and spans 15, so it ends at column 22.
        detailWidths.resize(23, 45);
        detailWidths.push_back(9);
        st.detail = {"SheetMB",
                     24,
                     6,
                     18,
                     "ВЕДОМОСТЬ УКЛАДКИ ДЕРЕВЯННЫХ ПОПЕРЕЧИН",
                     {{0, 2, "№ п/п", 1, 2},
                      {1, 2, "№ карточ- ки", 1, 2},
                      {2, 2, "км, ПК, м", 1, 2},
                      {3, 2, "№ пути", 1, 2},
                      {4, 2, "№ ПС", 1, 2},
                      {5, 2, "Длина ПС, м", 1, 2},
                      {6, 2, "Тип бруса: сечение/ длина, м", 1, 2},
                      {7, 2, "Всего бруса, шт", 1, 2},
                      {8, 2, "Укладка деревянных поперечин  по годам (пог. м)", 15, 1}},
                     detailWidths,
                     {17, 15, 25, 25, 15},
                     8,
                     15};
        std::vector<int> summaryWidths = {5, 51, 59, 63};
        // Here the years start at column 3 and span 20, again ending at column 22, with column 23
        // as the narrow last one.
        summaryWidths.resize(23, 45);
        summaryWidths.push_back(5);
        st.summary = {
            "SheetMB1",
            24,
            5,
            20,
            "Состояние мостовых брусьев на мостах  ",
            {{1, 2, "ПЧ", 1, 2}, {2, 2, "Всего брус, шт", 1, 2}, {3, 2, "Укладка мостового бруса по годам", 20, 1}},
            summaryWidths,
            {21, 15, 16, 15, 15},
            3,
            20};
        st.firstRangeCol = 0;
        st.lastRangeCol = 22;
        st.zeroCols = {2};
        st.creamCols = {2};
        st.summaryFirstTotal = 2;
        st.summaryLastTotal = 22;
        st.summaryWithoutDistance = false;
        st.storesVPageBreaks = false;
        st.detailRowHeight = 23;
        return st;
    }();
    return s;
}

// The ballastless deck of the timber's span and track (its structure id; null for none).
QString ballastlessDeck()
{
    // MIN makes the subquery yield exactly one value for a timber, however many deck records
    // match, and null when none does. It refers to the alias BEAM, so it works only inside a query
    // that has I_BEAM under that name.
    return QStringLiteral("(SELECT MIN(MPG.I_ZUVO) FROM IPI0.I_MP_GBP MPG WHERE MPG.I_ZUVO = BEAM.I_ZUVO AND "
                          "MPG.H_I_ZUVO = BEAM.H_I_ZUVO AND MPG.N_DET = BEAM.N_DET AND MPG.ID_PUT = BEAM.ID_PUT AND ") +
           CurrentVersionSql(u"MPG") + QStringLiteral(")");
}

}  // namespace

TMBDocDataModule::TMBDocDataModule(const DocumentContext& context)
    : TLayingDocModule(context, timberStatement()), QueryBEAM(Database())
{
    HookQuery(QueryBEAM);
}

bool TMBDocDataModule::BeginBuild(const Variant& params)
{
    // The base goes first and may refuse the build; the preference is then left unread. Reading it
    // here and not in the constructor lets each build follow its current value.
    if (!TLayingDocModule::BeginBuild(params))
        return false;
    CountBmpBeams = GetUserPref(kCountBmpBeamsPref, 1.0) == 1.0;
    return true;
}

// The detail query's ORDER BY names select columns by position, so adding, removing or moving a
// column means renumbering it. With two columns from PlaceColumns and one from TrackColumn, 16 is
// the padded card number and 18 is BEAM.N. The order must keep the timbers of a structure and span
// together, because the walk writes their common cells only on a change.
void TMBDocDataModule::PrepareQueries()
{
    // The ballastless deck is looked up, not joined: two deck records of one span and
    // track would otherwise list each timber twice.
    QStringList detail{
        QStringLiteral("SELECT ZUVO.I_ZUVO, ") + PlaceColumns() +
            QStringLiteral(", ZUVO.N_ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, ") + TrackColumn() +
            QStringLiteral(
                ", BEAM.N_DET, PS.DLINA_P, BEAM.C_T_B, BEAM.S_B1, BEAM.D_B1, BEAM.N_B1, YEAR(BEAM.DATE_ND) AS "
                "G_B1, ") +
            PaddedCard() + QStringLiteral(" AS N_ZUVO1, ") + ballastlessDeck() + QStringLiteral(" AS IS_BMP, BEAM.N"),
        QStringLiteral("FROM TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO)"),
        QStringLiteral("  JOIN IPI0.I_BEAM BEAM ON (BEAM.I_ZUVO = ZUVO.I_ZUVO AND BEAM.H_I_ZUVO = ZUVO.H_I_ZUVO AND "
                       "BEAM.C_MAT_P = 50 AND ") +
            CurrentVersionSql(u"BEAM") + QStringLiteral(")"),
        QStringLiteral("  JOIN IPI0.I_PS PS ON (PS.I_ZUVO = ZUVO.I_ZUVO AND PS.H_I_ZUVO = ZUVO.H_I_ZUVO AND PS.N_DET = "
                       "BEAM.N_DET AND ") +
            CurrentVersionSql(u"PS") + QStringLiteral(")"),
        PlaceJoins(true) + TrackJoins(QStringLiteral("BEAM"), QStringLiteral("IC01.PH_PUTGL")),
        QStringLiteral("ORDER BY 16, 2, 3, 5, 6, 7, 1, 8, 9, 18")};
    PrepareSql(detail);
    QueryBEAM.setSql(detail);
    // The three names at the end fix the order in which FillSummaryRow reads a row: 0 the year, 1
    // all bars, 2 the bars on spans with a ballastless deck. The material condition repeats that
    // of the detail query, so both must be changed together.
    PrepareDistanceSums(
        {QStringLiteral(
             "COALESCE(YEAR(BEAM.DATE_ND), 0) AS G_B1, SUM(COALESCE(BEAM.N_B1, 0)) AS N_B1, SUM(CASE WHEN ") +
             ballastlessDeck() + QStringLiteral(" IS NULL THEN 0 ELSE COALESCE(BEAM.N_B1, 0) END) AS N_BMP1"),
         QStringLiteral("IPI0.I_BEAM BEAM"),
         QStringLiteral("BEAM.I_ZUVO = ZUVO.I_ZUVO AND BEAM.H_I_ZUVO = ZUVO.H_I_ZUVO AND BEAM.C_MAT_P = 50 AND ") +
             CurrentVersionSql(u"BEAM"),
         {QStringLiteral("YEAR(BEAM.DATE_ND)")},
         {QStringLiteral("G_B1"), QStringLiteral("N_B1"), QStringLiteral("N_BMP1")}});
}

void TMBDocDataModule::CloseQueries()
{
    // FillDetailSheet closes the query after a full walk; an exception thrown during the walk
    // skips that close, and this one remains.
    QueryBEAM.close();
}

void TMBDocDataModule::FillDetailSheet()
{
    BeginDetailWalk();
    const int firstYear = Statement.detail.firstYearCol;
    const int years = Statement.detail.yearCount;
    QueryBEAM.open();
    const int count = QueryBEAM.recordCount();
    // The span in hand, as the pair it is (a number made of the two overflowed and
    // took one structure's span for another's).
    std::tuple<bool, int, int> span{false, 0, 0};
    int k = 0;
    for (; !QueryBEAM.eof(); QueryBEAM.next()) {
        CheckCancelled();
        // Skipped before any heading or structure is written, so a place or structure whose
        // timbers are all left out does not appear on the sheet.
        if (!CountBmpBeams && !QueryBEAM.fieldByName(QStringLiteral("IS_BMP")).isNull())
            continue;
        DetailHeading(QueryBEAM.fieldByName(QStringLiteral("NAME")).asString(), 0);
        const int id = QueryBEAM.fieldByName(QStringLiteral("I_ZUVO")).asInteger();
        DetailStructure(id, 0, QueryBEAM.fieldByName(QStringLiteral("N_ZUVO")).asString(),
                        QueryBEAM.fieldByName(QStringLiteral("KM")).asString() + QStringLiteral(", пк") +
                            QueryBEAM.fieldByName(QStringLiteral("PKT")).asString() + QStringLiteral(", ") +
                            QueryBEAM.fieldByName(QStringLiteral("M")).asString() + QStringLiteral("м"));
        const int nDet = QueryBEAM.fieldByName(QStringLiteral("N_DET")).asInteger();
        // The leading false in the initial value makes the first row differ from it even if both
        // numbers are 0. The structure id is part of the key, so span 1 of the next structure gets
        // its track, number and length written although the span number has not changed.
        if (span != std::tuple{true, id, nDet}) {
            span = {true, id, nDet};
            At(DetailSheet, 3)->SetValue(Variant(Trim(QueryBEAM.fieldByName(QStringLiteral("ID_PUT")).asString())));
            At(DetailSheet, 4)->SetValue(Variant(nDet));
            At(DetailSheet, 5)->SetValue(QueryBEAM.fieldByName(QStringLiteral("DLINA_P")).value());
        }
        const double length = QueryBEAM.fieldByName(QStringLiteral("D_B1")).asFloat();
        const int bars = QueryBEAM.fieldByName(QStringLiteral("N_B1")).asInteger();
        const bool bridge = QueryBEAM.fieldByName(QStringLiteral("C_T_B")).asInteger() == kBridgeTimber;
        At(DetailSheet, 6)
            ->SetValue(Variant((bridge ? QStringLiteral("мостовой\r") : QStringLiteral("муэрлатный ")) +
                               QueryBEAM.fieldByName(QStringLiteral("S_B1")).asString() + QStringLiteral(", ") +
                               FloatToStr(length) + QStringLiteral(" м")));
        At(DetailSheet, 7)->SetValue(Variant(bars));
        Totals[7] += bars;
        // The year gets running metres while column 7 and its total get pieces: 24 bars of 3.25 m
        // add 24 to the total and 78 to the column of their year.
        AddToYear(DetailSheet, firstYear, years, QueryBEAM.fieldByName(QStringLiteral("G_B1")).value(), bars * length);
        FinishDetailRow();
        WalkProgress(++k, count);
    }
    QueryBEAM.close();
    DetailTotals(0, 7, 7, 22);
}

void TMBDocDataModule::FillSummaryRow(const Variant& predId)
{
    const int firstYear = Statement.summary.firstYearCol;
    const int years = Statement.summary.yearCount;
    for (const LayingSumRow& sum : DistanceSums(predId)) {
        // The deck bars are already included in the full sum, so leaving them out is a
        // subtraction: with 40 bars in a year, 12 of them on ballastless decks, the row adds 40 or
        // 28.
        double bars = sum[1].asFloat;
        if (!CountBmpBeams)
            bars -= sum[2].asFloat;
        // A distance has one sum row per year, so column 2 builds up over the loop while each year
        // goes to its own column.
        AddToCell(SummarySheet, 2, bars);
        Totals[2] += bars;
        AddToYear(SummarySheet, firstYear, years, sum[0].value, bars);
    }
}

double TMBDocDataModule::SummaryTotal(int, double total) const
{
    // Rounds to hundredths in the same way for every column: 12.346 becomes 1234.6, then 1235,
    // then 12.35.
    return double(Round(total * 100)) / 100;
}
