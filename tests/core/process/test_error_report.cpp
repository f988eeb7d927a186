// Error reports: the texts byte for byte, and the lines the message service receives.
#include "core/process/debug_log.h"
#include "core/process/error_report.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "support/fake_line_service.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using zuvo_test::FakeLineService;

namespace {

// The reports show these values in this order as the version, the IP address and the machine name;
// the user's values below appear as full name, login, address and machine.
const ServerIdentity kServer{QStringLiteral("3,451"), QStringLiteral("10.0.0.5"), QStringLiteral("zuvo-srv")};
const ErrorReportUser kUser{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ivanov"),
                            QStringLiteral("10.1.2.3"), QStringLiteral("WS-7")};

// Only the port and the read timeout are set. The host keeps the default of the struct, which
// therefore has to lead to the fake service.
MessageServiceEndpoint endpointOf(quint16 port, int readTimeoutMs = 10000)
{
    MessageServiceEndpoint e;
    e.port = port;
    e.readTimeoutMs = readTimeoutMs;
    return e;
}

// The report expected for kUser in several tests, kept as UTF-8 bytes and decoded with fromUtf8
// where it is compared. The line that goes to the service is spelled out separately in its own
// test.
const char* const kClientReport = "Ошибка клиента\r\n"
                                  "-------------------------\r\n"
                                  "Пользователь: Иванов Иван Иванович (ivanov)\r\n\r\n"
                                  "Машина: 10.1.2.3 (WS-7)\r\n\r\n"
                                  "Ошибка: Нет связи\r\n\r\n"
                                  "Метод: TMainForm.Connect\r\n\r\n";

}  // namespace

TEST(SessionErrors, ServerReportGoesToTheLastErrorAndTheLog)
{
    SessionErrors errors;
    // An earlier text is set first to show that the report replaces it and is not appended to it.
    errors.setLastError(QStringLiteral("old"));
    QStringList logged;
    const Exception e(QStringLiteral("Таблица не найдена"));
    // The log is handed in as a callback, so the test can collect the entries without touching the
    // server's log file.
    errors.reportServerError(kServer, kUser, &e, QStringLiteral("QueryExecute"), QStringLiteral("SELECT * FROM X"),
                             [&](const QString& t) { logged << t; });
    const QString expected = QStringLiteral("Ошибка сервера приложений (Версия 3,451, IP 10.0.0.5)\r\n"
                                            "--------------------------------------\r\n"
                                            "Пользователь: Иванов Иван Иванович (ivanov)\r\n\r\n"
                                            "Машина: 10.1.2.3 (WS-7)\r\n\r\n"
                                            "Ошибка: Таблица не найдена\r\n\r\n"
                                            "Метод: QueryExecute\r\n\r\n"
                                            "Последний запрос:\r\n"
                                            "SELECT * FROM X\r\n");
    EXPECT_EQ(errors.lastErrorText(), expected);
    // The callback runs exactly once and gets the same text that is kept as the last error.
    EXPECT_EQ(logged, QStringList{expected});

    // Without an exception the report only clears the last error.
    logged.clear();
    // A null exception means there is nothing to report: the text from the call above is wiped and
    // the callback is not run.
    errors.reportServerError(kServer, kUser, nullptr, QStringLiteral("X"), QString(),
                             [&](const QString& t) { logged << t; });
    EXPECT_EQ(errors.lastErrorText(), QString());
    EXPECT_TRUE(logged.isEmpty());

    // A standard exception's text is taken too; a failing log costs nothing.
    const std::runtime_error plain("boom");
    // The callback throws here. That exception must not reach the caller, who is already dealing
    // with an error, and the report must still be kept as the last error.
    EXPECT_NO_THROW(errors.reportServerError(kServer, kUser, &plain, QStringLiteral("M"), QString(),
                                             [](const QString&) { throw std::runtime_error("log down"); }));
    EXPECT_TRUE(errors.lastErrorText().contains(QStringLiteral("Ошибка: boom\r\n")));
}

TEST(SessionErrors, LastErrorAndAdditionalInfoTexts)
{
    SessionErrors errors;
    struct Case {
        const char* set;
        const char* get;
    } cases[] = {
        {"a", "a\r\n"}, {"a\r\nb", "a\r\nb\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"a\r\rb", "a\r\n\r\nb\r\n"}, {"", ""}};
    // CRLF, a lone CR and a lone LF each end a line, and every line comes back with CRLF. So
    // "a\r\rb" holds an empty line in the middle, while the line end closing "a\nb\n" adds no
    // extra line. An empty text stays empty.
    for (const Case& c : cases) {
        errors.setLastError(QString::fromUtf8(c.set));
        EXPECT_EQ(errors.lastErrorText(), QString::fromUtf8(c.get)) << c.set;
    }
    errors.setAdditionalErrorInfo(QStringLiteral("нет данных\r\n"));
    EXPECT_EQ(errors.additionalErrorInfo(), QStringLiteral("нет данных\r\n"));
}

TEST(SessionErrors, ClientReportReachesTheMessageServiceAsOneLine)
{
    FakeLineService service;
    SessionErrors errors;
    const QString text = errors.registerClientError(kUser, QStringLiteral("Нет связи"),
                                                    QStringLiteral("TMainForm.Connect"), endpointOf(service.port()));
    EXPECT_EQ(text, QString::fromUtf8(kClientReport));
    EXPECT_EQ(errors.lastErrorText(), text);
    // Each CRLF of the report becomes one tab, so an empty line shows up as two tabs in a row. The
    // only real line end is the one that closes the command.
    EXPECT_EQ(service.received(),
              QStringLiteral("ERROR_INFO: Ошибка клиента\t-------------------------\t"
                             "Пользователь: Иванов Иван Иванович (ivanov)\t\tМашина: 10.1.2.3 (WS-7)\t\t"
                             "Ошибка: Нет связи\t\tМетод: TMainForm.Connect\t\t\r\n")
                  .toUtf8());
}

TEST(SessionErrors, LineEndsInsideAClientTextNeverStartAnotherCommand)
{
    FakeLineService service;
    SessionErrors errors;
    // The service takes its input line by line, so a line end let through from the client's text
    // would make SRV_TERMINATE a command of its own. Both the message and the method name carry
    // line ends here, in all three forms.
    const QString text = errors.registerClientError(kUser, QStringLiteral("первая\nвторая\rтретья"),
                                                    QStringLiteral("M\r\nSRV_TERMINATE"), endpointOf(service.port()));
    // Only the line sent is flattened; the report returned to the caller keeps the client's line
    // ends as they came.
    EXPECT_TRUE(text.contains(QStringLiteral("Ошибка: первая\nвторая\rтретья\r\n")));
    ASSERT_EQ(service.lines().size(), 1);
    EXPECT_TRUE(service.lines()[0].contains(QStringLiteral("первая\tвторая\tтретья").toUtf8()));
    EXPECT_TRUE(service.lines()[0].contains("M\tSRV_TERMINATE"));
    // One LF and one CR in everything received: the pair that closes the single command.
    EXPECT_EQ(service.received().count('\n'), 1);
    EXPECT_EQ(service.received().count('\r'), 1);
}

TEST(SessionErrors, EmptyClientMessageSendsNothing)
{
    FakeLineService service;
    SessionErrors errors;
    errors.setLastError(QStringLiteral("old"));
    // An empty message still clears the last error, but no connection is opened at all, not merely
    // an empty line sent.
    EXPECT_EQ(errors.registerClientError(kUser, QString(), QStringLiteral("M"), endpointOf(service.port())), QString());
    EXPECT_EQ(errors.lastErrorText(), QString());
    EXPECT_EQ(service.connections(), 0);
}

TEST(SessionErrors, FailedSendingIsNotedInTheReport)
{
    SessionErrors errors;
    // Nothing listens on this port, so connecting fails at once. The caller gets the whole report
    // with the reason added after an empty line, not an exception.
    const QString refused = errors.registerClientError(
        kUser, QStringLiteral("Нет связи"), QStringLiteral("TMainForm.Connect"), endpointOf(zuvo_test::closedPort()));
    EXPECT_TRUE(refused.startsWith(QString::fromUtf8(kClientReport)));
    EXPECT_EQ(refused, QString::fromUtf8(kClientReport) +
                           QStringLiteral("\r\nОшибка отправки сообщения: Connection refused\r\n"));

    // This service takes the line but answers with nothing, so sending works and the wait for the
    // reply runs out. The 200 ms limit keeps the test short; the default would hold it for 10
    // seconds.
    FakeLineService silent([](const QByteArray&) { return QByteArray(); });
    const QString timedOut = errors.registerClientError(
        kUser, QStringLiteral("Нет связи"), QStringLiteral("TMainForm.Connect"), endpointOf(silent.port(), 200));
    EXPECT_EQ(timedOut,
              QString::fromUtf8(kClientReport) + QStringLiteral("\r\nОшибка отправки сообщения: Read timed out.\r\n"));
    // The line did arrive once: a missing answer is noted as a failure but does not cause a second
    // attempt.
    EXPECT_EQ(silent.lines().size(), 1);
}

TEST(WindowReports, ServerReportIsSentAndLogged)
{
    QTemporaryDir dir;
    const QString logPath = dir.path() + QStringLiteral("/log.txt");
    const DebugLogSettings before = ServerDebugLog().settings();
    // The report goes to the log shared by the process, so that log is pointed at a temporary file
    // and restored at the end, as is the clock.
    ServerDebugLog().setSettings({QStringLiteral("Да"), logPath, 1000});
    Clock::setFixed(EncodeDateTime(2024, 3, 5, 23, 59, 58, 0));

    FakeLineService service;
    const Exception e(QStringLiteral("Нет доступа к реестру"));
    const QString text = SendServerErrorReport(kServer, &e, QStringLiteral("TServerForm.FormCreate"),
                                               QStringLiteral("-"), endpointOf(service.port()));
    // No client is involved, so the server itself stands as the user, and the machine line is
    // filled from the IP address and name in kServer.
    const QString expected = QStringLiteral("Ошибка сервера приложений (Версия 3,451, IP 10.0.0.5)\r\n"
                                            "--------------------------------------\r\n"
                                            "Пользователь: сервер приложений ЗУВО\r\n\r\n"
                                            "Машина: 10.0.0.5 (zuvo-srv)\r\n\r\n"
                                            "Ошибка: Нет доступа к реестру\r\n\r\n"
                                            "Метод: TServerForm.FormCreate\r\n\r\n"
                                            "Последний запрос / сообщение:\r\n"
                                            "-\r\n");
    EXPECT_EQ(text, expected);
    // MessageServiceLine gives the command without its line end, which is added here to match the
    // raw bytes received.
    EXPECT_EQ(service.received(), (MessageServiceLine(expected) + QStringLiteral("\r\n")).toUtf8());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The entry is written in mode 0, with the time in front. The report already ends in CRLF and
    // the log adds its own, so an empty line follows it in the file.
    EXPECT_EQ(log.readAll(), (QStringLiteral("23:59:58 ") + expected + QStringLiteral("\r\n")).toUtf8());

    // Without an exception the "Ошибка:" line is left out.
    const QString noError = SendServerErrorReport(kServer, nullptr, QStringLiteral("M"), QStringLiteral("x"),
                                                  endpointOf(zuvo_test::closedPort()));
    // The colon matters: the heading and the note about failed sending also begin with "Ошибка",
    // but neither has a colon right after that word.
    EXPECT_FALSE(noError.contains(QStringLiteral("Ошибка: ")));
    // Unlike reportServerError, a null exception does not stop this report: it is still built, and
    // the refused connection shows that sending was tried.
    EXPECT_TRUE(noError.endsWith(QStringLiteral("x\r\n\r\nОшибка отправки сообщения: Connection refused\r\n")));

    Clock::reset();
    ServerDebugLog().setSettings(before);
}

TEST(WindowReports, ApplicationExceptionIsSentButNotLogged)
{
    QTemporaryDir dir;
    const QString logPath = dir.path() + QStringLiteral("/log.txt");
    const DebugLogSettings before = ServerDebugLog().settings();
    // The log is switched on for this test; with it off, a missing file would prove nothing about
    // whether the report is logged.
    ServerDebugLog().setSettings({QStringLiteral("Да"), logPath, 1000});

    FakeLineService service;
    const QString text =
        ApplicationEventsException(kServer, Exception(QStringLiteral("Сбой")), endpointOf(service.port()));
    // This report is shorter than the others: a heading, a rule of 46 hyphens and the error, with
    // no user, machine, method or query.
    EXPECT_EQ(text, QStringLiteral("Ошибка приложения (Версия 3,451, IP 10.0.0.5)\r\n") +
                        QString(46, QLatin1Char('-')) + QStringLiteral("\r\nОшибка: Сбой\r\n\r\n"));
    EXPECT_EQ(service.lines(), QList<QByteArray>{MessageServiceLine(text).toUtf8()});
    EXPECT_FALSE(QFile::exists(logPath));
    // A failed connection must not throw out of the handler, which is itself called for an
    // exception.
    EXPECT_NO_THROW(
        ApplicationEventsException(kServer, Exception(QStringLiteral("Сбой")), endpointOf(zuvo_test::closedPort())));
    ServerDebugLog().setSettings(before);
}

TEST(WindowReports, MessageServiceHostComesFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/kem3.ini");
    // The file does not exist yet, so the address of the local machine is the fallback.
    EXPECT_EQ(MessageServiceHost(ini), QStringLiteral("127.0.0.1"));
    // The temporary IniFile is gone when this statement ends, before the host is asked for again.
    // The second call must read the file anew and not repeat its first answer.
    IniFile(ini).writeString(QStringLiteral("Connection"), QStringLiteral("Messages"), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(MessageServiceHost(ini), QStringLiteral("10.9.8.7"));
}
