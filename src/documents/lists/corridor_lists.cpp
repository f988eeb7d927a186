/*
 * Builds bridge, culvert and overpass lists railway by railway: one template sheet is copied for a
 * railway that has priority corridors and filled from queries bound to its code. BeginBuild()
 * loads the corridors, FillDocument() sets the railway's fields and calls BuildSheet(), and
 * FinishBuild() closes up. The kinds differ through overrides giving titles, columns, SQL and the
 * writing of reasons and elements. Titles, queries and corridor headings read dorKod_, so it must
 * be set before a sheet is built. The weak lists also classify the railway before their queries
 * open, since the list statement reads the recorded results.
 */
#include "documents/lists/corridor_lists.h"
#include "core/sql/sql_utils.h"

#include "documents/common/doc_sheets.h"
#include "documents/lists/list_sql.h"
#include "documents/texts.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/weak_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <algorithm>

namespace {

// Five no-break spaces and one ordinary space: the gap after the section number keeps its width,
// and a line can break only at its end.
const QString kNoBreakGap = QString(5, QChar(0x00A0)) + u' ';

// Starts with a space because it is appended directly to a statement line. The text is UTF-8 in a
// plain char array, so it has to be read with QString::fromUtf8.
const char* const kProgrammeEnd = " габарита \"Т\" и повышенных осевых нагрузок в соответствии с Генеральной схемой "
                                  "развития железнодорожного транспорта на период до 2015 года";

// The condition must name its columns with the alias PS. It is joined by AND without brackets, so
// alternatives joined by OR would need brackets of their own. A span counts from DATE_ND inclusive
// to DATE_KD exclusive: one whose DATE_KD equals the document's date is already out.
QString spanExists(const QString& condition)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_PS PS WHERE PS.I_ZUVO = I_ZUVO.I_ZUVO AND PS.H_I_ZUVO = "
                          "I_ZUVO.H_I_ZUVO AND PS.DATE_ND <= :CURR_DATE AND PS.DATE_KD > :CURR_DATE AND ") +
           condition + u')';
}

// Turns a condition written for spanExists() into one for the element query, whose table alias is
// E: "PS.C_MT_PS = 170" becomes "E.C_MT_PS = 170". It is a plain text replacement, so a longer
// alias that ends in "PS." would be changed as well.
QString spansOf(const QString& condition)
{
    QString c = condition;
    return c.replace(QStringLiteral("PS."), QStringLiteral("E."));
}

// Element type 20 is the span, as in the C_DET names of the last list below. The names Q_MET and
// Q_GB are what the row writers look up, so they cannot change here alone.
const QString kSpanVolumes =
    MetalSum("E", 20) + QStringLiteral(" AS Q_MET, ") + ConcreteSum("E", 20) + QStringLiteral(" AS Q_GB");

// The statement's three title lines over the columns, then the headers.
ListTemplate corridorTemplate(const QString& titleLine, const QString& statement, int number, const QString& section,
                              std::vector<ListColumn> columns, int colCount)
{
    ListTemplate t;
    t.colCount = colCount;
    // Rows count from 0: the titles take rows 0 to 2, which puts the headers on row 3.
    t.headerRow = 3;
    t.columns = std::move(columns);
    // Taken from t.columns because the parameter has just been moved from and no longer holds the
    // columns.
    const int span = int(t.columns.size());
    // The first two titles stretch over all the columns. The third starts at column 1 and spans 9,
    // so it ends at column 9 and leaves column 11 free for the text FinishStructureRows() puts
    // there.
    t.titles = {{1, 0, titleLine, span, 14, true, haCenter},
                {1, 1, statement, span, 11, true, haCenter},
                // Column 11 of this row names the railway.
                {1, 2, QString::number(number) + u'.' + kNoBreakGap + section, 9, 11, true, haLeft}};
    return t;
}

std::vector<ListColumn> bridgeColumns()
{
    // Positions matter: these five follow the structure's own columns and end at column 14, which
    // is why the composite list can write its reason into column 15.
    std::vector<ListColumn> c = BridgeListColumns(true);
    c.insert(c.end(), {{"№", "Опоры", 35},
                       {"куб. м", "Опоры", 55},
                       {"№", "Пролетные строения", 35},
                       {"Вес металла, т", "Пролетные строения", 65},
                       {"Объем ж.б., куб. м", "Пролетные строения", 65}});
    return c;
}

void fitTitleRows(TXLSheet& sheet)
{
    // Row 1 holds the statement line, which can be a very long sentence; it wraps at words inside
    // its cell.
    sheet.SetSize(1, 1, 40);
    sheet.GetCell(1, 1)->SetWrapMode(wmWrapWords);
}

}  // namespace

// ---- bridges with spans of old norms ----------------------------------------------------

TBridge1907ListDataModule::TBridge1907ListDataModule(const DocumentContext& context)
    : TBridgeListDataModule(context), DorQuery(Database())
{
    TemplateSheet.Name = QStringLiteral("TemplateSheet");
    HookQuery(DorQuery);
}

TBridge1907ListDataModule::~TBridge1907ListDataModule() = default;

QString TBridge1907ListDataModule::KindTitle() const
{
    return QStringLiteral("Мосты с ПС 1907 г.");
}

// Valid once FillDocument() has set the railway: for code 17 it gives "17 Мосты с ПС 1907 г.".
// KindTitle() is virtual, so derived lists change the title without overriding this method.
QString TBridge1907ListDataModule::GetTitle() const
{
    return QString::number(dorKod_) + u' ' + KindTitle();
}

QString TBridge1907ListDataModule::TitleLine() const
{
    return QStringLiteral("Перечень");
}

QString TBridge1907ListDataModule::SectionText() const
{
    return QStringLiteral("Мосты с пролетными строениями расчетных норм до 1907 г. включительно");
}

QString TBridge1907ListDataModule::StatementLine() const
{
    return QStringLiteral("искусственных сооружений, подлежащих ремонту, реконструкции или усилению с целью "
                          "обеспечения по ним пропуска подвижного состава") +
           QString::fromUtf8(kProgrammeEnd);
}

// One condition serves two statements: ListSql() picks the bridges having such a span, and
// SpanSql() picks the spans shown under them. Overriding it in a derived list changes both
// together, so a bridge is not listed for spans that its rows then leave out.
QString TBridge1907ListDataModule::SpanCondition() const
{
    return QStringLiteral("PS.C_R_NAGR >= 100 AND PS.C_R_NAGR <> 140");
}

ListTemplate TBridge1907ListDataModule::SheetTemplate() const
{
    return corridorTemplate(TitleLine(), StatementLine(), SectionNumber(), SectionText(), bridgeColumns(), 16);
}

// A bridge enters the list when at least one of its spans, current at the document's date, meets
// the condition; its other spans do not matter.
QStringList TBridge1907ListDataModule::ListSql() const
{
    return CorridorListSql(ListKindTableOf("IPI0.I_GDP"), spanExists(SpanCondition()));
}

// The query is still opened like the others, with its columns but no rows, so OpenQueries() needs
// no special case for a list without piers.
QStringList TBridge1907ListDataModule::SupportSql() const
{
    // These lists show no piers.
    return CorridorElementsSql("IPI0.I_OP", ConcreteSum("E", 30) + QStringLiteral(" AS QUANT"),
                               QStringLiteral("E.N_DET = -1"));
}

QStringList TBridge1907ListDataModule::SpanSql() const
{
    return CorridorElementsSql("IPI0.I_PS", kSpanVolumes, spansOf(SpanCondition()));
}

// Binds the railway's code as it is at the moment of the call, so the query has to be opened again
// after dorKod_ changes.
void TBridge1907ListDataModule::OpenForRailway(Query& query, QStringList sql, bool indexed)
{
    const SqlParams railway{{"DOR_KOD", dorKod_}};
    if (indexed)
        OpenIndexed(query, std::move(sql), railway);
    else
        OpenWith(query, std::move(sql), railway);
}

// ListQuery leads the sheet and is read in order, so it needs no index. The pier and span queries
// are looked up structure by structure and are opened indexed. The texts come from virtual
// methods, which lets derived lists reuse this order of closing and opening.
void TBridge1907ListDataModule::OpenQueries()
{
    ListQuery.close();
    OPQuery.close();
    PSQuery.close();
    OpenForRailway(ListQuery, ListSql(), false);
    OpenForRailway(OPQuery, SupportSql(), true);
    OpenForRailway(PSQuery, SpanSql(), true);
}

// Writes the corridor's rows when the current structure begins another corridor, and moves row
// past them. It compares with the previous structure only, so the structures of a corridor must
// stand together in ListQuery or its heading would be repeated.
void TBridge1907ListDataModule::WriteGroupHeading(int& row)
{
    const int key = ListQuery.fieldByName(QStringLiteral("PRI_TRACK")).asInteger();
    // corridorKey_ is reset to 0 for a new sheet, so haveKey_ is what tells "no corridor written
    // yet" from a corridor whose key is 0.
    if (haveKey_ && key == corridorKey_)
        return;
    // Forgetting the last section makes its name appear again on the first structure under the new
    // corridor.
    lastSection_.clear();
    // FillDocument() skips railways that are missing from this map, so the subscript finds an
    // existing entry and does not add an empty one.
    const auto& railway = corridors_[dorKod_];
    const auto found = railway.find(key);
    // A key that was not loaded gives an empty heading and route; the corridor still takes its
    // row, and the structures below it stay separated from those above.
    const Corridor corridor = found == railway.end() ? Corridor() : found->second;
    const int start = row;
    // Space is taken first and filled afterwards. From start 5 with a new heading, row moves to 7:
    // the heading goes to row 5, the route to row 6 and structures continue at 7. With an
    // unchanged heading only one row is taken, and the route goes to row 5.
    NextRow(row);
    int routeRow = start;
    // Neighbouring corridors with the same heading share one heading line and add only their
    // routes. The test of haveKey_ makes the first corridor of a sheet write its heading even when
    // it equals the cleared text.
    if (corridor.heading != corridorHeading_ || !haveKey_) {
        NextRow(row);
        TXLCell* h = PutText(ListSheet, 1, start, corridor.heading, GetColumnCount(), haLeft, 13, true);
        h->SetIndent(2);
        corridorHeading_ = corridor.heading;
        routeRow = start + 1;
    }
    TXLCell* r = PutText(ListSheet, 1, routeRow, corridor.route, GetColumnCount(), haLeft, 11, true);
    r->SetIndent(3);
    // Recorded last, because the heading test above still needs the state left by the previous
    // corridor.
    corridorKey_ = key;
    haveKey_ = true;
}

// Puts the railway's name beside the section title on row 2. Repeating it for later structures
// writes the same text again. Overrides must call this method, or their sheets lose the name.
void TBridge1907ListDataModule::FinishStructureRows(int, int)
{
    ListSheet.GetCell(11, 2)->SetValue(Variant(QStringLiteral("Дорога: ") + dorName_));
}

bool TBridge1907ListDataModule::BeginBuild(const Variant&)
{
    // The template is built once per document, and FillDocument() copies it for each sheet.
    // SheetTemplate() is virtual, so the derived list's titles and columns are used here.
    BuildListTemplate(TemplateSheet, SheetTemplate());
    fitTitleRows(TemplateSheet);
    // The corridors are read again for each build, so nothing is carried over from an earlier one.
    corridors_.clear();
    {
        // All railways' corridors are read in one pass, keyed by railway and then by corridor key;
        // a repeated pair keeps the row read last. The block ends the query's life before the
        // check below can throw.
        Query c(Database());
        c.setSql(QStringLiteral("SELECT DOR_KOD, PRI_TRACK, NAME, ROUTE FROM IPI0.S_PRI_TRACK"));
        HookQuery(c);
        c.open();
        for (c.first(); !c.eof(); c.next())
            corridors_[c.field(0).asInteger()][c.field(1).asInteger()] = {c.field(2).asString(), c.field(3).asString()};
    }
    // Without corridors no railway has a programme: say so rather than answer no sheet.
    if (corridors_.empty())
        throw Exception(textOf(DocText::NoCorridors).arg(KindTitle()));
    return true;
}

// Makes the sheets one after another, in the order of the railway codes. The fields set in the
// loop describe the railway being written and are read by the titles, the queries and the
// headings.
bool TBridge1907ListDataModule::FillDocument(const Variant&, TDocRecordSet& docData)
{
    DorQuery.close();
    // DISTINCT is needed because the join gives a row for each structure. A railway without
    // structures does not come out at all.
    DorQuery.setSql(QStringLiteral("SELECT DISTINCT D.DOR_KOD, D.NAME FROM IPI0.I_ZUVO I, IC00.DOR D "
                                   "WHERE D.DOR_KOD = I.DOR_KOD ORDER BY 1"));
    DorQuery.open();
    SetProgress(5);
    const int count = DorQuery.recordCount();
    for (DorQuery.first(); !DorQuery.eof(); DorQuery.next()) {
        // Only the railways that have priority corridors have a programme.
        if (!corridors_.count(DorQuery.field(0).asInteger()))
            continue;
        // A fresh copy of the template removes the rows, merged cells and texts of the railway
        // written before.
        CopySheet(TemplateSheet, ListSheet);
        // The heading state belongs to one sheet. Without this reset, a railway whose first
        // corridor had the key of the previous sheet's last one would get no heading.
        haveKey_ = false;
        corridorKey_ = 0;
        corridorHeading_.clear();
        lastSection_.clear();
        // Both fields are set before BuildSheet(), which reaches the queries bound to dorKod_ and
        // the cell that shows dorName_.
        dorKod_ = DorQuery.field(0).asInteger();
        dorName_ = DorQuery.field(1).asString();
        BuildSheet(Variant(1), docData);
        // The first 5 percent were reported before the loop and the rest is shared by record
        // number: recNo 3 of 4 gives 5 + Round(71.25) = 76. Skipped railways still count in the
        // total, so progress may jump. The test keeps a zero count out of the division.
        if (count > 0)
            SetProgress(5 + int(Round(95.0 * DorQuery.recNo() / count)));
    }
    return true;
}

void TBridge1907ListDataModule::FinishBuild(TDocRecordSet&, bool)
{
    DorQuery.close();
}

// ---- H7 ---------------------------------------------------------------------------------

QString TBridgeH7ListDataModule::KindTitle() const
{
    return QStringLiteral("Мосты с ПС под Н7 и ниже");
}

QString TBridgeH7ListDataModule::TitleLine() const
{
    return QStringLiteral("Перечень ");
}

QString TBridgeH7ListDataModule::SectionText() const
{
    return QStringLiteral("Мосты с пролетными строениями расчетных норм Н7 и ниже");
}

// The upper bound meets the lower bound of the 1907 list, so no span is in both: 99 belongs here
// and 100 there. Values 70 and 140 are in neither, and a NULL fails every comparison and is in
// neither as well.
QString TBridgeH7ListDataModule::SpanCondition() const
{
    return QStringLiteral("PS.C_R_NAGR < 100 AND PS.C_R_NAGR >= 40 AND PS.C_R_NAGR <> 70");
}

// ---- composite and prestressed spans -------------------------------------------------

namespace {

// The reasons of defectiveness of the composite spans, one statement per reason. They
// are found at the document's date.
const char* const kWeakedCmDeclare =
    "DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKEDCM (I_ZUVO INTEGER, H_I_ZUVO CHAR(13) FOR BIT DATA, "
    "N_DET INTEGER, H_N_DET CHAR(13) FOR BIT DATA, REASON_1 VARCHAR(254), REASON_2 VARCHAR(254), "
    "REASON_3 VARCHAR(254), REASON_4 VARCHAR(254), REASON_5 VARCHAR(254)) "
    "ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE";

// Ends inside the WHERE clause so that insertReason() can add its own condition with AND. It names
// no railway: the reasons are collected for all railways at once.
const char* const kCompositeSpans = "FROM IPI0.I_PS PS WHERE PS.C_MT_PS = 170 AND PS.DATE_ND <= :CURR_DATE AND "
                                    "PS.DATE_KD > :CURR_DATE";

// Adds one row for each span that meets the condition, with only the column REASON_n filled, so a
// span with three reasons has three rows. The text goes between quotes as it stands: it must hold
// no apostrophe and fit VARCHAR(254). Both arg() calls act on the first literal alone, so a
// percent sign in the condition is left untouched.
QString insertReason(int n, const char* text, const QString& condition)
{
    return QStringLiteral("INSERT INTO SESSION.I_WEAKEDCM (I_ZUVO, H_I_ZUVO, N_DET, REASON_%1) SELECT PS.I_ZUVO, "
                          "PS.H_I_ZUVO, PS.N_DET, '%2' ")
               .arg(n)
               .arg(QString::fromUtf8(text)) +
           QLatin1String(kCompositeSpans) + QStringLiteral(" AND ") + condition;
}

// Ties a defect D to the span PS by the structure, its version and the element number. A defect is
// current from the day it was found until the day before its repair: with D_REM equal to the
// document's date it no longer counts.
const char* const kCurrentDefect = "D.I_ZUVO = PS.I_ZUVO AND D.H_I_ZUVO = PS.H_I_ZUVO AND D.N_EL = PS.N_DET AND "
                                   "D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)";

}  // namespace

// The base goes first because it refuses the build when there are no corridors; the session table
// is then not declared at all.
bool TBridgeCMListDataModule::BeginBuild(const Variant& params)
{
    if (!TBridge1907ListDataModule::BeginBuild(params))
        return false;
    Execute(QString::fromLatin1(kWeakedCmDeclare));
    return true;
}

// The table lives for the whole build, since each railway's list statement reads it, so it can be
// dropped only after the last sheet. The drop does not depend on filled.
void TBridgeCMListDataModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    TBridge1907ListDataModule::FinishBuild(docData, filled);
    ExecuteAlways(QStringLiteral("DROP TABLE SESSION.I_WEAKEDCM"));
}

// Collects the reasons before any sheet is built, because ListSql() reads them from the session
// table. The five statements are independent, and a span can be caught by several of them.
bool TBridgeCMListDataModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    Execute(insertReason(1, "Категория пролетного строения по грузоподъемности больше 4",
                         QStringLiteral("PS.KATEGOR > 4")));
    // Needs only a current defect with one of these two codes, whatever its category or
    // assessment.
    Execute(insertReason(2, "Недостаточная грузоподъемность пролетного строения",
                         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE ") + QLatin1String(kCurrentDefect) +
                             QStringLiteral(" AND D.C_DEF IN (2880, 1060))")));
    // Defects of the span's elements that weaken it for its load, at or above the
    // category from which the weak-defect table counts them.
    Execute(insertReason(3, "Дефекты пролетных строений, оказывающие влияние на грузоподъемность",
                         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_DEFWEAK W WHERE ") +
                             QLatin1String(kCurrentDefect) +
                             QStringLiteral(" AND D.C_ELEM BETWEEN 101030000000000 AND 101039999999999 AND "
                                            "W.N_GROUP = 2 AND W.C_DEF = D.C_DEF AND D.KAT >= W.KAT)")));
    // A span overloaded with ballast: a ballast deck of the span thicker than 60 cm
    // on a bridge under a speed restriction that has not been lifted.
    Execute(insertReason(4, "Перегруженное балластом пролетное строение",
                         QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_MP_B M WHERE M.I_ZUVO = PS.I_ZUVO AND "
                                        "M.H_I_ZUVO = PS.H_I_ZUVO AND M.C_DET = 20 AND M.N_DET = PS.N_DET AND "
                                        "(M.HB > 60 OR M.HB1 > 60) AND M.DATE_ND <= :CURR_DATE AND "
                                        "M.DATE_KD > :CURR_DATE) AND EXISTS (SELECT 1 FROM IPI0.I_OGR O WHERE "
                                        "O.I_ZUVO = PS.I_ZUVO AND O.H_I_ZUVO = PS.H_I_ZUVO AND O.DATE_ND <= "
                                        ":CURR_DATE AND O.DATE_KD > :CURR_DATE AND (O.DATE_A IS NULL OR "
                                        "O.DATE_A > :CURR_DATE))")));
    // The assessment must be from the latest date not after the document's. If a defect was rated
    // 36 in spring and got some other code in autumn, an autumn document does not count it,
    // although the older rating matches.
    Execute(insertReason(
        5, "Не обеспечена поперечная устойчивость пути",
        QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_QUAL Q WHERE ") + QLatin1String(kCurrentDefect) +
            QStringLiteral(" AND D.C_DEF IN (160, 165) AND Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                           "Q.I_DEF = D.I_DEF AND Q.C_QUAL IN (36, 40) AND Q.DATA = (SELECT MAX(Q2.DATA) FROM "
                           "IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = "
                           "D.I_DEF AND Q2.DATA <= :CURR_DATE))")));
    return TBridge1907ListDataModule::FillDocument(params, docData);
}

QStringList TBridgeCMListDataModule::ListSql() const
{
    // Builds one expression from the five reason columns. MAX folds a structure's many rows into
    // one text per reason, so two spans with the same reason give it once. COALESCE is needed
    // because joining a NULL with || would make the whole text NULL.
    QString reasons;
    for (int n = 1; n <= 5; ++n)
        reasons += (n > 1 ? QStringLiteral(" || ' ' || ") : QString()) +
                   QStringLiteral("COALESCE(MAX(W.REASON_%1), '')").arg(n);
    // TRIM takes away the spaces that missing reasons leave at either end; those between two
    // reasons that are not neighbours remain. The subquery has no GROUP BY, so it returns exactly
    // one row per structure, as a column expression requires.
    return CorridorListSql(ListKindTableOf("IPI0.I_GDP"), spanExists(SpanCondition()),
                           QStringLiteral("(SELECT TRIM(") + reasons +
                               QStringLiteral(") FROM SESSION.I_WEAKEDCM W WHERE W.I_ZUVO = I_ZUVO.I_ZUVO AND "
                                              "W.H_I_ZUVO = I_ZUVO.H_I_ZUVO) AS REASON"));
}

// The reason is added after the span columns and becomes column 15, the number used by
// WriteExtraColumns() and FinishStructureRows(). The column count passed on is one more than in
// the base list for the same reason.
ListTemplate TBridgeCMListDataModule::SheetTemplate() const
{
    std::vector<ListColumn> columns = bridgeColumns();
    columns.push_back({"Причина дефектности", nullptr, 160});
    return corridorTemplate(TitleLine(), StatementLine(), SectionNumber(), SectionText(), std::move(columns), 17);
}

// The offset is returned unchanged because this column stands to the right of the element columns
// and does not shift them.
int TBridgeCMListDataModule::WriteExtraColumns(int offset, int row, const Variant&, int)
{
    PutField(15, row, ListQuery.fieldByName(QStringLiteral("REASON")));
    return offset;
}

void TBridgeCMListDataModule::FinishStructureRows(int firstRow, int lastRow)
{
    TBridge1907ListDataModule::FinishStructureRows(firstRow, lastRow);
    // The reason's cell is stretched over all rows of the structure: from row 10 to lastRow 13 it
    // covers three. A structure without element rows has lastRow equal to firstRow, and the
    // minimum of 1 keeps its single row.
    ListSheet.GetCell(15, firstRow)->SetHeight(std::max(lastRow - firstRow, 1));
}

QString TBridgeCMListDataModule::KindTitle() const
{
    return QStringLiteral("Мосты со сталежелезобетонными ПС");
}

QString TBridgeCMListDataModule::SectionText() const
{
    return QStringLiteral("Мосты со сталежелезобетонными  пролетными строениями ");
}

QString TBridgeCMListDataModule::StatementLine() const
{
    return QStringLiteral("сталежелезобетонных пролетных строений мостов, подлежащих ремонту, реконструкции или "
                          "усилению с целью ликвидации дефектности ");
}

// Must select the same spans as kCompositeSpans. If the two parted, bridges could be listed for
// spans whose reasons were never collected.
QString TBridgeCMListDataModule::SpanCondition() const
{
    return QStringLiteral("PS.C_MT_PS = 170");
}

QString TBridgePSCListDataModule::KindTitle() const
{
    return QStringLiteral("Мосты со преднапряженными плитными ПС");
}

QString TBridgePSCListDataModule::SectionText() const
{
    return QStringLiteral("Мосты с преднапряженными   плитными пролетными строениями ");
}

QString TBridgePSCListDataModule::StatementLine() const
{
    return QStringLiteral("плитных  пролетных строений мостов из преднапряженного бетона, подлежащих ремонту, "
                          "реконструкции или усилению с целью ликвидации дефектности ");
}

QString TBridgePSCListDataModule::SpanCondition() const
{
    return QStringLiteral("PS.C_MT_PS = 40 AND PS.C_NESK = 50");
}

// ---- road overpasses and pedestrian bridges on the railway's balance ----------------------

namespace {

// The current defects of the railway's structures with their latest assessment and the
// degrees measured last, one row per degree.
QStringList defectSql()
{
    // One row per degree, and one with empty degree columns when a defect has none, since the
    // outer joins keep it. The assessment is the highest N on the latest date up to the
    // document's. The second element name comes from the code with its last ten digits zeroed:
    // 101031234567890 gives 101030000000000. The sort keeps the rows of a defect, and the defects
    // of a structure, next to each other, which the loops that read them depend on.
    return {
        QStringLiteral("SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, SD.N_DEF, SQ.N_QUAL, SS.N_STEPR, ST.VAL, D.MESTO, D.KAT, "
                       "D.PRZ, SR.N_RAZ, SE.N_ELEM, SG.N_ELEM AS EL2, D.N_EL"),
        QStringLiteral("FROM IPI0.I_ZUVO Z, IPI0.I_DEF D"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") + CurrentVersionSql("SD") + u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                       "Q.I_DEF = D.I_DEF AND Q.N = (SELECT MAX(Q2.N) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO "
                       "AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = D.I_DEF AND Q2.DATA = (SELECT MAX(Q3.DATA) FROM "
                       "IPI0.I_QUAL Q3 WHERE Q3.I_ZUVO = D.I_ZUVO AND Q3.H_I_ZUVO = D.H_I_ZUVO AND Q3.I_DEF = D.I_DEF "
                       "AND Q3.DATA <= :CURR_DATE)))"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND ") + CurrentVersionSql("SQ") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.I_STEPR ST ON (ST.I_ZUVO = D.I_ZUVO AND ST.H_I_ZUVO = D.H_I_ZUVO AND "
                       "ST.I_DEF = D.I_DEF AND ST.DATA = (SELECT MAX(S2.DATA) FROM IPI0.I_STEPR S2 WHERE S2.I_ZUVO = "
                       "D.I_ZUVO AND S2.H_I_ZUVO = D.H_I_ZUVO AND S2.I_DEF = D.I_DEF AND S2.DATA <= :CURR_DATE))"),
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = ST.C_STEPR AND ") + CurrentVersionSql("SS") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_RAZ SR ON (SR.C_RAZ = SS.C_RAZ AND ") + CurrentVersionSql("SR") + u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") + CurrentVersionSql("SE") +
            u')',
        QStringLiteral("  LEFT OUTER JOIN IPI0.S_ELEM SG ON (SG.C_ELEM = D.C_ELEM - MOD(D.C_ELEM, 10000000000) AND ") +
            CurrentVersionSql("SG") + u')',
        QStringLiteral("WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DOR_KOD = :DOR_KOD AND ") +
            CurrentVersionSql("Z"),
        QStringLiteral("  AND D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)"),
        QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6"),
    };
}

// The defects the weak lists describe: those of the listed kind's structures (the
// condition on Z) whose code makes a structure weak or defective (the weak-defect table,
// unsteady track 160 and 165, too little capacity 1060 and 2880), whatever their dates:
// the classification names them by their ids.
QStringList weakDefectSql(const QString& structures)
{
    // Starts from the same statement, so the columns and the sort that DisplayDefectReason()
    // relies on are the same for both kinds of list.
    QStringList sql = defectSql();
    // The line is found by its exact text and must stay word for word the same as in defectSql().
    const qsizetype dates =
        sql.indexOf(QStringLiteral("  AND D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)"));
    Q_ASSERT(dates >= 0);
    // The date condition is replaced and not added to, so repaired defects stay in the result. The
    // given condition closes the WHERE clause after an AND: it must use the alias Z, and bring its
    // own brackets if it joins alternatives by OR.
    sql[dates] = QStringLiteral("  AND (D.C_DEF IN (SELECT W.C_DEF FROM IPI0.I_DEFWEAK W) OR D.C_DEF IN (160, 165, "
                                "1060, 2880)) AND ") +
                 structures;
    return sql;
}

// Has to remain one EXISTS expression, because the list of structures outside the corridors puts
// "NOT " straight before it.
const QString kOnCorridor =
    QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_ZUVO_PRI P WHERE P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO)");

// The supports' metal also counts material 110, which the spans' sum leaves out. The code is
// inserted by replacing text in what MetalSum() returns, so a change to the wording of its IN list
// must be made here too.
QString supportColumns(int cDet)
{
    return ConcreteSum("E", cDet) + QStringLiteral(" AS QUANT_GB, ") +
           QString(MetalSum("E", cDet))
               .replace(QStringLiteral("IN (10, 120, 130, 170)"), QStringLiteral("IN (10, 110, 120, 130, 170)")) +
           QStringLiteral(" AS QUANT_MET");
}

std::vector<ListColumn> overpassColumns()
{
    // Without the extra structure column of the other lists, the defects stand in column 9, the
    // piers in 10 to 12 and the spans in 13 to 15. The writers below use these numbers directly.
    std::vector<ListColumn> c = BridgeListColumns(false);
    c.insert(c.end(), {{"Дефекты", nullptr, 220},
                       {"№", "Опоры", 35},
                       {"куб. м", "Опоры", 55},
                       {"Вес металла, т", "Опоры", 60},
                       {"№", "Пролетные строения", 35},
                       {"Вес металла, т", "Пролетные строения", 65},
                       {"Объем ж.б., куб. м", "Пролетные строения", 65}});
    return c;
}

}  // namespace

TBridgeAutoListDataModule::TBridgeAutoListDataModule(const DocumentContext& context)
    : TBridge1907ListDataModule(context), DefectQuery(Database())
{
    HookQuery(DefectQuery);
}

TBridgeAutoListDataModule::~TBridgeAutoListDataModule() = default;

QString TBridgeAutoListDataModule::KindTitle() const
{
    return QStringLiteral("Перечень а.д. путепроводов на балансе дороги");
}

QString TBridgeAutoListDataModule::SectionText() const
{
    return QStringLiteral("Автодорожные  путепроводы (все, находящиеся на балансе дороги)");
}

QString TBridgeAutoListDataModule::StatementLine() const
{
    return QStringLiteral("автодорожных путепроводов,  находящихся на балансе дороги");
}

ListTemplate TBridgeAutoListDataModule::SheetTemplate() const
{
    return corridorTemplate(TitleLine(), StatementLine(), SectionNumber(), SectionText(), overpassColumns(), 16);
}

QStringList TBridgeAutoListDataModule::ListSql() const
{
    return CorridorListSql(ListKindTableOf(StructureTable()), QStringLiteral("I_ZUVO.OWNER = 1"));
}

QStringList TBridgeAutoListDataModule::SupportSql() const
{
    return CorridorElementsSql("IPI0.I_ADOP", supportColumns(30));
}

QStringList TBridgeAutoListDataModule::SpanSql() const
{
    return CorridorElementsSql("IPI0.I_ADPS", kSpanVolumes);
}

// The defects of the whole railway are read by one query and found per structure through the
// index, which spares a query for each structure.
void TBridgeAutoListDataModule::OpenQueries()
{
    DefectQuery.close();
    OpenForRailway(DefectQuery, defectSql(), true);
    TBridge1907ListDataModule::OpenQueries();
}

// Expects DefectQuery on the first row of the defect. The names and the assessment repeat on all
// of its rows, so they are read there, before the loop over the degrees moves the query on. A
// finished text looks like "defect (element №2, part, place)", then the assessment and the degrees
// on lines of their own.
QString TBridgeAutoListDataModule::DisplayDefectReason(int iZuvo, const Variant&, int iDef)
{
    try {
        // Reads from whatever row the query is on at the moment of the call, so the same helper
        // serves the fixed texts above the loop and the degrees inside it.
        auto text = [&](const char* name) { return DefectQuery.fieldByName(QString::fromLatin1(name)).asString(); };
        const Field& nEl = DefectQuery.fieldByName(QStringLiteral("N_EL"));
        QString element = nEl.isNull() ? text("EL2") : text("EL2") + QStringLiteral(" №") + nEl.asString();
        const QString mesto = text("MESTO").trimmed();
        const QString place = mesto.isEmpty() ? text("N_ELEM") : text("N_ELEM") + QStringLiteral(", ") + mesto;
        if (!place.isEmpty())
            element += QStringLiteral(", ") + place;
        // "Без параметров" says that there is nothing to assess, so it is dropped like a missing
        // assessment and leaves no line of its own.
        QString quality = text("N_QUAL").trimmed();
        if (quality == QStringLiteral("Без параметров"))
            quality.clear();
        QString t = text("N_DEF");
        if (!element.isEmpty())
            t += QStringLiteral(" (") + element + u')';
        if (!quality.isEmpty())
            t += QStringLiteral("\r\n") + quality;
        QString degrees;
        // Both are references to the query's fields and show the new row after each next(). The
        // loop therefore stops at the first row of another defect or structure, and that is where
        // the next call begins.
        const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
        const Field& def = DefectQuery.fieldByName(QStringLiteral("I_DEF"));
        for (; !DefectQuery.eof() && id.asInteger() == iZuvo && def.asInteger() == iDef; DefectQuery.next())
            degrees += QStringLiteral(", ") + text("N_STEPR").trimmed() + u'=' + text("VAL") + text("N_RAZ").trimmed();
        // Each degree was added with ", " in front, so two characters are cut: ", a=5, b=2"
        // becomes "a=5, b=2". A defect without degrees still has one row with empty values, which
        // leaves just "=" and is cleared.
        degrees = degrees.mid(2);
        if (degrees == QStringLiteral("="))
            degrees.clear();
        if (!degrees.isEmpty())
            t += QStringLiteral("\r\n") + degrees;
        return t + QStringLiteral(";\r\n");
    } catch (const EJobCancelled&) {
        // A cancelled job passes through unchanged; the handler below would turn it into an
        // ordinary error with a message.
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ошибка в DisplayDefectReason:\r\n") + QString::fromUtf8(e.what()));
    }
}

int TBridgeAutoListDataModule::WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo)
{
    if (LocateStructure(DefectQuery, iZuvo)) {
        QString all;
        const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
        // There is no next() here because DisplayDefectReason() moves the query. It passes at
        // least one row, as the current row matches the ids it is given, so the loop comes to an
        // end.
        while (!DefectQuery.eof() && id.asInteger() == iZuvo)
            all += DisplayDefectReason(iZuvo, hIZuvo, DefectQuery.fieldByName(QStringLiteral("I_DEF")).asInteger());
        ListSheet.GetCell(9, row)->SetValue(Variant(all.trimmed()));
    }
    // The defects column stands before the element columns and moves them one to the right. This
    // holds for a structure without defects too, whose cell simply stays empty.
    return offset + 1;
}

int TBridgeAutoListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    // Piers and spans are written side by side from the same first row, each with its own counter.
    // With three piers and two spans from row 8, rowP ends at 11 and rowS at 10, and the method
    // returns 11. With neither it returns row itself.
    int rowP = row;
    if (LocateStructure(OPQuery, iZuvo)) {
        const Field& id = OPQuery.fieldByName(QStringLiteral("I_ZUVO"));
        for (; !OPQuery.eof() && id.asInteger() == iZuvo; OPQuery.next()) {
            PutField(offset + 10, rowP, OPQuery.fieldByName(QStringLiteral("N_DET")));
            PutField(offset + 11, rowP, OPQuery.fieldByName(QStringLiteral("QUANT_GB")));
            PutField(offset + 12, rowP, OPQuery.fieldByName(QStringLiteral("QUANT_MET")));
            NextRow(rowP);
        }
    }
    int rowS = row;
    if (LocateStructure(PSQuery, iZuvo)) {
        const Field& id = PSQuery.fieldByName(QStringLiteral("I_ZUVO"));
        for (; !PSQuery.eof() && id.asInteger() == iZuvo; PSQuery.next()) {
            PutField(offset + 13, rowS, PSQuery.fieldByName(QStringLiteral("N_DET")));
            PutField(offset + 14, rowS, PSQuery.fieldByName(QStringLiteral("Q_MET")));
            PutField(offset + 15, rowS, PSQuery.fieldByName(QStringLiteral("Q_GB")));
            NextRow(rowS);
        }
    }
    return std::max(rowP, rowS);
}

void TBridgeAutoListDataModule::FinishStructureRows(int firstRow, int lastRow)
{
    TBridge1907ListDataModule::FinishStructureRows(firstRow, lastRow);
    // One cell holds the text of all the defects, so it is stretched over the structure's rows,
    // and over at least one.
    ListSheet.GetCell(9, firstRow)->SetHeight(std::max(lastRow - firstRow, 1));
}

QString TBridgePedastListDataModule::KindTitle() const
{
    return QStringLiteral("Перечень пешеходных мостов");
}

QString TBridgePedastListDataModule::SectionText() const
{
    return QStringLiteral("Пешеходные  мосты");
}

QString TBridgePedastListDataModule::StatementLine() const
{
    return QStringLiteral("пешеходных мостов");
}

QStringList TBridgePedastListDataModule::SupportSql() const
{
    // The supports ("оп. ") and the stairs ("сх. ") of each bridge.
    QStringList sql = CorridorElementsSql("IPI0.I_PEOP", supportColumns(30), {},
                                          QStringLiteral("'оп. ' || CAST(E.N_DET AS VARCHAR(10))"));
    // A UNION takes a single ORDER BY, after its last SELECT, so the closing line of the first
    // statement is removed.
    sql.removeLast();
    // Both halves must give the same columns in the same order. The sort that ends the second half
    // now orders supports and stairs together, which keeps all rows of a bridge adjacent for
    // WriteElementRows().
    sql << QStringLiteral("UNION ALL")
        << CorridorElementsSql("IPI0.I_PESXK", supportColumns(50), {},
                               QStringLiteral("'сх. ' || CAST(E.N_DET AS VARCHAR(10))"));
    return sql;
}

QStringList TBridgePedastListDataModule::SpanSql() const
{
    return CorridorElementsSql("IPI0.I_PEPS", kSpanVolumes);
}

// ---- weak and defective structures of the railway ---------------------------------------

namespace {

std::vector<ListColumn> weakColumns(bool elements)
{
    // Either way the defects stand in column 10 and the elements begin at column 11, so both
    // layouts share the code that writes the reasons.
    std::vector<ListColumn> c = BridgeListColumns(true);
    c.push_back({"Дефекты", nullptr, 220});
    if (elements)
        c.insert(c.end(), {{"Наименование", "Элемент", 110},
                           {"Вес металла, т", "Элемент", 65},
                           {"Объем ж.б., куб. м", "Элемент", 65}});
    else
        c.insert(c.end(), {{"№", "Опоры", 35},
                           {"куб. м", "Опоры", 55},
                           {"Вес металла, т", "Опоры", 60},
                           {"№", "Пролетные строения", 35},
                           {"Вес металла, т", "Пролетные строения", 65},
                           {"Объем ж.б., куб. м", "Пролетные строения", 65}});
    return c;
}

const char* const kCurrentV = "V.DATE_ND <= :CURR_DATE AND V.DATE_KD > :CURR_DATE";

}  // namespace

TBridgeWeakedListDataModule::TBridgeWeakedListDataModule(const DocumentContext& context)
    : TBridgeAutoListDataModule(context)
{
}

TBridgeWeakedListDataModule::~TBridgeWeakedListDataModule() = default;

QString TBridgeWeakedListDataModule::KindTitle() const
{
    return QStringLiteral("Перечень слабых и дефектных мостов");
}

QString TBridgeWeakedListDataModule::SectionText() const
{
    return QStringLiteral("Дефектные мосты ");
}

QString TBridgeWeakedListDataModule::StatementLine() const
{
    return QStringLiteral("мостов, подлежащих ремонту, реконструкции или усилению с целью обеспечения по ним пропуска "
                          "подвижного состава") +
           QString::fromUtf8(kProgrammeEnd);
}

ListTemplate TBridgeWeakedListDataModule::SheetTemplate() const
{
    return corridorTemplate(TitleLine(), StatementLine(), SectionNumber(), SectionText(), weakColumns(false), 17);
}

// Limits the list to the structures recorded in the user's results table. The answer is right for
// the current railway only after ClassifyRailway() has run.
QString TBridgeWeakedListDataModule::RecordedCondition() const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 W WHERE W.I_ZUVO = I_ZUVO.I_ZUVO AND W.H_I_ZUVO = "
                          "I_ZUVO.H_I_ZUVO)")
        .arg(WeakResultsTableName(UserID, Engine().msSql));
}

QString TBridgeWeakedListDataModule::ReasonsColumn() const
{
    // MAX makes sure the subquery gives a single value, even if the table holds several rows for a
    // structure.
    return QStringLiteral("(SELECT MAX(W.REASONS_ALL) FROM %1 W WHERE W.I_ZUVO = I_ZUVO.I_ZUVO AND W.H_I_ZUVO = "
                          "I_ZUVO.H_I_ZUVO) AS REASONS_ALL")
        .arg(WeakResultsTableName(UserID, Engine().msSql));
}

QStringList TBridgeWeakedListDataModule::ListSql() const
{
    // DISTINCT: a structure on two corridors' sections is listed once per corridor.
    QStringList sql = CorridorListSql(ListKindTableOf(StructureTable()), RecordedCondition(), ReasonsColumn());
    // The statement is changed as text: its first line must contain "SELECT " with one space after
    // it, or DISTINCT is not added.
    sql.first().replace(QStringLiteral("SELECT "), QStringLiteral("SELECT DISTINCT "));
    return sql;
}

QStringList TBridgeWeakedListDataModule::SupportSql() const
{
    return CorridorElementsSql("IPI0.I_OP", supportColumns(30));
}

QStringList TBridgeWeakedListDataModule::SpanSql() const
{
    return CorridorElementsSql("IPI0.I_PS", kSpanVolumes);
}

// Narrows the defects to the structures of this list's kind that lie on a corridor. It is written
// for the alias Z, as weakDefectSql() requires.
QString TBridgeWeakedListDataModule::DefectStructures() const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 K WHERE K.I_ZUVO = Z.I_ZUVO AND K.H_I_ZUVO = Z.H_I_ZUVO) AND ")
               .arg(QLatin1String(StructureTable())) +
           kOnCorridor;
}

// Each call starts again from the structure's first row, so the defects may be asked for in any
// order. The search stops on the first row of the wanted defect, which is where
// DisplayDefectReason() has to start.
QString TBridgeWeakedListDataModule::DescribeDefect(int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef)
{
    if (!LocateStructure(DefectQuery, iZuvo))
        return QString();
    const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
    const Field& def = DefectQuery.fieldByName(QStringLiteral("I_DEF"));
    for (; !DefectQuery.eof() && id.asInteger() == iZuvo; DefectQuery.next())
        if (def.asInteger() == iDef.toInt())
            return DisplayDefectReason(iZuvo, hIZuvo, iDef.toInt());
    return QString();
}

void TBridgeWeakedListDataModule::ClassifyRailway()
{
    const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", Modifier}, {"DOR_KOD", dorKod_}};
    // The selection still holds the railway written before; without clearing it, that railway's
    // structures would be classified again with this one's.
    ClearSelection();
    // Takes the structure versions current at the document's date, under this user and modifier,
    // which keeps the selection apart from others in the same table.
    QString sql = QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT :USER_ID, "
                                 "I.I_ZUVO, I.H_I_ZUVO, :MODIFIER FROM IPI0.I_ZUVO I WHERE I.DOR_KOD = :DOR_KOD AND "
                                 "I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE");
    Execute(sql, p);
    // The reasons as these lists write them: a missing value said to be missing, a
    // defect described as the lists describe defects, the groups in their order.
    DefectQuery.close();
    // Opened before the classification and closed after it, because the callback below reads this
    // query while the classification runs.
    OpenForRailway(DefectQuery, weakDefectSql(DefectStructures()), true);
    WeakReasonStyle style;
    style.listOrder = true;
    style.missingValue = QStringLiteral("\"нет данных\"");
    // The callback uses this module's DefectQuery, so it is valid only during the call to
    // ClassifyWeakStructures().
    style.defectText = [this](int32_t iZuvo, const Variant& hIZuvo, const Variant& iDef) {
        return DescribeDefect(iZuvo, hIZuvo, iDef);
    };
    ClassifyWeakStructures(*this, style);
    DefectQuery.close();
    // The whole railway is classified; the list's own selection may be narrower.
    const QString condition = SelectionCondition();
    // The condition is written for the alias I. Rows without a structure version that meets it are
    // deleted: in the list of structures outside the corridors, one that has a row in I_ZUVO_PRI
    // fails the condition and leaves the selection. An empty condition keeps the whole railway.
    if (!condition.isEmpty())
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                               "NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE I.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND "
                               "I.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO AND ") +
                    condition + u')',
                {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
}

void TBridgeWeakedListDataModule::OpenQueries()
{
    // Everything is closed first because ClassifyRailway() rewrites the selection and the results
    // that these queries were opened over.
    ListQuery.close();
    OPQuery.close();
    PSQuery.close();
    DefectQuery.close();
    ClassifyRailway();
    // The call goes past TBridgeAutoListDataModule, whose version would open DefectQuery again.
    // That is not needed here: the reasons now come ready in REASONS_ALL.
    TBridge1907ListDataModule::OpenQueries();
}

int TBridgeWeakedListDataModule::WriteExtraColumns(int offset, int row, const Variant&, int)
{
    QString t = ListQuery.fieldByName(QStringLiteral("REASONS_ALL")).asString();
    if (t.startsWith(QStringLiteral("; ")))
        t = t.mid(2);
    // Groups without text leave empty separators behind. One pass may not be enough: ";;;" first
    // becomes ";;" and then ";", and "a;\r\n;b" becomes "a;b". Every pass shortens the text, so
    // the loop ends.
    while (t.contains(QStringLiteral(";;")) || t.contains(QStringLiteral("\r\n;"))) {
        t.replace(QStringLiteral(";;"), QStringLiteral(";"));
        t.remove(QStringLiteral("\r\n;"));
    }
    ListSheet.GetCell(10, row)->SetValue(Variant(t.trimmed()));
    return offset + 1;
}

void TBridgeWeakedListDataModule::FinishStructureRows(int firstRow, int lastRow)
{
    // Calls the first base directly: the version in between would also stretch column 9, which is
    // one of the structure's own columns in these lists.
    TBridge1907ListDataModule::FinishStructureRows(firstRow, lastRow);
    ListSheet.GetCell(10, firstRow)->SetHeight(std::max(lastRow - firstRow, 1));
}

QString TCulvertWeakedListDataModule::KindTitle() const
{
    return QStringLiteral("Перечень слабых и дефектных труб");
}

QString TCulvertWeakedListDataModule::SectionText() const
{
    return QStringLiteral("Дефектные трубы");
}

QString TCulvertWeakedListDataModule::StatementLine() const
{
    return QStringLiteral("труб, подлежащих ремонту, реконструкции или усилению с целью обеспечения по ним пропуска "
                          "подвижного состава") +
           QString::fromUtf8(kProgrammeEnd);
}

ListTemplate TCulvertWeakedListDataModule::SheetTemplate() const
{
    return corridorTemplate(TitleLine(), StatementLine(), SectionNumber(), SectionText(), weakColumns(true), 16);
}

QStringList TCulvertWeakedListDataModule::SupportSql() const
{
    return StructureTotalsSql();
}

// The inherited OpenQueries() opens a span query for every list, so this one needs a statement
// too, although its rows show totals and no separate spans.
QStringList TCulvertWeakedListDataModule::SpanSql() const
{
    return NoSpansSql();
}

int TCulvertWeakedListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    return WriteStructureTotalsRow(offset, row, iZuvo);
}

QString TZuvoWeakedListDataModule::KindTitle() const
{
    return QStringLiteral("Перечень слабых и дефектных ЗУВО");
}

QString TZuvoWeakedListDataModule::SectionText() const
{
    return QStringLiteral("Дефектные искусственные сооружения по дороге (не вошедшие в участки по Генсхеме)");
}

QString TZuvoWeakedListDataModule::StatementLine() const
{
    return QStringLiteral("дефектных и слабых искусственных сооружений, подлежащих ремонту, реконструкции или "
                          "усилению ");
}

// Written for the alias I, as the DELETE in ClassifyRailway() needs it. DefectStructures() below
// states the same rule for the alias Z, and the two have to change together; otherwise a listed
// structure could have reasons without their defect texts.
QString TZuvoWeakedListDataModule::SelectionCondition() const
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO_PRI P WHERE P.I_ZUVO = I.I_ZUVO AND P.H_I_ZUVO = "
                          "I.H_I_ZUVO)");
}

QString TZuvoWeakedListDataModule::DefectStructures() const
{
    return QStringLiteral("NOT ") + kOnCorridor;
}

QStringList TZuvoWeakedListDataModule::ListSql() const
{
    // Every kind of the selection (the railway's structures on no corridor) recorded in
    // the table, with their reasons last.
    QStringList inner = BridgeListSql();
    inner.removeLast();  // its ORDER BY
    // The inner list becomes the table L, and the join keeps only structures that have a recorded
    // result. The reasons come after L.*, so they do not shift the positions of the columns in
    // front of them.
    QStringList sql = {QStringLiteral("SELECT L.*, W.REASONS_ALL FROM (")};
    sql << inner;
    // The final sort names columns by position, so a column added to or moved in BridgeListSql()
    // changes what these numbers mean.
    sql << QStringLiteral(") L, ") + WeakResultsTableName(UserID, Engine().msSql) + QStringLiteral(" W")
        << QStringLiteral("WHERE W.I_ZUVO = L.I_ZUVO AND W.H_I_ZUVO = L.H_I_ZUVO")
        << QStringLiteral("ORDER BY 12, 11, 3, 4, 5, 1");
    return sql;
}

QStringList TZuvoWeakedListDataModule::SupportSql() const
{
    // Gives one row per element, with its materials summed. The sort begins with the structure,
    // which keeps its elements together for the loop in WriteElementRows().
    return {QStringLiteral("SELECT V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET, ") + MetalAndConcreteSums(),
            QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_V_MAT V"),
            QStringLiteral("WHERE V.I_ZUVO = IL.I_ZUVO AND V.H_I_ZUVO = IL.H_I_ZUVO AND ") + QLatin1String(kCurrentV),
            QStringLiteral("GROUP BY V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET"), QStringLiteral("ORDER BY 1, 2, 3, 4")};
}

void TZuvoWeakedListDataModule::OpenQueries()
{
    ListQuery.close();
    OPQuery.close();
    PSQuery.close();
    DefectQuery.close();
    // Has to run before the three statements below: they carry no railway code of their own and
    // rely on the selection and the results left by it.
    ClassifyRailway();
    OpenWith(ListQuery, ListSql());
    OpenIndexed(OPQuery, SupportSql());
    OpenIndexed(PSQuery, SpanSql());
}

int TZuvoWeakedListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    // The element types that get a row, with their names in the sheet.
    static const std::map<int, QString> kinds = {{10, QStringLiteral("сооружение")},
                                                 {20, QStringLiteral("пролетное строение")},
                                                 {30, QStringLiteral("опора")},
                                                 {40, QStringLiteral("мостовое полотно")},
                                                 {50, QStringLiteral("сход")}};
    int r = row;
    if (LocateStructure(OPQuery, iZuvo)) {
        const Field& id = OPQuery.fieldByName(QStringLiteral("I_ZUVO"));
        for (; !OPQuery.eof() && id.asInteger() == iZuvo; OPQuery.next()) {
            const int cDet = OPQuery.fieldByName(QStringLiteral("C_DET")).asInteger();
            const auto kind = kinds.find(cDet);
            // An element of another type is passed over without using up a sheet row, so no gap
            // appears in the list.
            if (kind == kinds.end())
                continue;
            QString name = kind->second;
            // Stairs are named without a number: type 20 with N_DET 3 gives "пролетное строение
            // №3", type 50 just "сход".
            if (cDet != 50)
                name += QStringLiteral(" №") + OPQuery.fieldByName(QStringLiteral("N_DET")).asString();
            // With the offset 1 returned by WriteExtraColumns() for an incoming 0, the name goes
            // to column 11 and the two volumes to columns 12 and 13, right after the defects.
            ListSheet.GetCell(offset + 10, r)->SetValue(Variant(name));
            PutField(offset + 11, r, OPQuery.fieldByName(QStringLiteral("Q_MET")));
            PutField(offset + 12, r, OPQuery.fieldByName(QStringLiteral("Q_GB")));
            NextRow(r);
        }
    }
    // The first free row, or the row passed in when the structure has no element to show.
    return r;
}
