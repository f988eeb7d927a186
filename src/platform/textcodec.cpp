#include "platform/textcodec.h"

#include <QList>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Characters of the bytes 0x80..0xFF of Windows-1251.
constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The byte of a character, or -1 when the code page lacks it.
int cp1251Byte(char32_t c)
{
    if (c < 0x80)
        return int(c);
    if (c >= 0x0410 && c <= 0x044F)  // А..я, the bulk of every text
        return int(c - 0x0410 + 0xC0);
    if (c > 0xFFFF)
        return -1;
    for (int i = 0; i < 64; ++i)
        if (kHighHalf[i] == c)
            return 0x80 + i;
    return -1;
}

char32_t foldUpper(char32_t c)
{
    return QChar::toUpper(c);
}

// Weight of a character at the first level: punctuation and blanks first (by code),
// then digits and letters by code, which puts digits before Latin and Latin before
// Cyrillic; Ё counts as Е.
quint32 primaryWeight(char32_t upper)
{
    if (upper == 0x0401)
        upper = 0x0415;
    const bool alnum = QChar::isLetterOrNumber(upper);
    return (alnum ? 0x200000u : 0u) + quint32(upper);
}

// Second level: Ё right after Е.
quint32 secondaryWeight(char32_t upper)
{
    return upper == 0x0401 ? 0x0415u * 2 + 1 : quint32(upper) * 2;
}

template <typename Weight> int compareLevel(const QList<uint>& a, const QList<uint>& b, Weight weight)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 wa = weight(a[i]);
        const quint32 wb = weight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int compareTexts(const QString& a, const QString& b, bool caseSensitive)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    if (int r = compareLevel(ua, ub, [](uint c) { return primaryWeight(foldUpper(c)); }))
        return r;
    if (int r = compareLevel(ua, ub, [](uint c) { return secondaryWeight(foldUpper(c)); }))
        return r;
    if (!caseSensitive)
        return 0;
    // Third level: letter case, lower before upper.
    return compareLevel(ua, ub, [](uint c) { return QChar::isUpper(c) ? 1u : 0u; });
}

template <typename Map> QString mapChars(const QString& s, Map map)
{
    QString out;
    out.reserve(s.size());
    for (char32_t c : s.toUcs4()) {
        const char32_t m = map(c);
        // Keep the length: a mapping that leaves the BMP/plane of the original is not taken.
        if (QChar::requiresSurrogates(m) == QChar::requiresSurrogates(c))
            c = m;
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

}  // namespace

qsizetype toCp1251(QStringView text, char* out, bool& lost)
{
    const qsizetype n = text.size();
    qsizetype k = 0;
    lost = false;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const int b = cp1251Byte(c);
        lost = lost || b < 0;
        out[k++] = b < 0 ? '?' : char(b);
    }
    return k;
}

QByteArray toCp1251(const QString& text)
{
    // A byte per character, at most one per UTF-16 unit: the bytes are written in place.
    QByteArray out(text.size(), Qt::Uninitialized);
    bool lost = false;
    out.truncate(toCp1251(text, out.data(), lost));
    return out;
}

namespace {

// Decodes well-formed UTF-8 of one- to three-byte sequences into `out` (room for
// `size` units); returns the units written, or -1 at the first sequence it leaves to
// Qt: a lead byte of four bytes or an invalid one, a broken or overlong sequence, a
// surrogate, and every sequence starting with 0xEF (U+F000..U+FFFF: the byte order
// mark and the non-characters, which decoders treat in their own ways).
qsizetype decodeShortSequences(const uint8_t* p, qsizetype size, char16_t* out)
{
    const uint8_t* const end = p + size;
    char16_t* const start = out;
    while (end - p >= 2) {
        // Eight bytes at a time: eight ASCII characters, or four characters of two
        // bytes each (a Cyrillic word), each told by one test of the word.
        if (end - p >= 8) {
            const uint64_t w = qFromLittleEndian<quint64>(p);
            if ((w & 0x8080808080808080ull) == 0) {
                for (int i = 0; i < 8; ++i)
                    out[i] = char16_t((w >> (8 * i)) & 0xFF);
                out += 8;
                p += 8;
                continue;
            }
            // 110xxxxx 10xxxxxx four times over, every lead byte 0xC2 or above (a lead
            // byte's bits 1-4 not all zero: adding 0x7FFF to each 16-bit lane of them
            // sets the lane's top bit).
            const uint64_t lead = w & 0x001E001E001E001Eull;
            if ((w & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull &&
                ((lead + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) == 0x8000800080008000ull) {
                const uint64_t units = (w & 0x001F001F001F001Full) << 6 | ((w >> 8) & 0x003F003F003F003Full);
                if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
                    std::memcpy(out, &units, sizeof units);
                } else {
                    for (int i = 0; i < 4; ++i)
                        out[i] = char16_t(units >> (16 * i));
                }
                out += 4;
                p += 8;
                continue;
            }
        }
        // Two bytes at a time: two ASCII characters, or one of two bytes, each told by
        // one test of the pair.
        const unsigned w = unsigned(p[0]) | unsigned(p[1]) << 8;
        if ((w & 0x8080) == 0) {
            out[0] = char16_t(w & 0xFF);
            out[1] = char16_t(w >> 8);
            out += 2;
            p += 2;
        } else if ((w & 0x80) == 0) {
            *out++ = char16_t(w & 0x7F);
            ++p;
        } else if ((w & 0xC0E0) == 0x80C0 && (w & 0x1E) != 0) {
            // 110xxxxx 10xxxxxx, not overlong (a lead byte of 0xC2 or above).
            *out++ = char16_t(((w & 0x1F) << 6) | ((w >> 8) & 0x3F));
            p += 2;
        } else {
            const unsigned c = p[0];
            if (c < 0xE0 || c > 0xEE || end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return -1;
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return -1;  // overlong, or a surrogate
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        }
    }
    if (p < end) {
        if (*p >= 0x80)
            return -1;  // a sequence cut at the end
        *out++ = char16_t(*p);
    }
    return out - start;
}

}  // namespace

QString decodeUtf8(const char* data, qsizetype size)
{
    if (size <= 0)
        return QString::fromUtf8(data, size);  // null or empty as Qt makes them
    // Never more UTF-16 units than bytes.
    QString out(size, Qt::Uninitialized);
    const qsizetype n =
        decodeShortSequences(reinterpret_cast<const uint8_t*>(data), size, reinterpret_cast<char16_t*>(out.data()));
    if (n < 0)
        return QString::fromUtf8(data, size);
    out.truncate(n);
    return out;
}

void decodeUtf8(const char* data, qsizetype size, QString& out)
{
    if (size <= 0) {
        out = QString::fromUtf8(data, size);
        return;
    }
    if (!out.isDetached() || out.size() + out.data_ptr().freeSpaceAtEnd() < size) {
        out = QString();
        out.reserve(std::max<qsizetype>(size, 64));
    }
    // Written within the string's capacity, then sized once: resizing keeps what its
    // storage holds.
    const qsizetype n =
        decodeShortSequences(reinterpret_cast<const uint8_t*>(data), size, reinterpret_cast<char16_t*>(out.data()));
    if (n < 0)
        out = QString::fromUtf8(data, size);
    else if (n != out.size())
        out.resize(n);
}

QString fromCp1251(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = QChar(b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80]);
    }
    return out;
}

bool isCp1251Char(QChar c)
{
    return cp1251Byte(c.unicode()) >= 0;
}

QString AnsiUpperCase(const QString& s)
{
    return mapChars(s, [](char32_t c) { return QChar::toUpper(c); });
}

QString AnsiLowerCase(const QString& s)
{
    return mapChars(s, [](char32_t c) { return QChar::toLower(c); });
}

int AnsiCompareText(const QString& a, const QString& b)
{
    return compareTexts(a, b, false);
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    return compareTexts(a, b, true);
}
