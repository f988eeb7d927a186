// Excel number format codes from the display formats of number and date-time cells.
#include "xlsheet/biff8/biff8_formats.h"

#include <gtest/gtest.h>

TEST(Biff8Formats, NumberPictures)
{
    struct Case {
        const char* format;
        const char* code;
    };
    const Case cases[] = {
        {"", ""},
        {"|spin", ""},
        {"0.00", "0.00"},
        {"0.00|spin", "0.00"},
        {"0", "0"},
        {"#,##0.00", "#,##0.00"},
        {",0.00", "#,##0.00"},           // a comma anywhere asks for separators
        {"00000,", "0,0000"},            // at least five digits, grouped
        {"0%", "0%"},                    // Excel multiplies by 100 as the cell does
        {"0.00;(0.00)", "0.00;(0.00)"},  // negatives in brackets
        {"0.00;-0.00;'-'", "0.00;-0.00;-"},
        {"0.00;", "0.00"},             // an empty negative section: the first, with its sign
        {"0.00;;'ноль'", "0.00"},      // the zero section only follows a negative one
        {"0.00 'р.'", "0.00 \"р.\""},  // texts are quoted so that their letters stay letters
        {"0.00\"шт\"", "0.00\"шт\""},
        {"'№ '0", "\"№ \"0"},
        {"0.00E+00", "0.00E+00"},
        {"0.0.0", "0.00"},       // only the first point counts
        {"'a;b'0", "\"a;b\"0"},  // a quoted ";" divides nothing
        {"0 кг", "0 \"кг\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XLExcelNumberFormat(QString::fromUtf8(c.format)), QString::fromUtf8(c.code)) << c.format;
}

TEST(Biff8Formats, DatePictures)
{
    const FormatSettings fs = FormatSettings::russian();
    const double day = 45356;           // 05.03.2024
    const double dayAndTime = 45356.5;  // 12:00
    struct Case {
        const char* format;
        double value;
        const char* code;
    };
    const Case cases[] = {
        {"dd.mm.yyyy", day, "dd\".\"mm\".\"yyyy"},
        {"dd/mm/yy", day, "dd\".\"mm\".\"yy"},  // "/" is the regional date separator
        {"ddddd", day, "dd\".\"mm\".\"yyyy"},   // the short date format
        {"", day, "dd\".\"mm\".\"yyyy"},        // short date alone at midnight
        {"", dayAndTime, "dd\".\"mm\".\"yyyy h:mm:ss"},
        {"hh:nn", dayAndTime, "hh:mm"},
        {"hh:mm", dayAndTime, "hh:mm"},  // "m" after an hour is minutes
        {"hh:nn:ss.zzz", dayAndTime, "hh:mm:ss.000"},
        {"d mmmm yyyy 'г.'", day, "d mmmm yyyy \"г.\""},
        {"mmm yy", day, "mmm yy"},
        {"h:nn am/pm", dayAndTime, "h:mm am/pm"},
        {"dd.mm.yyyy|date", day, "dd\".\"mm\".\"yyyy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XLExcelDateFormat(QString::fromUtf8(c.format), c.value, fs), QString::fromUtf8(c.code)) << c.format;
}
