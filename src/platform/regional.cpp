#include "platform/regional.h"

FormatSettings FormatSettings::russian()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char(',');
    // A Russian workstation groups thousands with a non-breaking space.
    fs.thousandSeparator = QChar(0x00A0);
    fs.dateSeparator = QLatin1Char('.');
    fs.timeSeparator = QLatin1Char(':');
    fs.shortDateFormat = QStringLiteral("dd.MM.yyyy");  // as the workstation reports it
    fs.longDateFormat = QStringLiteral("d MMMM yyyy 'г.'");
    fs.shortTimeFormat = QStringLiteral("h:mm");
    fs.longTimeFormat = QStringLiteral("h:mm:ss");
    fs.currencyString = QStringLiteral("р.");
    fs.currencyFormat = 3;
    fs.negCurrFormat = 8;
    fs.currencyDecimals = 2;
    fs.listSeparator = QLatin1Char(';');
    fs.twoDigitYearCenturyWindow = 50;
    fs.shortMonthNames = {QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"), QStringLiteral("апр"),
                          QStringLiteral("май"), QStringLiteral("июн"), QStringLiteral("июл"), QStringLiteral("авг"),
                          QStringLiteral("сен"), QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
    fs.longMonthNames = {QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                         QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                         QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                         QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    fs.genitiveMonthNames = {QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
                             QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
                             QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
                             QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
    fs.shortDayNames = {QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                        QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб")};
    fs.longDayNames = {QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                       QStringLiteral("среда"),       QStringLiteral("четверг"),     QStringLiteral("пятница"),
                       QStringLiteral("суббота")};
    return fs;
}

FormatSettings FormatSettings::sql()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char('.');
    return fs;
}

void FormatSettings::setMonthNames(const std::array<QString, 12>& names)
{
    longMonthNames = names;
    genitiveMonthNames = names;
}

FormatSettings& regionalSettings()
{
    static FormatSettings settings = FormatSettings::russian();
    return settings;
}

const FormatSettings& sqlFormatSettings()
{
    static const FormatSettings settings = FormatSettings::sql();
    return settings;
}
