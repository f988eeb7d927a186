// Windows-1251 both ways and the case operations of a Russian workstation.
#include "platform/textcodec.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

TEST(TextCodec, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1251(text), all);
}

TEST(TextCodec, AgreesWithTheSystemCodecWhereThereIsOne)
{
    QStringDecoder icu("windows-1251");
    if (!icu.isValid())
        GTEST_SKIP() << "Qt without ICU";
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // unassigned in the code page
        const QByteArray one(1, char(b));
        EXPECT_EQ(fromCp1251(one), QString(icu.decode(one))) << b;
    }
}

TEST(TextCodec, KnownTexts)
{
    const struct {
        const char* utf8;
        QByteArray cp1251;
    } cases[] = {
        {"", QByteArray()},
        {"Дорога", QByteArray("\xC4\xEE\xF0\xEE\xE3\xE0")},
        {"Ёё №5 «а»", QByteArray("\xA8\xB8 \xB9"
                                 "5 \xAB\xE0\xBB")},
        {"€–—", QByteArray("\x88\x96\x97")},
        {"Ґґ Її Єє Іі Ўў", QByteArray("\xA5\xB4 \xAF\xBF \xAA\xBA \xB2\xB3 \xA1\xA2")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCp1251(QString::fromUtf8(c.utf8)), c.cp1251) << c.utf8;
        EXPECT_EQ(fromCp1251(c.cp1251), QString::fromUtf8(c.utf8)) << c.utf8;
    }
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(toCp1251(QStringLiteral("a中b")), QByteArray("a?b"));
    EXPECT_EQ(toCp1251(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));  // one per character
    EXPECT_EQ(toCp1251(QStringLiteral("Ä")), QByteArray("?"));
    EXPECT_TRUE(isCp1251Char(QChar(0x0451)));
    EXPECT_FALSE(isCp1251Char(QChar(0x00C4)));
}

TEST(TextCodec, UpperAndLowerCase)
{
    const struct {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"ёлка Ёж", "ЁЛКА ЁЖ", "ёлка ёж"},
        {"Мост №12, km 5", "МОСТ №12, KM 5", "мост №12, km 5"},
        {"ipi0.i_def", "IPI0.I_DEF", "ipi0.i_def"},
        {"Straße", "STRAßE", "straße"},  // the length never changes
        {"їжак Ґ", "ЇЖАК Ґ", "їжак ґ"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiUpperCase(QString::fromUtf8(c.text)), QString::fromUtf8(c.upper)) << c.text;
        EXPECT_EQ(AnsiLowerCase(QString::fromUtf8(c.text)), QString::fromUtf8(c.lower)) << c.text;
    }
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(TextCodec, CompareTextIgnoresCaseInRussianOrder)
{
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"мост", "МОСТ", 0}, {"ёлка", "ЁЛКА", 0}, {"Ё", "ё", 0},    {"е", "ё", -1},  // ё right after е
        {"ё", "ж", -1},    // and before ж (its code is before а)
        {"ёа", "еб", -1},  // ё counts as е first
        {"еа", "ёа", -1},    {"а", "б", -1},      {"я", "а", 1},    {"z", "а", -1},  // Latin before Cyrillic
        {"1", "a", -1},                                                              // digits before letters
        {"_a", "a", -1},                                                             // punctuation before letters
        {" ", "0", -1},      {"", "a", -1},       {"abc", "ab", 1}, {"ТРУБА", "тРУБА", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(AnsiCompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected)
            << c.a << " vs " << c.b;
        EXPECT_EQ(sign(AnsiCompareText(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.expected)
            << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Дорога"), QStringLiteral("ДОРОГА")));
}

TEST(TextCodec, CompareStrPutsLowerBeforeUpperOnlyWhenTheLettersAgree)
{
    EXPECT_LT(AnsiCompareStr(QStringLiteral("а"), QStringLiteral("А")), 0);
    EXPECT_LT(AnsiCompareStr(QStringLiteral("А"), QStringLiteral("б")), 0);
    EXPECT_EQ(AnsiCompareStr(QStringLiteral("Мост"), QStringLiteral("Мост")), 0);
    EXPECT_GT(AnsiCompareStr(QStringLiteral("Мост"), QStringLiteral("мост")), 0);
}

}  // namespace
