/*
 * Holds the Russian message texts of the module layer in one constant table and hands each out by
 * its ModuleText name.
 */
#include "modules/texts.h"

namespace {

constexpr TextEntry<ModuleText> kTexts[] = {
    {ModuleText::NoActualData, "Нет данных по выбранным объектам на %1"},
    {ModuleText::NoActualDataPrefix, "Нет данных по выбранным объектам на "},
    {ModuleText::JobCancelled, "Задача прервана: сеанс закрыт"},
    {ModuleText::YearSuffix, " г."},
    {ModuleText::ModuleWithoutConnection, "Модуль документа создан без соединения с базой данных"},
    {ModuleText::BadStructureArray, "Неверный массив сооружений: ожидаются строки (I_ZUVO, H_I_ZUVO)"},
    {ModuleText::SelectionNumber, "Номер выборки %2 пользователя %1 не может быть представлен числом"},
    {ModuleText::SplitIntoItself,
     "Выборка %1 не может быть разделена по участкам сама в себя: укажите другой номер выборки"},
};
// Entries must stand in the order of the enum; a name added there needs its text at the same place
// here, or the build stops.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ModuleText name)
{
    return textFrom(kTexts, name);
}
