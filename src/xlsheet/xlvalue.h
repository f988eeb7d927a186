#pragma once
// TXLValue: the value layer of a cell. Documents read and write values only through the
// typed operations below, which every cell class answers by converting from and to its
// own kind; the display text is built from the value and the cell's Format.
//
// A conversion that cannot be made (a text of letters read as a number, a Null read as a
// date ...) raises EXLGridError with the platform's conversion text; the cell is
// unchanged.
#include <QString>

#include "platform/variant.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlpersistent.h"

class TXLObject;

class TXLValue : public TXLPersistent {
public:
    TXLValue();

    // The base class has no value of its own: GetValue is Empty and the other getters
    // convert it; the other setters build a Variant of their kind and call SetValue.
    virtual double GetAsFloat() const;
    virtual TDateTime GetAsDateTime() const;
    virtual int32_t GetAsInteger() const;
    virtual QString GetAsString() const;
    virtual bool GetAsBoolean() const;
    virtual TXLObject* GetAsObject() const { return nullptr; }
    virtual Currency GetAsCurrency() const;
    virtual Variant GetValue() const { return Variant(); }
    virtual void SetAsFloat(double value);
    virtual void SetAsDateTime(TDateTime value);
    virtual void SetAsInteger(int32_t value);
    virtual void SetAsString(const QString& value);
    virtual void SetAsBoolean(bool value);
    virtual void SetAsObject(TXLObject* /*object*/) { }
    virtual void SetAsCurrency(Currency value);
    virtual void SetValue(const Variant& value);

    // The text shown and exported for the value, built from the value and the Format.
    QString GetDisplayText() const { return FormatText(); }
    // Marks the display text stale and signals Changed(prValue).
    void ValueChanged();
};

// Runs a conversion of the value layer, turning the platform's conversion failures
// into EXLGridError with the same text.
template <typename F> auto XLConvert(F&& convert) -> decltype(convert())
{
    try {
        return convert();
    } catch (const EXLGridError&) {
        throw;
    } catch (const Exception& e) {
        throw EXLGridError(e.message());
    }
}
