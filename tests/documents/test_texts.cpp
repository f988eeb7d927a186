// The documents' table of texts.
#include <gtest/gtest.h>

#include "documents/texts.h"
#include "support/text_tables.h"

namespace {

TEST(DocTexts, EveryNameHasItsOwnText)
{
    // Only the enum type is passed, so this test holds no list of names to extend.
    expectEveryTextPresentAndDistinct<DocText>();
}

TEST(DocTexts, KnownNamesGiveTheSystemsTexts)
{
    // Texts are compared unfilled: %1, %2 and the \r\n break are part of the expected wording.
    const KnownText<DocText> cases[] = {
        {DocText::EmptyIds, "Массив идентификаторов сооружений в функции TDocumentThread.Execute пуст."},
        {DocText::TaskFailed, "Ошибка во время выполнения задачи %1:\r\n%2"},
        {DocText::NotBuilt, "Документ \"%1\" не реализован на этом сервере"},
    };
    expectKnownTexts(cases);
}

}  // namespace
