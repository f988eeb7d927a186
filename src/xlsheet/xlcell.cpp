#include "xlsheet/xlcell.h"

#include "xlsheet/xlerror.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsection.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"
#include "xlsheet/xlstyles.h"

// ---- placement ----

TXLSection* TXLProCell::GetSection() const
{
    return row_ ? row_->Section() : nullptr;
}

TXLSheet* TXLProCell::GetSheet() const
{
    TXLSection* section = GetSection();
    return section ? section->Sheet() : nullptr;
}

int TXLProCell::RowIndex() const
{
    return row_ ? row_->Index() : -1;
}

TXLRect TXLProCell::GetBounds() const
{
    if (IsMerged()) {
        if (TXLUnion* area = GetSection()->UnionOf(static_cast<const TXLCell*>(this)))
            return area->Rect();
    }
    const int r = RowIndex();
    return TXLRect{col_, r, col_ + 1, r + 1};
}

void TXLProCell::SetBounds(const TXLRect& r)
{
    GetSection()->SetCellBounds(static_cast<TXLCell*>(this), r);
}

TXLRect TXLProCell::GetSheetRect() const
{
    const TXLRect b = GetBounds();
    const QPoint origin = GetSheet()->SheetPoint(GetSection()->Sector(), b.Left, b.Top);
    return TXLRect{origin.x(), origin.y(), origin.x() + b.Width(), origin.y() + b.Height()};
}

void TXLProCell::SetWidth(int width)
{
    const TXLRect b = GetBounds();
    SetBounds(TXLRect{b.Left, b.Top, b.Left + width, b.Bottom});
}

void TXLProCell::SetHeight(int height)
{
    const TXLRect b = GetBounds();
    SetBounds(TXLRect{b.Left, b.Top, b.Right, b.Top + height});
}

// ---- style reference ----

TXLPersistent* TXLProCell::GetBasedOn() const
{
    return basedOn_;
}

void TXLProCell::SetBasedOn(TXLPersistent* style)
{
    TXLStyle* named = nullptr;
    if (style) {
        named = dynamic_cast<TXLStyle*>(style);
        TXLSheet* sheet = GetSheet();
        if (!named || !sheet || !sheet->GetStyler() || named->Styler() != sheet->GetStyler())
            throw EXLGridError(textOf(XlText::DetachedStyle));
    }
    if (named == basedOn_)
        return;
    basedOn_ = named;
    Changed(prBasedOn);
    // The groups the cell does not assign itself now come from the new source.
    for (int p = prControl; p <= prStyles; ++p)
        ReloadProp(TXLProp(p));
}

TXLPersistent* TXLProCell::GetPropSource(TXLProp prop) const
{
    if (TXLPersistent* source = TXLPersistent::GetPropSource(prop))
        return source;
    TXLSection* section = GetSection();
    return section ? section->BaseStyle() : nullptr;
}

// ---- attributes ----

int32_t TXLProCell::GetAttr(int id, bool& uniform) const
{
    return GetSection()->GetRectAttr(GetBounds(), id, uniform);
}

void TXLProCell::SetAttr(int id, int32_t value)
{
    GetSection()->SetCellAttr(GetBounds(), id, value);
    Changed(XLAttrProp(id));
}

void TXLProCell::StoredFormChanged()
{
    if (row_ && row_->Section())
        row_->Section()->RowCellsWritten(row_->Index());
}

void TXLProCell::Changed(TXLProp prop, int mask)
{
    // Even a group taken over may change what the cell stores (its font, once made).
    StoredFormChanged();
    TXLPersistent::Changed(prop, mask);
    if (IsInheriting())
        return;  // taking a group over is not a change of the sheet
    TXLSheet* sheet = GetSheet();
    if (!sheet)
        return;
    sheet->SetModified(true);
    if (prop == prValue && sheet->OnCellChanged && GetStyles().Contains(csNotify)) {
        const TXLRect r = GetSheetRect();
        sheet->OnCellChanged(*sheet, QPoint(r.Left, r.Top));
    }
}

// ---- TXLCell ----

QSize TXLCell::MeasureContent(IXLTextMeasurer& measurer) const
{
    const QString text = GetDisplayText();
    if (text.isEmpty())
        return QSize(0, 0);
    const TXLFont* font = FontIfAny();
    if (!font)
        font = &GetSection()->BaseStyle()->GetFont();
    const QSize extent = measurer.TextExtent(*font, text);
    return QSize(extent.width() + 2 + GetIndent(), extent.height() + 2);
}

int TXLCell::MeasureContentHeight(IXLTextMeasurer& measurer) const
{
    const QString text = GetDisplayText();
    if (text.isEmpty())
        return 0;
    const TXLFont* font = FontIfAny();
    if (!font)
        font = &GetSection()->BaseStyle()->GetFont();
    return measurer.TextHeight(*font, text) + 2;
}

QString TXLCell::GetHint() const
{
    TXLSection* section = GetSection();
    return section ? section->HintOf(this) : QString();
}

void TXLCell::SetHint(const QString& hint)
{
    if (!GetSection()->SetHintOf(this, hint))
        return;
    if (hint.isEmpty()) {
        props_.Exclude(prHint);
        StoredFormChanged();
        if (TXLSheet* sheet = GetSheet())
            sheet->SetModified(true);
    } else {
        Changed(prHint);
    }
}

void TXLCell::AssignProp(TXLPersistent& source, TXLProp prop, int mask)
{
    if (prop == prValue) {
        if (auto* value = dynamic_cast<TXLValue*>(&source)) {
            SetValue(value->GetValue());
            if (value->GetCellClass() == GetCellClass())
                SetAsObject(value->GetAsObject());
        }
        return;
    }
    if (prop == prHint) {
        if (auto* cell = dynamic_cast<TXLCell*>(&source))
            SetHint(cell->GetHint());
        return;
    }
    TXLPersistent::AssignProp(source, prop, mask);
}

TXLProps TXLCell::StoredProps() const
{
    TXLProps props = props_;
    props.Exclude(prBasedOn);
    return props;
}

void TXLCell::WriteData(QIODevice& stream) const
{
    TXLPersistent::WriteData(stream);
    const TXLProps props = StoredProps();
    if (props.Contains(prHint))
        XLWriteString(stream, GetHint());
    if (props.Contains(prBasedOn)) {
        const TXLStyler* styler = basedOn_ ? basedOn_->Styler() : nullptr;
        XLWriteInteger(stream, styler ? styler->IndexOf(basedOn_) : -1);
    }
    WriteValue(stream);
}

void TXLCell::ReadData(QIODevice& stream)
{
    TXLPersistent::ReadData(stream);
    const TXLProps stored = props_;
    if (stored.Contains(prHint))
        SetHint(XLReadString(stream));
    if (stored.Contains(prBasedOn))
        GetSection()->SetPendingStyle(this, XLReadInteger(stream));
    ReadValue(stream);
    props_ = stored;  // Props as stored, whatever the setters above marked
    StoredFormChanged();
}
