// The core modules' table of texts.
#include <gtest/gtest.h>

#include "core/texts.h"
#include "support/text_tables.h"

namespace {

// Runs the shared table check for CoreText, so a newly added name needs a text of its own.
TEST(CoreTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<CoreText>();
}

TEST(CoreTexts, KnownNamesGiveTheSystemsTexts)
{
    // Line breaks and blanks count. ReportSendFailed starts with \r\n and ends with a blank, and
    // the DB2 text has a blank before one of its breaks; adjacent literals join into one string,
    // so tidying them up breaks the comparison.
    const KnownText<CoreText> cases[] = {
        {CoreText::RecordChangedByOther, "Запись не найдена или изменена другим пользователем"},
        {CoreText::Yes, "Да"},
        {CoreText::SessionRegistered, "Регистрация сессии закончена"},
        {CoreText::ReportSendFailed, "\r\nОшибка отправки сообщения: "},
        {CoreText::CaptionDebugLogSize, "Максимальный размер файла журнала, кб"},
        {CoreText::Db2StringMode, "Неверно сконфигурирован параметр клиента DB2,\r\n"
                                  "отвечающий за представление строковых данных.\r\n"
                                  "Обратитесь к администратору базы данных или \r\n"
                                  "сервера приложений для установки верного значения\r\n"
                                  "параметра CLI OleDBReturnCharAsWChar=0"},
    };
    expectKnownTexts(cases);
}

}  // namespace
