#include "xlsheet/xlstyles.h"

#include <algorithm>

#include "xlsheet/xlcell.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"

// ---- TXLProStyle ----

TXLProStyle::TXLProStyle()
{
    SetState(stAlwaysStore, true);
    const TXLManager& manager = TXLManager::Instance();
    cellClass_ = manager.DefaultCellClass();
    const QStringList& formats = manager.FormatsOf(cellClass_);
    if (!formats.isEmpty())
        format_ = XLInternFormat(formats.front());
}

void TXLProStyle::SetCellClass(const TXLCellClass* cls)
{
    cellClass_ = cls;
    editor_ = 0;
}

int32_t TXLProStyle::GetAttr(int id, bool& uniform) const
{
    uniform = true;
    return id >= 0 && id < kXLAttrCount ? attrs_[size_t(id)] : 0;
}

void TXLProStyle::SetAttr(int id, int32_t value)
{
    if (id < 0 || id >= kXLAttrCount)
        return;
    if (attrs_[size_t(id)] == value && !IsAlwaysStore())
        return;
    attrs_[size_t(id)] = value;
    AttrStored(id);
    Changed(XLAttrProp(id));
}

void TXLProStyle::WriteData(QIODevice& stream) const
{
    TXLPersistent::WriteData(stream);
    for (int32_t a : attrs_)
        XLWriteInteger(stream, a);
}

void TXLProStyle::ReadData(QIODevice& stream)
{
    TXLPersistent::ReadData(stream);
    for (int id = 0; id < kXLAttrCount; ++id)
        SetAttr(id, XLReadInteger(stream));
}

// ---- TXLBaseStyle ----

TXLBaseStyle::TXLBaseStyle(TXLSheet* sheet, bool isClient) : sheet_(sheet), isClient_(isClient)
{
    props_ = kAllXLProps;
    SetState(stInheriting, true);  // its own changes never alter Props
    TXLLayout layout;
    if (isClient) {
        layout = TXLLayout{haLeft, vaBottom, 0, wmWrapWords};
        attrs_[xaFrame] = frNone;
        attrs_[xaColor] = clWindow;
        linesColor_ = clBtnFace;
    } else {
        layout = TXLLayout{haCenter, vaCenter, 0, wmClip};
        attrs_[xaFrame] = frFlatUp;
        attrs_[xaColor] = clBtnFace;
        linesColor_ = clBlack;
    }
    attrs_[xaLayout] = PackXLLayout(layout);
    EnsureFontRaw();  // "Arial", 8 points, default character set, window-text colour
}

void TXLBaseStyle::SetErrorColor(TColor color)
{
    if (color == errorColor_)
        return;
    errorColor_ = color;
    if (sheet_)
        sheet_->SetModified(true);
}

void TXLBaseStyle::SetLinesColor(TColor color)
{
    if (color == linesColor_)
        return;
    linesColor_ = color;
    if (sheet_)
        sheet_->SetModified(true);
}

void TXLBaseStyle::AttrStored(int id)
{
    if (sheet_)
        sheet_->BaseStyleAttrChanged(this, id);
}

void TXLBaseStyle::Changed(TXLProp prop, int mask)
{
    TXLProStyle::Changed(prop, mask);
    if (!sheet_)
        return;
    sheet_->SetModified(true);
    if (prop == prColor || prop == prBorder || prop == prFrame)
        return;
    sheet_->ReloadBaseStyleGroup(this, prop, mask);
}

void TXLBaseStyle::Assign(TXLPersistent& source)
{
    TXLProStyle::Assign(source);
    props_ = kAllXLProps;
}

void TXLBaseStyle::WriteData(QIODevice& stream) const
{
    TXLProStyle::WriteData(stream);
    XLWriteInteger(stream, errorColor_);
    XLWriteInteger(stream, linesColor_);
}

void TXLBaseStyle::ReadData(QIODevice& stream)
{
    TXLProStyle::ReadData(stream);
    props_ = kAllXLProps;  // a base style assigns every group itself
    errorColor_ = XLReadInteger(stream);
    linesColor_ = XLReadInteger(stream);
}

// ---- TXLStyle ----

TXLStyle::~TXLStyle()
{
    if (styler_)
        styler_->Forget(this);
}

void TXLStyle::SetAlias(const QString& alias)
{
    if (alias == alias_)
        return;
    if (styler_) {
        for (int i = 0; i < styler_->Count(); ++i) {
            const TXLStyle* other = styler_->Style(i);
            if (other != this && other->alias_ == alias)
                throw EXLGridError(textOf(XlText::DuplicateStyle).arg(alias));
        }
    }
    alias_ = alias;
    if (styler_)
        styler_->StyleChanged();
}

void TXLStyle::Changed(TXLProp prop, int mask)
{
    TXLProStyle::Changed(prop, mask);
    if (!styler_)
        return;
    for (TXLSheet* sheet : styler_->Sheets()) {
        sheet->ForEachCell([&](TXLCell* cell) {
            if (cell->Style() == this)
                cell->ReloadProp(prop, mask);
        });
    }
    styler_->StyleChanged();
}

void TXLStyle::WriteData(QIODevice& stream) const
{
    TXLProStyle::WriteData(stream);
    XLWriteString(stream, alias_);
}

void TXLStyle::ReadData(QIODevice& stream)
{
    TXLProStyle::ReadData(stream);
    alias_ = XLReadString(stream);
}

// ---- TXLStyler ----

TXLStyler::TXLStyler() = default;

TXLStyler::~TXLStyler()
{
    destroying_ = true;
    const std::vector<TXLSheet*> sheets = sheets_;
    for (TXLSheet* sheet : sheets)
        sheet->SetStyler(nullptr);
    const std::vector<TXLStyle*> styles = styles_;
    styles_.clear();
    for (TXLStyle* style : styles) {
        style->styler_ = nullptr;
        delete style;
    }
}

TXLStyle* TXLStyler::AddStyle(const QString& alias)
{
    auto* style = new TXLStyle(this);
    styles_.push_back(style);
    if (!alias.isEmpty()) {
        try {
            style->SetAlias(alias);
        } catch (...) {
            styles_.pop_back();
            style->styler_ = nullptr;
            delete style;
            throw;
        }
    }
    StyleChanged();
    return style;
}

void TXLStyler::DeleteStyle(TXLStyle* style)
{
    if (style && style->styler_ == this)
        delete style;
}

void TXLStyler::Forget(TXLStyle* style)
{
    const auto it = std::find(styles_.begin(), styles_.end(), style);
    if (it == styles_.end())
        return;
    styles_.erase(it);
    for (TXLSheet* sheet : sheets_) {
        sheet->ForEachCell([&](TXLCell* cell) {
            if (cell->Style() == style)
                cell->SetBasedOn(nullptr);
        });
    }
    if (!destroying_)
        StyleChanged();
}

TXLStyle* TXLStyler::Style(int index) const
{
    if (index < 0 || index >= Count())
        throw EXLGridError(textOf(XlText::ListIndexError).arg(index));
    return styles_[size_t(index)];
}

int TXLStyler::IndexOf(const TXLStyle* style) const
{
    const auto it = std::find(styles_.begin(), styles_.end(), style);
    return it == styles_.end() ? -1 : int(it - styles_.begin());
}

TXLStyle* TXLStyler::FindStyle(const QString& alias) const
{
    for (TXLStyle* style : styles_)
        if (style->GetAlias() == alias)
            return style;
    return nullptr;
}

void TXLStyler::SetModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    if (OnModified)
        OnModified(*this);
}

void TXLStyler::StyleChanged()
{
    SetModified(true);
    if (OnChange)
        OnChange(*this);
}

void TXLStyler::AttachSheet(TXLSheet* sheet)
{
    if (std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end())
        sheets_.push_back(sheet);
}

void TXLStyler::DetachSheet(TXLSheet* sheet)
{
    sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
}

void TXLStyler::WriteStyles(QIODevice& stream) const
{
    XLWriteInteger(stream, Count());
    for (const TXLStyle* style : styles_)
        style->WriteData(stream);
}

void TXLStyler::ReadStyles(QIODevice& stream)
{
    while (!styles_.empty())
        delete styles_.back();
    const int32_t n = XLReadInteger(stream);
    if (n < 0)
        throw EXLReadError(textOf(XlText::ReadError));
    for (int32_t i = 0; i < n; ++i) {
        auto* style = new TXLStyle(this);
        styles_.push_back(style);
        style->ReadData(stream);
    }
    SetModified(false);
}
