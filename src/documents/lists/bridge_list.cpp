#include "documents/lists/bridge_list.h"

#include "documents/common/doc_sheets.h"
#include "documents/lists/list_sql.h"
#include "documents/texts.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/weak_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kNoBreakGap = QString(5, QChar(0x00A0)) + u' ';

// The statement's three title lines of a railway list over its columns, then the headers.
ListTemplate railwayTemplate(const ListKind& kind, int colCount)
{
    ListTemplate t;
    t.colCount = colCount;
    t.headerRow = 3;
    t.columns = kind.columns;
    const int span = int(t.columns.size());
    t.titles = {
        {1, 0, kind.titleLine, span, 14, true, haCenter},
        {1, 1, kind.statementLine, span, 11, true, haCenter},
        // Column 11 of this row names the railway.
        {1, 2, QString::number(kind.sectionNumber) + u'.' + kNoBreakGap + kind.sectionText, 9, 11, true, haLeft}};
    return t;
}

}  // namespace

TBridgeListDataModule::TBridgeListDataModule(const DocumentContext& context)
    : TBridgeListDataModule(context, BridgeListKind())
{
}

TBridgeListDataModule::TBridgeListDataModule(const DocumentContext& context, const ListKind& kind)
    : TListDataModule(context),
      OPQuery(Database()),
      PSQuery(Database()),
      DefectQuery(Database()),
      DorQuery(Database()),
      kind_(kind)
{
    TemplateSheet.Name = QStringLiteral("TemplateSheet");
    HookQuery(OPQuery);
    HookQuery(PSQuery);
    HookQuery(DefectQuery);
    HookQuery(DorQuery);
}

TBridgeListDataModule::~TBridgeListDataModule() = default;

QString TBridgeListDataModule::GetTitle() const
{
    return kind_.scope == ListScope::Railways ? QString::number(dorKod_) + u' ' + kind_.title : kind_.title;
}

QString TBridgeListDataModule::weakTable() const
{
    return WeakResultsTableName(UserID, Engine().msSql);
}

ListTemplate TBridgeListDataModule::sheetTemplate() const
{
    // Client columns up to the last framed one, and at least 16.
    const int colCount = std::max(16, GetColumnCount() + 1);
    if (kind_.scope == ListScope::Railways)
        return railwayTemplate(kind_, colCount);
    ListTemplate t;
    t.colCount = colCount;
    t.headerRow = 3;
    t.columns = kind_.columns;
    t.titles = {{1, 1, kind_.heading, int(t.columns.size()), 12, true, haCenter},
                {5, 2, QStringLiteral("на"), 1, 10, false, haLeft}};
    return t;
}

// ---- the build --------------------------------------------------------------------------

bool TBridgeListDataModule::BeginBuild(const Variant& params)
{
    if (kind_.scope == ListScope::Selection) {
        if (params.isClear())
            return false;
        BuildListTemplate(ListSheet, sheetTemplate());
        lastSection_.clear();
        return true;
    }
    BuildListTemplate(TemplateSheet, sheetTemplate());
    TemplateSheet.SetSize(1, 1, 40);
    TemplateSheet.GetCell(1, 1)->SetWrapMode(wmWrapWords);
    corridors_.clear();
    {
        Query c(Database());
        c.setSql(QStringLiteral("SELECT DOR_KOD, PRI_TRACK, NAME, ROUTE FROM IPI0.S_PRI_TRACK"));
        HookQuery(c);
        c.open();
        for (c.first(); !c.eof(); c.next())
            corridors_[c.field(0).asInteger()][c.field(1).asInteger()] = {c.field(2).asString(), c.field(3).asString()};
    }
    // Without corridors no railway has a programme: say so rather than answer no sheet.
    if (corridors_.empty())
        throw Exception(textOf(DocText::NoCorridors).arg(kind_.title));
    return true;
}

bool TBridgeListDataModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    if (kind_.scope == ListScope::Selection) {
        buildSheet(params, docData);
        return true;
    }
    DorQuery.close();
    DorQuery.setSql(RailwaysWithStructuresSql());
    DorQuery.open();
    SetProgress(5);
    const int count = DorQuery.recordCount();
    for (DorQuery.first(); !DorQuery.eof(); DorQuery.next()) {
        // Only the railways that have priority corridors have a programme.
        if (!corridors_.count(DorQuery.field(0).asInteger()))
            continue;
        CopySheet(TemplateSheet, ListSheet);
        haveKey_ = false;
        corridorKey_ = 0;
        corridorHeading_.clear();
        lastSection_.clear();
        dorKod_ = DorQuery.field(0).asInteger();
        dorName_ = DorQuery.field(1).asString();
        buildSheet(Variant(1), docData);
        if (count > 0)
            SetProgress(5 + int(Round(95.0 * DorQuery.recNo() / count)));
    }
    return true;
}

void TBridgeListDataModule::FinishBuild(TDocRecordSet&, bool)
{
    if (kind_.scope == ListScope::Selection)
        return;
    DorQuery.close();
}

void TBridgeListDataModule::buildSheet(const Variant& params, TDocRecordSet& docData)
{
    {
        // Whatever happens, the query is closed and the selection removed.
        const auto cleanUp = qScopeGuard([this] {
            ListQuery.close();
            ClearSelection();
        });
        prepareSelection(params);
        openQueries();
        const int off = kind_.kindColumn ? 0 : -1;
        const int high = SelectionHighBound(params);
        int row = 6;
        int n = 1;
        const Field& upName = ListQuery.fieldByName(QStringLiteral("UP_NAME"));
        const Field& iZuvo = ListQuery.fieldByName(QStringLiteral("I_ZUVO"));
        const Field* zuvo = kind_.kindColumn ? &ListQuery.fieldByName(QStringLiteral("ZUVO")) : nullptr;
        const Field* place[6];
        int k = 0;
        for (const char* name : {"KM", "PKT", "PUT", "CHEMA", "DAT_EXP", "DLINA_P"})
            place[k++] = &ListQuery.fieldByName(QString::fromLatin1(name));
        for (ListQuery.first(); !ListQuery.eof();) {
            writeGroupHeading(row);
            ListSheet.GetCell(1, row)->SetValue(Variant(QString::number(n) + u' '));
            if (upName.asString() != lastSection_) {
                lastSection_ = upName.asString();
                ListSheet.GetCell(2, row)->SetValue(Variant(lastSection_));
            }
            if (zuvo)
                ListSheet.GetCell(3, row)->SetValue(Variant(u' ' + zuvo->asString()));
            for (int c = 0; c < 6; ++c)
                putField(4 + off + c, row, *place[c]);
            const int id = iZuvo.asInteger();
            const int o = writeReasons(off, row, id);
            const int first = row;
            row = writeElementRows(o, row, id);
            finishStructureRows(first, row);
            ListQuery.next();
            ListSheet.SetSize(row, 1, -1);
            if (first == row)
                nextRow(row);
            ++n;
            if (kind_.scope == ListScope::Selection && high > 0)
                SetProgress(45 + int(Round(55.0 * n / high)));
        }
        fitRowHeights(6);
        ListSheet.SetCount(1, ListSheet.RowCount() + 1);
    }
    AppendSheetRecord(docData, GetTitle(), ListSheet);
}

void TBridgeListDataModule::progress(int percent)
{
    if (kind_.scope == ListScope::Selection)
        SetProgress(percent);
}

void TBridgeListDataModule::prepareSelection(const Variant& params)
{
    if (kind_.scope != ListScope::Selection)
        return;
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
}

void TBridgeListDataModule::removeForeignStructures()
{
    if (kind_.scope != ListScope::Selection || !kind_.keep.table)
        return;
    // NOT EXISTS, not a count of the kind rows: PostgreSQL reads the kind table once for
    // the whole selection (an anti join) instead of counting each selected structure's rows.
    QString foreign =
        QStringLiteral("USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND NOT EXISTS (SELECT 1 FROM %1 G "
                       "WHERE G.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND G.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO")
            .arg(QLatin1String(kind_.keep.table));
    if (kind_.keep.condition)
        foreign += QStringLiteral(" AND ") + QLatin1String(kind_.keep.condition);
    foreign += QStringLiteral(")");
    // Removed without counting them first: the count read the selection as the removal does.
    Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE ") + foreign,
            {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
}

void TBridgeListDataModule::open(Query& query, QStringList sql, bool indexed)
{
    SqlParams params;
    if (kind_.scope == ListScope::Railways)
        params.push_back({"DOR_KOD", dorKod_});
    OpenWith(query, std::move(sql), params);
    if (!indexed)
        return;
    std::unordered_map<int, int>& first = firstRows_[&query];
    first.clear();
    const int col = query.fieldByName(QStringLiteral("I_ZUVO")).index();
    int n = 1;
    for (query.first(); !query.eof(); query.next(), ++n)
        first.emplace(query.field(col).asInteger(), n);
    query.first();
}

bool TBridgeListDataModule::locateStructure(Query& query, int iZuvo)
{
    const auto& first = firstRows_[&query];
    const auto found = first.find(iZuvo);
    if (found == first.end())
        return false;
    query.setRecNo(found->second);
    return true;
}

void TBridgeListDataModule::openQueries()
{
    for (Query* q : {&ListQuery, &OPQuery, &PSQuery, &DefectQuery})
        q->close();
    removeForeignStructures();
    if (kind_.reasons == ListReasons::SelectionClassified)
        ClassifyWeakStructures(*this);
    else if (kind_.reasons == ListReasons::RailwayClassified)
        classifyRailway();
    else if (kind_.reasons == ListReasons::CurrentDefects)
        InWrittenJoinOrder([&] {
            open(DefectQuery, CurrentDefectsSql(), true);
            return true;
        });
    openStructures();
    progress(25);
    open(OPQuery, kind_.supportSql, true);
    progress(35);
    open(PSQuery, kind_.spanSql, true);
    progress(45);
}

void TBridgeListDataModule::openStructures()
{
    if (!kind_.recordedRows || Database().engine() != DbEngine::PostgreSQL) {
        if (!kind_.rowsInWrittenJoinOrder) {
            open(ListQuery, kind_.rows(weakTable()), false);
            return;
        }
        // The selection is analyzed when written, before the structures of other kinds
        // leave it: PostgreSQL, told of 10,000 selected structures where 400 overpasses
        // are left, reads the nine kinds on parallel workers, whose start takes most of
        // the statement, and spends more on ordering each kind's seven tables than on
        // reading them. Merge joins are not planned either: for the nine kinds' union
        // the planner weighs one at every join and runs none (planning 17-18 ms against
        // 20-21 ms a build, the same plan). The sections are joined once to the kinds'
        // union there (the same rows): the 27 outer joins of the nine kinds took most of
        // the planning, and running them for each kind most of the run.
        const QStringList rows =
            Database().engine() == DbEngine::PostgreSQL ? BridgeListSectionsLastSql() : kind_.rows(weakTable());
        InWrittenJoinOrder([&] {
            return WithoutParallelWorkers([&] {
                return WithPlannerSetting("enable_mergejoin", "off", [&] {
                    open(ListQuery, rows, false);
                    return true;
                });
            });
        });
        return;
    }
    // PostgreSQL takes the freshly written selection for a row or so and plans the join of
    // the nine kinds' union with the table of results for it: each kind then looks up
    // every selected structure's version, section and place before its kind table, and
    // the recorded ones are picked out last (about 100 ms for a railway of 2,300
    // structures, 400 of them recorded). A restriction to the table of results in each
    // kind costs more to plan than it saves. Read from the recorded versions alone (a
    // table it has no statistics of, estimated by its size), each kind starts from them.
    const QString recorded = QStringLiteral("SESSION.I_WEAKED_L");
    Execute(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE ") + recorded +
            QStringLiteral(" (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, REASONS_ALL "
                           "VARCHAR(3200)) ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE"));
    const auto drop = qScopeGuard([&] {
        try {
            ExecuteAlways(QStringLiteral("DROP TABLE ") + recorded);
        } catch (const std::exception& e) {
            qCWarning(lcDocuments) << "the working table of recorded structures is not dropped:" << e.what();
        }
    });
    // A row for each recorded row of a selected version, as the join of the two gives for
    // a selection that lists each version once.
    QStringList fill = {QStringLiteral("INSERT INTO ") + recorded +
                            QStringLiteral(" (I_ZUVO, H_I_ZUVO, REASONS_ALL) SELECT W.I_ZUVO, W.H_I_ZUVO, "
                                           "W.REASONS_ALL FROM ") +
                            weakTable() + QStringLiteral(" W"),
                        QStringLiteral("WHERE EXISTS (SELECT 1 FROM TEMPO.IL_JULY IL WHERE IL.I_ZUVO = W.I_ZUVO AND "
                                       "IL.H_I_ZUVO = W.H_I_ZUVO)")};
    PrepareSql(fill);
    Execute(fill.join(u'\n'));
    open(ListQuery, kind_.recordedRows(recorded), false);
}

// ---- the rows of a structure --------------------------------------------------------------

void TBridgeListDataModule::putField(int col, int row, const Field& field)
{
    ListSheet.GetCell(col, row)->SetValue(field.value());
}

void TBridgeListDataModule::writeGroupHeading(int& row)
{
    if (kind_.scope != ListScope::Railways || !kind_.corridorHeadings)
        return;
    const int key = ListQuery.fieldByName(QStringLiteral("PRI_TRACK")).asInteger();
    if (haveKey_ && key == corridorKey_)
        return;
    lastSection_.clear();
    const auto& railway = corridors_[dorKod_];
    const auto found = railway.find(key);
    const Corridor corridor = found == railway.end() ? Corridor() : found->second;
    const int start = row;
    nextRow(row);
    int routeRow = start;
    if (corridor.heading != corridorHeading_ || !haveKey_) {
        nextRow(row);
        TXLCell* h = PutText(ListSheet, 1, start, corridor.heading, GetColumnCount(), haLeft, 13, true);
        h->SetIndent(2);
        corridorHeading_ = corridor.heading;
        routeRow = start + 1;
    }
    TXLCell* r = PutText(ListSheet, 1, routeRow, corridor.route, GetColumnCount(), haLeft, 11, true);
    r->SetIndent(3);
    corridorKey_ = key;
    haveKey_ = true;
}

int TBridgeListDataModule::writeReasons(int offset, int row, int iZuvo)
{
    const int col = kind_.reasonsColumn;
    switch (kind_.reasons) {
    case ListReasons::None: return offset;
    case ListReasons::CompositeSpanReasons: putField(col, row, ListQuery.fieldByName(QStringLiteral("REASON"))); break;
    case ListReasons::SelectionClassified: {
        const Field& reasons = ListQuery.fieldByName(QStringLiteral("REASONS_ALL"));
        if (!reasons.isNull())
            ListSheet.GetCell(col, row)->SetValue(Variant(reasons.asString()));
        break;
    }
    case ListReasons::RailwayClassified: {
        QString t = ListQuery.fieldByName(QStringLiteral("REASONS_ALL")).asString();
        if (t.startsWith(QStringLiteral("; ")))
            t = t.mid(2);
        while (t.contains(QStringLiteral(";;")) || t.contains(QStringLiteral("\r\n;"))) {
            t.replace(QStringLiteral(";;"), QStringLiteral(";"));
            t.remove(QStringLiteral("\r\n;"));
        }
        ListSheet.GetCell(col, row)->SetValue(Variant(t.trimmed()));
        break;
    }
    case ListReasons::CurrentDefects:
        if (locateStructure(DefectQuery, iZuvo)) {
            QString all;
            const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
            const Field& def = DefectQuery.fieldByName(QStringLiteral("I_DEF"));
            while (!DefectQuery.eof() && id.asInteger() == iZuvo)
                all += displayDefectReason(iZuvo, def.asInteger());
            ListSheet.GetCell(col, row)->SetValue(Variant(all.trimmed()));
        }
        break;
    }
    return col == 10 + offset ? offset + 1 : offset;
}

int TBridgeListDataModule::writeRowsOf(Query& query, int iZuvo, int row, int col,
                                       std::initializer_list<const char*> fields)
{
    if (!locateStructure(query, iZuvo))
        return row;
    const Field* f[4] = {};  // at most four columns an element row
    Q_ASSERT(fields.size() <= 4);
    int count = 0;
    for (const char* name : fields)
        f[count++] = &query.fieldByName(QString::fromLatin1(name));
    const Field& id = query.fieldByName(QStringLiteral("I_ZUVO"));
    for (; !query.eof() && id.asInteger() == iZuvo; query.next()) {
        for (int i = 0; i < count; ++i)
            putField(col + i, row, *f[i]);
        nextRow(row);
    }
    return row;
}

int TBridgeListDataModule::writeMaterialElements(int offset, int row, int iZuvo)
{
    static const std::map<int, QString> kinds = {{10, QStringLiteral("сооружение")},
                                                 {20, QStringLiteral("пролетное строение")},
                                                 {30, QStringLiteral("опора")},
                                                 {40, QStringLiteral("мостовое полотно")},
                                                 {50, QStringLiteral("сход")}};
    if (!locateStructure(OPQuery, iZuvo))
        return row;
    const bool byKind = kind_.elements == ListElements::ElementKinds;
    const Field& id = OPQuery.fieldByName(QStringLiteral("I_ZUVO"));
    const Field& nDet = OPQuery.fieldByName(QStringLiteral("N_DET"));
    const Field& cDet = OPQuery.fieldByName(QStringLiteral("C_DET"));
    const Field* nElem = byKind ? nullptr : &OPQuery.fieldByName(QStringLiteral("N_ELEM"));
    for (; !OPQuery.eof() && id.asInteger() == iZuvo; OPQuery.next()) {
        QString name;
        if (byKind) {
            const auto kind = kinds.find(cDet.asInteger());
            if (kind == kinds.end())
                continue;
            name = kind->second;
            if (cDet.asInteger() != 50)
                name += QStringLiteral(" №") + nDet.asString();
        } else {
            name = nElem->asString();
            if (name != QStringLiteral("сход"))
                name += QStringLiteral(" №") + nDet.asString();
        }
        ListSheet.GetCell(offset + 10, row)->SetValue(Variant(name));
        putField(offset + 11, row, OPQuery.fieldByName(QStringLiteral("Q_MET")));
        putField(offset + 12, row, OPQuery.fieldByName(QStringLiteral("Q_GB")));
        nextRow(row);
    }
    return row;
}

int TBridgeListDataModule::writeElementRows(int offset, int row, int iZuvo)
{
    switch (kind_.elements) {
    case ListElements::PiersAndSpans:
        return std::max(writeRowsOf(OPQuery, iZuvo, row, offset + 10, {"N_DET", "QUANT"}),
                        writeRowsOf(PSQuery, iZuvo, row, offset + 12, {"N_DET", "Q_MET", "Q_GB"}));
    case ListElements::SupportsWithMetalAndSpans:
        return std::max(writeRowsOf(OPQuery, iZuvo, row, offset + 10, {"N_DET", "QUANT_GB", "QUANT_MET"}),
                        writeRowsOf(PSQuery, iZuvo, row, offset + 13, {"N_DET", "Q_MET", "Q_GB"}));
    case ListElements::StructureTotals:
        if (locateStructure(OPQuery, iZuvo)) {
            ListSheet.GetCell(offset + 10, row)->SetValue(Variant(QStringLiteral("сооружение")));
            putField(offset + 11, row, OPQuery.fieldByName(QStringLiteral("Q_MET")));
            putField(offset + 12, row, OPQuery.fieldByName(QStringLiteral("Q_GB")));
            nextRow(row);
        }
        return row;
    case ListElements::NamedElements:
    case ListElements::ElementKinds: return writeMaterialElements(offset, row, iZuvo);
    }
    return row;
}

void TBridgeListDataModule::finishStructureRows(int firstRow, int lastRow)
{
    if (kind_.scope == ListScope::Railways)
        ListSheet.GetCell(11, 2)->SetValue(Variant(QStringLiteral("Дорога: ") + dorName_));
    if (kind_.reasons != ListReasons::None)
        ListSheet.GetCell(kind_.reasonsColumn, firstRow)->SetHeight(std::max(lastRow - firstRow, 1));
}

void TBridgeListDataModule::formatRow(int row)
{
    FrameRowAsAbove(ListSheet, row, GetColumnCount(), AsAbove{});
}

void TBridgeListDataModule::nextRow(int& row)
{
    ++row;
    if (row == ListSheet.RowCount() && !ListQuery.eof()) {
        ListSheet.SetCount(1, row + 1);
        formatRow(row);
    }
}

void TBridgeListDataModule::fitRowHeights(int fromRow)
{
    int skip = 0;
    for (int row = fromRow; row < ListSheet.RowCount(); ++row) {
        if (skip >= 1) {
            --skip;
            continue;
        }
        for (int col = 1; col <= GetColumnCount(); ++col) {
            TXLCell* cell = ListSheet.FindCell(col, row);
            if (!cell)
                continue;
            const int need = CalcCellTextHeight(*cell, cell->GetDisplayText());
            if (GetCellSpanHeight(ListSheet, col, row) < need) {
                const TXLRect r = cell->GetSheetRect();
                const int spanned = std::max(1, r.Bottom - r.Top);
                skip = spanned - 1;
                for (int i = r.Top; i < r.Bottom; ++i)
                    ListSheet.SetSize(i, 1, need / spanned);
            }
        }
    }
}

void TBridgeListDataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 5, 1, kLandscape);
    AddColumnBreaks(ListSheet);
    StorePageSetup(docData, true, false);
}

// ---- defects and the classification of a railway ---------------------------------------------

QString TBridgeListDataModule::displayDefectReason(int iZuvo, int iDef)
{
    try {
        auto text = [&](const char* name) { return DefectQuery.fieldByName(QString::fromLatin1(name)).asString(); };
        const Field& nEl = DefectQuery.fieldByName(QStringLiteral("N_EL"));
        QString element = nEl.isNull() ? text("EL2") : text("EL2") + QStringLiteral(" №") + nEl.asString();
        const QString mesto = text("MESTO").trimmed();
        const QString place = mesto.isEmpty() ? text("N_ELEM") : text("N_ELEM") + QStringLiteral(", ") + mesto;
        if (!place.isEmpty())
            element += QStringLiteral(", ") + place;
        QString quality = text("N_QUAL").trimmed();
        if (quality == QStringLiteral("Без параметров"))
            quality.clear();
        QString t = text("N_DEF");
        if (!element.isEmpty())
            t += QStringLiteral(" (") + element + u')';
        if (!quality.isEmpty())
            t += QStringLiteral("\r\n") + quality;
        QString degrees;
        const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
        const Field& def = DefectQuery.fieldByName(QStringLiteral("I_DEF"));
        for (; !DefectQuery.eof() && id.asInteger() == iZuvo && def.asInteger() == iDef; DefectQuery.next())
            degrees += QStringLiteral(", ") + text("N_STEPR").trimmed() + u'=' + text("VAL") + text("N_RAZ").trimmed();
        degrees = degrees.mid(2);
        if (degrees == QStringLiteral("="))
            degrees.clear();
        if (!degrees.isEmpty())
            t += QStringLiteral("\r\n") + degrees;
        return t + QStringLiteral(";\r\n");
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ошибка в DisplayDefectReason:\r\n") + QString::fromUtf8(e.what()));
    }
}

QString TBridgeListDataModule::describeDefect(int32_t iZuvo, const Variant& iDef)
{
    if (!locateStructure(DefectQuery, iZuvo))
        return QString();
    const Field& id = DefectQuery.fieldByName(QStringLiteral("I_ZUVO"));
    const Field& def = DefectQuery.fieldByName(QStringLiteral("I_DEF"));
    for (; !DefectQuery.eof() && id.asInteger() == iZuvo; DefectQuery.next())
        if (def.asInteger() == iDef.toInt())
            return displayDefectReason(iZuvo, iDef.toInt());
    return QString();
}

void TBridgeListDataModule::classifyRailway()
{
    const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", Modifier}, {"DOR_KOD", dorKod_}};
    ClearSelection();
    Execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT :USER_ID, "
                           "I.I_ZUVO, I.H_I_ZUVO, :MODIFIER FROM IPI0.I_ZUVO I WHERE I.DOR_KOD = :DOR_KOD AND "
                           "I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE"),
            p);
    // The reasons as these lists write them: a missing value said to be missing, a
    // defect described as the lists describe defects, the groups in their order.
    InWrittenJoinOrder([&] {
        open(DefectQuery, WeakListDefectsSql(kind_.describedDefects), true);
        return true;
    });
    WeakReasonStyle style;
    style.listOrder = true;
    style.missingValue = QStringLiteral("\"нет данных\"");
    style.defectText = [this](int32_t iZuvo, const Variant&, const Variant& iDef) {
        return describeDefect(iZuvo, iDef);
    };
    ClassifyWeakStructures(*this, style);
    DefectQuery.close();
    // The whole railway is classified; the list's own selection may be narrower.
    if (!kind_.keptClassified.isEmpty())
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                               "NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE I.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND "
                               "I.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO AND ") +
                    kind_.keptClassified + u')',
                {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
}
