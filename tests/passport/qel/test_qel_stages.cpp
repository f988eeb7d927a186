// The two-stage blanks: the classes a request of each blank may have and the form they
// tell, the port's own messages built from the shared shapes (field by field, the date
// of a row only when it has one, opp whole), the adaptors of the small-structure book
// (the texts they were made with, one inner message refreshed on every read, a new
// second-stage message on every read), the responses turned into the shared shape, and
// each stage of each blank sent to the SOAP peer, which validates and reads it.
#include "passport/qel/qel_stages.h"
#include "qel_fill.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

namespace stagetest {

using qeltest::peer;

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// A shared first-stage request of Class: the header, then rows (text, number, date).
void fillStage1(SoapObject& r, const std::vector<std::tuple<QString, int, QString>>& rows)
{
    r.setInt(u"dor_id", 1);
    r.setInt(u"dist_id", 1012);
    r.setText(u"ychastok", "Бологое - Окуловка");
    r.setInt(u"km", 321);
    r.setInt(u"pk", 4);
    r.setDouble(u"m", 56.25);
    r.setText(u"opp", "Река Мста, пересекаемое препятствие с очень длинным названием");  // 61 characters
    r.setText(u"n_putey", "1, 2");
    r.setText(u"znach_put", "главный");
    r.setText(u"data_osmotra", "15.03.2024");
    for (const auto& [text, number, date] : rows) {
        SoapObject& row = r.append(u"table1");
        row.setText(u"t11", text);
        row.setInt(u"t11a", number);
        if (!date.isNull())
            row.setText(u"t12", date);
    }
}

void fillStage2(SoapObject& r, qint64 docid, const std::vector<std::pair<int, QString>>& rows)
{
    r.setInt(u"docid", docid);
    for (const auto& [number, date] : rows) {
        SoapObject& row = r.append(u"table2");
        row.setInt(u"t11a", number);
        row.setText(u"t12", date);
    }
}

TEST(QelStages, EachBlanksClassesTellItsForm)
{
    struct Case {
        const char* cls;
        int index;
        bool first;
    };
    const Case cases[] = {
        {"PU12_3doc1Request", 2, true},        {"PU12_3doc2Request", 2, false},    {"PU12_4doc1Request", 3, true},
        {"PU12_5doc2Request", 4, false},       {"PU12_6doc1Request", 5, true},     {"PU12a_14doc2Request", 13, false},
        {"PU12a_15doc1Request_my", 14, true},  {"PU12a_16doc1Request", 15, true},  {"PU12a_16doc2Request", 15, false},
        {"PU12a_17doc2Request_my", 16, false}, {"PU13_8doc1Request_my", 20, true}, {"PU13_10doc2Request_my", 21, false},
        {"PU13_20doc1Request_my", 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const SoapClass& cls = QelMessageClass(L(c.cls));
        EXPECT_EQ(QelStageFormIndex(cls), c.index);
        EXPECT_EQ(IsQelStage1Request(cls), c.first);
        EXPECT_EQ(IsQelStage2Request(cls), !c.first);
    }
    // The ports' own messages and the one-stage forms are neither shape.
    for (const char* other : {"PU12a_15doc1Request", "PU12_6St1Request", "PU13_20_1docRequest", "PU15docRequest"}) {
        const SoapClass& cls = QelMessageClass(L(other));
        EXPECT_EQ(QelStageFormIndex(cls), -1) << other;
        EXPECT_FALSE(IsQelStage1Request(cls) || IsQelStage2Request(cls)) << other;
    }
    EXPECT_EQ(QelStageForms().size(), 11u);
}

// The port's message of every converted blank against the shared request, by the
// mapping of its fields.
TEST(QelStages, FirstStageConversionsCopyEveryField)
{
    struct Case {
        const char* builderClass;
        const char* wireClass;
        std::vector<const char*> header;  // dor_id .. data_osmotra
        const char* rows;
        const char* text;
        const char* number;
        const char* date;
    };
    const std::vector<const char*> p = {"P_1_int2",  "P_2_int6",  "P_3_str50", "P_4_int5",  "P_5_int2",
                                        "P_6_fl3_2", "P_7_str30", "P_8_str15", "P_9_str20", "P_10_date"};
    const Case cases[] = {
        {"PU12_6doc1Request",
         "PU12_6St1Request",
         {"P_1a_int2", "P_2a_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str65", "P_8_str15",
          "P_9_str20", "P_10_date"},
         "St1Mas1",
         "P_11_str640",
         "P_11a_int4",
         "P_12_date"},
        {"PU12a_15doc1Request_my", "PU12a_15doc1Request", p, "Table1", "P_11_str640", "P_11a_int4", "P_12_date"},
        {"PU12a_16doc1Request", "PU12a_16Request", p, "table1", "P_11_str640", "P_11a_int4", "P_12_date"},
        {"PU12a_17doc1Request_my", "PU12a_17doc1Request", p, "Table1", "P_11_str640", "P_11a_int4", "P_12_date"},
        {"PU13_10doc1Request_my",
         "PU13_10Stage1Request",
         {"f1_I2", "f2_I6", "f3_S50", "f4_I5", "f5_I2", "f6_F32", "f7_S65", "f8_S15", "f9_S20", "f10_D"},
         "table1",
         "P_11_str640",
         "P_11a_int4",
         "P_12_date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builderClass);
        auto request = NewQelMessage(L(c.builderClass));
        fillStage1(*request, {{"Трещина в балке", 7, "01.02.2024"}, {"Скол бетона", 8, QString()}});
        const QelStageWireRequest wire = QelStageMessage(*request);
        ASSERT_NE(wire.message, nullptr);
        const SoapObject& m = *wire.message;
        EXPECT_EQ(m.soapClass().name(), L(c.wireClass));
        EXPECT_EQ(m.intValue(L(c.header[0])), 1);
        EXPECT_EQ(m.intValue(L(c.header[1])), 1012);
        EXPECT_EQ(m.text(L(c.header[2])), "Бологое - Окуловка");
        EXPECT_EQ(m.intValue(L(c.header[3])), 321);
        EXPECT_EQ(m.intValue(L(c.header[4])), 4);
        EXPECT_DOUBLE_EQ(m.doubleValue(L(c.header[5])), 56.25);
        // Whole, also where the port's type is string30.
        EXPECT_EQ(m.text(L(c.header[6])), request->text(u"opp"));
        EXPECT_EQ(m.text(L(c.header[7])), "1, 2");
        EXPECT_EQ(m.text(L(c.header[8])), "главный");
        EXPECT_EQ(m.text(L(c.header[9])), "15.03.2024");
        const auto& rows = m.items(L(c.rows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->text(L(c.text)), "Трещина в балке");
        EXPECT_EQ(rows[0]->intValue(L(c.number)), 7);
        EXPECT_TRUE(rows[0]->isPresent(L(c.date)));
        EXPECT_EQ(rows[0]->text(L(c.date)), "01.02.2024");
        EXPECT_EQ(rows[1]->intValue(L(c.number)), 8);
        EXPECT_FALSE(rows[1]->isPresent(L(c.date))) << "a row without a date has no date element";
        // The request itself is not changed.
        EXPECT_EQ(request->items(u"table1").size(), 2u);
        EXPECT_FALSE(request->items(u"table1")[1]->isPresent(u"t12"));
    }
    // No rows: no row elements.
    auto empty = NewQelMessage(u"PU12a_16doc1Request");
    fillStage1(*empty, {});
    const auto made = MakePU12a_16Request(*empty);
    EXPECT_TRUE(made->items(u"table1").empty());
    EXPECT_FALSE(soapRequestEnvelope(*made).contains("<table1>"));
}

TEST(QelStages, SecondStageConversionsCarryTheDocumentAndEveryRow)
{
    struct Case {
        std::unique_ptr<SoapObject> (*make)(const SoapObject&);
        const char* wireClass;
        const char* docid;
        const char* rows;
        const char* number;
        const char* date;
    };
    const Case cases[] = {
        {MakePU12_6St2Request, "PU12_6St2Request", "DocId", "St2Mas1", "P_11a_int4", "P_12_date"},
        {MakePU12a_15doc2Request, "PU12a_15doc2Request", "docid", "Table2", "P_11a_int4", "P_12_date"},
        {MakePU12a_16_2Request, "PU12a_16_2Request", "docid", "table2", "P_11a_int4", "P_12_date"},
        {MakePU12a_17doc2Request, "PU12a_17doc2Request", "docid", "Table2", "P_11a_int4", "P_12_date"},
    };
    auto request = NewQelMessage(u"PU12_3doc2Request");
    fillStage2(*request, qint64(7) << 40, {{11, "02.03.2024"}, {12, QString()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wireClass);
        const auto m = c.make(*request);
        EXPECT_EQ(m->soapClass().name(), L(c.wireClass));
        EXPECT_EQ(m->intValue(L(c.docid)), qint64(7) << 40);
        const auto& rows = m->items(L(c.rows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->intValue(L(c.number)), 11);
        EXPECT_EQ(rows[0]->text(L(c.date)), "02.03.2024");
        EXPECT_EQ(rows[1]->intValue(L(c.number)), 12);
    }
    // pu13_8's date is optional on the wire and always assigned: an empty date2 element.
    QelStage2Adaptor adaptor(u"PU13_8doc2Request_my");
    fillStage2(adaptor, 5, {{12, QString()}});
    const SoapObject& m = adaptor.PU13_8doc2();
    ASSERT_EQ(m.items(u"table2").size(), 1u);
    EXPECT_TRUE(m.items(u"table2")[0]->isPresent(u"date2"));
    EXPECT_TRUE(soapRequestEnvelope(m).contains("<table2><P_11a>12</P_11a><date2></date2></table2>"));
}

TEST(QelStages, FirstStageAdaptorsKeepOneMessageWithTheirTexts)
{
    struct Case {
        const char* cls;
        const char* number;
        const char* kind;
        const char* rows;
        const char* rowText;
    };
    const Case cases[] = {
        {"PU13_8doc1Request_my", "num_kart", "tip_soor", "table1", "opisanie_neispr"},
        {"PU13_10doc1Request_my", "f17_S7", "f18_S25", "table1", "P_11_str640"},
        {"PU13_20doc1Request_my", "p17str7", "p18str25", "row", "p11str640"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        QelStage1Adaptor adaptor(L(c.cls), "1234567", "Труба");
        fillStage1(adaptor, {{"первая", 1, QString()}});
        const SoapObject* first = &adaptor.refreshed();
        EXPECT_EQ(first->text(L(c.number)), "1234567");
        EXPECT_EQ(first->text(L(c.kind)), "Труба");
        ASSERT_EQ(first->items(L(c.rows)).size(), 1u);
        // Rows changed between two reads: the same object, with the rows of the second.
        adaptor.setItems(u"table1", {});
        SoapObject& row = adaptor.append(u"table1");
        row.setText(u"t11", "вторая");
        row.setInt(u"t11a", 2);
        SoapObject& row3 = adaptor.append(u"table1");
        row3.setText(u"t11", "третья");
        row3.setInt(u"t11a", 3);
        const SoapObject* second = &adaptor.refreshed();
        EXPECT_EQ(first, second);
        const auto& rows = second->items(L(c.rows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->text(L(c.rowText)), "вторая");
        EXPECT_EQ(rows[1]->text(L(c.rowText)), "третья");
        EXPECT_EQ(second->text(L(c.number)), "1234567") << "the texts stay";
    }
    EXPECT_EQ(&QelStage1Adaptor(u"PU13_20doc1Request_my", "1", "2").PU13_20doc1().soapClass(),
              &QelMessageClass(u"PU13_20_1docRequest"));
    EXPECT_THROW(QelStage1Adaptor(u"PU12_4doc1Request", "1", "2"), EQelError);
    EXPECT_THROW(QelStage2Adaptor(u"PU13_20doc1Request_my"), EQelError);
}

TEST(QelStages, SecondStageAdaptorsBuildAMessageOnEveryRead)
{
    QelStage2Adaptor adaptor(u"PU13_20doc2Request_my");
    fillStage2(adaptor, 99, {{1, "01.01.2024"}});
    const SoapObject& first = adaptor.PU13_20doc2();
    EXPECT_EQ(first.soapClass().name(), "PU13_20_2docRequest");
    EXPECT_EQ(first.intValue(u"DocId"), 99);
    ASSERT_EQ(first.items(u"row1").size(), 1u);
    fillStage2(adaptor, 100, {{2, "02.01.2024"}});
    const SoapObject& second = adaptor.PU13_20doc2();
    EXPECT_EQ(second.intValue(u"DocId"), 100);
    ASSERT_EQ(second.items(u"row1").size(), 2u);
    EXPECT_EQ(second.items(u"row1")[1]->text(u"p12date"), "02.01.2024");
}

TEST(QelStages, ResponsesTurnIntoTheSharedShape)
{
    struct Case {
        std::unique_ptr<SoapObject> (*convert)(const SoapObject&);
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {PU12_6St1ResponseToCommon, "PU12_6St1Response", "PU12_6doc1Response"},
        {PU12_6St2ResponseToCommon, "PU12_6St2Response", "PU12_6doc2Response"},
        {PU13_8doc1ResponseToCommon, "PU13_8doc1Response", "PU12_3doc1Response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        auto response = NewQelMessage(L(c.from));
        response->setInt(u"code", 3);
        response->setInt(u"docid", qint64(1) << 35);
        response->setText(u"description", "описание");
        const auto common = c.convert(*response);
        EXPECT_EQ(common->soapClass().name(), L(c.to));
        EXPECT_TRUE(common->soapClass().inherits(QelMessageClass(u"ResponseData")));
        EXPECT_EQ(common->intValue(u"code"), 3);
        EXPECT_EQ(common->intValue(u"docid"), qint64(1) << 35);
        EXPECT_EQ(common->text(u"description"), "описание");
        EXPECT_EQ(QelStageCommonResponse(std::move(response))->soapClass().name(), L(c.to));
    }
}

// Each stage of each blank goes to its own port and operation, which validates it and
// reads the shared values under the port's names; the answer comes back in the shared
// shape. A pu12_4 request goes to pu12_4, never to pu12_3.
TEST(QelStages, EveryStageOfEveryBlankIsSentToItsPort)
{
    for (const QelStageForm& form : QelStageForms()) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(std::string(form.portType) + (first ? " stage 1" : " stage 2"));
            const char* cls = first ? form.stage1Class : form.stage2Class;
            std::unique_ptr<SoapObject> request;
            if (QString::fromLatin1(cls).endsWith(u"_my") && QString::fromLatin1(form.portType).startsWith(u"pu13"))
                request =
                    first ? std::unique_ptr<SoapObject>(std::make_unique<QelStage1Adaptor>(L(cls), "7654321", "Лоток"))
                          : std::make_unique<QelStage2Adaptor>(L(cls));
            else
                request = NewQelMessage(L(cls));
            if (first)
                fillStage1(*request, {{"Трещина", 5, "01.02.2024"}, {"Скол", 6, QString()}});
            else
                fillStage2(*request, qint64(3) << 33, {{5, "01.03.2024"}});
            peer().script({QJsonObject{
                {"fields", QJsonObject{{"code", 0}, {"description", "принят"}, {"docid", qint64(5) << 33}}}}});
            TMyHookObject hook;
            const QelFormAnswer answer = first ? SendQelStage1(peer().root(), *request, form.formIndex, hook)
                                               : SendQelStage2(peer().root(), *request, form.formIndex, hook);
            EXPECT_TRUE(answer.message.isEmpty());
            ASSERT_NE(answer.response, nullptr);
            EXPECT_TRUE(answer.response->soapClass().inherits(QelMessageClass(u"ResponseData")));
            EXPECT_EQ(answer.response->intValue(u"docid"), qint64(5) << 33);
            const QJsonObject record = peer().lastRecord();
            EXPECT_EQ(record.value("path").toString(), "/WAS/QEL/" + QelPortOf(L(form.portType)).path + "/services");
            ASSERT_TRUE(record.value("fields").isObject()) << record.value("response").toString().toStdString();
            const QJsonObject read = record.value("fields").toObject().value("fields").toObject();
            const QString wire = record.value("fields").toObject().value("class").toString();
            const QString operation = QString::fromLatin1(first ? form.stage1Operation : form.stage2Operation);
            for (const QelOperation& op : QelPortOf(L(form.portType)).operations)
                if (op.name == operation) {
                    EXPECT_EQ(wire, op.request->wireName());
                }
            // The wire message carries the shared values under the port's names.
            const QString body = record.value("body").toString();
            if (first) {
                EXPECT_TRUE(body.contains("Трещина")) << body.toStdString();
                EXPECT_TRUE(body.contains("01.02.2024"));
                EXPECT_TRUE(body.contains("Река Мста")) << "opp whole";
                EXPECT_TRUE(read.contains(form.formIndex == 24                           ? "row"
                                          : form.formIndex == 5                          ? "St1Mas1"
                                          : form.formIndex == 14 || form.formIndex == 16 ? "Table1"
                                                                                         : "table1"));
            } else {
                EXPECT_TRUE(body.contains(QString::number(qint64(3) << 33))) << body.toStdString();
                EXPECT_TRUE(body.contains("01.03.2024"));
            }
            if (form.formIndex >= 20) {
                EXPECT_EQ(body.contains("7654321"), first) << "the adaptor's number in its header";
            }
        }
    }
}

TEST(QelStages, ARequestOfAnotherFormOrStageIsRefused)
{
    auto request = NewQelMessage(u"PU12_4doc1Request");
    fillStage1(*request, {});
    TMyHookObject hook;
    const int before = peer().records().size();
    EXPECT_THROW(SendQelStage1(peer().root(), *request, 2, hook), EQelError);
    EXPECT_THROW(SendQelStage2(peer().root(), *request, 3, hook), EQelError);
    EXPECT_EQ(peer().records().size(), before) << "nothing sent";
}

}  // namespace stagetest
