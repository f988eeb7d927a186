/*
 * Builds the statement of bridge decking: a detail sheet with a row per element and a summary with
 * a row per distance. The detail query returns single decking records sorted so that those of one
 * element are adjacent, and FillDetailSheet adds them up while it moves the cursor. The summary
 * reads sums already grouped by material and year. Columns 6 and 7 of the detail sheet are texts
 * holding two numbers, so their totals are kept in local variables and written by hand after
 * DetailTotals.
 */
#include "documents/laying/decking.h"

#include "core/sql/sql_utils.h"
#include "documents/common/doc_sheets.h"
#include "documents/laying/laying_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <tuple>

using namespace laying_sql;

namespace {

const LayingStatement& deckingStatement()
{
    static const LayingStatement s = [] {
        LayingStatement st;
        st.docName = "Ведомость укладки мостового настила";
        std::vector<int> detailWidths = {27, 42, 100, 68, 36, 43, 66, 85, 63};
        // Columns 9 to 22 take the common width 45 and the push adds column 23. The year heading
        // starts at column 8 and spans 15, ending at column 22.
        detailWidths.resize(23, 45);
        detailWidths.push_back(5);
        st.detail = {"SheetNastil",
                     24,
                     6,
                     18,
                     "ВЕДОМОСТЬ УКЛАДКИ МОСТОВОГО НАСТИЛА",
                     {{0, 2, "№ п/п", 1, 2},
                      {1, 2, "№ карточ- ки", 1, 2},
                      {2, 2, "км, ПК, м", 1, 2},
                      {3, 2, "№ пути", 1, 2},
                      {4, 2, "№ ПС", 1, 2},
                      {5, 2, "Длина ПС, м", 1, 2},
                      {6, 2, "Мостовой настил:  трот./ межкол.", 2, 1},
                      {6, 3, "Всего, кв.м."},
                      {7, 3, "В т.ч. деревян- ный, кв.м."},
                      {8, 2, "Укладка деревянного настила по годам (кв. м)", 15, 1}},
                     detailWidths,
                     {17, 15, 30, 30, 15},
                     8,
                     15};
        std::vector<int> summaryWidths = {5, 51, 70, 63, 70, 63};
        // The summary has two more material columns before its years than a single total would
        // need, so the years start at column 5 and span 18, up to column 22.
        summaryWidths.resize(23, 45);
        summaryWidths.push_back(5);
        st.summary = {"SheetNastil1",
                      24,
                      5,
                      20,
                      "Состояние мостового настила на мостах  ",
                      {{1, 2, "ПЧ", 1, 2},
                       {2, 2, "Всего метал. настил,  кв. м", 1, 2},
                       {3, 2, "Всего ж.б. настил,  кв. м", 1, 2},
                       {4, 2, "Всего дерев. настил,  кв. м", 1, 2},
                       {5, 2, "Укладка деревянного настила по годам", 18, 1}},
                      summaryWidths,
                      {21, 15, 25, 25, 15},
                      5,
                      18};
        st.firstRangeCol = 0;
        st.lastRangeCol = 22;
        st.zeroCols = {2, 3, 4};
        st.creamCols = {2, 3};
        st.summaryFirstTotal = 2;
        st.summaryLastTotal = 22;
        st.summaryWithoutDistance = false;
        st.storesVPageBreaks = true;
        return st;
    }();
    return s;
}

// The length of the element: a span's of either span table, a pier's largest A1, the
// stairs' of either stairs table; an element of another kind takes the first of them
// its number has.
QString elementLength()
{
    // Elements of different kinds can share a number, so each length source is tied to its kind:
    // pier 2 (C_DET 30) must not take the length of span 2 (C_DET 20). A kind outside 20, 30 and
    // 50 passes every such test, and COALESCE then picks the first source that has a value.
    auto kind = [](int cDet) { return QStringLiteral("(N.C_DET = %1 OR N.C_DET NOT IN (20, 30, 50))").arg(cDet); };
    // The names PS, PEPS, SX and GSX come from the lengthJoin calls in PrepareQueries and must
    // match them. Pier sizes are looked up with MAX and not joined, so several size rows of one
    // pier do not repeat its decking record.
    return QStringLiteral("COALESCE(PS.DLINA_P, PEPS.DLINA_P, (SELECT MAX(OPM.A1) FROM IPI0.I_OP_M OPM WHERE "
                          "OPM.I_ZUVO = N.I_ZUVO AND OPM.H_I_ZUVO = N.H_I_ZUVO AND OPM.N_DET = N.N_DET AND ") +
           kind(30) + QStringLiteral(" AND ") + CurrentVersionSql(u"OPM") +
           QStringLiteral("), SX.DL_KS, GSX.DL_KS) AS L_DET");
}

// An outer join, so decking with no length record stays in the statement with an empty length. The
// two-argument arg call fills the table and alias, and the next one fills the kind left as %3. The
// version condition is appended after that and takes no part in the substitution.
QString lengthJoin(const QString& table, const QString& alias, int cDet)
{
    return QStringLiteral(
               "  LEFT OUTER JOIN %1 %2 ON (%2.I_ZUVO = N.I_ZUVO AND %2.H_I_ZUVO = N.H_I_ZUVO AND %2.N_DET = "
               "N.N_DET AND (N.C_DET = %3 OR N.C_DET NOT IN (20, 30, 50)) AND ")
               .arg(table, alias)
               .arg(cDet) +
           CurrentVersionSql(alias) + QStringLiteral(")");
}

// Kind 30 with number 2 gives "ОП: 2". A kind outside the three gets an empty label, though a
// length may still be found for it.
QString elementLabel(int cDet, int nDet)
{
    switch (cDet) {
    case 20: return QStringLiteral("ПС: ") + QString::number(nDet);
    case 30: return QStringLiteral("ОП: ") + QString::number(nDet);
    case 50: return QStringLiteral("СХ: ") + QString::number(nDet);
    default: return QString();
    }
}

}  // namespace

TNastilDocDataModule::TNastilDocDataModule(const DocumentContext& context)
    : TLayingDocModule(context, deckingStatement()), QueryNastil(Database())
{
    HookQuery(QueryNastil);
}

void TNastilDocDataModule::PrepareQueries()
{
    // ORDER BY uses select positions: 15 is the padded card number, 3 to 6 the card and place, 1,
    // 8 and 9 the structure, kind and number of the element, and 11 the decking type. Positions 1,
    // 8 and 9 keep the records of an element adjacent, which the inner loop of FillDetailSheet
    // depends on; a new column in the list shifts these numbers.
    QStringList detail{
        QStringLiteral("SELECT N.I_ZUVO, ZUVO.LOCATION AS NAME, ZUVO.N_ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, ZUVO.PUT, "
                       "N.C_DET, N.N_DET, ") +
            elementLength() + QStringLiteral(", N.C_TIP_NAST AS TIP, N.C_MAT_N, YEAR(N.DATE_ND) AS GOD, N.S AS S_N, ") +
            PaddedCard() + QStringLiteral(" AS N_ZUVO1"),
        QStringLiteral("FROM TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO)"),
        QStringLiteral("  JOIN IPI0.I_NASTIL N ON (N.I_ZUVO = ZUVO.I_ZUVO AND N.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
            CurrentVersionSql(u"N") + QStringLiteral(")"),
        lengthJoin(QStringLiteral("IPI0.I_PS"), QStringLiteral("PS"), 20),
        lengthJoin(QStringLiteral("IPI0.I_PEPS"), QStringLiteral("PEPS"), 20),
        lengthJoin(QStringLiteral("IPI0.I_PESXK"), QStringLiteral("SX"), 50),
        lengthJoin(QStringLiteral("IPI0.I_GDP_SX"), QStringLiteral("GSX"), 50),
        QStringLiteral("ORDER BY 15, 3, 4, 5, 6, 1, 8, 9, 11")};
    PrepareSql(detail);
    QueryNastil.setSql(detail);
    // FillSummaryRow reads these by index: 0 the material, 1 the year, 2 the area.
    PrepareDistanceSums(
        {QStringLiteral("NASTIL_GOD.C_MAT_N, YEAR(NASTIL_GOD.DATE_ND) AS GOD, SUM(NASTIL_GOD.S) AS S_N"),
         QStringLiteral("IPI0.I_NASTIL NASTIL_GOD"),
         QStringLiteral("NASTIL_GOD.I_ZUVO = ZUVO.I_ZUVO AND NASTIL_GOD.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
             CurrentVersionSql(u"NASTIL_GOD"),
         {QStringLiteral("NASTIL_GOD.C_MAT_N"), QStringLiteral("YEAR(NASTIL_GOD.DATE_ND)")},
         {QStringLiteral("C_MAT_N"), QStringLiteral("GOD"), QStringLiteral("S_N")}});
}

void TNastilDocDataModule::CloseQueries()
{
    QueryNastil.close();
}

void TNastilDocDataModule::FillDetailSheet()
{
    BeginDetailWalk();
    const int firstYear = Statement.detail.firstYearCol;
    const int years = Statement.detail.yearCount;
    double sidewalk = 0, sidewalkWood = 0, between = 0, betweenWood = 0;
    QueryNastil.open();
    const int count = QueryNastil.recordCount();
    int k = 0;
    // Reads the row the cursor is on at the moment of the call, so the same name gives another
    // record's value after next().
    auto field = [&](const char* name) { return QueryNastil.fieldByName(QString::fromLatin1(name)); };
    while (!QueryNastil.eof()) {
        CheckCancelled();
        DetailHeading(field("NAME").asString(), 0);
        const int id = field("I_ZUVO").asInteger();
        // The track comes from the structure record and not from the element, so it is written
        // only when DetailStructure returns true.
        if (DetailStructure(id, 0, field("N_ZUVO").asString(),
                            field("KM").asString() + QStringLiteral(", пк") + field("PKT").asString() +
                                QStringLiteral(", ") + field("M").asString() + QStringLiteral(" м")))
            At(DetailSheet, 3)->SetValue(Variant(field("PUT").asString()));
        // The element is the triple itself: a number made of the three overflowed its
        // 32 bits and took one structure's element for another's.
        const std::tuple<int, int, int> element{id, field("C_DET").asInteger(), field("N_DET").asInteger()};
        // Label and length must be written before the inner loop, which leaves the cursor on the
        // first record of the next element or at the end.
        At(DetailSheet, 4)->SetValue(Variant(elementLabel(std::get<1>(element), std::get<2>(element))));
        At(DetailSheet, 5)->SetValue(field("L_DET").value());
        double s1 = 0, w1 = 0, s2 = 0, w2 = 0;
        // This loop alone advances the query. It runs at least once for each element, since the
        // key was taken from the current row, and so the outer loop always moves on. The end test
        // comes first, before any field is read.
        while (!QueryNastil.eof() && element == std::tuple{field("I_ZUVO").asInteger(), field("C_DET").asInteger(),
                                                           field("N_DET").asInteger()}) {
            const double area = field("S_N").asFloat();
            const bool wood = field("C_MAT_N").asInteger() == kWood;
            const int type = field("TIP").asInteger();
            if (type == kSidewalk) {
                s1 += area;
                if (wood)
                    w1 += area;
            } else if (type == kBetweenRails) {
                s2 += area;
                if (wood)
                    w2 += area;
            }
            // Wood goes to its year whatever its decking type, record by record, as the records of
            // one element can have different years.
            if (wood)
                AddToYear(DetailSheet, firstYear, years, field("GOD").value(), area);
            QueryNastil.next();
        }
        sidewalk += s1;
        sidewalkWood += w1;
        between += s2;
        betweenWood += w2;
        // For example, sidewalk records of 12 m2 of wood and 8 of another material with 5 of wood
        // between the rails give "20/5" here, "12/5" in column 7, and 12 and 5 in the year
        // columns.
        At(DetailSheet, 6)->SetValue(Variant(FloatToStr(s1) + QStringLiteral("/") + FloatToStr(s2)));
        At(DetailSheet, 7)->SetValue(Variant(FloatToStr(w1) + QStringLiteral("/") + FloatToStr(w2)));
        FinishDetailRow();
        WalkProgress(++k, count);
    }
    QueryNastil.close();
    DetailTotals(0, 6, 8, 22);
    // Written after DetailTotals so that these pairs are what remains in the two cells of the
    // totals row.
    At(DetailSheet, 6)->SetValue(Variant(FloatToStr(sidewalk) + QStringLiteral("/ ") + FloatToStr(between)));
    At(DetailSheet, 7)->SetValue(Variant(FloatToStr(sidewalkWood) + QStringLiteral("/ ") + FloatToStr(betweenWood)));
    DetailSheet.SetSize(Row, 1, 24);
    // The totals row again, with its decking texts.
    FitRowToTexts(DetailSheet, Row, 0, DetailSheet.ColCount() - 1);
}

void TNastilDocDataModule::FillSummaryRow(const Variant& predId)
{
    const int firstYear = Statement.summary.firstYearCol;
    const int years = Statement.summary.yearCount;
    for (const LayingSumRow& sum : DistanceSums(predId)) {
        // Decking of another material has no column of its own and is left out.
        const int material = sum[0].asInteger;
        // Material 10 goes to column 4, 20 and 40 share column 3, and 30 goes to column 2. The -1
        // must be caught before col is used as an index into Totals.
        const int col = material == kWood ? 4 : material == 20 || material == 40 ? 3 : material == 30 ? 2 : -1;
        if (col < 0)
            continue;
        // Each group is rounded before it is added, so the totals agree with the rounded parts:
        // two groups of 10.004 give 20.00, where rounding their sum would give 20.01.
        const double v = Round(sum[2].asFloat * 100) / 100.0;
        AddToCell(SummarySheet, col, v);
        Totals[size_t(col)] += v;
        // Only wood is split by year; the other materials add to their own column alone.
        if (col == 4)
            AddToYear(SummarySheet, firstYear, years, sum[1].value, v);
    }
}
