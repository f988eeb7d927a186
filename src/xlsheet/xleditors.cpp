#include "xlsheet/xleditors.h"

#include <algorithm>
#include <QRegularExpression>
#include <cmath>

#include "platform/format.h"
#include "platform/textcodec.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlsection.h"

namespace {
template <typename T> TXLEditor* MakeEditor()
{
    return new T();
}
}  // namespace

#define XL_EDITOR_CLASS(Name)                                                                                          \
    const TXLEditorClass* Name::StaticClass()                                                                          \
    {                                                                                                                  \
        static const TXLEditorClass cls{#Name, &MakeEditor<Name>};                                                     \
        return &cls;                                                                                                   \
    }

XL_EDITOR_CLASS(TXLMaskEdit)
XL_EDITOR_CLASS(TXLNumEdit)
XL_EDITOR_CLASS(TXLMemo)
XL_EDITOR_CLASS(TXLPickEdit)
XL_EDITOR_CLASS(TXLComboBox)
XL_EDITOR_CLASS(TXLDateTimePicker)
XL_EDITOR_CLASS(TXLDateEdit)
XL_EDITOR_CLASS(TXLTimeEdit)

void TXLEditor::ApplyLayout(const TXLCell& cell)
{
    const TXLLayout layout = cell.GetLayout();
    Indent = layout.Indent;
    Alignment = layout.HorzAlign;
}

// ---- mask edit ----

void TXLMaskEdit::LoadFromCell(TXLCell& cell)
{
    EditMask = cell.GetFormat();
    Text = cell.GetDisplayText();
}

void TXLMaskEdit::StoreToCell(TXLCell& cell)
{
    cell.SetValue(Variant(Text));
}

// ---- number edit ----

void TXLNumEdit::SetFormat(const QString& format)
{
    format_ = format;
    const int bar = int(format.indexOf(QLatin1Char('|')));
    QString pattern = bar < 0 ? format : format.left(bar);
    const int semi = int(pattern.indexOf(QLatin1Char(';')));
    if (semi >= 0)
        pattern = pattern.left(semi);
    pattern_ = pattern;
    spinner_ = bar >= 0 && format.mid(bar + 1).contains(QLatin1Char('s'), Qt::CaseInsensitive);
    Text = FormatFloat(pattern_, value_);
}

void TXLNumEdit::SetValue(double value)
{
    if (HasRange())
        value = std::clamp(value, MinValue, MaxValue);
    if (WholeNumbers)
        value = double(Round(value));
    value_ = value;
    Text = FormatFloat(pattern_, value_);
}

bool TXLNumEdit::AcceptsChar(QChar c) const
{
    if (c.isDigit() || c == QLatin1Char('+'))
        return true;
    if (c == QLatin1Char('-'))
        return !HasRange() || MinValue < 0;
    if (WholeNumbers)
        return false;
    return c == regionalSettings().decimalSeparator || c == QLatin1Char('E') || c == QLatin1Char('e');
}

void TXLNumEdit::CommitText()
{
    const QString text = Text.trimmed();
    double value = 0;
    if (!text.isEmpty())
        value = XLConvert([&] { return StrToFloat(text); });
    if (HasRange() && (value < MinValue || value > MaxValue))
        throw EXLGridError(textOf(XlText::OutOfRange));
    SetValue(value);
}

void TXLNumEdit::Spin(int steps)
{
    SetValue(value_ + steps * Increment);
}

void TXLNumEdit::LoadFromCell(TXLCell& cell)
{
    WholeNumbers = cell.GetCellClass() == TXLCInteger::StaticClass();
    SetFormat(cell.GetFormat());
    SetValue(cell.GetAsFloat());
}

void TXLNumEdit::StoreToCell(TXLCell& cell)
{
    CommitText();
    cell.SetValue(Variant(value_));
}

// ---- memo ----

void TXLMemo::LoadFromCell(TXLCell& cell)
{
    if (auto* list = dynamic_cast<TXLStringList*>(cell.GetAsObject())) {
        Lines = list->Items;
        return;
    }
    TXLStringList lines;
    lines.SetText(cell.GetAsString());
    Lines = lines.Items;
}

void TXLMemo::StoreToCell(TXLCell& cell)
{
    TXLStringList lines;
    lines.Items = Lines;
    cell.SetAsString(lines.Text());
}

// ---- pick edit ----

QStringList XLPickListItems(const TXLCell& cell)
{
    QStringList items;
    const TXLSection* section = cell.GetSection();
    if (!section)
        return items;
    const TXLRect bounds = cell.GetBounds();
    const int col = bounds.Left;
    section->ForEach([&](int row, TXLRow* r) {
        if (row >= bounds.Bottom)
            return 1;
        const TXLCell* c = r->Get(col);
        if (!c)
            return 0;
        QString text = c->GetDisplayText();
        const int br = int(text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))));
        if (br >= 0)
            text = text.left(br);
        if (text.isEmpty())
            return 0;
        // Sorted, each text once (letter case ignored), as a sorted string list keeps them.
        auto it = std::lower_bound(items.begin(), items.end(), text,
                                   [](const QString& a, const QString& b) { return AnsiCompareText(a, b) < 0; });
        if (it != items.end() && AnsiCompareText(*it, text) == 0)
            return 0;
        items.insert(it, text);
        return items.size() >= 50 ? 1 : 0;
    });
    return items;
}

void TXLPickEdit::LoadFromCell(TXLCell& cell)
{
    if (auto* list = dynamic_cast<TXLStringList*>(cell.GetAsObject())) {
        listCell_ = true;
        Items = list->Items;
        ItemIndex = cell.GetAsInteger();
        Text = ItemIndex >= 0 && ItemIndex < Items.size() ? Items.at(ItemIndex) : QString();
        return;
    }
    listCell_ = false;
    Items = XLPickListItems(cell);
    Sorted = true;
    Text = cell.GetAsString();
    ItemIndex = int(Items.indexOf(Text));
}

void TXLPickEdit::StoreToCell(TXLCell& cell)
{
    if (listCell_)
        cell.SetAsInteger(ItemIndex);
    else
        cell.SetValue(Variant(Text));
}

QString TXLPickEdit::Complete(const QString& typed) const
{
    if (typed.isEmpty())
        return typed;
    for (const QString& item : Items)
        if (item.startsWith(typed, Qt::CaseInsensitive))
            return typed + item.mid(typed.size());
    return typed;
}

// ---- combo box ----

void TXLComboBox::LoadFromCell(TXLCell& cell)
{
    listCell_ = true;
    if (auto* list = dynamic_cast<TXLStringList*>(cell.GetAsObject())) {
        Items = list->Items;
        ItemIndex = cell.GetAsInteger();
    } else {
        TXLStringList lines;
        lines.SetText(cell.GetAsString());
        Items = lines.Items;
        ItemIndex = -1;
    }
    Text = ItemIndex >= 0 && ItemIndex < Items.size() ? Items.at(ItemIndex) : QString();
}

void TXLComboBox::StoreToCell(TXLCell& cell)
{
    cell.SetAsInteger(ItemIndex);
}

// ---- date-time picker ----

void TXLDateTimePicker::LoadFromCell(TXLCell& cell)
{
    DateTime = cell.GetAsDateTime();
}

void TXLDateTimePicker::StoreToCell(TXLCell& cell)
{
    cell.SetValue(Variant::fromDate(DateTime));
}
