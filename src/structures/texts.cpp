#include "structures/texts.h"

namespace {

constexpr TextEntry<StructText> kTexts[] = {
    {StructText::CatalogueEditNotAllowed, "Недостаточно прав для изменения каталога пролетных строений (%1)"},
    {StructText::CatalogueOtherTable, "Через провайдер %1 каталога пролетных строений нельзя изменять таблицу %2"},
    {StructText::CatalogueRunsNoCommands, "Провайдер %1 каталога пролетных строений не выполняет команды"},
    {StructText::SelectionNumbersTaken, "Не удалось выбрать свободный номер выборки сооружений"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(StructText name)
{
    return textFrom(kTexts, name);
}
