#pragma once
// TXLPersistent: the formatting model shared by cells and styles. Ten property groups
// (style reference, control data, layout, colour, font, borders, frame, cell styles,
// value, hint), the set Props of the groups an object assigns itself, and twelve numbered
// attributes (borders, colour, frame, cell styles, layout). What an object does not
// assign itself it takes over from the object it is based on, in the end from the base
// style of its sheet section.
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

#include "xlsheet/xlfont.h"
#include "xlsheet/xltypes.h"

class TXLCellClass;

class TXLPersistent {
public:
    // State flags.
    enum : uint8_t {
        stViewFlag = 1,     // a view works on this cell
        stInvalidated = 2,  // the cell's area was invalidated
        stAlwaysStore = 8,  // styles: setters store and signal even an equal value
        stInheriting = 16,  // changes do not mark groups as assigned
        stTextStale = 32,   // the value or Format changed (for views; texts are built on demand)
        stMerged = 64,      // the cell is the origin of a merged area
    };

    TXLPersistent();
    TXLPersistent(const TXLPersistent&) = delete;
    TXLPersistent& operator=(const TXLPersistent&) = delete;
    virtual ~TXLPersistent();

    // ---- slot operations ----
    virtual TXLPersistent* GetBasedOn() const { return nullptr; }
    virtual void SetBasedOn(TXLPersistent* /*style*/) { }
    virtual const TXLCellClass* GetCellClass() const = 0;
    virtual void SetCellClass(const TXLCellClass* /*cls*/) { }
    // The attribute's value; Uniform tells whether it is the same along the whole edge or
    // area of a merged cell (styles: always).
    virtual int32_t GetAttr(int id, bool& uniform) const = 0;
    virtual void SetAttr(int id, int32_t value) = 0;
    // A group changed: unless inheriting, the group becomes the object's own.
    virtual void Changed(TXLProp prop, int mask = 0);
    // Copies one group from Source; Mask 0 the whole group, otherwise the parts it names.
    virtual void AssignProp(TXLPersistent& source, TXLProp prop, int mask = 0);
    // The first object of the chain self, GetBasedOn, ... that assigns the group itself.
    virtual TXLPersistent* GetPropSource(TXLProp prop) const;
    // The object block of the stored sheet form (without its length).
    virtual void ReadData(QIODevice& stream);
    virtual void WriteData(QIODevice& stream) const;
    // The display text built from the value and the Format (values only).
    virtual QString FormatText() const { return {}; }
    // Props := [] and every group copied from Source in order.
    virtual void Assign(TXLPersistent& source);

    int32_t GetAttr(int id) const
    {
        bool uniform;
        return GetAttr(id, uniform);
    }

    // The object block inside a length block (Integer L counted from L itself).
    void SaveBlock(QIODevice& stream) const;
    void LoadBlock(QIODevice& stream);
    // Takes a group over from its source again (no-op when the object assigns it itself).
    void ReloadProp(TXLProp prop, int mask = 0);

    // ---- font ----
    // The object's font, created on first use (and then equal to the inherited font).
    TXLFont& GetFont() const;
    // The font when one exists, else nullptr (never creates it).
    const TXLFont* FontIfAny() const { return font_.get(); }
    // A font equal to what GetFont gives, without creating the object's own: its own
    // when it has one, else the font of the object it takes the font from (readers of a
    // whole sheet would otherwise give every cell a font of its own).
    const TXLFont& EffectiveFont() const;
    void SetFont(const TXLFont& font);

    // ---- attributes ----
    TColor GetColor() const { return UnpackXLBorder(GetAttr(xaColor)).Color; }
    void SetColor(TColor color) { SetAttr(xaColor, color); }
    // Reads a side's border into Border and returns it packed (0 = no line).
    int32_t GetBorder(TXLSide side, TXLBorder& border) const;
    TXLBorder GetBorder(TXLSide side) const { return UnpackXLBorder(GetAttr(side)); }
    void SetBorder(TXLSide side, const TXLBorder& border) { SetAttr(side, PackXLBorder(border)); }
    // Sides with a line that is the same along the whole edge; setting gives each new side
    // a black line of width 1 and removes the lines of the sides left out.
    TXLSides GetSides() const;
    void SetSides(TXLSides sides);
    TXLLayout GetLayout() const { return UnpackXLLayout(GetAttr(xaLayout)); }
    void SetLayout(const TXLLayout& layout);
    void SetLayoutValue(const TXLLayout& layout) { SetAttr(xaLayout, PackXLLayout(layout)); }
    THorzAlign GetHorzAlign() const { return GetLayout().HorzAlign; }
    void SetHorzAlign(THorzAlign value);
    TVertAlign GetVertAlign() const { return GetLayout().VertAlign; }
    void SetVertAlign(TVertAlign value);
    int GetIndent() const { return GetLayout().Indent; }
    void SetIndent(int value);
    TWrapMode GetWrapMode() const { return GetLayout().WrapMode; }
    void SetWrapMode(TWrapMode value);
    TXLFrame GetFrame() const { return TXLFrame(GetAttr(xaFrame) & 0xFF); }
    void SetFrame(TXLFrame frame) { SetAttr(xaFrame, frame); }
    TXLCellStyles GetStyles() const { return TXLCellStyles::FromBits(uint8_t(GetAttr(xaStyles))); }
    void SetStyles(TXLCellStyles styles) { SetAttr(xaStyles, styles.ToBits()); }

    // ---- control data ----
    int GetEditor() const { return editor_; }
    // A value outside the editors of the cell class becomes 0.
    void SetEditor(int editor);
    const QString& GetFormat() const { return *format_; }
    void SetFormat(const QString& format);

    TXLProps GetProps() const { return props_; }
    // Groups whose membership changes are taken over from their source again.
    void SetProps(TXLProps props);

    uint8_t State() const { return state_; }
    bool HasState(uint8_t flag) const { return (state_ & flag) != 0; }
    void SetState(uint8_t flag, bool on) { state_ = on ? uint8_t(state_ | flag) : uint8_t(state_ & ~flag); }
    bool IsAlwaysStore() const { return HasState(stAlwaysStore); }
    bool IsInheriting() const { return HasState(stInheriting); }

protected:
    friend class TXLFont;
    // The font reported a change.
    void FontChanged() { Changed(prFont); }
    // Creates the font without taking it over from the source.
    TXLFont& EnsureFontRaw() const;
    // What the object stores changed other than through Changed (its Props set or
    // cleared): cells tell their section (the stored form of rows made ahead).
    virtual void StoredFormChanged() { }
    // Hooks of the object block for the parts between control data and the class's own.
    virtual bool WritesCellClass() const { return IsAlwaysStore(); }
    // The Props written into the object block.
    virtual TXLProps StoredProps() const { return props_; }

    // Members are packed: a sheet holds hundreds of thousands of cells.
    mutable std::unique_ptr<TXLFont> font_;
    const QString* format_;  // interned (XLInternFormat)
    int8_t editor_ = 0;
    uint8_t state_ = 0;
    TXLProps props_;
};

// The one shared copy of a display format: formats are few, cells many. The returned
// string lives as long as the program.
const QString* XLInternFormat(const QString& format);

// Marks an object as inheriting for the lifetime of the guard.
class TXLInheritGuard {
public:
    explicit TXLInheritGuard(TXLPersistent& obj) : obj_(obj), was_(obj.IsInheriting())
    {
        obj_.SetState(TXLPersistent::stInheriting, true);
    }
    ~TXLInheritGuard() { obj_.SetState(TXLPersistent::stInheriting, was_); }

private:
    TXLPersistent& obj_;
    bool was_;
};
