// The server window's and command line's table of texts.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "support/text_tables.h"

namespace {

TEST(AppTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<AppText>();
}

TEST(AppTexts, KnownNamesGiveTheSystemsTexts)
{
    const KnownText<AppText> cases[] = {
        {AppText::Ago1Ok, "Соединение c АГО-1 успешно!"},
        {AppText::TrayShow, "&Показать"},
        {AppText::ClientLoginFailed, "Вход не выполнен (статус %1)"},
        {AppText::ServersList, "Серверы приложений:"},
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
    };
    expectKnownTexts(cases);
}

}  // namespace
