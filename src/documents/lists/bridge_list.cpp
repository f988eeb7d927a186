#include "documents/lists/bridge_list.h"

#include "documents/common/doc_sheets.h"
#include "documents/lists/list_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const char* const kBridgeTitle = "Ведомость мостов, опор и пролетных строений";

ListTemplate bridgeTemplate(const QString& title, bool kindColumn)
{
    ListTemplate t;
    t.colCount = 16;
    t.headerRow = 3;
    t.columns = BridgeListColumns(kindColumn);
    t.columns.push_back({"№", "Опоры", 35});
    t.columns.push_back({"куб. м", "Опоры", 55});
    t.columns.push_back({"№", "Пролетные строения", 35});
    t.columns.push_back({"Вес металла, т", "Пролетные строения", 65});
    t.columns.push_back({"Объем ж.б., куб. м", "Пролетные строения", 65});
    t.titles = {{1, 1, title, int(t.columns.size()), 12, true, haCenter},
                {5, 2, QStringLiteral("на"), 1, 10, false, haLeft}};
    return t;
}

}  // namespace

std::vector<ListColumn> BridgeListColumns(bool kindColumn)
{
    std::vector<ListColumn> c = {{"№ п/п", nullptr, 35}, {"Участок", nullptr, 120}};
    if (kindColumn)
        c.push_back({"Тип сооружения", nullptr, 130});
    c.insert(c.end(), {{"Км", nullptr, 40},
                       {"Пк", nullptr, 30},
                       {"№ пути", nullptr, 40},
                       {"Схема", nullptr, 90},
                       {"Год ввода в экспл.", nullptr, 55},
                       {"Длина, м", nullptr, 55}});
    return c;
}

TBridgeListDataModule::TBridgeListDataModule(const DocumentContext& context)
    : TListDataModule(context), OPQuery(Database()), PSQuery(Database())
{
    HookQuery(OPQuery);
    HookQuery(PSQuery);
}

TBridgeListDataModule::~TBridgeListDataModule() = default;

QString TBridgeListDataModule::GetTitle() const
{
    return QString::fromUtf8(kBridgeTitle);
}

ListTemplate TBridgeListDataModule::SheetTemplate() const
{
    return bridgeTemplate(QString::fromUtf8(kBridgeTitle), true);
}

QStringList TBridgeListDataModule::ListSql() const
{
    return BridgeListSql();
}

QStringList TBridgeListDataModule::SupportSql() const
{
    return SupportVolumesSql("IPI0.I_OP");
}

QStringList TBridgeListDataModule::SpanSql() const
{
    return SpanVolumesSql("IPI0.I_PS");
}

void TBridgeListDataModule::KeepStructuresOf(const char* table)
{
    const QString foreign = QStringLiteral("USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND (SELECT COUNT(*) FROM %1 G "
                                           "WHERE G.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND G.H_I_ZUVO = "
                                           "IPI0.I_USER_EXT.H_I_ZUVO) = 0")
                                .arg(QLatin1String(table));
    const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", Modifier}};
    if (SelectValue(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE ") + foreign, p).toInt() > 0)
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE ") + foreign, p);
}

void TBridgeListDataModule::RemoveForeignStructures()
{
    KeepStructuresOf(KindTable());
}

void TBridgeListDataModule::PrepareSelection(const Variant& params)
{
    ClearAllSelections();
    if (ReportsProgress())
        SetProgress(5);
    FillUserSelection(params);
    if (ReportsProgress())
        SetProgress(15);
}

void TBridgeListDataModule::OpenIndexed(Query& query, QStringList sql, const SqlParams& params)
{
    OpenWith(query, std::move(sql), params);
    std::unordered_map<int, int>& first = firstRows_[&query];
    first.clear();
    const int col = query.fieldByName(QStringLiteral("I_ZUVO")).index();
    int n = 1;
    for (query.first(); !query.eof(); query.next(), ++n)
        first.emplace(query.field(col).asInteger(), n);
    query.first();
}

bool TBridgeListDataModule::LocateStructure(Query& query, int iZuvo)
{
    const auto& first = firstRows_[&query];
    const auto found = first.find(iZuvo);
    if (found == first.end())
        return false;
    query.setRecNo(found->second);
    return true;
}

void TBridgeListDataModule::OpenQueries()
{
    RemoveForeignStructures();
    OpenWith(ListQuery, ListSql());
    if (ReportsProgress())
        SetProgress(25);
    OpenIndexed(OPQuery, SupportSql());
    if (ReportsProgress())
        SetProgress(35);
    OpenIndexed(PSQuery, SpanSql());
    if (ReportsProgress())
        SetProgress(45);
}

void TBridgeListDataModule::PutField(int col, int row, const Field& field)
{
    ListSheet.GetCell(col, row)->SetValue(field.value());
}

int TBridgeListDataModule::WriteExtraColumns(int offset, int, const Variant&, int)
{
    return offset;
}

QString MetalAndConcreteSums()
{
    return QStringLiteral("SUM(CASE WHEN V.C_MAT IN (10, 120, 130, 170) THEN V.QUANT END) AS Q_MET, "
                          "SUM(CASE WHEN V.C_MAT NOT IN (10, 110, 120, 130, 170) THEN V.QUANT END) AS Q_GB");
}

QStringList TBridgeListDataModule::StructureTotalsSql()
{
    return {QStringLiteral("SELECT IL.I_ZUVO, IL.H_I_ZUVO, ") + MetalAndConcreteSums(),
            QStringLiteral("FROM TEMPO.IL_JULY IL LEFT OUTER JOIN IPI0.I_V_MAT V ON (V.I_ZUVO = IL.I_ZUVO AND "
                           "V.H_I_ZUVO = IL.H_I_ZUVO AND V.DATE_ND <= :CURR_DATE AND V.DATE_KD > :CURR_DATE)"),
            QStringLiteral("GROUP BY IL.I_ZUVO, IL.H_I_ZUVO"), QStringLiteral("ORDER BY 1, 2")};
}

QStringList TBridgeListDataModule::NoSpansSql()
{
    return {QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = 0")};
}

int TBridgeListDataModule::WriteStructureTotalsRow(int offset, int row, int iZuvo)
{
    int r = row;
    if (LocateStructure(OPQuery, iZuvo)) {
        ListSheet.GetCell(offset + 10, r)->SetValue(Variant(QStringLiteral("сооружение")));
        PutField(offset + 11, r, OPQuery.fieldByName(QStringLiteral("Q_MET")));
        PutField(offset + 12, r, OPQuery.fieldByName(QStringLiteral("Q_GB")));
        NextRow(r);
    }
    return r;
}

int TBridgeListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    int rowP = row;
    if (LocateStructure(OPQuery, iZuvo)) {
        const Field& id = OPQuery.fieldByName(QStringLiteral("I_ZUVO"));
        for (; !OPQuery.eof() && id.asInteger() == iZuvo; OPQuery.next()) {
            PutField(offset + 10, rowP, OPQuery.fieldByName(QStringLiteral("N_DET")));
            PutField(offset + 11, rowP, OPQuery.fieldByName(QStringLiteral("QUANT")));
            NextRow(rowP);
        }
    }
    int rowS = row;
    if (LocateStructure(PSQuery, iZuvo)) {
        const Field& id = PSQuery.fieldByName(QStringLiteral("I_ZUVO"));
        for (; !PSQuery.eof() && id.asInteger() == iZuvo; PSQuery.next()) {
            PutField(offset + 12, rowS, PSQuery.fieldByName(QStringLiteral("N_DET")));
            PutField(offset + 13, rowS, PSQuery.fieldByName(QStringLiteral("Q_MET")));
            PutField(offset + 14, rowS, PSQuery.fieldByName(QStringLiteral("Q_GB")));
            NextRow(rowS);
        }
    }
    return std::max(rowP, rowS);
}

void TBridgeListDataModule::FinishStructureRows(int, int)
{
}

void TBridgeListDataModule::WriteGroupHeading(int&)
{
}

void TBridgeListDataModule::FormatRow(int row)
{
    for (int col = 1; col <= GetColumnCount(); ++col) {
        TXLCell* above = ListSheet.GetCell(col, row - 1);
        TXLCell* cell = ListSheet.GetCell(col, row);
        TXLLayout layout = cell->GetLayout();
        layout.HorzAlign = above->GetLayout().HorzAlign;
        layout.VertAlign = above->GetLayout().VertAlign;
        layout.WrapMode = above->GetLayout().WrapMode;
        layout.Indent = above->GetIndent();
        cell->SetLayout(layout);
        FrameCell(*cell);
    }
}

void TBridgeListDataModule::NextRow(int& row)
{
    ++row;
    if (row == ListSheet.RowCount() && !ListQuery.eof()) {
        ListSheet.SetCount(1, row + 1);
        FormatRow(row);
    }
}

void TBridgeListDataModule::FitRowHeights(int fromRow)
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

bool TBridgeListDataModule::BeginBuild(const Variant& params)
{
    if (params.isClear())
        return false;
    BuildListTemplate(ListSheet, SheetTemplate());
    lastSection_.clear();
    return true;
}

bool TBridgeListDataModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    return BuildSheet(params, docData);
}

void TBridgeListDataModule::FinishBuild(TDocRecordSet&, bool)
{
}

bool TBridgeListDataModule::BuildSheet(const Variant& params, TDocRecordSet& docData)
{
    {
        // Whatever happens, the query is closed and the selection removed.
        const auto cleanUp = qScopeGuard([this] {
            ListQuery.close();
            ClearSelection();
        });
        PrepareSelection(params);
        OpenQueries();
        const int off = HasKindColumn() ? 0 : -1;
        const int high = SelectionHighBound(params);
        int row = 6;
        int n = 1;
        const Field& upName = ListQuery.fieldByName(QStringLiteral("UP_NAME"));
        const Field& iZuvo = ListQuery.fieldByName(QStringLiteral("I_ZUVO"));
        const Field& hIZuvo = ListQuery.fieldByName(QStringLiteral("H_I_ZUVO"));
        for (ListQuery.first(); !ListQuery.eof();) {
            WriteGroupHeading(row);
            ListSheet.GetCell(1, row)->SetValue(Variant(QString::number(n) + u' '));
            if (upName.asString() != lastSection_) {
                lastSection_ = upName.asString();
                ListSheet.GetCell(2, row)->SetValue(Variant(lastSection_));
            }
            if (HasKindColumn())
                ListSheet.GetCell(3, row)->SetValue(
                    Variant(u' ' + ListQuery.fieldByName(QStringLiteral("ZUVO")).asString()));
            int col = 4 + off;
            for (const char* name : {"KM", "PKT", "PUT", "CHEMA", "DAT_EXP", "DLINA_P"})
                PutField(col++, row, ListQuery.fieldByName(QString::fromLatin1(name)));
            const int id = iZuvo.asInteger();
            const Variant key = hIZuvo.value();
            const int o = WriteExtraColumns(off, row, key, id);
            const int first = row;
            row = WriteElementRows(o, row, key, id);
            FinishStructureRows(first, row);
            ListQuery.next();
            ListSheet.SetSize(row, 1, -1);
            if (first == row)
                NextRow(row);
            ++n;
            if (ReportsProgress() && high > 0)
                SetProgress(45 + int(Round(55.0 * n / high)));
        }
        FitRowHeights(6);
        ListSheet.SetCount(1, ListSheet.RowCount() + 1);
    }
    AppendSheetRecord(docData, GetTitle(), ListSheet);
    return true;
}

void TBridgeListDataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 5, 1, kLandscape);
    AddColumnBreaks(ListSheet);
    StorePageSetup(docData, true, false);
}

// ---- road overpasses and pedestrian bridges ------------------------------------------

namespace {

ListTemplate overpassTemplate(const char* title)
{
    ListTemplate t = bridgeTemplate(QString::fromUtf8(title), false);
    return t;
}

const char* const kOverpassTitle = "Ведомость а.д. путепроводов, опор и пролетных строений";
const char* const kFootbridgeTitle = "Ведомость пеш. мостов, опор и пролетных строений";

}  // namespace

QString TABridgeListDataModule::GetTitle() const
{
    return QString::fromUtf8(kOverpassTitle);
}

ListTemplate TABridgeListDataModule::SheetTemplate() const
{
    return overpassTemplate(kOverpassTitle);
}

QStringList TABridgeListDataModule::SupportSql() const
{
    return SupportVolumesSql("IPI0.I_ADOP");
}

QStringList TABridgeListDataModule::SpanSql() const
{
    return SpanVolumesSql("IPI0.I_ADPS");
}

QString TPBridgeListDataModule::GetTitle() const
{
    return QString::fromUtf8(kFootbridgeTitle);
}

ListTemplate TPBridgeListDataModule::SheetTemplate() const
{
    return overpassTemplate(kFootbridgeTitle);
}

QStringList TPBridgeListDataModule::SupportSql() const
{
    return SupportVolumesSql("IPI0.I_PEOP");
}

QStringList TPBridgeListDataModule::SpanSql() const
{
    return SpanVolumesSql("IPI0.I_PEPS");
}
