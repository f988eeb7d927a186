#pragma once
// Dates as the engines keep them (ISO texts) and as the system uses them
// (TDateTime: days since 30.12.1899, the time of day as the fraction).
#include "platform/variant.h"

#include <QString>

namespace dbdate {

// Day number of a civil date relative to 30.12.1899 (may be negative).
int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(int64_t days, int& y, int& m, int& d);
bool validDate(int y, int m, int d);

// "yyyy-mm-dd" / "yyyy-mm-dd hh:mm:ss[.zzz]" / "hh:mm:ss". A date-time without a
// time of day gives the date form unless `forceTime`.
QString toIsoDate(TDateTime v);
QString toIsoDateTime(TDateTime v, bool forceTime = false);
QString toIsoTime(TDateTime v);

// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.fffffffff]]" (a "T" or DB2's "-" with
// "hh.mm.ss" also accepted), "hh:mm:ss" alone (day 0) and a trailing time-zone
// suffix (ignored). Returns false on anything else.
bool parseIso(const char* s, int len, TDateTime& out, bool* hasTime = nullptr);
bool parseIso(const QString& s, TDateTime& out, bool* hasTime = nullptr);

// Milliseconds rounding as the platform's date-time conversion: the fraction is
// kept to the millisecond.
void decodeTime(TDateTime v, int& h, int& mi, int& s, int& ms);

}  // namespace dbdate
