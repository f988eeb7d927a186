/*
 * Keeps the Russian texts of the server and the command-line client in one constant table and
 * hands them out by AppText name. Callers go through textOf, which passes the table to textFrom,
 * and then fill in any placeholders with QString::arg. A compile-time check guards the order of
 * the table against the enum. Nothing here changes at run time, so the texts need no setup before
 * use.
 */
#include "app/texts.h"

namespace {

// Entries stand in the order of AppText, so a new name needs its entry at the matching place. %1
// and %2 are filled by the callers: for ClientDocumentTimedOut, %1 is the document name and %2 the
// limit in seconds, 120 for the default 120000 ms. Adding, dropping or renumbering a placeholder
// means changing the matching arg calls. The endings count too: ClientUnknownOption closes with a
// line break because the usage text is joined straight to it, and DatabaseNotPrepared ends in a
// colon and a space because the exception's text follows.
constexpr TextEntry<AppText> kTexts[] = {
    {AppText::NoAddress, "адрес не задан"},
    {AppText::OptionNeedsValue, "Параметр %1 требует значения."},
    {AppText::NoServerFolder, "Папка сервера не задана."},
    {AppText::BadPort, "Неверный номер порта: %1"},
    {AppText::UnknownOption, "Неизвестный параметр: %1"},
    {AppText::ServerUsage,
     "Использование: zuvo-server [--home ПАПКА] [--port N] [--exports-port N] [--show] | --describe\n"
     "  --home ПАПКА        папка сервера: kem3.ini, localization.ini, DATA/, exports/,\n"
     "                      UPROFILES/ (по умолчанию папка программы)\n"
     "  --port N            порт подключений клиентов (по умолчанию Connection/Port\n"
     "                      из kem3.ini, 211)\n"
     "  --exports-port N    порт FTP-сервера файлов экспорта (по умолчанию\n"
     "                      Connection/ExportsFtpPort из kem3.ini, 1200)\n"
     "  --show              показать окно сервера при запуске\n"
     "  --describe          вывести описание операций (OpenRPC, как отвечает rpc.discover)\n"
     "Сигналы: SIGUSR1 записывает список пользователей в kzusrlst.txt;\n"
     "         SIGTERM и SIGINT завершают сервер, сохранив настройки.\n"},
    {AppText::OnlinePage, "Пользователи-онлайн"},
    {AppText::Settings, "Настройки"},
    {AppText::ShowOnline, "Пользователи - онлайн"},
    {AppText::UsersHeading, "Пользователи:"},
    {AppText::ParameterColumn, "Параметр"},
    {AppText::ValueColumn, "Значение"},
    {AppText::TestServers, "Проверить соединение"},
    {AppText::TestDatabase, "Проверить соединение с БД"},
    {AppText::TrayShow, "&Показать"},
    {AppText::TrayClose, "&Закрыть"},
    {AppText::DatabaseTestUnavailable, "Проверка соединения с базой данных недоступна."},
    {AppText::Information, "Информация"},
    {AppText::ConnectionOk, "Соединение успешно!"},
    {AppText::Error, "Ошибка"},
    {AppText::Ago1Ok, "Соединение c АГО-1 успешно!"},
    {AppText::Ago1Failed, "Ошибка соединения с АГО-1: "},
    {AppText::GrivonOk, "Соединение с Grivon успешно!"},
    {AppText::GrivonFailed, "Ошибка соединения с Grivon: "},
    {AppText::CheckUnavailable, "проверка недоступна"},
    {AppText::ServersList, "Серверы приложений:"},
    {AppText::UpdatesList, "Система обновлений:"},
    {AppText::LogsList, "Журналы:"},
    {AppText::DatabaseList, "База данных:"},
    {AppText::DatabaseLocation, "Размещение БД"},
    {AppText::HomeNotCreated, "Не удалось создать папку сервера %1"},
    {AppText::DatabaseNotPrepared, "Не удалось подготовить базу данных: "},
    {AppText::ClientsNotAccepted, "Не удалось начать прием подключений клиентов: "},
    {AppText::ClientUsage,
     "Использование: zuvo-client [параметры] ОПЕРАЦИЯ [АРГУМЕНТ...] [; ОПЕРАЦИЯ [АРГУМЕНТ...]]...\n"
     "  --url ws://узел:порт/   адрес сервера (по умолчанию ws://127.0.0.1:211/)\n"
     "  --user ИМЯ              войти (ConnectAs) перед вызовами; пароль берется из\n"
     "                          переменной окружения ZUVO_PASSWORD или, с --password-stdin,\n"
     "                          из первой строки стандартного ввода\n"
     "  --password-stdin        читать пароль из стандартного ввода\n"
     "  --not-a-task            вызвать IAmNotATask до входа (временные таблицы сеанса)\n"
     "  --timeout СЕКУНДЫ       ожидание ответа (по умолчанию 120)\n"
     "  --workbooks ПАПКА       вместо вызовов: построить документ (RequestDocument) и записать\n"
     "                          каждый его лист (запись XLGrid) книгой Excel (.xls) в ПАПКУ;\n"
     "                          аргументы - название документа и коды сооружений:\n"
     "                          zuvo-client --user admin --workbooks out Перечень 100001 100002\n"
     "  --record-set ФАЙЛ       с --workbooks: без соединения записать книги из набора записей,\n"
     "                          сохраненного клиентом (ответ ThreadResult или BinaryResult)\n"
     "Аргумент, который разбирается как JSON (число, true, null, \"текст\", [..], {..}),\n"
     "передается как есть; иначе он передается как текст. Отдельный аргумент ';'\n"
     "разделяет вызовы. Пример:\n"
     "  ZUVO_PASSWORD=... zuvo-client --user admin Version ';' UserID ';' OnlineUsersList\n"},
    {AppText::ClientUnknownOption, "Неизвестный параметр %1\n"},
    {AppText::ClientOptionNeedsValue, "Параметру %1 нужно значение"},
    {AppText::ClientLoginFailed, "Вход не выполнен (статус %1)"},
    {AppText::ClientCallFailed, "Ошибка %1: %2"},
    {AppText::ClientBadStructureId, "Неверный код сооружения: %1"},
    {AppText::ClientNoCurrentVersion, "У сооружения %1 нет текущей версии"},
    {AppText::ClientDocumentNotBuilt, "Документ \"%1\" не построен: %2"},
    {AppText::ClientDocumentTimedOut, "Документ \"%1\" не построен за %2 с"},
    {AppText::ClientFileNotWritten, "Не удалось записать файл %1: %2"},
    {AppText::ClientWorkbooksNeedDocument, "Для --workbooks нужны название документа и коды сооружений"},
    {AppText::ClientNoSheets, "В наборе записей нет листов, которые можно записать книгой Excel%1"},
    {AppText::ClientRecordSetNotRead, "Не удалось прочитать набор записей из файла %1"},
};
// Stops the build when textTableInOrder rejects the table, so a misplaced entry is caught before a
// program can show the wrong message. It looks at the entries' order, not at their wording: a
// placeholder that no longer fits its caller still compiles and has to be checked by hand.
static_assert(textTableInOrder(kTexts));

}  // namespace

// Returns the text with its placeholders still in it, so a caller that needs values chains arg
// onto the result, as in textOf(AppText::ClientLoginFailed).arg(status). The result is a QString
// of the caller's own, and filling it in leaves the table untouched. Console callers convert it
// themselves, with toUtf8 in the client and qPrintable in the server.
QString textOf(AppText name)
{
    return textFrom(kTexts, name);
}
