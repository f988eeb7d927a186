#pragma once
// A section of a sheet: one of the four areas (header rows over the client columns,
// header columns beside the client rows, the corner, the client area), each with
// section-local coordinates from 0. A section is a sparse list of rows (TXLRow, each a
// sparse list of cells by column) with its merged areas, its cell hints and eight
// attribute layers:
//
//   layer 0  left, right and inner vertical borders: per vertical line (line c is the
//            left edge of column c), per row; no default
//   layer 1  top, bottom and inner horizontal borders: per horizontal line, per column
//   layers 2..7  bias 1, bias 2, colour, frame, cell styles, layout: per row, per
//            column, an unwritten entry reading as the base style's attribute
//
// A border between two neighbouring cells is one entry: the right border of (c, r) is the
// left border of (c + 1, r).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <array>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xlsheet/xllists.h"
#include "xlsheet/xltypes.h"

class TXLCell;
class TXLCellClass;
class TXLSection;
class TXLSheet;
class TXLBaseStyle;
class TPackAhead;

enum TXLSector : uint8_t { sCols = 0, sRows = 1, sTitle = 2, sClient = 3 };
inline constexpr int kXLSectorCount = 4;
inline constexpr int kXLLayerCount = 8;

// The layer that holds an attribute (borders of the four straight sides and the insides
// share layers 0 and 1).
constexpr int XLAttrLayer(int id)
{
    switch (id) {
    case xaLeft:
    case xaRight:
    case xaVInside: return 0;
    case xaTop:
    case xaBottom:
    case xaHInside: return 1;
    case xaBias1: return 2;
    case xaBias2: return 3;
    default: return id - 4;  // colour 4, frame 5, cell styles 6, layout 7
    }
}

// The cells of one row, by section-local column.
class TXLRow : public TObjectSList<TXLCell> {
public:
    ~TXLRow() override;
    // Section-local row index; -1 while the row is being cleared.
    int Index() const { return clearing_ ? -1 : index_; }
    TXLSection* Section() const { return section_; }
    void Clear() override;

protected:
    void FreeItem(TXLCell* cell) override;
    void Moved(int first, int last) override;

private:
    friend class TXLSection;
    int index_ = -1;
    TXLSection* section_ = nullptr;
    bool clearing_ = false;
};

// A merged area: section-local rectangle and the cell at its top-left corner (none
// after that cell was destroyed, or for an area read from a stored sheet before its
// cell).
class TXLUnion {
public:
    TXLSection* Section() const { return section_; }
    const TXLRect& Rect() const { return rect_; }
    TXLCell* Cell() const { return cell_; }

private:
    friend class TXLSection;
    TXLSection* section_ = nullptr;
    TXLRect rect_;
    TXLCell* cell_ = nullptr;
};

// Layers 0 and 1: line lists of packed borders.
using TXLLineLayer = TListSList<TSList>;

// Layers 2..7: row lists whose unwritten entries read as the layer default.
class TXLAttrLayer : public TListSList<TDefSList> {
public:
    int32_t Default() const { return default_; }
    // The default of every row list, present and future.
    void SetDefault(int32_t value);
    int32_t Value(int row, int col) const
    {
        const TDefSList* list = FindChild(row);
        return list ? list->Get(col) : default_;
    }

protected:
    void InitChild(TDefSList* child, int index) override;

private:
    int32_t default_ = 0;
};

class TXLSection : public TListSList<TXLRow> {
public:
    TXLSection(TXLSheet* sheet, TXLSector sector);
    ~TXLSection() override;

    TXLSheet* Sheet() const { return sheet_; }
    TXLSector Sector() const { return sector_; }
    // The client base style for the client area, the header base style for the others.
    TXLBaseStyle* BaseStyle() const;
    // The section's extent from the sheet's counts.
    int Width() const;
    int Height() const;

    // ---- cells (section-local coordinates) ----
    // The cell at a point, created (of the base style's cell class) when missing; a point
    // inside a merged area yields the area's cell.
    TXLCell* GetCell(int col, int row);
    // As GetCell but never creates.
    TXLCell* FindCell(int col, int row) const;
    // The cell stored exactly at a point (no merged-area lookup), or nullptr.
    TXLCell* CellAt(int col, int row) const;
    // A cell of the given class at a point: an existing cell of that class is returned;
    // a cell of another class is replaced by a new one that keeps its font and value.
    TXLCell* CreateCell(const TXLCellClass* cls, int col, int row);
    // Destroys a cell (its value, hint and merged-area reference go with it).
    void DestroyCell(TXLCell* cell);
    // Visits every cell, rows and columns in ascending order.
    template <typename F> void ForEachCell(F&& visit) const
    {
        ForEach([&](int, TXLRow* row) {
            row->ForEach([&](int, TXLCell* cell) {
                visit(cell);
                return 0;
            });
            return 0;
        });
    }
    // Number of cells (for tests and statistics).
    int CellCount() const;

    // ---- merged areas ----
    const std::vector<TXLUnion*>& Unions() const { return unions_; }
    // The area that contains a point (the one whose cell is at the point first).
    TXLUnion* UnionAt(int col, int row) const;
    // The area that a cell originates.
    TXLUnion* UnionOf(const TXLCell* cell) const;
    // An area read from a stored sheet: exactly as stored, without a cell and without
    // normalization.
    TXLUnion* AddStoredUnion(const TXLRect& rect);
    void RemoveUnion(TXLUnion* area);
    // The area is one of the section's (not removed meanwhile).
    bool HasUnion(const TXLUnion* area) const;
    // Gives a cell a merged area (or removes it), as TXLProCell::SetBounds.
    void SetCellBounds(TXLCell* cell, const TXLRect& r);
    // Makes an area's attributes uniform and destroys the cells it covers.
    void Normalize(TXLUnion* area);

    // ---- attributes ----
    // An attribute over a rectangle; Uniform tells whether every position holds the same.
    int32_t GetRectAttr(const TXLRect& r, int id, bool& uniform) const;
    // Writes an attribute for a cell with these bounds: line attributes along their lines,
    // the others over the bounds widened by every merged area they meet; then the areas
    // that meet the bounds are normalized again.
    void SetCellAttr(const TXLRect& bounds, int id, int32_t value);
    // Several attributes for the same bounds, as SetCellAttr one by one (the merged areas
    // that meet the bounds are looked for once).
    void SetCellAttrs(const TXLRect& bounds, std::span<const std::pair<int, int32_t>> attrs);
    // Writes an attribute over a rectangle as it is (no widening, no normalization).
    void WriteRectAttr(const TXLRect& r, int id, int32_t value);
    // Layers 2..7 take the base style's attributes as their defaults.
    void ApplyBaseStyleDefaults();
    void SetLayerDefault(int layer, int32_t value);
    TXLLineLayer& LineLayer(int layer) { return lines_[layer]; }
    TXLAttrLayer& AttrLayer(int layer) { return attrs_[layer - 2]; }
    // Whether a layer (0..7) holds at least one line or row list, and its stored form.
    bool LayerHasLists(int layer) const;
    void WriteLayer(int layer, QIODevice& stream) const;
    void ReadLayer(int layer, QIODevice& stream);
    // A layer's stored form in two parts: the number of its lists, then the lists (those
    // of the lines or rows from `first` on).
    void WriteLayerCount(int layer, QIODevice& stream) const;
    void WriteLayerLists(int layer, QIODevice& stream, int first = 0) const;

    // ---- packing ahead ----
    // The rows above `row` are final: a sheet filled row by row (a document's statement)
    // says so as it goes. When the thread packs ahead (TPackAhead::Current), the cells
    // and the lists of the layers kept by row (1 to 7) of the rows finished since the
    // last call are made in their stored form now and each whole piece of them is
    // handed to the packer, so that the record set that stores the sheet finds them
    // packed. A row changed after all is found changed when the sheet is stored, and
    // its part is made again.
    void RowsFinished(int row);
    // The cells or a layer's lists made ahead: the packer's value that holds them (-1
    // when there are none), its pieces handed over (whole ones), the bytes made after
    // them, and the rows made (those above nextRow). Unchanged: nothing of those rows
    // that the part stores changed since it was made, so the pieces and the rest are
    // the part's stored form above nextRow as it is now.
    struct MadeAhead {
        int value = -1;
        qint64 handed = 0;
        QByteArray rest;
        int nextRow = 0;
        bool unchanged = false;
    };
    struct RowsMadeAhead {
        MadeAhead cells;
        std::array<MadeAhead, kXLLayerCount> layers;
    };
    // What was made ahead for `packer`, for the writer of the stored sheet; forgets it.
    RowsMadeAhead TakeRowsAhead(const TPackAhead* packer);
    // A cell of row `row` changed what it stores, or a cell was made or destroyed there:
    // the cells made ahead are no longer the rows' stored form if the row was made.
    void RowCellsWritten(int row)
    {
        if (rowsAhead_ && row < rowsAhead_->nextRow)
            rowsAhead_->cellsChanged = true;
    }
    // A row's cells in their stored form: the row's number, each cell's column, class
    // code and block, then -1.
    static void WriteRowCells(int rowIndex, const TXLRow& row, QIODevice& stream);

    // ---- hints and pending style references ----
    QString HintOf(const TXLCell* cell) const;
    // Returns true when the hint changed.
    bool SetHintOf(TXLCell* cell, const QString& hint);
    // A style position read from a stored sheet, resolved by TXLSheet::Loaded.
    void SetPendingStyle(TXLCell* cell, int index) { pendingStyles_[cell] = index; }
    std::unordered_map<TXLCell*, int> TakePendingStyles();

    // ---- whole-section operations ----
    // Rows, cells, layers, hints and merged areas.
    void Clear() override;
    // Destroys rows (axis 1) or cells of columns (axis 0) at N and above and cuts the
    // merged areas at N.
    void Truncate(int axis, int n);
    // Inserts an empty row at Index, moving the rows at and below it down by one.
    void InsertRow(int index);

protected:
    void InitChild(TXLRow* row, int index) override;
    void Moved(int first, int last) override;

private:
    friend class TXLRow;
    friend class TXLCell;
    TXLCell* PlaceNewCell(const TXLCellClass* cls, int col, int row);
    // Everything a cell leaves behind, except its place in the row.
    void ReleaseCell(TXLCell* cell);
    void IndexUnion(TXLUnion* area);
    void UnindexUnion(TXLUnion* area);
    void SetUnionRect(TXLUnion* area, const TXLRect& rect);
    std::vector<TXLUnion*> UnionsMeeting(const TXLRect& r) const;
    TXLRect Widened(TXLRect r) const;
    int32_t LineAttr(int layer, int firstLine, int lastLine, int firstPos, int lastPos, bool& uniform) const;
    int32_t AreaAttr(int layer, const TXLRect& r, bool& uniform) const;

    // The lists of the rows from `firstRow` on are written: those made ahead are no
    // longer the rows' stored form.
    void RowListsWritten(int firstRow)
    {
        if (rowsAhead_ && firstRow < rowsAhead_->nextRow)
            rowsAhead_->changed = true;
    }
    // Rows from `firstRow` on moved or went: neither the lists nor the cells made ahead
    // are their stored form.
    void RowsMoved(int firstRow)
    {
        RowListsWritten(firstRow);
        RowCellsWritten(firstRow);
    }
    const TSList* LayerList(int layer, int index) const
    {
        return layer < 2 ? lines_[layer].FindChild(index) : attrs_[layer - 2].FindChild(index);
    }

    TXLSheet* sheet_;
    TXLSector sector_;
    // The cells and the layers' lists made ahead (RowsFinished).
    struct RowsAhead {
        quint64 packer = 0;         // the packer's serial
        int nextRow = 0;            // the first row not made yet
        bool changed = false;       // a list of a row made was written since
        bool cellsChanged = false;  // a cell of a row made changed since
        // Cells are not made ahead once a row holds one whose stored form depends on
        // more than the cell (a named style's place, an owned object) or that would
        // report a notice: the sheet's writer stores them.
        bool cellsOff = false;
        struct Layer {
            int value = -1;     // the packer's value, once a piece was handed over
            qint64 handed = 0;  // pieces handed over
            QByteArray rest;    // made, not yet a whole piece
        } cells, layers[kXLLayerCount];
    };
    std::unique_ptr<RowsAhead> rowsAhead_;
    TXLLineLayer lines_[2];
    TXLAttrLayer attrs_[6];
    std::vector<TXLUnion*> unions_;
    // The merged areas by the rows they cover: the rows of an ordinary sheet by their
    // number (a statement of 10,000 rows looks a row up for every cell it makes and
    // frames, a hash and a node apiece), rows far down, which only a stored sheet may
    // name, by a map.
    class UnionRows {
    public:
        static constexpr int kDenseRows = 65536;
        bool Empty() const { return filled_ == 0; }
        const std::vector<TXLUnion*>* Find(int row) const
        {
            if (row >= 0 && row < kDenseRows) {
                if (size_t(row) >= dense_.size() || dense_[size_t(row)].empty())
                    return nullptr;
                return &dense_[size_t(row)];
            }
            const auto it = sparse_.find(row);
            return it == sparse_.end() ? nullptr : &it->second;
        }
        void Add(int row, TXLUnion* area);
        void Remove(int row, TXLUnion* area);
        void Clear();

    private:
        std::vector<std::vector<TXLUnion*>> dense_;
        std::unordered_map<int, std::vector<TXLUnion*>> sparse_;
        size_t filled_ = 0;  // rows with areas
    };
    UnionRows unionRows_;
    std::unordered_map<const TXLCell*, QString> hints_;
    std::unordered_map<TXLCell*, int> pendingStyles_;
};
