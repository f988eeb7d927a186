/*
 * Defines the structure lists as data and registers them as the document family "lists". Small
 * helpers supply the column sets, SQL texts and conditions, and makeKinds combines them into one
 * table of ListKind entries, built once and kept for the program's life. Registration ties each
 * entry to its class name, and a document made under that name is a TBridgeListDataModule given
 * the entry. The row queries are functions called later with a table's name, while the support and
 * span texts are fixed when the table is built. The table must first be asked for after this
 * file's constants are initialised.
 */
#include "documents/lists/list_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/lists/bridge_list.h"
#include "documents/lists/list_sql.h"

#include <stdexcept>

namespace {

// ---- columns ----------------------------------------------------------------------------

// Columns 1 to 9 (without the kind column 1 to 8): number, section, kind, place, track,
// scheme, year and length.
std::vector<ListColumn> placeColumns(bool kindColumn)
{
    std::vector<ListColumn> c = {{"№ п/п", nullptr, 35},
                                 {"Участок", nullptr, 120},
                                 {"Тип сооружения", nullptr, 130},
                                 {"Км", nullptr, 40},
                                 {"Пк", nullptr, 30},
                                 {"№ пути", nullptr, 40},
                                 {"Схема", nullptr, 90},
                                 {"Год ввода в экспл.", nullptr, 55},
                                 {"Длина, м", nullptr, 55}};
    // The third column goes and those after it move one to the left: "Км" is column 4 with the
    // kind column and 3 without it. The short lists that show reasons therefore have them in
    // column 9 rather than 10.
    if (!kindColumn)
        c.erase(c.begin() + 2);
    return c;
}

// Takes the left operand by value, so the shared column constants are copied and not changed. The
// operands are joined from left to right, and the columns keep that order.
std::vector<ListColumn> operator+(std::vector<ListColumn> a, const std::vector<ListColumn>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<ListColumn> kPiersAndSpans = {{"№", "Опоры", 35},
                                                {"куб. м", "Опоры", 55},
                                                {"№", "Пролетные строения", 35},
                                                {"Вес металла, т", "Пролетные строения", 65},
                                                {"Объем ж.б., куб. м", "Пролетные строения", 65}};
const std::vector<ListColumn> kSupportsWithMetalAndSpans = {{"№", "Опоры", 35},
                                                            {"куб. м", "Опоры", 55},
                                                            {"Вес металла, т", "Опоры", 60},
                                                            {"№", "Пролетные строения", 35},
                                                            {"Вес металла, т", "Пролетные строения", 65},
                                                            {"Объем ж.б., куб. м", "Пролетные строения", 65}};
const std::vector<ListColumn> kElements = {
    {"Наименование", "Элемент", 110}, {"Вес металла, т", "Элемент", 65}, {"Объем ж.б., куб. м", "Элемент", 65}};

std::vector<ListColumn> defects(int width)
{
    return {{"Дефекты", nullptr, width}};
}

// ---- the structure queries ----------------------------------------------------------------

using RowsSql = std::function<QStringList(const QString& weakTable)>;

// The structures of the selection.
RowsSql selectionRows()
{
    // The table's name is ignored, as these lists read the whole selection; the parameter is there
    // to fit RowsSql.
    return [](const QString&) { return BridgeListSql(); };
}

// The structures of the selection recorded in the login's table of weak structures (of
// Table only, when given), with their reasons last.
RowsSql recordedRows(const char* table)
{
    // The text is put together when the function is called, since the weak table's name arrives
    // only then. The captured table is a bare pointer, so what it points to has to outlive the
    // entry, as the string literals passed by makeKinds do.
    return [table](const QString& weakTable) {
        QStringList inner = BridgeListSql();
        // Only one string is removed, so BridgeListSql has to keep its ORDER BY in a last string
        // of its own; otherwise a needed part would be lost or an ORDER BY left inside L.
        inner.removeLast();  // its ORDER BY
        // L.* comes first so that the ORDER BY numbers below still mean BridgeListSql's own
        // columns; REASONS_ALL is added behind them.
        QStringList sql = {QStringLiteral("SELECT L.*, W.REASONS_ALL FROM (")};
        sql << inner;
        sql << QStringLiteral(") L, ") + weakTable + QStringLiteral(" W")
            << QStringLiteral("WHERE W.I_ZUVO = L.I_ZUVO AND W.H_I_ZUVO = L.H_I_ZUVO");
        // With null every recorded row is kept. The selection's culvert list passes IPI0.I_TRUBA
        // and keeps the structures that have a current row there, from DATE_ND inclusive up to but
        // not including DATE_KD.
        if (table)
            sql << QStringLiteral("  AND EXISTS (SELECT 1 FROM %1 K WHERE K.I_ZUVO = L.I_ZUVO AND K.H_I_ZUVO = "
                                  "L.H_I_ZUVO AND K.DATE_ND <= :CURR_DATE AND K.DATE_KD > :CURR_DATE)")
                       .arg(QLatin1String(table));
        // section, UP_Q, kilometre, picket, metres
        sql << QStringLiteral("ORDER BY 12, 11, 3, 4, 5, 1");
        return sql;
    };
}

// The same rows as recordedRows(nullptr) from a working table of the selection's recorded
// structure versions with their reasons.
std::function<QStringList(const QString&)> rowsOfRecorded()
{
    return [](const QString& recorded) { return BridgeListSql(recorded, QStringLiteral("IL.REASONS_ALL")); };
}

// The structures of Table on the railway's corridors that meet Condition.
RowsSql corridorRows(const char* table, const QString& condition, const QString& extraColumns = {})
{
    // The strings are captured by value because the function is stored in the entry and runs long
    // after the temporaries made for this call are gone.
    return [table, condition, extraColumns](const QString&) {
        return CorridorListSql(ListKindTableOf(table), condition, extraColumns);
    };
}

// The structures of Table on the railway's corridors recorded in the login's table of
// weak structures, with their reasons. DISTINCT: a structure on two corridors' sections
// is listed once per corridor.
RowsSql recordedCorridorRows(const char* table)
{
    return [table](const QString& weakTable) {
        // An EXISTS test here and a MAX subquery below take the place of a join, so several
        // recorded rows for one version would neither repeat the structure nor give the subquery
        // more than one value.
        const QString recorded =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 W WHERE W.I_ZUVO = I_ZUVO.I_ZUVO AND W.H_I_ZUVO = "
                           "I_ZUVO.H_I_ZUVO)")
                .arg(weakTable);
        const QString reasons = QStringLiteral("(SELECT MAX(W.REASONS_ALL) FROM %1 W WHERE W.I_ZUVO = I_ZUVO.I_ZUVO "
                                               "AND W.H_I_ZUVO = I_ZUVO.H_I_ZUVO) AS REASONS_ALL")
                                    .arg(weakTable);
        QStringList sql = CorridorListSql(ListKindTableOf(table), recorded, reasons);
        // Changes each "SELECT " of the first string and no other, so CorridorListSql has to begin
        // its outer SELECT there. Were the reasons' subquery in the same string, it would become
        // SELECT DISTINCT MAX(...), which gives the same value.
        sql.first().replace(QStringLiteral("SELECT "), QStringLiteral("SELECT DISTINCT "));
        return sql;
    };
}

// The bridges that have a span (alias PS) meeting Condition.
QString spanExists(const QString& condition)
{
    // The condition is joined by AND without brackets of its own, so one that contains OR must
    // bring them. It has to name the spans PS, the alias used here; corridorSpans rewrites that
    // prefix when the same condition picks the spans to show.
    return QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_PS PS WHERE PS.I_ZUVO = I_ZUVO.I_ZUVO AND PS.H_I_ZUVO = "
                          "I_ZUVO.H_I_ZUVO AND PS.DATE_ND <= :CURR_DATE AND PS.DATE_KD > :CURR_DATE AND ") +
           condition + u')';
}

// The composite spans' reasons of a bridge, joined by blanks.
QString compositeSpanReasons()
{
    return CompositeSpanReasonsColumn(QStringLiteral("I_ZUVO")) + QStringLiteral(" AS REASON");
}

// Written on the alias Z, so it fits only a query that names the structure so. The whole text is
// one EXISTS, which lets an entry negate it by putting NOT in front.
const QString kOnCorridor =
    QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_ZUVO_PRI P WHERE P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO)");

// The structures (alias Z) of Table on a corridor.
QString onCorridorOf(const char* table)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 K WHERE K.I_ZUVO = Z.I_ZUVO AND K.H_I_ZUVO = Z.H_I_ZUVO) AND ")
               .arg(QLatin1String(table)) +
           kOnCorridor;
}

// ---- the element queries --------------------------------------------------------------------

// Supports (element kind C_DET) with their concrete volume and metal weight.
QString supportFigures(int cDet)
{
    // The text returned by MetalSum is edited to add code 110 to its list of 10, 120, 130 and 170.
    // The replacement looks for this exact wording: if MetalSum wrote the list differently, even
    // by a blank, nothing would be replaced and no error raised.
    return ConcreteSum("E", cDet) + QStringLiteral(" AS QUANT_GB, ") +
           QString(MetalSum("E", cDet))
               .replace(QStringLiteral("IN (10, 120, 130, 170)"), QStringLiteral("IN (10, 110, 120, 130, 170)")) +
           QStringLiteral(" AS QUANT_MET");
}

// The spans of the corridor bridges meeting Condition (alias PS).
QStringList corridorSpans(const char* table, const QString& condition = {})
{
    // The span query names its elements E, so a condition written for spanExists is converted:
    // PS.C_MT_PS = 170 becomes E.C_MT_PS = 170. The column's own ending _PS stays, having no dot
    // after it. The conversion works on a copy, and an empty condition stays empty.
    return CorridorSpanVolumesSql(table, QString(condition).replace(QStringLiteral("PS."), QStringLiteral("E.")));
}

// These lists show no piers.
QStringList noCorridorPiers()
{
    // Asks for support number -1, so the query keeps its usual columns and comes back empty as
    // long as no support bears that number.
    return CorridorElementsSql("IPI0.I_OP", ConcreteSum("E", 30) + QStringLiteral(" AS QUANT"),
                               QStringLiteral("E.N_DET = -1"));
}

// The supports ("оп. ") and the stairs ("сх. ") of each footbridge.
QStringList footbridgeSupports()
{
    // Supports are summed as element kind 30 and stairs as 50. Both halves take their figures from
    // supportFigures, so their columns match as UNION ALL requires. Support 3 is labelled "оп. 3"
    // and stair 3 "сх. 3", which keeps equal numbers apart.
    QStringList sql = CorridorElementsSql("IPI0.I_PEOP", supportFigures(30), {},
                                          QStringLiteral("'оп. ' || CAST(E.N_DET AS VARCHAR(10))"));
    // The string removed must be the ORDER BY: SQL allows one only after the whole union, where
    // that of the second half then sorts both.
    sql.removeLast();
    sql << QStringLiteral("UNION ALL")
        << CorridorElementsSql("IPI0.I_PESXK", supportFigures(50), {},
                               QStringLiteral("'сх. ' || CAST(E.N_DET AS VARCHAR(10))"));
    return sql;
}

// A structure's whole metal weight and concrete volume (Q_MET, Q_GB) per structure of the
// selection.
QStringList structureTotals()
{
    // The outer join keeps a structure that has no material records. The date test stands in the
    // ON clause for the same reason: in WHERE it would reject the joined row whose V columns are
    // null, and the structure would have no totals row.
    return {QStringLiteral("SELECT IL.I_ZUVO, IL.H_I_ZUVO, ") + MetalAndConcreteSums(),
            QStringLiteral("FROM TEMPO.IL_JULY IL LEFT OUTER JOIN IPI0.I_V_MAT V ON (V.I_ZUVO = IL.I_ZUVO AND "
                           "V.H_I_ZUVO = IL.H_I_ZUVO AND V.DATE_ND <= :CURR_DATE AND V.DATE_KD > :CURR_DATE)"),
            QStringLiteral("GROUP BY IL.I_ZUVO, IL.H_I_ZUVO"), QStringLiteral("ORDER BY 1, 2")};
}

QStringList noSpans()
{
    // Id 0 is used to match nothing, which relies on no structure having it. The kinds without
    // spans thus still supply a valid query.
    return {QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = 0")};
}

// One row per element (kind C_DET, number N_DET) of the material records of the
// selection: its metal and its concrete summed apart; Named: with the element kind's
// name of the dictionary (N_ELEM).
QStringList materialElements(bool named)
{
    QStringList sql = {QStringLiteral("SELECT V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET, ") + MetalAndConcreteSums()};
    // This part begins with a comma and must stand before FROM. N_ELEM comes after the sums, so
    // positions 1 to 4 in ORDER BY still mean id, version, element kind and number. MAX gives a
    // single name when several dictionary rows are current, and null when none is.
    if (named)
        sql << QStringLiteral(
            ",  (SELECT MAX(D.OBJECT_NAME) FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = 1413 AND D.OBJECT_KOD = "
            "V.C_DET AND D.DATE_ND <= :CURR_DATE AND D.DATE_KD > :CURR_DATE) AS N_ELEM");
    // Unlike structureTotals, this is an inner join: a structure without current material records
    // gives no row.
    sql << QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_V_MAT V")
        << QStringLiteral("WHERE V.I_ZUVO = IL.I_ZUVO AND V.H_I_ZUVO = IL.H_I_ZUVO AND V.DATE_ND <= :CURR_DATE AND "
                          "V.DATE_KD > :CURR_DATE")
        << QStringLiteral("GROUP BY V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET") << QStringLiteral("ORDER BY 1, 2, 3, 4");
    return sql;
}

// ---- the texts of the programme lists ---------------------------------------------------------

const QString kProgrammeEnd =
    QStringLiteral(" габарита \"Т\" и повышенных осевых нагрузок в соответствии с Генеральной схемой развития "
                   "железнодорожного транспорта на период до 2015 года");
// Starts with a comma because the entries put it straight after a noun, such as "мостов" or
// "труб". It reads kProgrammeEnd, which must stay above it, since constants of one file are
// initialised in the order they are written.
const QString kPassage = QStringLiteral(", подлежащих ремонту, реконструкции или усилению с целью обеспечения по ним "
                                        "пропуска подвижного состава") +
                         kProgrammeEnd;

// Each of these span conditions is used twice by its entry, in spanExists to choose the bridges
// and in corridorSpans to choose the spans shown, so that the two agree. Code 100 belongs here and
// 140 does not; a null code meets neither this condition nor the next.
const QString kSpansOf1907 = QStringLiteral("PS.C_R_NAGR >= 100 AND PS.C_R_NAGR <> 140");
// Takes the codes from 40 to below 100, except 70: 99 falls here and 100 under the condition
// above. No span meets both, but a bridge with spans of each sort meets both bridge tests.
const QString kSpansOfH7 = QStringLiteral("PS.C_R_NAGR < 100 AND PS.C_R_NAGR >= 40 AND PS.C_R_NAGR <> 70");
const QString kCompositeSpanCondition = QStringLiteral("PS.C_MT_PS = 170");
// Both codes must hold for one and the same span; a bridge that has them only on two different
// spans is not listed.
const QString kPrestressedSlabCondition = QStringLiteral("PS.C_MT_PS = 40 AND PS.C_NESK = 50");

// The entries use designated initialisers, so their fields must keep the order in which ListKind
// declares them, and a field left out takes its default. TBridgeListDataModule has to stay first,
// because BridgeListKind returns the front entry. A new entry needs a className of its own, as
// StructureListKind stops at the first match.
std::vector<ListKind> makeKinds()
{
    const QString bridgesHeading = QStringLiteral("Ведомость мостов, опор и пролетных строений");
    const QString overpasses = QStringLiteral("Ведомость а.д. путепроводов, опор и пролетных строений");
    const QString footbridges = QStringLiteral("Ведомость пеш. мостов, опор и пролетных строений");
    using E = ListElements;
    using R = ListReasons;
    const auto railways = ListScope::Railways;
    // The sum in .columns and the number in .reasonsColumn must agree. Nine place columns put the
    // reasons in column 10 and eight put them in 9; in the composite and prestressed lists they
    // follow nine place columns and five for piers and spans, hence 9 + 5 + 1 = 15. The last entry
    // states its "on no corridor" test twice, in .describedDefects on the alias Z and in
    // .keptClassified on the alias I, so a change to one belongs in the other.
    return {
        // ---- the selection's structures of one kind, their piers and spans
        {.className = "TBridgeListDataModule",
         .nameOrder = 26,
         .title = bridgesHeading,
         .heading = bridgesHeading,
         .columns = placeColumns(true) + kPiersAndSpans,
         .keep = {"IPI0.I_GDP"},
         .rows = selectionRows(),
         .rowsInWrittenJoinOrder = true,
         .supportSql = SupportVolumesSql("IPI0.I_OP"),
         .spanSql = SpanVolumesSql("IPI0.I_PS")},
        {.className = "TABridgeListDataModule",
         .nameOrder = 27,
         .title = overpasses,
         .heading = overpasses,
         .columns = placeColumns(false) + kPiersAndSpans,
         .kindColumn = false,
         .keep = {"IPI0.I_ADP"},
         .rows = selectionRows(),
         .rowsInWrittenJoinOrder = true,
         .supportSql = SupportVolumesSql("IPI0.I_ADOP"),
         .spanSql = SpanVolumesSql("IPI0.I_ADPS")},
        {.className = "TPBridgeListDataModule",
         .nameOrder = 28,
         .title = footbridges,
         .heading = footbridges,
         .columns = placeColumns(false) + kPiersAndSpans,
         .kindColumn = false,
         .keep = {"IPI0.I_PEM"},
         .rows = selectionRows(),
         .rowsInWrittenJoinOrder = true,
         .supportSql = SupportVolumesSql("IPI0.I_PEOP"),
         .spanSql = SpanVolumesSql("IPI0.I_PEPS")},

        // ---- the weak and defective structures of the selection
        {.className = "TDefBridgeListDataModule",
         .nameOrder = 29,
         .title = QStringLiteral("Ведомость дефектных мостов"),
         .heading = bridgesHeading,
         .columns = placeColumns(true) + defects(200) + kPiersAndSpans,
         .keep = {"IPI0.I_GDP"},
         .rows = recordedRows(nullptr),
         .supportSql = SupportVolumesSql("IPI0.I_OP"),
         .spanSql = SpanVolumesSql("IPI0.I_PS"),
         .reasons = R::SelectionClassified,
         .reasonsColumn = 10},
        {.className = "TDefCulvertListDataModule",
         .nameOrder = 30,
         .title = QStringLiteral("Ведомость дефектных труб"),
         .heading = bridgesHeading,
         .columns = placeColumns(true) + defects(200) + kElements,
         .columnCount = 14,
         .keep = {"IPI0.I_ZUVO", "G.C_ZUVO BETWEEN 110 AND 160"},  // the culverts' kind codes
         .rows = recordedRows("IPI0.I_TRUBA"),
         .elements = E::StructureTotals,
         .supportSql = structureTotals(),
         .spanSql = noSpans(),
         .reasons = R::SelectionClassified,
         .reasonsColumn = 10},
        {.className = "TDefZuvoListDataModule",
         .nameOrder = 31,
         .title = QStringLiteral("Перечень слабых и дефектных сооружений"),
         .heading = bridgesHeading,
         .columns = placeColumns(true) + defects(200) + kElements,
         .columnCount = 14,
         .rows = recordedRows(nullptr),
         .elements = E::NamedElements,
         .supportSql = materialElements(true),
         .spanSql = noSpans(),
         .reasons = R::SelectionClassified,
         .reasonsColumn = 10},

        // ---- the programme of the railways' priority corridors
        {.className = "TBridge1907ListDataModule",
         .nameOrder = 32,
         .title = QStringLiteral("Мосты с ПС 1907 г."),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("искусственных сооружений") + kPassage,
         .sectionNumber = 1,
         .sectionText = QStringLiteral("Мосты с пролетными строениями расчетных норм до 1907 г. включительно"),
         .columns = placeColumns(true) + kPiersAndSpans,
         .rows = corridorRows("IPI0.I_GDP", spanExists(kSpansOf1907)),
         .supportSql = noCorridorPiers(),
         .spanSql = corridorSpans("IPI0.I_PS", kSpansOf1907)},
        {.className = "TBridgeH7ListDataModule",
         .nameOrder = 33,
         .title = QStringLiteral("Мосты с ПС под Н7 и ниже"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень "),
         .statementLine = QStringLiteral("искусственных сооружений") + kPassage,
         .sectionNumber = 2,
         .sectionText = QStringLiteral("Мосты с пролетными строениями расчетных норм Н7 и ниже"),
         .columns = placeColumns(true) + kPiersAndSpans,
         .rows = corridorRows("IPI0.I_GDP", spanExists(kSpansOfH7)),
         .supportSql = noCorridorPiers(),
         .spanSql = corridorSpans("IPI0.I_PS", kSpansOfH7)},
        {.className = "TBridgeCMListDataModule",
         .nameOrder = 34,
         .title = QStringLiteral("Мосты со сталежелезобетонными ПС"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("сталежелезобетонных пролетных строений мостов, подлежащих ремонту, "
                                         "реконструкции или усилению с целью ликвидации дефектности "),
         .sectionNumber = 3,
         .sectionText = QStringLiteral("Мосты со сталежелезобетонными  пролетными строениями "),
         .columns =
             placeColumns(true) + kPiersAndSpans + std::vector<ListColumn>{{"Причина дефектности", nullptr, 160}},
         .columnCount = 16,
         .rows = corridorRows("IPI0.I_GDP", spanExists(kCompositeSpanCondition), compositeSpanReasons()),
         .supportSql = noCorridorPiers(),
         .spanSql = corridorSpans("IPI0.I_PS", kCompositeSpanCondition),
         .reasons = R::CompositeSpanReasons,
         .reasonsColumn = 15},
        {.className = "TBridgePSCListDataModule",
         .nameOrder = 35,
         .title = QStringLiteral("Мосты со преднапряженными плитными ПС"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("плитных  пролетных строений мостов из преднапряженного бетона, подлежащих "
                                         "ремонту, реконструкции или усилению с целью ликвидации дефектности "),
         .sectionNumber = 4,
         .sectionText = QStringLiteral("Мосты с преднапряженными   плитными пролетными строениями "),
         .columns =
             placeColumns(true) + kPiersAndSpans + std::vector<ListColumn>{{"Причина дефектности", nullptr, 160}},
         .columnCount = 16,
         .rows = corridorRows("IPI0.I_GDP", spanExists(kPrestressedSlabCondition), compositeSpanReasons()),
         .supportSql = noCorridorPiers(),
         .spanSql = corridorSpans("IPI0.I_PS", kPrestressedSlabCondition),
         .reasons = R::CompositeSpanReasons,
         .reasonsColumn = 15},
        {.className = "TBridgeAutoListDataModule",
         .nameOrder = 36,
         .title = QStringLiteral("Перечень а.д. путепроводов на балансе дороги"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("автодорожных путепроводов,  находящихся на балансе дороги"),
         .sectionNumber = 6,
         .sectionText = QStringLiteral("Автодорожные  путепроводы (все, находящиеся на балансе дороги)"),
         .columns = placeColumns(false) + defects(220) + kSupportsWithMetalAndSpans,
         .kindColumn = false,
         .rows = corridorRows("IPI0.I_ADP", QStringLiteral("I_ZUVO.OWNER = 1")),
         .elements = E::SupportsWithMetalAndSpans,
         .supportSql = CorridorElementsSql("IPI0.I_ADOP", supportFigures(30)),
         .spanSql = corridorSpans("IPI0.I_ADPS"),
         .reasons = R::CurrentDefects,
         .reasonsColumn = 9},
        {.className = "TBridgePedastListDataModule",
         .nameOrder = 37,
         .title = QStringLiteral("Перечень пешеходных мостов"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("пешеходных мостов"),
         .sectionNumber = 7,
         .sectionText = QStringLiteral("Пешеходные  мосты"),
         .columns = placeColumns(false) + defects(220) + kSupportsWithMetalAndSpans,
         .kindColumn = false,
         .rows = corridorRows("IPI0.I_PEM", QStringLiteral("I_ZUVO.OWNER = 1")),
         .elements = E::SupportsWithMetalAndSpans,
         .supportSql = footbridgeSupports(),
         .spanSql = corridorSpans("IPI0.I_PEPS"),
         .reasons = R::CurrentDefects,
         .reasonsColumn = 9},

        // ---- the weak and defective structures of the railways: each build classifies
        // every current structure of the railway into the login's table of weak
        // structures, which stays in place for the other documents that read it
        {.className = "TBridgeWeakedListDataModule",
         .nameOrder = 38,
         .title = QStringLiteral("Перечень слабых и дефектных мостов"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("мостов") + kPassage,
         .sectionNumber = 5,
         .sectionText = QStringLiteral("Дефектные мосты "),
         .columns = placeColumns(true) + defects(220) + kSupportsWithMetalAndSpans,
         .rows = recordedCorridorRows("IPI0.I_GDP"),
         .describedDefects = onCorridorOf("IPI0.I_GDP"),
         .elements = E::SupportsWithMetalAndSpans,
         .supportSql = CorridorElementsSql("IPI0.I_OP", supportFigures(30)),
         .spanSql = corridorSpans("IPI0.I_PS"),
         .reasons = R::RailwayClassified,
         .reasonsColumn = 10},
        {.className = "TCulvertWeakedListDataModule",
         .nameOrder = 39,
         .title = QStringLiteral("Перечень слабых и дефектных труб"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("труб") + kPassage,
         .sectionNumber = 8,
         .sectionText = QStringLiteral("Дефектные трубы"),
         .columns = placeColumns(true) + defects(220) + kElements,
         .rows = recordedCorridorRows("IPI0.I_TRUBA"),
         .describedDefects = onCorridorOf("IPI0.I_TRUBA"),
         .elements = E::StructureTotals,
         .supportSql = structureTotals(),
         .spanSql = noSpans(),
         .reasons = R::RailwayClassified,
         .reasonsColumn = 10},
        // Every other structure of the railway: those on no corridor, of every kind.
        {.className = "TZuvoWeakedListDataModule",
         .nameOrder = 40,
         .title = QStringLiteral("Перечень слабых и дефектных ЗУВО"),
         .scope = railways,
         .titleLine = QStringLiteral("Перечень"),
         .statementLine = QStringLiteral("дефектных и слабых искусственных сооружений, подлежащих ремонту, "
                                         "реконструкции или усилению "),
         .sectionNumber = 9,
         .sectionText =
             QStringLiteral("Дефектные искусственные сооружения по дороге (не вошедшие в участки по Генсхеме)"),
         .columns = placeColumns(true) + defects(220) + kElements,
         .corridorHeadings = false,
         .rows = recordedRows(nullptr),
         .recordedRows = rowsOfRecorded(),
         .describedDefects = QStringLiteral("NOT ") + kOnCorridor,
         .keptClassified = QStringLiteral("NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO_PRI P WHERE P.I_ZUVO = I.I_ZUVO AND "
                                          "P.H_I_ZUVO = I.H_I_ZUVO)"),
         .elements = E::ElementKinds,
         .supportSql = materialElements(false),
         .spanSql = noSpans(),
         .reasons = R::RailwayClassified,
         .reasonsColumn = 10},
    };
}

}  // namespace

const std::vector<ListKind>& StructureListKinds()
{
    // Built on the first call, with initialisation that the language makes thread-safe, and kept
    // until the program ends. The vector is const, so its entries do not move, and references to
    // them stay valid.
    static const std::vector<ListKind> kinds = makeKinds();
    return kinds;
}

const ListKind& StructureListKind(const QString& className)
{
    // Class names are compared exactly, upper and lower case included. An unknown name ends in an
    // exception, so a caller never receives a default entry by mistake.
    for (const ListKind& kind : StructureListKinds())
        if (QLatin1String(kind.className) == className)
            return kind;
    throw std::invalid_argument("no structure list kind " + className.toStdString());
}

const ListKind& BridgeListKind()
{
    return StructureListKinds().front();
}

void RegisterListKinds(DocumentKindRegistry& kinds)
{
    // The plain list is added by hand, as it has a module class of its own and no ListKind entry.
    // The others come from the loop below and take their orders, 26 to 40, from nameOrder.
    std::vector<DocumentKind> lists = {DocumentKind("TListDataModule")
                                           .named(NameEquals(1, "Перечень"))
                                           .placed(0, "Перечень")
                                           .costing(5)
                                           .madeBy(MakerOf<TListDataModule>())};
    for (const ListKind& kind : StructureListKinds()) {
        const QByteArray title = kind.title.toUtf8();
        // The capture refers to the entry in the static table, not to the loop variable, so it
        // stays valid after the loop. If StructureListKinds returned a copy, the reference would
        // dangle.
        lists.push_back(DocumentKind(kind.className)
                            .named(NameEquals(kind.nameOrder, title.constData()))
                            .madeBy([&kind](const DocumentContext& context,
                                            const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                                // One module class serves all the kinds of the table: the entry
                                // passed here decides what is built, and the request is not used.
                                return std::make_unique<TBridgeListDataModule>(context, kind);
                            }));
    }
    kinds.addFamily(QStringLiteral("lists"), lists);
}
