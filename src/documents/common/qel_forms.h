#pragma once
// The form list of the technical-documentation service: 29 fixed names (0-10 the
// blanks of the book of big and middle bridges, 11-18 of the tunnel book, 19-26 of the
// book of small structures, 27 the inspection book, 28 the passport card). A document
// name that contains one of them, in any letter case, asks for an export.
#include <QString>
#include <QStringList>

const QStringList& QelFormNames();
// The first form name that DocName contains; 29 when none.
int QelFormIndex(const QString& docName);
bool IsQelBookBlank(const QString& docName);
bool IsQelInspectionBook(const QString& docName);
bool IsQelCard(const QString& docName);
// "тест" in a name of the form list: the request is built but not sent.
bool IsQelTestRequest(const QString& docName);
