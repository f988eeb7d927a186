/*
 * Keeps a spreadsheet as four sections (client area, column headers, row headers and the corner)
 * and turns sheet coordinates into section-local ones for cell access. Counts and pixel sizes live
 * in separate lists, one for the client part and one for the header part of each axis, and
 * shrinking a count also cuts the sections that share that extent. Two base styles supply section
 * defaults, while an optional styler supplies the named styles of cells. Changes to counts and
 * sizes pass through SetModified. Counts should be set before sizes, and a styler before Loaded.
 */
#include "xlsheet/xlsheet.h"

#include <algorithm>

#include "xlsheet/xlerror.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xltexts.h"

TXLSheet::TXLSheet()
{
    // The base styles are built while sections_ still holds null pointers, so a callback such as
    // BaseStyleAttrChanged has to test each section before using it.
    baseStyles_[0] = std::make_unique<TXLBaseStyle>(this, true);
    baseStyles_[1] = std::make_unique<TXLBaseStyle>(this, false);
    for (int s = 0; s < kXLSectorCount; ++s) {
        sections_[s] = std::make_unique<TXLSection>(this, TXLSector(s));
        sections_[s]->ApplyBaseStyleDefaults();
    }
    for (int axis = 0; axis < 2; ++axis) {
        const int def = axis == 0 ? 60 : 15;
        for (int title = 0; title < 2; ++title) {
            sizes_[axis][title].SetDefault(def);
            sizes_[axis][title].SetCount(title ? 1 : 5);
        }
    }
}

TXLSheet::~TXLSheet()
{
    // Set before the styler is told, so that code reached from DetachSheet can see through
    // IsDestroying that the sheet is going away.
    destroying_ = true;
    if (styler_)
        styler_->DetachSheet(this);
    styler_ = nullptr;
    // With a collector alive on this thread the sections outlive the sheet; without one they are
    // freed here, still ahead of the other members.
    TXLSheetsFreedLater* later = TXLSheetsFreedLater::Current();
    for (auto& s : sections_)
        if (later && s)
            later->Take(std::move(s));
        else
            s.reset();
}

namespace {
thread_local constinit TXLSheetsFreedLater* freedLater = nullptr;
}  // namespace

// Collectors on a thread form a stack linked through previous_, so they must be destroyed on the
// same thread in reverse order of creation.
TXLSheetsFreedLater::TXLSheetsFreedLater() : previous_(freedLater)
{
    freedLater = this;
}

TXLSheetsFreedLater::~TXLSheetsFreedLater()
{
    // The outer collector becomes current again before the sections are freed, so nothing can be
    // added to sections_ while the loop runs over it.
    freedLater = previous_;
    // In the order the sheets went, each section as its sheet would have freed it.
    for (auto& s : sections_)
        s.reset();
}

TXLSheetsFreedLater* TXLSheetsFreedLater::Current()
{
    return freedLater;
}

// ---- coordinates ----

TXLSection* TXLSheet::ResolveSection(int& col, int& row) const
{
    // There is no upper limit here: a point beyond the counts still resolves to a section. With
    // one header row, (3, -1) becomes (3, 0) in sCols, while (3, -2) gives row -1 and so nullptr.
    // The arguments may have been shifted even when the result is nullptr.
    if (col >= 0 && row >= 0)
        return sections_[sClient].get();
    if (col >= 0) {
        row += TitleRows();
        return row >= 0 ? sections_[sCols].get() : nullptr;
    }
    if (row >= 0) {
        col += TitleCols();
        return col >= 0 ? sections_[sRows].get() : nullptr;
    }
    col += TitleCols();
    row += TitleRows();
    return col >= 0 && row >= 0 ? sections_[sTitle].get() : nullptr;
}

QPoint TXLSheet::SheetPoint(TXLSector sector, int col, int row) const
{
    // The inverse of ResolveSection: with one header row, local (3, 0) in sCols is sheet point (3,
    // -1). The answer depends on the present header counts, so a point kept across a change of
    // them goes stale.
    switch (sector) {
    case sCols: return QPoint(col, row - TitleRows());
    case sRows: return QPoint(col - TitleCols(), row);
    case sTitle: return QPoint(col - TitleCols(), row - TitleRows());
    case sClient: break;
    }
    return QPoint(col, row);
}

TXLCell* TXLSheet::GetCell(int col, int row)
{
    // Resolving works on copies, so the error text shows the coordinates the caller gave.
    int c = col, r = row;
    TXLSection* section = ResolveSection(c, r);
    if (!section)
        throw EXLGridError(textOf(XlText::CellOutsideSheet).arg(col).arg(row));
    return section->GetCell(c, r);
}

TXLCell* TXLSheet::FindCell(int col, int row) const
{
    TXLSection* section = ResolveSection(col, row);
    return section ? section->FindCell(col, row) : nullptr;
}

TXLCell* TXLSheet::CreateCell(const TXLCellClass* cls, int col, int row)
{
    int c = col, r = row;
    TXLSection* section = ResolveSection(c, r);
    if (!section)
        throw EXLGridError(textOf(XlText::CellOutsideSheet).arg(col).arg(row));
    return section->CreateCell(cls, c, r);
}

double TXLSheet::GetCellAsFloat(int col, int row) const
{
    const TXLCell* cell = FindCell(col, row);
    return cell ? cell->GetAsFloat() : 0.0;
}

QString TXLSheet::GetCellAsString(int col, int row) const
{
    const TXLCell* cell = FindCell(col, row);
    return cell ? cell->GetAsString() : QString();
}

void TXLSheet::SetCellAsFloat(int col, int row, double value)
{
    // Writing goes through GetCell and so creates a missing cell, even for 0.0; the getters above
    // read a missing cell as 0.0 or empty text without creating it.
    GetCell(col, row)->SetAsFloat(value);
}

void TXLSheet::ClearSections()
{
    for (auto& s : sections_)
        s->Clear();
}

void TXLSheet::InsertRowHeader(int index)
{
    sections_[sRows]->InsertRow(index);
    SetModified(true);
}

// ---- counts ----

int TXLSheet::GetCount(int axis) const
{
    return sizes_[axis ? 1 : 0][0].Count();
}
int TXLSheet::GetTitleCount(int axis) const
{
    return sizes_[axis ? 1 : 0][1].Count();
}

void TXLSheet::CheckCount(int n) const
{
    if (n > kMaxCount)
        throw EXLGridError(textOf(XlText::BadRowOrColumnCount).arg(n));
}

void TXLSheet::SetCount(int axis, int n)
{
    n = std::max(n, 0);
    CheckCount(n);
    ChangeCount(axis ? 1 : 0, false, n);
}

void TXLSheet::SetTitleCount(int axis, int n)
{
    n = std::max(n, 0);
    CheckCount(n);
    ChangeCount(axis ? 1 : 0, true, n);
}

void TXLSheet::ChangeCount(int axis, bool title, int n)
{
    TXLSizeList& list = sizes_[axis][title ? 1 : 0];
    if (list.Count() == n)
        return;
    // Going from 5 client columns to 3 truncates sCols and sClient; fewer header columns truncate
    // sRows and sTitle instead. The limit is section-local, and growing needs no work on the
    // sections.
    if (n < list.Count()) {
        // The two sections that have this extent lose what lies beyond it.
        TXLSector a, b;
        int along;  // 0: columns, 1: rows
        if (!title) {
            a = axis == 0 ? sCols : sRows;
            b = sClient;
            along = axis;
        } else {
            a = axis == 0 ? sRows : sCols;
            b = sTitle;
            along = axis;
        }
        sections_[a]->Truncate(along, n);
        sections_[b]->Truncate(along, n);
    }
    list.SetCount(n);
    SetModified(true);
}

// ---- sizes ----

int TXLSheet::GetSize(int index, int axis) const
{
    const TXLSizeList& list = sizes_[axis ? 1 : 0][index < 0 ? 1 : 0];
    // Header sizes are counted outward from the client area: index -1 is position 0, -2 is
    // position 1. Cells run the other way: with two header columns, column -1 is local column 1.
    return list.Get(index < 0 ? -1 - index : index);
}

void TXLSheet::SetSize(int index, int axis, int value)
{
    axis = axis ? 1 : 0;
    if (value == -1)
        value = FitSize(index, axis);
    else if (value < 0 || value > kMaxSize)
        throw EXLGridError(textOf(XlText::BadSize).arg(value));
    // The handler sees the fitted value, not -1, and is called even if the position turns out to
    // lie beyond the count. The axis maximum is applied afterwards, so a handler cannot exceed it.
    if (OnSizing)
        OnSizing(*this, axis, index, value);
    if (maxSizes_[axis] >= 1 && value > maxSizes_[axis])
        value = maxSizes_[axis];
    TXLSizeList& list = sizes_[axis][index < 0 ? 1 : 0];
    const int pos = index < 0 ? -1 - index : index;
    if (pos >= list.Count() || list.Get(pos) == value)
        return;
    list.Put(pos, value);
    SetModified(true);
}

int TXLSheet::FitSize(int index, int axis) const
{
    IXLTextMeasurer& measurer = TextMeasurer();
    int best = 0;
    // Cells are stored by row, so measuring a column walks the rows of the section, while
    // measureRow below can go straight to one row. A nonzero return ends the walk at the first row
    // past the count.
    auto measureColumn = [&](const TXLSection* section, int col, int rows) {
        section->ForEach([&](int r, TXLRow* row) {
            if (r >= rows)
                return 1;
            const TXLCell* cell = row->Get(col);
            // A cell spanning several columns is left out, since its content does not have to fit
            // into this one; measureRow does the same with height.
            if (cell && cell->GetWidth() == 1)
                best = std::max(best, cell->MeasureContent(measurer).width());
            return 0;
        });
    };
    auto measureRow = [&](const TXLSection* section, int rowIndex, int cols) {
        const TXLRow* row = section->FindChild(rowIndex);
        if (!row)
            return;
        row->ForEach([&](int c, TXLCell* cell) {
            if (c >= cols)
                return 1;
            if (cell->GetHeight() == 1)
                best = std::max(best, cell->MeasureContentHeight(measurer));
            return 0;
        });
    };
    if (axis == 0) {
        if (index >= 0) {
            measureColumn(sections_[sClient].get(), index, RowCount());
            measureColumn(sections_[sCols].get(), index, TitleRows());
        } else if (index + TitleCols() >= 0) {
            // Header indexes become section-local by adding the header count, unlike the outward
            // positions used in the size lists.
            measureColumn(sections_[sRows].get(), index + TitleCols(), RowCount());
            measureColumn(sections_[sTitle].get(), index + TitleCols(), TitleRows());
        }
    } else {
        if (index >= 0) {
            measureRow(sections_[sClient].get(), index, ColCount());
            measureRow(sections_[sRows].get(), index, TitleCols());
        } else if (index + TitleRows() >= 0) {
            measureRow(sections_[sCols].get(), index + TitleRows(), ColCount());
            measureRow(sections_[sTitle].get(), index + TitleRows(), TitleCols());
        }
    }
    return best > 0 ? best : GetDefSize(axis);
}

int TXLSheet::GetDefSize(int axis) const
{
    return sizes_[axis ? 1 : 0][0].Default();
}

void TXLSheet::SetDefSize(int axis, int value)
{
    if (value < 0 || value > kMaxSize)
        throw EXLGridError(textOf(XlText::BadSize).arg(value));
    bool changed = false;
    for (TXLSizeList& list : sizes_[axis ? 1 : 0]) {
        // Skipping a list that already has this default and no explicit sizes keeps a repeated
        // call from marking the sheet modified.
        if (list.Default() == value && list.IsEmpty())
            continue;
        list.SetDefault(value);  // forgets the explicit sizes
        changed = true;
    }
    if (changed)
        SetModified(true);
}

int TXLSheet::GetMaxSize(int axis) const
{
    return maxSizes_[axis ? 1 : 0];
}

void TXLSheet::SetMaxSize(int axis, int value)
{
    axis = axis ? 1 : 0;
    if (value == maxSizes_[axis])
        return;
    maxSizes_[axis] = value;
    SetModified(true);
    if (value <= 0)
        return;
    // Lowering the default also drops the explicit sizes, so nothing above the maximum is left to
    // cut. A maximum of 40 against a default of 60 makes the whole axis 40.
    if (value < GetDefSize(axis)) {
        SetDefSize(axis, value);
        return;
    }
    for (TXLSizeList& list : sizes_[axis]) {
        // Positions are collected first because Put changes the list that ForEach is walking. The
        // visited number is the stored difference from the default, hence the comparison with Get.
        std::vector<int> over;
        list.ForEach([&](int pos, int32_t) {
            if (list.Get(pos) > value)
                over.push_back(pos);
            return 0;
        });
        for (int pos : over)
            list.Put(pos, value);
    }
}

// ---- styles ----

TXLBaseStyle* TXLSheet::GetBaseStyle(int index) const
{
    return baseStyles_[index ? 1 : 0].get();
}

void TXLSheet::SetBaseStyle(int index, TXLPersistent& style)
{
    baseStyles_[index ? 1 : 0]->Assign(style);
}

void TXLSheet::BaseStyleAttrChanged(TXLBaseStyle* style, int id)
{
    const int layer = XLAttrLayer(id);
    if (layer < 2)
        return;  // border layers have no default
    const int32_t value = style->Attrs()[id];
    for (auto& s : sections_)
        if (s && s->BaseStyle() == style)
            s->SetLayerDefault(layer, value);
}

void TXLSheet::ReloadBaseStyleGroup(TXLBaseStyle* style, TXLProp prop, int mask)
{
    for (auto& s : sections_) {
        if (!s || s->BaseStyle() != style)
            continue;
        s->ForEachCell([&](TXLCell* cell) { cell->ReloadProp(prop, mask); });
    }
}

void TXLSheet::SetStyler(TXLStyler* styler)
{
    if (styler == styler_)
        return;
    // Aliases are copied before the old styler is detached, as the style objects belong to it. A
    // null styler keeps nothing, so styler_ is valid whenever the last loop has entries.
    std::vector<std::pair<TXLCell*, QString>> kept;
    if (styler_) {
        const bool keepByAlias = styler != nullptr;
        ForEachCell([&](TXLCell* cell) {
            if (!cell->Style())
                return;
            if (keepByAlias)
                kept.emplace_back(cell, cell->Style()->GetAlias());
            if (!destroying_)
                cell->SetBasedOn(nullptr);
        });
        styler_->DetachSheet(this);
    }
    styler_ = styler;
    if (styler_)
        styler_->AttachSheet(this);
    // A cell whose alias the new styler lacks stays without a style.
    for (auto& [cell, alias] : kept)
        if (TXLStyle* style = styler_->FindStyle(alias))
            cell->SetBasedOn(style);
    if (OnStylerChanged)
        OnStylerChanged(*this);
}

void TXLSheet::Loaded()
{
    for (auto& s : sections_) {
        // Pending positions are taken from the sections even without a styler, and one outside the
        // styler's range is passed over.
        for (auto& [cell, index] : s->TakePendingStyles()) {
            if (styler_ && index >= 0 && index < styler_->Count())
                cell->SetBasedOn(styler_->Style(index));
        }
    }
    if (!styler_) {
        ForEachCell([](TXLCell* cell) {
            if (cell->Style())
                cell->SetBasedOn(nullptr);
        });
    }
}

// ---- state ----

void TXLSheet::SetModified(bool modified)
{
    // OnModified reports changes of the flag in both directions; further edits to a sheet already
    // marked modified raise no event.
    if (modified_ == modified)
        return;
    modified_ = modified;
    if (OnModified)
        OnModified(*this);
}

IXLTextMeasurer& TXLSheet::TextMeasurer() const
{
    // The default is fetched on first use and then kept, so the sheet stays with that measurer
    // until SetTextMeasurer replaces it.
    if (!measurer_)
        const_cast<TXLSheet*>(this)->measurer_ = XLDefaultTextMeasurer();
    return *measurer_;
}
