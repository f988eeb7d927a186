#pragma once
// The deployment's branding and naming texts. Two deployments are told apart by
// locale_id in section [locale] of localization.ini (home folder): 2 selects the
// second one, anything else (or no file) the first.
#include <QString>

// Texts by index.
enum LocalizedText {
    ltProductShortName = 1,  // program name sent to the user directory
    ltSystemName = 2,        // window caption, tray tip
    ltUnitShortName = 3,     // railway unit in headings
    ltStructureListHeading = 4,
    ltUnitCodeCaption = 5,
    ltDocumentFooter = 6,
    ltUnitWord = 7,
    ltMakerName = 8,  // maker's organisation in report headers
    ltCurrencyWord = 9,
    ltUnitNameColumn = 10,  // column that holds the railway unit's name
};

// Locale 1 or 2 from a localization.ini: section "locale", key "locale_id", trimmed;
// a missing or unreadable file, a text that is not a number, or a number other than
// 1 or 2 gives 1.
int ReadLocaleNumber(const QString& localizationIniPath);

// Text Index (1..10) of the current deployment (LocaleNumber()). An index outside
// 1..10 gives an empty text.
QString GetLocalizedString(int index);
// Text Index of the given deployment (1 or 2; other numbers count as 1).
QString GetLocalizedString(int index, int locale);
