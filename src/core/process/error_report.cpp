/*
 * Builds failure reports as string lists, joins them with CRLF and passes them to a log or,
 * flattened to one command line, over TCP to the message service. The session's two reports both
 * rebuild lastError_, so each replaces the one before, while the two free functions work on a
 * local list. A delivery failure comes back as text instead of an exception, and where it is noted
 * it joins the report only after the sending. The report builders catch whatever is thrown while
 * they work, since they run when something has already failed.
 */
#include "core/process/error_report.h"

#include "core/process/debug_log.h"
#include "core/process/settings.h"
#include "core/texts.h"
#include "platform/db/client_errors.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/net/tcp_command_client.h"

#include <QHostInfo>

namespace {

const QString kCrlf = QStringLiteral("\r\n");

QString dashes(int n)
{
    return QString(n, QLatin1Char('-'));
}

// Sends and, on failure, adds the failure line to the report.
void sendAndNote(QStringList& lines, const MessageServiceEndpoint& endpoint)
{
    // The text is joined before the failure line is added, so that line reaches only the caller's
    // list and not the service.
    const QString failure = SendToMessageService(StringListText(lines), endpoint);
    if (!failure.isEmpty())
        lines << textOf(CoreText::ReportSendFailed) + failure;
}

}  // namespace

ServerIdentity ServerIdentity::local()
{
    return {serverVersionText(), ownIPv4Address(), QHostInfo::localHostName()};
}

QString MessageServiceHost(const QString& settingsFileName)
{
    try {
        return IniFile(settingsFileName)
            .readString(QStringLiteral("Connection"), QStringLiteral("Messages"), QStringLiteral("127.0.0.1"));
    } catch (const std::exception&) {
        return QStringLiteral("127.0.0.1");
    }
}

QString MessageServiceLine(const QString& reportText)
{
    QString body = reportText;
    // CRLF has to go first: "a\r\nb" then becomes "a", one TAB, "b", whereas replacing the lone
    // characters first would give two TABs.
    body.replace(kCrlf, QStringLiteral("\t"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    body.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    return QStringLiteral("ERROR_INFO: ") + body;
}

QString SendToMessageService(const QString& reportText, const MessageServiceEndpoint& endpoint)
{
    try {
        TcpCommandClient client;
        client.connectTo(endpoint.host, endpoint.port, endpoint.connectTimeoutMs);
        client.setReadTimeout(endpoint.readTimeoutMs);
        client.sendCommand(MessageServiceLine(reportText));  // any reply code will do
        client.disconnect();
        return {};
    } catch (const std::exception& e) {
        const QString message = ExceptionMessage(e);
        // An empty result means success to the callers, so an exception without a message needs a
        // substitute text.
        return message.isEmpty() ? QStringLiteral("Unknown error.") : message;
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

QString StringListText(const QStringList& lines)
{
    QString text;
    // Each line gets its CRLF, the last one too; an empty list gives an empty text. An item that
    // itself ends in CRLF therefore leaves a blank line after it, which the reports use to space
    // their sections.
    for (const QString& line : lines)
        text += line + kCrlf;
    return text;
}

QStringList StringListFromText(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            // Skips the LF of a CRLF pair so that it counts as one line end: "a\r\n\r\nb" gives
            // "a", "" and "b", not extra empty lines.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    // Only text after the last line end is left here; "a\r\n" gives just "a".
    if (!current.isEmpty())
        lines << current;
    return lines;
}

QString ExceptionMessage(const std::exception& e)
{
    return LogErrorText(e);
}

void SessionErrors::reportServerError(const ServerIdentity& server, const ErrorReportUser& user,
                                      const std::exception* e, const QString& method, const QString& extra,
                                      const ErrorLogFn& log) noexcept
{
    try {
        // Cleared before the null check, so a call without an exception still drops the previous
        // report.
        lastError_.clear();
        if (e == nullptr)
            return;
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside a user's
        // name or login is not replaced in turn.
        lastError_ << textOf(CoreText::ReportServerError).arg(server.versionText, server.ip) << dashes(38)
                   << textOf(CoreText::ReportUser).arg(user.fullName, user.login) + kCrlf
                   << textOf(CoreText::ReportMachine).arg(user.clientIp, user.clientHost) + kCrlf
                   << textOf(CoreText::ReportError) + ExceptionMessage(*e) + kCrlf
                   << textOf(CoreText::ReportMethod) + method + kCrlf << textOf(CoreText::ReportLastQuery) << extra;
        if (log)
            log(StringListText(lastError_));
    } catch (...) {
        // A report must never add a failure of its own.
    }
}

QString SessionErrors::registerClientError(const ErrorReportUser& user, const QString& msg, const QString& method,
                                           const MessageServiceEndpoint& endpoint) noexcept
{
    try {
        lastError_.clear();
        if (msg.isEmpty())
            return {};
        lastError_ << textOf(CoreText::ReportClientError) << dashes(25)
                   << textOf(CoreText::ReportUser).arg(user.fullName, user.login) + kCrlf
                   << textOf(CoreText::ReportMachine).arg(user.clientIp, user.clientHost) + kCrlf
                   << textOf(CoreText::ReportError) + msg + kCrlf << textOf(CoreText::ReportMethod) + method + kCrlf;
        sendAndNote(lastError_, endpoint);
        return StringListText(lastError_);
    } catch (...) {
        // Returns as much of the report as was built before the exception.
        return StringListText(lastError_);
    }
}

QString SendServerErrorReport(const ServerIdentity& server, const std::exception* e, const QString& method,
                              const QString& extra, MessageServiceEndpoint endpoint) noexcept
{
    try {
        // The endpoint is taken by value, so this overrides the caller's connect time-out for this
        // report only.
        endpoint.connectTimeoutMs = 10000;
        QStringList lines;
        lines << textOf(CoreText::ReportServerError).arg(server.versionText, server.ip) << dashes(38)
              << textOf(CoreText::ReportServerUser) + kCrlf
              << textOf(CoreText::ReportMachine).arg(server.ip, server.hostName) + kCrlf;
        if (e != nullptr)
            lines << textOf(CoreText::ReportError) + ExceptionMessage(*e) + kCrlf;
        lines << textOf(CoreText::ReportMethod) + method + kCrlf << textOf(CoreText::ReportLastQueryOrMessage) << extra;
        // Sending comes before the joining below, so a failure line also appears in the logged and
        // returned text.
        sendAndNote(lines, endpoint);
        const QString text = StringListText(lines);
        WriteDebugLog(text, 0);
        return text;
    } catch (...) {
        return {};
    }
}

QString ApplicationEventsException(const ServerIdentity& server, const std::exception& e,
                                   MessageServiceEndpoint endpoint) noexcept
{
    try {
        endpoint.connectTimeoutMs = 10000;
        QStringList lines;
        lines << textOf(CoreText::ReportApplicationError).arg(server.versionText, server.ip) << dashes(46)
              << textOf(CoreText::ReportError) + ExceptionMessage(e) + kCrlf;
        const QString text = StringListText(lines);
        SendToMessageService(text, endpoint);
        return text;
    } catch (...) {
        return {};
    }
}
