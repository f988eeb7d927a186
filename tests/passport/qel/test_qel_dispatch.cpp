// The sending dispatcher and the result stores against the SOAP peer, on both engines:
// a two-stage blank stores one I_DEF_QEL row per defect with its date and the document
// row; a re-export overwrites, another version adds rows; document ids above 2^31 are
// kept whole; a failure half-way (a store that cannot write, a date that cannot be read,
// a source row that cannot be named) leaves every table as it was; the source rows of
// the row blanks are marked; the inspection book keeps one row per structure and its
// first update goes to the book of the same build, never to an earlier one; and
// whatever happens the dispatcher answers with a message instead of raising.
#include "core/data/db_helpers.h"
#include "core/data/fake_host.h"
#include "modules/data_module.h"
#include "core/schema/demo_data.h"
#include "passport/qel/qel_dispatch.h"
#include "passport/qel/qel_stages.h"
#include "passport/qel/texts.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "qel_fill.h"
#include "support/fixtures.h"
#include "support/qt_app.h"
#include "support/test_schema_env.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace dispatchtest {

using fixtures::Values;
using fixtures::operator+;
using qeltest::peer;

constexpr int kBridge = 100001;
const QByteArray kV1(13, '\x21');
const QByteArray kV2(13, '\x22');
const qint64 kBigId = (qint64(1) << 33) + 77;  // above 2^31 and 2^32

QJsonObject accepted(qint64 docid, int code = 0, const QString& description = QString())
{
    return QJsonObject{{"fields", QJsonObject{{"code", code}, {"description", description}, {"docid", docid}}}};
}

class QelDispatch : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        for (const QByteArray& key : {kV1, kV2}) {
            fixtures::addStructure(
                c, kBridge,
                {fixtures::Version{key, key == kV1 ? "2000-01-01" : "2020-01-01",
                                   key == kV1 ? "2020-01-01" : "9999-12-31",
                                   Values{{"C_ZUVO", 10}, {"PRED_ID", 77}, {"LOCATION", "Бологое"}}}});
            for (int d : {1, 2, 3})
                fixtures::addDefect(c, kBridge, key, d);
        }
        fixtures::addStructure(c, kBridge + 1, {fixtures::Version{kV1, "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
        fixtures::addStructure(c, kBridge + 2, {fixtures::Version{kV1, "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
        peer().clear();
    }

    QelServer server(const QString& preference = QStringLiteral("peer"), const QString& configured = QString())
    {
        const QString root = peer().root();
        return QelServer(
            c,
            [root, preference](const QString& name, const QString& def) {
                if (name != u"UXML_QEL_URL" || preference.isNull())
                    return def;
                return preference == u"peer" ? root : preference;
            },
            configured);
    }

    // The rows of a table as text, to compare before and after.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        Query q(c);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                if (q.field(i).isNull())
                    cells << QStringLiteral("NULL");
                else if (q.field(i).value().isArray())
                    cells << QString::fromLatin1(q.field(i).value().toBytes().toHex());
                else
                    cells << q.field(i).value().toString();
            out << cells.join(u'|');
        }
        return out;
    }
    QStringList defectRows()
    {
        return rows("SELECT I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL ORDER BY 1, 2, 3");
    }
    QStringList documentRows()
    {
        return rows(
            "SELECT I_ZUVO, H_I_ZUVO, DOC_KIND, DOC_DATE, DOC_ID, DOC_XML FROM IPI0.I_ZUVO_QEL ORDER BY 1, 2, 3");
    }
    QStringList everything() { return defectRows() + documentRows() + rows("SELECT QEL_DOC_ID FROM IPI0.I_OXR"); }

    Variant value(const QString& sql, const SqlParams& params = {}) { return SelectValue(c, sql, params); }
    qint64 docIdOf(int kind, const QByteArray& key = kV1, int izuvo = kBridge)
    {
        const Variant v =
            value("SELECT DOC_ID FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = :I AND H_I_ZUVO = :H AND DOC_KIND = :K",
                  {{"I", izuvo}, {"H", Variant::fromBytes(key)}, {"K", kind}});
        return v.isClear() ? -1 : v.toInt64();
    }
    QString dateOf(const QString& sql, const SqlParams& params)
    {
        const Variant v = value(sql, params);
        return v.isClear() ? QString() : FormatDateTime("dd.mm.yyyy", v.toDate());
    }
    QString defectDate(int defect, const QByteArray& key = kV1, int kind = 2)
    {
        return dateOf("SELECT DOC_DATE FROM IPI0.I_DEF_QEL WHERE I_ZUVO = :I AND H_I_ZUVO = :H AND I_DEF = :D AND "
                      "DOC_KIND = :K",
                      {{"I", kBridge}, {"H", Variant::fromBytes(key)}, {"D", defect}, {"K", kind}});
    }

    // A first-stage request of Class with rows (defect, date; a null date: none).
    static std::unique_ptr<SoapObject> stage1(const char* cls, const std::vector<std::pair<int, QString>>& rows,
                                              const QString& inspected = "15.03.2024")
    {
        auto r = NewQelMessage(QString::fromLatin1(cls));
        r->setInt(u"dor_id", 1);
        r->setText(u"ychastok", "Бологое - Окуловка");
        r->setText(u"data_osmotra", inspected);
        for (const auto& [defect, date] : rows) {
            SoapObject& row = r->append(u"table1");
            row.setText(u"t11", QStringLiteral("Дефект %1").arg(defect));
            row.setInt(u"t11a", defect);
            if (!date.isNull())
                row.setText(u"t12", date);
        }
        return r;
    }

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(QelDispatch, ATwoStageBlankStoresItsDefectsAndItsDocument)
{
    QelServer s = server();
    // Row 1 has its own date, row 2 takes the inspection date, the row numbered -1 ends
    // the defects: row 3 after it is sent but not stored.
    auto request = stage1("PU12_3doc1Request", {{1, "01.02.2024"}, {2, QString()}, {-1, QString()}, {3, QString()}});
    peer().script({accepted(kBigId)});
    EXPECT_EQ(SendQelRequest(request.get(), s, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(peer().lastRecord().value("path").toString(), "/WAS/QEL/pu12_3/services");
    EXPECT_EQ(defectRows().size(), 2);
    EXPECT_EQ(defectDate(1), "01.02.2024");
    EXPECT_EQ(defectDate(2), "15.03.2024");
    EXPECT_EQ(value("SELECT DOC_ID FROM IPI0.I_DEF_QEL WHERE I_DEF = 1").toInt64(), kBigId) << "kept whole";
    EXPECT_EQ(value("SELECT DOC_KIND FROM IPI0.I_DEF_QEL WHERE I_DEF = 2").toInt(), 2);
    // The document row: kind 2, the inspection date, the id whole, the XML copy.
    EXPECT_EQ(docIdOf(2), kBigId);
    EXPECT_EQ(dateOf("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2", {}), "15.03.2024");
    EXPECT_EQ(value("SELECT DOC_XML FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2").toString(), RequestToXmlText(*request));

    // The same defect later by the tunnel blank's second stage: the tunnel blank gets a
    // row of its own (kind 13), the bridge blank's row stays, so that neither form sends
    // the defect again because the other one did; a second stage without a document row
    // of its form is dated today.
    auto update = NewQelMessage(u"PU12a_14doc2Request");
    update->setInt(u"docid", kBigId);
    SoapObject& row = update->append(u"table2");
    row.setInt(u"t11a", 1);
    row.setText(u"t12", "20.04.2024");
    SoapObject& undated = update->append(u"table2");
    undated.setInt(u"t11a", 3);
    undated.setText(u"t12", QString());
    peer().script({accepted(kBigId + 1)});
    const QStringList bridgeRows = defectRows();
    EXPECT_EQ(SendQelRequest(update.get(), s, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(defectRows().size(), 4);
    EXPECT_EQ(rows("SELECT I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL WHERE DOC_KIND = 2 "
                   "ORDER BY 1, 2, 3"),
              bridgeRows);
    EXPECT_EQ(defectDate(1, kV1, 13), "20.04.2024");
    EXPECT_EQ(defectDate(3, kV1, 13), "30.12.1899") << "a second-stage row without a date";
    EXPECT_EQ(value("SELECT DOC_ID FROM IPI0.I_DEF_QEL WHERE I_DEF = 1 AND DOC_KIND = 13").toInt64(), kBigId + 1);
    EXPECT_EQ(docIdOf(13), kBigId + 1);
    EXPECT_EQ(dateOf("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 13", {}),
              FormatDateTime("dd.mm.yyyy", Clock::today()));

    // The bridge blank's own second stage updates its document of 15.03.2024: the row
    // takes the answer's id and the update's copy, and keeps the date of the document.
    auto repair = NewQelMessage(u"PU12_3doc2Request");
    repair->setInt(u"docid", kBigId);
    SoapObject& repaired = repair->append(u"table2");
    repaired.setInt(u"t11a", 2);
    repaired.setText(u"t12", "02.05.2024");
    peer().script({accepted(kBigId + 5)});
    EXPECT_EQ(SendQelRequest(repair.get(), s, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(defectDate(2), "02.05.2024");
    EXPECT_EQ(docIdOf(2), kBigId + 5);
    EXPECT_EQ(dateOf("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2", {}), "15.03.2024");
    EXPECT_EQ(value("SELECT DOC_XML FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2").toString(), RequestToXmlText(*repair));

    // Exporting the first stage again overwrites; the other version gets rows of its own.
    peer().script({accepted(kBigId + 2), accepted(kBigId + 3)});
    EXPECT_EQ(
        SendQelRequest(stage1("PU12_3doc1Request", {{2, "05.05.2024"}}).get(), s, kBridge, Variant::fromBytes(kV1)),
        QString());
    EXPECT_EQ(docIdOf(2), kBigId + 2);
    EXPECT_EQ(defectDate(2), "05.05.2024");
    EXPECT_EQ(SendQelRequest(stage1("PU12_3doc1Request", {{2, QString()}}, "16.03.2024").get(), s, kBridge,
                             Variant::fromBytes(kV2)),
              QString());
    EXPECT_EQ(defectDate(2, kV2), "16.03.2024");
    EXPECT_EQ(defectRows().size(), 5);
    EXPECT_EQ(value("SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2").toInt(), 2);

    // A defect row with neither its own date nor an inspection date stands for
    // 30.12.1899 (the store alone: the document of such a request has no date).
    auto undatedBlank = stage1("PU12_3doc1Request", {{3, QString()}}, QString());
    auto response = NewQelMessage(u"PU12_3doc1Response");
    response->setInt(u"docid", kBigId + 4);
    QString message;
    StoreDefectResults(s.StoreTarget(), kBridge, Variant::fromBytes(kV2), message, 2, *response, *undatedBlank);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(defectDate(3, kV2), "30.12.1899");
}

// A database made by an older server keys its exported defects by the defect alone: a
// second form's store overwrites that one row (as that server did) instead of failing or
// keeping nothing.
TEST_P(QelDispatch, ADefectTableOfAnOlderServerKeepsOneRowPerDefect)
{
    ExecuteStatement(c, "DROP TABLE IPI0.I_DEF_QEL");
    ExecuteStatement(c, "CREATE TABLE IPI0.I_DEF_QEL (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT "
                        "NULL, I_DEF INTEGER NOT NULL, DOC_KIND INTEGER, DOC_DATE DATE, DOC_ID BIGINT, PRIMARY KEY "
                        "(I_ZUVO, H_I_ZUVO, I_DEF))");
    QelServer s = server();
    peer().script({accepted(kBigId), accepted(kBigId + 1)});
    EXPECT_EQ(
        SendQelRequest(stage1("PU12_3doc1Request", {{1, "01.02.2024"}}).get(), s, kBridge, Variant::fromBytes(kV1)),
        QString());
    EXPECT_EQ(
        SendQelRequest(stage1("PU12a_14doc1Request", {{1, "03.03.2024"}}).get(), s, kBridge, Variant::fromBytes(kV1)),
        QString());
    EXPECT_EQ(rows("SELECT I_DEF, DOC_KIND, DOC_ID FROM IPI0.I_DEF_QEL"),
              (QStringList{QStringLiteral("1|13|%1").arg(kBigId + 1)}));
    EXPECT_EQ(defectDate(1, kV1, 13), "03.03.2024");
}

TEST_P(QelDispatch, AFailureHalfWayLeavesTheTablesAsTheyWere)
{
    QelServer s = server();
    peer().script({accepted(kBigId)});
    ASSERT_EQ(
        SendQelRequest(stage1("PU12_4doc1Request", {{1, "01.02.2024"}}).get(), s, kBridge, Variant::fromBytes(kV1)),
        QString());
    const QStringList before = everything();
    ASSERT_EQ(before.size(), 2);

    // Defect 99 is not a defect of the structure: its row cannot be written after those
    // of defects 2 and 3 were.
    peer().script({accepted(kBigId + 1)});
    const QString refused =
        SendQelRequest(stage1("PU12_4doc1Request", {{2, QString()}, {3, QString()}, {99, QString()}}).get(), s, kBridge,
                       Variant::fromBytes(kV1));
    EXPECT_EQ(refused, "Ошибка сохранения результатов выгрузки дефектов");
    EXPECT_EQ(everything(), before);

    // A date that cannot be read, on the third row: the request is not sent (the
    // service would hold a document whose defects were never kept), and the message
    // names the row.
    const int calls = peer().records().size();
    const QString unreadable =
        SendQelRequest(stage1("PU12_5doc1Request", {{2, QString()}, {3, "01.02.2024"}, {1, "31.02.2024"}}).get(), s,
                       kBridge, Variant::fromBytes(kV1));
    EXPECT_EQ(unreadable, "Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. Дефект 1: "
                          "значение \"31.02.2024\" поля t12 не является датой");
    EXPECT_EQ(everything(), before);

    // A document without its inspection date has no date: not sent either.
    const QString undated = SendQelRequest(stage1("PU12_4doc1Request", {{2, "01.02.2024"}}, QString()).get(), s,
                                           kBridge, Variant::fromBytes(kV1));
    EXPECT_EQ(undated, "Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. значение \"\" поля "
                       "data_osmotra не является датой");
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(peer().records().size(), calls) << "nothing sent";

    // A refusal of the service stores nothing.
    peer().script({accepted(0, 12, "Документ не принят")});
    const QString no =
        SendQelRequest(stage1("PU12_4doc1Request", {{2, QString()}}).get(), s, kBridge, Variant::fromBytes(kV1));
    EXPECT_TRUE(no.startsWith("Документ не принят\r\nКод ошибки:12\r\nASQELResponse:\r\n")) << no.toStdString();
    EXPECT_EQ(everything(), before);
}

// Blank 19 marks the row of its source table by its key; the table must be one of the
// row blanks' tables, the key fields its columns, one value per field; otherwise the
// request is not sent (its document row could not be kept either).
TEST_P(QelDispatch, Blank19MarksItsSourceRowOnlyInTheTablesOfTheBlank)
{
    for (int span : {1, 2})
        fixtures::addVersionRow(
            c, "IPI0.I_OXR", kBridge, kV2,
            {{"N_DET", span}, {"ID_PUT", 1}, {"N", 1}, {"DATE_ND", "2020-01-01"}, {"DATE_KD", "9999-12-31"}});
    QelServer s = server();
    auto blank19 = [](const QString& table, const QString& fields, const Variant& values) {
        auto r = NewQelMessage(u"PU12_19docRequest");
        r->setText(u"date1", "10.06.2024");
        r->setText(u"SourceTable", table);
        r->setText(u"PkFields", fields);
        r->setValue(u"PkValues", values);
        return r;
    };
    const Variant key =
        Variant::arrayOf({Variant(3), Variant(kBridge), Variant(12), Variant::fromBytes(kV2), Variant(3), Variant(1)});
    struct Bad {
        const char* what;
        QString table;
        QString fields;
        Variant values;
        const char* text;
    };
    const Bad bad[] = {
        {"another table", "IPI0.I_ZUVO", "I_ZUVO;H_I_ZUVO;N_DET", key, "не является таблицей строк бланка"},
        {"no key field", "IPI0.I_OXR", "I_ZUVO;H_I_ZUVO;N_DET = 1 OR 1", key, "не является полем"},
        {"a missing column", "IPI0.I_OXR", "I_ZUVO;H_I_ZUVO;N_SPAN", key, "не является полем"},
        {"values short", "IPI0.I_OXR", "I_ZUVO;H_I_ZUVO;N_DET;N", key, "ключ из 4 полей"},
    };
    const QStringList before = everything();
    const int calls = peer().records().size();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const QString message =
            SendQelRequest(blank19(b.table, b.fields, b.values).get(), s, kBridge, Variant::fromBytes(kV2));
        EXPECT_TRUE(message.startsWith("Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. "))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(b.text))) << message.toStdString();
        EXPECT_EQ(everything(), before) << "no document row without its source mark";
    }
    EXPECT_EQ(peer().records().size(), calls) << "nothing sent";
    peer().script({accepted(12345)});
    EXPECT_EQ(
        SendQelRequest(blank19(" ipi0.i_oxr", "I_ZUVO;H_I_ZUVO;N_DET", key).get(), s, kBridge, Variant::fromBytes(kV2)),
        QString());
    EXPECT_EQ(rows("SELECT N_DET, QEL_DOC_ID FROM IPI0.I_OXR ORDER BY 1"), (QStringList{"1|12345", "2|NULL"}));
    EXPECT_EQ(docIdOf(7, kV2), 12345);
    EXPECT_EQ(dateOf("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 7", {}), "10.06.2024");
}

// Blanks 20, 18 and 21 mark their I_WATER and I_RVWORK rows; a work that is gone is
// skipped without a message. The tunnel's blank 22 and the small structure's are kinds
// 18 and 26.
TEST_P(QelDispatch, RowBlanksMarkTheirRows)
{
    const Values dated{{"DATE_ND", "2020-01-01"}, {"DATE_KD", "9999-12-31"}};
    for (int n : {1, 2})
        fixtures::addVersionRow(c, "IPI0.I_WATER", kBridge, kV2, Values{{"N", n}} + dated);
    for (int w : {10, 11, 12, 13})
        fixtures::addVersionRow(c, "IPI0.I_RVWORK", kBridge, kV2, Values{{"I_RVWORK", w}, {"C_RWORK", 5}} + dated);
    QelServer s = server();
    const Variant key = Variant::fromBytes(kV2);

    auto water = NewQelMessage(u"PU12_20docRequest");
    water->setText(u"date1", "01.06.2024");
    water->setInt(u"WaterN", 2);
    auto painting = NewQelMessage(u"PU13_18docRequest");
    painting->setText(u"date1", "02.06.2024");
    painting->setInt(u"RworkId", 10);
    auto repairs = NewQelMessage(u"PU12a_21Request");
    for (int w : {11, 99, 13}) {
        SoapObject& row = repairs->append(u"Table1");
        row.setText(u"P_12_date", QStringLiteral("0%1.07.2024").arg(w % 10));
        row.setInt(u"RworkId", w);
    }
    auto tunnel22 = NewQelMessage(u"PU12a_22Request");
    tunnel22->setText(u"P_10_date", "04.06.2024");
    auto small22 = NewQelMessage(u"PU13_22docRequest");
    small22->setText(u"date1", "05.06.2024");
    peer().script({accepted(kBigId + 20), accepted(kBigId + 18), accepted(kBigId + 21), accepted(1), accepted(2)});
    for (SoapObject* r : {water.get(), painting.get(), repairs.get(), tunnel22.get(), small22.get()})
        EXPECT_EQ(SendQelRequest(r, s, kBridge, key), QString()) << r->soapClass().name().toStdString();

    EXPECT_EQ(rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER ORDER BY 1"),
              (QStringList{"1|NULL", "2|" + QString::number(kBigId + 20)}));
    EXPECT_EQ(rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK ORDER BY 1"),
              (QStringList{"10|" + QString::number(kBigId + 18), "11|" + QString::number(kBigId + 21), "12|NULL",
                           "13|" + QString::number(kBigId + 21)}));
    EXPECT_EQ(docIdOf(8, kV2), kBigId + 20);
    EXPECT_EQ(docIdOf(22, kV2), kBigId + 18);
    EXPECT_EQ(docIdOf(17, kV2), kBigId + 21);
    EXPECT_EQ(dateOf("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 17", {}), "03.07.2024") << "the last row's";
    EXPECT_EQ(docIdOf(18, kV2), 1);
    EXPECT_EQ(docIdOf(26, kV2), 2);
}

// A hostile service: an answer without its code, with code 0 but no document id above
// 0, an empty response element or a fault accepts nothing. The record carries the
// failure, nothing is stored and no source row is marked, so that the next export sends
// the same rows; an honest answer then keeps them.
TEST_P(QelDispatch, AnAnswerWithoutCodeOrDocumentIdStoresNothing)
{
    const Values dated{{"DATE_ND", "2020-01-01"}, {"DATE_KD", "9999-12-31"}};
    fixtures::addVersionRow(c, "IPI0.I_WATER", kBridge, kV2, Values{{"N", 1}} + dated);
    fixtures::addVersionRow(c, "IPI0.I_RVWORK", kBridge, kV2, Values{{"I_RVWORK", 10}, {"C_RWORK", 5}} + dated);
    QelServer s = server();
    const Variant key = Variant::fromBytes(kV2);
    auto water = NewQelMessage(u"PU12_20docRequest");
    water->setText(u"date1", "01.06.2024");
    water->setInt(u"WaterN", 1);
    auto works = NewQelMessage(u"PU12_21docRequest");
    SoapObject& work = works->append(u"table1");
    work.setText(u"date2", "03.07.2024");
    work.setInt(u"RworkId", 10);
    auto defects = stage1("PU12_3doc1Request", {{1, "01.02.2024"}, {2, QString()}});
    // Each request's port and response element, for the answers written by hand.
    const std::pair<SoapObject*, std::pair<QString, QString>> requests[] = {
        {water.get(), {"pu12_20", "PU12_20docResponse"}},
        {works.get(), {"pu12_21", "PU12_21docResponse"}},
        {defects.get(), {"pu12_3", "PU12_3doc1Response"}},
    };
    auto raw = [](const std::pair<QString, QString>& port, const QString& fields) {
        return QJsonObject{{"raw", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><t:" +
                                       port.second + " xmlns:t=\"http://asqel:8888/WAS/QEL/" + port.first + "\">" +
                                       fields + "</t:" + port.second + "></s:Body></s:Envelope>"}};
    };
    const std::function<QJsonObject(const std::pair<QString, QString>&)> hostile[] = {
        [&](const auto& p) { return raw(p, "<t:description/><t:docid>41</t:docid>"); },
        [&](const auto& p) { return raw(p, "<t:code>0</t:code><t:description>принят</t:description>"); },
        [&](const auto& p) { return raw(p, "<t:code>0</t:code>"); },
        [&](const auto& p) { return raw(p, ""); },
        [](const auto&) {
            return QJsonObject{{"fields", QJsonObject{{"description", ""}, {"docid", 41}}}};
        },
        [](const auto&) {
            return QJsonObject{{"fields", QJsonObject{{"code", 0}}}};
        },
        [](const auto&) {
            return QJsonObject{{"fields", QJsonObject{{"code", 0}, {"description", ""}, {"docid", 0}}}};
        },
        [](const auto&) {
            return QJsonObject{{"fault", "Server"}, {"text", "служба недоступна"}};
        },
    };
    const QStringList before = everything() + rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER") +
                               rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK");
    for (const auto& answerOf : hostile)
        for (const auto& [r, port] : requests) {
            const QJsonObject answer = answerOf(port);
            SCOPED_TRACE(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
            const int calls = peer().records().size();
            peer().script({answer});
            EXPECT_FALSE(SendQelRequest(r, s, kBridge, key).isEmpty());
            EXPECT_EQ(peer().records().size(), calls + 1) << "sent";
            EXPECT_EQ(everything() + rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER") +
                          rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK"),
                      before);
        }
    peer().script({accepted(kBigId + 20), accepted(kBigId + 21), accepted(kBigId + 3)});
    for (const auto& [r, port] : requests)
        EXPECT_EQ(SendQelRequest(r, s, kBridge, key), QString());
    EXPECT_EQ(rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER"), QStringList{"1|" + QString::number(kBigId + 20)});
    EXPECT_EQ(rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK"),
              QStringList{"10|" + QString::number(kBigId + 21)});
    EXPECT_EQ(docIdOf(2, kV2), kBigId + 3);
    EXPECT_EQ(rows("SELECT I_DEF, DOC_ID FROM IPI0.I_DEF_QEL ORDER BY 1"),
              (QStringList{"1|" + QString::number(kBigId + 3), "2|" + QString::number(kBigId + 3)}));
}

// What the stores will read is read before sending: a request whose date cannot be
// read (an observation without its date, a defect row, a row of the inspection book)
// is not sent, and its message names the row; nothing is stored.
TEST_P(QelDispatch, ARequestWhoseResultsCouldNotBeStoredIsNotSent)
{
    const Values dated{{"DATE_ND", "2020-01-01"}, {"DATE_KD", "9999-12-31"}};
    fixtures::addVersionRow(c, "IPI0.I_WATER", kBridge, kV2, Values{{"N", 3}} + dated);
    QelServer s = server();
    const Variant key = Variant::fromBytes(kV2);
    const QString head = QStringLiteral("Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. %1");
    auto notADate = [](const QString& text, const char* field) {
        return QStringLiteral("значение \"%1\" поля %2 не является датой").arg(text, QLatin1String(field));
    };
    auto water = NewQelMessage(u"PU12_20docRequest");
    water->setText(u"date1", "");
    water->setInt(u"WaterN", 3);
    auto defects = stage1("PU12_3doc1Request", {{1, "01.02.2024"}, {7, "31.02.2024"}});
    auto update = NewQelMessage(u"PU12_3doc2Request");
    update->setInt(u"docid", 5);
    SoapObject& fixed = update->append(u"table2");
    fixed.setInt(u"t11a", 4);
    fixed.setText(u"t12", "вчера");
    auto book = NewQelMessage(u"PU30Request");
    SoapObject& structure = book->append(u"row");
    structure.setInt(u"p7aint7", kBridge + 1);
    structure.setText(u"p4date", "");
    struct Case {
        SoapObject* request;
        QString message;
    };
    const Case cases[] = {
        {water.get(), head.arg("Наблюдение за водотоком N 3: " + notADate("", "date1"))},
        {defects.get(), head.arg("Дефект 7: " + notADate("31.02.2024", "t12"))},
        {update.get(), head.arg("Дефект 4: " + notADate("вчера", "t12"))},
        {book.get(), head.arg(QStringLiteral("Сооружение %1: ").arg(kBridge + 1) + notADate("", "p4date"))},
    };
    const QStringList before = everything() + rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER");
    const int calls = peer().records().size();
    for (const Case& c : cases)
        EXPECT_EQ(SendQelRequest(c.request, s, kBridge, key), c.message) << c.request->soapClass().name().toStdString();
    EXPECT_EQ(peer().records().size(), calls) << "nothing sent";
    EXPECT_EQ(everything() + rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER"), before);
}

// The inspection book keeps one kind-27 row per structure; its first update, whose
// DocId is -1, goes to the book accepted just before in the same build.
TEST_P(QelDispatch, TheInspectionBookAndItsUpdates)
{
    QelServer s = server();
    struct Entry {
        int izuvo;
        QString date;
    };
    auto book = [](const std::vector<Entry>& entries) {
        auto r = NewQelMessage(u"PU30Request");
        r->setText(u"p3str50", "Бологое");
        r->setInt(u"PredId", 77);
        for (const Entry& e : entries) {
            SoapObject& row = r->append(u"row");
            row.setInt(u"p7aint7", e.izuvo);
            row.setBytes(u"StructureKey", e.izuvo == kBridge ? kV2 : kV1);
            row.setText(u"p4date", e.date);
            row.setText(u"p7str100", QStringLiteral("Мост %1").arg(e.izuvo));
        }
        return r;
    };
    auto update = [](qint64 docId, const std::vector<std::pair<int, std::vector<QString>>>& structures) {
        auto r = NewQelMessage(u"PU30_1Request");
        r->setInt(u"DocId", docId);
        for (const auto& [izuvo, dates] : structures) {
            SoapObject& row = r->append(u"row2");
            row.setInt(u"p7aint7", izuvo);
            row.setBytes(u"StructureKey", izuvo == kBridge ? kV2 : kV1);
            for (const QString& d : dates)
                row.append(u"row3").setText(u"p9date", d);
        }
        return r;
    };
    const QString bookDate = "SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 27 AND I_ZUVO = :I";

    auto first = book({{kBridge, "01.03.2024"}, {kBridge + 1, "02.03.2024"}});
    peer().script({accepted(kBigId)});
    ASSERT_EQ(SendQelRequest(first.get(), s, -1, Variant::null()), QString());
    EXPECT_EQ(value("SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 27 AND DOC_ID = :D",
                    {{"D", Variant(static_cast<long long>(kBigId))}})
                  .toInt(),
              2);
    EXPECT_EQ(dateOf(bookDate, {{"I", kBridge + 1}}), "02.03.2024");
    EXPECT_EQ(value("SELECT DOC_XML FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = :I", {{"I", kBridge}}).toString(),
              RequestToXmlText(*first->items(u"row")[0]));

    // The first update names the book of this build.
    auto repaired = update(-1, {{kBridge, {"05.03.2024", "09.03.2024", "07.03.2024"}}, {kBridge + 2, {"09.03.2024"}}});
    peer().script({accepted(kBigId + 5)});
    ASSERT_EQ(SendQelRequest(repaired.get(), s, -1, Variant::null()), QString());
    EXPECT_EQ(repaired->intValue(u"DocId"), kBigId);
    EXPECT_TRUE(
        peer().lastRecord().value("body").toString().contains("<DocId>" + QString::number(kBigId) + "</DocId>"));
    EXPECT_EQ(dateOf(bookDate, {{"I", kBridge}}), "09.03.2024") << "the latest repair";
    EXPECT_EQ(docIdOf(27, kV2), kBigId + 5);
    EXPECT_EQ(docIdOf(27, kV1, kBridge + 1), kBigId) << "not in the update";
    EXPECT_EQ(docIdOf(27, kV1, kBridge + 2), -1) << "a structure without a row of the document is skipped";

    // An update without repairs dates the rows it finds 31.12.1899; one without rows
    // goes with -1 as it is.
    peer().script({accepted(kBigId), accepted(kBigId + 6)});
    ASSERT_EQ(SendQelRequest(update(kBigId, {{kBridge + 1, {}}}).get(), s, -1, Variant::null()), QString());
    EXPECT_EQ(dateOf(bookDate, {{"I", kBridge + 1}}), "31.12.1899");
    auto none = update(-1, {});
    ASSERT_EQ(SendQelRequest(none.get(), s, -1, Variant::null()), QString());
    EXPECT_EQ(none->intValue(u"DocId"), -1);

    // The book again with a structure added: its rows are edited, one is appended.
    peer().script({accepted(kBigId + 7)});
    ASSERT_EQ(
        SendQelRequest(book({{kBridge, "01.04.2024"}, {kBridge + 1, "02.04.2024"}, {kBridge + 2, "03.04.2024"}}).get(),
                       s, -1, Variant::null()),
        QString());
    EXPECT_EQ(value("SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 27 AND DOC_ID = :D",
                    {{"D", Variant(static_cast<long long>(kBigId + 7))}})
                  .toInt(),
              3);

    // A book the service refuses: the update of this build is not sent and the earlier
    // book's rows stay as they are.
    const QStringList before = documentRows();
    const int calls = peer().records().size();
    peer().script({accepted(0, 3, "Книга не принята")});
    EXPECT_TRUE(
        SendQelRequest(book({{kBridge, "01.05.2024"}}).get(), s, -1, Variant::null()).startsWith("Книга не принята"));
    const QString notSent = SendQelRequest(update(-1, {{kBridge, {"02.05.2024"}}}).get(), s, -1, Variant::null());
    EXPECT_TRUE(notSent.startsWith("При вызове веб-службы \"ПУ-30 обновление\" возникла ошибка:\r\n" +
                                   textOf(QelText::BookNotAccepted)))
        << notSent.toStdString();
    EXPECT_EQ(peer().records().size(), calls + 1) << "only the book was sent";
    EXPECT_EQ(documentRows(), before);
}

TEST_P(QelDispatch, TheDispatcherAnswersWithAMessageAndNeverRaises)
{
    QelServer s = server();
    const int calls = peer().records().size();
    EXPECT_EQ(SendQelRequest(nullptr, s, kBridge, Variant::fromBytes(kV1)), "Невозможно отправить пустой запрос.");
    auto response = NewQelMessage(u"ResponseData");
    EXPECT_EQ(SendQelRequest(response.get(), s, kBridge, Variant::fromBytes(kV1)),
              "Невозможно сформировать запрос для ResponseData");
    auto portMessage = NewQelMessage(u"PU12a_16Request");
    EXPECT_EQ(SendQelRequest(portMessage.get(), s, kBridge, Variant::fromBytes(kV1)),
              "Невозможно сформировать запрос для PU12a_16Request");
    EXPECT_EQ(peer().records().size(), calls) << "nothing sent";

    // A service that cannot be reached: the caption, the error, no answer text.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QelServer unreachable = server(root);
    auto card = NewQelMessage(u"PU15docRequest");
    const QString message = SendQelRequest(card.get(), unreachable, kBridge, Variant::fromBytes(kV1));
    EXPECT_TRUE(message.startsWith("При вызове веб-службы \"ПУ-15\" возникла ошибка:\r\n")) << message.toStdString();
    EXPECT_TRUE(message.contains(" \r\nASQELResponse:\r\n\r\nKemZuvoRequest:\r\n<?xml")) << message.toStdString();
    EXPECT_TRUE(documentRows().isEmpty());

    // The stage's caption names a two-stage blank's failure.
    auto stage2 = NewQelMessage(u"PU13_20doc2Request_my");
    EXPECT_TRUE(SendQelRequest(stage2.get(), unreachable, kBridge, Variant::fromBytes(kV1))
                    .startsWith("При вызове веб-службы \"ПУ-13.20 обн.\" возникла ошибка:"));

    // No address anywhere: a message, not an exception.
    QelServer nowhere = server(QString(), QString());
    EXPECT_TRUE(SendQelRequest(card.get(), nowhere, kBridge, Variant::fromBytes(kV1))
                    .contains(textOf(QelText::NoServiceAddress)));
}

// The preference UXML_QEL_URL names the root, read for every request; without it the
// server's configured root serves.
TEST_P(QelDispatch, ThePreferenceNamesTheServiceRoot)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QString preference = QStringLiteral("peer");
    const QString root = peer().root();
    QelServer s(
        c,
        [&](const QString& name, const QString& def) {
            return name == u"UXML_QEL_URL" ? (preference == "peer" ? root : preference) : def;
        },
        dead);
    auto card = NewQelMessage(u"PU17docRequest");
    qeltest::fillMessage(*card, qeltest::Fill{2, false, 1});
    peer().script({accepted(5)});
    EXPECT_EQ(SendQelRequest(card.get(), s, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(peer().lastRecord().value("path").toString(), "/WAS/QEL/pu17/services");
    EXPECT_EQ(docIdOf(28), 5) << "a card is kind 28";
    preference = dead;
    EXPECT_FALSE(SendQelRequest(card.get(), s, kBridge, Variant::fromBytes(kV1)).isEmpty());
    QelServer configured(c, {}, root);
    peer().script({accepted(6)});
    EXPECT_EQ(SendQelRequest(card.get(), configured, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(docIdOf(28), 6) << "the same form again overwrites";
}

INSTANTIATE_TEST_SUITE_P(Engines, QelDispatch, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST(QelResults, KindsCaptionsKeysAndDates)
{
    struct Kind {
        const char* cls;
        int kind;
    };
    const Kind kinds[] = {
        {"PU12docRequest", 0},     {"PU12_1Request", 1},           {"PU12_4doc2Request", 3},
        {"PU12_18Request", 6},     {"PU12_19docRequest", 7},       {"PU12_20docRequest", 8},
        {"PU12a_1docRequest", 11}, {"PU12a_15doc1Request_my", 14}, {"PU12a_22Request", 18},
        {"PU13_7Request", 19},     {"PU13_8doc1Request_my", 20},   {"PU13_22docRequest", 26},
        {"PU30Request", 27},       {"PU30_1Request", 27},          {"PU15docRequest", 28},
        {"PU16aRequest", 28},
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(QelRequestDocKind(QelMessageClass(QString::fromLatin1(k.cls))), k.kind) << k.cls;
    // Captions: the stages', those of the books' one-stage forms, others unchanged.
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU12_4doc2Request"), "?"), "ПУ-12.4 обн.");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU13_20doc1Request_my"), "?"), "ПУ-13.20");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU12_20docRequest"), "?"), "ПУ-12.20");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU16bRequest"), "?"), "ПУ-16б");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU30_1Request"), "?"), "ПУ-30 обновление");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU12docRequest"), "?"), "?");
    EXPECT_EQ(QelRequestCaption(*NewQelMessage(u"PU16aRequest"), "?"), "?");

    EXPECT_EQ(KeyFieldsToWhere("I_ZUVO;H_I_ZUVO;N_DET"),
              "I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND N_DET = :N_DET");
    EXPECT_EQ(KeyFieldsToWhere(" A "), "A = :A");

    // Dates: by the form's field, today for the forms without one; unreadable raises.
    auto blank18 = NewQelMessage(u"PU12_18Request");
    blank18->setText(u"P_10_date", "11.11.2023");
    EXPECT_EQ(QelRequestDocDate(*blank18), EncodeDate(2023, 11, 11));
    EXPECT_EQ(QelRequestDocDate(*NewQelMessage(u"PU12docRequest")), Clock::today());
    EXPECT_EQ(QelRequestDocDate(*NewQelMessage(u"PU12_21docRequest")), Clock::today()) << "a blank 21 without rows";
    EXPECT_THROW(QelRequestDocDate(*NewQelMessage(u"PU12_22docRequest")), Exception) << "an empty date1";

    // NextDefectResult stops at the first row numbered below 0; any other class has none.
    auto s1 = NewQelMessage(u"PU12_3doc1Request");
    s1->append(u"table1").setInt(u"t11a", -1);
    s1->append(u"table1").setInt(u"t11a", 4);
    int id = 0;
    TDateTime date = 0;
    EXPECT_FALSE(NextDefectResult(*s1, 0, id, date));
    EXPECT_FALSE(NextDefectResult(*NewQelMessage(u"PU15docRequest"), 0, id, date));
}

}  // namespace dispatchtest

namespace dispatchtest {

// The demo data set holds accepted documents: cards and blank-3 documents of structures
// with defects (one I_DEF_QEL row per defect, the ids above 2^32, whole), blank-21
// documents whose works are marked.
class QelDemoRows : public ::testing::TestWithParam<DbEngine> { };

TEST_P(QelDemoRows, TheDemoDataHoldsAcceptedDocuments)
{
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    DemoDataOptions o;
    o.structures = 120;
    o.railways = 1;
    o.adminPassword = QStringLiteral("demo");
    GenerateDemoData(db.connection, o);
    Connection& c = db.connection;
    EXPECT_EQ(SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 28").toInt(), 6);
    EXPECT_EQ(SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 2").toInt(), 6);
    EXPECT_GT(SelectValue(c, "SELECT MIN(DOC_ID) FROM IPI0.I_ZUVO_QEL").toInt64(), qint64(1) << 32);
    // Every defect of a blank-3 document has its row, with the document's id.
    EXPECT_EQ(SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_DEF D, IPI0.I_ZUVO_QEL Q WHERE Q.DOC_KIND = 2 AND "
                             "D.I_ZUVO = Q.I_ZUVO AND D.H_I_ZUVO = Q.H_I_ZUVO")
                  .toInt(),
              SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_DEF_QEL E, IPI0.I_ZUVO_QEL Q WHERE Q.DOC_KIND = 2 AND "
                             "E.I_ZUVO = Q.I_ZUVO AND E.H_I_ZUVO = Q.H_I_ZUVO AND E.DOC_ID = Q.DOC_ID")
                  .toInt());
    EXPECT_GT(SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_DEF_QEL").toInt(), 0);
    const int blank21 = SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 9").toInt();
    EXPECT_GT(blank21, 0);
    EXPECT_GT(SelectValue(c, "SELECT COUNT(*) FROM IPI0.I_RVWORK W, IPI0.I_ZUVO_QEL Q WHERE Q.DOC_KIND = 9 AND "
                             "W.I_ZUVO = Q.I_ZUVO AND W.H_I_ZUVO = Q.H_I_ZUVO AND W.QEL_DOC_ID = Q.DOC_ID")
                  .toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Engines, QelDemoRows, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace dispatchtest

namespace dispatchtest {

// A document module sends through the service its session named when the document was
// requested: the profile's UXML_QEL_URL, and its statements run on the module's
// connection through its hook.
class QelModuleServer : public ::testing::TestWithParam<DbEngine> { };

TEST_P(QelModuleServer, AModuleSendsWhereItsSessionSaid)
{
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    fixtures::addStructure(db.connection, kBridge,
                           {fixtures::Version{kV1, "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}}}});
    FakeHost host(db.connection);
    host.prefs[QStringLiteral("UXML_QEL_URL")] = peer().root();
    TDocDataModule module(DocumentContextOf(host));
    host.prefs.clear();  // the context keeps what the session said when it was made
    QelServer server = QelServerOf(module);
    auto card = NewQelMessage(u"PU16Request");
    qeltest::fillMessage(*card, qeltest::Fill{3, false, 1});
    peer().script({accepted(kBigId)});
    EXPECT_EQ(SendQelRequest(card.get(), server, kBridge, Variant::fromBytes(kV1)), QString());
    EXPECT_EQ(peer().lastRecord().value("path").toString(), "/WAS/QEL/pu16/services");
    EXPECT_EQ(SelectValue(db.connection, "SELECT DOC_ID FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 28").toInt64(), kBigId);
    EXPECT_TRUE(module.LastSqlInfo.contains("I_ZUVO_QEL")) << "through the module's hook";

    // A session that names no service: the export says so.
    TDocDataModule unnamed(DocumentContextOf(host));
    QelServer nowhere = QelServerOf(unnamed);
    EXPECT_TRUE(SendQelRequest(card.get(), nowhere, kBridge, Variant::fromBytes(kV1))
                    .contains(textOf(QelText::NoServiceAddress)));
}

INSTANTIATE_TEST_SUITE_P(Engines, QelModuleServer, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace dispatchtest
