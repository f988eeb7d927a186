/*
 * Writes the audit trail of the database: sessions, events, and for each changed record one change
 * row plus one data row for each logged field. A session is opened first, an event is registered
 * under its id, and the delta's records are then logged under the event's id. Rows get their id
 * inside the INSERT and are found again through the thread id stored in them. Deleting a record
 * also logs the child rows that the database would delete with it. Apart from the log, the delta
 * pass stamps columns of I_ZUVO when tree caching is on. Deltas must be passed in before they are
 * applied, because rows are still read from the tables.
 */
#include "core/users/change_log.h"

#include "core/texts.h"
#include "core/users/change_log_text.h"
#include "platform/binary_io.h"
#include "core/data/db_helpers.h"
#include "core/users/user_record.h"
#include "core/sql/names.h"
#include "core/sql/query_prep.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/texts.h"

#include <cmath>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcChangeLog, "zuvo.changelog")

namespace {

// At most `width` characters (code points: a pair of surrogates is never split).
QString cutToCharacters(const QString& text, int width)
{
    // The limit counts code points while the index counts UTF-16 units. For "a", an emoji and "b"
    // with width 2, the emoji moves the index by two, the limit is met at index 3, and the three
    // units before it are returned. A surrogate without its partner counts as one character.
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars == width)
            return text.left(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

bool isNumericForLog(FieldType t)
{
    // Decides which pair of columns a value goes to: these types fill OLD_NUM and NEW_NUM, all
    // others the BLOB pair. A date is not in the list and is therefore logged as text.
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftAutoInc:
    case ftLargeint: return true;
    default: return false;
    }
}

bool isBlobForLog(FieldType t)
{
    // Fields of these types are logged on insert and delete but not on update, because
    // logFieldChange leaves their update values unassigned.
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftTypedBinary || t == ftOraBlob ||
           t == ftOraClob || t == ftWideMemo;
}

// A number column of I_CHANGE_DATA takes the value as a double; Null stays Null.
Variant asNumber(const Variant& v)
{
    if (v.isClear())
        return Variant::null();
    // Booleans are written as 1 and 0 explicitly instead of relying on the general conversion to
    // double.
    if (v.vtype() == varBoolean)
        return Variant(v.toBool() ? 1.0 : 0.0);
    return Variant(v.toDouble());
}

// A BLOB column takes bytes: byte arrays as they are, anything else as its text.
Variant asBlob(const Variant& v)
{
    if (v.isClear())
        return Variant::null();
    if (v.isByteArray())
        return Variant::fromBytes(v.toBytes());
    return Variant::fromBytes(VarToStr(v).toUtf8());
}

// A key column's text: a binary key (the 13-byte version keys) as its raw bytes.
QString pkText(const Variant& v)
{
    // Latin-1 maps each byte to the character of the same code, so 13 bytes become 13 characters
    // and no byte is lost or merged, as could happen with UTF-8.
    if (v.isByteArray())
        return QString::fromLatin1(v.toBytes());
    return VarToStr(v);
}

}  // namespace

const ChangeLogField* ChangeLogRecord::find(const QString& name) const
{
    // The first match wins. The pointer refers into this record's vector and is valid only while
    // the record lives and its fields are not added to or removed.
    for (const ChangeLogField& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

ChangeLogRecord ChangeLogRecord::fromValues(DeltaRecordStatus status, const QStringList& names,
                                            const std::vector<FieldType>& types, const std::vector<Variant>& values)
{
    ChangeLogRecord r;
    r.status = status;
    // The names decide the number of fields: a missing value becomes Null and a missing type
    // ftUnknown, which is logged as text. The value is stored as both old and new, so the record
    // can be logged as an insert or as a delete.
    for (int i = 0; i < names.size(); ++i) {
        const Variant v = size_t(i) < values.size() ? values[size_t(i)] : Variant::null();
        r.fields.push_back({names[i], size_t(i) < types.size() ? types[size_t(i)] : ftUnknown, v, v});
    }
    return r;
}

// Scales days to seconds, drops the fraction and scales back. The small addend offsets rounding in
// the double: a whole second that arrives as 43200.9999999 would otherwise be floored to 43200
// instead of 43201.
Variant SessionTime(TDateTime moment)
{
    // Session times are kept to the second.
    return Variant::fromDate(std::floor(moment * 86400.0 + 1e-6) / 86400.0);
}

QByteArray EventIdsBytes(const Variant& ids)
{
    QByteArray out;
    if (!ids.isArray())
        return out;
    // The bounds are taken from the array, so it may start at 0 or at 1. Each id takes four bytes,
    // lowest first: the ids 1 and 258 give 01 00 00 00 02 01 00 00.
    const int lo = ids.lowBound(1);
    const int hi = ids.highBound(1);
    out.reserve((hi - lo + 1) * 4);
    for (int i = lo; i <= hi; ++i) {
        byteorder::appendLE<int32_t>(out, ids.at(i).toInt());
    }
    return out;
}

QString CheckedTableName(Connection& c, const QString& tableName)
{
    // A table name cannot be bound as a parameter and is joined into SQL text by the caller, so
    // the whole text must be one identifier with at most one schema before it. " i_stepr " gives
    // "IPI0.I_STEPR"; a name with a quote or a blank inside is refused.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    const QRegularExpressionMatch m = re.match(tableName);
    if (!m.hasMatch())
        throw EChangeLogError(textOf(CoreText::BadQuotedTableName).arg(tableName));
    const QString schema = m.captured(1).isEmpty() ? QStringLiteral("IPI0") : m.captured(1).toUpper();
    const QString table = m.captured(2).toUpper();
    // The shape alone does not prove that the table exists. The catalogue keeps unquoted names in
    // upper case, which is why both parts were converted before this lookup.
    const Variant n =
        SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = :S AND TABNAME = :T"),
                    {{QStringLiteral("S"), schema}, {QStringLiteral("T"), table}});
    if (n.isClear() || n.toInt() == 0)
        throw EChangeLogError(textOf(CoreText::TableNotFound).arg(schema, table));
    return schema + QLatin1Char('.') + table;
}

TChangeLogModule::TChangeLogModule(Connection& connection, bool treeCachingEnabled)
    : c_(connection), treeCachingEnabled_(treeCachingEnabled)
{
}

qint64 TChangeLogModule::tag() const
{
    // Marks a row just inserted as this thread's own. The negative id stands in the row's code
    // column until the following UPDATE writes the real code, and the SELECT between the two finds
    // the row by it.
    return -CurrentThreadOsId();
}

int TChangeLogModule::openUserSession(const UserRecord& user)
{
    const qint64 thread = CurrentThreadOsId();
    // The id is computed inside the statement and is not handed back, so a second query reads it.
    // Thread ids can be reused by the system and old sessions keep theirs, hence the MAX.
    InsertWithNewId(c_,
                    QStringLiteral("INSERT INTO IPI0.I_SESSIONS (SESSION_ID, USER_ID, USER_LOGIN, USER_LOGOUT, "
                                   "APPLICATION_ID, HOST_NAME, IP_ADDRESS) "
                                   "SELECT COALESCE(MAX(SESSION_ID), 0) + 1, :USER_ID, :LOGIN_TIME, NULL, :THREAD_ID, "
                                   ":HOST_NAME, :IP_ADDRESS FROM IPI0.I_SESSIONS"),
                    {{QStringLiteral("USER_ID"), Variant(user.userId)},
                     {QStringLiteral("LOGIN_TIME"), SessionTime(Clock::now())},
                     {QStringLiteral("THREAD_ID"), Variant(thread)},
                     {QStringLiteral("HOST_NAME"), Variant(cutToCharacters(user.clientHost, kSessionClientTextWidth))},
                     {QStringLiteral("IP_ADDRESS"), Variant(cutToCharacters(user.clientIp, kSessionClientTextWidth))}});
    // SessionQuery: the session row of this thread is the newest one that carries its id.
    const Variant id =
        SelectValue(c_, QStringLiteral("SELECT MAX(SESSION_ID) FROM IPI0.I_SESSIONS WHERE APPLICATION_ID=:THREAD_ID"),
                    {{QStringLiteral("THREAD_ID"), Variant(thread)}});
    // -1 stands for no session; closeUserSession ignores it.
    sessionId_ = id.isClear() ? -1 : id.toInt();
    return sessionId_;
}

void TChangeLogModule::closeUserSession(int sessionId)
{
    // With the connection already closed nothing is written and the session row keeps its empty
    // logout time.
    if (sessionId <= -1 || !c_.isOpen())
        return;
    ExecuteStatement(c_,
                     QStringLiteral("UPDATE IPI0.I_SESSIONS SET USER_LOGOUT=:LOGOUT_TIME WHERE SESSION_ID=:SESSION_ID"),
                     {{QStringLiteral("LOGOUT_TIME"), SessionTime(Clock::now())},
                      {QStringLiteral("SESSION_ID"), Variant(sessionId)}});
}

int TChangeLogModule::registerEventRow(int cEvent, const Variant& timestamp, const QString& message, const Variant& ids,
                                       int sessionId)
{
    // The row is written in three steps that depend on their order: insert it with the tag in
    // C_EVENT, read its id back by that tag, then replace the tag with the event code and fill in
    // the message and ids. Until the last step the row carries no valid event code.
    const qint64 t = tag();
    // The event's time: the caller's (on SQL Server the database's own).
    const QString time = useDatabaseTime_ ? QStringLiteral("CURRENT TIMESTAMP") : QStringLiteral(":EVENT_TIME");
    SqlParams params{{QStringLiteral("SESSION_ID"), Variant(sessionId)}, {QStringLiteral("TAG"), Variant(t)}};
    // Bound only when the text contains :EVENT_TIME; with the database's own time the statement
    // has no such parameter.
    if (!useDatabaseTime_) {
        const TDateTime when = timestamp.isClear() ? Clock::now() : timestamp.toDate();
        params.push_back({QStringLiteral("EVENT_TIME"), Variant::fromDate(when)});
    }
    InsertWithNewId(
        c_,
        QStringLiteral("INSERT INTO IPI0.I_EVENTS (EVENT_ID, SESSION_ID, C_EVENT, EVENT_TIME, I_ZUVO, E_MESSAGE) "
                       "SELECT COALESCE(MAX(EVENT_ID), 0) + 1, :SESSION_ID, :TAG, ") +
            time + QStringLiteral(", NULL, NULL FROM IPI0.I_EVENTS"),
        params);
    const Variant id =
        SelectValue(c_, QStringLiteral("SELECT MAX(EVENT_ID) FROM IPI0.I_EVENTS WHERE C_EVENT = :THREAD_ID"),
                    {{QStringLiteral("THREAD_ID"), Variant(t)}});
    if (id.isClear())
        throw EChangeLogError(textOf(CoreText::EventRecordNotFound));
    const int eventId = id.toInt();
    const QByteArray bytes = EventIdsBytes(ids);
    // An array without elements is stored as a value of zero length, while a value that is not an
    // array is stored as NULL.
    ExecuteStatement(
        c_,
        QStringLiteral("UPDATE IPI0.I_EVENTS SET C_EVENT = :C_EVENT, E_MESSAGE = :E_MESSAGE, I_ZUVO = :I_ZUVO "
                       "WHERE EVENT_ID = :EVENT_ID"),
        {{QStringLiteral("C_EVENT"), Variant(cEvent)},
         {QStringLiteral("E_MESSAGE"), Variant(message)},
         {QStringLiteral("I_ZUVO"), ids.isArray() ? Variant::fromBytes(bytes) : Variant::null()},
         {QStringLiteral("EVENT_ID"), Variant(eventId)}});
    return eventId;
}

int TChangeLogModule::registerEvent(int cEvent, const Variant& timestamp, const QString& message, const Variant& ids,
                                    int sessionId)
{
    return registerEventRow(cEvent, timestamp, message.isEmpty() ? QStringLiteral("COMMITED") : message, ids,
                            sessionId);
}

void TChangeLogModule::logInsert(const QString& tableName, const ChangeLogRecord& record, int eventId)
{
    logRecordChange(tableName, record, eventId, ckInsert);
}

void TChangeLogModule::logDelete(const QString& tableName, const ChangeLogRecord& record, int eventId)
{
    logRecordChange(tableName, record, eventId, ckDelete);
}

void TChangeLogModule::logUpdate(const QString& tableName, const ChangeLogRecord& record, int eventId)
{
    logRecordChange(tableName, record, eventId, ckUpdate);
}

void TChangeLogModule::logRecordChange(const QString& tableName, const ChangeLogRecord& record, int eventId,
                                       ChangeKind kind)
{
    // Logs one record in a fixed order: find the table's id, collect the key, write the change
    // row, write the fields, and for a delete go on to the child rows. Each later step needs the
    // id produced by an earlier one.
    if (!c_.isOpen())
        return;
    // I_TABLES is searched by the name without its schema, in upper case on both sides. It also
    // serves as the list of logged tables: for a table not in it the method ends early, and its
    // children are not visited either.
    const QString bare = TableNameOf(tableName).toUpper();
    const Variant tab = SelectValue(
        c_, QStringLiteral("SELECT TAB.TAB_ID FROM IPI0.I_TABLES TAB WHERE UPPER(TAB.TAB_NAME) = :TAB_NAME"),
        {{QStringLiteral("TAB_NAME"), Variant(bare)}});
    if (tab.isClear())
        return;  // the table is not logged
    const int tabId = tab.toInt();

    // PK_VALUES: the key as the record had it before the change.
    QStringList keyTexts;
    {
        // The block ends the key query before the writes below use the same connection. Sorting by
        // column 2 puts the key fields in the order of their PK number, which fixes the order of
        // the texts in PK_VALUES. A key field absent from the record raises the error here, before
        // a change row exists.
        Query pk(c_);
        pk.setSql(QStringLiteral("SELECT FLD.FIELD_NAME, FLD.PK FROM IPI0.I_FIELDS FLD WHERE FLD.TAB_ID = :TAB_ID "
                                 "AND FLD.PK IS NOT NULL ORDER BY 2"));
        pk.paramByName(QStringLiteral("TAB_ID")).setValue(Variant(tabId));
        pk.open();
        for (; !pk.eof(); pk.next()) {
            const QString name = pk.field(0).asString().trimmed();
            const ChangeLogField* f = record.find(name);
            if (!f)
                throw EChangeLogError(textOf(PlatformText::FieldNotFound).arg(name));
            keyTexts << pkText(f->oldValue);
        }
    }
    const QString pkValues = PkValuesText(keyTexts);

    const qint64 t = tag();
    // Follows the same steps as an event: insert with the tag in C_CHANGE, read the id back, then
    // overwrite the tag with the kind of change and set the key text.
    InsertWithNewId(c_,
                    QStringLiteral("INSERT INTO IPI0.I_CHANGE_LOG (CHANGE_ID, EVENT_ID, TAB_ID, C_CHANGE, PK_VALUES) "
                                   "SELECT COALESCE(MAX(CHANGE_ID), 0) + 1, :EVENT_ID, :TAB_ID, :TAG, NULL "
                                   "FROM IPI0.I_CHANGE_LOG"),
                    {{QStringLiteral("EVENT_ID"), Variant(eventId)},
                     {QStringLiteral("TAB_ID"), Variant(tabId)},
                     {QStringLiteral("TAG"), Variant(t)}});
    const Variant change =
        SelectValue(c_, QStringLiteral("SELECT MAX(CHANGE_ID) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = :THREAD_ID"),
                    {{QStringLiteral("THREAD_ID"), Variant(t)}});
    if (change.isClear())
        throw EChangeLogError(textOf(CoreText::ChangeLogRecordNotFound));
    const int changeId = change.toInt();
    ExecuteStatement(c_,
                     QStringLiteral("UPDATE IPI0.I_CHANGE_LOG SET C_CHANGE = :C_CHANGE, PK_VALUES = :PK_VALUES "
                                    "WHERE CHANGE_ID = :CHANGE_ID"),
                     {{QStringLiteral("C_CHANGE"), Variant(int(kind))},
                      {QStringLiteral("PK_VALUES"), Variant(pkValues)},
                      {QStringLiteral("CHANGE_ID"), Variant(changeId)}});

    // N is the field's position in the record, counted over unlogged fields too. If the second of
    // three fields is not logged, the rows carry N = 0 and N = 2.
    for (size_t n = 0; n < record.fields.size(); ++n)
        logFieldChange(changeId, int(n), tabId, record.fields[n], kind);

    // The database removes these child rows by itself, so no delta reports them. They are read
    // from their tables, which works only as long as the delete has not been carried out.
    if (kind == ckDelete)
        cascadeDelete(bare, record, eventId);
}

void TChangeLogModule::logFieldChange(int changeId, int n, int tabId, const ChangeLogField& field, ChangeKind kind)
{
    if (!c_.isOpen())
        return;
    // Looks the field up within its table, as the same field name may occur in several tables.
    const Variant fieldId = SelectValue(
        c_,
        QStringLiteral("SELECT FLD.FIELD_ID, FLD.DATA_TYPE, TBL.TAB_NAME FROM IPI0.I_FIELDS FLD, IPI0.I_TABLES TBL "
                       "WHERE TBL.TAB_ID=FLD.TAB_ID AND UPPER(FLD.FIELD_NAME) = :FIELD_NAME AND FLD.TAB_ID = :TAB_ID"),
        {{QStringLiteral("FIELD_NAME"), Variant(field.name.toUpper())}, {QStringLiteral("TAB_ID"), Variant(tabId)}});
    if (fieldId.isClear())
        return;  // the field is not logged

    // Empty stands for "not assigned" below, as the delta leaves a field that a
    // modified record does not change.
    Variant oldNum, oldBlob, newNum, newBlob;
    const bool blob = isBlobForLog(field.type);
    if (isNumericForLog(field.type)) {
        // The pair that is not used is set to Null, not left Empty: the update branch skips a
        // field when either new value is Empty, so an Empty here would stop numeric updates from
        // being logged.
        oldBlob = newBlob = Variant::null();
        oldNum = field.oldValue;
        newNum = field.newValue;
    } else {
        oldNum = newNum = Variant::null();
        // For a BLOB field both text values stay Empty. Insert and delete then read the field
        // directly, and update returns without a row.
        if (!blob) {
            newBlob = field.newValue;
            oldBlob = field.oldValue;
            if (field.name.compare(QLatin1String("H_N_DET"), Qt::CaseInsensitive) == 0)
                newBlob = field.oldValue;
        }
    }

    // All four start as Null, so an insert leaves the old columns NULL and a delete leaves the new
    // ones NULL.
    Variant rowOldNum = Variant::null(), rowOldBlob = Variant::null(), rowNewNum = Variant::null(),
            rowNewBlob = Variant::null();
    switch (kind) {
    case ckInsert:
        rowNewNum = asNumber(newNum);
        rowNewBlob = blob ? asBlob(field.newValue) : asBlob(newBlob);
        break;
    case ckDelete:
        rowOldNum = asNumber(oldNum);
        rowOldBlob = blob ? asBlob(field.oldValue) : asBlob(oldBlob);
        break;
    case ckUpdate:
        // Only a field the delta gives a new value for (a BLOB field never has one).
        if (newNum.isEmpty() || newBlob.isEmpty())
            return;
        // A number changed from 3 to 5 gives OLD_NUM 3 and NEW_NUM 5 with both BLOB columns NULL.
        // A field cleared by the user has a new value of Null, which is not Empty, so it is logged
        // with NEW_NUM NULL.
        rowOldNum = asNumber(oldNum);
        rowOldBlob = asBlob(oldBlob);
        rowNewNum = asNumber(newNum);
        rowNewBlob = asBlob(newBlob);
        break;
    }
    ExecuteStatement(
        c_,
        QStringLiteral("INSERT INTO IPI0.I_CHANGE_DATA (CHANGE_ID, N, FIELD_ID, OLD_NUM, OLD_BLOB, NEW_NUM, NEW_BLOB) "
                       "VALUES (:CHANGE_ID, :N, :FIELD_ID, :OLD_NUM, :OLD_BLOB, :NEW_NUM, :NEW_BLOB)"),
        {{QStringLiteral("CHANGE_ID"), Variant(changeId)},
         {QStringLiteral("N"), Variant(n)},
         {QStringLiteral("FIELD_ID"), Variant(fieldId.toInt())},
         {QStringLiteral("OLD_NUM"), rowOldNum},
         {QStringLiteral("OLD_BLOB"), rowOldBlob},
         {QStringLiteral("NEW_NUM"), rowNewNum},
         {QStringLiteral("NEW_BLOB"), rowNewBlob}});
}

void TChangeLogModule::cascadeDelete(const QString& tableName, const ChangeLogRecord& record, int eventId)
{
    struct Child {
        QString table;
        QStringList fkColumns;
        QStringList pkColumns;
    };
    // The references are gathered into a list first, so the catalogue query is finished before
    // each child is queried and logged on the same connection.
    std::vector<Child> children;
    {
        Query refs(c_);
        refs.setSql(QStringLiteral(
            "SELECT REF.TABSCHEMA, REF.TABNAME, REF.FK_COLNAMES, REF.PK_COLNAMES FROM SYSCAT.REFERENCES REF "
            "WHERE REF.REFTABSCHEMA = :TAB_SCHEMA AND REF.REFTABNAME = :TAB_NAME AND REF.DELETERULE LIKE :DELETE_RULE "
            "AND REF.UPDATERULE LIKE :UPDATE_RULE AND REF.PK_COLNAMES LIKE :UPDATED_FIELD"));
        // "C" selects the references that delete their rows together with the parent; the two "%"
        // patterns leave the update rule and the key columns open.
        BindParams(refs, {{QStringLiteral("TAB_SCHEMA"), Variant(QStringLiteral("IPI0"))},
                          {QStringLiteral("TAB_NAME"), Variant(tableName)},
                          {QStringLiteral("DELETE_RULE"), Variant(QStringLiteral("C"))},
                          {QStringLiteral("UPDATE_RULE"), Variant(QStringLiteral("%"))},
                          {QStringLiteral("UPDATED_FIELD"), Variant(QStringLiteral("%"))}});
        refs.open();
        for (; !refs.eof(); refs.next())
            children.push_back({refs.field(1).asString().trimmed().toUpper(),
                                CatalogueColumnNames(refs.field(2).asString()),
                                CatalogueColumnNames(refs.field(3).asString())});
    }
    // Table and column names from the catalogue go into the statement as text, so each must be a
    // plain identifier. A reference with an unusable table name is passed over, while a bad column
    // name raises an error.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const Child& child : children) {
        // Foreign-key and parent-key columns are paired by position, which needs two lists of
        // equal length.
        if (child.fkColumns.isEmpty() || child.fkColumns.size() != child.pkColumns.size() ||
            !ident.match(child.table).hasMatch())
            continue;
        QStringList conditions;
        for (int i = 0; i < child.fkColumns.size(); ++i) {
            if (!ident.match(child.fkColumns[i]).hasMatch())
                throw EChangeLogError(textOf(CoreText::BadColumnName).arg(child.fkColumns[i]));
            // The parameter is named after its column: columns A and B give "A=:A AND B=:B". The
            // values are then set by these names.
            conditions << child.fkColumns[i] + QStringLiteral("=:") + child.fkColumns[i];
        }
        Query rows(c_);
        rows.setSql(QStringLiteral("SELECT * FROM IPI0.") + child.table + QStringLiteral(" TAB  WHERE ") +
                    conditions.join(QStringLiteral(" AND ")));
        for (int i = 0; i < child.pkColumns.size(); ++i) {
            const ChangeLogField* f = record.find(child.pkColumns[i]);
            if (!f)
                throw EChangeLogError(textOf(PlatformText::FieldNotFound).arg(child.pkColumns[i]));
            // The child's column is compared with the parent's value before the change. An
            // unassigned value is bound as Null, and a comparison with NULL matches no row.
            rows.paramByName(child.fkColumns[i]).setValue(f->oldValue.isEmpty() ? Variant::null() : f->oldValue);
        }
        rows.open();
        // The rows are read first: logging a child may cascade further on this connection.
        std::vector<ChangeLogRecord> childRecords;
        QStringList names;
        std::vector<FieldType> types;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            names << rows.field(i).fieldName();
            types.push_back(rows.field(i).dataType());
        }
        for (; !rows.eof(); rows.next()) {
            std::vector<Variant> values;
            for (int i = 0; i < rows.fieldCount(); ++i)
                values.push_back(rows.field(i).value());
            // Marked as deleted, with each column's value as both old and new; the old one
            // supplies the key text and the logged data.
            childRecords.push_back(ChangeLogRecord::fromValues(DeltaRecordStatus::Deleted, names, types, values));
        }
        rows.close();
        // Each child row goes through the full path under the same event id: its own change row,
        // its fields and then its own children, so a chain of tables is followed to its end.
        for (const ChangeLogRecord& r : childRecords)
            logRecordChange(child.table, r, eventId, ckDelete);
    }
}

void TChangeLogModule::logDeltaRecords(const std::vector<ChangeLogRecord>& delta, const QString& tableName, int eventId,
                                       bool changeLogOn)
{
    // Logging and stamping are independent: with changeLogOn false no log rows are written, but
    // the structure columns are still stamped.
    bool stamped = false;
    for (const ChangeLogRecord& r : delta) {
        if (changeLogOn) {
            switch (r.status) {
            case DeltaRecordStatus::Modified: logUpdate(tableName, r, eventId); break;
            case DeltaRecordStatus::Inserted: logInsert(tableName, r, eventId); break;
            case DeltaRecordStatus::Deleted: logDelete(tableName, r, eventId); break;
            case DeltaRecordStatus::Unmodified: break;
            }
        }
        // The structure of the record: a modified record that does not change I_ZUVO
        // carries it in its original values. A table without I_ZUVO stamps nothing.
        const ChangeLogField* z = r.find(QStringLiteral("I_ZUVO"));
        if (!z)
            continue;
        // Empty means that the delta does not assign the field. A new value of Null is an
        // assignment, so it is kept and the old id is not used in its place.
        const Variant zv = z->newValue.isEmpty() ? z->oldValue : z->newValue;
        if (zv.isClear())
            continue;
        if ((r.status == DeltaRecordStatus::Inserted || r.status == DeltaRecordStatus::Deleted) && !stamped) {
            // Set before the call, whatever the call decides: the row count is checked at most
            // once for a delta, for its first inserted or deleted record that carries a structure
            // id.
            stamped = true;
            stampScoreColumns(tableName, zv.toInt(), r.status == DeltaRecordStatus::Deleted);
        }
        if (r.status == DeltaRecordStatus::Modified)
            stampAssessmentColumn(r, zv.toInt());
    }
}

void TChangeLogModule::stamp(const QString& column, int zuvoId)
{
    // The column name is joined into the text, so it must be a fixed name from the code, as the
    // callers here pass. The hook given to ExecuteStatement prepares the query with the current
    // date; :CURR_DATE is not in the parameter list. The date condition limits the stamp to the
    // structure's version current at that date.
    const double value = ChangeStampValue(currentDate_, Clock::now());
    ExecuteStatement(
        c_,
        QStringLiteral("UPDATE IPI0.I_ZUVO SET ") + column +
            QStringLiteral(" = :STAMP WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"),
        {{QStringLiteral("STAMP"), Variant(value)}, {QStringLiteral("I_ZUVO"), Variant(zuvoId)}},
        [this](Query& q) { PrepareQueryForDatabase(q, currentDate_, engine_); });
}

void TChangeLogModule::stampScoreColumns(const QString& tableName, int zuvoId, bool deleted)
{
    // Without tree caching the stamps are not kept, so this returns before any query is run.
    if (!treeCachingEnabled_)
        return;
    const QString upper = tableName.trimmed().toUpper();
    // These tables do not stamp through their row counts. The comparison uses the name with its
    // schema and comes before the catalogue lookup, which they therefore do not need.
    for (const char* own : {"IPI0.I_ZUVO", "IPI0.I_DEF", "IPI0.I_STEPR", "IPI0.I_QUAL"})
        if (upper == QLatin1String(own))
            return;
    const QString table = CheckedTableName(c_, tableName);
    const Variant n =
        SelectValue(c_,
                    QStringLiteral("SELECT count(*) FROM ") + table +
                        QStringLiteral(" WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"),
                    {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}},
                    [this](Query& q) { PrepareQueryForDatabase(q, currentDate_, engine_); });
    const int count = n.isClear() ? 0 : n.toInt();
    // The providers call this before the delta is applied: the count is the number of
    // current rows before the change.
    if ((deleted && (count == 1 || count == 2)) || (!deleted && count < 2)) {
        // Stamps when a change of one row moves the count between none, one and two: deleting from
        // 1 or 2 rows, or inserting into 0 or 1. Deleting from 3 rows leaves 2, and inserting into
        // 2 makes 3; neither stamps.
        stamp(QStringLiteral("BAL_SOD"), zuvoId);
        stamp(QStringLiteral("BAL_OTS"), zuvoId);
    }
}

void TChangeLogModule::stampAssessmentColumn(const ChangeLogRecord& record, int zuvoId)
{
    if (!treeCachingEnabled_)
        return;
    // An old value of 3 with a new value of 5 stamps; 3 and 3 does not. Each changed score field
    // runs its own UPDATE, so two of them write BAL_OTS twice and the later stamp stays.
    for (const ChangeLogField& f : record.fields) {
        if (!IsScoreMaterialField(f.name))
            continue;
        // A field the record does not change carries no new value: nothing changed.
        if (!f.newValue.isEmpty() && !(f.oldValue == f.newValue))
            stamp(QStringLiteral("BAL_OTS"), zuvoId);
    }
}
