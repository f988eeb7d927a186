// Commands to the update service, checked byte for byte at a fake service.
#include "core/process/update_service.h"
#include "support/fake_line_service.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

using zuvo_test::FakeLineService;

namespace {

// Points the client at a fake service on this computer. The connect time-out keeps the default of
// the structure; only the read time-out can be chosen, so that a test of silence need not wait
// five seconds.
UpdateServiceEndpoint endpointOf(quint16 port, int readTimeoutMs = 5000)
{
    UpdateServiceEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = port;
    e.readTimeoutMs = readTimeoutMs;
    return e;
}

// Four filled rows, in order: address, period, Grivon server, AGO1 server. They produce five
// lines, since the units line is added without a row of its own.
UpdateServiceSettings typical()
{
    return {QStringLiteral("ftp://zuvo@updates.example/zuvo/"), QStringLiteral("30"), QStringLiteral("10.0.0.2"),
            QStringLiteral("10.0.0.3")};
}

}  // namespace

TEST(UpdateServiceCommands, LinesFollowTheRowsAsTheyAre)
{
    struct Case {
        UpdateServiceSettings rows;
        QStringList lines;
    };
    // The period is parsed and printed again, which is why "007" goes out as 7, while the address
    // is copied as it stands. 99999999999 exceeds the 32-bit maximum of 2147483647 and drops its
    // line; the units line remains.
    const Case cases[] = {
        {typical(),
         {QStringLiteral("UPD_SET_FTP\tftp://zuvo@updates.example/zuvo/"), QStringLiteral("UPD_SET_PERIOD\t30"),
          QStringLiteral("UPD_SET_PUNITS\t0"), QStringLiteral("SRV_SET_GRIVON\t10.0.0.2"),
          QStringLiteral("SRV_SET_AGO1\t10.0.0.3")}},
        // Blank rows send nothing; the period is not an integer; the units always go.
        {{QStringLiteral("   "), QStringLiteral("abc"), QStringLiteral(" "), QString()},
         {QStringLiteral("UPD_SET_PUNITS\t0")}},
        // The address is sent untrimmed; a negative period unchanged; blanks removed
        // from the server addresses.
        {{QStringLiteral(" ftp://h/ "), QStringLiteral("-5"), QStringLiteral("  10.0.0.2  "),
          QStringLiteral("10. 0.0.3")},
         {QStringLiteral("UPD_SET_FTP\t ftp://h/ "), QStringLiteral("UPD_SET_PERIOD\t-5"),
          QStringLiteral("UPD_SET_PUNITS\t0"), QStringLiteral("SRV_SET_GRIVON\t10.0.0.2"),
          QStringLiteral("SRV_SET_AGO1\t10.0.0.3")}},
        // A period with blanks, a sign other than "-" or beyond 32 bits is not an integer.
        {{QString(), QStringLiteral(" 30"), QString(), QString()}, {QStringLiteral("UPD_SET_PUNITS\t0")}},
        {{QString(), QStringLiteral("+30"), QString(), QString()}, {QStringLiteral("UPD_SET_PUNITS\t0")}},
        {{QString(), QStringLiteral("99999999999"), QString(), QString()}, {QStringLiteral("UPD_SET_PUNITS\t0")}},
        {{QString(), QStringLiteral("007"), QString(), QString()},
         {QStringLiteral("UPD_SET_PERIOD\t7"), QStringLiteral("UPD_SET_PUNITS\t0")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateServiceCommands(c.rows), c.lines) << c.rows.serverUpdatePeriod.toStdString();
}

TEST(UpdateService, AcceptingServiceReceivesEveryLineExactly)
{
    FakeLineService service;
    // The result is the number of lines the service accepted, here all five.
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(service.port())), 5);
    EXPECT_EQ(service.received(), QByteArray("UPD_SET_FTP\tftp://zuvo@updates.example/zuvo/\r\n"
                                             "UPD_SET_PERIOD\t30\r\n"
                                             "UPD_SET_PUNITS\t0\r\n"
                                             "SRV_SET_GRIVON\t10.0.0.2\r\n"
                                             "SRV_SET_AGO1\t10.0.0.3\r\n"));
    // All lines must share one connection; reconnecting for each would give 5.
    EXPECT_EQ(service.connections(), 1);
}

TEST(UpdateService, StopsAtTheFirstReplyOtherThan200)
{
    // Refuses everything, so the count is 0 and nothing may follow the address line.
    FakeLineService refusesFirst([](const QByteArray&) { return QByteArray("500 No\r\n"); });
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(refusesFirst.port())), 0);
    EXPECT_EQ(refusesFirst.lines(), QList<QByteArray>{"UPD_SET_FTP\tftp://zuvo@updates.example/zuvo/"});

    // Accepts the address and refuses the period. The result is 1 because only accepted lines
    // count, yet the service has received 2, as the refused line was sent too.
    FakeLineService refusesPeriod([](const QByteArray& line) {
        return line.startsWith("UPD_SET_PERIOD") ? QByteArray("400 Bad period\r\n") : QByteArray("200 OK\r\n");
    });
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(refusesPeriod.port())), 1);
    EXPECT_EQ(refusesPeriod.lines().size(), 2);

    // A reply of several lines counts by its code.
    FakeLineService multiLine([](const QByteArray&) { return QByteArray("200-first\r\nsecond\r\n200 done\r\n"); });
    // The three-line reply has to be read to its end as one answer. If "second" were left over, it
    // would be taken as the reply to the next command and the count would stop short of 5.
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(multiLine.port())), 5);
}

TEST(UpdateService, SilentServiceAndAbsentServiceCostATimeOutAndNoMore)
{
    // An empty reply means the service stays silent after receiving a line. The 200 ms read
    // time-out keeps the test short.
    FakeLineService silent([](const QByteArray&) { return QByteArray(); });
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(silent.port(), 200)), 0);
    // One line only: after the first time-out the rest are not tried, so the wait does not
    // multiply by five.
    EXPECT_EQ(silent.lines().size(), 1);

    // With nobody listening the call returns 0, the same result as for silence or a refusal of the
    // first line.
    EXPECT_EQ(SendUpdateServiceSettings(typical(), endpointOf(zuvo_test::closedPort())), 0);
}

TEST(UpdateService, DefaultEndpointIsPort19208OfThisComputer)
{
    const UpdateServiceEndpoint e = DefaultUpdateServiceEndpoint();
    EXPECT_EQ(e.port, 19208);
    EXPECT_EQ(e.connectTimeoutMs, 1000);
    EXPECT_EQ(e.readTimeoutMs, 5000);
    // QHostAddress accepts only numeric addresses, so a host name such as "localhost" would be
    // null and fail here.
    EXPECT_FALSE(QHostAddress(e.host).isNull());
}
