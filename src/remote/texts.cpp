/*
 * Holds the message texts of the remote session in one compile-time table and hands them out by
 * RemoteText name. A caller asks textOf for a text and fills its numbered markers itself, so this
 * code knows nothing of the values that end up in a message. The table is constant and its order
 * is checked while compiling, so a lookup needs no setup and changes no shared state. Adding a
 * message takes two matching edits, one in the enum and one in the table.
 */
#include "remote/texts.h"

namespace {

// Entries stand in the order of the RemoteText enumerators. The markers %1 to %6 are a contract
// with the callers: WrongArgumentCount filled with Foo, 3 and 2 says that operation Foo expects 3
// arguments and was passed 2, so swapping two markers swaps their meaning. A translation may move
// a marker within the sentence but must keep its number. Some texts are openings that end in a
// colon and space, a plain space or a line break, such as BadArgument, LogDatabaseConnecting and
// ReconnectFailed; that ending separates them from whatever is put after them.
constexpr TextEntry<RemoteText> kTexts[] = {
    {RemoteText::DeltaExpected, "LogDataChange: ожидается пакет изменений (массив байтов)"},
    {RemoteText::WrongPassword, "Пароль неверный"},
    {RemoteText::UserNotFound, "Пользователь не найден"},
    {RemoteText::GrivonConnectMethod, "Функция GrivonServer.Connect"},
    {RemoteText::DirectConnectNotLoggedIn, "Операция DirectConnect недоступна: пользователь не вошел в систему"},
    {RemoteText::DatabaseNotForSession, "База данных %1 недоступна этому сеансу"},
    {RemoteText::ReconnectFailed, "Ошибка при повторном соединении с базой данных. Системное сообщение:\r\n"},
    {RemoteText::AnonymousLastName, "Анонимный"},
    {RemoteText::AnonymousFirstName, "Пользователь"},
    {RemoteText::BadModuleReference, "Недопустимая ссылка на модуль сервера: %1"},
    {RemoteText::ProfileNotLoggedIn, "Профиль пользователя недоступен: пользователь не вошел в систему"},
    {RemoteText::BadArgument, "Недопустимое значение аргумента %1 (%2) операции %3: "},
    {RemoteText::ExpectedUserInfoCut, "ожидается объект {LevelID, StatusID, UserID, Name}"},
    {RemoteText::OperationNotImplemented, "Операция %1 не реализована на этом сервере"},
    {RemoteText::UnknownOperation, "Неизвестная операция: %1"},
    {RemoteText::ArgumentRange, "от %1 до %2"},
    {RemoteText::WrongArgumentCount, "Неверное число аргументов операции %1: ожидается %2, передано %3"},
    {RemoteText::OperationNeedsLogin, "Операция %1 недоступна: пользователь не вошел в систему"},
    {RemoteText::OperationRegisteredTwice, "Операция %1 зарегистрирована дважды"},
    // A handler that does not fit its declaration: the server does not start.
    {RemoteText::HandlerCountMismatch, "Операция %1: обработчик принимает аргументов: %2, объявлено: %3"},
    {RemoteText::HandlerArgumentMismatch,
     "Операция %1: аргумент %2 (%3) объявлен как %4 (%5), а обработчик принимает его как %6"},
    {RemoteText::HandlerResultMismatch, "Операция %1: значение объявлено как %2, а обработчик возвращает %3"},
    {RemoteText::OperationNeedsEditor,
     "Операция %1 недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"},
    {RemoteText::OperationNeedsAdministrator,
     "Операция %1 недоступна: недостаточно прав, операция изменяет настройки сервера и доступна только "
     "администратору"},
    {RemoteText::LogLoginStart, "Старт процедуры аутентификации"},
    {RemoteText::LogDirectoryConnecting, "Попытка соединения с Гривон Сервером %1"},
    {RemoteText::LogDirectoryConnected, "Соединение с Гривон Сервером %1 - успешно"},
    {RemoteText::LogDirectoryAuthenticating, "Аутентификация пользователя в Гривон Сервере"},
    {RemoteText::LogDirectoryAuthenticated, "Аутентификация пользователя в Гривон Сервере - успешно"},
    {RemoteText::LogDatabaseConnecting, "Соединение с базой данных %1 пользователь "},
    {RemoteText::LogDatabaseConnectFailed, "Не удалось соединится с базой данных: "},
    {RemoteText::LogDatabaseConnected, "Соединение с базой данных успешно"},
    {RemoteText::LogDb2Check, "Проверка настроек клиента DB2"},
    {RemoteText::LogDb2CheckPassed, "Проверка выполнена успешно"},
    {RemoteText::LogLoginDatabaseClosed, "Вход не выполнен: соединение с базой данных закрыто"},
    {RemoteText::LogDirectoryDisconnecting, "Отсоединение от Гривон Сервера"},
    {RemoteText::LogDirectoryDisconnected, "Отсоединение от Гривон Сервера - успешно"},
    {RemoteText::LogAfterConnectEnter, "DatabaseAfterConnect - вход..."},
    {RemoteText::LogCommitDone, "CommitTrans...Успешно"},
    {RemoteText::LogAfterConnectLeave, "DatabaseAfterConnect - выход."},
    {RemoteText::LogAssessment1991, "Создаем модуль по оценке состояния согласно руководства 1991 г."},
    {RemoteText::LogAssessment2006, "Создаем модуль по оценке состояния согласно инструкции 2006 г."},
    {RemoteText::LogDirectConnectEnter, "DirectConnect - вход..."},
    {RemoteText::LogDirectConnectResult, "DirectConnect - вход...(%1)"},
    {RemoteText::LogServerCreating, "Создание экземпляра сервера приложений"},
    {RemoteText::LogModulesInit, "Инициализация модулей"},
    {RemoteText::LogUsersModuleReady, "UsersDataModule ининциализирован"},
    {RemoteText::LogServerCreated, "Создание экземпляра сервера приложений - успешно"},
    {RemoteText::LogServerDestroying, "Уничтожение экземпляра сервера приложений"},
    {RemoteText::LogThreadsStopping, "Остановка параллельных потоков"},
    {RemoteText::LogSessionEndWritten, "Запись в журнал времени окончания сессии"},
    {RemoteText::LogOnlineListRemoving, "Удаление из списка подключенных экземпляров"},
    {RemoteText::OperationNotLoggedIn, "Операция недоступна: пользователь не вошел в систему"},
    {RemoteText::LogInitMetaDataEnter, "InitMetaData - вход..."},
    {RemoteText::LogInitMetaDataLeave, "InitMetaData - выход."},
    {RemoteText::LogConnectAsEnter, "ConnectAs - вход..."},
    {RemoteText::LogConnectAsLeave, "ConnectAs - выход."},
    {RemoteText::LogUserInfoEnter, "RequestUserInfo - вход..."},
    {RemoteText::LogUserInfoLeave, "RequestUserInfo - выход."},
    {RemoteText::LogUserInfoExEnter, "RequestUserInfoEx - вход..."},
    {RemoteText::LogUserInfoExLeave, "RequestUserInfoEx - выход"},
    {RemoteText::DatabaseReady, "база данных %1 (%2) готова"},
    {RemoteText::DatabaseCreatedWithDemo, "база данных %1 (%2) создана и заполнена демонстрационными данными"},
    {RemoteText::ClientRoleMissing,
     "Внимание: роль %1 ([Database] ClientLogin) для подключений клиентов не найдена в PostgreSQL; ей не даны "
     "права на чтение реестра (см. README)"},
    {RemoteText::DatabaseLoginTooPowerful,
     "Внимание: сервер приложений вошёл в PostgreSQL как %1, роль с правами суперпользователя или доступом к "
     "файлам и программам сервера базы данных; запросы клиентов выполняются с теми же правами. Сервер "
     "приложений должен входить как роль без этих прав (см. README)"},
    {RemoteText::SessionsAboveDescriptors,
     "Внимание: [Limits] MaxSessions = %1, но предел дескрипторов файлов процесса (%2) позволяет около %3 "
     "сеансов; подключения сверх этого получат отказ. Поднимите предел (LimitNOFILE, ulimit -n) или уменьшите "
     "MaxSessions"},
    {RemoteText::SchemaTablesAdded, "в базу данных %1 добавлены таблицы этой версии сервера: %2"},
    {RemoteText::SchemaColumnsAdded, "в базу данных %1 добавлены столбцы этой версии сервера (пустые): %2"},
    {RemoteText::SessionsLeftOpenClosed,
     "закрыты сеансы, оставшиеся открытыми после аварийного завершения сервера приложений: %1"},
    // A member call on an object: %1 the reference, %2 the object's class, %3 the member.
    {RemoteText::NoSuchMember, "Объект #%1 (%2) не имеет члена %3"},
    // A method name that starts as a member call but is not of its form; %1 the name.
    {RemoteText::BadMemberCall, "Неверное обращение к объекту: %1 (ожидается #<номер>.<член>)"},
    {RemoteText::TransactionAlreadyOpen, "Компонент базы данных уже находиться в режиме транзакции"},
    {RemoteText::TransactionStartedReply, "Режим транзакции успешно инициализирован"},
    {RemoteText::TransactionNotOpen, "Компонент базы данных не находиться в режиме транзакции"},
    {RemoteText::TransactionEndedReply, "Транзакция успешна завершена"},
    {RemoteText::TransactionNotBegun, "InTransaction is false"},
    {RemoteText::TransactionNotEnded, "InTransaction is still true"},
    {RemoteText::OutsideClassNotRegistered, "Класс %1 не зарегистрирован на этом сервере"},
};
// Evaluated by the compiler, which is why the table has to stay constexpr: a table that does not
// pass the order check stops the build instead of giving a wrong message at run time. A new text
// therefore goes to the same place in the enum and in the table, and before Count, which closes
// the enum and has no text of its own. Moving or removing an enumerator needs the same change
// here.
static_assert(textTableInOrder(kTexts));

}  // namespace

// Returns the text with its markers still in place. A text with several markers is best filled by
// one arg call that takes all the strings together, since with chained calls a marker inside an
// inserted value, say a name that contains %2, would be replaced by the next call. Count is not a
// message and must not be passed.
QString textOf(RemoteText name)
{
    // The table has internal linkage, so this function is the only way to its texts from other
    // code, and the enum name is the only key. A caller that needs to recognise a message should
    // therefore compare with textOf of the same name rather than with a copied string, which would
    // stop matching as soon as the wording changes.
    return textFrom(kTexts, name);
}
