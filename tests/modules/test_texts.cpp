// The module layer's table of texts.
#include <gtest/gtest.h>

#include "modules/texts.h"
#include "support/text_tables.h"

namespace {

TEST(ModuleTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<ModuleText>();
}

TEST(ModuleTexts, KnownNamesGiveTheSystemsTexts)
{
    const KnownText<ModuleText> cases[] = {
        {ModuleText::NoActualData, "Нет данных по выбранным объектам на %1"},
        {ModuleText::YearSuffix, " г."},
    };
    expectKnownTexts(cases);
}

// The job's error report tells a document that found no data by the start of this text.
TEST(ModuleTexts, NoDataPrefixStartsTheNoDataMessage)
{
    EXPECT_TRUE(textOf(ModuleText::NoActualData).startsWith(textOf(ModuleText::NoActualDataPrefix)));
    EXPECT_EQ(textOf(ModuleText::NoActualData).arg(QString()), textOf(ModuleText::NoActualDataPrefix));
}

}  // namespace
