// Document jobs of a session, called as a client calls them: RequestDocument, then
// ThreadProgress until -9999, then ThreadResult once; one job per session; a session
// that closes mid-job leaves no thread and no selection rows; two sessions at once.
#include "remote/server_fixture.h"
#include "documents/texts.h"
#include "support/structure_builder.h"

#include "documents/common/document_jobs.h"
#include "documents/common/record_set.h"
#include "documents/support/document_session_test.h"
#include "documents/support/sheet_test_module.h"
#include "platform/compress.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/test_workbook_reader.h"
#include "xlsheet/xlsheet.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace srvtest;
using namespace zuvo_test;

namespace {

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class DocumentJobsTest : public DocumentSessionTest {
protected:
    // Polls until -9999 (the job's end), at most ten seconds.
    static void waitForEnd(TZuvoServerApplication& a)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (call(a, "ThreadProgress").value.toInt() != -9999) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the job did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The numbers (first column) of the sheet of a result's only record.
    static QStringList sheetNumbers(const TDocRecord& rec)
    {
        TXLSheet sheet;
        QBuffer b;
        b.setData(*rec.DocData);
        b.open(QIODevice::ReadOnly);
        sheet.LoadFromStream(b);
        QStringList out;
        for (int r = 1; r < sheet.RowCount(); ++r)
            out << sheet.GetCellAsString(0, r);
        return out;
    }

    // A prepared build of a module of class M over `structures`, polled to its end.
    template <class M> void buildPrepared(const Variant& structures)
    {
        app.module<DocumentJobs>().StartPreparedDocument(
            QStringLiteral("Подготовленный документ"), QStringLiteral("Prepared"),
            [structures](const DocumentContext& context) -> std::unique_ptr<TDocumentModule> {
                return std::make_unique<M>(context, structures, false);
            },
            [](const QString& message) { return message; });
        waitForEnd(app);
    }

    static TDocRecordSet recordSet(const Variant& result)
    {
        return TDocRecordSet::FromPacket(bzipUnpack(result.toBytes()));
    }
};

// A module its caller sets up (as DocInspectionStatement does the act of an
// inspection): it brings its own structures and ignores the job's parameters.
class PreparedTestModule : public TSheetTestModule {
public:
    PreparedTestModule(const DocumentContext& context, Variant ids, bool held)
        : TSheetTestModule(context, held), ids_(std::move(ids))
    {
    }

protected:
    bool BeginBuild(const Variant&) override { return TSheetTestModule::BeginBuild(ids_); }
    bool FillDocument(const Variant&, TDocRecordSet& docData) override
    {
        return TSheetTestModule::FillDocument(ids_, docData);
    }

private:
    Variant ids_;
};

// A step of a job that waits, marked as waiting, until the test lets it go (at most
// twenty seconds).
class TestGate {
public:
    void Pass()
    {
        waiting = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!go && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        waiting = false;
    }
    std::atomic<bool> waiting{false};
    std::atomic<bool> go{false};
};

// A prepared module whose end (its destructor, after the build) waits at its gate.
class SlowEndModule : public PreparedTestModule {
public:
    using PreparedTestModule::PreparedTestModule;
    ~SlowEndModule() override { Gate().Pass(); }
    static TestGate& Gate()
    {
        static TestGate gate;
        return gate;
    }
};

// A text cell whose freeing (its section clears it) waits at its gate.
class SlowFreedCell : public TXLCString {
public:
    static const TXLCellClass* Class()
    {
        static const TXLCellClass cls(
            "TXLCString", +[]() -> TXLCell* { return new SlowFreedCell; });
        return &cls;
    }
    void DestroyObject() override { Gate().Pass(); }
    static TestGate& Gate()
    {
        static TestGate gate;
        return gate;
    }
};

// A prepared module that keeps a sheet of its own holding such a cell.
class SlowSheetModule : public PreparedTestModule {
public:
    using PreparedTestModule::PreparedTestModule;

protected:
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override
    {
        kept_.CreateCell(SlowFreedCell::Class(), 0, 0)->SetAsString(QStringLiteral("медленная"));
        return PreparedTestModule::FillDocument(params, docData);
    }

private:
    TXLSheet kept_;
};

}  // namespace

TEST_P(DocumentJobsTest, APreparedModuleRunsAsItIsAndItsRefusalsCarryTheCallersText)
{
    DocumentJobs& jobs = app.module<DocumentJobs>();
    const auto failure = [](const QString& message) { return QStringLiteral("Отказ:\r\n") + message; };
    const QString name = QStringLiteral("Подготовленный документ");
    // A preparation that raises: its message in the caller's text, and no job.
    try {
        jobs.StartPreparedDocument(
            name, QStringLiteral("Prepared"),
            [](const DocumentContext&) -> std::unique_ptr<TDocumentModule> {
                throw Exception(QStringLiteral("не подготовлен"));
            },
            failure);
        ADD_FAILURE() << "a failed preparation started a job";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Отказ:\r\nне подготовлен"));
    }
    EXPECT_EQ(call(app, "ThreadProgress").value.toInt(), -9999);

    // A held module: one job at a time, whichever way it was started.
    const Variant structures = structureArray({101, 102}, 1);
    const auto held = [&structures](const DocumentContext& context) -> std::unique_ptr<TDocumentModule> {
        return std::make_unique<PreparedTestModule>(context, structures, true);
    };
    jobs.StartPreparedDocument(name, QStringLiteral("Prepared"), held, failure);
    EXPECT_EQ(call(app, "ThreadPending").value.toString(), name);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TSheetTestModule::Waiting() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TSheetTestModule::Waiting(), 1);
    const QString running = textOf(DocText::JobRunning).arg(name);
    try {
        jobs.StartPreparedDocument(name, QStringLiteral("Prepared"), held, failure);
        ADD_FAILURE() << "a second job started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), failure(running));
    }
    EXPECT_EQ(callError(app, "RequestDocument", {"Перечень", ids({101})}),
              QStringLiteral("Ошибка во время выполнения задачи Перечень:\r\n") + running);
    TSheetTestModule::Release() = true;
    waitForEnd(app);
    EXPECT_EQ(recordSet(call(app, "ThreadResult").value).RecordCount(), 1);
    EXPECT_EQ(selectionRows(), 0);
}

TEST_P(DocumentJobsTest, ADocumentIsPolledReadOnceAndConverts)
{
    EXPECT_EQ(call(app, "ThreadProgress").value.toInt(), -9999);
    EXPECT_TRUE(call(app, "RequestDocument", {"Перечень", ids({102, 101, 103}), 55}).value.isEmpty());
    EXPECT_EQ(call(app, "ThreadPending").value.toString(), QStringLiteral("Перечень"));
    waitForEnd(app);
    const Variant result = call(app, "ThreadResult").value;
    ASSERT_TRUE(result.isByteArray()) << result.debugText().toStdString();
    EXPECT_TRUE(result.toBytes().startsWith("BZIP0001"));
    EXPECT_TRUE(call(app, "ThreadResult").value.isEmpty());  // read once

    const TDocRecordSet set = recordSet(result);
    ASSERT_EQ(set.RecordCount(), 1);
    const TDocRecord& rec = set.Records()[0];
    EXPECT_EQ(rec.DocName, QString::fromUtf8(kTestStatementTitle));
    EXPECT_EQ(rec.DocKind, QStringLiteral("XLGrid"));
    // Only the current structures of the selection, for the session's user.
    EXPECT_EQ(sheetNumbers(rec), (QStringList{"М-101", "Т-102"}));
    ASSERT_TRUE(rec.PageSetup.has_value());
    const TDocumentPageSetup setup = TDocumentPageSetup::fromBytes(*rec.PageSetup);
    EXPECT_EQ(setup.FitPageCountH, 65535);
    EXPECT_EQ(setup.OPTIONS, 0);
    THorizontalPageBreaks breaks;
    breaks.LoadFromBytes(*rec.HPageBreaks);
    ASSERT_EQ(breaks.Count(), 1);
    EXPECT_EQ(breaks.Entries[0].Index, 2);
    EXPECT_FALSE(rec.VPageBreaks.has_value());
    const QByteArray xls = XLRecordToWorkbook(*rec.DocData, *rec.PageSetup, *rec.HPageBreaks, QByteArray());
    // Read back by an independent reader (python3-xlrd).
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xls);
    file.close();
    const QJsonObject book = dumpWorkbook(file.fileName());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    EXPECT_EQ(dumpedCell(sheet, 0, 0).value("value").toString(), QStringLiteral("Номер"));
    EXPECT_EQ(dumpedCell(sheet, 1, 0).value("value").toString(), QStringLiteral("М-101"));
    EXPECT_EQ(dumpedCell(sheet, 2, 1).value("value").toDouble(), 102.0);
    EXPECT_EQ(selectionRows(), 0);  // the build removed its selection rows
}

TEST_P(DocumentJobsTest, NoDataEndsWithAnEmptyResult)
{
    call(app, "RequestDocument", {"Перечень", ids({101, 102}, true)});
    waitForEnd(app);
    EXPECT_TRUE(call(app, "ThreadResult").value.isEmpty());
}

TEST_P(DocumentJobsTest, FailuresOfTheJobAndOfTheStart)
{
    // Ids that are Null reach no module.
    call(app, "RequestDocument", {"Перечень", QJsonValue::Null});
    waitForEnd(app);
    EXPECT_EQ(call(app, "ThreadResult").value.toString(), textOf(DocText::EmptyIds));
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), textOf(DocText::EmptyIds));

    // A document no rule knows fails the start; no job runs.
    EXPECT_EQ(callError(app, "RequestDocument", {"Нет такого", ids({101})}),
              QStringLiteral("Ошибка во время выполнения задачи Нет такого:\r\nНеизвестный документ \"Нет такого\""));
    EXPECT_EQ(call(app, "ThreadProgress").value.toInt(), -9999);

    // A build that fails inside (a version key that is no byte array): its message is the
    // result and the additional error information, and the report names the document.
    Variant bad = structureArray({101, 102}, 1);
    bad.set(2, 2, Variant::arrayOf({Variant(QStringLiteral("сто")), Variant(QStringLiteral("два"))}));
    call(app, "RequestDocument", {"Перечень", variantToJson(bad)});
    waitForEnd(app);
    const QString message = call(app, "ThreadResult").value.toString();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), message);
    const QString report = call(app, "GetLastError").value.toString();
    EXPECT_TRUE(report.contains(QStringLiteral("Ошибка: ") + message)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Метод: DocumentThread.Execute: Перечень"))) << report.toStdString();
    EXPECT_EQ(selectionRows(), 0);

    // A success empties the additional error information.
    call(app, "RequestDocument", {"Перечень", ids({101})});
    waitForEnd(app);
    EXPECT_TRUE(call(app, "ThreadResult").value.isByteArray());
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), QString());
}

TEST_P(DocumentJobsTest, OneJobAtATimeAndTheSessionAnswersMeanwhile)
{
    call(app, "RequestDocument", {"Сводная ведомость 1", ids({101, 102})});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TSheetTestModule::Waiting() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TSheetTestModule::Waiting(), 1);
    EXPECT_EQ(call(app, "ThreadProgress").value.toInt(), 20);
    EXPECT_EQ(callError(app, "RequestDocument", {"Перечень", ids({101})}),
              QStringLiteral("Ошибка во время выполнения задачи Перечень:\r\nЗадача \"Сводная ведомость 1\" еще "
                             "выполняется: новая задача будет доступна после ее окончания"));
    // The session's own statements run between the job's.
    EXPECT_EQ(call(app, "GetSQLValue", {"SELECT COUNT(*) FROM IPI0.I_USER_EXT"}).value.toInt(), 2);
    TSheetTestModule::Release() = true;
    waitForEnd(app);
    EXPECT_EQ(call(app, "LastThread").value.toString(), QString());
    EXPECT_EQ(recordSet(call(app, "ThreadResult").value).RecordCount(), 1);
}

TEST_P(DocumentJobsTest, ASessionClosedMidJobLeavesNothing)
{
    const int before = threadCount();
    auto other = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.2");
    call(*other, "ConnectAs", {"Дорожник", "Пароль-3"});
    call(*other, "RequestDocument", {"Сводная ведомость 1", ids({101, 102})});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TSheetTestModule::Waiting() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TSheetTestModule::Waiting(), 1);
    EXPECT_EQ(selectionRows(), 2);
    EXPECT_GT(threadCount(), before);
    const auto closing = std::chrono::steady_clock::now();
    other.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
    EXPECT_EQ(TSheetTestModule::Waiting(), 0);
    EXPECT_EQ(selectionRows(), 0);
    EXPECT_EQ(threadCount(), before);
}

TEST_P(DocumentJobsTest, TwoSessionsBuildAtOnceWithoutMixing)
{
    TZuvoServerApplication other(home.env, "10.0.0.2");
    call(other, "ConnectAs", {"Дорожник", "Пароль-3"});
    call(app, "RequestDocument", {"Перечень", ids({101})});
    call(other, "RequestDocument", {"Перечень", ids({102})});
    waitForEnd(app);
    waitForEnd(other);
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), QStringList{"М-101"});
    EXPECT_EQ(sheetNumbers(recordSet(call(other, "ThreadResult").value).Records()[0]), QStringList{"Т-102"});
}

TEST_P(DocumentJobsTest, TheBuildsOfOneUserInTwoSessionsTakeTurns)
{
    // The user's selections are shared by the sessions: a second build of the user waits
    // until the first has ended, and each sheet holds its own selection.
    TZuvoServerApplication other(home.env, "10.0.0.2");
    call(other, "ConnectAs", {"admin", "secret"});
    call(app, "RequestDocument", {"Сводная ведомость 1", ids({101, 102})});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TSheetTestModule::Waiting() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TSheetTestModule::Waiting(), 1);
    call(other, "RequestDocument", {"Перечень", ids({102})});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(call(other, "ThreadProgress").value.toInt(), 0);  // its turn has not come
    EXPECT_EQ(selectionRows(), 2);                              // the first build's selection is whole
    TSheetTestModule::Release() = true;
    waitForEnd(app);
    waitForEnd(other);
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), (QStringList{"М-101", "Т-102"}));
    EXPECT_EQ(sheetNumbers(recordSet(call(other, "ThreadResult").value).Records()[0]), QStringList{"Т-102"});
}

// The result is there as soon as the job has packed it: the module (a sheet of
// 100,000 cells for a register) is freed after, while the client takes the result. The
// session's next build of the same user waits for that end, so that it finds the
// selection the module leaves cleared.
TEST_P(DocumentJobsTest, TheResultIsTakenWhileTheModuleEnds)
{
    SlowEndModule::Gate().go = false;
    buildPrepared<SlowEndModule>(structureArray({101, 102}, 1));
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), (QStringList{"М-101", "Т-102"}));
    EXPECT_TRUE(SlowEndModule::Gate().waiting);
    // The next build starts and waits, at progress 0, for the first module's end.
    call(app, "RequestDocument", {"Перечень", ids({102})});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(call(app, "ThreadProgress").value.toInt(), 0);
    EXPECT_TRUE(SlowEndModule::Gate().waiting);
    SlowEndModule::Gate().go = true;
    waitForEnd(app);
    EXPECT_FALSE(SlowEndModule::Gate().waiting);
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), QStringList{"Т-102"});
    EXPECT_EQ(selectionRows(), 0);
}

// The module's sheets are freed after it has left the user's turn: the session's next
// build (the held form, which waits in its fill) runs while the first module's sheet is
// still being freed.
TEST_P(DocumentJobsTest, TheNextBuildRunsWhileTheSheetsAreFreed)
{
    SlowFreedCell::Gate().go = false;
    const auto letGo = qScopeGuard([] { SlowFreedCell::Gate().go = true; });
    buildPrepared<SlowSheetModule>(structureArray({101, 102}, 1));
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), (QStringList{"М-101", "Т-102"}));
    auto waitFor = [](auto&& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    };
    ASSERT_TRUE(waitFor([] { return SlowFreedCell::Gate().waiting.load(); }));
    call(app, "RequestDocument", {"Сводная ведомость 1", ids({102})});
    EXPECT_TRUE(waitFor([] { return TSheetTestModule::Waiting() == 1; }));
    EXPECT_TRUE(SlowFreedCell::Gate().waiting);
    EXPECT_EQ(selectionRows(), 1);  // the second build's selection, the first one's cleared
    SlowFreedCell::Gate().go = true;
    EXPECT_TRUE(waitFor([] { return !SlowFreedCell::Gate().waiting; }));
    TSheetTestModule::Release() = true;
    waitForEnd(app);
    EXPECT_EQ(sheetNumbers(recordSet(call(app, "ThreadResult").value).Records()[0]), QStringList{"Т-102"});
    EXPECT_EQ(selectionRows(), 0);
}

TEST(RequestCosts, CostTimesFiveThirdsOfTheCount)
{
    ServerHome home(DbEngine::SQLite);
    TZuvoServerApplication app(home.env, "10.0.0.1");
    call(app, "ConnectAs", {"admin", "secret"});
    const struct {
        const char* name;
        int count;
        qint64 cost;
    } cases[] = {{"Карточка", 3, 1300},
                 {"Что-то еще", 2, 45},
                 {"СДС", 1, 40},
                 {"СДС", 0, 0},
                 // Counts whose 32-bit product would wrap round: the largest integer.
                 {"Карточка", 10000000, 2147483647},
                 {"АГО-1", 2147483647, 2147483647},
                 {"Перечень", 500000000, 2147483647},
                 // Just below the largest integer: still exact.
                 {"Перечень", 257698037, 5 * ((257698037 * 5LL) / 3)}};
    for (const auto& c : cases)
        EXPECT_EQ(call(app, "RequestCosts", {c.name, c.count}).value.toInt(), c.cost) << c.name << " " << c.count;
    EXPECT_EQ(callError(app, "RequestCosts", {"СДС", -3}),
              QStringLiteral("Число сооружений не может быть отрицательным: -3"));
    EXPECT_EQ(call(app, "PendingThreadStatus").value.toString(), QStringLiteral("Выполняется"));
    call(app, "set_PendingThreadStatus", {"другое"});
    EXPECT_EQ(call(app, "PendingThreadStatus").value.toString(), QStringLiteral("Выполняется"));
    EXPECT_EQ(call(app, "LastThreadStatus").value.toString(), QStringLiteral("Ok"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentJobsTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
