#pragma once
// The parameters of a statement, as parsed from its :NAME references. Each
// occurrence of a name is a parameter of its own (in text order); setting a value
// by name sets every occurrence, setting it by index sets that one only.
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QString>

#include <vector>

class Param {
public:
    Param() = default;
    explicit Param(QString name) : name_(std::move(name)) { }

    const QString& name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    FieldType dataType() const { return type_; }
    void setDataType(FieldType t) { type_ = t; }
    const Variant& value() const { return value_; }
    // Sets the value; a parameter of unknown type takes the type of the value.
    void setValue(const Variant& v);
    bool isNull() const { return value_.isClear(); }
    void clear() { value_ = Variant::null(); }

    void setAsString(const QString& v);
    void setAsInteger(int32_t v);
    void setAsFloat(double v);
    void setAsDateTime(TDateTime v);
    void setAsDate(TDateTime v);
    void setAsBytes(const QByteArray& v);
    void setAsCurrency(Currency v);

    QString asString() const { return VarToStr(value_); }
    int32_t asInteger() const { return value_.isClear() ? 0 : value_.toInt(); }
    double asFloat() const { return value_.isClear() ? 0.0 : value_.toDouble(); }
    TDateTime asDateTime() const { return value_.isClear() ? 0.0 : value_.toDate(); }

private:
    QString name_;
    FieldType type_ = ftUnknown;
    Variant value_;
};

// The field type a value of the given variant type takes by default.
FieldType fieldTypeOfVariant(const Variant& v);

// All occurrences of one parameter name.
class ParamGroup {
public:
    explicit ParamGroup(std::vector<Param*> items) : items_(std::move(items)) { }
    int count() const { return int(items_.size()); }
    Param& first() const { return *items_.front(); }
    Param& operator[](int i) const { return *items_[size_t(i)]; }

    const QString& name() const { return first().name(); }
    FieldType dataType() const { return first().dataType(); }
    const Variant& value() const { return first().value(); }
    bool isNull() const { return first().isNull(); }
    QString asString() const { return first().asString(); }
    int32_t asInteger() const { return first().asInteger(); }

    const ParamGroup& setDataType(FieldType t) const;
    const ParamGroup& setValue(const Variant& v) const;
    const ParamGroup& setAsString(const QString& v) const;
    const ParamGroup& setAsInteger(int32_t v) const;
    const ParamGroup& setAsFloat(double v) const;
    const ParamGroup& setAsDateTime(TDateTime v) const;
    const ParamGroup& setAsDate(TDateTime v) const;
    const ParamGroup& setAsBytes(const QByteArray& v) const;
    const ParamGroup& clear() const;

private:
    std::vector<Param*> items_;
};

class Params {
public:
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Param& operator[](int i) { return items_.at(size_t(i)); }
    const Param& operator[](int i) const { return items_.at(size_t(i)); }
    Param& at(int i) { return items_.at(size_t(i)); }
    // The first parameter of that name (ignoring case); nullptr when none.
    Param* findParam(const QString& name);
    // Every occurrence of the name; raises EDatabaseError "Параметр 'NAME' не
    // найден" when there is none.
    ParamGroup paramByName(const QString& name);
    // Sets every occurrence of the name; raises like paramByName.
    void setValue(const QString& name, const Variant& v) { paramByName(name).setValue(v); }
    void clear() { items_.clear(); }
    void add(Param p) { items_.push_back(std::move(p)); }
    // Takes type and value from the first parameter of the same name in `from`
    // (the platform's AssignValues: values survive a change of the text).
    void assignValues(const Params& from);
    std::vector<Param>::iterator begin() { return items_.begin(); }
    std::vector<Param>::iterator end() { return items_.end(); }
    std::vector<Param>::const_iterator begin() const { return items_.begin(); }
    std::vector<Param>::const_iterator end() const { return items_.end(); }

private:
    std::vector<Param> items_;
};

// The result of parsing a DB2 text for :NAME parameters.
struct ParsedSql {
    QString sql;        // the text with each parameter replaced by ?N (N from 1)
    QStringList names;  // one per occurrence, in text order
};

// Parses :NAME parameters the way the platform's ADO datasets did: a colon inside a
// quoted literal, a quoted identifier or a comment is text; "::" stands for one
// literal colon; :"NAME" allows any characters in the name.
// Parsed texts are kept by the process (the ones used last, at most
// setParsedSqlCacheSize() of them): queries are made again and again on the same texts.
ParsedSql parseSqlParams(const QString& sql);
inline constexpr size_t kDefaultParsedSqlCacheSize = 2048;
void setParsedSqlCacheSize(size_t texts);

// The process's copy of a SQL text when it keeps one (the texts used last, as many as
// the parsed ones), else the text itself: the queries of every session's modules hold
// one copy of their texts between them.
QString sharedSqlText(const QString& text);
