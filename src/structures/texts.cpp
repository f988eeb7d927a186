/*
 * Holds the Russian wording of each StructText message in one constant table and hands it out as a
 * QString by name. A caller gets the raw text and fills %1 and %2 itself with arg(), as the tree
 * code does for TreeTableUnknown. The table is a compile-time constant, so a lookup needs no
 * set-up and no order of calls.
 */
#include "structures/texts.h"

namespace {

// The entries stand in the order of the enumeration, one for each name before Count, so a new
// message goes into both lists at the same place. Placeholders are numbered by the order of the
// arguments, not by their place in the sentence: DefectParamNoColumn shows %2 before %1, yet the
// first arg() still gives the parameter and the second the column. HistoryLaterSaves and
// HistoryFailed end with a line break because the dates or the failure's message follow them.
constexpr TextEntry<StructText> kTexts[] = {
    {StructText::CatalogueEditNotAllowed, "Недостаточно прав для изменения каталога пролетных строений (%1)"},
    {StructText::CatalogueOtherTable, "Через провайдер %1 каталога пролетных строений нельзя изменять таблицу %2"},
    {StructText::CatalogueRunsNoCommands, "Провайдер %1 каталога пролетных строений не выполняет команды"},
    {StructText::SelectionNumbersTaken, "Не удалось выбрать свободный номер выборки сооружений"},
    {StructText::TreeRequestMethod, "TreeRequest: %1, %2"},
    {StructText::TreeTableUnknown, "Таблица %1 из списка таблиц сооружения отсутствует в базе данных"},
    {StructText::FindFieldUnknown, "Условие поиска по полю \"%1\": такого поля нет в данных сооружения"},
    {StructText::FindBadPacket, "Параметры поиска не являются пакетом данных"},
    {StructText::LookupNameBad, "\"%1\" не является именем таблицы или поля"},
    {StructText::LookupTargetUnknown, "Справочник поля не найден в базе данных: %1 (%2)"},
    {StructText::DesktopSqlRefused,
     "Вместо имени провайдера передан текст запроса; укажите имя провайдера списка сооружений"},
    {StructText::DesktopNoStructures, "Провайдер %1 не возвращает поля I_ZUVO и H_I_ZUVO"},
    {StructText::RowsNoStructures, "В переданных строках нет полей I_ZUVO и H_I_ZUVO"},
    {StructText::ZuvoRefTableBad, "\"%1\" не является именем таблицы запроса"},
    {StructText::ZuvoNoWhere, "В тексте запроса нет условия WHERE, к которому можно присоединить выборку сооружений"},
    {StructText::CheckDataFailed, "Ошибка при проверке данных"},
    {StructText::IdListBad, "Список %1 содержит не число: \"%2\""},
    {StructText::TrackPacketBad, "Переданные данные не являются пакетом данных"},
    {StructText::TrackPacketField, "В пакете данных нет поля %1"},
    {StructText::KilometreOutOfBounds, "Недопустимое значение километра.\r\nГраницы допустимых значений: от %1 до %2"},
    {StructText::PicketOutOfBounds,
     "Недопустимое значение пикета. \r\nМаксимальный номер пикета на данном километре - 10"},
    {StructText::TunnelPartsBad, "Разбивка тоннеля на части должна быть массивом текстов"},
    {StructText::VersionTableFailed, "Ошибка при сохранении данных таблицы %1.\r\nСистемное сообщение: \r\n%2"},
    {StructText::VersionTableUnknown, "Таблица %1 не является таблицей данных сооружений"},
    {StructText::CardDeletedEvent, "Удалено ЗУВО №%1"},
    {StructText::HistoryNothing, "Нет данных для восстановления"},
    {StructText::HistoryLaterSaves,
     "Операция невозможна, так как в базе данных имеется\r\nинформация по выборке сооружений, сохраненная в "
     "истории\r\nпозднее заданной даты. Даты сохранения: \r\n"},
    {StructText::HistoryRestored, "Операция выполнена успешно!"},
    {StructText::HistoryFailed, "Ошибка при выполнении задачи: \r\n"},
    {StructText::HistoryNoEvent,
     "Нет данных для восстановления - заданной отметки\r\nо сохранении в истории в базе данных не существует"},
    {StructText::HistoryNoRight, "Недостаточно прав для восстановления данных из истории"},
    {StructText::DefectParamNoColumn, "В переданных изменениях нет поля %2 для параметра %1"},
};
// Stops the build when the table fails the order check, so a misplaced entry is not left to show
// up as a wrong message at run time.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(StructText name)
{
    // Returns the wording with its placeholders still in it.
    return textFrom(kTexts, name);
}
