#pragma once
// What the server keeps of the documents that the documentation service accepted: one
// IPI0.I_ZUVO_QEL row per structure version and form (the service's document id, the
// date the document stands for, the XML copy of the request), one IPI0.I_DEF_QEL row per
// defect and form that a two-stage blank carried, and the document id in the column QEL_DOC_ID
// of the rows a row blank was built from, so that no row goes out twice.
//
// Each store writes through the sending's connection with bound values; the dispatcher
// runs all stores of one accepted request in one transaction, so that a store that fails
// leaves every table as it was (the service's answer is then reported, not half kept).
// Document ids keep their 64 bits. A store that cannot write its rows sets its message
// ("Ошибка сохранения результатов выгрузки ..."); a date text that cannot be read, a
// source row that cannot be named, and other failures raise.
#include "platform/datetime.h"
#include "platform/net/soap_message.h"
#include "platform/variant.h"

#include <QString>
#include <functional>
#include <optional>

class Connection;
class Query;

// The connection the stores write on, with the hook its statements run through.
struct QelStoreTarget {
    Connection& database;
    std::function<void(Query&)> prepare;
};

// The form-list index of the request's form (0 to 27; 28 for a card and any other class).
int QelRequestDocKind(const SoapClass& request);
// The caption of a request in messages: the stage captions of the two-stage forms ("ПУ-12.3",
// "ПУ-12.3 обн."), the form's caption for the one-stage forms that go into books and the
// inspection book; Caption unchanged for any other class.
QString QelRequestCaption(const SoapObject& request, const QString& caption);
// The date the document stands for: the request's date text by its form (read in the
// short date format), today for the forms without one. An unreadable date text raises.
TDateTime QelRequestDocDate(const SoapObject& request);
// Why the results of Request could not be kept once the service accepted it, read
// before it is sent (every date text the stores will read; the table, key fields and
// values of the source row a blank 19 names, against Target's tables): the system's
// message, naming the row of the register it comes from; empty when they could be kept.
QString QelUnstorableReason(const QelStoreTarget& target, const SoapObject& request);
// The document id of the service's response, whole.
qint64 QelResponseDocId(const SoapObject& response);
// "A;B" -> "A = :A AND B = :B".
QString KeyFieldsToWhere(const QString& pkFields);

// One defect row of an accepted two-stage request: true while Index names one.
// First stage: rows of table1 up to the first whose t11a is below 0; the date is t12,
// else the request's data_osmotra, else 30.12.1899. Second stage: every row of table2,
// t12 or 30.12.1899.
bool NextDefectResult(const SoapObject& request, int index, int& defectId, TDateTime& date);

// Writes (or overwrites) the I_DEF_QEL row of Kind of every defect of the request with
// its date and the response's document id; the rows other forms keep of the same defect
// stay. Message: empty, or the store's failure.
void StoreDefectResults(const QelStoreTarget& target, int izuvo, const Variant& hzuvo, QString& message, int kind,
                        const SoapObject& response, const SoapObject& request);
// Writes (or overwrites) the document row of kind Kind (a second stage keeps the row's
// date: it updates the document that date stands for), then marks the source rows of a
// row blank (19: the row of its checked source table by its key; 20: the I_WATER row;
// 18, 21: the I_RVWORK rows).
void StoreQelResult(const QelStoreTarget& target, int izuvo, const Variant& hzuvo, QString& message, int kind,
                    const SoapObject& response, const SoapObject& request);
// The kind-27 rows of the structures of an inspection book (PU30Request: one per row,
// written or overwritten) or of an update (PU30_1Request: the rows of the updated
// document's structures get the response's id and the latest repair date of the row;
// a structure without a row of that document is skipped).
void StorePu30Results(const QelStoreTarget& target, const SoapObject& request, const SoapObject& response,
                      QString& message);
// The document id of an inspection-book update whose DocId is -1 (the book document of
// the same build): BookDocId, the id the service gave that book in this build. Without
// one (the book was not accepted, or its results were not kept) the update is not sent:
// this raises, so that it never lands on an earlier book's document. An update with
// another DocId, or without rows, is left as it is.
void FillPu30UpdateDocId(SoapObject& request, std::optional<qint64> bookDocId);
