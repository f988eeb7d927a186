/*
 * Holds the wording of the automation objects' messages in one table and hands a text out by its
 * ObjectText name. The text comes back with its %1 and %2 still in place; the throwing code fills
 * them through QString::arg.
 */
#include "objects/texts.h"

namespace {

// The entries stand in the order of the enum, one for each name before Count, so a new message
// goes to the same position in both. The \r\n inside a text are line breaks of the message the
// user sees.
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
    {ObjectText::InspectionDateOutsideStructures,
     "Указанное значение даты недопустимо, т.к. есть сооружения,\r\nобследованные в ходе данного осмотра, дата "
     "обследования которых\r\nвыходит за вновь устанавливаемые пределы."},
    {ObjectText::InspectionDateOutsidePeriod,
     "Указанное значение даты недопустимо, т.к. оно выходит\r\nза границы периода соответствующего осмотра."},
    {ObjectText::InspectionOverlaps,
     "Запись об осмотре сооружения не может быть внесена,\r\nт.к, возможно, запись уже существует или "
     "периоды\r\nданного и одного из предыдуших осмотров пересекаются."},
    {ObjectText::InspectedSaveFailed, "Ошибка при сохранении перечня осмотренных сооружений"},
    {ObjectText::NewInspectionCaption, "Новый осмотр"},
    {ObjectText::NotAStructureList,
     "Перечень сооружений должен быть массивом строк (идентификатор сооружения, ключ версии)"},
    {ObjectText::NoSuchPointKind, "Вид показателя оценки %1 не существует (виды 0-15)"},
    {ObjectText::NotAnInspection, "Значение не является объектом осмотра"},
    {ObjectText::InspectionStatementFailed, "Ошибка во время формирования отчета: \r\n%1"},
};
// Evaluated at compile time: a table that fails this check stops the build instead of giving a
// wrong message at run time.
static_assert(textTableInOrder(kTexts));

}  // namespace

// Each arg() call fills the lowest-numbered placeholder left, so for PositionOutOfRange the
// position goes first and the length second: 7 and then 5 read as position 7 in a list of 5.
QString textOf(ObjectText name)
{
    return textFrom(kTexts, name);
}
