#pragma once
// What the table-data services (providers, queries, metadata, preferences, lookups)
// need of the server object they belong to. The server object implements it; tests
// implement it over a plain connection.
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

class Connection;
class DataSet;

class TableDataHost {
public:
    virtual ~TableDataHost() = default;

    // The object's database connection (the same object for the object's whole life).
    virtual Connection& database() = 0;
    // CurrentDate: the date at which current versions are read.
    virtual TDateTime currentDate() = 0;
    virtual int32_t userId() const = 0;
    virtual int32_t userStatusId() const = 0;
    // The user's railway code as text; "*" for all railways.
    virtual QString railwayCode() const = 0;

    // The opening hook of the object's queries: dialect, CURR_DATE parameters,
    // LastSqlInfo and the query trace.
    virtual void queryBeforeOpen(DataSet& ds) = 0;
    // LastSqlInfo: quoted by error reports.
    virtual void setLastSqlInfo(const QString& text) = 0;
    virtual QString lastSqlInfo() const = 0;

    // The debug log (written only while it is on) and the monitor notification.
    virtual void debugLog(const QString& text) = 0;
    virtual void notifyMonitor() { }
    // A server error report (the object's last error and the debug log); never raises.
    virtual void reportServerError(const std::exception& e, const QString& method, const QString& extra) = 0;

    // Posted changes: registers one event for the delta and, while the change log is
    // on, logs its records (LogDataChange).
    virtual void logDataChange(const QByteArray& delta, const QString& tableName, int eventKind,
                               const Variant& zuvoIds) = 0;
    // The tracks of a structure were changed through a provider: its track text is
    // recomputed.
    virtual void trackDataChanged(int32_t zuvoId) { }

    // Text preferences, kept in the XML profiles by the users module.
    virtual QString userPrefString(const QString& key, const QString& defaultValue) = 0;
    virtual void setUserPrefString(const QString& key, const QString& value) = 0;

    // Numeric preference 1 (the condition-assessment method: 0 the 1991 guide, 1 the
    // later instruction) changes to `method`; the object swaps its defects module.
    virtual void assessmentMethodChanged(int method) { }
    // The defects module's element value (GetElementValue).
    virtual double elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) = 0;

    // The user's selection of structures, as the document-module base keeps it:
    // clears every selection of the user and fills selection 0 from the structure-id
    // array (raises ENoActualDataError when nothing of a 1-based array is current).
    virtual void fillUserSelection(const Variant& zuvo) = 0;
    // Rewrites query lines written against TEMPO.IL_JULY to read the user's selection 0.
    virtual void prepareSelectionSql(QStringList& lines) = 0;
};
