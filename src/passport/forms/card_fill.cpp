#include "passport/forms/card_fill.h"

#include "passport/cards/pu_data_module.h"
#include "passport/qel/qel_send.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/net/soap_message.h"
#include "platform/regional.h"

namespace cardfill {

namespace {

Variant columnValue(TPUDataModule& module, const QString& query, const QString& column)
{
    Query& q = module.GetQuery(query);
    if (!q.isActive() || q.isEmpty() || q.eof())
        return Variant::null();
    return module.Value(query, column);
}

// A value as a request's text: numbers with a point, whatever the regional settings.
QString textOf(const Variant& v)
{
    if (v.isClear())
        return QString();
    if (v.isFloat())
        return FloatToStr(v.toDouble(), sqlFormatSettings());
    return v.toString();
}

const SoapField& fieldOf(const SoapObject& target, const char* name)
{
    const int i = target.soapClass().fieldIndex(QString::fromLatin1(name));
    if (i < 0)
        throw ESoapError(QStringLiteral("%1 has no field %2").arg(target.soapClass().name(), QLatin1String(name)));
    return target.soapClass().fields()[size_t(i)];
}

// A number of a column, or of a literal's text; 0 for NULL.
double numberOf(const Variant& value)
{
    if (value.isClear())
        return 0;
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

void store(SoapObject& target, const CardField& f, const Variant& value, const QString& text)
{
    const QString name = QString::fromLatin1(f.field);
    const SoapField& wire = fieldOf(target, f.field);
    switch (wire.kind) {
    case SoapKind::Int32:
    case SoapKind::Int64:
        if (f.positiveOnly && numberOf(value) <= 0)
            return;
        target.setInt(name, Round(numberOf(value)));
        return;
    case SoapKind::Double: {
        double d = numberOf(value);
        if (f.positiveOnly && d <= 0)
            return;
        if (f.round == CardRound::Whole)
            d = double(Round(d));
        else if (f.round == CardRound::Cents)
            d = RoundTo(d, -2);
        // A number of the service's type with N decimals ("float5.2") goes with at most N
        // (a sum the engine adds in binary floats would carry 22.799999999999997).
        const int point = wire.typeName.indexOf(QLatin1Char('.'));
        if (point > 0)
            d = RoundTo(d, -wire.typeName.mid(point + 1).toInt());
        target.setDouble(name, d);
        return;
    }
    default: {
        QString t = text;
        if (f.cut > 0)
            t = CutText(t, f.cut);
        if (t.isEmpty() && f.ifEmpty)
            t = QString::fromUtf8(f.ifEmpty);
        if (t.isEmpty() && f.onlyWhenSet)
            return;
        target.setText(name, t);
    }
    }
}

}  // namespace

QString ColumnText(TPUDataModule& module, const QString& query, const CardField& f)
{
    if (f.columns.isEmpty())
        return textOf(columnValue(module, query, QString::fromLatin1(f.column)));
    QStringList parts;
    for (const QString& c : f.columns)
        parts << textOf(columnValue(module, query, c));
    return parts.join(QString::fromUtf8(f.separator));
}

void Fill(SoapObject& target, TPUDataModule& module, const QString& query, const CardField& f)
{
    if (f.literal) {
        const QString lit = QString::fromUtf8(f.literal);
        store(target, f, Variant(lit), lit);
        return;
    }
    if (f.compute) {
        const Variant v = f.compute(module, query);
        store(target, f, v, textOf(v));
        return;
    }
    if (!f.columns.isEmpty()) {
        const QString joined = ColumnText(module, query, f);
        store(target, f, Variant(joined), joined);
        return;
    }
    const Variant v = columnValue(module, query, QString::fromLatin1(f.column));
    store(target, f, v, textOf(v));
}

void FillList(SoapObject& request, TPUDataModule& module, const CardList& list)
{
    const QString field = QString::fromLatin1(list.field);
    const QString queryName = QString::fromLatin1(list.query);
    Query& q = module.GetQuery(queryName);
    if (q.isEmpty()) {
        if (!list.whenEmpty)
            return;
        SoapObject& item = request.append(field);
        for (const CardField& f : list.items)
            if (f.whenEmpty)
                Fill(item, module, queryName, CardField{.field = f.field, .literal = f.whenEmpty});
        return;
    }
    for (q.first(); !q.eof(); q.next()) {
        SoapObject& item = request.append(field);
        for (const CardField& f : list.items)
            Fill(item, module, f.query ? QString::fromLatin1(f.query) : queryName, f);
    }
    q.first();
}

}  // namespace cardfill
