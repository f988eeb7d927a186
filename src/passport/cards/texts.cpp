#include "passport/cards/texts.h"

namespace {

constexpr TextEntry<CardText> kTexts[] = {
    {CardText::UnknownSqlToken, "Неизвестная лексема запроса карточки: [%1]"},
    {CardText::UnclosedSqlToken, "Незакрытая лексема запроса карточки: %1"},
    {CardText::BadFieldDeclaration, "Неверное описание поля запроса %1: %2"},
    {CardText::UnknownQuery, "Модуль данных %1 не имеет запроса %2"},
    {CardText::UnknownFieldObject, "Модуль данных %1 не имеет поля %2"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(CardText name)
{
    return textFrom(kTexts, name);
}
