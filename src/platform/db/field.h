#pragma once
// A field of a dataset: the column's description (name, type, size, display
// label, width and format) and typed access to its value in the current row.
// Readers follow the platform's rules for null: AsString gives "", AsInteger and
// AsFloat give 0, AsDateTime gives day 0; value() gives a Null variant.
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

class DataSet;

enum class FieldKind { Data, Calculated };

class Field {
public:
    const QString& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind fieldKind() const { return kind_; }
    bool isCalculated() const { return kind_ == FieldKind::Calculated; }
    // Characters of a text, bytes of a byte string, scale of a BCD value, 0 otherwise.
    int size() const { return size_; }
    int precision() const { return precision_; }
    int index() const { return index_; }  // position in the dataset's field list
    DataSet& dataSet() const { return *ds_; }

    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& v) { label_ = v; }
    int displayWidth() const { return width_; }
    void setDisplayWidth(int v) { width_ = v; }
    QString displayFormat() const { return format_; }
    void setDisplayFormat(const QString& v) { format_ = v; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { readOnly_ = v; }
    bool required() const { return required_; }
    void setRequired(bool v) { required_ = v; }
    // Part of the key by which edited rows are written back (asks the catalogue at
    // the first call after the dataset opened).
    bool inKey() const;
    // "SCHEMA.TABLE.COLUMN" of the column it reads; empty for an expression.
    QString origin() const;

    // The value in the current row (Null on an empty dataset).
    Variant value() const;
    // The value the current row had before it was edited.
    Variant oldValue() const;
    bool isNull() const;

    QString asString() const;
    int32_t asInteger() const;
    int64_t asLargeInt() const;
    double asFloat() const;
    Currency asCurrency() const;
    TDateTime asDateTime() const;
    bool asBoolean() const;
    QByteArray asBytes() const;
    // The value as the field shows it, with its display format when one is set.
    QString displayText() const;

    // Writes the value of the current row: the dataset must be in edit or insert
    // state, or filling calculated fields. The value is converted to the field's
    // type; a value that does not convert raises EDatabaseError.
    void setValue(const Variant& v);
    void setAsString(const QString& v);
    void setAsInteger(int32_t v) { setValue(Variant(v)); }
    void setAsFloat(double v) { setValue(Variant(v)); }
    void setAsDateTime(TDateTime v) { setValue(Variant::fromDate(v)); }
    void setAsBytes(const QByteArray& v) { setValue(Variant::fromBytes(v)); }
    void clear() { setValue(Variant::null()); }

private:
    friend class DataSet;
    Field() = default;

    DataSet* ds_ = nullptr;
    QString name_;
    FieldType type_ = ftUnknown;
    FieldKind kind_ = FieldKind::Data;
    int size_ = 0;
    int precision_ = 0;
    int index_ = 0;
    int column_ = 0;  // column in the row store
    QString label_;
    int width_ = 0;
    QString format_;
    QString baseSchema_, baseTable_, baseColumn_;  // the table's empty for an expression
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    bool inKey_ = false;
    // The type's class, for the typed readers (fixed with the type).
    bool textType_ = false;    // a string or memo type
    bool binaryType_ = false;  // a byte string type
    bool dateType_ = false;    // a date, time or date-time type
    // The storage of the last text and byte string handed out by asString and asBytes,
    // written over by the next read when the caller no longer holds it (a field is
    // read by one thread at a time, the one that holds its connection).
    mutable QString textBuf_;
    mutable QByteArray bytesBuf_;
};

// The platform's default display width of a field of the given type and size.
int defaultDisplayWidth(FieldType type, int size, int precision);
