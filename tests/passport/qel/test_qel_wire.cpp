// Every message of every port of the documentation service, as the client writes it,
// is accepted by a real SOAP stack that validates it against the service's schema
// (written in tests/passport/qel/qel_services.py from the service's field lists, not
// from our tables) and read back field by field equal to what was filled in; the
// responses of both field orders read back too. Golden envelopes fix the bytes of a
// card, a book blank and a PU-30 message.
#include "passport/qel/qel_send.h"
#include "qel_fill.h"
#include "support/qt_app.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using qeltest::Fill;
using qeltest::peer;

struct PortOperation {
    const QelPort* port;
    const QelOperation* operation;
};

std::vector<PortOperation> everyOperation()
{
    std::vector<PortOperation> out;
    for (const QelPort& p : QelPorts())
        for (const QelOperation& op : p.operations)
            out.push_back({&p, &op});
    return out;
}

class EveryOperation : public ::testing::TestWithParam<PortOperation> { };

TEST_P(EveryOperation, TheServiceValidatesAndReadsBackEveryField)
{
    const auto [port, op] = GetParam();
    for (const bool optionals : {true, false}) {
        SCOPED_TRACE(optionals ? "optional fields assigned" : "optional fields left out");
        SoapObject request(*op->request);
        qeltest::fillMessage(request, Fill{optionals ? 3 : 4, optionals, 2});
        peer().script({QJsonObject{{"fields", QJsonObject{{"code", 0}, {"description", "принят"}, {"docid", 4242}}}}});

        TMyHookObject hook;
        const auto response = CallQelOperation(peer().root(), request, hook);

        const QJsonObject record = peer().lastRecord();
        EXPECT_EQ(record.value("path").toString(), "/WAS/QEL/" + port->path + "/services");
        EXPECT_EQ(record.value("soapaction").toString(), "\"\"");
        EXPECT_EQ(record.value("content_type").toString(), "text/xml; charset=utf-8");
        ASSERT_TRUE(record.value("fields").isObject())
            << "refused: " << record.value("response").toString().toStdString();
        const QJsonObject read = record.value("fields").toObject();
        EXPECT_EQ(read.value("class").toString(), op->request->wireName());
        qeltest::expectSameReading(qeltest::expectedReading(request), read.value("fields"),
                                   op->request->wireName().toStdString());

        ASSERT_NE(response, nullptr);
        EXPECT_EQ(&response->soapClass(), op->response);
        EXPECT_EQ(response->intValue(u"code"), 0);
        EXPECT_EQ(response->intValue(u"docid"), 4242);
        EXPECT_EQ(response->text(u"description"), QStringLiteral("принят"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Qel, EveryOperation, ::testing::ValuesIn(everyOperation()),
    [](const ::testing::TestParamInfo<PortOperation>& info) {
        return (info.param.port->portType + QLatin1Char('_') + info.param.operation->name).toStdString();
    });

TEST(QelWire, EveryPortAndEveryOperationIsServed)
{
    // 42 ports; the two-stage blanks and PU-30 have two operations each.
    EXPECT_EQ(QelPorts().size(), 42u);
    EXPECT_EQ(everyOperation().size(), 42u + 11u + 1u);
}

// The golden file Name; with ZUVO_WRITE_GOLDEN set, Actual is written there first (to
// renew the files after a deliberate change of the wire, then read and checked by hand).
QByteArray golden(const QString& name, const QByteArray& actual)
{
    QFile f(QString::fromLocal8Bit(qgetenv("ZUVO_SOURCE_DIR")) + "/tests/passport/qel/data/" + name);
    if (qEnvironmentVariableIsSet("ZUVO_WRITE_GOLDEN") && f.open(QIODevice::WriteOnly)) {
        f.write(actual + "\n");
        f.close();
    }
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll().trimmed();
}

// A card, a book blank with its optional level fields partly assigned, and PU-30 with
// lists inside list items: the envelope byte for byte, and the same envelope accepted
// by the service.
TEST(QelWire, GoldenEnvelopes)
{
    struct Case {
        const char* request;
        const char* file;
        bool optionals;
    };
    const Case cases[] = {
        {"PU15docRequest", "envelope_pu15.xml", true},
        {"PU12docRequest", "envelope_pu12.xml", false},
        {"PU30Request", "envelope_pu30.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        auto request = NewQelMessage(QLatin1String(c.request));
        qeltest::fillMessage(*request, Fill{1, c.optionals, 1});
        if (!c.optionals) {
            // Two of the fourteen optional levels assigned, one of them zero: only they go.
            request->setDouble(u"reper_a", 0);
            request->setDouble(u"gvv_y", 12.5);
        }
        const QByteArray envelope = soapRequestEnvelope(*request);
        EXPECT_EQ(envelope.trimmed().toStdString(), golden(QLatin1String(c.file), envelope.trimmed()).toStdString());

        TMyHookObject hook;
        CallQelOperation(peer().root(), *request, hook);
        EXPECT_EQ(hook.RequestText.toUtf8(), envelope);
        EXPECT_TRUE(peer().lastRecord().value("fields").isObject());
    }
}

// pu15 answers code, description, docid; pu16 code, docid, description: both read the
// same, also in the other order than declared.
TEST(QelWire, ResponsesReadInEitherFieldOrder)
{
    for (const char* requestClass : {"PU15docRequest", "PU16Request"}) {
        SCOPED_TRACE(requestClass);
        auto request = NewQelMessage(QLatin1String(requestClass));
        qeltest::fillMessage(*request, Fill{});
        peer().script({QJsonObject{{"fields", QJsonObject{{"code", 0}, {"description", "ok"}, {"docid", 77}}}}});
        TMyHookObject hook;
        const auto response = CallQelOperation(peer().root(), *request, hook);
        EXPECT_EQ(response->intValue(u"docid"), 77);
        EXPECT_EQ(response->text(u"description"), "ok");
        const QString body = hook.ResponseText;
        const bool docidFirst = body.indexOf("docid>") < body.indexOf("description>");
        EXPECT_EQ(docidFirst, QByteArray(requestClass) == "PU16Request") << body.toStdString();
    }
    const QelPort& pu15 = QelPortOf(u"pu15");
    const QByteArray reversed =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
        "<r:PU15docResponse xmlns:r=\"x\"><docid>5</docid><description>d</description><code>3</code>"
        "</r:PU15docResponse></e:Body></e:Envelope>";
    const auto response = soapResponseOf(reversed, *pu15.operations.front().response, "pu15");
    EXPECT_EQ(response->intValue(u"code"), 3);
    EXPECT_EQ(response->intValue(u"docid"), 5);
    EXPECT_EQ(response->text(u"description"), "d");
}

// Lists left empty write nothing, whether optional or not; an appended item makes an
// optional list present; a PU-30 update without entries sends DocId alone.
TEST(QelWire, EmptyListsWriteNothing)
{
    auto update = NewQelMessage(u"PU30_1Request");
    update->setInt(u"DocId", 99);
    TMyHookObject hook;
    CallQelOperation(peer().root(), *update, hook);
    qeltest::expectSameReading(QJsonObject{{"DocId", 99}},
                               peer().lastRecord().value("fields").toObject().value("fields"), "PU30_1Request");

    auto entry = NewQelMessage(u"PU30Request");
    qeltest::fillMessage(*entry, Fill{1, true, 0});
    entry->append(u"row").setInt(u"p5int5", 8);  // an entry without its own list row1
    CallQelOperation(peer().root(), *entry, hook);
    const QJsonObject read = peer().lastRecord().value("fields").toObject().value("fields").toObject();
    ASSERT_EQ(read.value("row").toArray().size(), 1);
    const QJsonObject row = read.value("row").toArray().at(0).toObject();
    EXPECT_EQ(row.keys(), (QStringList{"p4date", "p5int5", "p6int2", "p7aint7", "p7str100"}));
    EXPECT_EQ(row.value("p5int5").toInt(), 8);
}

}  // namespace
