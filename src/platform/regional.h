#pragma once
// Regional settings: what the system's code once read from the operating system
// (separators, date and time formats, month and day names, currency). One
// process-wide record holds them, filled at start-up with the defaults of a Russian
// workstation; numbers written into SQL use a separate record whose decimal
// separator is ".".
//
// Date and time formats use the platform's format letters (d, m, y, h, n, s, z, "/"
// for the date separator, ":" for the time separator; see FormatDateTime).
#include <QChar>
#include <QString>

#include <array>

struct FormatSettings {
    // A null QChar means "no separator": nothing is written and nothing is accepted.
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QString currencyString;
    // 0 "р.1", 1 "1р.", 2 "р. 1", 3 "1 р." (the platform's currency layouts)
    int currencyFormat = 0;
    // 0..15, the platform's negative currency layouts (8 is "-1 р.")
    int negCurrFormat = 0;
    int currencyDecimals = 0;
    QChar listSeparator;
    // Two-digit years read within this many years before the current year, and the
    // rest after it; 0 puts them into the current century.
    int twoDigitYearCenturyWindow = 0;
    // Month names, January first. "mmmm" prints the genitive form when the format also
    // has a day number ("d mmmm yyyy" -> "5 марта 2024"), the nominative otherwise
    // ("mmmm yyyy" -> "Март 2024"); an empty genitive name falls back to the long name.
    // Code that replaces the month names for its own dates replaces both lists.
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 12> genitiveMonthNames;
    // Day names, Sunday first.
    std::array<QString, 7> shortDayNames;
    std::array<QString, 7> longDayNames;

    // The defaults of a Russian workstation: decimal ",", thousands U+00A0, short date
    // "dd.MM.yyyy" (the letters are case-insensitive: "dd.mm.yyyy" is the same), long
    // date "d MMMM yyyy 'г.'", times "h:mm" and "h:mm:ss", currency "р.".
    static FormatSettings russian();
    // Every member empty or zero except the decimal separator ".".
    static FormatSettings sql();
    // Sets longMonthNames and genitiveMonthNames to the same list.
    void setMonthNames(const std::array<QString, 12>& names);
};

// The process-wide record. Start-up code may change it before clients connect; after
// that it is only read.
FormatSettings& regionalSettings();
// The record for numbers written into SQL texts (decimal separator ".").
const FormatSettings& sqlFormatSettings();
