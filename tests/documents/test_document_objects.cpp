// The document objects as a client reaches them: InitializeDocuments, Objects, the
// members "#N.Member" of TDocuments, TDocument, TDocDataElement and TDocPageSetup, a
// build polled to its end and converted, and the refusals (a kind not built here, ids
// that are not rows, a second build of the session, dead references), on SQLite and
// PostgreSQL.
#include "remote/server_fixture.h"
#include "support/structure_builder.h"

#include "documents/common/document_kind.h"
#include "documents/common/document_objects.h"
#include "remote/document_kinds.h"
#include "remote/object_dispatch.h"
#include "statforms/ago1_26_module.h"
#include "documents/support/document_session_test.h"
#include "documents/support/sheet_test_module.h"
#include "xlsheet/test_workbook_reader.h"

#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace srvtest;
using namespace zuvo_test;

namespace {

// Drives the document objects through the same calls a client makes, once per database engine, and
// checks the answers together with the rows left in the database. A test goes from the slot
// InitializeDocuments answers to the collection, then to a document, its elements and their page
// setup; each step yields a reference number that member() builds into the next method name.
// CreateDocument returns while the build still runs, so results are read only after Progress has
// come to -9999. The calls of a test share one session, with its single running build and its
// error texts, so their order matters.
class DocumentObjectsTest : public DocumentSessionTest {
protected:
    // The reference number of an object a call answered.
    static qint64 ref(const CallResult& r)
    {
        // A nil reference also carries the type "object" but has a null id, so it passes the check
        // and comes back as -1. Tests that expect nil therefore look at the JSON themselves.
        const QJsonObject o = r.json.toObject();
        EXPECT_EQ(o.value("$type").toString(), "object") << QJsonDocument(o).toJson().toStdString();
        return o.value("id").toInteger(-1);
    }
    // Reference 12 and "Caption" give "#12.Caption", which the dispatcher takes as an ordinary
    // method name.
    QString member(qint64 id, const char* name) { return QStringLiteral("#%1.%2").arg(id).arg(QLatin1String(name)); }
    Variant get(qint64 id, const char* name, const QJsonArray& args = {})
    {
        // Only the decoded value is kept here. Members that answer an object go through ref(),
        // which needs the JSON form.
        return call(app, member(id, name), args).value;
    }
    QString fails(qint64 id, const char* name, const QJsonArray& args = {})
    {
        return callError(app, member(id, name), args);
    }

    qint64 collection()
    {
        // The slot number is not a reference: Objects turns it into one, and ReleaseObject takes
        // the slot again. Tests that release the collection do these two steps themselves to keep
        // the slot.
        const int slot = call(app, "InitializeDocuments").value.toInt();
        return ref(call(app, "Objects", {slot}));
    }
    // Each use asks InitializeDocuments again. A test that needs two documents of the same
    // collection fetches the collection once and indexes it directly.
    qint64 document(int index) { return ref(call(app, member(collection(), "Documents"), {index})); }

    // Polls Progress until -9999, at most ten seconds.
    void waitForEnd(qint64 doc)
    {
        // The steady clock keeps the ten-second limit independent of changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // An idle document answers -9999 too, so this proves the end of a build only when
        // CreateDocument was accepted before it.
        while (get(doc, "Progress").toInt() != -9999) {
            // A fatal assertion in a helper leaves only the helper: the test that called it is
            // marked failed but runs on.
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the build did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void waitForProgress(qint64 doc, int value)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The comparison is for equality, so the build has to stay at the value. One that merely
        // passes through it between two polls, 5 ms apart, could be missed.
        while (get(doc, "Progress").toInt() != value) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the build did not reach " << value;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Tests compare this count with one taken before the build, so events already in the table do
    // not disturb them.
    int events(int code) { return home.scalar("SELECT COUNT(*) FROM IPI0.I_EVENTS WHERE C_EVENT = :C", {{"C", code}}); }
};

}  // namespace

TEST_P(DocumentObjectsTest, TheCollectionHoldsTheTwentyThreeKindsInTheirOrder)
{
    const qint64 docs = collection();
    EXPECT_EQ(get(docs, "DocumentsCount").toInt(), 23);
    // The position in this list is the index a client passes, so moving a kind in the registry
    // shows up here as a wrong caption.
    const std::vector<const char*> captions = {"Перечень",
                                               "АГУ-4, таблица 12",
                                               "АГУ-4, таблица 13",
                                               "АГО-1, таблица 12",
                                               "Сводная ведомость 1",
                                               "Сводная ведомость 2",
                                               "Сводная ведомость 3",
                                               "Ведомость окраски",
                                               "Ведомость укладки охранных приспособлений",
                                               "Ведомость укладки мостового бруса",
                                               "Ведомость укладки мостового настила",
                                               "Акт осмотра",
                                               "Отчет об осмотре 1",
                                               "Отчет об осмотре 2",
                                               "Карточка",
                                               "Ведомость балльных оценок",
                                               "Ведомость оценок краткая",
                                               "Ведомость оценок текущих",
                                               "Слабые и дефектные сооружения",
                                               "План рекомендумеых работ",
                                               "АГО-1, таблица 26",
                                               "Подсчет балльности",
                                               "Проверка целостности данных"};
    // Fatal, because the loop below pairs each index with a caption and has no meaning if the
    // registry and the list differ in length.
    ASSERT_EQ(documentKindRegistry().objectKinds().size(), captions.size());
    for (int i = 0; i < 23; ++i) {
        SCOPED_TRACE(i);
        // The caption is reachable by two ways, from the collection by index and from the document
        // itself, and both have to agree with the list.
        EXPECT_EQ(get(docs, "DocumentCaptions", {i}).toString(), QString::fromUtf8(captions[size_t(i)]));
        const qint64 doc = ref(call(app, member(docs, "Documents"), {i}));
        EXPECT_EQ(get(doc, "Caption").toString(), QString::fromUtf8(captions[size_t(i)]));
    }
    // The same document goes out under the same reference.
    EXPECT_EQ(ref(call(app, member(docs, "Documents"), {5})), ref(call(app, member(docs, "Documents"), {5})));
    // Indexes outside the collection are refused; the collection stays as it was.
    for (int bad : {23, -1}) {
        SCOPED_TRACE(bad);
        // 23 is the first index past the end and -1 the first before the start; the message names
        // the valid range, 0..22 for 23 kinds.
        EXPECT_EQ(fails(docs, "Documents", {bad}),
                  QStringLiteral("Индекс %1 вне допустимого диапазона (0..22)").arg(bad));
        EXPECT_EQ(fails(docs, "DocumentCaptions", {bad}),
                  QStringLiteral("Индекс %1 вне допустимого диапазона (0..22)").arg(bad));
    }
    EXPECT_EQ(get(docs, "DocumentsCount").toInt(), 23);
}

TEST_P(DocumentObjectsTest, ANewDocumentHasNothingYet)
{
    const qint64 doc = document(7);
    // The same value a finished build leaves. What tells a document never built from a finished
    // one is DataResult, crNoData here.
    EXPECT_EQ(get(doc, "Progress").toInt(), -9999);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crNoData));
    EXPECT_EQ(get(doc, "Format").toInt(), int(dfEmpty));
    // With no elements even index 0 is outside the list. Unlike Documents, which refuses a bad
    // index with an error, DataElements answers nil, so a client has to test the reference.
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 0);
    EXPECT_EQ(get(doc, "DataCompressed"), Variant(false));
    EXPECT_TRUE(get(doc, "BinaryResult").isEmpty());
    // An element index outside the list answers a nil reference.
    EXPECT_TRUE(call(app, member(doc, "DataElements"), {0}).json.toObject().value("id").isNull());
}

TEST_P(DocumentObjectsTest, AnExcelBuildEndsWithOneWorkbookPerSheet)
{
    const qint64 doc = document(0);  // the test kind stands for TListDataModule here
    // Taken before CreateDocument, since the build adds its event on another thread and could do
    // so before a later count.
    const int before = events(0);
    // The ids go in as 102, 101, 103, while the sheet read back below has М-101 in row 1, Т-102 in
    // row 2 and nothing in row 3. The rows do not follow the order of the request, and 103 yields
    // none.
    call(app, member(doc, "CreateDocument"), {ids({102, 101, 103}), "параметр", int(dfExcelWorkbook)});
    // The pending task goes by the name of the registered kind, although a test module does the
    // work.
    EXPECT_EQ(call(app, "ThreadPending").value.toString(), "TListDataModule");
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crOk));
    EXPECT_EQ(get(doc, "Format").toInt(), int(dfExcelWorkbook));
    ASSERT_EQ(get(doc, "DataElementsCount").toInt(), 1);
    EXPECT_EQ(events(0), before + 1);  // the build is registered with its kind's event code
    // The ids of a build are held in selection rows while it runs; none may remain once it has
    // ended.
    EXPECT_EQ(selectionRows(), 0);
    const Variant binary = get(doc, "BinaryResult");
    ASSERT_TRUE(binary.isByteArray());
    // BinaryResult is the record set in its own marked form, not the workbook. The workbook is in
    // the Data of the element.
    EXPECT_TRUE(binary.toBytes().startsWith("BZIP0001"));

    // The reference is kept past Clear, to show below that it dies with the element.
    const qint64 element = ref(call(app, member(doc, "DataElements"), {0}));
    EXPECT_EQ(get(element, "Caption").toString(), QString::fromUtf8(kTestStatementTitle));
    const Variant data = get(element, "Data");
    ASSERT_TRUE(data.isByteArray());
    // The workbook read back by an independent reader (python3-xlrd).
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data.toBytes());
    // Closing flushes the buffered bytes; the reader opens the file by name and would otherwise
    // find it incomplete.
    file.close();
    const QJsonObject book = dumpWorkbook(file.fileName());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    EXPECT_EQ(dumpedCell(sheet, 1, 0).value("value").toString(), QStringLiteral("М-101"));
    EXPECT_EQ(dumpedCell(sheet, 2, 0).value("value").toString(), QStringLiteral("Т-102"));
    EXPECT_EQ(dumpedCell(sheet, 2, 1).value("value").toDouble(), 102.0);
    // A reader may leave an empty cell out of its dump or give it with an empty value, so both
    // forms count as no third row.
    EXPECT_TRUE(dumpedCell(sheet, 3, 0).isEmpty() || dumpedCell(sheet, 3, 0).value("value").toString().isEmpty());

    // Clear drops the elements and the outcome but keeps the record set.
    call(app, member(doc, "Clear"));
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 0);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crNoData));
    EXPECT_EQ(get(doc, "Format").toInt(), int(dfEmpty));
    EXPECT_EQ(get(doc, "BinaryResult"), binary);
    // The cleared element's reference is dead now.
    const QString dead = fails(element, "Caption");
    EXPECT_EQ(dead, QStringLiteral("Объект #%1 не существует или уже освобожден").arg(element));
}

TEST_P(DocumentObjectsTest, AnotherFormatKeepsTheRecordSetAndMakesNoElements)
{
    const qint64 doc = document(0);
    // This element is there before the build, so the count of 0 afterwards shows that the build
    // dropped it and added none of its own.
    call(app, member(doc, "AddDataElement"), {"старый", 1});
    call(app, member(doc, "CreateDocument"), {ids({101}), QJsonValue(), int(dfXLGrid)});
    waitForEnd(doc);
    // The outcome speaks of the conversion, not of the build: the record set is there, but no
    // elements were made from it in this format, and Format stays dfEmpty.
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crUnsupportedFormat));
    EXPECT_EQ(get(doc, "Format").toInt(), int(dfEmpty));
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 0);
    EXPECT_TRUE(get(doc, "BinaryResult").toBytes().startsWith("BZIP0001"));
}

TEST_P(DocumentObjectsTest, NoCurrentDataGoesToBinaryResultWhateverEarlierJobsLeft)
{
    // Rows without a version key select nothing: the text is the result.
    const qint64 doc = document(0);
    call(app, member(doc, "CreateDocument"), {ids({101, 102}, true), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crUnsupportedFormat));
    // Here BinaryResult holds text instead of bytes, so a client has to look at its type. Only the
    // start is compared, because the message goes on after it.
    EXPECT_TRUE(get(doc, "BinaryResult").toString().startsWith("Нет данных по выбранным объектам на "));
    // The additional error information belongs to one job: what was left from before
    // neither makes this build an unknown error nor stays after it.
    call(app, "SetAdditionalErrorInfo", {"прежняя ошибка"});
    // The same request as before, now with an error text planted first. An unchanged outcome shows
    // that the build does not mistake the old text for its own failure.
    call(app, member(doc, "CreateDocument"), {ids({101, 102}, true), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crUnsupportedFormat));
    EXPECT_TRUE(get(doc, "BinaryResult").toString().startsWith("Нет данных по выбранным объектам на "));
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), QString());
}

TEST_P(DocumentObjectsTest, WhatTheWorkbookLeavesOutIsInTheAdditionalErrorInformation)
{
    // 300 column breaks: the workbook keeps 255 and says so; the conversion succeeds.
    const qint64 doc = document(0);
    // The test kind takes a number in the parameter as the count of column breaks to put on its
    // sheet.
    call(app, member(doc, "CreateDocument"), {ids({101}), 300, int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crOk));
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 1);
    // The outcome is crOk although 300 - 255 = 45 breaks were dropped, so the additional
    // information is the only place where a client learns of the loss.
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(),
              QStringLiteral("Вертикальных разрывов страниц 300, книга Excel допускает не более 255: остальные не "
                             "записаны"));
    // A build the workbook holds whole leaves the information empty.
    call(app, member(doc, "CreateDocument"), {ids({101}), 255, int(dfExcelWorkbook)});
    // 255 is the largest count that fits. The information left by the 300 breaks of the previous
    // build has to be gone after this one.
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crOk));
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), QString());
}

TEST_P(DocumentObjectsTest, AWorkbookThatCannotBeMadeIsAClientErrorReportOfTheConversion)
{
    // The build succeeds; its second sheet holds no sheet stream, so the conversion fails:
    // the result stays "unsupported", no element is kept, and the failure is reported as a
    // client error of the conversion (the text GetLastError answers).
    const qint64 doc = document(0);
    call(app, member(doc, "CreateDocument"), {ids({101}), QStringLiteral("broken"), int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crUnsupportedFormat));
    // Read before the next build. The checks look for parts of the report and leave the exact
    // wording of the underlying error open.
    const QString report = call(app, "GetLastError").value.toString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Ошибка клиента"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Метод: TDocDataModule.Convert\r\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Ошибка: "))) << report.toStdString();
    // The same document converts again once its build is sound.
    call(app, member(doc, "CreateDocument"), {ids({101}), 0, int(dfExcelWorkbook)});
    // The build runs on the same document as the failed one, which shows that the failure left
    // neither the document nor the session blocked.
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crOk));
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 1);
}

TEST_P(DocumentObjectsTest, ABuildThatFailsIsAnUnknownErrorWithItsMessage)
{
    const qint64 doc = document(0);
    call(app, member(doc, "CreateDocument"), {ids({101}), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(doc);
    // Fatal, because the rest of the test compares against what this good build left behind.
    ASSERT_EQ(get(doc, "DataResult").toInt(), int(crOk));
    const Variant binary = get(doc, "BinaryResult");
    // A version key that is no byte array: filling the selection fails inside the build.
    Variant bad = structureArray({101, 102}, 1);
    // Column 2 is the version key H_I_ZUVO. The array keeps its two dimensions, so CreateDocument
    // accepts it and the error arises only later, on the build's thread.
    bad.set(2, 2, Variant::arrayOf({Variant(QStringLiteral("сто")), Variant(QStringLiteral("два"))}));
    call(app, member(doc, "CreateDocument"), {variantToJson(bad), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crUnknownError));
    const QString message = call(app, "GetAdditionalErrorInfo").value.toString();
    EXPECT_FALSE(message.isEmpty());
    // The failure is told in two places, and the text has to be the same in both: alone in the
    // additional information, and after "Ошибка: " in the report.
    EXPECT_TRUE(call(app, "GetLastError").value.toString().contains(QStringLiteral("Ошибка: ") + message));
    // The earlier result and its element stay; the failed build left no selection rows.
    EXPECT_EQ(get(doc, "BinaryResult"), binary);
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 1);
    EXPECT_EQ(selectionRows(), 0);
}

TEST_P(DocumentObjectsTest, ABuildThatCannotStartFailsClearlyAndLeavesTheDocumentIdle)
{
    struct Case {
        int index;
        QJsonValue ids;
        QString message;
    };
    // The common reason of the three cases with bad ids; the heading with the caption of the
    // document is put before it in each case.
    const QString notRows = QStringLiteral(
        "Массив идентификаторов сооружений должен быть двумерным: строки со столбцами 1 (I_ZUVO) и 2 (H_I_ZUVO)");
    // Every kind is built here: table 26 made unbuilt for the case stands for a kind this
    // server lacks.
    documentKindRegistry().setMaker(QStringLiteral("TAGO1_26Module"), {});
    // The registry is shared by the whole process, so the maker has to come back even if the test
    // stops early. Without this, later tests would find table 26 unbuilt.
    const auto restore = qScopeGuard(
        [] { documentKindRegistry().setMaker(QStringLiteral("TAGO1_26Module"), MakerOf<TAGO1_26Module>()); });
    // The bad ids are a plain number, an array of one dimension and a null. None has rows and
    // columns, and all three get the same message.
    const std::vector<Case> cases = {
        {20, ids({101}),
         QStringLiteral("Ошибка во время выполнения задачи АГО-1, таблица 26:\r\nДокумент \"АГО-1, таблица "
                        "26\" не реализован на этом сервере")},
        {0, QJsonValue(101), QStringLiteral("Ошибка во время выполнения задачи Перечень:\r\n") + notRows},
        {0, QJsonArray{101, 102}, QStringLiteral("Ошибка во время выполнения задачи Перечень:\r\n") + notRows},
        {0, QJsonValue(), QStringLiteral("Ошибка во время выполнения задачи Перечень:\r\n") + notRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const qint64 doc = document(c.index);
        // These refusals come out of CreateDocument itself, before any thread starts, so there is
        // nothing to wait for and the document still has its first state.
        EXPECT_EQ(fails(doc, "CreateDocument", {c.ids, QJsonValue(), int(dfExcelWorkbook)}), c.message);
        EXPECT_EQ(get(doc, "Progress").toInt(), -9999);
        EXPECT_EQ(get(doc, "DataResult").toInt(), int(crNoData));
        // The report names the method RequestDocument.
        EXPECT_TRUE(call(app, "GetLastError").value.toString().contains("RequestDocument"));
    }
}

TEST_P(DocumentObjectsTest, ASessionRunsOneBuildAtATime)
{
    const qint64 docs = collection();
    const qint64 held = ref(call(app, member(docs, "Documents"), {4}));  // the held test kind
    const qint64 other = ref(call(app, member(docs, "Documents"), {0}));
    const int before = events(1021);
    call(app, member(held, "CreateDocument"), {ids({101, 102}), QJsonValue(), int(dfExcelWorkbook)});
    // The held kind stops at 20 until it is released, so the refusals below surely meet a running
    // build and do not depend on timing.
    waitForProgress(held, 20);
    const QString running = QStringLiteral("Задача \"TCommon1DataModule\" еще выполняется: новая задача будет доступна "
                                           "после ее окончания");
    // The refusal is tried by three ways: the same document, another document and the plain
    // RequestDocument call. The heading names the document asked for, while the text after it
    // names the task that is running.
    EXPECT_EQ(fails(held, "CreateDocument", {ids({101}), QJsonValue(), int(dfExcelWorkbook)}),
              "Ошибка во время выполнения задачи Сводная ведомость 1:\r\n" + running);
    EXPECT_EQ(fails(other, "CreateDocument", {ids({101}), QJsonValue(), int(dfExcelWorkbook)}),
              "Ошибка во время выполнения задачи Перечень:\r\n" + running);
    EXPECT_EQ(callError(app, "RequestDocument", {"Перечень", ids({101}), 0}),
              "Ошибка во время выполнения задачи Перечень:\r\n" + running);
    EXPECT_EQ(get(held, "Progress").toInt(), 20);  // the running build goes on
    // This has to come before waitForEnd: until the flag is set the held build stays at 20, and
    // the wait would run out.
    TSheetTestModule::Release() = true;
    waitForEnd(held);
    EXPECT_EQ(get(held, "DataResult").toInt(), int(crOk));
    EXPECT_EQ(get(held, "DataElementsCount").toInt(), 1);
    // One event for the build that ran; the second CreateDocument on this document was refused and
    // registered nothing.
    EXPECT_EQ(events(1021), before + 1);
    // Once it has ended the next build starts.
    call(app, member(other, "CreateDocument"), {ids({101}), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(other);
    EXPECT_EQ(get(other, "DataResult").toInt(), int(crOk));
}

TEST_P(DocumentObjectsTest, ReleasingTheCollectionMidBuildCancelsItAndFreesItsReferences)
{
    // The slot is kept because ReleaseObject and Objects take the slot, while the members take the
    // reference.
    const int slot = call(app, "InitializeDocuments").value.toInt();
    const qint64 docs = ref(call(app, "Objects", {slot}));
    const qint64 held = ref(call(app, member(docs, "Documents"), {4}));
    call(app, member(held, "CreateDocument"), {ids({101, 102}), QJsonValue(), int(dfExcelWorkbook)});
    waitForProgress(held, 20);
    // Shows that the build has rows to lose; without it the zero after the release would prove
    // nothing.
    EXPECT_GT(selectionRows(), 0);
    // The held build was never released by its flag, so only the cancellation can end it. The call
    // answers after the thread has finished, which is why the next check needs no polling.
    call(app, "ReleaseObject", {slot});
    // The build was cancelled and its thread waited for: its selection rows are gone.
    EXPECT_EQ(selectionRows(), 0);
    const QString gone = QStringLiteral("Объект #%1 не существует или уже освобожден");
    // Releasing the slot ends the references to the collection and to the documents reached
    // through it alike.
    EXPECT_EQ(fails(held, "Progress"), gone.arg(held));
    EXPECT_EQ(fails(docs, "DocumentsCount"), gone.arg(docs));
    // The freed slot answers a nil reference; releasing it again is refused.
    const CallResult freed = call(app, "Objects", {slot});
    EXPECT_EQ(freed.json.toObject().value("$type").toString(), "object");
    EXPECT_TRUE(freed.json.toObject().value("id").isNull())
        << QJsonDocument(freed.json.toObject()).toJson().toStdString();
    EXPECT_EQ(callError(app, "ReleaseObject", {slot}),
              QStringLiteral("Объект с идентификатором %1 не существует или уже освобожден").arg(slot));
    // The session may build again at once.
    const qint64 doc = document(0);
    call(app, member(doc, "CreateDocument"), {ids({101}), QJsonValue(), int(dfExcelWorkbook)});
    waitForEnd(doc);
    EXPECT_EQ(get(doc, "DataResult").toInt(), int(crOk));
}

TEST_P(DocumentObjectsTest, ElementsAreAddedAndRemovedByIndex)
{
    const qint64 doc = document(2);
    // AddDataElement answers the index of the new element: 0 for the first, 1 for the second.
    EXPECT_EQ(get(doc, "AddDataElement", {"первый", 1}).toInt(), 0);
    EXPECT_EQ(get(doc, "AddDataElement", {"второй", 2}).toInt(), 1);
    const qint64 second = ref(call(app, member(doc, "DataElements"), {1}));
    EXPECT_EQ(fails(doc, "RemoveDataElement", {2}), "Индекс 2 вне допустимого диапазона (0..1)");
    EXPECT_EQ(get(doc, "DataElementsCount").toInt(), 2);
    call(app, member(doc, "RemoveDataElement"), {0});
    ASSERT_EQ(get(doc, "DataElementsCount").toInt(), 1);
    // After index 0 is removed the second element moves down to it under its old reference. A
    // reference follows the object, an index only its present place.
    EXPECT_EQ(ref(call(app, member(doc, "DataElements"), {0})), second);
    EXPECT_EQ(get(second, "Caption").toString(), "второй");
    EXPECT_EQ(get(second, "Data").toInt(), 2);
    call(app, member(second, "set_Caption"), {"новый"});
    // The "bytes" wrapper makes the value a byte array instead of a string; the base64 "AQID"
    // decodes to the bytes 1, 2, 3.
    call(app, member(second, "set_Data"), {QJsonObject{{"$type", "bytes"}, {"base64", "AQID"}}});
    EXPECT_EQ(get(second, "Caption").toString(), "новый");
    EXPECT_EQ(get(second, "Data").toBytes(), QByteArray("\x01\x02\x03"));
    call(app, member(doc, "RemoveDataElement"), {0});
    // An empty list has no valid range to name, so the message differs from the one for an index
    // past the end.
    EXPECT_EQ(fails(doc, "RemoveDataElement", {0}), "Индекс 0 недопустим: список пуст");
}

TEST_P(DocumentObjectsTest, APageSetupStartsWithItsValuesAndEachWriteChangesOneField)
{
    const qint64 doc = document(0);
    call(app, member(doc, "AddDataElement"), {"лист", QJsonValue()});
    const qint64 element = ref(call(app, member(doc, "DataElements"), {0}));
    const qint64 setup = ref(call(app, member(element, "PageSetup")));
    EXPECT_EQ(call(app, member(element, "PageSetup")).json.toObject().value("class").toString(), "TDocPageSetup");
    struct Field {
        const char* name;
        double initial;
        QJsonValue written;
        double expected;
    };
    // Each written value differs from the initial one, so a setter without effect is caught. 65535
    // is the top of the range for whole-number fields, and 0.5 and 1.25 are exact in binary, so
    // comparing doubles for equality holds.
    const std::vector<Field> fields = {
        {"PaperSize", 9, 8, 8},           {"ScalePercent", 0, 75, 75},
        {"StartPageNumber", 0, 3, 3},     {"FitPageCountW", 0, 1, 1},
        {"FitPageCountH", 1, 0, 0},       {"OPTIONS", 2, 0, 0},
        {"PrintResolution", 0, 600, 600}, {"PrintResolutionVertical", 0, 65535, 65535},
        {"HeaderMargin", 0, 0.5, 0.5},    {"FooterMargin", 0, 1.25, 1.25},
        {"NumberOfCopies", 1, 2, 2},      {"LeftMargin", 20, 15, 15},
        {"RightMargin", 10, 11, 11},      {"TopMargin", 10, 12, 12},
        {"BottomMargin", 10, 13, 13},
    };
    for (const Field& f : fields)
        EXPECT_EQ(get(setup, f.name).toDouble(), f.initial) << f.name;
    // Each write changes its own field and no other.
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        // The temporary byte array behind constData() lives until the end of the whole call, so
        // the pointer is valid while member() copies the name.
        call(app, member(setup, (QStringLiteral("set_") + QLatin1String(fields[i].name)).toUtf8().constData()),
             {fields[i].written});
        // Writes add up from one pass to the next: after i = 2 the first three fields hold their
        // written values and the other twelve still the initial ones.
        for (size_t j = 0; j < fields.size(); ++j)
            EXPECT_EQ(get(setup, fields[j].name).toDouble(), j <= i ? fields[j].expected : fields[j].initial)
                << fields[j].name;
    }
    // Values a field cannot hold are refused and change nothing.
    EXPECT_EQ(fails(setup, "set_BottomMargin", {70000}),
              "Недопустимое значение поля BottomMargin: Integer 70000 (ожидается целое от 0 до 65535)");
    EXPECT_FALSE(fails(setup, "set_PaperSize", {-1}).isEmpty());
    EXPECT_FALSE(fails(setup, "set_PaperSize", {"A4"}).isEmpty());
    EXPECT_FALSE(fails(setup, "set_HeaderMargin", {"x"}).isEmpty());
    // 13 and 8 are what the loop above wrote last, so the refused 70000, -1 and "A4" left no
    // trace.
    EXPECT_EQ(get(setup, "BottomMargin").toInt(), 13);
    EXPECT_EQ(get(setup, "PaperSize").toInt(), 8);
}

TEST_P(DocumentObjectsTest, UnknownReferencesAndMembersAnswerMethodNotFound)
{
    const qint64 docs = collection();
    struct Case {
        QString method;
        QString message;
    };
    // A property that cannot be written has no setter member at all, so set_DocumentsCount is
    // refused just like an invented name. The last two cases fail earlier, on the form
    // "#number.member" itself.
    const std::vector<Case> cases = {
        {QStringLiteral("#%1.NoSuchMember").arg(docs),
         QStringLiteral("Объект #%1 (TDocuments) не имеет члена NoSuchMember").arg(docs)},
        {QStringLiteral("#%1.set_DocumentsCount").arg(docs),
         QStringLiteral("Объект #%1 (TDocuments) не имеет члена set_DocumentsCount").arg(docs)},
        {QStringLiteral("#999999.Caption"), QStringLiteral("Объект #999999 не существует или уже освобожден")},
        {QStringLiteral("#x.Caption"),
         QStringLiteral("Неверное обращение к объекту: #x.Caption (ожидается #<номер>.<член>)")},
        {QStringLiteral("#%1").arg(docs),
         QStringLiteral("Неверное обращение к объекту: #%1 (ожидается #<номер>.<член>)").arg(docs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        try {
            // Caught here instead of through fails(), because the error code matters as well as
            // the text.
            call(app, c.method);
            ADD_FAILURE() << "no error";
        } catch (const ERpcError& e) {
            EXPECT_EQ(e.code(), RpcCode::MethodNotFound);
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Wrong argument counts are the dispatcher's usual refusal.
    try {
        call(app, member(docs, "Documents"));
        ADD_FAILURE() << "no error";
    } catch (const ERpcError& e) {
        // The member exists but its index is missing, so the code differs from that of an unknown
        // member.
        EXPECT_EQ(e.code(), RpcCode::InvalidParams);
    }
}

TEST_P(DocumentObjectsTest, ObjectsNeedAnAdmittedLogin)
{
    // A separate application on the same home that never logs in, so the login of the fixture's
    // own session does not count for it.
    TZuvoServerApplication anonymous{home.env, "10.0.0.2"};
    EXPECT_EQ(callError(anonymous, "InitializeDocuments"),
              "Операция InitializeDocuments недоступна: пользователь не вошел в систему");
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentObjectsTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

// A plain test without the fixture: the description comes from DescribeServer alone and needs no
// session, so it does not run once per engine.
TEST(DocumentObjectClasses, TheDescriptionListsEveryClassWithItsMembers)
{
    const QJsonArray classes = DescribeServer().value("x-objects").toArray();
    // The names are collected in the order they are described, so the comparisons below check the
    // order as well as the set.
    std::map<QString, QStringList> members;
    for (const QJsonValue& c : classes)
        for (const QJsonValue& m : c.toObject().value("methods").toArray())
            members[c.toObject().value("name").toString()] << m.toObject().value("name").toString();
    EXPECT_EQ(members["TDocuments"], (QStringList{"DocumentsCount", "Documents", "DocumentCaptions"}));
    EXPECT_EQ(members["TDocument"],
              (QStringList{"Caption", "Format", "DataElementsCount", "DataElements", "DataCompressed", "CreateDocument",
                           "Progress", "DataResult", "AddDataElement", "RemoveDataElement", "Clear", "BinaryResult"}));
    EXPECT_EQ(members["TDocDataElement"], (QStringList{"PageSetup", "Data", "set_Data", "Caption", "set_Caption"}));
    // The expected list is built from the field names of the class, a getter and a setter for
    // each, so a new field is expected here without a change to the test.
    QStringList setup;
    for (const QString& f : TDocPageSetup::FieldNames())
        setup << f << "set_" + f;
    EXPECT_EQ(members["TDocPageSetup"], setup);
    // The classes of the other automation objects follow (tests/objects describe them).
    EXPECT_EQ(classes.at(0).toObject().value("name").toString(), "TDocuments");
    // With TDocuments at 0 and TDocPageSetup at 3, the document classes have to stay at the front
    // of the list; a class put before or among them breaks this.
    EXPECT_EQ(classes.at(3).toObject().value("name").toString(), "TDocPageSetup");
}
