// ISO date texts as the engines give them back, read into the platform's day numbers.
#include "platform/db/dbdate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

TEST(DbDate, DateTextsAloneAndWithTheirTime)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1899-12-30", true, 0},
        {"1900-01-01", true, 2},
        {"2024-02-29", true, 45351},
        {"0001-01-01", true, -693593},
        {"9999-12-31", true, 2958465},
        {"2023-02-29", false, 0},  // not a leap year
        {"1900-02-29", false, 0},
        {"2000-02-29", true, 36585},
        {"2024-04-31", false, 0},
        {"2024-13-01", false, 0},
        {"2024-00-10", false, 0},
        {"2024-01-00", false, 0},
        {"0000-01-01", false, 0},
        {"2024-1a-01", false, 0},
        {"2024/01/01", false, 0},
        {"+024-01-01", false, 0},
        {"2024-01-01 12:00:00", true, 45292.5},
        {"2024-01-01T06:00", true, 45292.25},
        {"2024-01-01x", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        bool hasTime = true;
        EXPECT_EQ(dbdate::parseIso(c.text, int(std::strlen(c.text)), v, &hasTime), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(hasTime, std::strlen(c.text) > 10) << c.text;
        }
    }
}

// Every day of the years 1 to 9999, written as the engines write it, reads back as the
// day number that daysFromCivil gives and civilFromDays turns back into the same date.
TEST(DbDate, EveryDayOfEveryYearReadsAsItsDayNumber)
{
    const int64_t first = dbdate::daysFromCivil(1, 1, 1), last = dbdate::daysFromCivil(9999, 12, 31);
    int64_t wrong = 0;
    for (int64_t day = first; day <= last; ++day) {
        int y, m, d;
        dbdate::civilFromDays(day, y, m, d);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        double v = -1;
        if (!dbdate::parseIso(text, 10, v) || v != double(day) || dbdate::daysFromCivil(y, m, d) != day) {
            if (++wrong <= 5)
                ADD_FAILURE() << text << " read as " << v << ", not " << day;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(last - first + 1, 3652059);  // the days of 9999 years of the Gregorian calendar
}

}  // namespace
