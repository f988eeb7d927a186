// The documents' table of texts.
#include <gtest/gtest.h>

#include "documents/texts.h"
#include "support/text_tables.h"

namespace {

TEST(DocTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<DocText>();
}

TEST(DocTexts, KnownNamesGiveTheSystemsTexts)
{
    const KnownText<DocText> cases[] = {
        {DocText::NoActualData, "Нет данных по выбранным объектам на %1"},
        {DocText::EmptyIds, "Массив идентификаторов сооружений в функции TDocumentThread.Execute пуст."},
        {DocText::TaskFailed, "Ошибка во время выполнения задачи %1:\r\n%2"},
        {DocText::NotBuilt, "Документ \"%1\" не реализован на этом сервере"},
        {DocText::YearSuffix, " г."},
    };
    expectKnownTexts(cases);
}

// The job's error report tells a document that found no data by the start of this text.
TEST(DocTexts, NoDataPrefixStartsTheNoDataMessage)
{
    EXPECT_TRUE(textOf(DocText::NoActualData).startsWith(textOf(DocText::NoActualDataPrefix)));
    EXPECT_EQ(textOf(DocText::NoActualData).arg(QString()), textOf(DocText::NoActualDataPrefix));
}

}  // namespace
