/*
 * Fills a wide table of counts, full lengths and developed lengths by distance and track kind, in
 * four blocks of 32 columns. The constructor keeps the SQL text of each column query and draws the
 * heading on Sheet2. FillDocument reads the distances, then the sections, and runs the texts per
 * track kind through RunColumn or RunPair, which gather the numbers in values_. FillTotals derives
 * the sums there, WriteValues puts them on Sheet2, and CompactSheet copies the rows worth showing
 * to output_, which FinishBuild delivers. Modifier is shared state: ApplyTrackKind switches it for
 * the section rows, and FinishBuild resets it.
 */
#include "documents/summaries/summary2.h"

#include "core/process/globals.h"
#include "core/sql/params.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/summaries/road_heading.h"
#include "xlsheet/xlcell.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace summary2 {

// Names of the user settings that hold the track type codes of the three track kinds; the defaults
// below apply where GetUserPrefString finds nothing else.
constexpr const char* kMainKey = "UXML_COMMON2_MAIN";
constexpr const char* kApproachKey = "UXML_COMMON2_APPROACH";
constexpr const char* kOthersKey = "UXML_COMMON2_OTHERS";
constexpr const char* kMainDefault = "1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19";
constexpr const char* kApproachDefault = "16, 17";
constexpr const char* kOthersDefault = "5, 14";

// The first columns of the four blocks (the distance column, then the track kind).
constexpr int kBlockColumns[] = {0, 32, 64, 96};
// The groups of the top-level kinds of structure, which "Всего сооружений по ПЧ" adds up.
constexpr int kTopLevelGroups[] = {2, 34, 37, 55, 58, 61, 66, 116, 119, 122};
constexpr int kRowHeight = 15;

// Indexed by track kind 0 to 2. The sections follow from kind 3 on, and "ВСЕГО" comes after the
// last of them.
const char* const kKindLabels[] = {"главные", "подъездные", "остальные"};
constexpr const char* kAllLabel = "ВСЕГО";

// The value groups in order: three columns each, the two first columns of each block
// left out; the last group is the grand total.
std::vector<int> valueGroups()
{
    std::vector<int> out;
    // Gives 2, 5, ... 29 for the first block, 34 to 61 for the second, 66 to 93 for the third and
    // 98 to 125 for the fourth: 40 groups in all.
    for (int block : kBlockColumns)
        for (int c = block + 2; c < block + 32; c += 3)
            out.push_back(c);
    return out;
}

// Valid from DATE_ND inclusive to DATE_KD exclusive, so versions that follow each other without a
// gap do not overlap on the day of change.
QString window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// The sum of `expr` over the rows of a detail table (alias Y) within its window that
// belong to the structure version of the row `owner`, as the selection lists it: NULL
// where it has none. A subquery for each row, which both engines answer by the detail
// table's key. (Joined as a table of sums per structure instead, PostgreSQL expected
// one row of the pipes of a selection joined on the two key columns, where there were
// thousands, and made the sums again for every pipe: 7-40 s a statement.) A version
// the selection lists twice counts twice, as in the pipes' own rows.
QString perStructure(const QString& table, const QString& expr, const QString& owner)
{
    // A structure with two stairs of 12 and 8 yields 20 and still only one row in the outer query.
    // A structure without detail rows yields NULL, which would blank a whole addition, so callers
    // that add the sum wrap it in COALESCE.
    return QStringLiteral("(SELECT SUM(%1) FROM %2 Y, TEMPO.IL_JULY IL2 WHERE Y.I_ZUVO = %3.I_ZUVO AND Y.H_I_ZUVO = "
                          "%3.H_I_ZUVO AND Y.I_ZUVO = IL2.I_ZUVO AND Y.H_I_ZUVO = IL2.H_I_ZUVO AND %4)")
        .arg(expr, table, owner, window(QStringLiteral("Y")));
}

// The common form of a column query: the source `table` (alias `alias`) joined to the
// structure and the selection, the structure on a track kind of the list that replaces
// "%s", the query's condition, per distance.
QStringList columnQuery(const QString& table, const QString& alias, const QString& cnt, const QString& len,
                        const QString& elen, const QString& condition)
{
    QStringList l;
    // ReadRows fetches the fields by the names PRED_ID, CNT, LEN and ELEN, so every column query
    // has to deliver these four.
    l << QStringLiteral("SELECT ZUVO.PRED_ID, %1 AS CNT, %2 AS LEN, %3 AS ELEN").arg(cnt, len, elen)
      << QStringLiteral("FROM IPI0.I_ZUVO ZUVO, %1 %2, TEMPO.IL_JULY IL").arg(table, alias)
      << QStringLiteral("WHERE %1.I_ZUVO = ZUVO.I_ZUVO AND %1.H_I_ZUVO = ZUVO.H_I_ZUVO").arg(alias)
      << QStringLiteral("AND ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO")
      << QStringLiteral("AND (ZUVO.SPC_PUT_ID IN (%s))")
      << QStringLiteral("AND ") + window(alias) + QStringLiteral(" AND ") + window(QStringLiteral("ZUVO"));
    // Joined with a bare AND: a condition with an OR at its top level needs brackets, or it would
    // cancel the joins before it.
    if (!condition.isEmpty())
        l << QStringLiteral("AND ") + condition;
    l << QStringLiteral("GROUP BY ZUVO.PRED_ID");
    return l;
}

// E1: the length counted once per track the factor D_OTS names.
QString developed(const QString& length)
{
    // A missing factor counts as one track. A bridge of 30 m with D_OTS 2 gives 60, without D_OTS
    // 30.
    return QStringLiteral("SUM(%1*COALESCE(ZUVO.D_OTS, 1))").arg(length);
}

QString sumOf(const QString& length)
{
    return QStringLiteral("SUM(%1)").arg(length);
}

// E3: the pipe's sections, each as many times as it has openings, or its length.
QString pipeDeveloped()
{
    // Sections of 10 m with two openings and 5 m with none entered give 10 * 2 + 5 * 1 = 25. Only
    // a pipe without any section rows falls back to its own L_TR.
    return QStringLiteral("SUM(COALESCE(%1, TRUBA.L_TR))")
        .arg(perStructure(QStringLiteral("IPI0.I_YCHTR"), QStringLiteral("Y.L_TR * COALESCE(Y.KOL_OTV, 1)"),
                          QStringLiteral("TRUBA")));
}

// The structures whose element-10 (body) volume is at least 45 % of the listed
// materials; a structure without volume has no leading material. The sums are taken
// over the selection's structures, once per statement.
QString materialShare(const QString& materials)
{
    // %1 is the date window and %2 an optional material filter, so the same text serves for the
    // total volume and for the listed materials.
    const QString sum = QStringLiteral(
        "(SELECT V.I_ZUVO, V.H_I_ZUVO, CAST(SUM(V.QUANT) AS NUMERIC(10, 3)) AS QUANT FROM IPI0.I_V_MAT V, "
        "TEMPO.IL_JULY IL3 WHERE V.I_ZUVO = IL3.I_ZUVO AND V.H_I_ZUVO = IL3.H_I_ZUVO AND V.C_DET = 10 AND %1%2 "
        "GROUP BY V.I_ZUVO, V.H_I_ZUVO)");
    const QString all = sum.arg(window(QStringLiteral("V")), QString());
    const QString listed = sum.arg(window(QStringLiteral("V")), QStringLiteral(" AND V.C_MAT IN (") + materials + ")");
    // The comparison is multiplied out to avoid a division: a total of 20 with 9 listed gives 900
    // >= 900 and passes, 8 listed gives 800 and fails. As the limit is below one half, a structure
    // split evenly between two lists passes for both.
    return QStringLiteral("ZUVO.I_ZUVO IN (SELECT T.I_ZUVO FROM ") + all + QStringLiteral(" T LEFT OUTER JOIN ") +
           listed +
           QStringLiteral(" GB ON GB.I_ZUVO = T.I_ZUVO AND GB.H_I_ZUVO = T.H_I_ZUVO WHERE T.QUANT > 0 AND "
                          "COALESCE(GB.QUANT, 0) * 100 >= 45 * T.QUANT)");
}

// The structures with a row of the stone materials (60, 90), of any date or element.
constexpr const char* kStoneRows = "(SELECT S.I_ZUVO FROM IPI0.I_V_MAT S WHERE S.C_MAT IN (60, 90))";

}  // namespace summary2

using namespace summary2;

// Turns a setting into the list that replaces "%s" inside IN (...). The codes go into the SQL as
// text, so anything other than whole numbers is rejected with an exception that names the setting.
QString TCommon2DataModule::TrackCodeList(const QString& key, const QString& value)
{
    const QString text = value.trimmed();
    // An empty setting becomes code 0, because an empty IN () would not be valid SQL.
    if (text.isEmpty())
        return QStringLiteral("0");
    // At most nine digits, so that toInt below cannot overflow. An empty part, as after a trailing
    // comma, does not match and is rejected.
    static const QRegularExpression code(QStringLiteral("^[+-]?\\d{1,9}$"));
    QStringList codes;
    for (const QString& part : text.split(u',')) {
        const QString c = part.trimmed();
        if (!code.match(c).hasMatch())
            throw Exception(QStringLiteral("Настройка %1 должна перечислять коды типов путей через запятую (например, "
                                           "\"16, 17\"), а содержит \"%2\"")
                                .arg(key, value));
        // Writing the number back normalises it: "007" becomes "7".
        codes << QString::number(c.toInt());
    }
    return codes.join(QStringLiteral(", "));
}

// Builds the column queries by name and target column, then the template. The texts still contain
// "%s" and named parameters; ApplyTrackKind completes a copy for each run.
TCommon2DataModule::TCommon2DataModule(const DocumentContext& context) : TDocumentModule(context), QueryPRED(Database())
{
    HookQuery(QueryPRED);
    // `column` is the first of the three columns of a group. The Query sits behind a unique_ptr,
    // so the object passed to HookQuery stays in place while queries_ grows.
    auto add = [&](const char* name, QStringList lines, int column) {
        ColumnQuery q;
        q.name = QString::fromLatin1(name);
        q.lines = std::move(lines);
        q.column = column;
        q.query = std::make_unique<Query>(Database());
        HookQuery(*q.query);
        queries_.push_back(std::move(q));
    };
    const QString gdp = QStringLiteral("IPI0.I_GDP");
    const QString G = QStringLiteral("GDP");
    const QString cntGdp = QStringLiteral("COUNT(GDP.I_ZUVO)");
    const QString lenGdp = sumOf(QStringLiteral("GDP.DLINA_P"));
    const QString e1Gdp = developed(QStringLiteral("GDP.DLINA_P"));
    // Ends with AND, so it can only stand in front of another condition. A bridge with no TEMPORAL
    // value counts as permanent.
    const QString permanent = QStringLiteral("ZUVO.C_ZUVO <> 90 AND COALESCE(ZUVO.TEMPORAL, 0) = 0 AND ");
    // A bridge belongs to a material by its own kind code or, for the kinds in the second bracket,
    // by C_MAT_ZUVO. byMaterial(20, 1) takes kind 20, and kinds 55 and 80 with material 1; 90 is
    // already shut out by `permanent`.
    auto byMaterial = [&](int kind, int material) {
        return permanent + QStringLiteral("(ZUVO.C_ZUVO = %1 OR (ZUVO.C_ZUVO IN (55, 80, 90) AND ZUVO.C_MAT_ZUVO=%2))")
                               .arg(kind)
                               .arg(material);
    };
    // Block 1: the bridges by length and by material.
    add("QueryGDP",
        columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp,
                    QStringLiteral("ZUVO.C_ZUVO <> 90 AND GDP.DLINA_P > :DLINA1 AND GDP.DLINA_P < :DLINA2")),
        2);
    add("QueryGDP_MET", columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp, byMaterial(20, 1)), 17);
    add("QueryGDP_GB", columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp, byMaterial(10, 0)), 20);
    add("QueryGDP_KAM", columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp, byMaterial(30, 4)), 23);
    add("QueryGDP_MIX", columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp, byMaterial(40, 2)), 26);
    add("QueryGDP_TMP",
        columnQuery(gdp, G, cntGdp, lenGdp, e1Gdp, QStringLiteral("(ZUVO.TEMPORAL = 1) AND ZUVO.C_ZUVO <> 90")), 29);

    // Block 2: road overpasses, footbridges, pedestrian tunnels, tunnel-type
    // overpasses, technological bridges.
    add("QueryADP",
        columnQuery(QStringLiteral("IPI0.I_ADP"), QStringLiteral("ADP"), QStringLiteral("COUNT(ADP.I_ZUVO)"),
                    sumOf(QStringLiteral("ADP.L_POL")), sumOf(QStringLiteral("ADP.L_POL")), {}),
        34);
    // The stairs are summed per footbridge: a footbridge counts once however many stairs
    // it has.
    const QString stairs =
        perStructure(QStringLiteral("IPI0.PEM_L_SXOD"), QStringLiteral("Y.L_SX"), QStringLiteral("PEM"));
    // All footbridge columns share this form and differ only in the condition. The stairs are
    // added to the length inside the SUM, with 0 for a footbridge without any.
    auto footbridges = [&](const QString& condition) {
        return columnQuery(QStringLiteral("IPI0.I_PEM"), QStringLiteral("PEM"), QStringLiteral("COUNT(PEM.I_ZUVO)"),
                           sumOf(QStringLiteral("PEM.DLINA_P")),
                           QStringLiteral("SUM(PEM.DLINA_P+COALESCE(%1, 0))").arg(stairs), condition);
    };
    add("QueryPEM", footbridges({}), 37);
    add("QueryPEM_MET", footbridges(QStringLiteral("ZUVO.C_MAT_ZUVO = 1")), 40);
    add("QueryPEM_GB", footbridges(QStringLiteral("ZUVO.C_MAT_ZUVO = 0")), 43);
    add("QueryPEM_KAM", footbridges(QStringLiteral("ZUVO.C_MAT_ZUVO = 4")), 46);
    add("QueryPEM_MIX", footbridges(QStringLiteral("ZUVO.C_MAT_ZUVO = 2")), 49);
    // The wooden ones are found by the material of their spans instead of C_MAT_ZUVO; IN keeps a
    // footbridge with several such spans to one row.
    add("QueryPEM_WOOD",
        footbridges(
            QStringLiteral("ZUVO.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_PEPS WHERE C_MT_PS = 50 OR C_MT_PS = 100)")),
        52);
    const QString truba = QStringLiteral("IPI0.I_TRUBA");
    const QString T = QStringLiteral("TRUBA");
    const QString cntTruba = QStringLiteral("COUNT(TRUBA.I_ZUVO)");
    const QString lenTruba = sumOf(QStringLiteral("TRUBA.L_TR"));
    add("QueryPET",
        columnQuery(truba, T, cntTruba, lenTruba,
                    QStringLiteral("SUM(TRUBA.L_TR) + SUM(COALESCE(%1, 0))")
                        .arg(perStructure(QStringLiteral("IPI0.I_PETSXK"), QStringLiteral("Y.DL_PR"), T)),
                    QStringLiteral("ZUVO.C_ZUVO = 165")),
        55);
    add("QueryPTT",
        columnQuery(QStringLiteral("IPI0.I_PTT"), QStringLiteral("PTT"), QStringLiteral("COUNT(PTT.I_ZUVO)"),
                    sumOf(QStringLiteral("PTT.LP")), QStringLiteral("SUM(PTT.LP*PTT.KOL_OTV)"), {}),
        58);
    add("QueryGDP_TECH",
        columnQuery(gdp, G, cntGdp, lenGdp,
                    QStringLiteral("SUM(GDP.DLINA_P+COALESCE(%1, 0))")
                        .arg(perStructure(QStringLiteral("IPI0.I_GDP_SX"), QStringLiteral("Y.DL_KS"), G)),
                    QStringLiteral("ZUVO.C_ZUVO = 90")),
        61);

    // Block 3: pipes and trays.
    const QString e3 = pipeDeveloped();
    // Code 165 is left out because QueryPET counts it, and the trays of code 170 are included. The
    // tray columns from 98 on are therefore a breakdown of this group and are not added to the
    // grand total again.
    add("QueryTR_LOT",
        columnQuery(truba, T, cntTruba, lenTruba, e3,
                    QStringLiteral("(ZUVO.C_ZUVO > 100 AND ZUVO.C_ZUVO < 180 AND ZUVO.C_ZUVO <> 165)")),
        66);
    add("QueryTRUBA",
        columnQuery(truba, T, cntTruba, lenTruba, e3,
                    QStringLiteral("(ZUVO.C_ZUVO > :TRUBA1 AND ZUVO.C_ZUVO < :TRUBA2)")),
        69);
    // The material is asked of the sections, so a pipe with sections of two metals counts in both
    // columns.
    add("QueryTRUBA_MET",
        columnQuery(truba, T, cntTruba, lenTruba, e3,
                    QStringLiteral("(ZUVO.C_ZUVO = 150) AND ZUVO.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_YCHTR WHERE "
                                   "C_MAT = :MAT)")),
        72);

    // Block 4: trays, tunnels, galleries and retaining walls, other structures.
    const QString traySections = perStructure(QStringLiteral("IPI0.I_YCHTR"), QStringLiteral("Y.L_TR * Y.KOL_OTV"), T);
    // Takes the longer of the tray's own length and its sections: L_TR 10 against sections of 2 *
    // 6 gives 12, and a tray without sections keeps its 10.
    const QString e4 =
        QStringLiteral("SUM(CASE WHEN TRUBA.L_TR > COALESCE(%1, 0) THEN TRUBA.L_TR ELSE %1 END)").arg(traySections);
    auto trays = [&](const QString& condition) {
        return columnQuery(truba, T, cntTruba, lenTruba, e4,
                           QStringLiteral("ZUVO.C_ZUVO = 170") +
                               (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition));
    };
    const QString stone = QString::fromLatin1(kStoneRows);
    add("QueryLOTOK", trays({}), 98);
    add("QueryLOTOK_GB", trays(QStringLiteral("ZUVO.C_MAT_ZUVO IN (4, 0) AND ") + materialShare("30, 40, 160")), 101);
    // Any stone row moves a tray out of this column; the stone column below demands such a row, so
    // the two cannot share a tray.
    add("QueryLOTOK_BET",
        trays(QStringLiteral("ZUVO.C_MAT_ZUVO IN (4, 0) AND ZUVO.I_ZUVO NOT IN ") + stone + QStringLiteral(" AND ") +
              materialShare("20, 70, 80")),
        104);
    add("QueryLOTOK_KAM",
        trays(QStringLiteral("ZUVO.C_MAT_ZUVO IN (4, 0) AND ZUVO.I_ZUVO IN ") + stone + QStringLiteral(" AND ") +
              materialShare("60, 90")),
        107);
    add("QueryLOTOK_MIX", trays(QStringLiteral("ZUVO.C_MAT_ZUVO = 2")), 110);
    add("QueryLOTOK_WOOD", trays(QStringLiteral("ZUVO.C_MAT_ZUVO IN (0, 3) AND ") + materialShare("50, 100")), 113);
    const QString tonel = QStringLiteral("IPI0.I_TONEL");
    const QString TN = QStringLiteral("TONEL");
    add("QueryTONEL",
        columnQuery(tonel, TN, QStringLiteral("COUNT(TONEL.I_ZUVO)"), sumOf(QStringLiteral("TONEL.L_P")),
                    developed(QStringLiteral("TONEL.L_P")), QStringLiteral("ZUVO.C_ZUVO = 210")),
        116);
    add("QueryGALLERY",
        columnQuery(tonel, TN, QStringLiteral("COUNT(TONEL.I_ZUVO)"), sumOf(QStringLiteral("TONEL.L_P")),
                    developed(QStringLiteral("TONEL.L_P")), QStringLiteral("ZUVO.C_ZUVO = 240")),
        119);
    // Shares column 119 with QueryGALLERY. RunColumn would overwrite one with the other, so the
    // two are run together by RunPair; the same goes for QueryOTHER and QueryMOSTTR in column 122.
    add("QueryPOD_ST",
        columnQuery(QStringLiteral("IPI0.I_POD_ST"), QStringLiteral("POD_ST"), QStringLiteral("COUNT(POD_ST.I_ZUVO)"),
                    sumOf(QStringLiteral("POD_ST.DL")), developed(QStringLiteral("POD_ST.DL")), {}),
        119);
    // Two column queries are joined by UNION ALL and summed again, since a distance may come from
    // both halves while ReadRows keeps one row per PRED_ID.
    QStringList other{
        QStringLiteral("SELECT O.PRED_ID, SUM(O.CNT) AS CNT, SUM(O.LEN) AS LEN, SUM(O.ELEN) AS ELEN FROM (")};
    QStringList part =
        columnQuery(truba, T, cntTruba, lenTruba, e3, QStringLiteral("ZUVO.C_ZUVO IN (180, 182, 184, 250, 280)"));
    other << part << QStringLiteral("UNION ALL");
    // Reuses the alias TRUBA so that the count expression fits, although the table is another one.
    part = columnQuery(QStringLiteral("IPI0.I_SELESPUSK"), T, cntTruba, QStringLiteral("COALESCE(SUM(TRUBA.L), 0)"),
                       QStringLiteral("COALESCE(SUM(TRUBA.L), 0)"), QStringLiteral("ZUVO.C_ZUVO = 260"));
    other << part << QStringLiteral(") O GROUP BY O.PRED_ID");
    add("QueryOTHER", other, 122);
    add("QueryMOSTTR",
        columnQuery(QStringLiteral("IPI0.I_MOSTTR"), QStringLiteral("MOSTTR"), QStringLiteral("COUNT(MOSTTR.I_ZUVO)"),
                    sumOf(QStringLiteral("MOSTTR.L_TR")), developed(QStringLiteral("MOSTTR.L_TR")), {}),
        122);

    FillTemplate();
}

TCommon2DataModule::~TCommon2DataModule() = default;

// Looks a query up by name and throws for an unknown one. The reference points into queries_, so
// it would not survive a later addition to that vector.
TCommon2DataModule::ColumnQuery& TCommon2DataModule::query(const QString& name)
{
    for (ColumnQuery& q : queries_)
        if (q.name == name)
            return q;
    throw Exception(QStringLiteral("Нет запроса %1").arg(name));
}

// Draws the heading rows 2 to 5 and one sample data row on Sheet2, once per module. The column
// numbers must agree with those given to the queries in the constructor and in FillPipes.
void TCommon2DataModule::FillTemplate()
{
    Sheet2.Name = QStringLiteral("Sheet2");
    Sheet2.SetTitleCount(0, 1);
    Sheet2.SetTitleCount(1, 1);
    Sheet2.SetCount(0, kColumns);
    Sheet2.SetCount(1, 7);
    // Wide enough for a road total of five digits and two decimals (no "###").
    Sheet2.SetDefSize(0, 52);
    Sheet2.SetDefSize(1, kRowHeight);
    Sheet2.PrintGridLines = false;
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    auto frame = [&](TXLCell* cell, THorzAlign align) {
        cell->SetLayout(TXLLayout{align, vaCenter, 0, wmWrapWords});
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            cell->SetBorder(side, line);
        cell->GetFont().SetSize(8);
    };
    // Frames every cell of the area before spanning it from the top left one, so that the covered
    // cells carry their borders too.
    auto header = [&](int col, int row, int lastCol, int lastRow, const QString& text) {
        for (int c = col; c <= lastCol; ++c)
            for (int r = row; r <= lastRow; ++r)
                frame(Sheet2.GetCell(c, r), haCenter);
        TXLCell* cell = Sheet2.GetCell(col, row);
        cell->SetWidth(lastCol - col + 1);
        cell->SetHeight(lastRow - row + 1);
        cell->SetValue(Variant(text));
    };
    for (int block : kBlockColumns) {
        header(block, 2, block, 5, QStringLiteral("ПЧ"));
        header(block + 1, 2, block + 1, 5, QStringLiteral("Наименов. пути"));
        Sheet2.SetSize(block + 1, 0, 90);
    }
    // Places headings side by side, three columns each, matching the count, length and developed
    // length below them: nine texts from column 5 take 5 to 31.
    auto threes = [&](int from, int row, int lastRow, const QStringList& texts) {
        for (const QString& t : texts) {
            header(from, row, from + 2, lastRow, t);
            from += 3;
        }
    };
    // Block 1.
    header(2, 2, 4, 4, QStringLiteral("Мосты"));
    header(5, 2, 31, 2, QStringLiteral("В том числе:"));
    header(5, 3, 16, 3, QStringLiteral("По длинам"));
    header(17, 3, 31, 3, QStringLiteral("По материалам"));
    threes(5, 4, 4,
           {QStringLiteral("Менее 25 м"), QStringLiteral("От 25 м до 100 м"), QStringLiteral("от 101 м до 300 м"),
            QStringLiteral("от 301 м и более"), QStringLiteral("Металлические"), QStringLiteral("Железобетонные"),
            QStringLiteral("Каменные"), QStringLiteral("Смешанные"), QStringLiteral("Временные")});
    // Block 2.
    header(34, 2, 36, 4, QStringLiteral("Путепроводы автодорожные"));
    header(37, 2, 39, 4, QStringLiteral("Пешеходные мосты (развернутая длина моста по косоурам)"));
    header(40, 2, 54, 3, QStringLiteral("В том числе:"));
    threes(40, 4, 4,
           {QStringLiteral("Металлические"), QStringLiteral("Железобетонные"), QStringLiteral("Каменные"),
            QStringLiteral("Смешанные"), QStringLiteral("Деревянные")});
    threes(55, 2, 4,
           {QStringLiteral("Пешеходные тоннели"), QStringLiteral("Путепроводы тоннельного типа"),
            QStringLiteral("Технологические мосты")});
    // Block 3.
    threes(66, 2, 4, {QStringLiteral("Всего труб и лотков"), QStringLiteral("Трубы")});
    header(72, 2, 95, 2, QStringLiteral("В том числе:"));
    header(72, 3, 80, 3, QStringLiteral("Металлические"));
    threes(72, 4, 4, {QStringLiteral("Чугунные "), QStringLiteral("Стальные"), QStringLiteral("Гофрированные")});
    threes(81, 3, 4,
           {QStringLiteral("Железобетонные"), QStringLiteral("Бетонные"), QStringLiteral("Каменные"),
            QStringLiteral("Смешанные"), QStringLiteral("Деревянные")});
    // Block 4.
    header(98, 2, 100, 4, QStringLiteral("Лотки"));
    header(101, 2, 115, 2, QStringLiteral("В том числе:"));
    threes(101, 3, 4,
           {QStringLiteral("Железобетонные"), QStringLiteral("Бетонные"), QStringLiteral("Каменные"),
            QStringLiteral("Смешанные"), QStringLiteral("Деревянные")});
    threes(116, 2, 4,
           {QStringLiteral("Тоннели"), QStringLiteral("Галереи и подпорные стенки"),
            QStringLiteral("Прочие сооружения"), QStringLiteral("Всего сооружений по ПЧ")});
    // Row 5: count, full and developed length of every group.
    for (int c : valueGroups()) {
        const bool second = c >= 32 && c < 64;
        header(c, 5, c, 5, second ? QStringLiteral("Кол-во, шт") : QStringLiteral("Кол- во, шт"));
        header(c + 1, 5, c + 1, 5, QStringLiteral("Полная длина, м"));
        header(c + 2, 5, c + 2, 5, QStringLiteral("Развер. длина, м"));
    }
    Sheet2.SetSize(2, 1, 30);
    Sheet2.SetSize(3, 1, 30);
    Sheet2.SetSize(4, 1, 30);
    Sheet2.SetSize(5, 1, 40);
    // Row 6: the sample of the data rows.
    for (int c = 0; c < kColumns; ++c)
        frame(Sheet2.GetCell(c, kFirstDataRow), c == 1 || c % 32 == 1 ? haLeft : haRight);
}

// Refuses missing parameters and, through ReadSettings, throws on a malformed setting. The output
// sheet is made afresh for each build, while Sheet2 is kept.
bool TCommon2DataModule::BeginBuild(const Variant& params)
{
    if (params.isClear() || params.isNull())
        return false;
    // The settings are checked before anything is built: they go into the texts.
    ReadSettings();
    output_ = std::make_unique<TXLSheet>();
    return true;
}

void TCommon2DataModule::ReadSettings()
{
    auto list = [&](const char* key, const char* defaultValue) {
        const QString k = QString::fromLatin1(key);
        return TrackCodeList(k, GetUserPrefString(k, QString::fromLatin1(defaultValue)));
    };
    main_ = list(kMainKey, kMainDefault);
    approach_ = list(kApproachKey, kApproachDefault);
    others_ = list(kOthersKey, kOthersDefault);
    // The list for the sections and for "ВСЕГО". An empty setting puts its 0 in here too, so the
    // commas always have a code on both sides.
    all_ = main_ + QStringLiteral(", ") + approach_ + QStringLiteral(", ") + others_;
}

// Splits the selection by the configured sections and collects their names. It has to run before
// anything that uses kinds() or row positions, because sections_ determines both.
void TCommon2DataModule::ReadSections()
{
    sections_ = 0;
    sectionNames_.clear();
    if (!SplitSelectionBySections(2, 0, 0))
        return;
    for (const auto& [pref, id] : ConfiguredSections()) {
        (void)pref;
        // The sign of the id tells the table: a positive id is looked up in H_UP, any other in
        // UP_OTHER with the sign turned, so -7 is searched as 7.
        const Variant name =
            id > 0
                ? SelectValue(QStringLiteral("SELECT MIN(NAME) FROM IC00.H_UP WHERE UP_ID = :ID"), {{"ID", id}})
                : SelectValue(QStringLiteral("SELECT MIN(NAME) FROM IPI0.UP_OTHER WHERE UP_ID = :ID"), {{"ID", -id}});
        // A section without a name still gets an entry. Dropping it would shift the names against
        // the section numbers that ApplyTrackKind derives from the track kind.
        sectionNames_ << (name.isNull() || name.isClear() ? QString() : name.toString());
    }
    sections_ = int(sectionNames_.size());
}

// Runs the build in a fixed order: selection and filters, distances, sections, then the storage
// sized from both, the queries, the totals and finally the sheets. The totals need all columns
// filled, and CompactSheet judges rows by the totals.
bool TCommon2DataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    // An earlier build may have left a section number here.
    Modifier = 0;
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    DeleteNotOwnedStructures();
    DeleteRetiredStructures();
    // The distances are read before the sections take their structures: a distance
    // whose structures all lie on sections keeps its rows.
    QStringList pred{
        QStringLiteral("SELECT DISTINCT PRED.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,\n"
                       "  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS D_NAME, PRED.NOM AS NUM\n"
                       "FROM IC01.PH_PRED PRED, IC00.DOR DOR, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL\n"
                       "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND PRED.PRED_ID = ZUVO.PRED_ID\n"
                       "AND PRED.DOR_KOD = DOR.DOR_KOD\n"
                       "AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
                       "ORDER BY 3, 4")};
    PrepareSql(pred);
    QueryPRED.setSql(pred);
    QueryPRED.open();
    // The distances are copied out of the query because their index gives the row position;
    // QueryPRED itself stays open for the heading in FillRowHeaders.
    distances_.clear();
    for (QueryPRED.first(); !QueryPRED.eof(); QueryPRED.next()) {
        const Variant num = QueryPRED.fieldByName(QStringLiteral("NUM")).value();
        // The distance number makes the label only when it is at least 1; otherwise the name is
        // used.
        distances_.push_back({QueryPRED.fieldByName(QStringLiteral("PRED_ID")).value(),
                              !num.isNull() && num.toInt() >= 1
                                  ? QStringLiteral("ПЧ-") + QString::number(num.toInt())
                                  : QueryPRED.fieldByName(QStringLiteral("NAME")).asString()});
    }
    ReadSections();
    // One bundle of kinds() rows per distance and one more for the whole road. An unset value
    // means an empty cell, which is different from 0.
    values_.assign(size_t((distances_.size() + 1) * size_t(kinds())),
                   std::vector<std::optional<double>>(size_t(kColumns)));
    FillRowHeaders();
    FillBridges();
    SetProgress(36);
    FillOverpassesAndFootbridges();
    SetProgress(58);
    FillPipes();
    SetProgress(79);
    FillTraysTunnelsAndOthers();
    SetProgress(100);
    FillTotals();
    WriteValues();
    CompactSheet();
    return true;
}

// Runs the same way whether or not the filling succeeded. Modifier goes back to 0 and the
// selections are cleared, so that nothing of this build reaches the next one.
void TCommon2DataModule::FinishBuild(TDocRecordSet& docData, bool)
{
    CloseQueries();
    Modifier = 0;
    ClearAllSelections();
    // There is no output sheet yet when the first build was refused in BeginBuild; an empty one is
    // then appended.
    if (!output_)
        output_ = std::make_unique<TXLSheet>();
    AppendSheetRecord(docData, QStringLiteral("Сводная ведомость 2"), *output_);
}

void TCommon2DataModule::CloseQueries()
{
    QueryPRED.close();
    for (ColumnQuery& q : queries_)
        q.query->close();
}

// Sizes Sheet2 for the distances and track kinds of this build, formats the rows from the sample
// row and writes the labels. QueryPRED must be open, since GetDorName takes the heading from it.
void TCommon2DataModule::FillRowHeaders()
{
    WriteDorName(Sheet2, GetDorName(*this, QueryPRED, LocaleNumber()));
    // With 4 distances and no sections there are 5 bundles of 4 rows, so 20 data rows.
    const int rows = kFirstDataRow + int(distances_.size() + 1) * kinds();
    Sheet2.SetCount(1, rows);
    TXLCell* sample = nullptr;
    for (int r = kFirstDataRow + 1; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            sample = Sheet2.GetCell(c, kFirstDataRow);
            CopyCellFormat(*sample, *Sheet2.GetCell(c, r));
        }
    // Kinds 0 to 2 have fixed labels, the next ones are the sections, so kind 3 reads name 0, and
    // the one after them is "ВСЕГО".
    auto kindLabel = [&](int k, bool road) {
        if (k < 3)
            return QString::fromUtf8(kKindLabels[k]);
        if (k < sections_ + 3)
            return road ? sectionNames_.at(k - 3) : sectionNames_.at(k - 3).trimmed();
        return QString::fromUtf8(kAllLabel);
    };
    for (size_t d = 0; d <= distances_.size(); ++d) {
        const bool road = d == distances_.size();
        for (int block : kBlockColumns) {
            // The road's bundle, the last one, has no distance label.
            if (!road)
                Sheet2.GetCell(block, rowOf(d, 0))->SetValue(Variant(distances_[d].label));
            for (int k = 0; k < kinds(); ++k)
                Sheet2.GetCell(block + 1, rowOf(d, k))->SetValue(Variant(kindLabel(k, road)));
        }
    }
}

// Prepares and opens `q` for one track kind, then advances `kind`. Callers must therefore save the
// value before the call if they need it for the row, and must not count it up themselves. `params`
// is called on the closed query after its text is set.
void TCommon2DataModule::ApplyTrackKind(int& kind, ColumnQuery& q, const std::function<void(Query&)>& params)
{
    QString list;
    if (kind >= 3 && kind < sections_ + 3) {
        // Sections are numbered from 1, so kind 3 is section 1. They are not divided by track type
        // and take the full list.
        Modifier = kind - 2;
        list = all_;
    } else {
        // "ВСЕГО" also runs with Modifier 0, so its own figures lack the structures moved to the
        // sections; FillTotals adds those.
        Modifier = 0;
        list = kind == 0 ? main_ : kind == 1 ? approach_ : kind == 2 ? others_ : all_;
    }
    // Works on a copy, because "%s" has to be there again for the next track kind.
    QStringList lines = q.lines;
    for (QString& l : lines)
        l.replace(QStringLiteral("%s"), list);
    PrepareSql(lines);
    CheckCancelled();
    q.query->close();
    q.query->setSql(lines);
    if (params)
        params(*q.query);
    q.query->open();
    ++kind;
}

// Reads the whole result into a map by distance and closes the query. A later row with the same
// PRED_ID would replace the earlier one, which is why the queries group by it.
TCommon2DataModule::Rows TCommon2DataModule::ReadRows(Query& q)
{
    Rows rows;
    for (q.first(); !q.eof(); q.next()) {
        const Variant len = q.fieldByName(QStringLiteral("LEN")).value();
        const Variant elen = q.fieldByName(QStringLiteral("ELEN")).value();
        Values v;
        v.cnt = q.fieldByName(QStringLiteral("CNT")).value().toDouble();
        // The lengths are kept as 0 for adding up, and the flags remember that there was none, so
        // RunColumn can leave the cell empty.
        v.lenNull = len.isNull() || len.isClear();
        v.elenNull = elen.isNull() || elen.isClear();
        v.len = v.lenNull ? 0 : len.toDouble();
        v.elen = v.elenNull ? 0 : elen.toDouble();
        rows[q.fieldByName(QStringLiteral("PRED_ID")).value().toInt64()] = v;
    }
    q.close();
    return rows;
}

// Fills one group of three columns for all track kinds, one run of the query for each kind. The
// column is passed separately because QueryGDP, QueryTRUBA and QueryTRUBA_MET serve several
// groups.
void TCommon2DataModule::RunColumn(ColumnQuery& q, int column, const std::function<void(Query&)>& params)
{
    for (int kind = 0; kind < kinds();) {
        // ApplyTrackKind moves `kind` on, so the row is worked out from the saved value.
        const int k = kind;
        ApplyTrackKind(kind, q, params);
        const Rows rows = ReadRows(*q.query);
        for (size_t d = 0; d < distances_.size(); ++d) {
            const auto it = rows.find(distances_[d].predId.toInt64());
            // A distance without structures in this group keeps its cells unset.
            if (it == rows.end())
                continue;
            const int row = rowOf(d, k);
            value(row, column) = it->second.cnt;
            value(row, column + 1) = it->second.lenNull ? std::nullopt : std::optional<double>(it->second.len);
            value(row, column + 2) = it->second.elenNull ? std::nullopt : std::optional<double>(it->second.elen);
        }
    }
}

// Adds the results of two queries into one group. Unlike RunColumn it writes a value for every
// distance: where neither query has a row, or a length is NULL, the cells get 0.
void TCommon2DataModule::RunPair(ColumnQuery& first, ColumnQuery& second, int column)
{
    for (int kind = 0; kind < kinds();) {
        const int k = kind;
        ApplyTrackKind(kind, first);
        const Rows a = ReadRows(*first.query);
        // Steps back, so that the second query runs for the same track kind as the first.
        --kind;
        ApplyTrackKind(kind, second);
        const Rows b = ReadRows(*second.query);
        for (size_t d = 0; d < distances_.size(); ++d) {
            const qlonglong pred = distances_[d].predId.toInt64();
            Values v;
            if (const auto it = a.find(pred); it != a.end())
                v = it->second;
            if (const auto it = b.find(pred); it != b.end()) {
                v.cnt += it->second.cnt;
                v.len += it->second.len;
                v.elen += it->second.elen;
            }
            const int row = rowOf(d, k);
            value(row, column) = v.cnt;
            value(row, column + 1) = v.len;
            value(row, column + 2) = v.elen;
        }
    }
}

void TCommon2DataModule::FillBridges()
{
    // The length ranges, both bounds excluded (a bridge of 25 m exactly is in none).
    static const double kRanges[][2] = {{-999, 9999}, {-999, 25}, {25, 100.01}, {100.01, 300.01}, {300.01, 9999}};
    // The bounds fit lengths in hundredths: 100 m lies below 100.01 and goes to column 8, while
    // 300 m goes to column 11. The first range takes in all lengths for the group in column 2.
    ColumnQuery& gdp = query(QStringLiteral("QueryGDP"));
    int column = gdp.column;
    for (const auto& range : kRanges) {
        RunColumn(gdp, column, [&](Query& q) {
            SetAdoParamFromVariant(q, QStringLiteral("DLINA1"), Variant(range[0]));
            SetAdoParamFromVariant(q, QStringLiteral("DLINA2"), Variant(range[1]));
        });
        // The next range belongs to the next group: columns 2, 5, 8, 11 and 14.
        column += 3;
    }
    for (const char* name : {"QueryGDP_MET", "QueryGDP_GB", "QueryGDP_KAM", "QueryGDP_MIX", "QueryGDP_TMP"}) {
        ColumnQuery& q = query(QString::fromLatin1(name));
        RunColumn(q, q.column);
    }
}

void TCommon2DataModule::FillOverpassesAndFootbridges()
{
    for (const char* name : {"QueryADP", "QueryPEM", "QueryPEM_MET", "QueryPEM_GB", "QueryPEM_KAM", "QueryPEM_MIX",
                             "QueryPEM_WOOD", "QueryPET", "QueryPTT", "QueryGDP_TECH"}) {
        ColumnQuery& q = query(QString::fromLatin1(name));
        RunColumn(q, q.column);
    }
}

void TCommon2DataModule::FillPipes()
{
    ColumnQuery& all = query(QStringLiteral("QueryTR_LOT"));
    RunColumn(all, all.column);
    // The pipes by kind: all of them, then the kinds 110, 130, 120, 140 and 160 (the
    // bounds are excluded).
    static const int kPasses[][3] = {{100, 165, 69}, {100, 120, 81}, {120, 140, 84},
                                     {110, 130, 87}, {130, 150, 90}, {150, 165, 93}};
    ColumnQuery& pipes = query(QStringLiteral("QueryTRUBA"));
    // With both bounds excluded, {110, 130} picks kind 120 alone. Kind 150, the metal pipes, has
    // no pass of its own and is only split by material below.
    for (const auto& pass : kPasses)
        RunColumn(pipes, pass[2], [&](Query& q) {
            SetAdoParamFromVariant(q, QStringLiteral("TRUBA1"), Variant(pass[0]));
            SetAdoParamFromVariant(q, QStringLiteral("TRUBA2"), Variant(pass[1]));
        });
    // The metal pipes by the material of their sections: cast iron, steel, corrugated.
    static const int kMetals[][2] = {{130, 72}, {10, 75}, {120, 78}};
    ColumnQuery& metal = query(QStringLiteral("QueryTRUBA_MET"));
    for (const auto& m : kMetals)
        RunColumn(metal, m[1], [&](Query& q) { SetAdoParamFromVariant(q, QStringLiteral("MAT"), Variant(m[0])); });
}

void TCommon2DataModule::FillTraysTunnelsAndOthers()
{
    for (const char* name : {"QueryLOTOK", "QueryLOTOK_GB", "QueryLOTOK_BET", "QueryLOTOK_KAM", "QueryLOTOK_MIX",
                             "QueryLOTOK_WOOD", "QueryTONEL"}) {
        ColumnQuery& q = query(QString::fromLatin1(name));
        RunColumn(q, q.column);
    }
    // Here the target column is given directly; both queries of a pair were registered with the
    // same one.
    RunPair(query(QStringLiteral("QueryGALLERY")), query(QStringLiteral("QueryPOD_ST")), 119);
    RunPair(query(QStringLiteral("QueryOTHER")), query(QStringLiteral("QueryMOSTTR")), 122);
}

// Completes values_ in three steps per row: the sections are added to "ВСЕГО", the top-level
// groups make the grand total, and everything is summed for the road. Running it twice on the same
// values would add the sections again.
void TCommon2DataModule::FillTotals()
{
    const std::vector<int> groups = valueGroups();
    const int allKind = sections_ + 3;
    // The road's sums per track kind and column; sized by the kinds, so any number of
    // sections fits.
    std::vector<std::vector<double>> road(size_t(kinds()), std::vector<double>(size_t(kColumns), 0.0));
    for (size_t d = 0; d < distances_.size(); ++d) {
        for (int k = 0; k < kinds(); ++k) {
            const int row = rowOf(d, k);
            double grand[3] = {0, 0, 0};
            for (int c : groups) {
                // The grand total is computed from the other groups and so is not read as one of
                // them.
                if (c == kGrandColumn)
                    continue;
                if (k == allKind) {
                    // "ВСЕГО" adds the sections' rows of the distance to its own.
                    for (int i = 0; i < 3; ++i) {
                        bool any = false;
                        // Own figure 5 and sections of 2 and 3 make 10.
                        double sum = value(row, c + i).value_or(0.0);
                        for (int s = 3; s < allKind; ++s)
                            if (const auto& v = value(rowOf(d, s), c + i)) {
                                sum += *v;
                                any = true;
                            }
                        // Written only when a section had a value, so that an empty cell does not
                        // turn into 0.
                        if (any)
                            value(row, c + i) = sum;
                    }
                }
                // The count decides: without one, the group has no lengths to add either.
                if (!value(row, c))
                    continue;
                // The other groups break these down by length, kind or material; adding them as
                // well would count a structure more than once.
                const bool top =
                    std::find(std::begin(kTopLevelGroups), std::end(kTopLevelGroups), c) != std::end(kTopLevelGroups);
                for (int i = 0; i < 3; ++i) {
                    const double v = value(row, c + i).value_or(0.0);
                    if (top)
                        grand[i] += v;
                    // The "ВСЕГО" row already includes the sections at this point, so the road's
                    // row gets them without a further step.
                    road[size_t(k)][size_t(c + i)] += v;
                }
            }
            for (int i = 0; i < 3; ++i) {
                // Written even when it is 0; CompactSheet relies on this count to find the rows
                // without structures.
                value(row, kGrandColumn + i) = grand[i];
                road[size_t(k)][size_t(kGrandColumn + i)] += grand[i];
            }
        }
    }
    for (int k = 0; k < kinds(); ++k)
        for (int c : groups)
            for (int i = 0; i < 3; ++i)
                value(rowOf(distances_.size(), k), c + i) = road[size_t(k)][size_t(c + i)];
}

// Transfers values_ to Sheet2. Counts are rounded to int, because a whole number is to show
// without decimals, and unset values leave their cells alone.
void TCommon2DataModule::WriteValues()
{
    const std::vector<int> groups = valueGroups();
    for (int row = kFirstDataRow; row < kFirstDataRow + int(values_.size()); ++row)
        for (int c : groups)
            for (int i = 0; i < 3; ++i)
                if (const auto& v = value(row, c + i)) {
                    TXLCell* cell = Sheet2.GetCell(c + i, row);
                    if (i == 0)
                        cell->SetValue(Variant(int(std::llround(*v))));
                    else
                        cell->SetValue(Variant(*v));
                }
}

// Copies Sheet2 to output_ without the empty section and "ВСЕГО" rows. `s` runs over the source
// rows and `t` over the rows written, so they drift apart with each row left out.
void TCommon2DataModule::CompactSheet()
{
    TXLSheet& out = *output_;
    out.Name = Sheet2.Name;
    out.SetTitleCount(0, 1);
    out.SetTitleCount(1, 1);
    out.SetDefSize(0, Sheet2.GetDefSize(0));
    out.SetDefSize(1, Sheet2.GetDefSize(1));
    out.PrintGridLines = false;
    out.SetCount(0, Sheet2.ColCount());
    // Room for every row and one more; the count is cut back at the end.
    out.SetCount(1, Sheet2.RowCount() + 1);
    for (int c = 0; c < Sheet2.ColCount(); ++c)
        out.SetSize(c, 0, Sheet2.GetSize(c, 0));
    int t = 0;
    for (int s = 0; s < Sheet2.RowCount(); ++s) {
        // A section's row or a "ВСЕГО" row without structures is left out.
        if (s >= kFirstDataRow && (s - kFirstDataRow) % kinds() > 2) {
            // Kinds 0 to 2 are kept even with nothing in them; the others go by the grand count. A
            // distance with no structures thus still shows its three fixed rows.
            const QString count = Sheet2.GetCellAsString(kGrandColumn, s).trimmed();
            if (count.isEmpty() || count == QLatin1String("0"))
                continue;
        }
        for (int c = 0; c < Sheet2.ColCount(); ++c) {
            TXLCell* source = Sheet2.GetCell(c, s);
            if (c == 1 && s >= kFirstDataRow) {
                const int top = source->GetSheetRect().Top;
                Sheet2.SetSize(top, 1,
                               std::max(Sheet2.GetSize(top, 1), CalcCellTextHeight(*source, source->GetDisplayText())));
            }
            TXLCell* target = out.GetCell(c, t);
            CopyCellFormat(*source, *target);
            target->SetValue(source->GetValue());
        }
        ++t;
    }
    // One row beyond the last copied one stays, and its top border closes the table at the bottom.
    out.SetCount(1, t + 1);
    for (int c = 0; c < out.ColCount(); ++c)
        out.GetCell(c, t)->SetBorder(sTop, MakeXLBorder(clBlack, 1));
    // The distance and track kind headings of each block cover rows 2 to 5.
    for (int block : kBlockColumns)
        for (int c : {block, block + 1})
            out.GetCell(c, 2)->SetHeight(4);
}

int TCommon2DataModule::OutputRowCount() const
{
    return output_ ? output_->RowCount() : 0;
}

// The page breaks fall on the first columns of blocks 2 to 4, so a printed page starts with its
// own distance and track kind columns.
void TCommon2DataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(73, 4, 1, kLandscape);
    // The breaks run from row 0 to the last output row; without an output sheet, or with an empty
    // one, the last row is taken as 0 and does not wrap round.
    const uint16_t last = uint16_t(std::max(0, (output_ ? output_->RowCount() : 1) - 1));
    for (uint16_t col : {32, 64, 96})
        VPageBreaks.Add({col, 0, last});
    StorePageSetup(docData, true, false);
}
