#pragma once
// Error reports. A session keeps the text of its last report (GetLastError) and a
// free text a background job leaves before it fails (GetAdditionalErrorInfo).
// - The server error report of a session goes to its last-error text and the debug
//   log; the failing operation then re-raises, so the client gets the message.
// - The client error report (RegisterClientError) and the reports of the server
//   window and of the application go to the message service: one command line
//   "ERROR_INFO: " + the report with its line ends turned into TABs, over TCP to
//   port 9999 of the host in Connection/Messages.
// None of the reports ever raises.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// The server computer as the reports name it.
struct ServerIdentity {
    QString versionText;  // "3,451": the version with the system's decimal separator
    QString ip;           // the computer's IPv4 address
    QString hostName;
    // This computer, with the server's version.
    static ServerIdentity local();
};

// The user and the client computer of a session, as the login gave them.
struct ErrorReportUser {
    QString fullName;
    QString login;
    QString clientIp;
    QString clientHost;
};

struct MessageServiceEndpoint {
    QString host = QStringLiteral("127.0.0.1");  // Connection/Messages
    quint16 port = 9999;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 10000;
};

// The service's host from kem3.ini (Connection/Messages, "127.0.0.1" when missing).
QString MessageServiceHost(const QString& settingsFileName);

// The line that carries a report: "ERROR_INFO: " and the text with every CRLF (and
// every lone CR or LF, so that a text never starts a second command) made a TAB.
QString MessageServiceLine(const QString& reportText);

// Connects, sends the report's line and waits for one reply line of any code.
// Returns an empty text on success, else the failure's message. Never raises.
QString SendToMessageService(const QString& reportText, const MessageServiceEndpoint& endpoint);

// Lines joined the way a string list gives its text: each line followed by CRLF.
QString StringListText(const QStringList& lines);
// A text split into lines at CRLF, CR or LF (a final line end adds no empty line).
QStringList StringListFromText(const QString& text);

// Where a session's report is written: its LogAndNotifyMonitor in mode 0.
using ErrorLogFn = std::function<void(const QString&)>;

// The error texts of one session (fields LastError and AdditionalErrorInfo of the
// server object) and its two reports. Used from the session's thread, its jobs and
// their completion; it holds no lock, as the server object's fields did not.
class SessionErrors {
public:
    // GetLastError: the text of the last report.
    QString lastErrorText() const { return StringListText(lastError_); }
    const QStringList& lastError() const { return lastError_; }
    // SetLastError: the text split into lines.
    void setLastError(const QString& text) { lastError_ = StringListFromText(text); }
    QString additionalErrorInfo() const { return additionalErrorInfo_; }
    void setAdditionalErrorInfo(const QString& text) { additionalErrorInfo_ = text; }

    // The server error report (ReportServerError): clears the last error; with an
    // exception, builds the report (Method, and Extra: the last SQL text or a short
    // description) and writes it to Log. Never raises.
    void reportServerError(const ServerIdentity& server, const ErrorReportUser& user, const std::exception* e,
                           const QString& method, const QString& extra, const ErrorLogFn& log) noexcept;

    // The client error report (RegisterClientError): clears the last error; an empty
    // Msg sends nothing and gives an empty text. Otherwise builds the report, sends
    // it to the message service (a failure adds the line "\r\nОшибка отправки
    // сообщения: " and its message) and returns the last-error text.
    QString registerClientError(const ErrorReportUser& user, const QString& msg, const QString& method,
                                const MessageServiceEndpoint& endpoint) noexcept;

private:
    QStringList lastError_;
    QString additionalErrorInfo_;
};

// The message of an exception for the logs and error reports: the system's text for
// our exceptions (with the engine's own text of a database failure, which a client is
// not told: ClientErrorText), what() else.
QString ExceptionMessage(const std::exception& e);

// The server window's report (SendServerErrorReport), for failures while the window
// is created: sent to the message service (connect time-out 10 s), then written to
// the debug log in mode 0. Returns the report's text. Never raises.
QString SendServerErrorReport(const ServerIdentity& server, const std::exception* e, const QString& method,
                              const QString& extra, MessageServiceEndpoint endpoint) noexcept;

// The report of an exception that reached the main thread's event loop
// (ApplicationEventsException): sent to the message service (connect time-out 10 s);
// a failure to send is ignored and nothing is logged. Returns the report's text.
QString ApplicationEventsException(const ServerIdentity& server, const std::exception& e,
                                   MessageServiceEndpoint endpoint) noexcept;
