#include "xlsheet/xlsection.h"

#include <algorithm>
#include <climits>

#include "platform/compress.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"
#include "xlsheet/xlstyles.h"
#include "xlsheet/xltexts.h"

namespace {
// The attribute id whose value is the default of a layer 2..7.
constexpr int kLayerAttr[kXLLayerCount] = {-1, -1, xaBias1, xaBias2, xaColor, xaFrame, xaStyles, xaLayout};

bool IsLineAttr(int id)
{
    return id <= xaBottom || id == xaHInside || id == xaVInside;
}
}  // namespace

// ---- rows ----

TXLRow::~TXLRow()
{
    Clear();
}

void TXLRow::Clear()
{
    // The cells must not take themselves out of a row that is being cleared.
    clearing_ = true;
    if (section_) {
        std::vector<TXLCell*> cells;
        ForEach([&](int, TXLCell* c) {
            cells.push_back(c);
            return 0;
        });
        for (TXLCell* c : cells)
            section_->ReleaseCell(c);
    }
    TObjectSList<TXLCell>::Clear();
    clearing_ = false;
}

void TXLRow::FreeItem(TXLCell* cell)
{
    if (section_)
        section_->ReleaseCell(cell);
    delete cell;
}

void TXLRow::Moved(int first, int last)
{
    if (section_)
        section_->RowCellsWritten(index_);
    for (int i = first; i <= last; ++i)
        if (TXLCell* c = Get(i))
            c->col_ = i;
}

// ---- attribute layers ----

void TXLAttrLayer::SetDefault(int32_t value)
{
    default_ = value;
    ForEach([&](int, TDefSList* list) {
        list->SetDefault(value);
        return 0;
    });
}

void TXLAttrLayer::InitChild(TDefSList* child, int)
{
    child->SetDefault(default_);
}

// ---- section ----

TXLSection::TXLSection(TXLSheet* sheet, TXLSector sector) : sheet_(sheet), sector_(sector)
{
}

TXLSection::~TXLSection()
{
    Clear();
}

TXLBaseStyle* TXLSection::BaseStyle() const
{
    return sheet_->GetBaseStyle(sector_ == sClient ? 0 : 1);
}

int TXLSection::Width() const
{
    return sector_ == sCols || sector_ == sClient ? sheet_->ColCount() : sheet_->TitleCols();
}

int TXLSection::Height() const
{
    return sector_ == sRows || sector_ == sClient ? sheet_->RowCount() : sheet_->TitleRows();
}

void TXLSection::InitChild(TXLRow* row, int index)
{
    row->index_ = index;
    row->section_ = this;
}

void TXLSection::Moved(int first, int last)
{
    RowsMoved(first);
    for (int i = first; i <= last; ++i)
        if (TXLRow* row = Get(i))
            row->index_ = i;
}

int TXLSection::CellCount() const
{
    int n = 0;
    ForEachCell([&](TXLCell*) { ++n; });
    return n;
}

// ---- cells ----

TXLCell* TXLSection::CellAt(int col, int row) const
{
    const TXLRow* r = FindChild(row);
    return r ? r->Get(col) : nullptr;
}

TXLCell* TXLSection::FindCell(int col, int row) const
{
    if (col < 0 || row < 0)
        return nullptr;
    if (TXLUnion* area = UnionAt(col, row)) {
        col = area->rect_.Left;
        row = area->rect_.Top;
    }
    return CellAt(col, row);
}

TXLCell* TXLSection::GetCell(int col, int row)
{
    if (col < 0 || row < 0)
        throw EXLGridError(textOf(XlText::ListIndexError).arg(col < 0 ? col : row));
    if (TXLUnion* area = UnionAt(col, row)) {
        col = area->rect_.Left;
        row = area->rect_.Top;
    }
    if (TXLCell* cell = CellAt(col, row))
        return cell;
    const TXLCellClass* cls = BaseStyle()->GetCellClass();
    return PlaceNewCell(cls ? cls : TXLManager::Instance().DefaultCellClass(), col, row);
}

TXLCell* TXLSection::PlaceNewCell(const TXLCellClass* cls, int col, int row)
{
    TXLUnion* area = UnionAt(col, row);
    if (area) {
        col = area->rect_.Left;
        row = area->rect_.Top;
    }
    const TXLCellFactory make = cls ? cls->Factory() : nullptr;
    if (!make)
        throw EXLGridError(textOf(XlText::CellClassUnavailable).arg(cls ? cls->Name() : QStringLiteral("?")));
    TXLRow* r = GetChild(row);
    if (col < 0 || col > r->MaxIndex())
        throw EXLGridError(textOf(XlText::ListIndexError).arg(col));
    TXLCell* cell = make();
    RowCellsWritten(row);
    cell->row_ = r;
    cell->col_ = col;
    r->Put(col, cell);
    if (area && !area->cell_) {
        area->cell_ = cell;
        cell->SetState(TXLPersistent::stMerged, true);
    }
    cell->CreateObject();
    cell->SetState(TXLPersistent::stTextStale, true);
    // Control data (Editor and Format for cells of the base style's class) is taken over.
    cell->ReloadProp(prControl);
    return cell;
}

TXLCell* TXLSection::CreateCell(const TXLCellClass* cls, int col, int row)
{
    if (col < 0 || row < 0)
        throw EXLGridError(textOf(XlText::ListIndexError).arg(col < 0 ? col : row));
    if (TXLUnion* area = UnionAt(col, row)) {
        col = area->rect_.Left;
        row = area->rect_.Top;
    }
    TXLCell* old = CellAt(col, row);
    if (old && old->GetCellClass() == cls)
        return old;
    std::unique_ptr<TXLFont> font;
    Variant value;
    if (old) {
        if (old->FontIfAny())
            font = std::make_unique<TXLFont>(*old->FontIfAny());
        value = old->GetValue();
        DestroyCell(old);
    }
    TXLCell* cell = PlaceNewCell(cls, col, row);
    if (font)
        cell->SetFont(*font);
    if (old) {
        try {
            cell->SetValue(value);
        } catch (const EXLGridError&) {
            // A value of the old kind that the new class cannot take is dropped.
        }
    }
    return cell;
}

void TXLSection::ReleaseCell(TXLCell* cell)
{
    RowCellsWritten(cell->row_ ? cell->row_->index_ : -1);
    cell->DestroyObject();
    cell->basedOn_ = nullptr;
    if (cell->IsMerged()) {
        if (TXLUnion* area = UnionOf(cell))
            area->cell_ = nullptr;
        cell->SetState(TXLPersistent::stMerged, false);
    }
    hints_.erase(cell);
    pendingStyles_.erase(cell);
}

void TXLSection::DestroyCell(TXLCell* cell)
{
    if (!cell)
        return;
    TXLRow* row = cell->row_;
    ReleaseCell(cell);
    if (row && !row->clearing_ && row->Get(cell->col_) == cell)
        row->Put(cell->col_, nullptr);
    delete cell;
}

// ---- merged areas ----

void TXLSection::UnionRows::Add(int row, TXLUnion* area)
{
    std::vector<TXLUnion*>* list;
    if (row >= 0 && row < kDenseRows) {
        if (size_t(row) >= dense_.size())
            dense_.resize(std::max(size_t(row) + 1, std::min(dense_.size() * 2, size_t(kDenseRows))));
        list = &dense_[size_t(row)];
    } else {
        list = &sparse_[row];
    }
    filled_ += list->empty() ? 1 : 0;
    list->push_back(area);
}

void TXLSection::UnionRows::Remove(int row, TXLUnion* area)
{
    const bool dense = row >= 0 && row < kDenseRows;
    std::vector<TXLUnion*>* list = nullptr;
    if (dense) {
        if (size_t(row) < dense_.size())
            list = &dense_[size_t(row)];
    } else if (const auto it = sparse_.find(row); it != sparse_.end()) {
        list = &it->second;
    }
    if (!list || list->empty())
        return;
    list->erase(std::remove(list->begin(), list->end(), area), list->end());
    if (list->empty()) {
        --filled_;
        if (!dense)
            sparse_.erase(row);
    }
}

void TXLSection::UnionRows::Clear()
{
    dense_.clear();
    sparse_.clear();
    filled_ = 0;
}

TXLUnion* TXLSection::UnionAt(int col, int row) const
{
    if (unionRows_.Empty())
        return nullptr;
    const std::vector<TXLUnion*>* areas = unionRows_.Find(row);
    if (!areas)
        return nullptr;
    for (TXLUnion* area : *areas)
        if (area->rect_.Contains(col, row))
            return area;
    return nullptr;
}

TXLUnion* TXLSection::UnionOf(const TXLCell* cell) const
{
    if (unionRows_.Empty() || !cell->row_)
        return nullptr;
    const std::vector<TXLUnion*>* areas = unionRows_.Find(cell->row_->index_);
    if (!areas)
        return nullptr;
    for (TXLUnion* area : *areas)
        if (area->cell_ == cell)
            return area;
    return nullptr;
}

void TXLSection::IndexUnion(TXLUnion* area)
{
    for (int r = area->rect_.Top; r < area->rect_.Bottom; ++r)
        unionRows_.Add(r, area);
}

void TXLSection::UnindexUnion(TXLUnion* area)
{
    for (int r = area->rect_.Top; r < area->rect_.Bottom; ++r)
        unionRows_.Remove(r, area);
}

std::vector<TXLUnion*> TXLSection::UnionsMeeting(const TXLRect& r) const
{
    std::vector<TXLUnion*> found;
    if (unionRows_.Empty() || r.IsEmpty())
        return found;
    for (int row = r.Top; row < r.Bottom; ++row) {
        const std::vector<TXLUnion*>* areas = unionRows_.Find(row);
        if (!areas)
            continue;
        for (TXLUnion* area : *areas)
            if (area->rect_.Intersects(r) && std::find(found.begin(), found.end(), area) == found.end())
                found.push_back(area);
    }
    return found;
}

TXLUnion* TXLSection::AddStoredUnion(const TXLRect& rect)
{
    if (rect.IsEmpty() || rect.Left < 0 || rect.Top < 0 || rect.Right > TXLSheet::kMaxCount ||
        rect.Bottom > TXLSheet::kMaxCount)
        throw EXLReadError(textOf(XlText::ReadError));
    auto* area = new TXLUnion();
    area->section_ = this;
    area->rect_ = rect;
    unions_.push_back(area);
    IndexUnion(area);
    return area;
}

bool TXLSection::HasUnion(const TXLUnion* area) const
{
    // From the end: the areas changed while a sheet is filled are its last ones.
    return std::find(unions_.rbegin(), unions_.rend(), area) != unions_.rend();
}

void TXLSection::RemoveUnion(TXLUnion* area)
{
    // From the end, as HasUnion: a row's area made and taken back at once is the last
    // one (a statement of 10,000 rows searched all its areas from the first each time).
    const auto it = std::find(unions_.rbegin(), unions_.rend(), area);
    if (it == unions_.rend())
        return;
    unions_.erase(std::next(it).base());
    UnindexUnion(area);
    if (area->cell_)
        area->cell_->SetState(TXLPersistent::stMerged, false);
    delete area;
}

void TXLSection::SetUnionRect(TXLUnion* area, const TXLRect& rect)
{
    if (!(area->rect_ == rect)) {
        UnindexUnion(area);
        area->rect_ = rect;
        IndexUnion(area);
    }
    Normalize(area);
}

void TXLSection::SetCellBounds(TXLCell* cell, const TXLRect& r)
{
    const int col = cell->col_;
    const int row = cell->RowIndex();
    TXLRect bounds{col, row, col + r.Width(), row + r.Height()};
    bounds.Right = std::min(bounds.Right, Width());
    bounds.Bottom = std::min(bounds.Bottom, Height());
    TXLUnion* area = cell->IsMerged() ? UnionOf(cell) : nullptr;
    if (!bounds.IsEmpty() && (bounds.Width() > 1 || bounds.Height() > 1)) {
        if (area) {
            SetUnionRect(area, bounds);
        } else {
            area = new TXLUnion();
            area->section_ = this;
            area->rect_ = bounds;
            area->cell_ = cell;
            unions_.push_back(area);
            IndexUnion(area);
            cell->SetState(TXLPersistent::stMerged, true);
            Normalize(area);
        }
    } else if (area) {
        RemoveUnion(area);
    }
}

void TXLSection::Normalize(TXLUnion* area)
{
    // 1. No other area may meet this one.
    for (TXLUnion* other : UnionsMeeting(area->rect_))
        if (other != area)
            RemoveUnion(other);

    // 2. Uniform attributes.
    const TXLRect r = area->rect_;
    for (int side : {xaLeft, xaTop, xaRight, xaBottom}) {
        bool uniform = true;
        GetRectAttr(r, side, uniform);
        if (!uniform)
            WriteRectAttr(r, side, 0);
    }
    WriteRectAttr(r, xaHInside, 0);
    WriteRectAttr(r, xaVInside, 0);
    for (int id : {xaBias1, xaBias2}) {
        bool uniform = true;
        const int32_t v = GetRectAttr(r, id, uniform);
        WriteRectAttr(r, id, uniform ? v : 0);
    }
    for (int id : {xaColor, xaFrame, xaStyles, xaLayout})
        WriteRectAttr(r, id, attrs_[XLAttrLayer(id) - 2].Value(r.Top, r.Left));

    // 3. The area's cell is the only cell inside it.
    std::vector<TXLCell*> covered;
    for (int row = r.Top; row < r.Bottom; ++row) {
        const TXLRow* rw = FindChild(row);
        if (!rw)
            continue;
        rw->ForEach([&](int col, TXLCell* c) {
            if (col >= r.Left && col < r.Right && c != area->cell_)
                covered.push_back(c);
            return 0;
        });
    }
    for (TXLCell* c : covered)
        DestroyCell(c);
}

// ---- attributes ----

int32_t TXLSection::LineAttr(int layer, int firstLine, int lastLine, int firstPos, int lastPos, bool& uniform) const
{
    uniform = true;
    if (firstLine > lastLine || firstPos > lastPos)
        return 0;
    int32_t result = INT32_MIN;
    bool haveFirst = false;
    int32_t first = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        const TSList* list = lines_[layer].FindChild(line);
        for (int pos = firstPos; pos <= lastPos; ++pos) {
            const int32_t v = list ? list->Get(pos) : 0;
            if (pos == firstPos)
                result = std::max(result, v);
            if (!haveFirst) {
                first = v;
                haveFirst = true;
            } else if (v != first) {
                uniform = false;
            }
            if (!list && !uniform)
                break;
        }
    }
    return result;
}

int32_t TXLSection::AreaAttr(int layer, const TXLRect& r, bool& uniform) const
{
    const TXLAttrLayer& l = attrs_[layer - 2];
    const int32_t value = l.Value(r.Top, r.Left);
    uniform = true;
    for (int row = r.Top; row < r.Bottom && uniform; ++row)
        for (int col = r.Left; col < r.Right; ++col)
            if (l.Value(row, col) != value) {
                uniform = false;
                break;
            }
    return value;
}

int32_t TXLSection::GetRectAttr(const TXLRect& r, int id, bool& uniform) const
{
    switch (id) {
    case xaLeft: return LineAttr(0, r.Left, r.Left, r.Top, r.Bottom - 1, uniform);
    case xaTop: return LineAttr(1, r.Top, r.Top, r.Left, r.Right - 1, uniform);
    case xaRight: return LineAttr(0, r.Right, r.Right, r.Top, r.Bottom - 1, uniform);
    case xaBottom: return LineAttr(1, r.Bottom, r.Bottom, r.Left, r.Right - 1, uniform);
    case xaHInside: return LineAttr(1, r.Top + 1, r.Bottom - 1, r.Left, r.Right - 1, uniform);
    case xaVInside: return LineAttr(0, r.Left + 1, r.Right - 1, r.Top, r.Bottom - 1, uniform);
    default:
        if (id < 0 || id >= kXLAttrCount) {
            uniform = true;
            return 0;
        }
        return AreaAttr(XLAttrLayer(id), r, uniform);
    }
}

void TXLSection::WriteRectAttr(const TXLRect& r, int id, int32_t value)
{
    if (IsLineAttr(id)) {
        int layer = XLAttrLayer(id);
        int firstLine, lastLine, firstPos, lastPos;
        if (layer == 0) {
            firstPos = r.Top;
            lastPos = r.Bottom - 1;
            firstLine = id == xaLeft ? r.Left : id == xaRight ? r.Right : r.Left + 1;
            lastLine = id == xaLeft ? r.Left : id == xaRight ? r.Right : r.Right - 1;
        } else {
            firstPos = r.Left;
            lastPos = r.Right - 1;
            firstLine = id == xaTop ? r.Top : id == xaBottom ? r.Bottom : r.Top + 1;
            lastLine = id == xaTop ? r.Top : id == xaBottom ? r.Bottom : r.Bottom - 1;
        }
        if (layer == 1)
            RowListsWritten(firstLine);
        for (int line = firstLine; line <= lastLine; ++line) {
            TSList* list = value != 0 ? lines_[layer].GetChild(line) : lines_[layer].FindChild(line);
            if (list)
                list->Fill(firstPos, lastPos, value);
        }
        return;
    }
    if (id < 0 || id >= kXLAttrCount)
        return;
    TXLAttrLayer& layer = attrs_[XLAttrLayer(id) - 2];
    RowListsWritten(r.Top);
    for (int row = r.Top; row < r.Bottom; ++row) {
        TDefSList* list = value != layer.Default() ? layer.GetChild(row) : layer.FindChild(row);
        if (list)
            list->Fill(r.Left, r.Right - 1, value);
    }
}

TXLRect TXLSection::Widened(TXLRect r) const
{
    for (bool changed = true; changed;) {
        changed = false;
        for (TXLUnion* area : UnionsMeeting(r)) {
            const TXLRect u = r.United(area->rect_);
            if (!(u == r)) {
                r = u;
                changed = true;
            }
        }
    }
    return r;
}

void TXLSection::SetCellAttr(const TXLRect& bounds, int id, int32_t value)
{
    const std::pair<int, int32_t> attr{id, value};
    SetCellAttrs(bounds, std::span(&attr, 1));
}

void TXLSection::SetCellAttrs(const TXLRect& bounds, std::span<const std::pair<int, int32_t>> attrs)
{
    // Bounds no area meets have nothing to be widened by and no area to make uniform
    // again, whatever is written (writing makes no area); one look tells for them all.
    const bool alone = UnionsMeeting(bounds).empty();
    for (auto [id, value] : attrs) {
        if (id == xaColor) {
            // No colour means the base colour; a system colour written with the top bit
            // alone is the same colour as the base style's.
            const int32_t base = BaseStyle()->Attrs()[xaColor];
            if (value == clNone || (uint32_t(value) & 0x9FFFFFFFu) == (uint32_t(base) & 0x9FFFFFFFu))
                value = base;
        }
        if (alone || IsLineAttr(id))
            WriteRectAttr(bounds, id, value);
        else
            WriteRectAttr(Widened(bounds), id, value);
        if (alone)
            continue;
        const std::vector<TXLUnion*> areas = UnionsMeeting(bounds);
        for (TXLUnion* area : areas) {
            // Normalizing one area may remove another that met it.
            if (areas.size() > 1 && !HasUnion(area))
                continue;
            Normalize(area);
        }
    }
}

void TXLSection::SetLayerDefault(int layer, int32_t value)
{
    if (layer >= 2 && layer < kXLLayerCount) {
        attrs_[layer - 2].SetDefault(value);
        RowListsWritten(0);
    }
}

void TXLSection::ApplyBaseStyleDefaults()
{
    const TXLBaseStyle* base = BaseStyle();
    for (int layer = 2; layer < kXLLayerCount; ++layer)
        SetLayerDefault(layer, base->Attrs()[kLayerAttr[layer]]);
}

bool TXLSection::LayerHasLists(int layer) const
{
    return layer < 2 ? !lines_[layer].IsEmpty() : !attrs_[layer - 2].IsEmpty();
}

void TXLSection::WriteLayer(int layer, QIODevice& stream) const
{
    if (layer < 2)
        lines_[layer].WriteData(stream);
    else
        attrs_[layer - 2].WriteData(stream);
}

void TXLSection::ReadLayer(int layer, QIODevice& stream)
{
    RowListsWritten(0);
    if (layer < 2)
        lines_[layer].ReadData(stream);
    else
        attrs_[layer - 2].ReadData(stream);
}

void TXLSection::WriteLayerCount(int layer, QIODevice& stream) const
{
    if (layer < 2)
        lines_[layer].WriteCount(stream);
    else
        attrs_[layer - 2].WriteCount(stream);
}

void TXLSection::WriteLayerLists(int layer, QIODevice& stream, int first) const
{
    if (layer < 2)
        lines_[layer].WriteItems(stream, first);
    else
        attrs_[layer - 2].WriteItems(stream, first);
}

// ---- packing ahead ----

namespace {
// Rows made ahead at a time: a few pieces' worth of a layer's lists between two calls
// would leave the packer idle, a row at a time costs a writer each.
constexpr int kRowsAheadBatch = 256;
}  // namespace

void TXLSection::RowsFinished(int row)
{
    TPackAhead* ahead = TPackAhead::Current();
    if (!ahead || !ahead->Ahead())
        return;
    if (!rowsAhead_ || rowsAhead_->packer != ahead->Serial()) {
        rowsAhead_ = std::make_unique<RowsAhead>();
        rowsAhead_->packer = ahead->Serial();
    }
    RowsAhead& made = *rowsAhead_;
    if (row - made.nextRow < kRowsAheadBatch)
        return;
    const qint64 piece = ahead->PieceSize();
    // The part's bytes made so far handed over by whole pieces.
    auto handOver = [&](RowsAhead::Layer& l) {
        qint64 at = 0;
        for (; l.rest.size() - at >= piece; at += piece) {
            if (l.value < 0)
                l.value = ahead->Begin();
            ahead->Add(l.value, l.handed++, l.rest.constData() + at, piece);
        }
        l.rest.remove(0, at);
    };
    if (!made.cellsOff) {
        const qsizetype before = made.cells.rest.size();
        TXLNoticesHeld held;
        {
            TXLByteWriter out(made.cells.rest);
            for (int r = made.nextRow; r < row && !made.cellsOff; ++r) {
                const TXLRow* cells = FindChild(r);
                if (!cells || cells->IsEmpty())
                    continue;
                cells->ForEach([&](int, TXLCell* cell) {
                    if (cell->GetAsObject() || cell->GetProps().Contains(prBasedOn))
                        made.cellsOff = true;
                    return made.cellsOff ? 1 : 0;
                });
                if (!made.cellsOff)
                    WriteRowCells(r, *cells, out);
            }
        }
        // A text the stored form cannot hold is reported once, by the sheet's writer.
        if (held.Count() > 0)
            made.cellsOff = true;
        if (made.cellsOff)
            made.cells.rest.truncate(before);
        else
            handOver(made.cells);
    }
    // Layer 0 keeps its lists by column (each grows with every row): only the others
    // are made by row. A layer without lists has none for these rows either.
    for (int layer = 1; layer < kXLLayerCount; ++layer) {
        if (!LayerHasLists(layer))
            continue;
        RowsAhead::Layer& l = made.layers[layer];
        {
            TXLByteWriter out(l.rest);
            for (int r = made.nextRow; r < row; ++r)
                if (const TSList* list = LayerList(layer, r); list && !list->IsEmpty()) {
                    XLWriteInteger(out, r);
                    list->WriteData(out);
                }
        }
        handOver(l);
    }
    made.nextRow = row;
}

TXLSection::RowsMadeAhead TXLSection::TakeRowsAhead(const TPackAhead* packer)
{
    RowsMadeAhead made;
    if (packer && rowsAhead_ && rowsAhead_->packer == packer->Serial()) {
        auto take = [&](RowsAhead::Layer& l, bool unchanged) {
            MadeAhead m;
            m.value = l.value;
            m.handed = l.handed;
            m.rest = std::move(l.rest);
            m.nextRow = rowsAhead_->nextRow;
            m.unchanged = unchanged;
            return m;
        };
        made.cells = take(rowsAhead_->cells, !rowsAhead_->cellsChanged && !rowsAhead_->cellsOff);
        for (int layer = 0; layer < kXLLayerCount; ++layer)
            made.layers[size_t(layer)] = take(rowsAhead_->layers[layer], !rowsAhead_->changed);
    }
    rowsAhead_.reset();
    return made;
}

void TXLSection::WriteRowCells(int rowIndex, const TXLRow& row, QIODevice& stream)
{
    XLWriteInteger(stream, rowIndex);
    row.ForEach([&](int col, TXLCell* cell) {
        XLWriteInteger(stream, col);
        XLWriteInteger(stream, cell->GetCellClass()->Code());
        cell->SaveBlock(stream);
        return 0;
    });
    XLWriteInteger(stream, -1);
}

// ---- hints ----

QString TXLSection::HintOf(const TXLCell* cell) const
{
    const auto it = hints_.find(cell);
    return it == hints_.end() ? QString() : it->second;
}

bool TXLSection::SetHintOf(TXLCell* cell, const QString& hint)
{
    const auto it = hints_.find(cell);
    if (hint.isEmpty()) {
        if (it == hints_.end())
            return false;
        hints_.erase(it);
        return true;
    }
    if (it != hints_.end() && it->second == hint)
        return false;
    hints_[cell] = hint;
    return true;
}

std::unordered_map<TXLCell*, int> TXLSection::TakePendingStyles()
{
    std::unordered_map<TXLCell*, int> pending;
    pending.swap(pendingStyles_);
    return pending;
}

// ---- whole section ----

void TXLSection::Clear()
{
    rowsAhead_.reset();
    // Everything the cells leave in the section (hints, pending styles, references of
    // merged areas) goes below at once: each cell only gives up its owned object, and
    // the rows then delete their cells without taking anything back one by one.
    ForEach([](int, TXLRow* row) {
        row->ForEach([](int, TXLCell* cell) {
            cell->DestroyObject();
            return 0;
        });
        row->section_ = nullptr;
        return 0;
    });
    TListSList<TXLRow>::Clear();
    for (TXLUnion* area : unions_)
        delete area;
    unions_.clear();
    unionRows_.Clear();
    for (auto& l : lines_)
        l.Clear();
    for (auto& l : attrs_)
        l.Clear();
    hints_.clear();
    pendingStyles_.clear();
}

void TXLSection::Truncate(int axis, int n)
{
    if (axis == 1) {
        RowsMoved(n);
        SetCount(n);  // rows at n and above are destroyed with their cells
    } else {
        ForEach([&](int, TXLRow* row) {
            row->SetCount(n);  // cells at column n and above are destroyed
            return 0;
        });
    }
    const std::vector<TXLUnion*> areas = unions_;
    for (TXLUnion* area : areas) {
        const int start = axis == 0 ? area->rect_.Left : area->rect_.Top;
        const int end = axis == 0 ? area->rect_.Right : area->rect_.Bottom;
        if (start >= n) {
            RemoveUnion(area);
        } else if (end > n) {
            UnindexUnion(area);
            (axis == 0 ? area->rect_.Right : area->rect_.Bottom) = n;
            IndexUnion(area);
        }
    }
}

void TXLSection::InsertRow(int index)
{
    if (index < 0)
        return;
    Insert(index, nullptr);
    RowsMoved(index);
    // The row's attributes and merged areas move with it.
    for (auto& l : attrs_)
        l.Insert(index, nullptr);
    lines_[1].Insert(index, nullptr);
    lines_[0].ForEach([&](int, TSList* list) {
        list->Insert(index, 0);
        return 0;
    });
    std::vector<TXLUnion*> moved;
    for (TXLUnion* area : unions_) {
        if (area->rect_.Bottom <= index)
            continue;
        UnindexUnion(area);
        if (area->rect_.Top >= index)
            ++area->rect_.Top;
        ++area->rect_.Bottom;
        IndexUnion(area);
        moved.push_back(area);
    }
    for (TXLUnion* area : moved)
        if (HasUnion(area))
            Normalize(area);
}
