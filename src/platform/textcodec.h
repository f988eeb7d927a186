#pragma once
// Text helpers of the single-byte Windows world the system comes from:
// - Windows-1251, the code page of the byte formats that the system defines as
//   single-byte (and of old settings files);
// - the "Ansi" case operations of a Russian workstation: letter case of Cyrillic
//   (ё/Ё included) and Latin text, and case-insensitive comparison.
#include <QByteArray>
#include <QString>

// Unicode -> Windows-1251. A character the code page lacks becomes "?" (one per
// character, as Windows writes it).
QByteArray toCp1251(const QString& text);
// The same bytes written to `out` (room for text.size() bytes); returns how many were
// written and sets `lost` when a character became "?".
qsizetype toCp1251(QStringView text, char* out, bool& lost);
// Windows-1251 -> Unicode. Every byte has a character (0x98, unassigned in the code
// page, maps to U+0098 so that any byte string survives the round trip).
QString fromCp1251(const QByteArray& bytes);
// True when the character has a Windows-1251 byte.
bool isCp1251Char(QChar c);

// UTF-8 -> Unicode, the same text as QString::fromUtf8 gives for every input, made
// faster for what the database holds: Qt's decoder takes a slow path for every
// character outside ASCII, so Cyrillic text, the bulk of ours, cost it several times
// what ASCII does. Sequences of one to three bytes are decoded here; anything else
// (four-byte characters, invalid bytes, a byte order mark, non-characters) is left to
// Qt's decoder for the whole text.
QString decodeUtf8(const char* data, qsizetype size);
// The same text decoded into `out`, in its own storage when no other string shares
// it and it has room: a reader that hands out a text per row and gets it back before
// the next allocates nothing.
void decodeUtf8(const char* data, qsizetype size, QString& out);

// Upper / lower case, character by character (the length never changes; "ß" stays).
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
// Case-insensitive comparison in the order of a Russian workstation: <0, 0 or >0.
// Blanks and punctuation come before digits, digits before Latin letters, Latin before
// Cyrillic letters in alphabet order; "ё" sorts with "е" and, where the texts differ
// only there, right after it.
int AnsiCompareText(const QString& a, const QString& b);
// Case-sensitive comparison in the same order (lower case before upper case).
int AnsiCompareStr(const QString& a, const QString& b);
inline bool AnsiSameText(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b) == 0;
}
