// Date and time pictures with the Russian regional record.
#include "platform/format.h"
#include "platform/datetime.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Friday 15.03.2024 14:05:09.007
const TDateTime kMoment = EncodeDateTime(2024, 3, 15, 14, 5, 9, 7);

TEST(FormatDates, Pictures)
{
    struct Case {
        const char* fmt;
        TDateTime v;
        const char* expected;
    };
    // With no time part, the "c" picture prints the date alone; kMoment under the same picture
    // gets its time as well.
    const TDateTime midnight = EncodeDate(2024, 3, 15);
    // "m" directly after an hour part means minutes, otherwise months: "h:mm" gives 14:05 but
    // "yyyy-mm-dd" gives 03, and quoted text in between does not break the link. A month name is
    // genitive when the picture also has a day: "d mmmm yyyy" gives марта, "mmmm yyyy" gives Март.
    // An am/pm or a/p marker later in the picture already switches the hour to the 12-hour clock,
    // so 14 prints as 2 and 0:30 as 12:30, and the marker keeps the letter case it was written in.
    // An empty picture acts as "c".
    const Case cases[] = {
        {"dd.mm.yyyy", kMoment, "15.03.2024"},
        {"d/m/yy", kMoment, "15.3.24"},
        {"yyyy-mm-dd", kMoment, "2024-03-15"},
        {"yyyymmdd", kMoment, "20240315"},
        {"d mmmm yyyy 'г.'", kMoment, "15 марта 2024 г."},
        {"d mmmm yyyy г.", kMoment, "15 марта 2024 г."},
        {"mmmm yyyy", kMoment, "Март 2024"},
        {"mmmm", kMoment, "Март"},
        {"MMMM", EncodeDate(2024, 5, 1), "Май"},
        {"d MMMM", EncodeDate(2024, 5, 1), "1 мая"},
        {"dd mmm yyyy г.", kMoment, "15 мар 2024 г."},
        {"ddd dddd", kMoment, "Пт пятница"},
        {"dddd", EncodeDate(2024, 3, 17), "воскресенье"},
        {"hh:nn:ss", kMoment, "14:05:09"},
        {"h:mm", kMoment, "14:05"},
        {"hh:mm:ss.zzz", kMoment, "14:05:09.007"},
        {"z", kMoment, "7"},
        {"hh'ч 'mm", kMoment, "14ч 05"},
        {"h:nn am/pm", kMoment, "2:05 pm"},
        {"h:nn AM/PM", kMoment, "2:05 PM"},
        {"h:nn am/pm", EncodeDateTime(2024, 3, 15, 0, 30, 0, 0), "12:30 am"},
        {"h a/p", kMoment, "2 p"},
        {"c", kMoment, "15.03.2024 14:05:09"},
        {"c", midnight, "15.03.2024"},
        {"", kMoment, "15.03.2024 14:05:09"},
        {"ddddd", kMoment, "15.03.2024"},
        {"dddddd", kMoment, "15 марта 2024 г."},
        {"t", kMoment, "14:05"},
        {"tt", kMoment, "14:05:09"},
        {"\"d\" d", kMoment, "d 15"},
        {"на dd.mm.yyyy г.", kMoment, "на 15.03.2024 г."},
        {"dd.mm.yyyy hh:nn", EncodeDateTime(1, 1, 1, 0, 0, 0, 0), "01.01.0001 00:00"},
        {"c", -1.25, "29.12.1899 6:00:00"},
        {"c", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "31.12.9999 23:59:59"},
    };
    // The last row also shows that milliseconds are dropped, not rounded: 23:59:59.999 prints as
    // 23:59:59. Rounding up there would leave the year 9999.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), c.v), QString::fromUtf8(c.expected)) << c.fmt;
    EXPECT_EQ(DateToStr(kMoment), QStringLiteral("15.03.2024"));
    EXPECT_EQ(TimeToStr(kMoment), QStringLiteral("14:05:09"));
    EXPECT_EQ(DateTimeToStr(kMoment), QStringLiteral("15.03.2024 14:05:09"));
    // NaN is no date, and 1e10 lies far beyond 31.12.9999, which is day 2958465; both throw
    // instead of printing some text.
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd"), std::nan("")), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd"), 1e10), EConvertError);
}

TEST(FormatDates, TheRecordsDefaults)
{
    const FormatSettings ru = FormatSettings::russian();
    EXPECT_EQ(ru.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(ru.thousandSeparator, QChar(0x00A0));
    EXPECT_EQ(ru.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(ru.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(ru.longMonthNames[0], QStringLiteral("Январь"));
    EXPECT_EQ(ru.genitiveMonthNames[0], QStringLiteral("января"));
    // The calls in these tests that pass no record rely on the regional settings being the Russian
    // ones.
    EXPECT_EQ(regionalSettings().decimalSeparator, QLatin1Char(','));
    const FormatSettings& sql = sqlFormatSettings();
    EXPECT_EQ(sql.decimalSeparator, QLatin1Char('.'));
    EXPECT_TRUE(sql.thousandSeparator.isNull());
    // The SQL record carries no short date picture, so a caller has to spell one out. The "-" in
    // the picture below is plain text and needs nothing from the record.
    EXPECT_TRUE(sql.shortDateFormat.isEmpty());
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"), kMoment, sql), QStringLiteral("2024-03-15"));
}

TEST(FormatDates, SeparatorsAndNamesComeFromTheRecord)
{
    // fs is a local copy, so the changes below do not reach the settings used by other tests.
    FormatSettings fs = FormatSettings::russian();
    fs.dateSeparator = QLatin1Char('-');
    fs.timeSeparator = QLatin1Char('.');
    fs.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    // "c" expands to the record's short date picture followed by the time. In a picture "/" and
    // ":" stand for the record's separators, so yyyy/mm/dd prints 2024-03-15 and the time prints
    // 14.05.09.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), kMoment, fs), QStringLiteral("2024-03-15 14.05.09"));
    // A module that writes its long dates with its own month names replaces both lists.
    std::array<QString, 12> names = fs.genitiveMonthNames;
    // The lists count from 0, so index 1 is February.
    names[1] = QStringLiteral("Февраля");
    // One call sets both the plain and the genitive names. The picture below has a day and
    // therefore reads the genitive list.
    fs.setMonthNames(names);
    EXPECT_EQ(FormatDateTime(QStringLiteral("d mmmm yyyy г."), EncodeDate(2024, 2, 3), fs),
              QStringLiteral("3 Февраля 2024 г."));
    // A record whose short date format names itself does not loop.
    fs.shortDateFormat = QStringLiteral("ddddd");
    // The inner "ddddd" expands to nothing instead of being expanded again, which leaves an empty
    // result.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), kMoment, fs), QString());
}

}  // namespace
