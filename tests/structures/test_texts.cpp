// The structure subsystem's table of texts.
#include <gtest/gtest.h>

#include "structures/texts.h"
#include "support/text_tables.h"

namespace {

TEST(StructTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<StructText>();
}

TEST(StructTexts, KnownNamesGiveTheSystemsTexts)
{
    const KnownText<StructText> cases[] = {
        {StructText::CatalogueEditNotAllowed, "Недостаточно прав для изменения каталога пролетных строений (%1)"},
        {StructText::CatalogueRunsNoCommands, "Провайдер %1 каталога пролетных строений не выполняет команды"},
    };
    expectKnownTexts(cases);
}

}  // namespace
