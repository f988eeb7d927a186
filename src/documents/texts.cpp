#include "documents/texts.h"

namespace {

constexpr TextEntry<DocText> kTexts[] = {
    {DocText::EmptyIds, "Массив идентификаторов сооружений в функции TDocumentThread.Execute пуст."},
    {DocText::BuildFailed, "Не удалось создать документ.\r\n"},
    {DocText::TaskFailed, "Ошибка во время выполнения задачи %1:\r\n%2"},
    {DocText::ExecuteMethod, "DocumentThread.Execute: "},
    {DocText::ThreadFailed, "Ошибка выполнения задачи"},
    {DocText::UnknownDocument, "Неизвестный документ \"%1\""},
    {DocText::NotBuilt, "Документ \"%1\" не реализован на этом сервере"},
    // The lists by priority corridors when the register names none; %1 the list's title.
    {DocText::NoCorridors,
     "Приоритетные направления не заданы (справочник IPI0.S_PRI_TRACK пуст): перечень \"%1\" не составлен"},
    // A kind whose build writes the register, asked for by a user who only views it.
    {DocText::NeedsEditor,
     "Документ \"%1\" недоступен: недостаточно прав для изменения данных (пользователь с правом просмотра)"},
    {DocText::JobRunning, "Задача \"%1\" еще выполняется: новая задача будет доступна после ее окончания"},
    {DocText::AbstractError, "Абстрактная ошибка"},
    {DocText::PendingStatus, "Выполняется"},
    {DocText::LastStatus, "Ok"},
    {DocText::NoCurrentRecord, "Нет текущей записи"},
    {DocText::NotARecordSet, "Пакет данных не является набором записей документа"},
    {DocText::NoSaveStream,
     "Операция %1 недоступна: сохранение документа не начато (сначала вызовите StartDocumentSave)"},
    {DocText::NoLoadStream,
     "Операция %1 недоступна: загрузка документа не начата (сначала вызовите StartDocumentLoad)"},
    {DocText::DocumentTooLarge, "Размер документа превышает допустимый (%1 байт)"},
    {DocText::PacketCharacter,
     "Пакет документа содержит символ %1 (позиция %2), которого нет в кодовой странице Windows-1251"},
    {DocText::BadPacketSize, "Неверный размер пакета: %1"},
    {DocText::NotBlobField, "Поле %2 таблицы %1 не является полем BLOB"},
    {DocText::KeyRowNotFound, "Запись таблицы %1 с ключом %2 не найдена: документ не сохранен"},
    {DocText::KeyNotUnique, "Ключ %2 указывает на несколько записей таблицы %1: документ не сохранен"},
    {DocText::EmptyKeyFields, "Не указаны ключевые поля таблицы %1"},
    // A class-path build whose structure ids are not rows with the columns 1 (I_ZUVO) and 2 (H_I_ZUVO).
    {DocText::IdsNotTable,
     "Массив идентификаторов сооружений должен быть двумерным: строки со столбцами 1 (I_ZUVO) и 2 (H_I_ZUVO)"},
    // The document objects: an index outside a list; %1 the index, %2 the list's last index.
    {DocText::IndexOutOfRange, "Индекс %1 вне допустимого диапазона (0..%2)"},
    {DocText::EmptyList, "Индекс %1 недопустим: список пуст"},
    // A page-setup field given a value it cannot hold; %1 the field, %2 the value.
    {DocText::BadPageSetupValue, "Недопустимое значение поля %1: %2 (ожидается целое от 0 до 65535)"},
    {DocText::BadPageSetupMargin, "Недопустимое значение поля %1: %2 (ожидается число)"},
    {DocText::NegativeStructureCount, "Число сооружений не может быть отрицательным: %1"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(DocText name)
{
    return textFrom(kTexts, name);
}
