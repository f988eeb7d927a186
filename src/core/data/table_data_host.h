#pragma once
// What the table-data services (providers, queries, metadata, preferences, lookups)
// need of the server object they belong to. The server object implements it; tests
// implement it over a plain connection.
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Connection;
class Kem3Settings;
class SqlContext;

class TableDataHost {
public:
    virtual ~TableDataHost() = default;

    // The object's database connection (the same object for the object's whole life).
    virtual Connection& database() = 0;
    // What the object's queries are prepared with: the engine, the current date (the
    // date at which current versions are read), LastSqlInfo and the trace.
    virtual SqlContext& sql() = 0;
    virtual int32_t userId() const = 0;
    virtual int32_t userStatusId() const = 0;
    // The user's railway code as text; "*" for all railways.
    virtual QString railwayCode() const = 0;

    // The debug log (written only while it is on) and the monitor notification.
    virtual void debugLog(const QString& text) = 0;
    virtual void notifyMonitor() { }

    // Posted changes: registers one event for the delta and, while the change log is
    // on, logs its records (LogDataChange).
    virtual void logDataChange(const QByteArray& delta, const QString& tableName, int eventKind,
                               const Variant& zuvoIds) = 0;
    // The tracks of a structure were changed through a provider: its track text is
    // recomputed.
    virtual void trackDataChanged(int32_t zuvoId) { }

    // The server's settings (kem3.ini); null for a host without them.
    virtual const Kem3Settings* kem3Settings() const { return nullptr; }

    // Text preferences, kept in the XML profiles by the users module.
    virtual QString userPrefString(const QString& key, const QString& defaultValue) = 0;
    virtual void setUserPrefString(const QString& key, const QString& value) = 0;

    // Numeric preference 1 (the condition-assessment method: 0 the 1991 guide, 1 the
    // later instruction) changes to `method`; the object swaps its defects module.
    virtual void assessmentMethodChanged(int method) { }
    // The database has the category column of the 1991 guide (read after each
    // connection): only then is the 1991 method a choice.
    virtual bool assessmentByGuide1991Available() const { return false; }
    // The session's score table (SESSION.I_ZUVO_BAL<user>) was declared at its login.
    virtual bool ballTableDeclared() const { return false; }
    // The defects module's element value (GetElementValue).
    virtual double elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) = 0;

    // The user's selection of structures, as the document-module base keeps it:
    // clears every selection of the user and fills selection 0 from the structure-id
    // array (raises ENoActualDataError when nothing of a 1-based array is current).
    virtual void fillUserSelection(const Variant& zuvo) = 0;
    // Rewrites query lines written against TEMPO.IL_JULY to read the user's selection 0.
    virtual void prepareSelectionSql(QStringList& lines) = 0;
};
