#pragma once
// The database layer's exception: a statement the engine refused, a lost
// connection, a missing field or parameter. The message is the engine's own text
// (or the system's text for the layer's own checks); the statement that failed
// travels with it so that error reports can quote it.
#include "platform/exception.h"

class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, QString sql = QString())
        : Exception(std::move(message)), sql_(std::move(sql))
    {
    }
    const char* className() const noexcept override { return "EDatabaseError"; }
    // The statement text as the caller gave it (empty for failures outside a statement).
    const QString& sql() const noexcept { return sql_; }

private:
    QString sql_;
};

// The connection to the database is gone (server stopped, network lost). The
// connection is not reopened behind the caller's back.
class EDatabaseConnectionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    const char* className() const noexcept override { return "EDatabaseError"; }
};
