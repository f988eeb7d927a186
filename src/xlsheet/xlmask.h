#pragma once
// Edit-mask formatting of text cells, after the platform's edit masks:
//   mask[;save-literals[;blank]]
// Placeholders: L letter, l letter (optional), A letter or digit, a (optional), C any
// character, c (optional), 0 digit, 9 digit (optional), # digit or sign (optional).
// > upper case, < lower case, <> no conversion for the characters that follow; \ makes the
// next character a literal; : and / are the regional time and date separators; ! puts
// missing characters at the start instead of the end. With save-literals 0 the value
// holds only the characters of the placeholders; with 1 (the default) it holds the
// literals too. Missing characters show as the blank character (default "_").
#include <QString>

QString FormatMaskText(const QString& editMask, const QString& value);
