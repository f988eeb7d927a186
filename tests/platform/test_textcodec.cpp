// Windows-1251 both ways and the case operations of a Russian workstation.
#include "platform/textcodec.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

#include <random>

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

// The fast UTF-8 decoder must give what Qt's gives, byte for byte, also for broken
// input: the texts where its own path ends and Qt's takes over, and random bytes.
void expectSameAsQt(const QByteArray& bytes)
{
    const QString ours = decodeUtf8(bytes.constData(), bytes.size());
    const QString qt = QString::fromUtf8(bytes.constData(), bytes.size());
    EXPECT_EQ(ours, qt) << bytes.toHex().constData();
    EXPECT_EQ(ours.isNull(), qt.isNull()) << bytes.toHex().constData();
    // Into a string that held a longer text before.
    QString reused = QStringLiteral("a longer text than most of the cases, Мост через р. Исеть");
    reused.detach();
    decodeUtf8(bytes.constData(), bytes.size(), reused);
    EXPECT_EQ(reused, qt) << bytes.toHex().constData();
    EXPECT_EQ(reused.isNull(), qt.isNull()) << bytes.toHex().constData();
}

TEST(TextCodec, Utf8DecodesAsQtDoes)
{
    const QByteArray cases[] = {
        "",
        "ASCII only, longer than eight bytes",
        "Мост через р. Исеть № 12345",
        "a\xD0\x9C"
        "b",                         // two bytes between ASCII
        "\xE2\x84\x96\xE2\x82\xAC",  // № €
        "\xF0\x9F\x9A\x82 train",    // four bytes
        "\xEF\xBB\xBF"
        "BOM first",  // byte order mark
        "middle \xEF\xBB\xBF BOM",
        "\xEF\xBF\xBE\xEF\xBF\xBF",              // U+FFFE U+FFFF
        "\xEF\xB7\x90",                          // U+FDD0
        "\xC0\x80 \xC1\xBF",                     // overlong two bytes
        "\xD0\x9C\xD0\x9C\xD0\x9C\xC1\xBF",      // the same among three Cyrillic letters
        "\xD0\x9C\xD0\x9C\xD0\x9C\xD0 ",         // a lead byte without its second byte
        "\xD0\x9C\xD0\x9C\xD0\x9C\xE2\x84\x96",  // a three-byte character after three letters
        "\xE0\x80\x80 \xE0\x9F\xBF",             // overlong three bytes
        "\xED\xA0\x80 \xED\xBF\xBF",             // surrogates
        "\xED\x9F\xBF",                          // U+D7FF, the last before them
        "\xE0\xA0\x80",                          // U+0800, the first of three bytes
        "\xDF\xBF\xC2\x80",                      // U+07FF U+0080
        "cut \xD0",                              // a sequence cut at the end
        "cut \xE2\x84",
        "\xD0 lone lead",
        "\x80\xBF lone continuations",
        "\xF5\x80\x80\x80 \xFF\xFE",  // bytes never in UTF-8
        QByteArray("nul\0inside", 10),
    };
    for (const QByteArray& c : cases)
        expectSameAsQt(c);
    expectSameAsQt(QByteArray());

    // A string handed out keeps its text when the next one is decoded into the same
    // storage; storage nobody else holds is written over.
    QString buffer;
    decodeUtf8("Мост", 8, buffer);
    const QString kept = buffer;
    decodeUtf8("Труба", 10, buffer);
    EXPECT_EQ(kept, QStringLiteral("Мост"));
    EXPECT_EQ(buffer, QStringLiteral("Труба"));
    const QChar* storage = buffer.constData();
    decodeUtf8("Путепровод", 20, buffer);
    EXPECT_EQ(buffer, QStringLiteral("Путепровод"));
    EXPECT_EQ(buffer.constData(), storage);

    // Every prefix of a mixed text: sequences cut at every byte.
    const QByteArray mixed = "Мост № 5 \xF0\x9F\x9A\x82 и путепровод через ж.д. пути, км 1234,5";
    for (int n = 0; n <= mixed.size(); ++n)
        expectSameAsQt(mixed.left(n));

    // Random texts of pieces: whole sequences of every length, mostly, and bytes that
    // start or continue sequences where they do not belong.
    std::mt19937 rng(13);
    const QByteArray pieces[] = {"a",
                                 "mixed ascii",
                                 "\xD0\x9C",
                                 "\xD1\x8F",
                                 "\xC2\x80",
                                 "\xDF\xBF",
                                 "\xE2\x84\x96",
                                 "\xE0\xA0\x80",
                                 "\xEE\x80\x80",
                                 "\xED\x9F\xBF",
                                 "\xEF\xBB\xBF",
                                 "\xF0\x9F\x9A\x82",
                                 "\x80",
                                 "\xBF",
                                 "\xC0",
                                 "\xD0",
                                 "\xE0",
                                 "\xED\xA0",
                                 "\xF5",
                                 "\xFF"};
    const int valid = 10;  // the pieces before this one are whole characters decoded here
    std::uniform_int_distribution<int> anyPiece(0, int(std::size(pieces)) - 1), validPiece(0, valid - 1), length(1, 16),
        percent(0, 99);
    for (int i = 0; i < 20000; ++i) {
        QByteArray b;
        const bool broken = percent(rng) < 30;
        for (int n = length(rng); n > 0; --n)
            b += pieces[broken ? anyPiece(rng) : validPiece(rng)];
        expectSameAsQt(b);
    }
}

}  // namespace
