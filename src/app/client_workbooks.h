#pragma once
// zuvo-client --workbooks: a document's sheets as Excel workbooks (.xls). A document job
// answers a record set whose "XLGrid" records hold sheets in their stored form; these
// functions turn them into workbooks with the conversion the server's document objects
// use, so that a client author needs neither that form nor a document object (the lists
// of structures, for one, have none).
#include <QByteArray>
#include <QString>
#include <QStringList>

class RpcClient;

// Runs the document job of the name (the first argument) for the structures whose ids
// follow, at their current versions (RequestDocument, polled to its end) and returns
// its record set. Raises Exception with the reason: an id without a current version, a
// job that failed (its text) or did not end in time.
QByteArray RequestDocumentRecordSet(RpcClient& client, const QStringList& arguments, int timeoutMs);

// Writes one workbook per "XLGrid" record of the record set (compressed or not) into the
// folder, named after the record's DocName; returns the paths. Raises Exception when
// the set holds no sheets or a file cannot be written.
QStringList WriteDocumentWorkbooks(const QByteArray& recordSet, const QString& folder);
