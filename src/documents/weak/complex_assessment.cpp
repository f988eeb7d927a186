/*
 * Builds a sheet that rates each kilometre of main track by the condition of the selected
 * structures on it. The constructor lays out the template; FillDocument fills the selection, has
 * the weak structures classified, opens six statements and gathers their rows by track (PUTGL_ID).
 * It then walks the track list twice, first writing the kilometres and counting their ratings,
 * then printing those counts. FinishBuild turns the sheet into a document record and clears the
 * selection, so it has to come after. The statements share the fragments onTrack, kSelectionOf and
 * kKm, and FillDocument relies on their sort order.
 */
#include "documents/weak/complex_assessment.h"
#include "core/sql/sql_utils.h"

#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_sheets.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/weak_sql.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlcolor.h"

#include <map>
#include <set>

namespace {

// Zero-based index of the template's last row. The first track's heading is written on it, and the
// track and kilometre rows below take over its cell format, each from the row above.
constexpr int kFirstRow = 5;
constexpr int kColumns = 5;

// The selection's structures with their own position (C_DET 10) on a main track, P.PUTGL_ID.
QString onTrack()
{
    // Ends inside the FROM clause with a closed join condition, so a caller can append more joins
    // before writing its own WHERE.
    return QStringLiteral(" FROM IPI0.I_USER_EXT E JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = "
                          "E.H_I_ZUVO) JOIN IPI0.I_PUT_ZUVO P ON (P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO AND "
                          "P.C_DET = 10 AND P.PUTGL_ID IS NOT NULL AND ") +
           CurrentVersionSql("P") + QStringLiteral(")");
}

// Begins with a space and without AND, so it has to stand directly after WHERE. Its two parameters
// are filled by bind in FillDocument.
const QString kSelectionOf = QStringLiteral(" E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER");
const QString kKm = QStringLiteral("COALESCE(P.KM, Z.KM)");

QString putglSql()
{
    // DISTINCT leaves one row per track however many structures stand on it. There is no C_DET
    // test here, unlike in onTrack, so a listed track can have no structure rows and then shows
    // its heading alone. The tests COR_TIP <> 'D' also drop rows where COR_TIP is null.
    return QStringLiteral("SELECT DISTINCT P.PUTGL_ID, G.NOM, U.NAME FROM IPI0.I_USER_EXT E, IPI0.I_PUT_ZUVO P, "
                          "IC01.PH_PUTGL G, IC00.H_UP U WHERE") +
           kSelectionOf + QStringLiteral(" AND P.I_ZUVO = E.I_ZUVO AND P.H_I_ZUVO = E.H_I_ZUVO AND ") +
           CurrentVersionSql("P") + QStringLiteral(" AND G.PUTGL_ID = P.PUTGL_ID AND G.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("G") + QStringLiteral(" AND U.UP_ID = G.UP_ID AND U.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("U") + QStringLiteral(" ORDER BY 1");
}

QString zuvoSql()
{
    // Both BETWEEN ranges include their ends: code 50 is still a bridge, while 51 takes its name
    // from S_ZUVO. The outer join keeps a structure whose code has no directory row. The sort is
    // by position in the select list: track (7), then KM, PKT and M; FillDocument needs the rows
    // of one kilometre next to each other.
    return QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO, ") + kKm +
           QStringLiteral(" AS KM, COALESCE(P.PKT, Z.PKT) AS PKT, COALESCE(P.M, Z.M) AS M, CASE WHEN Z.C_ZUVO "
                          "BETWEEN 10 AND 50 THEN 'Мост' WHEN Z.C_ZUVO BETWEEN 110 AND 160 THEN 'Труба' ELSE S.N_ZUVO "
                          "END AS N_ZUVO, P.PUTGL_ID") +
           onTrack() + QStringLiteral(" LEFT OUTER JOIN IPI0.S_ZUVO S ON (S.C_ZUVO = Z.C_ZUVO AND ") +
           CurrentVersionSql("S") + QStringLiteral(") WHERE") + kSelectionOf + QStringLiteral(" AND ") +
           CurrentVersionSql("Z") + QStringLiteral(" ORDER BY 7, 3, 4, 5, 1, 2");
}

QString restrictionsSql(bool current_)
{
    // The restriction has to lie on the same track as the position, so one on a neighbouring track
    // of the same structure does not count. The parenthesis stays open for the date conditions
    // that each variant adds.
    const QString restriction = QStringLiteral(
        " JOIN IPI0.I_OGR O ON (O.I_ZUVO = Z.I_ZUVO AND O.H_I_ZUVO = Z.H_I_ZUVO AND O.PUTGL_ID = P.PUTGL_ID AND ");
    // Restrictions in force: those with no end date or one after CURR_DATE. DISTINCT is enough,
    // because only the presence of a kilometre matters.
    if (current_)
        return QStringLiteral("SELECT DISTINCT P.PUTGL_ID, ") + kKm + QStringLiteral(" AS KM") + onTrack() +
               restriction + CurrentVersionSql("O") +
               QStringLiteral(" AND (O.DATE_A IS NULL OR O.DATE_A > :CURR_DATE)) WHERE") + kSelectionOf;
    // Repeated restrictions: those still open or ended after DATE_START are counted per structure
    // and track, and more than one is required. Two structures on a kilometre with one restriction
    // each therefore do not qualify, while one structure with two does. KM is selected, so its
    // whole expression has to be in GROUP BY.
    return QStringLiteral("SELECT P.PUTGL_ID, ") + kKm + QStringLiteral(" AS KM") + onTrack() + restriction +
           CurrentVersionSql("O") + QStringLiteral(" AND (O.DATE_A IS NULL OR O.DATE_A > :DATE_START)) WHERE") +
           kSelectionOf + QStringLiteral(" GROUP BY P.PUTGL_ID, Z.I_ZUVO, Z.H_I_ZUVO, ") + kKm +
           QStringLiteral(" HAVING COUNT(*) > 1");
}

QString weakedSql(const QString& table)
{
    // The inner join to the results table keeps only the structures that have a row there; their
    // absence from the result is what FillDocument reads as not weak.
    return QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO, ") + kKm +
           QStringLiteral(" AS KM, W.REASONS_ALL, W.WEAK_1, W.WEAK_2, P.PUTGL_ID") + onTrack() +
           QStringLiteral(" JOIN ") + table +
           QStringLiteral(" W ON (W.I_ZUVO = Z.I_ZUVO AND W.H_I_ZUVO = Z.H_I_ZUVO) WHERE") + kSelectionOf +
           QStringLiteral(" ORDER BY 7, 3, 1");
}

QString defectsSql()
{
    // Limits the rows of a table to the latest DATA before CURR_DATE for the same defect. The
    // comparison is strict, so a row dated CURR_DATE itself is left out, and several rows sharing
    // the latest date all stay.
    auto latest = [](const char* table, const char* a) {
        return QStringLiteral("%2.DATA = (SELECT MAX(X.DATA) FROM IPI0.%1 X WHERE X.I_ZUVO = D.I_ZUVO AND X.H_I_ZUVO = "
                              "D.H_I_ZUVO AND X.I_DEF = D.I_DEF AND X.DATA < :CURR_DATE)")
            .arg(QLatin1String(table), QLatin1String(a));
    };
    // Takes the defects found by CURR_DATE and not yet repaired on it. The outer joins keep a
    // defect that has no I_STEPR or I_QUAL rows. Sorting by track, KM, structure and I_DEF puts
    // the rows of one defect together, and T.N and Q.N fix their order within it.
    return QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO, ") + kKm +
           QStringLiteral(" AS KM, D.I_DEF, SD.N_DEF, SS.N_STEPR, T.VAL, SR.N_RAZ, SQ.N_QUAL, SS.KAT AS SKAT, SQ.KAT "
                          "AS QKAT, P.PUTGL_ID") +
           onTrack() +
           QStringLiteral(" JOIN IPI0.I_DEF D ON (D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO AND D.D_OBNAR <= "
                          ":CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)) LEFT OUTER JOIN IPI0.S_DEF SD ON "
                          "(SD.C_DEF = D.C_DEF AND ") +
           CurrentVersionSql("SD") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_STEPR T ON (T.I_ZUVO = D.I_ZUVO AND T.H_I_ZUVO = D.H_I_ZUVO AND "
                          "T.I_DEF = D.I_DEF AND ") +
           latest("I_STEPR", "T") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = T.C_STEPR AND ") +
           CurrentVersionSql("SS") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ SR ON (SR.C_RAZ = SS.C_RAZ AND ") +
           CurrentVersionSql("SR") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                          "Q.I_DEF = D.I_DEF AND ") +
           latest("I_QUAL", "Q") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND ") +
           CurrentVersionSql("SQ") + QStringLiteral(") WHERE") + kSelectionOf +
           QStringLiteral(" ORDER BY 12, 3, 1, 2, 4, T.N, Q.N");
}

const char* const kCriteria[] = {
    "1. Отлично. - отсутствие на километре дефектных ЗУВО, отсутствие на подходах к ЗУВО дефектов, расстройств и "
    "неисправностей, требующих ограничения скорости движения. Отсутсвие неисправностей на сооружении.",
    "2. Хорошо - отсутствие на километре дефектных ЗУВО, отсутствие на подходах к ЗУВО дефектов, расстройств и "
    "неисправностей, требующих ограничения скорости движения. Отсутствие неисправностей второй и третьей категории.",
    "3. Удовлетворительно - Наличие на мостах и подходах к ним дефектов, расстройств и неисправностей, по которым за "
    "период между генеральными осмотрами неоднократно выдавались предупреждения об ограничении скорости движения. "
    "Отсутствие неисправностей третьей категории.",
    "4. Неудовлетворительно - состояние ЗУВО требует ограничения установленной скорости движения. Наличие "
    "неисправностей третьей категории.",
};

void buildTemplate(TXLSheet& sheet)
{
    // Lays out six rows and six columns: title in row 1, headings in row 2, criteria in rows 3 and
    // 4, and row 5 as the pattern for the data. The sixth column is a narrow strip beyond the five
    // that carry data.
    sheet.ClearSections();
    sheet.Name = QStringLiteral("ComplexSheet");
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, 6);
    sheet.SetCount(1, 6);
    sheet.SetDefSize(0, 60);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    sheet.PrintLeftMargin = sheet.PrintTopMargin = sheet.PrintRightMargin = sheet.PrintBottomMargin = 0;
    const int widths[6] = {62, 143, 367, 89, 150, 5};
    const int heights[6] = {5, 37, 81, 22, 226, 15};
    for (int i = 0; i < 6; ++i) {
        sheet.SetSize(i, 0, widths[i]);
        sheet.SetSize(i, 1, heights[i]);
    }
    // Writes a centred, wrapped Arial cell, spanning several columns if asked, and returns it so
    // that the caller can add a box or change the alignment.
    auto text = [&](int col, int row, const QString& t, int span, bool bold) {
        TXLCell* cell = sheet.GetCell(col, row);
        if (span > 1)
            cell->SetWidth(span);
        cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
        cell->GetFont().SetName(QStringLiteral("Arial"));
        if (bold)
            cell->GetFont().SetStyle(TFontStyles{fsBold});
        cell->SetValue(Variant(t));
        return cell;
    };
    text(0, 1, QStringLiteral("Оценка состояния пути по соостоянию ЗУВО"), kColumns, true);
    const char* headings[kColumns] = {
        "КМ", "Количество ЗУВО на кмлометре по типам",
        "Количество неисправностей первой, второй, третьей категорий на каждом сооружении",
        "Ограничение скорости по дефектности сооружений", "Оценка состояния километра пути по дефектности ЗУВО"};
    for (int c = 0; c < kColumns; ++c)
        BoxCell(*text(c, 2, QString::fromUtf8(headings[c]), 1, false));
    text(0, 3, QStringLiteral("Критерии оценки километра пути по состоянию ЗУВО"), kColumns, true);
    // The four criteria make one cell text without line breaks, separated by runs of 67, 41 and 58
    // spaces. Where each one starts on the sheet therefore depends on the wrapping, that is on the
    // font and the width of column 2.
    const int blanks[3] = {67, 41, 58};
    QString criteria = QString::fromUtf8(kCriteria[0]);
    for (int i = 1; i < 4; ++i)
        criteria += QString(blanks[i - 1], u' ') + QString::fromUtf8(kCriteria[i]);
    TXLCell* c = text(2, 4, criteria, 1, false);
    c->SetHorzAlign(haLeft);
    for (int col = 0; col < kColumns; ++col) {
        TXLCell* cell = sheet.GetCell(col, kFirstRow);
        cell->SetLayout(TXLLayout{col == 0 ? haCenter : haLeft, vaTop, 0, wmWrapWords});
        BoxCell(*cell);
    }
}

void copyRowFormat(TXLSheet& sheet, int row)
{
    // Reads row - 1 and writes row, so the row has to be above zero and already added with
    // SetCount.
    for (int c = 0; c < kColumns; ++c)
        CopyCellFormat(*sheet.GetCell(c, row - 1), *sheet.GetCell(c, row));
}

// A structure's position on a track, as the kilometres are written.
struct StructureRow {
    int32_t id;
    int km, pkt, m;
    QString kind;
};

// One row of defectsSql. A defect with two I_STEPR rows and three I_QUAL rows on their latest
// dates arrives as 2 * 3 = 6 of these, all with the same iDef. A null category is stored as 0,
// which never raises a maximum.
struct DefectRow {
    int iDef;
    QString name, stepr, raz, qual;
    Variant val;
    int skat, qkat;
};

}  // namespace

TDocComplexAssesment::TDocComplexAssesment(const DocumentContext& context)
    : TDocumentModule(context),
      QueryPutgl(Database()),
      QueryZuvoPutgl(Database()),
      QueryLimCurrent(Database()),
      QueryWasLimited(Database()),
      QueryWeaked(Database()),
      QueryDefects1(Database())
{
    for (Query* q : {&QueryPutgl, &QueryZuvoPutgl, &QueryLimCurrent, &QueryWasLimited, &QueryWeaked, &QueryDefects1})
        HookQuery(*q);
    // The template is laid out here only, so FillDocument counts on finding a sheet of exactly six
    // rows.
    buildTemplate(ComplexSheet);
}

TDocComplexAssesment::~TDocComplexAssesment() = default;

TDateTime TDocComplexAssesment::PeriodStart(TDateTime date)
{
    // Gives the start of the period in which repeated restrictions count: for 15 July it is 15
    // January.
    return IncMonth(date, -6);
}

// Fills the sheet but adds no record; FinishBuild does that. The selection has to be filled first,
// since the statements read it from I_USER_EXT, and the classification has to precede weakedSql,
// which joins its results table.
bool TDocComplexAssesment::FillDocument(const Variant& params, TDocRecordSet&)
{
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    const TDateTime start = PeriodStart(CurrentDate);
    ClassifyWeakStructures(*this);
    SetProgress(25);

    auto bind = [this](Query& q, const QString& sql) {
        q.close();
        q.setSql(sql);
        q.paramByName(QStringLiteral("USER_ID")).setValue(Variant(UserID));
        q.paramByName(QStringLiteral("MODIFIER")).setValue(Variant(Modifier));
    };
    TXLSheet& s = ComplexSheet;
    bind(QueryPutgl, putglSql());
    CheckCancelled();
    QueryPutgl.open();
    const int tracks = QueryPutgl.recordCount();
    // No structure on a main track: the template and an empty summary.
    const int step = tracks > 0 ? std::max(1, 15 / tracks) : 15;
    // One counter per rating for each track, indexed by the track's place in QueryPutgl. Both
    // walks below have to meet the same rows in the same order, and no more than recordCount gave,
    // or the index leaves the vector.
    std::vector<std::array<int, 4>> ratings(size_t(tracks), std::array<int, 4>{});
    const QString weakTable = WeakResultsTableName(UserID, Engine().msSql);
    // What every track has, read for all tracks at once: each statement's rows by track,
    // in the statement's order within a track.
    bind(QueryLimCurrent, restrictionsSql(true));
    bind(QueryWasLimited, restrictionsSql(false));
    // bind sets only the two selection parameters, so the start of the period is set separately,
    // after the statement's text is in place.
    QueryWasLimited.paramByName(QStringLiteral("DATE_START")).setValue(Variant::fromDate(start));
    bind(QueryWeaked, weakedSql(weakTable));
    bind(QueryDefects1, defectsSql());
    bind(QueryZuvoPutgl, zuvoSql());
    int progress = 25;
    for (Query* q : {&QueryLimCurrent, &QueryWasLimited, &QueryWeaked, &QueryDefects1, &QueryZuvoPutgl}) {
        CheckCancelled();
        q->open();
        progress += 3;
        SetProgress(progress);
    }
    auto trackOf = [](Query& q) { return q.fieldByName(QStringLiteral("PUTGL_ID")).asInteger(); };
    // The outer key of these maps is the track, because a structure can stand on several tracks
    // and is then described on each. The sets hold kilometres: one structure is enough to mark the
    // whole kilometre.
    std::map<int, std::set<int>> limitedKm, wasLimitedKm, weakKm;
    std::map<int, std::map<int32_t, std::pair<QString, bool>>> weakOf;
    std::map<int, std::map<int32_t, std::vector<DefectRow>>> defectsOf;
    std::map<int, std::vector<StructureRow>> structuresOf;
    for (; !QueryLimCurrent.eof(); QueryLimCurrent.next())
        limitedKm[trackOf(QueryLimCurrent)].insert(QueryLimCurrent.fieldByName(QStringLiteral("KM")).asInteger());
    for (; !QueryWasLimited.eof(); QueryWasLimited.next())
        wasLimitedKm[trackOf(QueryWasLimited)].insert(QueryWasLimited.fieldByName(QStringLiteral("KM")).asInteger());
    for (; !QueryWeaked.eof(); QueryWeaked.next()) {
        const int track = trackOf(QueryWeaked);
        const int32_t id = QueryWeaked.fieldByName(QStringLiteral("I_ZUVO")).asInteger();
        weakKm[track].insert(QueryWeaked.fieldByName(QStringLiteral("KM")).asInteger());
        // Only the first row of a structure on a track is kept. The flag is true if WEAK_1 or
        // WEAK_2 is 1; with neither, the structure is still listed but is called defective instead
        // of weak.
        auto& weak = weakOf[track];
        if (!weak.count(id))
            weak[id] = {QueryWeaked.fieldByName(QStringLiteral("REASONS_ALL")).asString(),
                        QueryWeaked.fieldByName(QStringLiteral("WEAK_1")).asInteger() == 1 ||
                            QueryWeaked.fieldByName(QStringLiteral("WEAK_2")).asInteger() == 1};
    }
    for (; !QueryDefects1.eof(); QueryDefects1.next()) {
        auto f = [this](const char* n) -> Field& { return QueryDefects1.fieldByName(QLatin1String(n)); };
        // push_back keeps the statement's order, on which the joining of a defect's rows further
        // down depends.
        defectsOf[trackOf(QueryDefects1)][f("I_ZUVO").asInteger()].push_back(
            {f("I_DEF").asInteger(), f("N_DEF").asString(), f("N_STEPR").isNull() ? QString() : f("N_STEPR").asString(),
             f("N_RAZ").asString(), f("N_QUAL").isNull() ? QString() : f("N_QUAL").asString(), f("VAL").value(),
             f("SKAT").isNull() ? 0 : f("SKAT").asInteger(), f("QKAT").isNull() ? 0 : f("QKAT").asInteger()});
    }
    for (; !QueryZuvoPutgl.eof(); QueryZuvoPutgl.next()) {
        auto f = [this](const char* n) -> Field& { return QueryZuvoPutgl.fieldByName(QLatin1String(n)); };
        // The metres are cut to a whole number, not rounded: 12.7 becomes 12.
        structuresOf[trackOf(QueryZuvoPutgl)].push_back({f("I_ZUVO").asInteger(), f("KM").asInteger(),
                                                         f("PKT").asInteger(), int(f("M").asFloat()),
                                                         f("N_ZUVO").asString()});
    }
    // QueryPutgl is left open, as it is walked twice below.
    for (Query* q : {&QueryLimCurrent, &QueryWasLimited, &QueryWeaked, &QueryDefects1, &QueryZuvoPutgl})
        q->close();
    // Named empty values for tracks without rows. The lambda below returns a reference to them, so
    // a temporary passed in their place would dangle; their types also have to equal the mapped
    // types, or the conditional would return a copy.
    const std::set<int> noKm;
    const std::map<int32_t, std::pair<QString, bool>> noWeak;
    const std::map<int32_t, std::vector<DefectRow>> noDefects;
    const std::vector<StructureRow> noStructures;
    auto of = [](const auto& byTrack, int track, const auto& none) -> const auto&
    {
        const auto it = byTrack.find(track);
        return it == byTrack.end() ? none : it->second;
    };
    int row = kFirstRow;
    int trackIndex = 0;
    for (QueryPutgl.first(); !QueryPutgl.eof(); QueryPutgl.next(), ++trackIndex) {
        const int track = QueryPutgl.fieldByName(QStringLiteral("PUTGL_ID")).asInteger();
        // The track's heading.
        ++row;
        // For the first track row goes from 5 to 6 and the sheet from six rows to seven; the
        // heading lands on row 5 and the kilometres begin on row 6. The format is copied before
        // the heading is widened and made bold, so that the new row takes the plain one.
        s.SetCount(1, s.RowCount() + 1);
        copyRowFormat(s, row);
        TXLCell* heading = s.GetCell(0, row - 1);
        heading->SetWidth(kColumns);
        heading->GetFont().SetStyle(TFontStyles{fsBold});
        heading->SetValue(Variant(QStringLiteral("%1, путь %2")
                                      .arg(QueryPutgl.fieldByName(QStringLiteral("NAME")).asString(),
                                           QueryPutgl.fieldByName(QStringLiteral("NOM")).asString())));
        CheckCancelled();
        // The five statements have brought progress from 25 to 40. Four tracks then add 15 / 4 = 3
        // each and end at 52; with more than 15 tracks the step is held at 1, and the cap at 100
        // matters from 61 tracks on.
        progress += step;
        SetProgress(std::min(progress, 100));
        const std::set<int>& limited = of(limitedKm, track, noKm);
        const std::set<int>& wasLimited = of(wasLimitedKm, track, noKm);
        const std::set<int>& weakKms = of(weakKm, track, noKm);
        const auto& weak = of(weakOf, track, noWeak);
        const auto& defects = of(defectsOf, track, noDefects);
        const std::vector<StructureRow>& structures = of(structuresOf, track, noStructures);
        // The kilometres.
        for (size_t next = 0; next < structures.size();) {
            const int km = structures[next].km;
            s.GetCell(0, row)->SetValue(Variant(km));
            int category = 0;
            std::map<QString, int> kinds;
            // Takes the run of structures with the same kilometre and leaves next at the first one
            // of the following kilometre. The sort in zuvoSql guarantees that a kilometre is not
            // split into two rows.
            for (; next < structures.size() && structures[next].km == km; ++next) {
                const StructureRow& structure = structures[next];
                const int32_t id = structure.id;
                const QString& kind = structure.kind;
                ++kinds[kind];
                TXLCell* cell = s.GetCell(2, row);
                // The cell collects the kilometre's structures: what it already holds is read
                // back, and the next structure follows after an empty line. The first one finds
                // the cell blank and starts without it.
                QString text = cell->GetDisplayText();
                text = text.trimmed().isEmpty() ? QString() : text + QStringLiteral("\r\n\r\n");
                text += Format(QStringLiteral("ПК%d, %d м, %s"),
                               {Variant(structure.pkt), Variant(structure.m), Variant(kind)});
                std::set<QString> lines;
                const auto w = weak.find(id);
                if (w != weak.end()) {
                    text += w->second.second ? QStringLiteral(" - слабое сооружение")
                                             : QStringLiteral(" - дефектное сооружение");
                    QString reasons = w->second.first.trimmed();
                    // Empty reasons leave separators behind. One replacement can create a new
                    // match, hence the loops: "a; ; ;b" becomes "a; ;b" and then "a;b". Every
                    // replacement shortens the text, so they end.
                    while (reasons.contains(QStringLiteral("; ;")))
                        reasons.replace(QStringLiteral("; ;"), QStringLiteral(";"));
                    while (reasons.contains(QStringLiteral(";;")))
                        reasons.replace(QStringLiteral(";;"), QStringLiteral(";"));
                    text += QStringLiteral("\r\n(") + reasons + u')';
                }
                const auto d = defects.find(id);
                if (d != defects.end()) {
                    const std::vector<DefectRow>& rows = d->second;
                    for (size_t i = 0; i < rows.size();) {
                        const int iDef = rows[i].iDef;
                        QString line;
                        int defectCategory = 0;
                        const QString name = rows[i].name;
                        // Joins the adjacent rows of one defect into one line. It runs at least
                        // once, since rows[i] has just supplied iDef, so the outer loop always
                        // moves on.
                        for (; i < rows.size() && rows[i].iDef == iDef; ++i) {
                            const DefectRow& r = rows[i];
                            if (!r.stepr.isEmpty())
                                line += QStringLiteral(", ") +
                                        Format(QStringLiteral("%s = %n %s"),
                                               {Variant(r.stepr), Variant(r.val.isClear() ? 0.0 : r.val.toDouble()),
                                                Variant(r.raz)});
                            if (r.qual.trimmed() != QStringLiteral("Без параметров"))
                                line += QStringLiteral(", ") + r.qual;
                            // The category is the highest met so far in this defect, from either
                            // source: SKAT 1 with QKAT 2 gives 2, and a later row with 1 and 1
                            // still prints 2. The kilometre's category rises with it and is what
                            // the rating uses.
                            defectCategory = std::max({defectCategory, r.skat, r.qkat});
                            category = std::max(category, defectCategory);
                            line += QStringLiteral(" (%1 кат.)").arg(defectCategory);
                        }
                        line = name + line;
                        // Defects that read exactly alike are printed once per structure. Their
                        // categories have already been counted above, so a dropped line does not
                        // alter the rating.
                        if (lines.insert(line).second)
                            text = (text + QStringLiteral("\r\n") + line).trimmed();
                    }
                } else {
                    text += QStringLiteral("\r\nДефектов не обнаружено");
                }
                cell->SetValue(Variant(text));
            }
            QStringList kindLines;
            // The map sorts by name, so the types come in the same order on each kilometre, for
            // instance "Мост = 2" above "Труба = 1".
            for (const auto& [kind, count] : kinds)
                kindLines << QStringLiteral("%1 = %2").arg(kind).arg(count);
            s.GetCell(1, row)->SetValue(Variant(kindLines.join(QStringLiteral("\r\n")).trimmed()));
            s.GetCell(3, row)->SetValue(Variant(QStringLiteral("нет")));
            TXLCell* rating = s.GetCell(4, row);
            int r = 0;
            // The conditions run from worst to best and the first match decides. A restriction in
            // force gives 3 whatever the defects; without one, worst category 2, a weak or
            // defective structure or repeated restrictions give 2, and category 1 alone gives 1.
            // With none of these r stays 0, the best rating.
            if (limited.count(km)) {
                s.GetCell(3, row)->SetValue(Variant(QStringLiteral("есть")));
                r = 3;
            } else if (category >= 3) {
                r = 3;
            } else if (wasLimited.count(km) || category == 2 || weakKms.count(km)) {
                if (wasLimited.count(km))
                    s.GetCell(3, row)->SetValue(Variant(QStringLiteral("были неоднократные, отменены")));
                r = 2;
            } else if (category == 1) {
                r = 1;
            }
            // Both arrays are indexed by r, and the summary's lines and colours below use the same
            // order; a change to one has to be made in all.
            static const char* const names[4] = {"Отлично", "Хорошо", "Удовлетворительно", "Неудовлетворительно"};
            static const TColor colors[4] = {clGreen, clBlue, clOlive, clRed};
            rating->SetValue(Variant(QString::fromUtf8(names[r])));
            rating->GetFont().SetColor(colors[r]);
            ++ratings[size_t(trackIndex)][size_t(r)];
            // The next row is added in advance. After a track's last kilometre it is taken by the
            // next track's heading, or stays empty above the summary.
            ++row;
            s.SetCount(1, row + 1);
            copyRowFormat(s, row);
        }
    }
    // The summary.
    ++row;
    // For two tracks this adds 2 + 6 * 2 = 14 rows: one for the caption, six per track (name, four
    // counts, a gap) and one spare at the end.
    s.SetCount(1, s.RowCount() + 2 + 6 * tracks);
    TXLCell* caption = s.GetCell(1, row);
    caption->SetWidth(3);
    caption->GetFont().SetStyle(TFontStyles{fsBold});
    caption->SetValue(Variant(QStringLiteral("Километров с оценкой: ")));
    ++row;
    trackIndex = 0;
    static const char* const lines[4] = {"отлично - %1", "хорошо - %1", "удовлетворительно - %1",
                                         "неудовлетворительно - %1"};
    static const TColor colors[4] = {clGreen, clBlue, clOlive, clRed};
    // Restarting from the first record repeats the order of the first walk, so trackIndex finds
    // each track's own counters.
    for (QueryPutgl.first(); !QueryPutgl.eof(); QueryPutgl.next(), ++trackIndex) {
        TXLCell* name = s.GetCell(2, row);
        name->SetWidth(3);
        name->SetValue(Variant(QStringLiteral("%1, путь %2")
                                   .arg(QueryPutgl.fieldByName(QStringLiteral("NAME")).asString(),
                                        QueryPutgl.fieldByName(QStringLiteral("NOM")).asString())));
        for (int k = 0; k < 4; ++k) {
            TXLCell* cell = s.GetCell(2, row + 1 + k);
            cell->SetWidth(3);
            cell->GetFont().SetColor(colors[k]);
            cell->SetValue(Variant(QString::fromUtf8(lines[k]).arg(ratings[size_t(trackIndex)][size_t(k)])));
        }
        row += 6;
    }
    // Rows as high as their texts need.
    for (int r = kFirstRow; r < s.RowCount(); ++r)
        for (int c = 0; c < kColumns; ++c) {
            TXLCell* cell = s.FindCell(c, r);
            if (!cell || cell->GetDisplayText().isEmpty())
                continue;
            // The height is given to the row where the cell's area begins. Taking the maximum lets
            // the tallest text of the row win: with texts needing 90 and 30, the row gets 90.
            const int top = cell->GetSheetRect().Top;
            s.SetSize(top, 1, std::max(s.GetSize(top, 1), CalcCellTextHeight(*cell, cell->GetDisplayText())));
        }
    return true;
}

// The sheet becomes a record only after a successful fill, but the queries are closed and the
// selection cleared in both cases.
void TDocComplexAssesment::FinishBuild(TDocRecordSet& docData, bool filled)
{
    if (filled)
        AppendSheetRecord(docData, QStringLiteral("Оценка километра пути по состоянию ЗУВО"), ComplexSheet);
    for (Query* q : {&QueryPutgl, &QueryLimCurrent, &QueryWasLimited, &QueryWeaked, &QueryDefects1, &QueryZuvoPutgl})
        q->close();
    ClearSelection();
}

void TDocComplexAssesment::SetPageSetup(TDocRecordSet& docData)
{
    // Sets the layout and orientation only; the zero margins come from buildTemplate.
    SetPrintLayout(0, 1, 999, kPortrait);
    StorePageSetup(docData, false, false);
}
