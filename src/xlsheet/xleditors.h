#pragma once
// In-place editors, model side. A view that lets a user edit a sheet opens one of these
// over the current cell: it loads the editor from the cell, lets the user change it and
// stores the editor's value back. The server shows no window; what matters here is the
// registration (a cell's Editor is an index into its class's editor list, see
// TXLManager) and each editor's contract with the cell, which these models carry.
#include <QString>
#include <QStringList>

#include "platform/variant.h"
#include "xlsheet/xltypes.h"

class TXLCell;
struct TXLEditorClass;

class TXLEditor {
public:
    virtual ~TXLEditor() = default;
    virtual const TXLEditorClass* EditorClass() const = 0;
    // Loads the editor from the cell.
    virtual void LoadFromCell(TXLCell& cell) = 0;
    // Stores the editor's value into the cell.
    virtual void StoreToCell(TXLCell& cell) = 0;
    // Takes the cell's Indent and horizontal alignment.
    void ApplyLayout(const TXLCell& cell);

    int Indent = 0;
    THorzAlign Alignment = haLeft;
};

// Single-line edit with an edit mask: mask := the cell's Format, text := its display text;
// stores the text as a string value.
class TXLMaskEdit : public TXLEditor {
public:
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    void LoadFromCell(TXLCell& cell) override;
    void StoreToCell(TXLCell& cell) override;

    QString EditMask;
    QString Text;
};

// Number edit: Format (default "0"), range, increment and an optional spin button.
class TXLNumEdit : public TXLMaskEdit {
public:
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    // Format := the cell's Format; whole numbers only for integer cells; Value := the
    // cell's value as a number.
    void LoadFromCell(TXLCell& cell) override;
    // Commits the text, then stores Value as a floating-point value.
    void StoreToCell(TXLCell& cell) override;

    const QString& Format() const { return format_; }
    // The display pattern is the Format up to "|" and up to its first ";"; the spin button
    // shows when the part after "|" contains the letter S in any case.
    void SetFormat(const QString& format);
    const QString& DisplayPattern() const { return pattern_; }
    bool Spinner() const { return spinner_; }

    double Value() const { return value_; }
    // Cut to [MinValue, MaxValue] when a range is set; rounded when whole numbers are
    // required. The text shows the value with the display pattern.
    void SetValue(double value);
    // Digits and "+"; "-" when negative values are possible; the decimal separator and
    // "E"/"e" unless whole numbers are required.
    bool AcceptsChar(QChar c) const;
    // Leaving the editor: the text becomes Value (empty text: 0); a value outside a set
    // range raises EXLGridError "Значение вне допустимого диапазона!".
    void CommitText();
    // One step of the spin button: adds (or subtracts) Increment.
    void Spin(int steps);

    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 1;
    bool WholeNumbers = false;

private:
    bool HasRange() const { return MinValue < MaxValue; }
    QString format_ = QStringLiteral("0");
    QString pattern_ = QStringLiteral("0");
    bool spinner_ = false;
    double value_ = 0;
};

// Multi-line edit: lines := the cell's string list, else its value as text; stores the
// lines as the cell's text.
class TXLMemo : public TXLEditor {
public:
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    void LoadFromCell(TXLCell& cell) override;
    void StoreToCell(TXLCell& cell) override;

    QStringList Lines;
};

// Edit with a drop-down list. For a pick-list cell the list is its items and the index its
// AsInteger; for other cells the list holds the texts found above in the cell's column.
class TXLPickEdit : public TXLEditor {
public:
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    void LoadFromCell(TXLCell& cell) override;
    void StoreToCell(TXLCell& cell) override;
    // Completes a typed text with the first item that starts with it (letter case
    // ignored); returns the completed text (the typed text when nothing matches).
    QString Complete(const QString& typed) const;

    QStringList Items;
    int ItemIndex = -1;
    QString Text;
    bool Sorted = false;
    int MaxLength = 0;

protected:
    bool listCell_ = false;
};

// The texts offered for a plain cell: the first lines of the non-empty display texts of the
// existing cells of its column, from the first row down to the cell's last row, sorted
// (letter case ignored) and each once; at most 50.
QStringList XLPickListItems(const TXLCell& cell);

// A fixed drop-down list of the cell's string list.
class TXLComboBox : public TXLPickEdit {
public:
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    void LoadFromCell(TXLCell& cell) override;
    void StoreToCell(TXLCell& cell) override;
};

// Date-time picker; TXLDateEdit and TXLTimeEdit pick a date or a time.
class TXLDateTimePicker : public TXLEditor {
public:
    enum Kind { dtkDate, dtkTime };
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
    void LoadFromCell(TXLCell& cell) override;
    void StoreToCell(TXLCell& cell) override;

    TDateTime DateTime = 0;
    Kind PickerKind = dtkDate;
};

class TXLDateEdit : public TXLDateTimePicker {
public:
    TXLDateEdit() { PickerKind = dtkDate; }
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
};

class TXLTimeEdit : public TXLDateTimePicker {
public:
    TXLTimeEdit() { PickerKind = dtkTime; }
    static const TXLEditorClass* StaticClass();
    const TXLEditorClass* EditorClass() const override { return StaticClass(); }
};
