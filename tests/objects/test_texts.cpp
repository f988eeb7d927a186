// The automation objects' table of texts.
#include <gtest/gtest.h>

#include "objects/texts.h"
#include "support/text_tables.h"

namespace {

TEST(ObjectTexts, EveryNameHasItsOwnText)
{
    // Only the type is passed, so a new name needs no edit here.
    expectEveryTextPresentAndDistinct<ObjectText>();
}

TEST(ObjectTexts, KnownNamesGiveTheSystemsTexts)
{
    // The texts are patterns: %1 stays unfilled in the expected strings, so an edit must keep the
    // marker.
    const KnownText<ObjectText> cases[] = {
        {ObjectText::NoObjectInSlot, "Объект с идентификатором %1 не существует или уже освобожден"},
        {ObjectText::TooManyReferences, "Превышено допустимое число объектов, на которые ссылается клиент (%1)"},
    };
    expectKnownTexts(cases);
}

}  // namespace
