#pragma once
// Number format codes of the workbook from the display formats of the sheet's cells.
// A number cell shows its value through a picture of the platform's number formatting
// ("0.00", "#,##0.00;(#,##0.00)", "0%", 'text' literals); a date-time cell through the
// platform's date letters ("dd.mm.yyyy", "hh:nn", "ddddd"). The workbook gets the same
// display as an Excel number format code, so that readers show "12,50" for 12.5 with
// "0.00" (with their own decimal separator) and keep the value a number.
#include "platform/regional.h"

#include <QString>

// The code for a number cell's Format (the part before "|"); "" for General (an empty
// format, shown as the platform's general number form). Sections follow what the cell
// shows: a negative value takes the second section only when it is not empty, else the
// first with a minus sign; the zero section applies only after a negative one.
QString XLExcelNumberFormat(const QString& format);

// The code for a date-time cell's Format (the part before "|") showing Value: an empty
// format is the short date, followed by the long time when the value has a time of day.
// "/" and ":" are the separators of the regional record, "ddddd" and "t" its formats.
QString XLExcelDateFormat(const QString& format, double value, const FormatSettings& fs = regionalSettings());
