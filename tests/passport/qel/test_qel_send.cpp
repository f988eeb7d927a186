// Sending one request of a one-stage form over the SOAP peer: the document id of an
// accepted request, the message of a refused one, and the failures of the call (a SOAP
// fault, an HTTP error, a time-out, no connection, an answer too large, an address that
// is not http(s), https with and without the certificate the peer presents).
#include "passport/qel/qel_send.h"
#include "passport/qel/qel_stages.h"
#include "core/process/settings.h"
#include "passport/qel/texts.h"
#include "qel_fill.h"
#include "support/qt_app.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

using qeltest::Fill;
using qeltest::peer;

std::unique_ptr<SoapObject> cardRequest()
{
    auto request = NewQelMessage(u"PU15docRequest");
    qeltest::fillMessage(*request, Fill{});
    return request;
}

QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ESoapError& e) {
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return QString();
}

TEST(QelSend, AnAcceptedRequestGivesTheDocumentId)
{
    peer().script(
        {QJsonObject{{"fields", QJsonObject{{"code", 0}, {"description", ""}, {"docid", qint64(123456789012)}}}}});
    TMyHookObject hook;
    const auto request = cardRequest();
    const QelFormAnswer answer = SendQelForm(peer().root(), *request, hook);
    EXPECT_TRUE(answer.message.isEmpty());
    ASSERT_NE(answer.response, nullptr);
    EXPECT_EQ(answer.response->intValue(u"docid"), 123456789012);
    const QJsonObject record = peer().lastRecord();
    EXPECT_EQ(record.value("path").toString(), "/WAS/QEL/pu15/services");
    EXPECT_EQ(hook.RequestText, record.value("body").toString());
    EXPECT_EQ(hook.ResponseText, record.value("response").toString());
}

// Every one-stage form goes to its own form word: pu13.7 with a point, both PU-30
// messages to pu30.
TEST(QelSend, EachFormGoesToItsFormWord)
{
    for (const QelOneStageForm& form : QelOneStageForms()) {
        SCOPED_TRACE(form.requestClass);
        auto request = NewQelMessage(QLatin1String(form.requestClass));
        qeltest::fillMessage(*request, Fill{2, false, 1});
        TMyHookObject hook;
        const QelFormAnswer answer = SendQelForm(peer().root(), *request, hook);
        EXPECT_TRUE(answer.message.isEmpty());
        const QString word = QelPortOf(QLatin1String(form.portType)).path;
        EXPECT_EQ(peer().lastRecord().value("path").toString(), "/WAS/QEL/" + word + "/services");
        EXPECT_TRUE(peer().lastRecord().value("fields").isObject());
    }
    EXPECT_EQ(QelOneStageForms().size(), 32u);
    EXPECT_EQ(QelPortOf(u"pu13_7").path, "pu13.7");
}

TEST(QelSend, ARefusedRequestGivesTheDescriptionTheCodeAndBothEnvelopes)
{
    peer().script(
        {QJsonObject{{"fields", QJsonObject{{"code", 7}, {"description", "Карточка не принята"}, {"docid", 0}}}}});
    TMyHookObject hook;
    const auto request = cardRequest();
    const QelFormAnswer answer = SendQelForm(peer().root(), *request, hook);
    const QJsonObject record = peer().lastRecord();
    const QString expected = QStringLiteral("Карточка не принята\r\nКод ошибки:7\r\nASQELResponse:\r\n") +
                             record.value("response").toString() + QStringLiteral("\r\nKemZuvoRequest:\r\n") +
                             record.value("body").toString();
    EXPECT_EQ(answer.message, expected);
    EXPECT_TRUE(answer.message.startsWith("Карточка не принята\r\nКод ошибки:7\r\n"));
    EXPECT_EQ(answer.response->intValue(u"code"), 7);
}

// The answer of Port (its response element Response) holding Fields, as a service
// might write it: the elements it leaves out are not there at all.
QJsonObject rawAnswer(const QString& port, const QString& response, const QString& fields)
{
    return QJsonObject{{"raw", "<?xml version='1.0' encoding='UTF-8'?><s:Envelope "
                               "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><t:" +
                                   response + " xmlns:t=\"http://asqel:8888/WAS/QEL/" + port + "\">" + fields +
                                   "</t:" + response + "></s:Body></s:Envelope>"}};
}

// Only code 0 with a document id above 0 is an acceptance: an answer without its code
// (left out, or nil as the peer writes a value it has not got), with code 0 but no
// document id, or one of 0 or below, is a failure in the system's words with both
// texts of the exchange, whatever else it holds.
TEST(QelSend, AnAnswerWithoutItsCodeOrItsDocumentIdIsNoAcceptance)
{
    const QString noCode =
        QStringLiteral("Служба технической документации не сообщила код ответа (code): документ не считается принятым");
    const QString noId = QStringLiteral("Служба технической документации ответила кодом 0, но не сообщила номер "
                                        "документа (docid): документ не считается принятым");
    const QString badId = QStringLiteral("Служба технической документации ответила кодом 0 и номером документа %1, а "
                                         "номер принятого документа больше 0: документ не считается принятым");
    auto fields = [](const QJsonObject& f) { return QJsonObject{{"fields", f}}; };
    auto raw = [](const QString& f) { return rawAnswer("pu15", "PU15docResponse", f); };
    struct Case {
        const char* what;
        QJsonObject answer;
        QString expected;
    };
    const Case cases[] = {
        {"no code", raw("<t:description></t:description><t:docid>41</t:docid>"), noCode},
        {"no document id", raw("<t:code>0</t:code><t:description>принят</t:description>"), noId},
        {"code 0 only", raw("<t:code>0</t:code>"), noId},
        {"an empty response element", raw(""), noCode},
        {"a nil code", fields(QJsonObject{{"description", ""}, {"docid", 41}}), noCode},
        {"code 0 and nothing else", fields(QJsonObject{{"code", 0}}), noId},
        {"nothing", fields(QJsonObject{}), noCode},
        {"document id 0", fields(QJsonObject{{"code", 0}, {"description", ""}, {"docid", 0}}), badId.arg(0)},
        {"a negative document id", fields(QJsonObject{{"code", 0}, {"description", ""}, {"docid", -5}}), badId.arg(-5)},
    };
    const auto request = cardRequest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().script({c.answer});
        TMyHookObject hook;
        const QelFormAnswer answer = SendQelForm(peer().root(), *request, hook);
        const QJsonObject record = peer().lastRecord();
        EXPECT_EQ(record.value("status").toInt(), 200);
        EXPECT_EQ(answer.message, c.expected + QStringLiteral("\r\nASQELResponse:\r\n") +
                                      record.value("response").toString() + QStringLiteral("\r\nKemZuvoRequest:\r\n") +
                                      record.value("body").toString());
    }
    // The same rule for the shared response of a two-stage blank whose port answers in
    // a shape of its own (pu12_6).
    auto stage = NewQelMessage(u"PU12_6doc1Request");
    stage->setText(u"ychastok", "Бологое - Окуловка");
    stage->setText(u"data_osmotra", "15.03.2024");
    SoapObject& row = stage->append(u"table1");
    row.setText(u"t11", "Трещина");
    row.setInt(u"t11a", 5);
    row.setText(u"t12", "01.02.2024");
    TMyHookObject hook;
    peer().script({rawAnswer("pu12_6", "PU12_6St1Response", "<t:code>0</t:code>")});
    EXPECT_TRUE(SendQelStage1(peer().root(), *stage, 5, hook).message.startsWith(noId));
    peer().script({rawAnswer("pu12_6", "PU12_6St1Response", "<t:docid>9</t:docid>")});
    EXPECT_TRUE(SendQelStage1(peer().root(), *stage, 5, hook).message.startsWith(noCode));
}

TEST(QelSend, FailuresOfTheCallAreClearErrors)
{
    const auto request = cardRequest();
    const QString url = peer().root() + "/WAS/QEL/pu15/services";
    struct Case {
        const char* what;
        QJsonObject answer;
        QString expected;
    };
    const Case cases[] = {
        {"fault", QJsonObject{{"fault", "Server"}, {"text", "База документов недоступна"}},
         "Веб-служба " + url + " отклонила запрос (soap11env:Server): База документов недоступна"},
        {"HTTP 500", QJsonObject{{"status", 500}, {"body", "<html>Internal Server Error</html>"}},
         "Веб-служба " + url + " ответила ошибкой HTTP 500 Peer"},
        {"HTTP 404", QJsonObject{{"status", 404}, {"body", "not here"}},
         "Веб-служба " + url + " ответила ошибкой HTTP 404 Peer"},
        {"no envelope", QJsonObject{{"raw", "<html>портал</html>"}},
         "Ответ веб-службы " + url + " не разобран: Envelope/Body"},
        {"broken XML", QJsonObject{{"raw", "<a><b></a>"}}, "Ответ веб-службы " + url + " не разобран: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().script({c.answer});
        TMyHookObject hook;
        const QString error = errorOf([&] { SendQelForm(peer().root(), *request, hook); });
        EXPECT_TRUE(error.startsWith(c.expected)) << error.toStdString();
        // The hook keeps the answer for the message that quotes it.
        EXPECT_EQ(hook.ResponseText, peer().lastRecord().value("response").toString());
    }
}

TEST(QelSend, ATimeOutEndsTheCall)
{
    SoapClientOptions options;
    options.timeoutSeconds = 1;
    TMyHookObject hook(options);
    peer().script({QJsonObject{{"delay", 4}, {"fields", QJsonObject{{"code", 0}, {"description", ""}, {"docid", 1}}}}});
    const auto request = cardRequest();
    const QString error = errorOf([&] { SendQelForm(peer().root(), *request, hook); });
    EXPECT_EQ(error, "Веб-служба " + peer().root() + "/WAS/QEL/pu15/services не ответила за 1 с");
    EXPECT_TRUE(hook.ResponseText.isEmpty());
}

TEST(QelSend, AnAnswerLargerThanTheLimitIsRefused)
{
    SoapClientOptions options;
    options.maxResponseBytes = 4096;
    TMyHookObject hook(options);
    peer().script({QJsonObject{{"raw", QString(20000, QLatin1Char('x'))}}});
    const auto request = cardRequest();
    const QString error = errorOf([&] { SendQelForm(peer().root(), *request, hook); });
    EXPECT_EQ(error,
              "Ответ веб-службы " + peer().root() + "/WAS/QEL/pu15/services больше допустимого размера (4096 байт)");
}

TEST(QelSend, NoConnectionAndForeignAddressesAreClearErrors)
{
    // A port nobody listens on: taken and released.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const auto request = cardRequest();
    TMyHookObject hook;
    EXPECT_TRUE(errorOf([&] {
                    SendQelForm(closed, *request, hook);
                }).startsWith("Нет связи с веб-службой " + closed + "/WAS/QEL/pu15/services: "));

    for (const QString& base : {QStringLiteral("ftp://127.0.0.1:21"), QStringLiteral("file:///etc"),
                                QStringLiteral("127.0.0.1:8080"), QString()}) {
        SCOPED_TRACE(base.toStdString());
        const QString error = errorOf([&] { SendQelForm(base, *request, hook); });
        EXPECT_TRUE(error.startsWith("Адрес веб-службы \"") && error.contains("/WAS/QEL/pu15/services") &&
                    error.endsWith("\" не поддерживается: нужен адрес http:// или https://"))
            << error.toStdString();
    }
}

// An address that carries a user name and password: no message quotes them, whether
// the service answers with a fault, cannot be reached or is no http(s) service.
TEST(QelSend, CredentialsOfTheAddressAreInNoMessage)
{
    const auto request = cardRequest();
    const QString root = peer().root();
    const QString withCredentials =
        QString(root).replace(QStringLiteral("://"), QStringLiteral("://quser:qsecret-71@"));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const struct {
        QString base;
        QString shown;
        QString start;
    } cases[] = {
        {withCredentials, root, QStringLiteral("Веб-служба ")},
        {QString(closed).replace(QStringLiteral("://"), QStringLiteral("://quser:qsecret-71@")), closed,
         QStringLiteral("Нет связи с веб-службой ")},
        {QStringLiteral("ftp://quser:qsecret-71@127.0.0.1:21"), QStringLiteral("ftp://127.0.0.1:21"),
         QStringLiteral("Адрес веб-службы \"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        if (c.base == withCredentials)
            peer().script({QJsonObject{{"fault", "Server"}, {"text", "Отказ"}}});
        TMyHookObject hook;
        const QString error = errorOf([&] { SendQelForm(c.base, *request, hook); });
        EXPECT_TRUE(error.startsWith(c.start + c.shown + QStringLiteral("/WAS/QEL/pu15/services")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("qsecret-71")) || error.contains(QLatin1String("quser")))
            << error.toStdString();
    }
}

// The peer behind TLS with a certificate of its own: trusted through [QEL]
// CaCertificates the call goes through; without it the client refuses the peer.
TEST(QelSend, HttpsWorksWithTheTrustedCertificate)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("peer.pem");
    const QString key = dir.filePath("peer.key");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().data();
    zuvo_test::SpynePeer tls(QStringLiteral("tests/passport/qel/qel_services.py"),
                             {QString::fromLatin1(kQelNamespaceRoot)}, cert, key);
    const auto request = cardRequest();

    TMyHookObject untrusted;
    const QString error = errorOf([&] { SendQelForm(tls.root("https"), *request, untrusted); });
    EXPECT_TRUE(error.startsWith("Нет связи с веб-службой " + tls.root("https"))) << error.toStdString();
    EXPECT_TRUE(tls.records().isEmpty());

    SoapClientOptions options;
    options.caCertificatesFile = cert;
    TMyHookObject trusted(options);
    tls.script({QJsonObject{{"fields", QJsonObject{{"code", 0}, {"description", ""}, {"docid", 31}}}}});
    const QelFormAnswer answer = SendQelForm(tls.root("https"), *request, trusted);
    EXPECT_EQ(answer.response->intValue(u"docid"), 31);
    EXPECT_TRUE(tls.lastRecord().value("fields").isObject());

    SoapClientOptions missing;
    missing.caCertificatesFile = dir.filePath("none.pem");
    TMyHookObject broken(missing);
    EXPECT_EQ(errorOf([&] { SendQelForm(tls.root("https"), *request, broken); }),
              "Не удалось прочитать сертификаты удостоверяющих центров из файла \"" + missing.caCertificatesFile +
                  "\"");
}

TEST(QelSend, ARequestOfNoOneStageFormIsRefusedWithoutACall)
{
    peer().clear();
    TMyHookObject hook;
    for (const char* name : {"PU12_3doc1Request", "PU12_6St1Request", "PU13_8doc2Request"}) {
        auto request = NewQelMessage(QLatin1String(name));
        try {
            SendQelForm(peer().root(), *request, hook);
            ADD_FAILURE() << name;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Невозможно сформировать запрос для ") + name);
        }
    }
    EXPECT_TRUE(peer().records().isEmpty());
}

// The caller blocks without running an event loop: what is queued for its thread waits
// until the call is over; a thread without any event loop sends as well.
TEST(QelSend, SendingRunsNoEventLoopInTheCallingThread)
{
    TMyHookObject hook;
    const auto request = cardRequest();
    peer().script(
        {QJsonObject{{"delay", 0.3}, {"fields", QJsonObject{{"code", 0}, {"description", ""}, {"docid", 5}}}}});
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    SendQelForm(peer().root(), *request, hook);
    EXPECT_FALSE(fired);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);

    qint64 docid = 0;
    std::thread worker([&] {
        TMyHookObject own;
        docid = SendQelForm(peer().root(), *request, own).response->intValue(u"docid");
    });
    worker.join();
    EXPECT_EQ(docid, 1);  // the peer's default answer
}

TEST(QelSend, TheServiceRootComesFromThePreferenceOrTheSettings)
{
    EXPECT_EQ(QelServiceRoot(" https://qel.example:9608 ", "http://configured"), "https://qel.example:9608");
    EXPECT_EQ(QelServiceRoot("", "http://configured:9608"), "http://configured:9608");
    try {
        QelServiceRoot(" ", "");
        ADD_FAILURE() << "no error";
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), textOf(QelText::NoServiceAddress));
    }

    QTemporaryDir dir;
    QFile ini(dir.filePath("kem3.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[QEL]\nServiceUrl=http://qel-test:9608\nCaCertificates=/etc/qel.pem\n"
              "[Limits]\nQelTimeout=15\nQelMaxResponseSize=100000\n");
    ini.close();
    const Kem3Settings settings(ini.fileName());
    EXPECT_EQ(settings.qelServiceUrl(), "http://qel-test:9608");
    const SoapClientOptions options = QelClientOptions(settings);
    EXPECT_EQ(options.timeoutSeconds, 15);
    EXPECT_EQ(options.maxResponseBytes, 100000);
    EXPECT_EQ(options.caCertificatesFile, "/etc/qel.pem");
    const QelPort& pu16a = QelPortOf(u"pu16a");
    EXPECT_EQ(QelDefaultAddress(QelPortOf(u"pu15"), settings.qelServiceUrl(), "http://prod:8888"),
              "http://qel-test:9608/WAS/QEL/pu15/services");
    EXPECT_EQ(QelDefaultAddress(pu16a, settings.qelServiceUrl(), "http://prod:8888"),
              "http://prod:8888/WAS/QEL/pu16a/services");
    EXPECT_THROW(QelDefaultAddress(pu16a, settings.qelServiceUrl(), settings.qelProductionUrl()), EQelError);
}

}  // namespace
