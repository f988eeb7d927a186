// The spreadsheet engine's table of texts.
#include <gtest/gtest.h>

#include "support/text_tables.h"
#include "xlsheet/xltexts.h"

namespace {

TEST(XlTexts, EveryNameHasItsOwnText)
{
    // Only the enum type is passed, so this test keeps no list of names of its own.
    expectEveryTextPresentAndDistinct<XlText>();
}

TEST(XlTexts, KnownNamesGiveTheSystemsTexts)
{
    // Placeholders such as %1 and the \r\n are spelled out unfilled, because the raw table text is
    // compared, not a finished message.
    const KnownText<XlText> cases[] = {
        {XlText::UnknownFormat, "Неизвестный формат!"},
        {XlText::ReadError, "Ошибка чтения потока"},
        {XlText::DuplicateStyle, "Стиль с именем %1 уже существует!"},
        {XlText::TooManyMergedRanges, "Количество объединенных диапазонов ячеек\r\nпревысило допустимое значение: %1"},
        {XlText::FileNotCreated, "Не удалось создать файл %1: %2"},
    };
    expectKnownTexts(cases);
}

}  // namespace
