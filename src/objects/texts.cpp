#include "objects/texts.h"

namespace {

constexpr TextEntry<ObjectText> kTexts[] = {
    {ObjectText::NoObjectInSlot, "Объект с идентификатором %1 не существует или уже освобожден"},
    {ObjectText::UnknownReference, "Объект #%1 не существует или уже освобожден"},
    {ObjectText::TooManyReferences, "Превышено допустимое число объектов, на которые ссылается клиент (%1)"},
    {ObjectText::PositionOutOfRange, "Позиция %1 вне списка (в списке %2)"},
    {ObjectText::DeltaOfAnotherStructure,
     "Изменения отклонены: объект сооружения %1 изменяет только строки своего сооружения"},
    {ObjectText::NotAnObject, "Значение не является объектом"},
    {ObjectText::OwnedObject, "Объект %1 освобождается только вместе с объектом, которому он принадлежит"},
    {ObjectText::TextTooLong, "Текст \"%1\" длиннее допустимого (%2 знаков): значение не изменено"},
    {ObjectText::NoSuchChapter, "Раздел работ %1 не существует (разделы 0-4)"},
    {ObjectText::NoSuchWork, "Работа с кодом %1 отсутствует в каталоге работ"},
    {ObjectText::NoSuchDefect, "Дефект с кодом %1 отсутствует в справочнике дефектов"},
    {ObjectText::AssociateFailed, "Ошибка при сохранении связи дефекта и ремонтной работы."},
    {ObjectText::NormsEditNotAllowed, "Изменение норм работ (%1) недоступно: недостаточно прав для изменения данных"},
    {ObjectText::NormsRunNoCommands, "Поставщик данных %1 редактора норм работ не выполняет команд"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ObjectText name)
{
    return textFrom(kTexts, name);
}
