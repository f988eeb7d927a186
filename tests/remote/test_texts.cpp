// The session's table of texts.
#include <gtest/gtest.h>

#include "remote/texts.h"
#include "support/text_tables.h"

namespace {

// Distinctness matters as much as presence: two names sharing one text would make different
// messages look the same.
TEST(RemoteTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<RemoteText>();
}

TEST(RemoteTexts, KnownNamesGiveTheSystemsTexts)
{
    // The expected texts keep their placeholders %1 to %3 unfilled, and their closing space or
    // line break counts as part of the text.
    const KnownText<RemoteText> cases[] = {
        {RemoteText::UnknownOperation, "Неизвестная операция: %1"},
        {RemoteText::LogUsersModuleReady, "UsersDataModule ининциализирован"},
        {RemoteText::WrongArgumentCount, "Неверное число аргументов операции %1: ожидается %2, передано %3"},
        {RemoteText::BadArgument, "Недопустимое значение аргумента %1 (%2) операции %3: "},
        {RemoteText::ReconnectFailed, "Ошибка при повторном соединении с базой данных. Системное сообщение:\r\n"},
    };
    expectKnownTexts(cases);
}

}  // namespace
