#include "platform/db/param.h"

#include "platform/db/column_names.h"
#include "platform/db/dberror.h"
#include "platform/db/sqllexer.h"
#include "platform/db/text_memo.h"
#include "platform/texts.h"

FieldType fieldTypeOfVariant(const Variant& v)
{
    if (v.isByteArray())
        return ftVarBytes;
    switch (v.vtype()) {
    case varSmallint:
    case varShortInt:
    case varByte: return ftSmallint;
    case varWord: return ftWord;
    case varInteger:
    case varLongWord: return ftInteger;
    case varInt64:
    case varUInt64: return ftLargeint;
    case varSingle:
    case varDouble: return ftFloat;
    case varCurrency: return ftBCD;
    case varDate: return ftDateTime;
    case varOleStr: return ftWideString;
    case varBoolean: return ftBoolean;
    default: return ftUnknown;
    }
}

void Param::setValue(const Variant& v)
{
    if (type_ == ftUnknown)
        type_ = fieldTypeOfVariant(v);
    value_ = v;
}

void Param::setAsString(const QString& v)
{
    type_ = ftString;
    value_ = Variant(v);
}

void Param::setAsInteger(int32_t v)
{
    type_ = ftInteger;
    value_ = Variant(v);
}

void Param::setAsFloat(double v)
{
    type_ = ftFloat;
    value_ = Variant(v);
}

void Param::setAsDateTime(TDateTime v)
{
    type_ = ftDateTime;
    value_ = Variant::fromDate(v);
}

void Param::setAsDate(TDateTime v)
{
    type_ = ftDate;
    value_ = Variant::fromDate(v);
}

void Param::setAsBytes(const QByteArray& v)
{
    type_ = ftVarBytes;
    value_ = Variant::fromBytes(v);
}

void Param::setAsCurrency(Currency v)
{
    type_ = ftCurrency;
    value_ = Variant(v);
}

#define ZUVO_GROUP_SET(Method, Arg)                                                                                    \
    const ParamGroup& ParamGroup::Method(Arg v) const                                                                  \
    {                                                                                                                  \
        for (Param * p : items_)                                                                                       \
            p->Method(v);                                                                                              \
        return *this;                                                                                                  \
    }
ZUVO_GROUP_SET(setDataType, FieldType)
ZUVO_GROUP_SET(setValue, const Variant&)
ZUVO_GROUP_SET(setAsString, const QString&)
ZUVO_GROUP_SET(setAsInteger, int32_t)
ZUVO_GROUP_SET(setAsFloat, double)
ZUVO_GROUP_SET(setAsDateTime, TDateTime)
ZUVO_GROUP_SET(setAsDate, TDateTime)
ZUVO_GROUP_SET(setAsBytes, const QByteArray&)
#undef ZUVO_GROUP_SET

const ParamGroup& ParamGroup::clear() const
{
    for (Param* p : items_)
        p->clear();
    return *this;
}

Param* Params::findParam(const QString& name)
{
    for (Param& p : items_)
        if (sameColumnName(p.name(), name))
            return &p;
    return nullptr;
}

ParamGroup Params::paramByName(const QString& name)
{
    std::vector<Param*> found;
    for (Param& p : items_)
        if (sameColumnName(p.name(), name))
            found.push_back(&p);
    if (found.empty())
        throw EDatabaseError(textOf(PlatformText::ParamNotFound).arg(name));
    return ParamGroup(std::move(found));
}

void Params::assignValues(const Params& from)
{
    for (Param& p : items_) {
        for (const Param& old : from.items_) {
            if (old.name().compare(p.name(), Qt::CaseInsensitive) == 0) {
                p.setDataType(old.dataType());
                p.setValue(old.value());
                break;
            }
        }
    }
}

namespace {

TextMemo<ParsedSql>& parsedTexts()
{
    static TextMemo<ParsedSql> memo(kDefaultParsedSqlCacheSize);
    return memo;
}

TextMemo<QString>& sharedTexts()
{
    static TextMemo<QString> memo(kDefaultParsedSqlCacheSize);
    return memo;
}

ParsedSql parse(const QString& sql);

}  // namespace

void setParsedSqlCacheSize(size_t texts)
{
    parsedTexts().setCapacity(texts);
    sharedTexts().setCapacity(texts);
}

QString sharedSqlText(const QString& text)
{
    if (text.isEmpty())
        return text;
    if (std::optional<QString> kept = sharedTexts().find(text))
        return std::move(*kept);
    sharedTexts().keep(text, text);
    return text;
}

ParsedSql parseSqlParams(const QString& sql)
{
    if (std::optional<ParsedSql> kept = parsedTexts().find(sql))
        return std::move(*kept);
    ParsedSql out = parse(sql);
    parsedTexts().keep(sql, out);
    return out;
}

namespace {

ParsedSql parse(const QString& sql)
{
    ParsedSql out;
    SqlTokens tokens = tokenizeSql(sql);
    QString text;
    text.reserve(sql.size() + 16);
    for (const SqlToken& t : tokens) {
        if (t.kind == SqlTok::Param) {
            QString name = t.text.mid(1);
            if (name.startsWith(u'"')) {
                name = name.mid(1);
                if (name.endsWith(u'"'))
                    name.chop(1);
                name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            }
            out.names << name;
            text += u'?';
            text += QString::number(out.names.size());
        } else if (t.kind == SqlTok::Op && t.text == u"::") {
            text += u':';
        } else {
            text += t.text;
        }
    }
    out.sql = std::move(text);
    return out;
}

}  // namespace
