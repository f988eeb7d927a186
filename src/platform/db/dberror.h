#pragma once
// The database layer's exception: a statement the engine refused, a lost
// connection, a missing field or parameter. The message is the engine's own text
// (or the system's text for the layer's own checks); the statement that failed
// travels with it so that error reports can quote it. A failure of the engine's own
// also carries what the engine said in a form of the system's (EngineFailure): what
// a client is told is made from that (ClientErrorText, client_errors.h), while the
// engine's text goes to the logs and error reports.
#include "platform/exception.h"

#include <optional>

// The kinds of the engines' failures a client is told apart.
enum class DbFailure {
    Other,               // anything else the engine refused
    Syntax,              // the text does not parse; name: the token it stopped at, when told
    NoSuchTable,         // name: the table as the statement names it
    NoSuchColumn,        // name: the column (with its qualifier) as the statement names it
    NoSuchFunction,      // name: the function
    AmbiguousColumn,     // name: the column that more than one table of the statement has
    AlreadyExists,       // name: the table (or other object) a statement would create
    NotNull,             // name: the column, table: its table
    Unique,              // table: the table whose key the row would repeat
    ForeignKey,          // a reference to a row that is not there, or to a row still referred to
    Check,               // a check constraint of a table
    TypeMismatch,        // a value of another type than the column's or operator's
    BadValue,            // a text that is no value of the type it is converted to
    OutOfRange,          // a number outside its type's range
    DivisionByZero,      //
    ValueTooLong,        // a text longer than its column
    Busy,                // locked by another connection, a deadlock or a conflict of transactions
    Privilege,           // the login may not do it
    Canceled,            // the statement was interrupted
    TransactionAborted,  // the transaction failed before and takes no more statements
    ConnectionFailed,    // the database could not be reached or refused the login
    ConnectionLost,      // the connection broke while in use
};

struct EngineFailure {
    DbFailure kind = DbFailure::Other;
    QString name{};   // upper case, as the kinds above say
    QString table{};  // upper case
};

class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, QString sql = QString())
        : Exception(std::move(message)), sql_(std::move(sql))
    {
    }
    // A failure of the engine's own: the message is its text.
    EDatabaseError(QString engineText, QString sql, EngineFailure failure)
        : Exception(std::move(engineText)), sql_(std::move(sql)), failure_(std::move(failure))
    {
    }
    // A failure in the system's words made of another one (`cause`), whose own text (the
    // engine's, say) stays with it for the log (causeText).
    EDatabaseError(QString message, QString sql, const std::exception& cause);
    const char* className() const noexcept override { return "EDatabaseError"; }
    // The statement text as the caller gave it (empty for failures outside a statement).
    const QString& sql() const noexcept { return sql_; }
    // What the engine said, when the failure is the engine's (the message then is the
    // engine's text); none when the message is the system's own.
    const std::optional<EngineFailure>& engineFailure() const noexcept { return failure_; }
    // The own text of the failure this one was made of, when a client is not told it
    // (the engine's); empty else.
    const QString& causeText() const noexcept { return causeText_; }

private:
    QString sql_;
    std::optional<EngineFailure> failure_;
    QString causeText_;
};

// The connection to the database is gone (server stopped, network lost). The
// connection is not reopened behind the caller's back.
class EDatabaseConnectionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    const char* className() const noexcept override { return "EDatabaseError"; }
};
