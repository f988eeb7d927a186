/*
 * Reads the deployment number from an ini file and uses it to pick one of two compiled-in text
 * tables.
 */
#include "core/process/locale.h"

#include "core/process/globals.h"
#include "platform/inifile.h"

namespace {

struct LocaleTexts {
    const char16_t* texts[10];
};

// Row 0 serves locale 1 and row 1 locale 2. The texts must stay in the order of LocalizedText,
// whose values are one above the array positions.
const LocaleTexts kLocales[2] = {
    {{
        u"КЕМ ЗУВО 3",
        u"Автоматизированная система КЕМ ЗУВО",
        u"Дорога",
        u"Сооружения на дороге",
        u"Код дороги",
        u"Сформировано в КЕМ ЗУВО",
        u"ж.д.",
        u"ЗАО \"КЕМ Системы\"",
        u"руб.",
        u"DOR_NAME",
    }},
    {{
        u"ЗУВО - Подсистема мониторинга и ремонта",
        u"Подсистема мониторинга и ремонта ЗУВО",
        u"     КТЛ",
        u"Сооружения по КТЛ",
        u"Код КТЛ",
        u"Сформировано в ПМР ЗУВО",
        u"КТЛ",
        u"ТОО \"ПМР Системы\"",
        u"тенге",
        u"KTL_NAME",
    }},
};

}  // namespace

int ReadLocaleNumber(const QString& localizationIniPath)
{
    const QString text = IniFile(localizationIniPath)
                             .readString(QStringLiteral("locale"), QStringLiteral("locale_id"), QStringLiteral("1"))
                             .trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    // "2" with blanks around it gives 2; "3", "abc" and an empty text all give 1.
    return ok && n == 2 ? 2 : 1;
}

QString GetLocalizedString(int index, int locale)
{
    if (index < 1 || index > 10)
        return QString();
    // Index 10 with locale 2 reads kLocales[1].texts[9], which is "KTL_NAME".
    const LocaleTexts& texts = kLocales[locale == 2 ? 1 : 0];
    return QString::fromUtf16(texts.texts[index - 1]);
}

QString GetLocalizedString(int index)
{
    return GetLocalizedString(index, LocaleNumber());
}
