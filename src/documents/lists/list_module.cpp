#include "documents/lists/list_module.h"

#include "documents/common/doc_sheets.h"
#include "documents/lists/list_sheets.h"
#include "documents/lists/list_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>
#include <QStringBuilder>

#include <algorithm>

namespace {

constexpr int kFirstColumn = 1;
constexpr int kLastColumn = 9;
// Texts of a column looked up before it is decided whether they repeat enough to be
// remembered.
constexpr int kHeightTrial = 200;

ListTemplate registerTemplate()
{
    ListTemplate t;
    t.colCount = 11;
    t.headerRow = 3;
    t.titles = {{1, 1, QStringLiteral("Ведомость искусственных сооружений"), 9, 12, true, haCenter},
                // The date line over the columns 5 to 9, so that it shows on one line.
                {5, 2, QStringLiteral("на"), 5, 10, false, haLeft}};
    t.columns = {{"№ п/п", nullptr, 35},
                 {"Инв. номер", nullptr, 70},
                 {"№ карточки", nullptr, 60},
                 {"км, ПК, м", nullptr, 90},
                 {"Путь", nullptr, 45},
                 {"Наименование сооружения", nullptr, 170},
                 {"Расчетная схема", nullptr, 110},
                 {"Год ввода в эксплуатацию", nullptr, 70},
                 {"Длина, м", nullptr, 60}};
    return t;
}

// A heading row over the nine columns.
void heading(TXLSheet& sheet, int row, const QString& text, int fontSize)
{
    TXLCell* cell = PutText(sheet, kFirstColumn, row, text, kLastColumn - kFirstColumn + 1, haCenter, fontSize, true);
    (void)cell;
}

}  // namespace

TListDataModule::TListDataModule(const DocumentContext& context) : TDocumentModule(context), ListQuery(Database())
{
    ListSheet.Name = QStringLiteral("ListSheet");
    HookQuery(ListQuery);
}

TListDataModule::~TListDataModule() = default;

void TListDataModule::OpenWith(Query& query, QStringList sql, const SqlParams& params)
{
    query.close();
    PrepareSql(sql);
    query.setSql(sql);
    for (const auto& [name, value] : params)
        if (query.findParam(name))
            query.paramByName(name).setValue(value);
    query.open();
}

int TListDataModule::SelectionHighBound(const Variant& params)
{
    return params.isArray() ? params.highBound(1) : 0;
}

void TListDataModule::AddColumnBreaks(const TXLSheet& sheet)
{
    const uint16_t last = uint16_t(std::max(0, sheet.RowCount() - 1));
    for (uint16_t col : {13, 29, 42, 55})
        VPageBreaks.Add({col, 0, last});
}

int TListDataModule::textHeight(TXLCell& cell, int col)
{
    const QString text = cell.GetDisplayText();
    if (text.isEmpty())
        return 0;
    ColumnHeights& h = heights_[size_t(col)];
    const int32_t layout = PackXLLayout(cell.GetLayout());
    const TXLPersistent* fontSource = cell.FontIfAny() ? nullptr : cell.GetPropSource(prFont);
    if (!fontSource || cell.GetWidth() != 1)
        return CalcCellTextHeight(cell, text);
    if (!h.set) {
        h.set = true;
        h.layout = layout;
        h.fontSource = fontSource;
    } else if (h.layout != layout || h.fontSource != fontSource) {
        return CalcCellTextHeight(cell, text);
    }
    if (IsOneWordText(text)) {
        if (h.oneWord < 0)
            h.oneWord = CalcCellTextHeight(cell, text);
        return h.oneWord;
    }
    if (!h.remember)
        return CalcCellTextHeight(cell, text);
    ++h.lookups;
    const auto it = h.byText.constFind(text);
    if (it != h.byText.cend()) {
        ++h.hits;
        return *it;
    }
    const int height = CalcCellTextHeight(cell, text);
    h.byText.insert(text, height);
    if (h.lookups == kHeightTrial && h.hits * 2 < h.lookups) {
        h.remember = false;
        h.byText.clear();
    }
    return height;
}

// The row's cells get the height their texts need, then the next row, framed as the
// row above, when more structures follow. The row of a heading is given its first cell
// only: the heading's merged area covers the others, which would be destroyed at once;
// their layouts and borders are written as their cells would have written them (the
// merged area then takes its first cell's layout and its outer borders).
void TListDataModule::advance(int& row, bool headingNext)
{
    int need = 0;
    const TXLCell* last = nullptr;
    int lastHeight = 0;
    for (int col = kFirstColumn; col <= kLastColumn; ++col) {
        // The cells a heading's row has not been given are empty.
        TXLCell* cell = ListSheet.FindCell(col, row);
        const int top = cell ? cell->GetSheetRect().Top : row;
        // A merged cell over several columns is measured once.
        if (!cell) {
            lastHeight = 0;
            last = nullptr;
        } else if (cell != last) {
            lastHeight = textHeight(*cell, col);
            last = cell;
        }
        need = std::max({need, ListSheet.GetSize(top, 1), lastHeight});
        ListSheet.SetSize(top, 1, need);
    }
    ++row;
    if (row == ListSheet.RowCount() && !ListQuery.eof()) {
        ListSheet.SetCount(1, row + 1);
        // Every row is made under a row that has no heading yet: its layouts are those of
        // the template's structure row. A heading's row gets its first cell only, and
        // the layout its merged area will take in every place (framed as one run of
        // places, instead of the structure row's two that the area then overwrites).
        std::array<TXLCell*, kLastColumn - kFirstColumn + 1> cells{};
        for (int col = kFirstColumn; col <= (headingNext ? kFirstColumn : kLastColumn); ++col)
            cells[size_t(col - kFirstColumn)] = ListSheet.GetCell(col, row);
        TXLCell* first = cells[0];
        FrameRow(
            *first->GetSection(), first->GetBounds(),
            std::span<const TXLLayout>(headingNext ? headingLayouts_ : rowLayouts_).subspan(kFirstColumn, cells.size()),
            cells);
    }
}

bool TListDataModule::BeginBuild(const Variant& params)
{
    if (params.isClear())
        return false;
    BuildListTemplate(ListSheet, registerTemplate());
    return true;
}

bool TListDataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    QStringList sql = RegisterListSql(Database().engine() == DbEngine::SQLite);
    // By padded card number, or by railway, distance, workshop, section and place;
    // the id last, so that equal keys keep one order on every engine.
    AddUserSortOrder(sql, Variant::arrayOf({Variant(QStringLiteral("16, 1")),
                                            Variant(QStringLiteral("20, 19, 18, 11, 3, 4, 5, 1"))}));
    OpenWith(ListQuery, sql);
    TXLCell* date = ListSheet.GetCell(5, 2);
    date->SetValue(
        Variant(QStringLiteral("на ") + FormatDateTime(QStringLiteral("ddddd"), CurrentDate) + QStringLiteral(" г.")));
    ListSheet.SetSize(2, 1, std::max(ListSheet.GetSize(2, 1), CalcCellTextHeight(*date, date->GetDisplayText())));
    for (int col = kFirstColumn; col <= kLastColumn; ++col)
        rowLayouts_[size_t(col)] = ListSheet.GetCell(col, 5)->GetLayout();
    TXLLayout centred = rowLayouts_[kFirstColumn];
    centred.HorzAlign = haCenter;
    headingLayouts_.fill(centred);

    const int high = SelectionHighBound(params);
    int row = 5;
    int n = 1;
    QString railway, distance, section;
    heights_ = {};
    // The fields by name once; they read the current row.
    auto field = [&](const char* name) -> const Field& { return ListQuery.fieldByName(QLatin1String(name)); };
    const Field &dorKod = field("DOR_KOD"), &dorName = field("DOR_NAME"), &sname = field("SNAME"),
                &nDist = field("N_DIST"), &upName = field("UP_NAME"), &invNum = field("INV_NUM"),
                &invNumS = field("INV_NUM_S"), &nZuvo = field("N_ZUVO"), &km = field("KM"), &pkt = field("PKT"),
                &m = field("M"), &put = field("PUT"), &zuvo = field("ZUVO"), &chema = field("CHEMA"),
                &datExp = field("DAT_EXP"), &dlinaP = field("DLINA_P");
    // The railway, the distance (or workshop) and the section of the current row.
    auto group = [&]() -> std::array<QString, 3> {
        return {QStringLiteral("%1 - %2").arg(dorKod.asInteger()).arg(dorName.asString()),
                sname.isNull() ? QStringLiteral("ПЧ - %1").arg(nDist.asInteger())
                               : QStringLiteral("Цех: %1").arg(sname.asString()),
                upName.asString()};
    };
    ListQuery.first();
    std::array<QString, 3> current = ListQuery.eof() ? std::array<QString, 3>{} : group();
    while (!ListQuery.eof()) {
        const auto& [r, d, s] = current;
        // A new railway is followed by its distance's heading, a new distance by its
        // section's.
        if (r != railway) {
            advance(row, true);
            distance.clear();
            section.clear();
            heading(ListSheet, row - 1, r, 10);
            railway = r;
        }
        if (d != distance) {
            advance(row, true);
            section.clear();
            heading(ListSheet, row - 1, d, 9);
            distance = d;
        }
        if (s != section) {
            advance(row, false);
            heading(ListSheet, row - 1, s, 8);
            section = s;
        }
        const bool noNumber = invNum.isNull() || invNum.asLargeInt() == 0;
        auto cell = [&](int col, const QString& text) { ListSheet.GetCell(col, row)->SetValue(Variant(text)); };
        cell(1, QString::number(n) + u' ');
        cell(2, noNumber ? invNumS.asString() : QString::number(invNum.asLargeInt()));
        cell(3, nZuvo.asString());
        cell(4, km.asString() % u", пк" % pkt.asString() % u", " % m.asString() % u'м');
        cell(5, put.asString());
        cell(6, u' ' + zuvo.asString());
        cell(7, chema.asString());
        cell(8, datExp.asString());
        cell(9, dlinaP.asString() + u' ');
        ListQuery.next();
        bool headingNext = false;
        if (!ListQuery.eof()) {
            current = group();
            headingNext = current[0] != railway || current[1] != distance || current[2] != section;
        }
        ListSheet.SetSize(row, 1, -1);
        advance(row, headingNext);
        // The rows above the last two are final (a heading's row is merged after the
        // row below it is made, and a row framed frames the line above it).
        ListSheet.Section(sClient)->RowsFinished(row - 2);
        ++n;
        if (high > 0)
            SetProgress(15 + int(Round(85.0 * n / high)));
    }
    ListSheet.SetCount(1, ListSheet.RowCount() + 1);
    return true;
}

void TListDataModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    ListQuery.close();
    // The selection is cleared after the sheet is stored (stored or not): the stored
    // sheet's pieces are packed on other threads while its rows are deleted.
    const auto clear = qScopeGuard([this] { ClearSelection(); });
    if (filled)
        AppendSheetRecord(docData, QStringLiteral("Ведомость сооружений"), ListSheet);
}

void TListDataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, 65535, kPortrait);
    AddColumnBreaks(ListSheet);
    StorePageSetup(docData, true, false);
}
