/*
 * Reduces engine reports to a DbFailure kind with the names involved, and words an exception
 * twice: once for the client, once for the log. SqliteEngineFailure and PgEngineFailure read codes
 * and message texts into an EngineFailure, which an EDatabaseError can carry; ClientErrorText
 * turns that failure into the system's text through failureText. LogErrorText and the
 * EDatabaseError constructor compare that text with the exception's own one from ownText, so the
 * engine's wording is kept just where the client's differs.
 */
#include "platform/db/client_errors.h"

#include "platform/texts.h"
#include "platform/variant.h"

#include <QRegularExpression>

#include <vector>

#include <sqlite3.h>

// The helpers in a namespace of the file's own: the folder's sources are compiled in
// batches (cmake/Zuvo.cmake, unity builds).
namespace client_errors {

// Names are upper-cased here, so both engines report one spelling whatever case the statement
// used. An empty name or table means unknown, and failureText then picks a wording without it
// where there is one.
EngineFailure failure(DbFailure kind, const QString& name = QString(), const QString& table = QString())
{
    return EngineFailure{kind, name.toUpper(), table.toUpper()};
}

// The first name the engine quotes in its text ("..." or «...»), as it is.
QString firstQuoted(const QString& text)
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\"|«([^»]+)»"));
    const QRegularExpressionMatch m = quoted.match(text);
    if (!m.hasMatch())
        return QString();
    // Each alternative needs at least one character between its quotes, so an empty first group
    // means the second one matched.
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

bool hasCyrillic(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// "NOT NULL constraint failed: T.C" and "UNIQUE constraint failed: T.C1, T.C2": the
// table and the first column.
std::pair<QString, QString> constraintColumn(const QString& message)
{
    // From "UNIQUE constraint failed: WORKDEF.A, WORKDEF.B" this takes WORKDEF and A: the first
    // group stops at the dot, the second at the comma. A message that names no table and column
    // gives a pair of empty strings.
    static const QRegularExpression named(QStringLiteral(R"(constraint failed: ([^.,\s]+)\.([^,\s]+))"));
    const QRegularExpressionMatch m = named.match(message);
    if (!m.hasMatch())
        return {};
    return {m.captured(1), m.captured(2)};
}

struct SqlitePattern {
    const char* pattern;
    DbFailure kind;
    int nameGroup;  // 0: no name
};

// The texts SQLite gives to statements it cannot prepare or run under SQLITE_ERROR.
const SqlitePattern kSqlitePatterns[] = {
    {R"re(^no such table: (.+)$)re", DbFailure::NoSuchTable, 1},
    {R"re(^no such column: (.+)$)re", DbFailure::NoSuchColumn, 1},
    {R"re(^table \S+ has no column named (.+)$)re", DbFailure::NoSuchColumn, 1},
    {R"re(^no such function: (.+)$)re", DbFailure::NoSuchFunction, 1},
    {R"re(^ambiguous column name: (.+)$)re", DbFailure::AmbiguousColumn, 1},
    {R"re(^near "(.*)": syntax error$)re", DbFailure::Syntax, 1},
    {R"re(^unrecognized token: "(.*)"$)re", DbFailure::Syntax, 1},
    {R"re(^incomplete input$)re", DbFailure::Syntax, 0},
    {R"re(^(?:table|index|view|trigger) (\S+) already exists$)re", DbFailure::AlreadyExists, 1},
    {R"re(^integer overflow$)re", DbFailure::OutOfRange, 0},
};

// Looks at the extended code first, since it tells the constraints apart, then at its low byte,
// the primary code: SQLITE_BUSY_SNAPSHOT, 517, is 0x205 and falls under SQLITE_BUSY, 5. A
// constraint kind without a case of its own, such as a trigger's refusal, passes both switches and
// is judged by its text.
std::optional<EngineFailure> sqliteFailure(int extendedCode, const QString& message)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_NOTNULL: {
        const auto [table, column] = constraintColumn(message);
        return failure(DbFailure::NotNull, column, table);
    }
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return failure(DbFailure::Unique, QString(), constraintColumn(message).first);
    case SQLITE_CONSTRAINT_FOREIGNKEY: return failure(DbFailure::ForeignKey);
    case SQLITE_CONSTRAINT_CHECK: return failure(DbFailure::Check);
    default: break;
    }
    switch (extendedCode & 0xFF) {
    case SQLITE_ERROR:
        // Compiled once, at the first such error, in the order of kSqlitePatterns: the loop below
        // uses one index for both, so the vector must keep one entry for each row.
        static const std::vector<QRegularExpression> patterns = [] {
            std::vector<QRegularExpression> out;
            for (const SqlitePattern& p : kSqlitePatterns)
                out.emplace_back(QString::fromLatin1(p.pattern));
            return out;
        }();
        for (size_t i = 0; i < patterns.size(); ++i) {
            const SqlitePattern& p = kSqlitePatterns[i];
            const QRegularExpressionMatch m = patterns[i].match(message);
            if (!m.hasMatch())
                continue;
            const QString name = p.nameGroup ? m.captured(p.nameGroup) : QString();
            // A token stays as the statement wrote it; names are compared upper-cased.
            if (p.kind == DbFailure::Syntax)
                return EngineFailure{p.kind, name, QString()};
            return failure(p.kind, name);
        }
        // A text that no pattern knows goes on to the check for Cyrillic below, because an error
        // raised by a function of our own can also come as SQLITE_ERROR.
        break;
    case SQLITE_MISMATCH: return failure(DbFailure::TypeMismatch);
    case SQLITE_TOOBIG: return failure(DbFailure::ValueTooLong);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return failure(DbFailure::Busy);
    case SQLITE_INTERRUPT: return failure(DbFailure::Canceled);
    case SQLITE_AUTH:
    case SQLITE_PERM: return failure(DbFailure::Privilege);
    case SQLITE_CANTOPEN: return failure(DbFailure::ConnectionFailed);
    default: break;
    }
    // Our own functions and triggers refuse in the system's words.
    if (hasCyrillic(message))
        return std::nullopt;
    return failure(DbFailure::Other);
}

// Exact states are tested before their class, the first two characters: 22012 must give
// DivisionByZero before class 22 would take it as BadValue. Table and column come from the report
// for the constraints; for syntax errors and missing or duplicate objects the name is cut out of
// the primary message.
EngineFailure pgFailure(const QByteArray& state, const QString& primary, const QString& table, const QString& column)
{
    const QByteArray cls = state.left(2);
    if (state == "23502")
        return failure(DbFailure::NotNull, column, table);
    if (state == "23505")
        return failure(DbFailure::Unique, QString(), table);
    if (state == "23503")
        return failure(DbFailure::ForeignKey);
    if (state == "23514" || state == "23P01")
        return failure(DbFailure::Check);
    // The quoted token keeps its case, as in sqliteFailure; a message that quotes nothing leaves
    // the name empty, and failureText uses the plain syntax text.
    if (state == "42601")
        return EngineFailure{DbFailure::Syntax, firstQuoted(primary), QString()};
    if (state == "42P01")
        return failure(DbFailure::NoSuchTable, firstQuoted(primary));
    if (state == "42703") {
        // 'column "e" does not exist', 'column z.e does not exist'.
        static const QRegularExpression qualified(QStringLiteral(R"(^column ([^"\s]+) does not exist)"));
        // The pattern covers the form without quotes, so z.e is reported as Z.E; the quoted form
        // fails it at the quote mark and goes to firstQuoted, giving E.
        const QRegularExpressionMatch m = qualified.match(primary);
        return failure(DbFailure::NoSuchColumn, m.hasMatch() ? m.captured(1) : firstQuoted(primary));
    }
    if (state == "42702")
        return failure(DbFailure::AmbiguousColumn, firstQuoted(primary));
    if (state == "42883") {
        // 'function nofunc(integer) does not exist'; 'operator does not exist: integer = text'.
        static const QRegularExpression function(QStringLiteral(R"(^function ([^(\s]+)\()"));
        // One state serves both cases: with a function's name before the bracket it is
        // NoSuchFunction with NOFUNC, otherwise an operator that does not exist for these operand
        // types, hence TypeMismatch.
        const QRegularExpressionMatch m = function.match(primary);
        if (m.hasMatch())
            return failure(DbFailure::NoSuchFunction, m.captured(1));
        return failure(DbFailure::TypeMismatch);
    }
    if (state == "42P07" || state == "42710" || state == "42723")
        return failure(DbFailure::AlreadyExists, firstQuoted(primary));
    if (state == "42804" || state == "42846")
        return failure(DbFailure::TypeMismatch);
    if (state == "42501")
        return failure(DbFailure::Privilege);
    if (state == "22012")
        return failure(DbFailure::DivisionByZero);
    if (state == "22003")
        return failure(DbFailure::OutOfRange);
    if (state == "22001")
        return failure(DbFailure::ValueTooLong);
    if (cls == "22")
        return failure(DbFailure::BadValue);
    // Serialization failure, deadlock, a lock not available and an object in use are one kind to
    // the caller: another session stood in the way.
    if (state == "40001" || state == "40P01" || state == "55P03" || state == "55006")
        return failure(DbFailure::Busy);
    if (state == "57014")
        return failure(DbFailure::Canceled);
    if (state == "25P02")
        return failure(DbFailure::TransactionAborted);
    if (cls == "08" || state == "57P01" || state == "57P02" || state == "57P03")
        return failure(DbFailure::ConnectionLost);
    if (cls == "28" || state == "3D000")
        return failure(DbFailure::ConnectionFailed);
    return failure(DbFailure::Other);
}

QString failureText(const EngineFailure& f)
{
    switch (f.kind) {
    case DbFailure::Syntax:
        return f.name.isEmpty() ? textOf(PlatformText::DbSyntax) : textOf(PlatformText::DbSyntaxNear).arg(f.name);
    case DbFailure::NoSuchTable: return textOf(PlatformText::DbNoSuchTable).arg(f.name);
    case DbFailure::NoSuchColumn: return textOf(PlatformText::FieldNotFound).arg(f.name);
    case DbFailure::NoSuchFunction: return textOf(PlatformText::DbNoSuchFunction).arg(f.name);
    case DbFailure::AmbiguousColumn: return textOf(PlatformText::DbAmbiguousColumn).arg(f.name);
    case DbFailure::AlreadyExists: return textOf(PlatformText::DbAlreadyExists).arg(f.name);
    case DbFailure::NotNull:
        // The two-argument arg puts both names in at once, so a percent mark in the first is not
        // taken for a place marker of the second.
        return f.table.isEmpty() ? textOf(PlatformText::DbNotNullColumn).arg(f.name)
                                 : textOf(PlatformText::DbNotNull).arg(f.name, f.table);
    case DbFailure::Unique:
        return f.table.isEmpty() ? textOf(PlatformText::DbUniqueKey) : textOf(PlatformText::DbUnique).arg(f.table);
    case DbFailure::ForeignKey: return textOf(PlatformText::DbForeignKey);
    case DbFailure::Check: return textOf(PlatformText::DbCheck);
    case DbFailure::TypeMismatch: return textOf(PlatformText::DbTypeMismatch);
    case DbFailure::BadValue: return textOf(PlatformText::DbBadValue);
    case DbFailure::OutOfRange: return textOf(PlatformText::ValueOutOfRange);
    case DbFailure::DivisionByZero: return textOf(PlatformText::DivisionByZero);
    case DbFailure::ValueTooLong: return textOf(PlatformText::DbValueTooLong);
    case DbFailure::Busy: return textOf(PlatformText::DbBusy);
    case DbFailure::Privilege: return textOf(PlatformText::DbPrivilege);
    case DbFailure::Canceled: return textOf(PlatformText::DbCanceled);
    case DbFailure::TransactionAborted: return textOf(PlatformText::TransactionAborted);
    case DbFailure::ConnectionFailed: return textOf(PlatformText::DbConnectionFailed);
    case DbFailure::ConnectionLost: return textOf(PlatformText::DbConnectionLost);
    case DbFailure::Other: break;
    }
    return textOf(PlatformText::DbOther);
}

}  // namespace client_errors

std::optional<EngineFailure> SqliteEngineFailure(int extendedCode, const QString& message)
{
    return client_errors::sqliteFailure(extendedCode, message);
}

EngineFailure PgEngineFailure(const QByteArray& sqlstate, const QString& primary, const QString& table,
                              const QString& column)
{
    return client_errors::pgFailure(sqlstate, primary, table, column);
}

// The tests go from the particular to the general: an EDatabaseError is itself an Exception, so
// the test for Exception, which returns the message as it is, has to come last. A database error
// without an engine failure is taken to have a message in the system's words already.
QString ClientErrorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e))
        return db->engineFailure() ? client_errors::failureText(*db->engineFailure()) : db->message();
    if (const auto* c = dynamic_cast<const EVariantConversionError*>(&e))
        return textOf(dynamic_cast<const EVariantOverflowError*>(&e) ? PlatformText::VariantOverflow
                                                                     : PlatformText::VariantTypeCast)
            .arg(c->fromType(), c->toType());
    if (dynamic_cast<const EVariantBadIndexError*>(&e))
        return textOf(PlatformText::VariantBadIndex);
    if (dynamic_cast<const EVariantNotAnArrayError*>(&e))
        return textOf(PlatformText::VariantNotAnArray);
    if (dynamic_cast<const EVariantArrayCreateError*>(&e))
        return textOf(PlatformText::VariantArrayCreate);
    if (dynamic_cast<const EVariantBadVarTypeError*>(&e))
        return textOf(PlatformText::VariantBadType);
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->message();
    // The standard library's and Qt's texts (bad_alloc, out_of_range...) are no words
    // of the system's.
    return textOf(PlatformText::InternalServerError);
}

// Compares the finished texts instead of repeating the class tests, so it follows each change in
// ClientErrorText; what is no Exception counts as hidden whatever its text.
bool ClientTextHidesMessage(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    return !ours || ClientErrorText(e) != ours->message();
}

namespace client_errors {

// The failure's own text: the engine's (or the platform's) for the failures a client
// is told in other words, the cause's for a failure made of one.
QString ownText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e); db && !db->causeText().isEmpty())
        return db->causeText();
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->message();
    return QString::fromUtf8(e.what());
}

}  // namespace client_errors

QString LogErrorText(const std::exception& e)
{
    // What is no failure of the system's own is logged as it reads.
    if (!dynamic_cast<const Exception*>(&e))
        return QString::fromUtf8(e.what());
    const QString told = ClientErrorText(e);
    const QString own = client_errors::ownText(e);
    // With the engine's "no such table: X" the log gets the client's text followed by " (no such
    // table: X)"; equal texts are written once.
    return own == told ? told : told + QStringLiteral(" (") + own + QLatin1Char(')');
}

EDatabaseError::EDatabaseError(QString message, QString sql, const std::exception& cause)
    : Exception(std::move(message)), sql_(std::move(sql))
{
    // ownText prefers the cause's own causeText, so through a chain of wrapped database errors the
    // innermost engine text can be carried outward. It is stored just when the client would not
    // see it; otherwise causeText_ stays empty and ownText falls back to the message.
    const QString own = client_errors::ownText(cause);
    if (own != ClientErrorText(cause))
        causeText_ = own;
}

EClientFailure::EClientFailure(const std::exception& e) : Exception(ClientErrorText(e)), className_("Exception")
{
    // The name is kept as a pointer, not copied, so className() must return text that outlives the
    // exception passed in, such as a literal.
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        className_ = ours->className();
}
