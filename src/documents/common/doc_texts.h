#pragma once
// The texts of the documents subsystem, kept in one place. Placeholders are Qt's %1, %2.
namespace doctext {
// The selection holds no current structure (ENoActualDataError); %1 the date "dd mmm yyyy г.".
inline constexpr const char* kNoActualData = "Нет данных по выбранным объектам на %1";
inline constexpr const char* kNoActualDataPrefix = "Нет данных по выбранным объектам на ";
inline constexpr const char* kEmptyIds = "Массив идентификаторов сооружений в функции TDocumentThread.Execute пуст.";
// Followed by the additional error information the module left.
inline constexpr const char* kBuildFailed = "Не удалось создать документ.\r\n";
// A start operation failed; %1 the document name, %2 the message.
inline constexpr const char* kTaskFailed = "Ошибка во время выполнения задачи %1:\r\n%2";
inline constexpr const char* kExecuteMethod = "DocumentThread.Execute: ";
inline constexpr const char* kThreadFailed = "Ошибка выполнения задачи";
// The factory: a name no rule knows, and a known document whose module is not built here.
inline constexpr const char* kUnknownDocument = "Неизвестный документ \"%1\"";
inline constexpr const char* kNotBuilt = "Документ \"%1\" не реализован на этом сервере";
// A second job of a session while its first runs; %1 the running job's name.
inline constexpr const char* kJobRunning =
    "Задача \"%1\" еще выполняется: новая задача будет доступна после ее окончания";
// The job of a session that closed, or of a server that stops.
inline constexpr const char* kJobCancelled = "Задача прервана: сеанс закрыт";
inline constexpr const char* kAbstractError = "Абстрактная ошибка";
inline constexpr const char* kPendingStatus = "Выполняется";
inline constexpr const char* kLastStatus = "Ok";
inline constexpr const char* kYearSuffix = " г.";
// The number of a selection does not fit a double exactly; %1 the user, %2 the selection.
inline constexpr const char* kSelectionNumber = "Номер выборки %2 пользователя %1 не может быть представлен числом";
// Moving a selection's sections into the same selection would lose them; %1 the selection.
inline constexpr const char* kSplitIntoItself =
    "Выборка %1 не может быть разделена по участкам сама в себя: укажите другой номер выборки";

// Document transfer in packets. A call out of order: %1 the operation.
inline constexpr const char* kNoSaveStream =
    "Операция %1 недоступна: сохранение документа не начато (сначала вызовите StartDocumentSave)";
inline constexpr const char* kNoLoadStream =
    "Операция %1 недоступна: загрузка документа не начата (сначала вызовите StartDocumentLoad)";
// %1 the limit in bytes (Limits/MaxDocumentSize).
inline constexpr const char* kDocumentTooLarge = "Размер документа превышает допустимый (%1 байт)";
// %1 the character's code as U+XXXX, %2 its position in the packet (from 1).
inline constexpr const char* kPacketCharacter =
    "Пакет документа содержит символ %1 (позиция %2), которого нет в кодовой странице Windows-1251";
inline constexpr const char* kBadPacketSize = "Неверный размер пакета: %1";
// %1 the table, %2 the column.
inline constexpr const char* kNotBlobField = "Поле %2 таблицы %1 не является полем BLOB";
// %1 the table, %2 the key as "NAME = value, ...".
inline constexpr const char* kKeyRowNotFound = "Запись таблицы %1 с ключом %2 не найдена: документ не сохранен";
inline constexpr const char* kKeyNotUnique = "Ключ %2 указывает на несколько записей таблицы %1: документ не сохранен";
inline constexpr const char* kEmptyKeyFields = "Не указаны ключевые поля таблицы %1";
}  // namespace doctext
