// The SOAP message model on classes declared in the test: the wire rules, the values a
// field takes or refuses, the reading of responses and faults, and the cutting of XML
// text that keeps it a document.
#include "platform/net/soap_client.h"
#include "platform/net/xml_cut.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cmath>

namespace {

struct Classes {
    SoapClass item{"item_", "item", "urn:t"};
    SoapClass request{"Req", "Req", "urn:t"};
    SoapClass response{"Resp", "Resp", "urn:t"};

    Classes()
    {
        item.addField({"n", "n", "int3", SoapKind::Int32});
        request.addField({"id", "id", "Int64", SoapKind::Int64});
        request.addField({"val", "val", "float5.2", SoapKind::Double});
        request.addField({"txt", "txt", "string50", SoapKind::Text, true});
        request.addField({"pic", "pic", "hexbinary", SoapKind::HexBinary});
        request.addField({"kol_vo", "kol-vo", "int5", SoapKind::Int32});
        request.addField({"rows", "rows", "item", SoapKind::Object, true, true, &item});
        response.addField({"code", "code", "Integer", SoapKind::Int32});
        response.addField({"description", "description", "WideString", SoapKind::Text});
        response.addField({"docid", "docid", "Int64", SoapKind::Int64});
    }
};

QString body(const SoapObject& o)
{
    const QByteArray e = soapRequestEnvelope(o);
    const int from = e.indexOf("<NS1:");
    const int to = e.indexOf("</SOAP-ENV:Body>");
    return QString::fromUtf8(e.mid(from, to - from));
}

// Local fields stay with the message: never written, never read from an answer, copied
// by clone.
TEST(SoapMessage, LocalFieldsNeverTravel)
{
    SoapClass withKey{"Keyed", "Keyed", "urn:t"};
    withKey.addField({"id", "id", "Int64", SoapKind::Int64});
    withKey.addField({"SourceTable", "SourceTable", "WideString", SoapKind::Text, false, false, nullptr, true});
    withKey.addField({"PkValues", "PkValues", "Variant", SoapKind::Value, false, false, nullptr, true});
    SoapObject o(withKey);
    o.setInt(u"id", 5);
    o.setText(u"SourceTable", "IPI0.I_OXR");
    o.setValue(u"PkValues", Variant::arrayOf({Variant(3), Variant(12)}));
    EXPECT_EQ(body(o), "<NS1:Keyed xmlns:NS1=\"urn:t\"><id>5</id></NS1:Keyed>");
    const auto copy = o.clone();
    EXPECT_EQ(copy->text(u"SourceTable"), "IPI0.I_OXR");
    EXPECT_EQ(copy->value(u"PkValues").at(1).toInt(), 12);
    EXPECT_THROW(o.setValue(u"id", Variant(1)), ESoapError);
    EXPECT_THROW(o.setText(u"PkValues", "x"), ESoapError);
    const auto read = soapResponseOf("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
                                     "<Keyed><id>7</id><SourceTable>IPI0.I_ZUVO</SourceTable></Keyed></e:Body>"
                                     "</e:Envelope>",
                                     withKey, "urn:x");
    EXPECT_EQ(read->intValue(u"id"), 7);
    EXPECT_FALSE(read->isPresent(u"SourceTable")) << "an answer cannot set a local field";
    EXPECT_TRUE(read->text(u"SourceTable").isEmpty());
}

TEST(SoapMessage, WireRules)
{
    Classes c;
    SoapObject o(c.request);
    EXPECT_EQ(body(o), "<NS1:Req xmlns:NS1=\"urn:t\"><id>0</id><val>0</val><pic></pic><kol-vo>0</kol-vo></NS1:Req>");
    o.setInt(u"id", 9007199254740993);
    o.setInt(u"val", 3);  // a whole number fills a floating field
    o.setText(u"txt", QString());
    o.setBytes(u"pic", QByteArray::fromHex("00ff0a"));
    o.setInt(u"kol-vo", -5);
    o.append(u"rows").setInt(u"n", 1);
    o.append(u"rows").setInt(u"n", 2);
    EXPECT_EQ(body(o), "<NS1:Req xmlns:NS1=\"urn:t\"><id>9007199254740993</id><val>3</val><txt></txt>"
                       "<pic>00FF0A</pic><kol-vo>-5</kol-vo><rows><n>1</n></rows><rows><n>2</n></rows></NS1:Req>");
    o.setDouble(u"val", 0.1);
    o.setText(u"txt", "a\r\nb<&>\x01\"");
    const QString b = body(o);
    EXPECT_TRUE(b.contains("<val>0.1</val>"));
    // The carriage return survives as a reference; the control character is left out.
    EXPECT_TRUE(b.contains("<txt>a&#13;\nb&lt;&amp;&gt;&quot;</txt>")) << b.toStdString();
    EXPECT_TRUE(soapRequestEnvelope(o).startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><NS1:Req"));
}

TEST(SoapMessage, ValuesAFieldRefuses)
{
    Classes c;
    SoapObject o(c.request);
    EXPECT_THROW(o.setText(u"id", "1"), ESoapError);
    EXPECT_THROW(o.setDouble(u"id", 1.5), ESoapError);
    EXPECT_THROW(o.setInt(u"nothing", 1), ESoapError);
    EXPECT_THROW(o.append(u"txt"), ESoapError);
    EXPECT_THROW(o.text(u"id"), ESoapError);
    SoapObject::Items wrong;
    wrong.push_back(std::make_unique<SoapObject>(c.response));
    EXPECT_THROW(o.setItems(u"rows", std::move(wrong)), ESoapError);
    SoapObject item(c.item);
    EXPECT_THROW(item.setInt(u"n", qint64(1) << 31), ESoapError);
    item.setInt(u"n", -(qint64(1) << 31));
    EXPECT_EQ(item.intValue(u"n"), -(qint64(1) << 31));
    try {
        o.setInt(u"nothing", 1);
    } catch (const ESoapError& e) {
        EXPECT_EQ(e.message(), "В сообщении Req нет поля nothing");
    }
}

TEST(SoapMessage, DoubleTexts)
{
    EXPECT_EQ(soapDoubleText(12.5), "12.5");
    EXPECT_EQ(soapDoubleText(-0.001), "-0.001");
    EXPECT_EQ(soapDoubleText(1e21), "1e+21");
    EXPECT_EQ(soapDoubleText(INFINITY), "INF");
    EXPECT_EQ(soapDoubleText(-INFINITY), "-INF");
    EXPECT_EQ(soapDoubleText(NAN), "NaN");
    EXPECT_EQ(soapXmlSafeText(QString::fromUtf16(u"a\x0b\x0c\tb\xd800"
                                                 u"c\U0001F600")),
              QString::fromUtf16(u"a\tbc\U0001F600"));
}

TEST(SoapMessage, ResponsesFaultsAndMalformedAnswers)
{
    Classes c;
    const QByteArray ok = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                          "<t:Resp xmlns:t=\"urn:t\"><t:docid>12345678901</t:docid><t:code>0</t:code>"
                          "<t:description>Принято</t:description><t:extra>x</t:extra></t:Resp></s:Body></s:Envelope>";
    const auto r = soapResponseOf(ok, c.response, "svc");
    EXPECT_EQ(r->intValue(u"docid"), 12345678901);
    EXPECT_EQ(r->text(u"description"), "Принято");

    const QByteArray fault = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                             "<faultcode>s:Client</faultcode><faultstring>плохо</faultstring></s:Fault></s:Body>"
                             "</s:Envelope>";
    try {
        soapResponseOf(fault, c.response, "svc");
        ADD_FAILURE();
    } catch (const ESoapFault& e) {
        EXPECT_EQ(e.message(), "Веб-служба svc отклонила запрос (s:Client): плохо");
    }
    const struct {
        QByteArray text;
        const char* error;
    } bad[] = {
        {"not xml", "Ответ веб-службы svc не разобран: "},
        {"<Envelope><Body><Resp/></Body></Envelope>", "Ответ веб-службы svc не разобран: Envelope/Body"},
        {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Other/></s:Body></s:Envelope>",
         "Веб-служба svc ответила элементом Other вместо Resp"},
        {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Resp><code>x1</code></Resp>"
         "</s:Body></s:Envelope>",
         "Поле code сообщения Resp не принимает значение этого типа (x1)"},
    };
    for (const auto& b : bad) {
        try {
            soapResponseOf(b.text, c.response, "svc");
            ADD_FAILURE() << b.text.data();
        } catch (const ESoapError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(b.error))) << e.message().toStdString();
        }
    }
}

// The process's peak of resident memory, in bytes (VmHWM).
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

QByteArray envelopeAround(const QByteArray& body)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
           "</s:Body></s:Envelope>";
}

// Hostile answers are refused while they are read, within the limits of depth and of
// elements, and without a DTD (SOAP 1.1 forbids one): entities that would expand to
// gigabytes, a million nested elements, millions of items. The memory the process holds
// at its peak grows by far less than any of them would take.
TEST(SoapMessage, HostileAnswersAreRefusedWithinTheirLimits)
{
    Classes c;
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE s:Envelope [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">\n")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10))
                      .toLatin1();
    const QByteArray entities = laughs + "]>\n";
    // A billion laughs, and 300 KB of references to an entity of 3,000 characters each
    // (within the expansion limit of the XML reader: 225 million characters in all).
    laughs = entities + envelopeAround("<t:Resp xmlns:t=\"urn:t\"><t:description>&l9;</t:description></t:Resp>");
    const QByteArray references =
        entities + envelopeAround("<t:Resp xmlns:t=\"urn:t\"><t:description>" + QByteArray("&l3;").repeated(75000) +
                                  "</t:description></t:Resp>");
    ASSERT_GT(references.size(), 300000);
    QByteArray nested = QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000);
    nested = envelopeAround("<t:Resp xmlns:t=\"urn:t\"><t:description>" + nested + "</t:description></t:Resp>");
    const QByteArray items =
        envelopeAround("<t:Resp xmlns:t=\"urn:t\">" + QByteArray("<docid>1</docid>").repeated(400000) + "</t:Resp>");
    const QByteArray internal = "<!DOCTYPE x [<!ENTITY a \"b\">]>" + envelopeAround("<t:Resp xmlns:t=\"urn:t\"/>");
    const QByteArray undeclared = envelopeAround("<t:Resp xmlns:t=\"urn:t\"><t:description>&lol;</t:description>"
                                                 "</t:Resp>");
    const struct {
        const char* what;
        const QByteArray& text;
        QString error;
    } cases[] = {
        {"entities of a billion laughs", laughs,
         "Ответ веб-службы svc отклонён: ответ SOAP не может содержать объявление типа документа (DOCTYPE)"},
        {"300 KB of references to an entity", references,
         "Ответ веб-службы svc отклонён: ответ SOAP не может содержать объявление типа документа (DOCTYPE)"},
        {"a DOCTYPE", internal,
         "Ответ веб-службы svc отклонён: ответ SOAP не может содержать объявление типа документа (DOCTYPE)"},
        {"a million nested elements", nested,
         "Ответ веб-службы svc отклонён: вложенность элементов больше допустимой (64)"},
        {"400,000 fields", items, "Ответ веб-службы svc отклонён: элементов больше допустимого (100000)"},
        {"an undeclared entity", undeclared, "Ответ веб-службы svc не разобран: "},
    };
    const qint64 before = peakResidentBytes();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            soapResponseOf(k.text, c.response, "svc");
            ADD_FAILURE() << "read";
        } catch (const ESoapError& e) {
            EXPECT_TRUE(e.message().startsWith(k.error)) << e.message().toStdString();
        }
    }
    EXPECT_LT(peakResidentBytes() - before, qint64(256) << 20);
}

// Within the limits an answer reads as before; the limits are the caller's.
TEST(SoapMessage, TheLimitsOfReadingAreTheCallers)
{
    Classes c;
    SoapReadLimits narrow;
    narrow.maxDepth = 4;
    narrow.maxElements = 6;
    const QByteArray ok = envelopeAround("<t:Resp xmlns:t=\"urn:t\"><code>0</code><docid>5</docid></t:Resp>");
    EXPECT_EQ(soapResponseOf(ok, c.response, "svc", narrow)->intValue(u"docid"), 5);
    narrow.maxDepth = 3;
    EXPECT_THROW(soapResponseOf(ok, c.response, "svc", narrow), ESoapError);
    narrow.maxDepth = 4;
    narrow.maxElements = 4;
    EXPECT_THROW(soapResponseOf(ok, c.response, "svc", narrow), ESoapError);
}

TEST(SoapMessage, ReadBackEqualsWhatWasWritten)
{
    Classes c;
    SoapObject o(c.request);
    o.setInt(u"id", -42);
    o.setDouble(u"val", 1.0 / 3);
    o.setText(u"txt", "x\r\ny");
    o.setBytes(u"pic", QByteArray("\x00\x01\xfe", 3));
    o.append(u"rows").setInt(u"n", 7);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(soapRequestEnvelope(o), true));
    const QDomElement e = doc.documentElement().firstChildElement().firstChildElement();
    const auto back = readSoapObject(e, c.request);
    EXPECT_EQ(back->intValue(u"id"), -42);
    EXPECT_EQ(back->doubleValue(u"val"), 1.0 / 3);
    EXPECT_EQ(back->text(u"txt"), "x\r\ny");
    EXPECT_EQ(back->bytes(u"pic"), QByteArray("\x00\x01\xfe", 3));
    ASSERT_EQ(back->items(u"rows").size(), 1u);
    EXPECT_EQ(back->items(u"rows")[0]->intValue(u"n"), 7);
    const auto copy = back->clone();
    EXPECT_EQ(soapRequestEnvelope(*copy), soapRequestEnvelope(o));
}

bool wellFormed(const QString& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

TEST(XmlCut, KeepsTheTextADocument)
{
    const QString xml =
        QString::fromUtf16(u"<?xml version=\"1.0\"?>\r\n<a:r xmlns:a=\"u\"><b x=\"1\">один &amp; два</b>"
                           u"<c>\U0001F600\U0001F600</c></a:r>");
    EXPECT_EQ(cutXmlText(xml, xml.size()), xml);
    for (qsizetype n = 0; n < xml.size(); ++n) {
        const QString cut = cutXmlText(xml, n);
        EXPECT_LE(cut.size(), n);
        if (!cut.isEmpty()) {
            EXPECT_TRUE(wellFormed(cut)) << n << ": " << cut.toStdString();
            EXPECT_TRUE(cut.endsWith("</a:r>")) << n;
        }
    }
    // The end tags take room: the cut moves back until they fit.
    EXPECT_EQ(cutXmlText(xml, 60),
              QString::fromUtf16(u"<?xml version=\"1.0\"?>\r\n<a:r xmlns:a=\"u\"><b x=\"1\">о</b></a:r>"));
    // Never inside a reference.
    const QString entity = cutXmlText(xml, xml.indexOf("&amp;") + 12);
    EXPECT_TRUE(entity.contains(QString::fromUtf16(u"<b x=\"1\">один </b>"))) << entity.toStdString();
    EXPECT_TRUE(cutXmlText(xml, 10).isEmpty());
}

}  // namespace

// The user name and password an address may carry never reach a message: the address
// loses its user information, anything else stays as given.
TEST(SoapClientAddress, CredentialsLeftOutOfTheAddress)
{
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://user:secret@host:8080/path?x=1", "http://host:8080/path?x=1"},
        {"https://user@host/a@b", "https://host/a@b"},
        {"http://us%40er:p%3Aw@10.0.0.1/", "http://10.0.0.1/"},
        {"http://a:b@c@host/x", "http://host/x"},
        {"http://host:80/svc?mail=a@b", "http://host:80/svc?mail=a@b"},
        {"http://host/x#frag@y", "http://host/x#frag@y"},
        {"host:8080/path", "host:8080/path"},
        {"ftp://u:p@files", "ftp://files"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressWithoutCredentials(QString::fromUtf8(c.address)), QString::fromUtf8(c.shown)) << c.address;

    const QString address = QStringLiteral("http://svc-user:p%40ss%20w0rd@127.0.0.1:9/x");
    const QUrl url(address);
    ASSERT_TRUE(url.isValid());
    for (const QString& text :
         {QStringLiteral("Error transferring ") + url.toString(QUrl::FullyEncoded) +
              QStringLiteral(" - server replied: Forbidden"),
          QStringLiteral("Error transferring ") + url.toString() + QStringLiteral(" - server replied"),
          QStringLiteral("user svc-user:p@ss w0rd@127.0.0.1"),
          QStringLiteral("connect to ") + address + QStringLiteral(" failed")}) {
        const QString clean = textWithoutCredentials(text, address);
        EXPECT_FALSE(clean.contains(QLatin1String("w0rd")) || clean.contains(QLatin1String("svc-user")))
            << clean.toStdString();
        EXPECT_TRUE(clean.contains(QLatin1String("127.0.0.1"))) << clean.toStdString();
    }
    EXPECT_EQ(textWithoutCredentials(QStringLiteral("Connection refused"), address),
              QStringLiteral("Connection refused"));
    EXPECT_EQ(textWithoutCredentials(QStringLiteral("user@mail"), QStringLiteral("http://host/")),
              QStringLiteral("user@mail"));
}
