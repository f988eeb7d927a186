#include "documents/laying/painting.h"

#include "core/schema/steel_elements.h"
#include "core/sql/params.h"
#include "core/sql/sql_utils.h"
#include "documents/laying/laying_sql.h"
#include "platform/datetime.h"
#include "platform/db/dataset.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace laying_sql;

namespace {

// The element of the catalogue of the steel spans of railway bridges (and of road
// overpasses), whose rows in the detail list their tracks.
constexpr qint64 kBridgeSteelSpan = 101030300000000ll;

// The kind (C_DET: 20 span, 30 pier, 50 stairs) of an element of the catalogue of steel
// elements; 0 for a code the catalogue does not name.
int steelKindOf(qint64 code)
{
    for (const SteelElementTable& t : kSteelElementTables)
        if (t.cElem == code)
            return t.cDet;
    return 0;
}

// The line of the steel total's text that takes the table function of the selection.
constexpr int kMetalDetLine = 7;

const LayingStatement& paintStatement()
{
    static const LayingStatement s = [] {
        LayingStatement st;
        st.docName = "Ведомость окраски";
        std::vector<int> detailWidths = {5, 29, 52, 70, 60, 39, 42, 47, 52};
        detailWidths.resize(20, 56);
        st.detail = {"SheetP",
                     20,
                     6,
                     15,
                     "ВЕДОМОСТЬ ОКРАСКИ МЕТАЛЛИЧЕСКИХ ПРОЛЕТНЫХ СТРОЕНИЙ И ОПОР",
                     {{1, 2, "№ п/п", 1, 2},
                      {2, 2, "№ карточки", 1, 2},
                      {3, 2, "км, ПК, м", 1, 2},
                      {4, 2, "№ пути", 1, 2},
                      {5, 2, "№ ПС", 1, 2},
                      {6, 2, "№ опоры", 1, 2},
                      {7, 2, "Длина ПС, м", 1, 2},
                      {8, 2, "Вес металла, т", 1, 2},
                      {9, 2, "Окраска металла по годам", 11, 1}},
                     detailWidths,
                     {17, 15, 25, 25, 15},
                     9,
                     11};
        std::vector<int> summaryWidths = {5, 53, 63, 75, 65};
        summaryWidths.resize(24, 45);
        summaryWidths.push_back(5);
        st.summary = {"SheetP1",
                      25,
                      5,
                      20,
                      "Состояние окрасочного слоя на мостах  ",
                      {{1, 2, "ПЧ", 1, 2},
                       {2, 2, "Всего металла, т", 1, 2},
                       {3, 2, "Запущеннось, т", 1, 2},
                       {4, 2, "Состояние окрасочного слоя", 20, 1}},
                      summaryWidths,
                      {21, 15, 16, 15, 15},
                      4,
                      20};
        st.firstRangeCol = 1;
        st.lastRangeCol = 19;
        st.zeroCols = {};
        st.creamCols = {2, 3};
        st.summaryFirstTotal = 2;
        st.summaryLastTotal = 23;
        st.summaryWithoutDistance = true;
        st.storesVPageBreaks = false;
        return st;
    }();
    return s;
}

// The steel of the selection's elements of one table of the catalogue, one part of the
// detail query: the element of the catalogue (as C_DET), its length (a span's own, the
// stairs' DL_KS, none for a pier), the steel row's tonnes and number. Its joins are
// written in the order they are best run (the selection with the element table, then the
// elements' steel by key): PostgreSQL keeps that order (InWrittenJoinOrder).
QString metalElements(const SteelElementTable& t)
{
    const QString length = t.cDet == 20   ? QStringLiteral("PS.DLINA_P")
                           : t.cDet == 50 ? QStringLiteral("PS.DL_KS")
                                          : QStringLiteral("0");
    return QStringLiteral("SELECT PS.I_ZUVO, PS.H_I_ZUVO, CAST(%1 AS BIGINT) AS C_DET, PS.N_DET, %2 AS DLINA_P, "
                          "MAT.QUANT, MAT.N AS MAT_N\n"
                          "  FROM TEMPO.IL_JULY IL\n"
                          "  JOIN %3 PS ON (PS.I_ZUVO = IL.I_ZUVO AND PS.H_I_ZUVO = IL.H_I_ZUVO AND ")
               .arg(t.cElem)
               .arg(length, QString::fromLatin1(t.table)) +
           CurrentVersionSql(u"PS") + SteelSpansOnlySql(t, u"PS") +
           QStringLiteral(")\n  JOIN IPI0.I_V_MAT MAT ON (MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND "
                          "MAT.N_DET = PS.N_DET AND MAT.C_DET = %1 AND MAT.C_MAT = 10 AND ")
               .arg(t.cDet) +
           CurrentVersionSql(u"MAT") + QStringLiteral(")");
}

}  // namespace

TPaintDocDataModule::TPaintDocDataModule(const DocumentContext& context)
    : TLayingDocModule(context, paintStatement()),
      QueryMETALL(Database()),
      QueryPUT_PS(Database()),
      QueryPaint(Database()),
      QueryMET_TOTAL(Database()),
      QueryOKR_SUB(Database())
{
    for (Query* q : {&QueryMETALL, &QueryPUT_PS, &QueryPaint, &QueryMET_TOTAL, &QueryOKR_SUB})
        HookQuery(*q);
}

QStringList TPaintDocDataModule::DistanceSql() const
{
    // The distance whose validity covers the structure's end.
    QStringList sql = TLayingDocModule::DistanceSql();
    sql[5] = QStringLiteral("  AND PRED.DATE_KD >= ZUVO.DATE_KD AND PRED.DATE_ND < ZUVO.DATE_KD");
    return sql;
}

QString TPaintDocDataModule::SqlDate() const
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), CurrentDate);
}

namespace {

// The overdue tonnage (UNPAINTED) of the rows of `source` (a subquery of the rows of
// F_METAL_PAINT_ALL), one row per distance, led by its PRED_ID.
QString overdue(int year, int period, const QString& source)
{
    // A work without a date counts as done in 1900: its year, not a date literal, so
    // that the text reads the same on every engine.
    return QStringLiteral(
               "SELECT UM.PRED_ID, SUM(CASE WHEN UM.QUANT < UM.PAINTED THEN 0 ELSE UM.QUANT - UM.PAINTED END) AS "
               "UNPAINTED\n"
               "FROM (SELECT PE.PRED_ID, PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT,\n"
               "  (CASE PE.T WHEN 999 THEN PE.QUANT ELSE\n"
               "    SUM(CASE WHEN (%1 - COALESCE(PE.T, %2)) < COALESCE(YEAR(PE.D_VP), 1900) THEN PE.VAL ELSE 0 END)\n"
               "  END) AS PAINTED\n"
               "  FROM %3 AS PE\n"
               "  GROUP BY PE.PRED_ID, PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, PE.T) AS UM\n"
               "GROUP BY UM.PRED_ID")
        .arg(year)
        .arg(period)
        .arg(source);
}

}  // namespace

QString TPaintDocDataModule::OverdueByDistanceSql(int year, int period, const QString& onDate, int32_t userId,
                                                  int32_t modifier)
{
    // The rows of IPI0.F_METAL_PAINT_ALL, read from the selection's structures: each
    // structure's steel rows by the volumes' key, each kept for every element of the
    // catalogue its element is current under (looked up by key in the tables of that
    // element: a span of a railway bridge or of a road overpass is one element, so it is
    // counted once). The function joins the current rows of all eight element tables to
    // the distinct steel elements of the register and then reads the steel of those again
    // whatever the selection (SQLite: two passes over the whole volume table and an index
    // built on each run; 10,000 structures 70-80 ms, now 48-54; a distance of 163
    // structures 47-75 ms, now 4-8; PostgreSQL without nested loops 97 ms, now 71, and
    // 89, now 24). A steel element's rows come into its sum in the same order (the
    // volumes' key), so the tonnes are the same to the last bit.
    const QString on = QStringLiteral("date('%1')").arg(onDate);
    auto current = [&](const QString& alias) {
        return QStringLiteral("%1.DATE_ND <= %2 AND %1.DATE_KD > %2").arg(alias, on);
    };
    // The elements of the catalogue by their kinds, each once (with the first of its
    // tables), and with each the tables of that element.
    std::vector<const SteelElementTable*> elements;
    for (const SteelElementTable& t : kSteelElementTables)
        if (std::none_of(elements.begin(), elements.end(), [&](const auto* e) { return e->cElem == t.cElem; }))
            elements.push_back(&t);
    std::stable_sort(elements.begin(), elements.end(), [](const auto* a, const auto* b) { return a->cDet < b->cDet; });
    QStringList kinds;
    QStringList kept;
    for (const SteelElementTable* e : elements) {
        kinds << QStringLiteral("SELECT %1 AS C_DET, %2 AS C_ELEM").arg(e->cDet).arg(e->cElem);
        QStringList in;
        for (const SteelElementTable& t : kSteelElementTables)
            if (t.cElem == e->cElem)
                in << QStringLiteral("EXISTS (SELECT 1 FROM %1 P WHERE P.I_ZUVO = M.I_ZUVO AND P.H_I_ZUVO = M.H_I_ZUVO "
                                     "AND P.N_DET = M.N_DET AND %2%3)")
                          .arg(QLatin1String(t.table), current(QStringLiteral("P")), SteelSpansOnlySql(t, u"P"));
        kept << QStringLiteral("K.C_ELEM = %1 AND (%2)").arg(e->cElem).arg(in.join(QStringLiteral(" OR ")));
    }
    const QString steel =
        QStringLiteral(
            "SELECT M.I_ZUVO, M.H_I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, K.C_ELEM, Z.PRED_ID, SUM(M.QUANT) AS QUANT "
            "FROM IPI0.I_USER_EXT E CROSS JOIN IPI0.I_ZUVO Z CROSS JOIN IPI0.I_V_MAT M CROSS JOIN (%1) K "
            "WHERE E.USER_ID = %2 AND E.MODIFIER = %3 AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = E.H_I_ZUVO AND %4 "
            "AND M.I_ZUVO = Z.I_ZUVO AND M.H_I_ZUVO = Z.H_I_ZUVO AND M.C_MAT = 10 AND %5 AND K.C_DET = M.C_DET "
            "AND (%6) GROUP BY M.I_ZUVO, M.H_I_ZUVO, M.C_DET, M.N_DET, M.C_MAT, K.C_ELEM, Z.PRED_ID")
            .arg(kinds.join(QStringLiteral(" UNION ALL ")))
            .arg(userId)
            .arg(modifier)
            .arg(current(QStringLiteral("Z")), current(QStringLiteral("M")), kept.join(QStringLiteral(" OR ")));
    return overdue(
        year, period,
        QStringLiteral("(SELECT V.PRED_ID, V.I_ZUVO, V.C_DET, V.N_DET, V.C_MAT AS MAT_DET, V.QUANT, O.T, R.D_VP, R.VAL "
                       "FROM (%1) V LEFT OUTER JOIN IPI0.I_OKR O ON (O.I_ZUVO = V.I_ZUVO AND O.H_I_ZUVO = V.H_I_ZUVO "
                       "AND O.C_DET = V.C_DET AND O.N_DET = V.N_DET AND %2) LEFT OUTER JOIN IPI0.I_RVWORK R ON "
                       "(R.I_ZUVO = V.I_ZUVO AND R.H_I_ZUVO = V.H_I_ZUVO AND R.C_ELEM = V.C_ELEM AND R.N_EL = V.N_DET "
                       "AND R.VAL > 0 AND %3 AND %4))")
            .arg(steel, current(QStringLiteral("O")), current(QStringLiteral("R")),
                 PaintingWorks(QStringLiteral("R"))));
}

void TPaintDocDataModule::PrepareQueries()
{
    // The steel of the eight kinds of elements read together, and then their structures
    // and places once: PostgreSQL planned the structure and its three place joins anew
    // for each of the eight (25 ms of planning for 9 of running, one distance).
    QStringList detail{
        QStringLiteral("SELECT ZUVO.I_ZUVO, ") + PlaceColumns() +
            QStringLiteral(
                ", ZUVO.N_ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, ZUVO.PUT, E.C_DET, E.N_DET, E.DLINA_P, E.QUANT, ") +
            PaddedCard() + QStringLiteral(" AS N_ZUVO1, E.MAT_N"),
    };
    // The catalogue's tables in its order, which breaks the ties of the order below.
    for (const SteelElementTable& t : kSteelElementTables)
        if (&t == kSteelElementTables)
            detail << QStringLiteral("FROM (") + metalElements(t);
        else
            detail << QStringLiteral("UNION ALL") << metalElements(t);
    detail.back() += QStringLiteral(") E");
    detail << QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = E.I_ZUVO AND ZUVO.H_I_ZUVO = E.H_I_ZUVO AND ") +
                  CurrentVersionSql(u"ZUVO") + QStringLiteral(")\n") + PlaceJoins(false)
           // A span and a pier of one number follow each other in the order of their codes,
           // the steel rows of one element in the order of their numbers.
           << QStringLiteral("ORDER BY 13, 2, 3, 5, 6, 7, 1, 10, 9, 14");
    PrepareSql(detail);
    QueryMETALL.setSql(detail);

    QStringList tracks{
        QStringLiteral("SELECT PS.I_ZUVO, PS.H_I_ZUVO, PS.N_DET, PUTGL.NOM AS NOM_GL,"),
        QStringLiteral("  COALESCE(PST.NOM, PST.N || '-' || PST.K) AS NOM_ST"),
        QStringLiteral("FROM TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_PS PS ON (PS.I_ZUVO = IL.I_ZUVO AND PS.H_I_ZUVO = IL.H_I_ZUVO AND PS.C_MT_PS IN "
                       "(10, 170) AND ") +
            CurrentVersionSql(u"PS") + QStringLiteral(")"),
        QStringLiteral(
            "  LEFT OUTER JOIN IPI0.I_PUT_ZUVO PUT ON (PUT.I_ZUVO = PS.I_ZUVO AND PUT.H_I_ZUVO = PS.H_I_ZUVO "
            "AND PUT.N_DET = PS.N_DET AND PUT.C_DET = 20)"),
        QStringLiteral("  LEFT OUTER JOIN IC00.H_PUTGL PUTGL ON (PUTGL.PUTGL_ID = PUT.PUTGL_ID AND PUTGL.DATE_ND <= "
                       ":CURR_DATE AND PUTGL.DATE_KD >= :CURR_DATE AND PUTGL.COR_TIP <> 'D')"),
        QStringLiteral("  LEFT OUTER JOIN ICP0.H_PUTST PST ON (PST.PUTST_ID = PUT.PUTST_ID AND PST.DATE_ND <= "
                       ":CURR_DATE AND PST.DATE_KD >= :CURR_DATE AND PST.BOOL_DEL <> 1)"),
        QStringLiteral("ORDER BY 1, 2, 3, 4, 5")};
    PrepareSql(tracks);
    QueryPUT_PS.setSql(tracks);

    // The painting works of the selection's elements, read at once and looked up per
    // element.
    QStringList works{
        QStringLiteral("SELECT REM.I_ZUVO, REM.C_ELEM, REM.N_EL, YEAR(REM.D_VP) AS DATAR, REM.VAL AS QUANT"),
        QStringLiteral("FROM TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_RVWORK REM ON (REM.I_ZUVO = IL.I_ZUVO AND REM.H_I_ZUVO = IL.H_I_ZUVO)"),
        QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ") +
            CurrentVersionSql(u"ZUVO") + QStringLiteral(")"),
        QStringLiteral("WHERE ") + PaintingWorks(QStringLiteral("REM"))};
    PrepareSql(works);
    QueryPaint.setSql(works);

    // The tonnes painted of every distance by year, a distance's years in their order (a
    // work without a date first on both engines, as SQLite groups them: the column of the
    // earliest years adds them in that order, and its total rounded to hundredths can turn
    // on the last bit of the sum).
    LayingSumsSql byDistanceAndYear{QStringLiteral("YEAR(REM.D_VP) AS DATAR, SUM(REM.VAL) AS QUANT"),
                                    QStringLiteral("IPI0.I_RVWORK REM"),
                                    QStringLiteral("REM.I_ZUVO = ZUVO.I_ZUVO AND REM.H_I_ZUVO = ZUVO.H_I_ZUVO AND ") +
                                        PaintingWorks(QStringLiteral("REM")) + QStringLiteral(" AND ") +
                                        CurrentVersionSql(u"REM"),
                                    {QStringLiteral("YEAR(REM.D_VP)")},
                                    {QStringLiteral("DATAR"), QStringLiteral("QUANT")}};
    byDistanceAndYear.nullsFirst = true;
    PrepareDistanceSums(byDistanceAndYear);

    QStringList total{
        QStringLiteral("SELECT ZUVO.PRED_ID, COALESCE(SUM(MAT.QUANT), 0) AS QUANT"),
        QStringLiteral("FROM"),
        QStringLiteral("  TEMPO.IL_JULY IL"),
        QStringLiteral("  JOIN IPI0.I_ZUVO ZUVO ON (ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO)"),
        QStringLiteral("  JOIN IPI0.I_V_MAT MAT ON (MAT.I_ZUVO = ZUVO.I_ZUVO AND MAT.H_I_ZUVO = ZUVO.H_I_ZUVO AND "
                       "MAT.C_MAT = 10"),
        QStringLiteral("    AND MAT.C_DET IN (20, 30, 50) AND ") + CurrentVersionSql(u"MAT") + QStringLiteral(")"),
        QStringLiteral("  JOIN"),
        QStringLiteral("  MET_DET"),
        QStringLiteral(
            "  ON (MET_DET.I_ZUVO = MAT.I_ZUVO AND MET_DET.N_DET = MAT.N_DET AND MET_DET.C_DET = MAT.C_DET)"),
        QStringLiteral("GROUP BY ZUVO.PRED_ID")};
    total[kMetalDetLine] = QStringLiteral("TABLE(IPI0.F_METAL_DET(date('%1'), %2, %3)) AS MET_DET ")
                               .arg(SqlDate())
                               .arg(UserID)
                               .arg(Modifier);
    PrepareSql(total);
    QueryMET_TOTAL.setSql(total);
}

void TPaintDocDataModule::CloseQueries()
{
    for (Query* q : {&QueryMETALL, &QueryPUT_PS, &QueryPaint, &QueryMET_TOTAL, &QueryOKR_SUB})
        q->close();
}

void TPaintDocDataModule::FillDetailSheet()
{
    BeginDetailWalk();
    const int firstYear = Statement.detail.firstYearCol;
    const int years = Statement.detail.yearCount;
    // The tracks of the steel spans, listed per span: "<main><station>, " for each row.
    std::map<std::pair<int, int>, QString> spanTracks;
    // The sheet's three reads go to the server together (one round trip on PostgreSQL),
    // their joins in the order written: planning the steel's eight branches freely took
    // the server several times as long as running them.
    InWrittenJoinOrder([&] {
        DataSet::openTogether({&QueryPUT_PS, &QueryPaint, &QueryMETALL});
        return true;
    });
    for (; !QueryPUT_PS.eof(); QueryPUT_PS.next()) {
        QString& list = spanTracks[{QueryPUT_PS.fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
                                    QueryPUT_PS.fieldByName(QStringLiteral("N_DET")).asInteger()}];
        list += QueryPUT_PS.fieldByName(QStringLiteral("NOM_GL")).asString() +
                QueryPUT_PS.fieldByName(QStringLiteral("NOM_ST")).asString() + QStringLiteral(", ");
    }
    QueryPUT_PS.close();
    std::map<std::tuple<int, qint64, int>, std::vector<std::pair<Variant, double>>> paintings;
    for (; !QueryPaint.eof(); QueryPaint.next())
        paintings[{QueryPaint.fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
                   qint64(std::llround(QueryPaint.fieldByName(QStringLiteral("C_ELEM")).asFloat())),
                   QueryPaint.fieldByName(QStringLiteral("N_EL")).asInteger()}]
            .push_back({QueryPaint.fieldByName(QStringLiteral("DATAR")).value(),
                        QueryPaint.fieldByName(QStringLiteral("QUANT")).asFloat()});
    QueryPaint.close();

    const int count = QueryMETALL.recordCount();
    int k = 0;
    auto field = [&](const char* name) { return QueryMETALL.fieldByName(QString::fromLatin1(name)); };
    for (; !QueryMETALL.eof(); QueryMETALL.next()) {
        CheckCancelled();
        DetailHeading(field("NAME").asString(), 2);
        const int id = field("I_ZUVO").asInteger();
        if (DetailStructure(id, 1, field("N_ZUVO").asString(),
                            field("KM").asString() + QStringLiteral(", пк") + field("PKT").asString() +
                                QStringLiteral(", ") + field("M").asString() + QStringLiteral("м")))
            At(DetailSheet, 4)->SetValue(Variant(field("PUT").asString()));
        const qint64 code = qint64(std::llround(field("C_DET").asFloat()));
        const int nDet = field("N_DET").asInteger();
        const int kind = steelKindOf(code);
        if (kind == 20) {
            At(DetailSheet, 5)->SetValue(Variant(nDet));
            At(DetailSheet, 7)->SetValue(field("DLINA_P").value());
        } else if (kind == 50) {
            At(DetailSheet, 5)->SetValue(Variant(QString::number(nDet) + QStringLiteral(" cx")));
            At(DetailSheet, 7)->SetValue(field("DLINA_P").value());
        } else {
            At(DetailSheet, 6)->SetValue(Variant(nDet));
        }
        if (code == kBridgeSteelSpan) {
            QString list = spanTracks[{id, nDet}];
            list.chop(2);
            At(DetailSheet, 5)->SetValue(Variant(QString::number(nDet) + QStringLiteral(",\r\n путь: ") + list));
        }
        const double tonnes = field("QUANT").asFloat();
        At(DetailSheet, 8)->SetValue(Variant(tonnes));
        Totals[8] += tonnes;
        if (const auto done = paintings.find({id, code, nDet}); done != paintings.end())
            for (const auto& [year, painted] : done->second)
                AddToYear(DetailSheet, firstYear, years, year, painted);
        FinishDetailRow();
        WalkProgress(++k, count);
    }
    QueryMETALL.close();
    DetailTotals(1, 7, 8, 19);
}

void TPaintDocDataModule::BeginSummary()
{
    NeglectPeriod = int(Round(GetUserPref(kNeglectPeriodPref, 8.0)));
    overdueOf_.clear();
    // The overdue tonnage and the tonnes painted per year of every distance, two
    // statements for the whole selection. A statement a distance read the selection's
    // steel again each time (on SQLite 60 distances of 10,000 structures: 3.2 s of a
    // 3.4 s build; PostgreSQL planned each anew). Each distance's sums are the same: on
    // PostgreSQL the tonnes are decimals, summed exactly in any order; on SQLite a
    // distance's rows come to its sums in the order of the same grouping keys, after
    // the distance.
    QStringList overdue =
        OverdueByDistanceSql(YearOf(CurrentDate), NeglectPeriod, SqlDate(), UserID, Modifier).split(QLatin1Char('\n'));
    PrepareSql(overdue);
    QueryOKR_SUB.close();
    QueryOKR_SUB.setSql(overdue);
    OpenWithDistanceSums({&QueryMET_TOTAL, &QueryOKR_SUB});
    for (; !QueryOKR_SUB.eof(); QueryOKR_SUB.next())
        overdueOf_[QueryOKR_SUB.fieldByName(QStringLiteral("PRED_ID")).asInteger()] =
            QueryOKR_SUB.fieldByName(QStringLiteral("UNPAINTED")).asFloat();
    QueryOKR_SUB.close();
}

void TPaintDocDataModule::FillSummaryRow(const Variant& predId)
{
    if (!QueryMET_TOTAL.locate(QStringLiteral("PRED_ID"), predId))
        return;
    const double steel = QueryMET_TOTAL.fieldByName(QStringLiteral("QUANT")).asFloat();
    At(SummarySheet, 2)->SetValue(Variant(steel));
    Totals[2] += steel;
    for (const LayingSumRow& sum : DistanceSums(predId))
        AddToYear(SummarySheet, Statement.summary.firstYearCol, Statement.summary.yearCount, sum[0].value,
                  sum[1].asFloat);
    const auto overdue = overdueOf_.find(predId.toInt());
    const double unpainted = overdue == overdueOf_.end() ? 0.0 : overdue->second;
    At(SummarySheet, 3)->SetValue(Variant(Round(unpainted * 100) / 100.0));
    Totals[3] += unpainted;
}

void TPaintDocDataModule::EndSummary()
{
    QueryMET_TOTAL.close();
    QueryOKR_SUB.close();
    overdueOf_.clear();
}

double TPaintDocDataModule::SummaryTotal(int, double total) const
{
    return double(Round(total * 100)) / 100;
}
