// The deployment's locale number and its ten texts.
#include "core/process/locale.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Locale, NumberFromLocalizationIni)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("localization.ini");
    EXPECT_EQ(ReadLocaleNumber(path), 1);  // no file
    const struct {
        const char* content;
        int expected;
    } cases[] = {
        {"[locale]\nlocale_id=2\n", 2}, {"[LOCALE]\nLocale_ID =  2 \n", 2},
        {"[locale]\nlocale_id=1\n", 1}, {"[locale]\nlocale_id=3\n", 1},
        {"[locale]\nlocale_id=0\n", 1}, {"[locale]\nlocale_id=abc\n", 1},
        {"[locale]\nlocale_id=\n", 1},  {"[locale]\nlocale_id=2.0\n", 1},
        {"[other]\nlocale_id=2\n", 1},  {"", 1},
    };
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(ReadLocaleNumber(path), c.expected) << c.content;
    }
}

TEST(Locale, TextsOfBothDeployments)
{
    const struct {
        int index;
        const char* first;
        const char* second;
    } cases[] = {
        {ltSystemName, "Автоматизированная система КЕМ ЗУВО", nullptr},
        {ltProductShortName, "КЕМ ЗУВО 3", nullptr},
        {ltUnitShortName, "Дорога", "     КТЛ"},
        {ltStructureListHeading, "Сооружения на дороге", "Сооружения по КТЛ"},
        {ltUnitCodeCaption, "Код дороги", "Код КТЛ"},
        {ltDocumentFooter, "Сформировано в КЕМ ЗУВО", "Сформировано в ПМР ЗУВО"},
        {ltUnitWord, "ж.д.", "КТЛ"},
        {ltCurrencyWord, "руб.", "тенге"},
        {ltUnitNameColumn, "DOR_NAME", "KTL_NAME"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetLocalizedString(c.index, 1), QString::fromUtf8(c.first)) << c.index;
        if (c.second) {
            EXPECT_EQ(GetLocalizedString(c.index, 2), QString::fromUtf8(c.second)) << c.index;
        }
    }
    // The second deployment's names: "ЗУВО - " + its system's name, and that name + " ЗУВО".
    const QString shortName = GetLocalizedString(ltProductShortName, 2);
    const QString longName = GetLocalizedString(ltSystemName, 2);
    ASSERT_TRUE(shortName.startsWith(QStringLiteral("ЗУВО - ")));
    EXPECT_EQ(longName, shortName.mid(7) + QStringLiteral(" ЗУВО"));
    EXPECT_FALSE(GetLocalizedString(ltMakerName, 1).isEmpty());
    EXPECT_FALSE(GetLocalizedString(ltMakerName, 2).isEmpty());
    EXPECT_NE(GetLocalizedString(ltMakerName, 1), GetLocalizedString(ltMakerName, 2));
}

TEST(Locale, OtherLocalesAndIndexes)
{
    EXPECT_EQ(GetLocalizedString(ltCurrencyWord, 3), QStringLiteral("руб."));
    EXPECT_EQ(GetLocalizedString(ltCurrencyWord, 0), QStringLiteral("руб."));
    for (int index : {0, 11, -1})
        EXPECT_TRUE(GetLocalizedString(index, 1).isEmpty()) << index;
}

}  // namespace
