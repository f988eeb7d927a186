#pragma once
// A cell of a sheet: its place (row, column, merged area), its style reference and the
// cell operations that documents use besides the value and formatting operations.
//
// Cells are made and destroyed by their section (TXLSheet::GetCell, TXLSection); a cell
// lives in a row of its section at its column. Its bounds are the merged area it
// originates, or the single cell.
#include <QPoint>
#include <QSize>

#include "xlsheet/xltypes.h"
#include "xlsheet/xlvalue.h"

class IXLTextMeasurer;
class TXLRow;
class TXLSection;
class TXLSheet;
class TXLStyle;

class TXLProCell : public TXLValue {
public:
    TXLSection* GetSection() const;
    TXLSheet* GetSheet() const;
    TXLRow* Row() const { return row_; }
    // Section-local column and row.
    int Col() const { return col_; }
    int RowIndex() const;

    // Section-local bounds: the merged area the cell originates, else the cell itself.
    virtual TXLRect GetBounds() const;
    // Merges: R is moved to start at the cell and clipped to the section; a result that
    // spans more than one cell becomes the cell's merged area, anything else removes it.
    virtual void SetBounds(const TXLRect& r);
    // Bounds in sheet coordinates.
    TXLRect GetSheetRect() const;
    // Span in columns and rows.
    int GetWidth() const { return GetBounds().Width(); }
    int GetHeight() const { return GetBounds().Height(); }
    void SetWidth(int width);
    void SetHeight(int height);
    bool IsMerged() const { return HasState(stMerged); }

    // Style reference: only a style of the sheet's styler (else EXLGridError
    // "Нельзя использовать отсоединенный стиль!"; the cell keeps its style).
    TXLPersistent* GetBasedOn() const override;
    void SetBasedOn(TXLPersistent* style) override;
    TXLStyle* Style() const { return basedOn_; }

    // A cell's class never changes after creation.
    void SetCellClass(const TXLCellClass*) override { }
    using TXLPersistent::GetAttr;
    int32_t GetAttr(int id, bool& uniform) const override;
    void SetAttr(int id, int32_t value) override;
    void Changed(TXLProp prop, int mask = 0) override;
    // Falls back to the section's base style.
    TXLPersistent* GetPropSource(TXLProp prop) const override;

protected:
    friend class TXLSection;
    friend class TXLRow;
    void StoredFormChanged() override;
    int32_t col_ = 0;  // first: it fills the tail of the formatting members
    TXLRow* row_ = nullptr;
    TXLStyle* basedOn_ = nullptr;
};

class TXLCell : public TXLProCell {
public:
    // The extent of the display text in the cell's font (the section base style's font
    // when the cell has none) plus 2 pixels, the width also plus Indent; 0 x 0 for an
    // empty text.
    virtual QSize MeasureContent(IXLTextMeasurer& measurer) const;
    // MeasureContent's height alone (the text's width not measured); a cell class that
    // measures its content otherwise gives the height of its MeasureContent.
    virtual int MeasureContentHeight(IXLTextMeasurer& measurer) const;
    // The hint text, kept by the section; an empty text removes it and prHint.
    virtual QString GetHint() const;
    void SetHint(const QString& hint);

    // Copies the value (as a Variant, and the owned object between cells of one class)
    // and the hint besides the groups of TXLPersistent.
    void AssignProp(TXLPersistent& source, TXLProp prop, int mask = 0) override;
    void ReadData(QIODevice& stream) override;
    void WriteData(QIODevice& stream) const override;

    // Notifications a view sends: a double click and a key press (true when the cell
    // consumed the key). Nothing on the server opens anything.
    virtual void DblClick() { }
    virtual bool KeyPress(QChar /*key*/) { return false; }

protected:
    // Owned objects are made when the cell is placed and released when it is destroyed.
    virtual void CreateObject() { }
    virtual void DestroyObject() { }
    // The stored value of the class (after the formatting block).
    virtual void WriteValue(QIODevice& /*stream*/) const { }
    virtual void ReadValue(QIODevice& /*stream*/) { }
    // prBasedOn is never written: documents do not give cells named styles.
    TXLProps StoredProps() const override;
    friend class TXLSection;
};
