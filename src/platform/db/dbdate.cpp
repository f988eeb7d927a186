#include "platform/db/dbdate.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>

namespace dbdate {

namespace {
// Days from 1970-01-01 (Howard Hinnant's algorithm), shifted to 1899-12-30.
constexpr int64_t kUnixToDelphi = 25569;

int64_t daysFromCivilUnix(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
}  // namespace

int64_t daysFromCivil(int y, int m, int d)
{
    return daysFromCivilUnix(y, unsigned(m), unsigned(d)) + kUnixToDelphi;
}

void civilFromDays(int64_t days, int& y, int& m, int& d)
{
    int64_t z = days - kUnixToDelphi + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

bool validDate(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

void decodeTime(TDateTime v, int& h, int& mi, int& s, int& ms)
{
    // The fraction counts forward from midnight also before 1899-12-30.
    double frac = std::fabs(v - std::trunc(v));
    int64_t total = std::llround(frac * 86400000.0);
    if (total >= 86400000)
        total = 86399999;
    h = int(total / 3600000);
    mi = int(total / 60000 % 60);
    s = int(total / 1000 % 60);
    ms = int(total % 1000);
}

static void dayOf(TDateTime v, int& y, int& m, int& d)
{
    civilFromDays(int64_t(std::trunc(v)), y, m, d);
}

QString toIsoDate(TDateTime v)
{
    int y, m, d;
    dayOf(v, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return QString::fromLatin1(buf);
}

QString toIsoTime(TDateTime v)
{
    int h, mi, s, ms;
    decodeTime(v, h, mi, s, ms);
    char buf[24];
    if (ms)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, ms);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    return QString::fromLatin1(buf);
}

QString toIsoDateTime(TDateTime v, bool forceTime)
{
    int h, mi, s, ms;
    decodeTime(v, h, mi, s, ms);
    if (!forceTime && h == 0 && mi == 0 && s == 0 && ms == 0)
        return toIsoDate(v);
    return toIsoDate(v) + u' ' + toIsoTime(v);
}

namespace {
bool digits(const char* s, int n, int& out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
}  // namespace

bool parseIso(const char* s, int len, TDateTime& out, bool* hasTime)
{
    // A date alone, what every DATE column holds: its eight digits tested at once.
    if (len == 10 && s[4] == '-' && s[7] == '-') {
        const unsigned d[8] = {unsigned(s[0] - '0'), unsigned(s[1] - '0'), unsigned(s[2] - '0'), unsigned(s[3] - '0'),
                               unsigned(s[5] - '0'), unsigned(s[6] - '0'), unsigned(s[8] - '0'), unsigned(s[9] - '0')};
        if ((d[0] > 9) | (d[1] > 9) | (d[2] > 9) | (d[3] > 9) | (d[4] > 9) | (d[5] > 9) | (d[6] > 9) | (d[7] > 9))
            return false;
        const int y = int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
        const int m = int(d[4] * 10 + d[5]);
        const int day = int(d[6] * 10 + d[7]);
        if (!validDate(y, m, day))
            return false;
        out = double(daysFromCivil(y, m, day));
        if (hasTime)
            *hasTime = false;
        return true;
    }
    int y = 1899, m = 12, d = 30;
    int pos = 0;
    bool haveDate = false;
    if (len >= 10 && s[4] == '-' && s[7] == '-') {
        if (!digits(s, 4, y) || !digits(s + 5, 2, m) || !digits(s + 8, 2, d) || !validDate(y, m, d))
            return false;
        haveDate = true;
        pos = 10;
        if (pos == len) {
            out = double(daysFromCivil(y, m, d));
            if (hasTime)
                *hasTime = false;
            return true;
        }
        if (s[pos] != ' ' && s[pos] != 'T' && s[pos] != '-')
            return false;
        ++pos;
    }
    // Time: hh:mm[:ss[.f...]] or DB2's hh.mm.ss[.f...]
    if (len - pos < 5)
        return false;
    int h, mi, sec = 0;
    const char sep = s[pos + 2];
    if (sep != ':' && sep != '.')
        return false;
    if (!digits(s + pos, 2, h) || !digits(s + pos + 3, 2, mi) || s[pos + 2] != sep)
        return false;
    pos += 5;
    double frac = 0;
    if (pos < len && s[pos] == sep) {
        if (len - pos < 3 || !digits(s + pos + 1, 2, sec))
            return false;
        pos += 3;
        if (pos < len && (s[pos] == '.' || s[pos] == ',')) {
            ++pos;
            double scale = 0.1;
            while (pos < len && s[pos] >= '0' && s[pos] <= '9') {
                frac += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
        }
    }
    // A time-zone suffix (+03, +03:00, Z) is ignored.
    if (pos < len && !(s[pos] == '+' || s[pos] == '-' || s[pos] == 'Z' || s[pos] == ' '))
        return false;
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    const double dayPart = haveDate ? double(daysFromCivil(y, m, d)) : 0.0;
    // Milliseconds are what the platform's date-time holds.
    const double ms = std::round(((h * 60.0 + mi) * 60.0 + sec + frac) * 1000.0);
    const double t = ms / 86400000.0;
    out = dayPart >= 0 ? dayPart + t : dayPart - t;
    if (hasTime)
        *hasTime = true;
    return true;
}

bool parseIso(const QString& s, TDateTime& out, bool* hasTime)
{
    const QByteArray a = s.trimmed().toLatin1();
    return parseIso(a.constData(), int(a.size()), out, hasTime);
}

}  // namespace dbdate
