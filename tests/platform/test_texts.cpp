// The platform layers' table of texts.
#include <gtest/gtest.h>

#include "platform/texts.h"
#include "support/text_tables.h"

namespace {

// The enum type is the only input, so no list of names stands here to be kept up to date by hand.
TEST(PlatformTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<PlatformText>();
}

TEST(PlatformTexts, KnownNamesGiveTheSystemsTexts)
{
    // The expected texts are written out in full, with the %1 placeholder and the space after the
    // last colon of DatabaseConnectionLost. Rewording one of these entries in the table means
    // changing it here as well.
    const KnownText<PlatformText> cases[] = {
        {PlatformText::FieldNotFound, "Поле '%1' не найдено"},
        {PlatformText::SeveralStatements, "Текст запроса должен содержать одну инструкцию SQL: несколько инструкций, "
                                          "разделенных \";\", не выполняются"},
        {PlatformText::RowNotFoundForUpdate, "Не удается найти строку для обновления. Некоторые значения могли быть "
                                             "изменены со времени ее последнего чтения."},
        {PlatformText::ExpectedRpcVersion, "Неверный запрос: ожидается \"jsonrpc\": \"2.0\""},
        {PlatformText::DatabaseConnectionLost, "Соединение с базой данных потеряно: "},
        {PlatformText::IntegerWord, "целое"},
    };
    expectKnownTexts(cases);
}

}  // namespace
