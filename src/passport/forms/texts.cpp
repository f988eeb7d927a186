/*
 * Keeps the card forms' texts in one table and finds them by enum value; a compile-time check of
 * the table's order stops the build when it fails.
 */
#include "passport/forms/texts.h"

namespace {

constexpr TextEntry<CardFormText> kTexts[] = {
    {CardFormText::EmptyIdArray, "Массив идентификаторов сооружений пуст - %1"},
    {CardFormText::NoStructureRows, "Не удалось извлечь базовую информацию о сооружении."},
    {CardFormText::SignatureUnset, "см. меню \"Карточка\"-\"Настройки\""},
    {CardFormText::DocName, "Карточка №%1"},
    {CardFormText::PageSuffix, ", стр.%1"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(CardFormText name)
{
    return textFrom(kTexts, name);
}
