#pragma once
// TXLSheet: the spreadsheet that every document fills. ColCount client columns and
// RowCount client rows, TitleRows header rows above and TitleCols header columns to the
// left; sparse cells, merged areas, per-cell formatting, column widths and row heights in
// pixels and a few print settings.
//
// Coordinates are sheet coordinates, column first: columns 0 .. ColCount - 1 and rows
// 0 .. RowCount - 1 are the client area, columns -TitleCols .. -1 and rows
// -TitleRows .. -1 the headers. Sizes are pixels; SetSize with -1 fits the size to the
// content. Axis 0 is columns, axis 1 rows.
//
// A sheet is used by one thread at a time (the document thread that builds it).
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "xlsheet/xlcell.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xllists.h"
#include "xlsheet/xlpicture.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlstyles.h"

class IXLTextMeasurer;
class QIODevice;

// Column widths and row heights: stored value = size - default size; Count is the count
// of the axis part.
class TXLSizeList : public TZeroSList { };

// Sheets destroyed on a thread while one of these lives on it leave it their sections
// (rows, cells, layers and merged areas: nearly all a large sheet holds), which it
// frees when it goes. A document's job frees its module in the turn of the user's
// builds, and the sheets of a register of 10,000 structures (200,000 cells) took a
// quarter of its thread's time to free: they are freed after the turn, so that the
// user's next build does not wait for them. A section keeps nothing of its sheet that
// freeing it looks at.
class TXLSheetsFreedLater {
public:
    TXLSheetsFreedLater();
    ~TXLSheetsFreedLater();
    TXLSheetsFreedLater(const TXLSheetsFreedLater&) = delete;
    TXLSheetsFreedLater& operator=(const TXLSheetsFreedLater&) = delete;

    // The thread's innermost one, nullptr when none lives.
    static TXLSheetsFreedLater* Current();
    void Take(std::unique_ptr<TXLSection> section) { sections_.push_back(std::move(section)); }

private:
    std::vector<std::unique_ptr<TXLSection>> sections_;
    TXLSheetsFreedLater* previous_;
};

class TXLSheet {
public:
    // 5 x 5 client cells, one header column and row, columns 60 and rows 15 pixels.
    TXLSheet();
    TXLSheet(const TXLSheet&) = delete;
    TXLSheet& operator=(const TXLSheet&) = delete;
    ~TXLSheet();

    // ---- stored properties (component stream) ----
    QString Name;   // component name ("ListSheet" for a template, empty for a sheet made in code)
    QString Title;  // stored only
    int PrintLeftMargin = 0;
    int PrintTopMargin = 0;
    int PrintRightMargin = 0;
    int PrintBottomMargin = 0;
    bool PrintGridLines = false;
    bool ReadOnly = false;
    int Left = 0;  // designer position of a template sheet (0 for sheets made in code)
    int Top = 0;
    TXLPicture Background;

    // ---- cells ----
    // The cell at these coordinates, created when missing (also beyond the counts); a
    // point inside a merged area yields the area's cell. Coordinates left of
    // -TitleCols or above -TitleRows raise EXLGridError.
    TXLCell* GetCell(int col, int row);
    // As GetCell but never creates: nullptr when there is no cell.
    TXLCell* FindCell(int col, int row) const;
    // A cell of the given class at these coordinates (replacing a cell of another class,
    // which hands over its font and value).
    TXLCell* CreateCell(const TXLCellClass* cls, int col, int row);
    double GetCellAsFloat(int col, int row) const;
    QString GetCellAsString(int col, int row) const;
    void SetCellAsFloat(int col, int row, double value);

    // ---- counts ----
    // Client columns (axis 0) or rows (axis 1). A smaller count destroys the cells beyond
    // it and cuts merged areas; sizes beyond it are dropped. Below 0 counts as 0; above
    // kMaxCount raises EXLGridError.
    int GetCount(int axis) const;
    void SetCount(int axis, int n);
    // Header columns (axis 0) or rows (axis 1).
    int GetTitleCount(int axis) const;
    void SetTitleCount(int axis, int n);
    int ColCount() const { return GetCount(0); }
    int RowCount() const { return GetCount(1); }
    int TitleCols() const { return GetTitleCount(0); }
    int TitleRows() const { return GetTitleCount(1); }
    static constexpr int kMaxCount = 1048576;

    // ---- sizes ----
    // Width of a column (axis 0) or height of a row (axis 1); a negative index is a header
    // column or row (-1 is the one next to the client area).
    int GetSize(int index, int axis) const;
    // Value -1 fits to the content; OnSizing may change the value; a maximum of the axis
    // cuts it. A position beyond the count is ignored (set counts before sizes). Values
    // below -1 or above kMaxSize raise EXLGridError.
    void SetSize(int index, int axis, int value);
    int GetDefSize(int axis) const;
    // The default of both lists of the axis; explicit sizes of the axis are forgotten.
    void SetDefSize(int axis, int value);
    int GetMaxSize(int axis) const;
    // 0 or less: no maximum.
    void SetMaxSize(int axis, int value);
    // The size that fits the content of a column or row (its default when nothing shows).
    int FitSize(int index, int axis) const;
    static constexpr int kMaxSize = 32767;
    TXLSizeList& SizeList(int axis, bool title) { return sizes_[axis][title ? 1 : 0]; }
    const TXLSizeList& SizeList(int axis, bool title) const { return sizes_[axis][title ? 1 : 0]; }

    // ---- styles ----
    // 0 the client base style, 1 the header base style.
    TXLBaseStyle* GetBaseStyle(int index) const;
    // Assigns the given style's properties into a base style.
    void SetBaseStyle(int index, TXLPersistent& style);
    TXLStyler* GetStyler() const { return styler_; }
    // Switching stylers keeps the cells' styles by alias.
    void SetStyler(TXLStyler* styler);

    // ---- sections ----
    TXLSection* Section(TXLSector sector) const { return sections_[sector].get(); }
    // The section of sheet coordinates; Col and Row become section-local. nullptr for
    // coordinates outside every section.
    TXLSection* ResolveSection(int& col, int& row) const;
    // Sheet coordinates of a section-local point.
    QPoint SheetPoint(TXLSector sector, int col, int row) const;
    // Clears all four sections (rows, cells, layers, hints, merged areas).
    void ClearSections();
    template <typename F> void ForEachCell(F&& visit) const
    {
        for (const auto& s : sections_)
            s->ForEachCell(visit);
    }
    // Inserts an empty header-column row (section sRows) at Index.
    void InsertRowHeader(int index);

    // ---- state and events ----
    bool Modified() const { return modified_; }
    void SetModified(bool modified);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate()
    {
        if (updateCount_ > 0)
            --updateCount_;
    }
    int UpdateCount() const { return updateCount_; }
    // After reading from a stored sheet: cells that carried a style position get the
    // styler's style there; without a styler every style reference is dropped.
    void Loaded();

    std::function<void(TXLSheet&, int axis, int index, int& value)> OnSizing;
    std::function<void(TXLSheet&)> OnModified;
    std::function<void(TXLSheet&, QPoint)> OnCellChanged;
    std::function<void(TXLSheet&)> OnStylerChanged;

    // ---- text metrics ----
    IXLTextMeasurer& TextMeasurer() const;
    // nullptr returns to the process default (XLDefaultTextMeasurer).
    void SetTextMeasurer(std::shared_ptr<IXLTextMeasurer> measurer) { measurer_ = std::move(measurer); }

    // ---- stored form ----
    // The sheet as a component stream ("TPF0" ... "XLData"); defined with the stored
    // sheet form (xldata.cpp, xl_stream_sheet.cpp), not here.
    void SaveToStream(QIODevice& stream);
    void LoadFromStream(QIODevice& stream);
    void SaveToFile(const QString& fileName);
    void WriteXLData(QIODevice& stream);
    void ReadXLData(QIODevice& stream);

    // Internal: a base style's attribute changed (its sections take it as their default).
    void BaseStyleAttrChanged(TXLBaseStyle* style, int id);
    // Internal: every cell of the sections that use a base style takes a group over again.
    void ReloadBaseStyleGroup(TXLBaseStyle* style, TXLProp prop, int mask);
    bool IsDestroying() const { return destroying_; }

private:
    void CheckCount(int n) const;
    void ChangeCount(int axis, bool title, int n);

    std::unique_ptr<TXLBaseStyle> baseStyles_[2];
    std::unique_ptr<TXLSection> sections_[kXLSectorCount];
    TXLSizeList sizes_[2][2];  // [axis][0 client, 1 header]
    int maxSizes_[2] = {0, 0};
    TXLStyler* styler_ = nullptr;
    std::shared_ptr<IXLTextMeasurer> measurer_;
    int updateCount_ = 0;
    bool modified_ = false;
    bool destroying_ = false;
};
