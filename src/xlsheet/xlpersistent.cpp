#include "xlsheet/xlpersistent.h"

#include <QBuffer>
#include <mutex>
#include <unordered_set>

#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlstreamio.h"

namespace {
const QString g_emptyFormat;
}

const QString* XLInternFormat(const QString& format)
{
    if (format.isEmpty())
        return &g_emptyFormat;
    static std::mutex mutex;
    static std::unordered_set<QString>* pool = new std::unordered_set<QString>();
    std::lock_guard lock(mutex);
    return &*pool->insert(format).first;
}

TXLPersistent::TXLPersistent() : format_(&g_emptyFormat)
{
}

TXLPersistent::~TXLPersistent()
{
    if (font_)
        font_->owner_ = nullptr;
}

void TXLPersistent::Changed(TXLProp prop, int /*mask*/)
{
    if (!IsInheriting())
        props_.Include(prop);
}

TXLPersistent* TXLPersistent::GetPropSource(TXLProp prop) const
{
    for (const TXLPersistent* o = this; o; o = o->GetBasedOn())
        if (o->props_.Contains(prop))
            return const_cast<TXLPersistent*>(o);
    return nullptr;
}

void TXLPersistent::ReloadProp(TXLProp prop, int mask)
{
    TXLPersistent* source = GetPropSource(prop);
    if (!source || source == this)
        return;
    TXLInheritGuard guard(*this);
    AssignProp(*source, prop, mask);
}

void TXLPersistent::AssignProp(TXLPersistent& source, TXLProp prop, int mask)
{
    switch (prop) {
    case prBasedOn: SetBasedOn(source.GetBasedOn()); break;
    case prControl: {
        const TXLCellClass* cls = source.GetCellClass();
        if (mask == 0 || (mask & 1))
            SetCellClass(cls);
        if (GetCellClass() == cls) {
            if (mask == 0 || (mask & 2))
                SetEditor(source.GetEditor());
            if (mask == 0 || (mask & 4))
                SetFormat(source.GetFormat());
        }
        break;
    }
    case prLayout: {
        if (mask == 0) {
            SetLayout(source.GetLayout());
            break;
        }
        const TXLLayout l = source.GetLayout();
        if (mask & 1)
            SetHorzAlign(l.HorzAlign);
        if (mask & 2)
            SetVertAlign(l.VertAlign);
        if (mask & 4)
            SetIndent(l.Indent);
        if (mask & 8)
            SetWrapMode(l.WrapMode);
        break;
    }
    case prColor: SetColor(source.GetColor()); break;
    case prFrame: SetFrame(source.GetFrame()); break;
    case prStyles: SetStyles(source.GetStyles()); break;
    case prFont: {
        const TXLFont& from = source.GetFont();
        if (mask == 0) {
            SetFont(from);
            break;
        }
        TXLFont& to = EnsureFontRaw();
        TFontStyles style = to.GetStyle();
        for (int bit = 0; bit < 4; ++bit) {
            if (!(mask & (1 << bit)))
                continue;
            const TFontStyle fs = TFontStyle(bit);
            if (from.GetStyle().Contains(fs))
                style.Include(fs);
            else
                style.Exclude(fs);
        }
        to.SetStyle(style);
        if (mask & 16)
            to.SetName(from.GetName());
        if (mask & 32)
            to.SetHeight(from.GetHeight());
        if (mask & 64)
            to.SetColor(from.GetColor());
        if (mask & 128)
            to.SetCharset(from.GetCharset());
        break;
    }
    case prBorder:
        // Only a style hands its borders on; a cell's borders belong to its neighbours too.
        if (source.IsAlwaysStore()) {
            const TXLSides sides = source.GetSides();
            for (int s = 0; s < 8; ++s)
                if (sides.Contains(TXLSide(s)))
                    SetBorder(TXLSide(s), source.GetBorder(TXLSide(s)));
        }
        break;
    case prValue:
    case prHint: break;  // cells only
    }
}

void TXLPersistent::Assign(TXLPersistent& source)
{
    if (&source == this)
        return;
    props_ = TXLProps();
    StoredFormChanged();
    for (int p = prBasedOn; p <= prHint; ++p)
        AssignProp(source, TXLProp(p), 0);
}

TXLFont& TXLPersistent::EnsureFontRaw() const
{
    if (!font_) {
        font_ = std::make_unique<TXLFont>();
        font_->owner_ = const_cast<TXLPersistent*>(this);
    }
    return *font_;
}

TXLFont& TXLPersistent::GetFont() const
{
    if (!font_) {
        EnsureFontRaw();
        // A font made by reading equals the inherited one.
        const_cast<TXLPersistent*>(this)->ReloadProp(prFont);
    }
    return *font_;
}

const TXLFont& TXLPersistent::EffectiveFont() const
{
    if (font_)
        return *font_;
    // GetFont would take the font over from the source, or keep a new default one.
    if (const TXLPersistent* source = GetPropSource(prFont); source && source != this)
        return source->GetFont();
    static const TXLFont defaults;
    return defaults;
}

void TXLPersistent::SetFont(const TXLFont& font)
{
    TXLFont& own = EnsureFontRaw();
    if (&own == &font)
        return;
    own.Assign(font);
}

int32_t TXLPersistent::GetBorder(TXLSide side, TXLBorder& border) const
{
    const int32_t packed = GetAttr(side);
    border = UnpackXLBorder(packed);
    return packed;
}

TXLSides TXLPersistent::GetSides() const
{
    TXLSides sides;
    for (int s = 0; s < 8; ++s) {
        bool uniform = true;
        if (GetAttr(s, uniform) != 0 && uniform)
            sides.Include(TXLSide(s));
    }
    return sides;
}

void TXLPersistent::SetSides(TXLSides sides)
{
    const TXLSides old = GetSides();
    for (int s = 0; s < 8; ++s) {
        const TXLSide side = TXLSide(s);
        if (sides.Contains(side) && !old.Contains(side))
            SetBorder(side, MakeXLBorder(clBlack, 1));
        else if (!sides.Contains(side) && old.Contains(side))
            SetBorder(side, MakeXLBorder(clNone, 0));
    }
}

void TXLPersistent::SetLayout(const TXLLayout& layout)
{
    SetLayoutValue(layout);
    Changed(prLayout);
}

void TXLPersistent::SetHorzAlign(THorzAlign value)
{
    TXLLayout l = GetLayout();
    if (l.HorzAlign == value && !IsAlwaysStore())
        return;
    l.HorzAlign = value;
    SetLayoutValue(l);
    Changed(prLayout, 1);
}

void TXLPersistent::SetVertAlign(TVertAlign value)
{
    TXLLayout l = GetLayout();
    if (l.VertAlign == value && !IsAlwaysStore())
        return;
    l.VertAlign = value;
    SetLayoutValue(l);
    Changed(prLayout, 2);
}

void TXLPersistent::SetIndent(int value)
{
    TXLLayout l = GetLayout();
    const uint16_t v = uint16_t(std::clamp(value, 0, 0xFFFF));
    if (l.Indent == v && !IsAlwaysStore())
        return;
    l.Indent = v;
    SetLayoutValue(l);
    Changed(prLayout, 4);
}

void TXLPersistent::SetWrapMode(TWrapMode value)
{
    TXLLayout l = GetLayout();
    if (l.WrapMode == value && !IsAlwaysStore())
        return;
    l.WrapMode = value;
    SetLayoutValue(l);
    Changed(prLayout, 8);
}

void TXLPersistent::SetEditor(int editor)
{
    if (editor < 0 || editor >= TXLManager::Instance().EditorCount(GetCellClass()))
        editor = 0;
    if (editor == editor_ && !IsAlwaysStore())
        return;
    editor_ = int8_t(editor);
    Changed(prControl, 2);
}

void TXLPersistent::SetFormat(const QString& format)
{
    if (format == *format_ && !IsAlwaysStore())
        return;
    format_ = XLInternFormat(format);
    SetState(stTextStale, true);
    Changed(prControl, 4);
}

void TXLPersistent::SetProps(TXLProps props)
{
    const TXLProps old = props_;
    props_ = props;
    StoredFormChanged();
    for (int p = prBasedOn; p <= prHint; ++p) {
        const TXLProp prop = TXLProp(p);
        if (old.Contains(prop) != props.Contains(prop))
            ReloadProp(prop);
    }
}

// ---- object block ----

void TXLPersistent::WriteData(QIODevice& stream) const
{
    const TXLProps props = StoredProps();
    XLWriteWord(stream, props.ToBits());
    if (props.Contains(prFont)) {
        const TXLFont& f = GetFont();
        XLWriteString(stream, f.GetName());
        XLWriteInteger(stream, f.GetCharset());
        XLWriteInteger(stream, f.GetStyle().ToBits());
        XLWriteInteger(stream, f.GetHeight());
        XLWriteInteger(stream, f.GetColor());
    }
    if (props.Contains(prControl)) {
        const TXLCellClass* cls = GetCellClass();
        if (WritesCellClass())
            XLWriteInteger(stream, cls ? cls->Code() : 0);
        XLWriteInteger(stream, editor_);
        const int index = TXLManager::Instance().FormatIndex(cls, *format_);
        XLWriteInteger(stream, index);
        if (index < 0)
            XLWriteString(stream, *format_);
    }
}

void TXLPersistent::ReadData(QIODevice& stream)
{
    props_ = TXLProps::FromBits(XLReadWord(stream));
    if (props_.Contains(prFont)) {
        TXLFont& f = EnsureFontRaw();
        f.SetName(XLReadString(stream));
        f.SetCharset(XLReadInteger(stream));
        f.SetStyle(TFontStyles::FromBits(uint8_t(XLReadInteger(stream))));
        f.SetHeight(XLReadInteger(stream));
        f.SetColor(XLReadInteger(stream));
    }
    if (props_.Contains(prControl)) {
        if (WritesCellClass()) {
            const int32_t code = XLReadInteger(stream);
            const TXLCellClass* cls = TXLManager::Instance().ClassByCode(code);
            if (!cls)
                throw EXLReadError(textOf(XlText::UnknownFormat));
            SetCellClass(cls);
        }
        SetEditor(XLReadInteger(stream));
        const int32_t index = XLReadInteger(stream);
        if (index < 0) {
            SetFormat(XLReadString(stream));
        } else {
            const QStringList& formats = TXLManager::Instance().FormatsOf(GetCellClass());
            if (index >= formats.size())
                throw EXLGridError(textOf(XlText::ListIndexError).arg(index));
            SetFormat(formats.at(index));
        }
    }
}

void TXLPersistent::SaveBlock(QIODevice& stream) const
{
    if (!stream.isSequential()) {
        const qint64 start = stream.pos();
        XLWriteInteger(stream, 0);
        WriteData(stream);
        const qint64 end = stream.pos();
        stream.seek(start);
        XLWriteInteger(stream, int32_t(end - start));
        stream.seek(end);
        return;
    }
    QBuffer block;
    block.open(QIODevice::WriteOnly);
    WriteData(block);
    XLWriteInteger(stream, int32_t(block.size() + 4));
    XLWriteBytes(stream, block.data().constData(), block.size());
}

void TXLPersistent::LoadBlock(QIODevice& stream)
{
    const int32_t length = XLReadInteger(stream);
    if (length < 4 || (!stream.isSequential() && length - 4 > stream.bytesAvailable()))
        throw EXLReadError(textOf(XlText::ReadError));
    // The block is read from its own bytes: a reader cannot run past the block, and what
    // it leaves unread is skipped.
    QByteArray bytes(length - 4, Qt::Uninitialized);
    XLReadBytes(stream, bytes.data(), bytes.size());
    QBuffer block(&bytes);
    block.open(QIODevice::ReadOnly);
    ReadData(block);
}
