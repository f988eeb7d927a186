/*
 * Turns the text declarations of a card query into field definitions, then uses such a definition
 * to read a column of the dataset's current row as the declared type. ParseCardFields sets the
 * type and string size that CardFieldValue relies on.
 */
#include "passport/cards/card_fields.h"

#include "passport/cards/texts.h"
#include "platform/db/dataset.h"
#include "platform/exception.h"

#include <QRegularExpression>

std::vector<CardFieldDef> ParseCardFields(const QString& declarations, const QString& queryName)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\w+)\\s+(string|integer|small "
                       "integer|float|date)(?:\\s+(\\d+))?(\\s+calculated)?(?:\\s+\\(object\\s+(\\w+)\\))?$"));
    std::vector<CardFieldDef> fields;
    for (const QString& item : declarations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Runs of blanks and line breaks become one blank, which the pattern needs inside "small
        // integer".
        const QString text = item.simplified();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch m = form.match(text);
        if (!m.hasMatch())
            throw Exception(textOf(CardText::BadFieldDeclaration).arg(queryName, text));
        CardFieldDef f;
        f.fieldName = m.captured(1);
        const QString type = m.captured(2);
        // The pattern lets only five types through, so what is left at the end is date.
        f.type = type == QLatin1String("string")          ? CardFieldType::String
                 : type == QLatin1String("integer")       ? CardFieldType::Integer
                 : type == QLatin1String("small integer") ? CardFieldType::SmallInt
                 : type == QLatin1String("float")         ? CardFieldType::Float
                                                          : CardFieldType::Date;
        // A size after another type is accepted but not kept.
        if (f.type == CardFieldType::String)
            f.size = m.captured(3).isEmpty() ? 20 : m.captured(3).toInt();
        f.calculated = !m.captured(4).isEmpty();
        // Without an object clause, NOM of QueryPSN is bound as QueryPSNNOM.
        f.object = m.captured(5).isEmpty() ? queryName + f.fieldName : m.captured(5);
        fields.push_back(f);
    }
    return fields;
}

Variant CardFieldValue(const DataSet& dataSet, const CardFieldDef& field)
{
    const Field& f = dataSet.fieldByName(field.fieldName);
    // Tested before the typed reads, so that Null is not passed on as a number, a date or a text.
    if (f.isNull())
        return Variant::null();
    switch (field.type) {
    case CardFieldType::String: return Variant(f.asString().left(field.size));
    case CardFieldType::Integer: return Variant(f.asInteger());
    case CardFieldType::SmallInt: return Variant(int16_t(f.asInteger()));
    case CardFieldType::Float: return Variant(f.asFloat());
    case CardFieldType::Date: return Variant::fromDate(f.asDateTime());
    }
    return Variant::null();
}
