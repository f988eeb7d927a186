#pragma once
// The cell classes: text, pick list, link, integer, floating-point, currency, date-time,
// Boolean and picture (the chart cell belongs to the chart's code). Each keeps one value
// of its kind, converts it for the typed operations of TXLValue and builds its display
// text from the value and the Format (the part before "|"; "|spin" and the like are
// hints for editors).
#include <memory>

#include "xlsheet/xlcell.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlobject.h"
#include "xlsheet/xlpicture.h"

// Text. Display: the Format up to "|" is an edit mask; an empty mask shows the text.
class TXLCString : public TXLCell {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }

    QString GetAsString() const override { return value_; }
    void SetAsString(const QString& value) override;
    Variant GetValue() const override { return Variant(value_); }
    // Empty, Null and "" give the empty text; anything else its text form.
    void SetValue(const Variant& value) override;
    QString FormatText() const override;

protected:
    // The edit mask applied to a text.
    QString Masked(const QString& text) const;
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;
    QString value_;
};

// Pick list: the items and the index of the chosen one. AsString is the items as text
// (each followed by CR LF), AsInteger the index, AsObject the item list.
class TXLCStrings : public TXLCString {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }

    QString GetAsString() const override { return items_.Text(); }
    void SetAsString(const QString& value) override;
    int32_t GetAsInteger() const override { return itemIndex_; }
    void SetAsInteger(int32_t value) override;
    TXLObject* GetAsObject() const override { return const_cast<TXLStringList*>(&items_); }
    void SetAsObject(TXLObject* object) override;
    Variant GetValue() const override { return Variant(items_.Text()); }
    // Display: the chosen item (nothing when the index is outside the list), masked.
    QString FormatText() const override;
    TXLStringList& Items() { return items_; }
    int ItemIndex() const { return itemIndex_; }

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    int32_t itemIndex_ = 0;
    TXLStringList items_;
};

// A link: a text cell. Nothing opens it on the server: a double click does nothing.
class TXLCUrl : public TXLCString {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
};

// Numeric display. With F the Format up to "|" and V the value: a value <= 0 uses the
// whole F when F has a non-empty section after ";" (the formatting picks the negative or
// zero section), else the text before ";"; a value > 0 uses the text before ";". A "%"
// in the pattern multiplies V by 100. The current regional separators are used.
class TXLCNumber : public TXLCell {
public:
    QString FormatText() const override;
    static QString FormatNumber(const QString& format, double value);
};

class TXLCInteger : public TXLCNumber {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    int32_t GetAsInteger() const override { return value_; }
    void SetAsInteger(int32_t value) override;
    double GetAsFloat() const override { return value_; }
    Variant GetValue() const override { return Variant(value_); }
    // Empty, Null and "" give 0.
    void SetValue(const Variant& value) override;

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    int32_t value_ = 0;
};

class TXLCDouble : public TXLCNumber {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    double GetAsFloat() const override { return value_; }
    void SetAsFloat(double value) override;
    Variant GetValue() const override { return Variant(value_); }
    void SetValue(const Variant& value) override;

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    double value_ = 0;
};

class TXLCCurrency : public TXLCNumber {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    Currency GetAsCurrency() const override { return value_; }
    void SetAsCurrency(Currency value) override;
    double GetAsFloat() const override { return value_.toDouble(); }
    Variant GetValue() const override { return Variant(value_); }
    void SetValue(const Variant& value) override;

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    Currency value_{};
};

// Date and time (days since 30.12.1899). Display: the platform's date-time formatting
// with the Format up to "|"; an empty Format gives the short date and, when there is a
// time part, the long time.
class TXLCDateTime : public TXLCell {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    TDateTime GetAsDateTime() const override { return value_; }
    void SetAsDateTime(TDateTime value) override;
    double GetAsFloat() const override { return value_; }
    Variant GetValue() const override { return Variant::fromDate(value_); }
    // A text is read as date-time, else as date, else as time, else as a number; any
    // other value as a number.
    void SetValue(const Variant& value) override;
    QString FormatText() const override;

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    TDateTime value_ = 0;
};

// Boolean. Display: the whole Format split at its first ";": True shows the part before
// it, False the part after it (nothing without ";"). A double click or the space key
// toggles the value.
class TXLCBoolean : public TXLCell {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    bool GetAsBoolean() const override { return value_; }
    void SetAsBoolean(bool value) override;
    Variant GetValue() const override { return Variant(value_); }
    void SetValue(const Variant& value) override;
    QString FormatText() const override;
    void DblClick() override { SetAsBoolean(!value_); }
    bool KeyPress(QChar key) override;

protected:
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    bool value_ = false;
};

// Picture. No display text; it measures its picture (plus Indent) when it clips.
class TXLCPicture : public TXLCell {
public:
    static const TXLCellClass* StaticClass();
    const TXLCellClass* GetCellClass() const override { return StaticClass(); }
    TXLObject* GetAsObject() const override { return picture_.get(); }
    void SetAsObject(TXLObject* object) override;
    TXLPicture& Picture() { return *picture_; }
    QSize MeasureContent(IXLTextMeasurer& measurer) const override;
    int MeasureContentHeight(IXLTextMeasurer& measurer) const override { return MeasureContent(measurer).height(); }

protected:
    void CreateObject() override;
    void DestroyObject() override;
    void WriteValue(QIODevice& stream) const override;
    void ReadValue(QIODevice& stream) override;

private:
    std::unique_ptr<TXLPicture> picture_ = std::make_unique<TXLPicture>();
};
