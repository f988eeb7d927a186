#pragma once
// What a client is told of a failure, in one place. The database engines word their
// refusals in English ("no such column: E", "NOT NULL constraint failed: WORKDEF.C_RWORK")
// and the value conversions keep the platform's English texts ("Overflow while
// converting variant of type (Int64) into type (Integer)"); a client gets the system's
// words for them, the same on both engines, while the engine's own text stays in the
// exception's message for the debug log and the error reports.
#include "platform/db/dberror.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The failure an SQLite result code (extended) and its message describe; none when the
// message is the system's own (a function of ours refused its argument in our words).
std::optional<EngineFailure> SqliteEngineFailure(int extendedCode, const QString& message);
// The failure a PostgreSQL report describes: its SQLSTATE, its primary message and the
// table and column it names (empty when it names none).
EngineFailure PgEngineFailure(const QByteArray& sqlstate, const QString& primary, const QString& table,
                              const QString& column);

// The text a client is given for a failure: the system's words for a failure of the
// engine and for a value that does not convert; the message of every other exception
// of the system (already its words); a general text for anything else.
QString ClientErrorText(const std::exception& e);
// Whether ClientErrorText(e) is not the exception's own message (which then belongs in
// the log, since the client does not see it).
bool ClientTextHidesMessage(const std::exception& e);

// The text of a failure for the debug log and the error reports: what the client is
// told, followed by the failure's own text in brackets when the client is not told that
// (the engine's text; for a failure made of another, that one's); what() of an
// exception that is none of the system's.
QString LogErrorText(const std::exception& e);

// A failure as a client is told it: ClientErrorText of another, under that one's class
// name (which the answer's data carries).
class EClientFailure : public Exception {
public:
    explicit EClientFailure(const std::exception& e);
    const char* className() const noexcept override { return className_; }

private:
    const char* className_;
};
