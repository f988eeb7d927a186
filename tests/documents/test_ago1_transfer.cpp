// The AGO-1 table 26 form as a module on both engines (its lines, the repeated section
// name, the totals, the row counts, the progress, the refusal without a selection), and
// the transfer's own rules without a server: the version text, the rows an answer
// names, the figures' texts, the table list of report ids, the progress weights, the
// results of a run that has nothing to send, the preparation (which modules, the
// connection text without the password), the version check's report of a server that
// refuses, closes or stays silent, and a cancel that ends the wait for a silent server
// at once. The transfer over
// the wire against a fake statistics server: tests/documents/e2e_ago1_transfer.py.
#include "documents/support/list_fixture.h"

#include "documents/common/record_set.h"
#include "statforms/ago1_26_module.h"
#include "statforms/agu13_module.h"
#include "statforms/transfer/ago1_texts.h"
#include "statforms/transfer/ago1_transfer.h"
#include "support/qt_fonts_app.h"
#include "support/text_tables.h"
#include "xlsheet/xlcell.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace zuvo_test;

namespace {

constexpr int kUser = 9;

Variant ints(std::initializer_list<int> values)
{
    std::vector<Variant> v;
    for (int i : values)
        v.push_back(Variant(i));
    return Variant::arrayOf(v);
}

TEST(Ago1Transfer, EveryTextIsItsOwn)
{
    expectEveryTextPresentAndDistinct<Ago1Text>();
}

TEST(Ago1Transfer, VersionTextsChooseTheServer)
{
    struct Case {
        const char* text;
        int a, b, c, d;
        bool raises;
    };
    const Case cases[] = {
        {"1.0.0.89", 1, 0, 0, 89, false}, {"1.0.0.88", 1, 0, 0, 88, false}, {"2.5", 2, 5, 0, 0, false},
        {"", 0, 0, 0, 0, false},          {"3.1.4.1.5", 3, 1, 4, 1, false}, {"1..2", 0, 0, 0, 0, true},
        {"1.x.0.90", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int a = -1, b = -1, cc = -1, d = -1;
        if (c.raises) {
            EXPECT_ANY_THROW(ParseVersionText(QString::fromUtf8(c.text), a, b, cc, d));
            continue;
        }
        ParseVersionText(QString::fromUtf8(c.text), a, b, cc, d);
        EXPECT_EQ(std::vector<int>({a, b, cc, d}), std::vector<int>({c.a, c.b, c.c, c.d}));
    }
}

TEST(Ago1Transfer, AnAnswerNamesTheRowsOfTheBlockInItsOrder)
{
    Variant block = Variant::createArray(varVariant, {{0, 7}, {0, 7}});
    for (int r = 0; r <= 7; ++r)
        for (int c = 0; c <= 7; ++c)
            block.set(r, c, Variant(r * 10 + c));
    Variant out;
    SelectAnsweredRows(ints({5, 2}), block, out);
    ASSERT_TRUE(out.isArray());
    ASSERT_EQ(out.dimCount(), 2);
    EXPECT_EQ(out.highBound(1) - out.lowBound(1), 1);
    EXPECT_EQ(out.at(0, 0).toInt(), 50);
    EXPECT_EQ(out.at(0, 7).toInt(), 57);
    EXPECT_EQ(out.at(1, 3).toInt(), 23);
    SelectAnsweredRows(ints({7}), block, out);
    EXPECT_EQ(out.dimCount(), 2);
    EXPECT_EQ(out.at(0, 1).toInt(), 71);
    for (int special : {-1, -2}) {
        SelectAnsweredRows(ints({special}), block, out);
        EXPECT_EQ(out.dimCount(), 1);
        EXPECT_EQ(out.at(0).toInt(), special);
    }
    // A row the block does not have is no answer to it.
    EXPECT_ANY_THROW(SelectAnsweredRows(ints({8}), block, out));
}

// An answer that names more rows than the block holds answers no block sent: refused
// before anything is built from it (3,000,000 indices would make 24,000,000 values).
TEST(Ago1Transfer, AnAnswerOfMoreIndicesThanRowsIsRefused)
{
    Variant block = Variant::createArray(varVariant, {{0, 7}, {0, 7}});
    for (int r = 0; r <= 7; ++r)
        for (int c = 0; c <= 7; ++c)
            block.set(r, c, Variant(r * 10 + c));
    Variant answer = Variant::createArray(varVariant, {{0, 2999999}});
    for (int i = 0; i < 3000000; ++i)
        answer.set(i, Variant(i % 8));
    Variant out;
    try {
        SelectAnsweredRows(answer, block, out);
        ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Сервер АГО-1 назвал в ответе 3000000 строк блока, а в блоке их 8: ответ не принят");
    }
    EXPECT_FALSE(out.isArray() && out.dimCount() == 2) << "no rows built";
    // As many indices as rows is an answer.
    SelectAnsweredRows(ints({7, 6, 5, 4, 3, 2, 1, 0}), block, out);
    EXPECT_EQ(out.highBound(1) - out.lowBound(1), 7);
}

TEST(Ago1Transfer, FiguresKeepTheirDigitsSeparatorAndSign)
{
    const struct {
        const char* text;
        char separator;
        const char* kept;
    } cases[] = {
        {"1 234,5", ',', "1234,5"}, {"-7", '.', "-7"},         {"", '.', "0"},     {"нет", '.', "0"},
        {"12.50", '.', "12.50"},    {" -0,25 ", ',', "-0,25"}, {"1-2", '.', "12"}, {"1,5", '.', "15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepNumberChars(QString::fromUtf8(c.text), QLatin1Char(c.separator)), QString::fromUtf8(c.kept))
            << c.text;
}

TEST(Ago1Transfer, ReportIdsNameTheirTablesOnceInTheOrderMet)
{
    EXPECT_EQ(Ago1TableListOfReportIds(ints({21, 22, 55, 99})), QStringLiteral("А, Т"));
    EXPECT_EQ(Ago1TableListOfReportIds(ints({38, 23, 24, 37})), QStringLiteral("И, Б"));
    EXPECT_EQ(Ago1TableListOfReportIds(Variant::null()), QStringLiteral("А, Б, В, Г, Д, Е, Ж, З, И, Т"));
    EXPECT_EQ(Ago1TableListOfReportIds(ints({99})), QString());
    try {
        Ago1TableListOfReportIds(Variant(21));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверное значение параметра \"массив идентификаторов отчетов\"."));
    }
    EXPECT_ANY_THROW(Ago1TableListOfReportIds(Variant::arrayOf({Variant(QStringLiteral("21; DROP"))})));
    EXPECT_EQ(Ago1DistanceIds(Variant::arrayOf({Variant(17001), Variant(QStringLiteral(" 17002 ")), Variant(3.0)})),
              std::vector<int>({17001, 17002, 3}));
    for (const Variant& bad : {Variant::arrayOf({Variant(QStringLiteral("1 OR 1=1"))}),
                               Variant::arrayOf({Variant(2.5)}), Variant::arrayOf({Variant::null()})})
        EXPECT_ANY_THROW(Ago1DistanceIds(bad));
}

TEST(Ago1Transfer, ProgressGrowsByThePartsWeights)
{
    // Three distances: the table-13 part is worth 23 % per pass, table 26 10 %.
    TAGO1Thread t;
    t.PartWeight = 70 / 3;
    std::vector<int> seen;
    for (int step : {0, 50, 100, 0, 100, 15, 100}) {
        t.SetProgress(step);
        seen.push_back(t.GetProgress());
    }
    EXPECT_EQ(seen, std::vector<int>({0, 12, 23, 23, 46, 49, 69}));
    t.PartWeight = 30 / 3;
    t.SetProgress(100);  // no fall: the base stays
    EXPECT_EQ(t.GetProgress(), 56);
    t.SetProgress(0);
    t.SetProgress(100);
    EXPECT_EQ(t.GetProgress(), 66);
    // Without a weight the step is the progress.
    TAGO1Thread plain;
    plain.SetProgress(42);
    EXPECT_EQ(plain.GetProgress(), 42);
}

TEST(Ago1Transfer, ARunWithNothingToSendSaysSo)
{
    {
        TAGO1Thread t;
        t.Ids = Variant(17001);
        t.Execute();
        const TBackgroundJob::Outcome out = t.TakeOutcome();
        EXPECT_EQ(out.result.toString(), QStringLiteral("Нет данных для обработки"));
        EXPECT_FALSE(out.failed);
    }
    {
        // An empty list of distances: a clear answer, reported (no division by zero).
        TAGO1Thread t;
        t.Ids = Variant::createArray(varVariant, {{1, 0}});
        t.Execute();
        const TBackgroundJob::Outcome out = t.TakeOutcome();
        EXPECT_EQ(out.result.toString(), textOf(Ago1Text::EmptyIds));
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.reportMethod, QStringLiteral("TAGO1Thread.Execute"));
    }
    {
        // No part named: both answers [-2].
        TAGO1Thread t;
        t.Ids = ints({17001});
        t.Execute();
        const Variant r = t.TakeOutcome().result;
        ASSERT_TRUE(r.isArray());
        ASSERT_EQ(r.highBound(1) - r.lowBound(1), 1);
        for (int i = r.lowBound(1); i <= r.highBound(1); ++i) {
            ASSERT_TRUE(r.at(i).isArray());
            EXPECT_EQ(r.at(i).at(r.at(i).lowBound(1)).toInt(), -2);
        }
    }
}

class Ago1Table26 : public ::testing::TestWithParam<DbEngine> {
public:
    void SetUp() override
    {
        addRailway(c, 17, QStringLiteral("Северная"));
        section(1701, 11, QStringLiteral("Ала - Бор"));
        section(1702, 12, QStringLiteral("Ала - Бор"));
        section(1703, 13, QStringLiteral("Вега - Гора"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO IC00.H_PUTGL (PUTGL_ID, UP_ID, NOM, KOL_SHIR_ID, COR_TIP, "
                                           "DATE_ND, DATE_KD) VALUES (17031, 1703, '1', 1, 'I', '2000-01-01', "
                                           "'9999-12-31')"));
        ExecuteStatement(c, QStringLiteral("INSERT INTO ICP0.H_PUTST (PUTST_ID, STAN_ID, NOM, PUTGL_ID, ID_KOL, "
                                           "BOOL_DEL, DOR_KOD, DATE_ND, DATE_KD) VALUES (5001, 500, '3', 17031, 3701, "
                                           "0, 17, '2000-01-01', '9999-12-31')"));
    }

    void section(int upId, int code, const QString& name)
    {
        ExecuteStatement(c,
                         QStringLiteral("INSERT INTO IC00.H_UP (UP_ID, UP_KOD, NAME, DOR_KOD, COR_TIP, DATE_ND, "
                                        "DATE_KD) VALUES (:U, :K, :N, 17, 'I', '2000-01-01', '9999-12-31')"),
                         {{"U", upId}, {"K", code}, {"N", name}});
    }

    // A railway bridge of the given length on a section (kind 100: temporary).
    void bridge(int id, int upId, double length, int kind = 10, int temporal = 0)
    {
        addPlaced(c, {.id = id, .kind = kind, .dorKod = 17, .upId = upId});
        ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET TEMPORAL = :T WHERE I_ZUVO = :I"),
                         {{"T", temporal}, {"I", id}});
        addKindRow(c, QStringLiteral("IPI0.I_GDP"), id, QString(), QString(), QStringLiteral("DLINA_P"), length);
    }

    Variant selection(std::initializer_list<int> ids)
    {
        Variant v = Variant::createArray(varVariant, {{1, int(ids.size())}, {1, 2}});
        int i = 1;
        for (int id : ids) {
            v.set(i, 1, Variant(id));
            v.set(i, 2, keyOf(id));
            ++i;
        }
        return v;
    }

    struct Steps : IDocumentOwnerThread {
        std::vector<int> seen;
        void SetProgress(int p) override { seen.push_back(p); }
        bool Cancelled() const override { return false; }
    };

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(Ago1Table26, OneLinePerSectionThenTheTotals)
{
    bridge(1, 1701, 20);
    bridge(2, 1701, 30, 100);   // temporary by its kind
    bridge(3, 1702, 5, 10, 1);  // temporary by its mark
    bridge(4, 1703, 12.5);
    bridge(5, 0, 40);  // on the station track of section 1703
    ExecuteStatement(c, QStringLiteral("UPDATE IPI0.I_ZUVO SET PCHM = 500, C_KP = 5001 WHERE I_ZUVO = 5"));
    bridge(6, 1701, 7);  // not in the selection
    TAGO1_26Module m(DocumentContext{&c, kUser, listDate()});
    Steps steps;
    m.OwnerThread = &steps;
    TDocRecordSet docs;
    ASSERT_TRUE(m.BuildDocument(selection({1, 2, 3, 4, 5}), docs));
    ASSERT_EQ(docs.RecordCount(), 1);
    EXPECT_EQ(docs.Records()[0].DocName, QStringLiteral("АГО-1, таблица 26. Мосты"));
    EXPECT_EQ(docs.Records()[0].DocKind, QStringLiteral("XLGrid"));
    TXLSheet& s = m.ListSheet;
    EXPECT_EQ(s.RowCount(), 7 + 3);
    EXPECT_EQ(s.GetCellAsString(1, 2), QStringLiteral("на 01.01.2025 г."));
    // By the bridge count, then the temporary count: 1702 (1, 1), 1703 (2, 0), 1701 (2, 1).
    EXPECT_EQ(s.GetCellAsString(1, 6), QStringLiteral("Ала - Бор"));
    EXPECT_EQ(s.GetCellAsString(3, 6), QStringLiteral("1"));
    EXPECT_EQ(s.GetCellAsString(1, 7), QStringLiteral("Вега - Гора"));
    EXPECT_EQ(s.GetCellAsString(3, 7), QStringLiteral("2"));
    EXPECT_EQ(s.GetCellAsString(4, 7), QStringLiteral("0"));
    EXPECT_EQ(s.GetCellAsString(5, 7).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("52.5"));
    EXPECT_EQ(s.GetCellAsString(1, 8), QStringLiteral("Ала - Бор"));
    EXPECT_EQ(s.GetCellAsString(3, 8), QStringLiteral("2"));
    EXPECT_EQ(s.GetCellAsString(4, 8), QStringLiteral("1"));
    EXPECT_EQ(s.GetCellAsString(5, 8), QStringLiteral("50"));
    EXPECT_EQ(s.GetCellAsString(1, 9), QStringLiteral("ВСЕГО"));
    EXPECT_EQ(s.GetCellAsString(3, 9), QStringLiteral("5"));
    EXPECT_EQ(s.GetCellAsString(4, 9), QStringLiteral("2"));
    EXPECT_EQ(s.GetCellAsString(5, 9).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("107.5"));
    EXPECT_EQ(steps.seen, std::vector<int>({5, 15, 36, 57, 79}));
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

TEST_P(Ago1Table26, TheSameSectionNameTwiceAndAnEmptyResult)
{
    bridge(1, 1701, 20);
    bridge(2, 1702, 30);
    {
        TAGO1_26Module m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        ASSERT_TRUE(m.BuildDocument(selection({1, 2}), docs));
        EXPECT_EQ(m.ListSheet.GetCellAsString(1, 6), QStringLiteral("Ала - Бор"));
        EXPECT_EQ(m.ListSheet.GetCellAsString(1, 7), QStringLiteral("--//--"));
        EXPECT_EQ(m.ListSheet.RowCount(), 7 + 2);
    }
    {
        // A structure without a section: the totals take row 6, one empty row after them.
        bridge(3, 1799, 10);
        TAGO1_26Module m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        ASSERT_TRUE(m.BuildDocument(selection({3}), docs));
        EXPECT_EQ(m.ListSheet.GetCellAsString(1, 6), QStringLiteral("ВСЕГО"));
        EXPECT_EQ(m.ListSheet.GetCellAsString(3, 6), QStringLiteral("0"));
        EXPECT_EQ(m.ListSheet.RowCount(), 8);
    }
    {
        TAGO1_26Module m(DocumentContext{&c, kUser, listDate()});
        TDocRecordSet docs;
        EXPECT_FALSE(m.BuildDocument(Variant(), docs));
        EXPECT_EQ(docs.RecordCount(), 0);
    }
}

TEST_P(Ago1Table26, ThePreparationMakesTheModulesTheListNames)
{
    const struct {
        const char* list;
        bool agu13, ago26;
    } cases[] = {{"Т", false, true}, {"А, Т", true, true}, {"Б, В", true, false}, {"", false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.list);
        std::vector<QString> reports;
        Ago1Session s;
        s.context = DocumentContext{&c, kUser, listDate()};
        s.userName = QStringLiteral("inspector");
        s.password = QStringLiteral("secret-pw-1");
        s.server.address = QStringLiteral("127.0.0.1");
        s.server.port = 1;  // nothing listens there
        s.server.timeoutSeconds = 5;
        s.report = [&](const std::exception&, const QString& method, const QString& extra) {
            reports.push_back(method + QStringLiteral("|") + extra);
        };
        TAGO1Thread t;
        t.TableList = QString::fromUtf8(k.list);
        t.SetSession(s);
        InitAgo1Transfer(t, ints({17001}));
        EXPECT_TRUE(reports.empty());  // the server is asked nothing before the run
        EXPECT_EQ(bool(t.Agu13), k.agu13);
        EXPECT_EQ(bool(t.Ago26), k.ago26);
        if (k.agu13) {
            EXPECT_EQ(t.ConnectionInfo, QStringLiteral("Address: 127.0.0.1\r\nLogin: inspector\r\n"));
            EXPECT_EQ(t.Agu13->TableList, QString::fromUtf8(k.list));
        }
        EXPECT_FALSE(t.ConnectionInfo.contains(QStringLiteral("secret")));
    }
}

TEST_P(Ago1Table26, ThePartsRefuseMoreDistancesThanTheLimitBeforeAnyCall)
{
    Ago1Session s;
    s.context = DocumentContext{&c, kUser, listDate()};
    s.maxDistances = 2;
    s.server.port = 1;  // nothing listens there: a call would fail otherwise
    const QString refusal = QStringLiteral(
        "Слишком много дистанций пути для одной передачи серверу АГО-1: 3 (не более 2, kem3.ini, раздел [Limits], "
        "ключ Ago1MaxDistances).");
    std::vector<TBackgroundJob::Report> reports;
    Variant answer;
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        TAGO1_26Module table26(s.context);
        TAgo1Connection c26(s.server);
        try {
            SendAgo1Table26(table26, c26, s, ints({1, 2, 3}), mode, answer);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), refusal);
        }
        TAGU13Datamodule table13(s.context);
        TAgo1Connection c13(s.server);
        try {
            SendAgu13Tables(table13, c13, s, ints({1, 2, 3}), mode, answer, reports);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), refusal);
        }
        EXPECT_EQ(answer.at(answer.lowBound(1)).toInt(), -2);
    }
    // Table 13's part reports its failure under its own method.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].method, QStringLiteral("Ошибка при формировании или передаче данных серверу АГО-1"));
}

// A session that closes while the transfer's version check waits for a statistics
// server that took the connection and stays silent: the wait ends at once (not by the
// time-out), and the run ends as cancelled, with nothing to report.
TEST_P(Ago1Table26, ACancelEndsTheWaitForASilentServer)
{
    QTcpServer silent;  // the system takes the connection; nobody ever answers it
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Ago1Session s;
    s.context = DocumentContext{&c, kUser, listDate()};
    s.server.address = QStringLiteral("127.0.0.1");
    s.server.port = silent.serverPort();
    s.server.timeoutSeconds = 3600;
    TAGO1Thread t;
    t.TableList = QStringLiteral("Т");
    t.SetSession(s);
    t.Ids = ints({17001});
    t.Ago26 = std::make_unique<TAGO1_26Module>(s.context);
    t.Ago26->OwnerThread = &t;
    t.Ago26->UserID = kUser;
    t.Ago26->CurrentDate = listDate();
    t.Start();
    ASSERT_TRUE(silent.waitForNewConnection(30000));  // the version check's connection opens
    EXPECT_FALSE(t.Wait(200));
    t.Cancel();
    ASSERT_TRUE(t.Wait(30000)) << "the cancel did not end the wait";
    const TBackgroundJob::Outcome out = t.TakeOutcome();
    EXPECT_EQ(out.result.toString(), QStringLiteral("Задача прервана: сеанс закрыт"));
    EXPECT_FALSE(out.failed);
    EXPECT_TRUE(out.reports.empty());
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);

    // Once aborted, a connection never opens.
    Ago1Abort abort;
    abort.Abort();
    TAgo1Connection after(s.server, &abort);
    after.ServerName = Ago1ServerNameOf(0);
    EXPECT_THROW(after.Open(), EJobCancelled);
    EXPECT_FALSE(after.Connected());
}

// The version check of a server that refuses the connection, takes it and closes it,
// or takes it and stays silent: the older server, and the check's failure reported in
// the system's words; aborted, the check passes the cancel on and reports nothing.
TEST(Ago1Transfer, AVersionCheckThatFailsSaysWhyAndChoosesTheOlderServer)
{
    // Takes one connection and closes it at once.
    const int closing = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closing, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(closing, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(closing, 1), 0);
    ASSERT_EQ(::getsockname(closing, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::thread closer([closing] {
        const int c = ::accept(closing, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
    });
    QTcpServer silent;  // the system takes the connection; nobody ever answers it
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));

    const struct {
        const char* label;
        int port;
        const char* reason;
    } cases[] = {
        {"refused", 1, "соединение отклонено"},
        {"closed", ntohs(addr.sin_port), "сервер закрыл соединение"},
        {"silent", silent.serverPort(), "нет ответа за 1 с (kem3.ini, раздел [Limits], ключ Ago1Timeout)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        Ago1ServerOptions server;
        server.address = QStringLiteral("127.0.0.1");
        server.port = k.port;
        server.timeoutSeconds = 1;
        TAGO1Thread t;
        t.ServerMode = 1;
        Ago1Abort abort;
        std::vector<TBackgroundJob::Report> reports;
        CheckAgo1ServerVersion(t, server, &abort, reports);
        EXPECT_EQ(t.ServerMode, 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].method, QStringLiteral("Ошибка проверки версии сервера АГО-1."));
        EXPECT_EQ(reports[0].message, QStringLiteral("Сервер АГО-1 на машине 127.0.0.1 (порт %1) недоступен: %2")
                                          .arg(k.port)
                                          .arg(QString::fromUtf8(k.reason)));
    }
    closer.join();
    ::close(closing);

    Ago1ServerOptions server;
    server.port = silent.serverPort();
    Ago1Abort abort;
    abort.Abort();
    TAGO1Thread t;
    std::vector<TBackgroundJob::Report> reports;
    EXPECT_THROW(CheckAgo1ServerVersion(t, server, &abort, reports), EJobCancelled);
    EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Ago1Table26, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
