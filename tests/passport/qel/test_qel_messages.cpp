// The messages of the documentation service without the network: the port table, the
// wire names that are no identifiers, the rules of optional and repeated fields as the
// service's forms use them, the line appenders, the text fitting, the addresses and the
// XML copy of a request.
#include "passport/qel/qel_send.h"
#include "passport/qel/texts.h"
#include "qel_fill.h"
#include "support/text_tables.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

namespace {

// The children of the request's element in the envelope: name and text, in order.
QStringList childrenOf(const SoapObject& request)
{
    QXmlStreamReader r(soapRequestEnvelope(request));
    QStringList out;
    // Depth counts open elements: the envelope is 1, the body 2, the request 3, so the request's
    // own children open at 4. Cells of a table row open at 5 and are skipped, which is why a row
    // shows up here as one name.
    int depth = 0;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 4) {
                // Children are expected without a namespace; only the request element itself
                // carries the NS1 prefix.
                EXPECT_TRUE(r.namespaceUri().isEmpty()) << r.name().toString().toStdString();
                out << r.name().toString();
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The reader's atEnd() is also true after a parse error, so without this check a malformed
    // envelope would just yield a shorter list.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

TEST(QelTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<QelText>();
    const KnownText<QelText> cases[] = {
        {QelText::CannotBuildRequest, "Невозможно сформировать запрос для "},
        {QelText::ErrorCodeLabel, "Код ошибки:"},
    };
    expectKnownTexts(cases);
}

TEST(QelPorts, PathsNamespacesAndOperations)
{
    // The key a port is looked up by is listed apart from the three strings it yields, because
    // they differ in punctuation: pu13_7 has the path pu13.7, and pu12_5 has the port type pu12-5.
    struct Case {
        const char* port;
        const char* path;
        const char* ns;
        const char* portTypeName;
        QelDeployment deployment;
        const char* operations;  // name(wire name): request -> response; ...
    };
    const Case cases[] = {
        {"pu15", "pu15", "pu15", "pu15", QelDeployment::Test, "PU15doc: PU15docRequest -> PU15docResponse"},
        {"pu15g", "pu15g", "pu15g/", "pu15g", QelDeployment::Test, "PU15g: PU15gRequest -> PU15gResponse"},
        {"pu16a", "pu16a", "pu16a/", "pu16a", QelDeployment::Production, "PU16a: PU16aRequest -> PU16aResponse"},
        {"pu12_1", "pu12_1", "pu12.1", "pu12_1", QelDeployment::Test, "PU12_1: PU12_1Request -> PU12_1Response"},
        {"pu12_5", "pu12_5", "pu12_5", "pu12-5", QelDeployment::Test,
         "PU12_5doc2: PU12_5doc2Request -> PU12_5doc2Response; PU12_5doc1: PU12_5doc1Request -> PU12_5doc1Response"},
        {"pu12_21", "pu12_21", "pu12_21", "pu12-21", QelDeployment::Production,
         "PU12_21doc: PU12_21docRequest -> PU12_21docResponse"},
        {"pu12a_16", "pu12a_16", "pu12a16", "pu12a_16", QelDeployment::Test,
         "PU12a_16_2: PU12a_16_2Request -> PU12a_16_2Response; PU12a_16: PU12a_16Request -> PU12a_16Response"},
        {"pu12a_21", "pu12a_21", "pu12a.21", "pu12a_21", QelDeployment::Production,
         "PU12a_21: PU12a_21Request -> PU12a_21Response"},
        {"pu13_7", "pu13.7", "pu13.7/", "pu13.7", QelDeployment::Test,
         "PU13_7(PU13.7): PU13.7Request -> PU13.7Response"},
        {"pu13_10", "pu13_10", "pu13_10", "pu13-10", QelDeployment::Test,
         "PU13_10Stage3: PU13_10Stage3Request -> PU13_10Stage3Response; "
         "PU13_10Stage1: PU13_10Stage1Request -> PU13_10Stage1Response"},
        {"pu30", "pu30", "pu30/", "pu30", QelDeployment::Test,
         "PU30: PU30Request -> PU30Response; PU30_1: PU30_1Request -> PU30_1Response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const QelPort& p = QelPortOf(QLatin1String(c.port));
        EXPECT_EQ(p.path, c.path);
        // The prefix is common to the ports and the tail is compared exactly, so a closing slash
        // counts: pu15g/ has one and pu15 has none.
        EXPECT_EQ(p.serviceNamespace(), QStringLiteral("http://asqel:8888/WAS/QEL/") + c.ns);
        EXPECT_EQ(p.portTypeName, c.portTypeName);
        EXPECT_EQ(p.deployment, c.deployment);
        QStringList ops;
        // The wire name is added in brackets only where it differs from the name, so pu13_7 gives
        // "PU13_7(PU13.7): PU13.7Request -> PU13.7Response". Joining in list order checks the
        // order of operations too: pu12_5 has doc2 before doc1.
        for (const QelOperation& op : p.operations)
            ops << op.name + (op.wireName != op.name ? "(" + op.wireName + ")" : QString()) + ": " +
                       op.request->wireName() + " -> " + op.response->wireName();
        EXPECT_EQ(ops.join("; "), c.operations);
    }
    // The sum runs over the whole port list, not just the cases above. Those already hold three
    // production ports, pu16a, pu12_21 and pu12a_21, so a total of 3 means that no other port is
    // marked as production.
    int production = 0;
    for (const QelPort& p : QelPorts())
        production += p.deployment == QelDeployment::Production;
    EXPECT_EQ(production, 3);
    // An unknown port or message name must throw; neither lookup may hand back a default.
    EXPECT_THROW(QelPortOf(u"pu99"), EQelError);
    EXPECT_THROW(NewQelMessage(u"PU99Request"), EQelError);
}

TEST(QelPorts, WireNamesThatAreNoIdentifiers)
{
    // Messages are looked up by the name with the underscore, while the envelope shows the name
    // with the dot.
    auto pu13 = NewQelMessage(u"PU13_7Request");
    EXPECT_EQ(pu13->soapClass().wireName(), "PU13.7Request");
    // append() returns the new row, so its class can be asked directly; the row type goes by
    // "array" although the field is called table.
    EXPECT_EQ(pu13->append(u"table").soapClass().wireName(), "array");
    EXPECT_EQ(pu13->soapClass().fields().back().typeName, "array");
    EXPECT_EQ(QelMessageClass(u"PU13_7Response").wireName(), "PU13.7Response");
    EXPECT_TRUE(
        soapRequestEnvelope(*pu13).contains("<NS1:PU13.7Request xmlns:NS1=\"http://asqel:8888/WAS/QEL/pu13.7/\">"
                                            "<f1a_INT2>0</f1a_INT2>"));

    auto pu17v = NewQelMessage(u"PU17VdocRequest");
    // The field is Array_ in calls but Array on the wire. The row is added under the first name
    // and counted under the second, so both must reach the same list.
    pu17v->append(u"Array_").setText(u"p1", "x");
    EXPECT_TRUE(childrenOf(*pu17v).contains("Array"));
    EXPECT_EQ(pu17v->items(u"Array").size(), 1u);  // the wire name finds the field too

    auto pu12a = NewQelMessage(u"PU12a_12docRequest");
    // Only the first underscore turns into a hyphen on the wire, so the wire name can't be had by
    // replacing every underscore.
    pu12a->append(u"table2").setInt(u"kol_vo_kolez", 4);
    EXPECT_TRUE(soapRequestEnvelope(*pu12a).contains("<kol-vo_kolez>4</kol-vo_kolez>"));
}

TEST(QelPorts, WireTypes)
{
    struct Case {
        const char* type;
        SoapKind kind;
        const char* registered;
    };
    // The registered name keeps the spelling of the type, letter case included, except that
    // float5_2 becomes float5.2. Dates travel as text, Int64 alone among these integer types is 64
    // bits wide, and a table name such as Table1 counts as an object.
    const Case cases[] = {
        {"int7", SoapKind::Int32, "int7"},
        {"integer2", SoapKind::Int32, "integer2"},
        {"Integer", SoapKind::Int32, "Integer"},
        {"Int64", SoapKind::Int64, "Int64"},
        {"float5_2", SoapKind::Double, "float5.2"},
        {"float2_1", SoapKind::Double, "float2.1"},
        {"string640", SoapKind::Text, "string640"},
        {"WideString", SoapKind::Text, "WideString"},
        {"date", SoapKind::Text, "date"},
        {"hexBinary512", SoapKind::HexBinary, "hexBinary512"},
        {"hexbinary", SoapKind::HexBinary, "hexbinary"},
        {"Table1", SoapKind::Object, "Table1"},
    };
    for (const Case& c : cases) {
        const QelWireType t = QelWireKind(QLatin1String(c.type));
        EXPECT_EQ(t.kind, c.kind) << c.type;
        EXPECT_EQ(t.registeredName, c.registered) << c.type;
    }
    // Each card carries its picture in the hex-binary type of its form.
    EXPECT_EQ(QelMessageClass(u"PU15docRequest")
                  .fields()[std::size_t(QelMessageClass(u"PU15docRequest").fieldIndex(u"shema_mosta"))]
                  .typeName,
              "hexbinary512");
    // This form writes hexBinary512 with a capital B where the PU15doc form has hexbinary512, so
    // the two spellings must not be unified.
    EXPECT_EQ(QelMessageClass(u"PU16aRequest")
                  .fields()[std::size_t(QelMessageClass(u"PU16aRequest").fieldIndex(u"f18_z_B"))]
                  .typeName,
              "hexBinary512");
}

// The wire order is the listed order, not the numbering of the names.
TEST(QelMessages, WireOrderOfTheForms)
{
    struct Case {
        const char* request;
        const char* children;
    };
    const Case cases[] = {
        {"PU15bdocRequest", "P_23_hBin512 Mas4 P_46_str500 Mas1 Mas2 Mas3"},
        {"PU15vdocRequest", "P_26_hBin512 Mas3 P_36_str500 Mas1 Mas2"},
        {"PU16aRequest", "f29_S25 table1 table2 f18_z_B f23_z_S500"},
        {"PU30Request", "p3str50 row p14int5 p15int5"},
        {"PU13_20_1docRequest", "p10date row p17str7 p18str25"},
        {"PU13_21docRequest", "p9str20 row p15str7 p16str25"},
        {"PU13_10Stage1Request", "f17_S7 f18_S25 table1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        auto request = NewQelMessage(QLatin1String(c.request));
        // Optional fields and lists stay out of the envelope until they are given a value, so the
        // message has to be filled before its order can be seen.
        qeltest::fillMessage(*request, qeltest::Fill{1, true, 1});
        const QStringList expected = QString::fromLatin1(c.children).split(' ');
        const QStringList children = childrenOf(*request);
        // The comparison starts at the first expected name and runs to the last child, so an extra
        // field after the expected ones fails too. For PU30Request it starts at p3str50 and
        // expects row before p14int5, although the header fields in front are ignored.
        EXPECT_EQ(children.mid(children.indexOf(expected.front())).join(' '), c.children);
    }
    // Unfilled messages are enough here, since these leading fields are written even when nothing
    // was assigned.
    const QStringList starts[] = {
        childrenOf(*NewQelMessage(u"PU15gRequest")).mid(0, 2), childrenOf(*NewQelMessage(u"PU17docRequest")).mid(0, 2),
        childrenOf(*NewQelMessage(u"PU15docRequest")).mid(0, 2), childrenOf(*NewQelMessage(u"PU16Request")).mid(0, 2)};
    EXPECT_EQ(starts[0], (QStringList{"vmk_dor_id", "vmk_pred_id"}));
    EXPECT_EQ(starts[1], (QStringList{"vmk_dor_id", "vmk_pred_id"}));
    EXPECT_EQ(starts[2], (QStringList{"dor_kod", "struct_podr_kod"}));
    EXPECT_EQ(starts[3], (QStringList{"f1_INT2", "f2_INT6"}));
}

// Optional fields are absent until assigned (0 and empty text included); fields that
// are not optional are always written; lists write their items only.
TEST(QelMessages, OptionalAndRepeatedFields)
{
    auto pu12 = NewQelMessage(u"PU12docRequest");
    QStringList children = childrenOf(*pu12);
    EXPECT_EQ(children.size(), 12);  // the header only: no levels, no opo, no table rows
    EXPECT_EQ(children.last(), "n_rasch_prol");
    // Zero and a null string both count as assigned. The two fields therefore appear right after
    // the twelve that are always written, hence mid(12) below.
    pu12->setDouble(u"reper_a", 0);
    pu12->setText(u"opo", QString());
    children = childrenOf(*pu12);
    EXPECT_EQ(children.mid(12), (QStringList{"reper_a", "opo"}));
    // The zero is written as a bare 0, and the empty text as an opening and a closing tag, not as
    // a self-closed element.
    EXPECT_TRUE(soapRequestEnvelope(*pu12).contains("<reper_a>0</reper_a><opo></opo>"));

    auto pu15b = NewQelMessage(u"PU15bdocRequest");
    EXPECT_FALSE(childrenOf(*pu15b).contains("P_12_int4"));
    pu15b->setInt(u"P_12_int4", 0);
    EXPECT_TRUE(childrenOf(*pu15b).contains("P_12_int4"));
    // A list counts as present once it has an item, even one whose cells were never set.
    EXPECT_FALSE(pu15b->isPresent(u"Mas4"));
    pu15b->append(u"Mas4");
    EXPECT_TRUE(pu15b->isPresent(u"Mas4"));
    EXPECT_EQ(childrenOf(*pu15b).count("Mas4"), 1);

    auto pu30 = NewQelMessage(u"PU30_1Request");
    // Assigning an empty list makes the field present yet writes no element for it, so DocId
    // remains the only child. Presence therefore doesn't tell whether a list will appear in the
    // envelope.
    pu30->setItems(u"row2", {});
    EXPECT_TRUE(pu30->isPresent(u"row2"));
    EXPECT_EQ(childrenOf(*pu30), QStringList{"DocId"});

    // Stage-1 rows carry their date only when assigned; stage-2 rows always.
    auto stage1 = NewQelMessage(u"PU12a_15doc1Request");
    // The first row leaves the date unset, the second sets it. In the first, P_11a_int4 is still
    // written as 0, because that field is not optional.
    stage1->append(u"Table1").setText(u"P_11_str640", "a");
    stage1->append(u"Table1").setText(u"P_12_date", "01.02.2024");
    const QByteArray e1 = soapRequestEnvelope(*stage1);
    EXPECT_TRUE(e1.contains("<Table1><P_11_str640>a</P_11_str640><P_11a_int4>0</P_11a_int4></Table1>"));
    EXPECT_TRUE(e1.contains("<P_12_date>01.02.2024</P_12_date></Table1>"));
    auto stage2 = NewQelMessage(u"PU12a_15doc2Request");
    stage2->append(u"Table2");
    EXPECT_TRUE(soapRequestEnvelope(*stage2).contains("<Table2><P_11a_int4>0</P_11a_int4><P_12_date></P_12_date>"));
}

TEST(QelMessages, DerivedMessagesGoUnderTheirOwnNames)
{
    const SoapClass& shared = QelMessageClass(u"PU12_3doc1Request");
    // These requests add no fields to the shared one: they inherit it and have the same field
    // count. What differs is the namespace and the element name, so a message must be created from
    // the derived class to go out under the right ones.
    for (const char* name : {"PU12_4doc1Request", "PU12_5doc1Request", "PU12a_14doc1Request", "PU12_6doc1Request"}) {
        const SoapClass& derived = QelMessageClass(QLatin1String(name));
        EXPECT_TRUE(derived.inherits(shared)) << name;
        EXPECT_EQ(derived.fields().size(), shared.fields().size()) << name;
        EXPECT_NE(derived.namespaceUri(), shared.namespaceUri()) << name;
        SoapObject o(derived);
        // The colon before the name and the blank after it make the match cover the whole local
        // name, so the shared request's name would not pass.
        EXPECT_TRUE(soapRequestEnvelope(o).contains(QByteArray(":") + name + " xmlns:NS1=")) << name;
    }
    // Responses derived from the shared one keep its order: code, docid, description.
    const SoapClass& r = QelMessageClass(u"PU13_20_2docResponse");
    EXPECT_TRUE(r.inherits(QelMessageClass(u"ResponseData")));
    EXPECT_EQ(r.fields()[1].name, "docid");
    // Here the description comes second, so the order with docid in that place doesn't hold for
    // every response.
    EXPECT_EQ(QelMessageClass(u"PU13_8doc1Response").fields()[1].name, "description");
}

TEST(QelMessages, LineAppendersKeep254Characters)
{
    for (const char* name : {"PU12_22docRequest", "PU12a_22Request", "PU13_22docRequest"}) {
        SCOPED_TRACE(name);
        auto request = NewQelMessage(QLatin1String(name));
        // The limit counts characters, not bytes: 254 of these Cyrillic letters take 508 bytes in
        // UTF-8, and all 254 must survive. The next line sits exactly on the limit and must come
        // through uncut.
        QelAddLine(*request, QString(300, QChar(0x0416)));
        QelAddLine(*request, QString(254, QLatin1Char('b')));
        const auto& lines = request->items(u"table1");
        // This one is an ASSERT because the rows are indexed below; with fewer than two, going on
        // would read past the end.
        ASSERT_EQ(lines.size(), 2u);
        // The cell is taken by position from the row's class, so the loop needs no table of cell
        // names for the three forms.
        const SoapField& only = lines[0]->soapClass().fields().front();
        EXPECT_EQ(lines[0]->text(only.name), QString(254, QChar(0x0416)));
        EXPECT_EQ(lines[1]->text(only.name), QString(254, QLatin1Char('b')));
    }
    auto card = NewQelMessage(u"PU15docRequest");
    // A message of another form is refused with an exception, so the line isn't dropped silently.
    EXPECT_THROW(QelAddLine(*card, "x"), EQelError);
}

TEST(QelSendText, CutText)
{
    struct Case {
        const char* text;
        int maxLen;
        const char* expected;
    };
    // Blanks are trimmed and collapsed before the cut, and the result isn't trimmed again: the
    // first text becomes "ab c", and its first three characters are "ab " with the blank kept.
    // Runs of tabs inside the text stay, line breaks stay with the blanks on each side reduced to
    // one, and control characters at the ends go.
    const Case cases[] = {
        {"  \tab   c", 3, "ab "},
        {"     ", 10, ""},
        {"abc", 0, ""},
        {"\r\n a  b\t\tc  \n", 100, "a b\t\tc"},
        {"a \n  b", 100, "a \n b"},
        {"\x01текст\x1f", 100, "текст"},
        {"длинный текст", 7, "длинный"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutText(QString::fromUtf8(c.text), c.maxLen), QString::fromUtf8(c.expected)) << c.text;
}

TEST(QelSendText, ServiceUrl)
{
    EXPECT_EQ(QelServiceUrl("http://qel:9608", "pu15"), "http://qel:9608/WAS/QEL/pu15/services");
    // The base address is joined as given, so one that ends in a slash yields a double slash. The
    // second argument is the port's path, with its dot, not its lookup key.
    EXPECT_EQ(QelServiceUrl("https://qel/", "pu13.7"), "https://qel//WAS/QEL/pu13.7/services");
}

TEST(QelSendText, RequestToXmlText)
{
    auto request = NewQelMessage(u"PU12_22docRequest");
    request->setInt(u"dor_id", 17);
    request->setText(u"ychastok", "Москва  -  Тверь");
    // The bare line feed in this line comes out as a carriage return and line feed in the copy, as
    // checked below.
    QelAddLine(*request, "первая\nстрока");
    // The copy is not the envelope that is sent: it has no SOAP elements, and its root and inner
    // wrapper use the fixed namespaces "NS1" and "test" in place of the service's own.
    const QString xml = RequestToXmlText(*request);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>\r\n<NS1:PU12_22docRequest xmlns:NS1=\"NS1\">"
                               "<NS2:test xmlns:NS2=\"test\"><dor_id>17</dor_id>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<ychastok>Москва - Тверь</ychastok>"));  // blanks collapsed by CutText
    EXPECT_TRUE(xml.contains("<table1><sod>первая\r\nстрока</sod></table1>"));
    EXPECT_TRUE(xml.endsWith("</NS2:test></NS1:PU12_22docRequest>"));
}

// A copy longer than the limit is cut between elements and closed: at most 655360
// characters, a document a reader opens, with its root named after the request.
TEST(QelSendText, ALongCopyIsCutAndStaysADocument)
{
    auto request = NewQelMessage(u"PU12_22docRequest");
    // Each ampersand takes five characters once escaped, so a line of about 250 of them needs some
    // 1280 with its tags. 3000 lines come to about 3.8 million characters, far over the limit, and
    // roughly 510 of them fit.
    for (int i = 0; i < 3000; ++i)
        QelAddLine(*request, QStringLiteral("%1 ").arg(i) + QString(250, QLatin1Char('&')));
    const QString xml = RequestToXmlText(*request);
    EXPECT_LE(xml.size(), kQelXmlTextLimit);
    // The margin of 2000 is more than one escaped line, so this holds only if the copy is filled
    // almost to the limit and not cut much too early.
    EXPECT_GT(xml.size(), kQelXmlTextLimit - 2000);
    QXmlStreamReader r(xml);
    int lines = 0;
    QString root;
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            // The first element opened is the root; name() gives it without its prefix, so it
            // compares with the plain request name.
            if (root.isEmpty())
                root = r.name().toString();
            if (r.name() == QLatin1String("sod"))
                ++lines;
        }
    }
    // A cut inside an element or an escaped ampersand, or a missing closing tag, would show up
    // here as a parse error.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(root, "PU12_22docRequest");
    // The bounds are loose on purpose: they show that many lines were kept and some were dropped,
    // without tying the test to the exact size of a line.
    EXPECT_GT(lines, 100);
    EXPECT_LT(lines, 3000);
}

}  // namespace
