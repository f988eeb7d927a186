// The documentation service's form list: which form a document name asks for, and
// whether it asks for a test request.
#include "documents/common/qel_forms.h"

#include <gtest/gtest.h>

namespace {

TEST(QelFormList, DocumentNamesClassified)
{
    struct Case {
        const char* name;
        int index;
        bool blank, inspection, card, test;
    };
    const Case cases[] = {
        {"Карточка КЭЛ", 28, false, false, true, false},
        {"Карточка КЭЛ тест", 28, false, false, true, true},
        {"Карточка КЭЛ (ТЕСТ)", 28, false, false, true, true},
        {"карточка кэл", 28, false, false, true, false},
        {"тест", 29, false, false, false, false},
        {"", 29, false, false, false, false},
        {"Книга большого и среднего моста КЭЛ, бланк 3", 2, true, false, false, false},
        {"КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА КЭЛ, БЛАНКИ 1-2 № 7", 1, true, false, false, false},
        {"Тоннельная книга КЭЛ, бланк 22", 18, true, false, false, false},
        {"Книга малого ЗУВО КЭЛ, бланк 22", 26, true, false, false, false},
        {"книга записи осмотров зуво кэл", 27, false, true, false, false},
        {"Книга записи осмотров ЗУВО КЭЛ Тест", 27, false, true, false, true},
        // Two names in one: the first of the list wins.
        {"Карточка КЭЛ и Книга малого ЗУВО КЭЛ, бланк 7", 19, true, false, true, false},
        // "бланк 1" is no name of the list (only "бланки 1-2" is).
        {"Книга большого и среднего моста КЭЛ, бланк 1", 29, false, false, false, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(QelFormIndex(name), c.index) << c.name;
        EXPECT_EQ(IsQelBookBlank(name), c.blank) << c.name;
        EXPECT_EQ(IsQelInspectionBook(name), c.inspection) << c.name;
        EXPECT_EQ(IsQelCard(name), c.card) << c.name;
        EXPECT_EQ(IsQelTestRequest(name), c.test) << c.name;
    }
    EXPECT_EQ(QelFormNames().at(11), QString::fromUtf8("Тоннельная книга КЭЛ, бланки 1-2"));
    EXPECT_EQ(QelFormNames().at(19), QString::fromUtf8("Книга малого ЗУВО КЭЛ, бланк 7"));
}

}  // namespace
