#pragma once
// The rows the book builders read: a query's rows taken whole (column names in upper
// case), so that a builder may look back and ahead as the books' rules need, and the
// description of a defect that the defect blanks and the inspection book print.
#include "platform/datetime.h"
#include "platform/variant.h"

#include <QHash>
#include <QString>
#include <vector>

class Query;

using BookRow = QHash<QString, Variant>;
using BookRows = std::vector<BookRow>;

// Every row of an open query, from its first.
BookRows ReadBookRows(Query& query);

// A column of a row (Null when the row has none).
Variant BookValue(const BookRow& row, const QString& column);
// Its text: empty for Null, numbers and dates by the regional settings, bytes as UTF-8.
QString RowText(const BookRow& row, const QString& column);
// Its value as a whole number (a fraction rounded, a half to the even neighbour); 0 for Null.
qint64 BookInt(const BookRow& row, const QString& column);
double BookFloat(const BookRow& row, const QString& column);
// Its date; 0 for Null.
TDateTime BookDate(const BookRow& row, const QString& column);

// The description of the defect at Defects[Index]: the defect and its quality, in
// brackets its place (first-level element, number, track) and the element with the place
// on it, one line per repair work with its note and volume, then its degree parameters.
// Index is left on the defect's last row (a defect has one row per degree parameter).
QString BuildDefectText(const BookRows& defects, size_t& index, const BookRows& tracks, const BookRows& works);

// Text cut into pieces of at most 254 characters, each ending at a break character (tab,
// line feed, carriage return, blank, comma, point, semicolon) where one lies within the
// piece; the pieces joined give Text again.
void SplitTextPieces(QStringList& list, const QString& text);
