#pragma once
// Texts the change log builds: the table named by a query, the key of a record as
// stored in PK_VALUES, the column lists of the catalogue of references, and the
// change stamp it writes.

#include <QString>
#include <QStringList>

// The table named after the first "FROM" of the upper-cased text ("" when none).
QString TableNameFromSql(const QString& sql);

// PK_VALUES: for each key text, one character whose code is the text's length, then
// the text. Raises EChangeLogError for a key text longer than 255 characters.
QString PkValuesText(const QStringList& keyTexts);

// The column names of a catalogue column list (SYSCAT.REFERENCES FK_COLNAMES /
// PK_COLNAMES): names of at most 19 characters in slots of 20, each after a blank.
// Any run of blanks separates names, so lists written without padding read the same.
QStringList CatalogueColumnNames(const QString& list);

// The change stamp of BAL_SOD / BAL_OTS: currentDate plus the fraction of the time of
// day of `now`, rounded to 8 significant digits (the precision the stamp was always
// written with).
double ChangeStampValue(double currentDate, double now);

// The columns whose change affects the assessment of a structure.
bool IsScoreMaterialField(const QString& fieldName);

#include "platform/exception.h"
ZUVO_DECLARE_EXCEPTION(EChangeLogError, Exception)
