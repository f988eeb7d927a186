#pragma once
// TChangeLogModule: the audit trail of one server object in schema IPI0. One session
// row per admitted login (I_SESSIONS), event rows that say what a user did and to
// which structures (I_EVENTS) and, while the change log is on, one change row per
// written record (I_CHANGE_LOG) with the values of its fields (I_CHANGE_DATA),
// following cascading deletes through SYSCAT.REFERENCES. It also stamps the moment
// of a change into the structure's row of IPI0.I_ZUVO (BAL_SOD, BAL_OTS), which the
// element-tree cache compares with its own save time.
//
// New ids are MAX + 1 computed inside the INSERT (retried on a key conflict), and a
// row being written carries the negated id of the writing thread until it is
// complete, so that sessions writing at the same moment never take each other's
// rows. Every value goes into the statements as a bound parameter.
#include "core/sql/sql_context.h"
#include "platform/db/fieldtype.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

class Connection;
struct UserRecord;

// How a record of a provider's delta changes its table.
enum class DeltaRecordStatus { Unmodified, Modified, Inserted, Deleted };

// One field of a logged record.
struct ChangeLogField {
    QString name;
    FieldType type = ftUnknown;
    // The value as read (for a modified record: its value before the change).
    Variant oldValue;
    // The value written; Empty when the record does not change the field.
    Variant newValue;
};

// One record of a delta (or a row that a cascading delete removes).
struct ChangeLogRecord {
    DeltaRecordStatus status = DeltaRecordStatus::Unmodified;
    std::vector<ChangeLogField> fields;

    const ChangeLogField* find(const QString& name) const;  // ignores case
    // A row as read from the database: old and new value alike.
    static ChangeLogRecord fromValues(DeltaRecordStatus status, const QStringList& names,
                                      const std::vector<FieldType>& types, const std::vector<Variant>& values);
};

enum ChangeKind { ckInsert = 10, ckDelete = 20, ckUpdate = 30 };

// The width of IPI0.I_SESSIONS.HOST_NAME and IP_ADDRESS, in characters.
inline constexpr int kSessionClientTextWidth = 64;

class TChangeLogModule {
public:
    // Init: the server object's connection and its TreeCachingEnabled switch.
    TChangeLogModule(Connection& connection, bool treeCachingEnabled);

    void setTreeCachingEnabled(bool on) { treeCachingEnabled_ = on; }
    bool treeCachingEnabled() const { return treeCachingEnabled_; }
    // The session's current date (CURR_DATE of the stamp statements).
    void setCurrentDate(TDateTime d) { currentDate_ = d; }
    TDateTime currentDate() const { return currentDate_; }
    // Whether event times are written by the database (SQL Server) instead of the caller.
    void setUseDatabaseTime(bool on) { useDatabaseTime_ = on; }
    // The engine the stamp statements are prepared for (the session's, chosen at login).
    void setSqlEngine(const SqlEngine& engine) { engine_ = engine; }

    int sessionId() const { return sessionId_; }

    // OpenUserSession: writes the session row of the user (login time now, no logout,
    // the thread's id, the client's host and IP) and returns its id. A host name or
    // address longer than its column (kSessionClientTextWidth characters) is stored
    // cut to it, on either engine: the login goes on.
    int openUserSession(const UserRecord& user);
    // CloseUserSession: writes the logout time of the session row (nothing while the
    // connection is closed or no session was opened).
    void closeUserSession(int sessionId);

    // RegisterEventRow: a new I_EVENTS row with the event code, the time, the message
    // as given and the structure ids (a variant array of 32-bit integers, stored as
    // their bytes in index order; anything else leaves I_ZUVO null). Returns EVENT_ID.
    int registerEventRow(int cEvent, const Variant& timestamp, const QString& message, const Variant& ids,
                         int sessionId);
    // RegisterEvent as the interface offers it: an empty message becomes "COMMITED".
    int registerEvent(int cEvent, const Variant& timestamp, const QString& message, const Variant& ids, int sessionId);

    // LogInsert / LogDelete / LogUpdate: the change rows of one record.
    void logInsert(const QString& tableName, const ChangeLogRecord& record, int eventId);
    void logDelete(const QString& tableName, const ChangeLogRecord& record, int eventId);
    void logUpdate(const QString& tableName, const ChangeLogRecord& record, int eventId);
    void logRecordChange(const QString& tableName, const ChangeLogRecord& record, int eventId, ChangeKind kind);

    // LogDataChange without the event: walks the records of a delta in order, writing
    // change rows while `changeLogOn` and the change stamps in any case.
    void logDeltaRecords(const std::vector<ChangeLogRecord>& delta, const QString& tableName, int eventId,
                         bool changeLogOn);

    // StampScoreColumns: a record inserted into or deleted from a table of structure
    // data stamps BAL_SOD and BAL_OTS of the structure, when that changes whether it
    // has a current row there. The table must be one of the database.
    void stampScoreColumns(const QString& tableName, int zuvoId, bool deleted);
    // StampAssessmentColumn: a modified record that changes a material column of the
    // assessment stamps BAL_OTS (once per such column).
    void stampAssessmentColumn(const ChangeLogRecord& record, int zuvoId);

private:
    void logFieldChange(int changeId, int n, int tabId, const ChangeLogField& field, ChangeKind kind);
    void cascadeDelete(const QString& tableName, const ChangeLogRecord& record, int eventId);
    void stamp(const QString& column, int zuvoId);
    qint64 tag() const;

    Connection& c_;
    bool treeCachingEnabled_ = true;
    bool useDatabaseTime_ = false;
    TDateTime currentDate_ = 0;
    SqlEngine engine_;
    int sessionId_ = -1;
};

// The value written as a session's login or logout time: the moment to the second.
Variant SessionTime(TDateTime moment);
// The bytes of the structure ids of an event: 4 bytes per element of the first
// dimension, little-endian 32-bit integers in index order; empty for a non-array.
QByteArray EventIdsBytes(const Variant& ids);
// A client's table name that goes into a statement must name a table of the
// database: "SCHEMA.TABLE" or "TABLE" (schema IPI0) made of letters, digits and "_".
// Returns the name as "SCHEMA.TABLE" in upper case; raises EChangeLogError otherwise.
QString CheckedTableName(Connection& c, const QString& tableName);
