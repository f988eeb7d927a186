// The data-module base: the user's selection in IPI0.I_USER_EXT on both engines,
// the rewriting of query texts, the standard filters and the splitting of a selection
// by track sections, the selection's number, and the array helper of the document kinds.
#include "support/structure_builder.h"
#include "support/test_schema_env.h"

#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "modules/data_module.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace zuvo_test;

namespace {

class Selection : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        for (int id : {101, 102, 103})
            addStructure(db.connection, {id});
    }

    std::unique_ptr<TDocDataModule> module(int user, int modifier = 0)
    {
        auto m = std::make_unique<TDocDataModule>(DocumentContext{&db.connection, user, EncodeDate(2024, 3, 15)});
        m->Modifier = modifier;
        return m;
    }

    // The session's defect table of user 7 with the selection `ids` (filled with the
    // condition `defects` on the defect rows, all where it is empty): (I_DEF, KAT, B_OTS,
    // D_OTS, G_OTS, R_OTS) of each defect, ordered.
    std::vector<std::vector<int>> defectHistory(const std::vector<int>& ids, const QString& defects = QString())
    {
        auto m = module(7);
        m->FillUserSelection(structureArray(ids));
        m->FillDefectHistoryTemp(defects);
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_DEF, KAT, B_OTS, D_OTS, G_OTS, R_OTS FROM SESSION.I_DEF_H7 ORDER BY I_DEF"));
        q.open();
        std::vector<std::vector<int>> got;
        for (q.first(); !q.eof(); q.next()) {
            std::vector<int> row;
            for (int f = 0; f < 6; ++f)
                row.push_back(q.field(f).asInteger());
            got.push_back(row);
        }
        return got;
    }

    // PostgreSQL's own vacuum worker may visit the selections' table at any time of a
    // test: it counts the table's rows, and while it works there the server's VACUUM
    // (SKIP_LOCKED) leaves the table to it, so that the rows written meanwhile go past
    // the table's end. Tests of what the server itself counts and takes back keep the
    // worker off their table.
    void keepVacuumWorkerOffTheSelections()
    {
        if (GetParam() != DbEngine::PostgreSQL)
            return;
        Query q(db.connection);
        q.setSql(QStringLiteral("ALTER TABLE IPI0.I_USER_EXT SET (AUTOVACUUM_ENABLED = FALSE)"));
        q.execSql();
    }

    // The (I_ZUVO, MODIFIER) rows of a user, ordered.
    std::vector<std::pair<int, int>> rows(int user)
    {
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_ZUVO, MODIFIER FROM IPI0.I_USER_EXT WHERE USER_ID = :U ORDER BY 2, 1"));
        q.paramByName("U").setValue(user);
        q.open();
        std::vector<std::pair<int, int>> out;
        for (q.first(); !q.eof(); q.next())
            out.emplace_back(q.field(0).asInteger(), q.field(1).asInteger());
        return out;
    }

    // The engine itself refuses to delete the rows of one selection number (a trigger
    // made beside the schema, in the engine's own language).
    void refuseDeletingSelection(int modifier)
    {
        const QString refusal = QStringLiteral("выборка %1 занята").arg(modifier);
        if (db.engine() == DbEngine::SQLite) {
            sqlite3* raw = nullptr;
            const QByteArray file = QDir(db.params().dataDir).filePath(QStringLiteral("IPI0.sqlite")).toUtf8();
            ASSERT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
            const QByteArray sql = QStringLiteral("CREATE TRIGGER KEEP_SELECTION BEFORE DELETE ON I_USER_EXT WHEN "
                                                  "OLD.MODIFIER = %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                                       .arg(modifier)
                                       .arg(refusal)
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            sqlite3_close(raw);
        } else {
            PGconn* raw = PQconnectdb(db.params().conninfo.toUtf8().constData());
            ASSERT_EQ(PQstatus(raw), CONNECTION_OK);
            const QByteArray sql =
                QStringLiteral("CREATE FUNCTION ipi0.keep_selection() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF OLD.modifier = %1 THEN RAISE EXCEPTION '%2'; END IF; RETURN OLD; END $$; "
                               "CREATE TRIGGER keep_selection BEFORE DELETE ON ipi0.i_user_ext FOR EACH ROW "
                               "EXECUTE FUNCTION ipi0.keep_selection()")
                    .arg(modifier)
                    .arg(refusal)
                    .toUtf8();
            PGresult* r = PQexec(raw, sql.constData());
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(raw);
            PQclear(r);
            PQfinish(raw);
        }
    }

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
};

}  // namespace

TEST_P(Selection, FillingReplacesOnlyItsOwnSelection)
{
    auto a = module(7, 0);
    auto b = module(7, 2);
    auto other = module(8, 0);
    a->FillUserSelection(structureArray({101, 102}));
    b->FillUserSelection(structureArray({103}));
    other->FillUserSelection(structureArray({101}));
    a->FillUserSelection(structureArray({102, 103}));
    EXPECT_EQ(rows(7), (std::vector<std::pair<int, int>>{{102, 0}, {103, 0}, {103, 2}}));
    EXPECT_EQ(rows(8), (std::vector<std::pair<int, int>>{{101, 0}}));

    a->ClearSelection();
    EXPECT_EQ(rows(7), (std::vector<std::pair<int, int>>{{103, 2}}));
    b->ClearAllSelections();
    EXPECT_TRUE(rows(7).empty());
    EXPECT_EQ(rows(8).size(), 1u);  // another user's selection stays
}

TEST_P(Selection, ClearingAllGoesOnPastASelectionThatCannotBeRemoved)
{
    for (int modifier : {1, 2, 3})
        module(7, modifier)->FillUserSelection(structureArray({101, 102}));
    module(8, 2)->FillUserSelection(structureArray({103}));
    refuseDeletingSelection(2);
    auto m = module(7);
    m->ClearAllSelections();
    // Selections 1 and 3 are gone although 2, listed between them, could not go.
    EXPECT_EQ(rows(7), (std::vector<std::pair<int, int>>{{101, 2}, {102, 2}}));
    EXPECT_TRUE(m->LastSqlInfo.contains(QStringLiteral("выборка 2 занята"))) << m->LastSqlInfo.toStdString();
    EXPECT_EQ(rows(8).size(), 1u);
}

TEST_P(Selection, LongSelectionsAreWrittenWholeWithTheirVersionKeys)
{
    // Sizes around the rows one statement writes and the rows one transaction commits;
    // every seventh row has no version key and is left out.
    for (int size : {1, 99, 100, 101, 250, 499, 500, 501, 620, 1001}) {
        SCOPED_TRACE(size);
        std::vector<int> ids;
        for (int i = 0; i < size; ++i)
            ids.push_back(1000 + i);
        Variant array = structureArray(ids);
        std::vector<int> expected;
        for (int i = 0; i < size; ++i) {
            if (i % 7 == 6)
                array.set(1 + i, 2, Variant::null());
            else
                expected.push_back(ids[size_t(i)]);
        }
        module(7, 3)->FillUserSelection(array);
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = 7 AND MODIFIER = 3 "
                                "ORDER BY I_ZUVO"));
        q.open();
        std::vector<int> got;
        int wrongKeys = 0;
        for (q.first(); !q.eof(); q.next()) {
            got.push_back(q.field(0).asInteger());
            if (q.field(1).asBytes() != versionKey(q.field(0).asInteger(), 0))
                ++wrongKeys;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(wrongKeys, 0);
    }
}

TEST_P(Selection, VersionKeysAreWrittenAsTheirBytesWhateverTheirBoundsAndOtherArraysAreRefused)
{
    // The keys of bytes as a client's array may hold them: from index 0, from index 1.
    Variant array = structureArray({101, 102});
    array.set(2, 2, Variant::fromBytes(versionKey(102, 0), 1));
    auto m = module(7, 1);
    m->FillUserSelection(array);
    Query q(db.connection);
    q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = 7 AND MODIFIER = 1 "
                            "ORDER BY I_ZUVO"));
    q.open();
    std::vector<std::pair<int, QByteArray>> got;
    for (q.first(); !q.eof(); q.next())
        got.emplace_back(q.field(0).asInteger(), q.field(1).asBytes());
    q.close();
    EXPECT_EQ(got, (std::vector<std::pair<int, QByteArray>>{{101, versionKey(101, 0)}, {102, versionKey(102, 0)}}));
    // A key that is an array of numbers is no key of bytes.
    Variant numbers = Variant::createArray(varVariant, {{0, 12}});
    for (int i = 0; i <= 12; ++i)
        numbers.set(i, Variant(i));
    array.set(2, 2, numbers);
    EXPECT_ANY_THROW(m->FillUserSelection(array));
}

TEST_P(Selection, ALargeSelectionHasTheServersStatisticsOfTheSelectionsReadAgain)
{
    // What the server's planner knows of the selections: a table it never counted
    // has -1 rows on PostgreSQL; the embedded engine keeps no such count.
    auto counted = [&]() -> double {
        if (db.engine() != DbEngine::PostgreSQL)
            return -1;
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT CAST(RELTUPLES AS INTEGER) FROM PG_CATALOG.PG_CLASS WHERE OID = "
                                "TO_REGCLASS('ipi0.i_user_ext')"));
        q.open();
        return q.field(0).asInteger();
    };
    auto fill = [&](int modifier, int size) {
        std::vector<int> ids;
        for (int i = 0; i < size; ++i)
            ids.push_back(5000 + i);
        module(7, modifier)->FillUserSelection(structureArray(ids));
    };
    keepVacuumWorkerOffTheSelections();
    fill(1, 999);
    EXPECT_LT(counted(), 999);  // a smaller one is left to the server's own pace
    fill(2, 1000);
    if (db.engine() == DbEngine::PostgreSQL) {
        EXPECT_EQ(counted(), 1999);
    }
    EXPECT_EQ(rows(7).size(), 1999u);
}

// Large selections written and cleared over and over take the room the ones before
// them left: the selections' table stays the size of one of them (pages of the table
// on PostgreSQL, of the schema's file on the embedded engine), and holds what the last
// one wrote.
TEST_P(Selection, ALargeSelectionTakesTheRoomOfTheSelectionsClearedBefore)
{
    auto pages = [&]() -> qint64 {
        if (db.engine() == DbEngine::PostgreSQL) {
            Query q(db.connection);
            q.setSql(QStringLiteral("SELECT PG_RELATION_SIZE('ipi0.i_user_ext') / 8192 FROM SYSIBM.SYSDUMMY1"));
            q.open();
            return q.field(0).asInteger();
        }
        sqlite3* raw = nullptr;
        const QByteArray file = QDir(db.params().dataDir).filePath(QStringLiteral("IPI0.sqlite")).toUtf8();
        EXPECT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const qint64 n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return n;
    };
    keepVacuumWorkerOffTheSelections();
    std::vector<int> ids;
    for (int i = 0; i < 3000; ++i)
        ids.push_back(5000 + i);
    auto m = module(7, 1);
    m->FillUserSelection(structureArray(ids));
    const qint64 first = pages();
    ASSERT_GT(first, 0);
    QStringList seen;  // the size after each round, for the failure's message
    for (int round = 0; round < 8; ++round) {
        m->ClearSelection();
        m->FillUserSelection(structureArray(ids));
        seen << QString::number(pages());
    }
    // The server's VACUUM leaves the table to anyone holding it (SKIP_LOCKED) and
    // cannot take back rows an older snapshot of the database may still see: under a
    // loaded cluster a round or two may go past the table's end. The next large
    // selection takes the room back (every row of the table is the cleared selection's,
    // so the table is cut back to what one selection needs): a few more rounds, with a
    // pause, must bring it there. A server that never takes the room back grows by a
    // selection each round and fails here.
    for (int extra = 0; extra < 10 && pages() > first + first / 2; ++extra) {
        QThread::msleep(300);
        m->ClearSelection();
        m->FillUserSelection(structureArray(ids));
        seen << QString::number(pages());
    }
    EXPECT_LE(pages(), first + first / 2) << "first " << first << ", then " << seen.join(u' ').toStdString();
    EXPECT_EQ(m->SelectionCount(), 3000);
}

TEST_P(Selection, RowsWithoutVersionKeyAreSkippedAndAnEmptyOneBasedSelectionHasNoData)
{
    auto m = module(7);
    try {
        m->FillUserSelection(structureArray({101, 102}, 1, true));
        FAIL() << "no data expected";
    } catch (const ENoActualDataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет данных по выбранным объектам на 15 мар 2024 г."));
    }
    EXPECT_TRUE(rows(7).empty());
    // The same content from index 0 is an empty selection, not an error.
    EXPECT_NO_THROW(m->FillUserSelection(structureArray({101, 102}, 0, true)));
    EXPECT_TRUE(rows(7).empty());
}

TEST_P(Selection, LargeSelectionsGoInBatchesAndAllArrive)
{
    std::vector<int> ids;
    for (int i = 0; i < 1234; ++i)
        ids.push_back(1000 + i);
    auto m = module(9, 4);
    m->FillUserSelection(structureArray(ids));
    EXPECT_EQ(m->SelectionCount(), 1234);
}

// A job cancelled while its selection is written: the batch being written when the
// cancel came is written whole and stays, none is written after it, and the job ends
// with the cancel.
TEST_P(Selection, ACancelledSelectionKeepsTheBatchWrittenWholeAndWritesNoMore)
{
    struct Owner : IDocumentOwnerThread {
        bool cancelled = false;
        void SetProgress(int) override { }
        bool Cancelled() const override { return cancelled; }
    } owner;
    std::vector<int> ids;
    for (int i = 0; i < 6000; ++i)
        ids.push_back(1000 + i);
    auto m = module(9, 4);
    m->OwnerThread = &owner;
    // The rows of each statement that writes the selection, as sent; the cancel comes
    // with the first.
    std::vector<int> written;
    db.connection.setStatementObserver([&](const SentStatement& s) {
        if (!s.sql.toUpper().contains("I_USER_EXT") || s.sql.toUpper().startsWith("DELETE"))
            return;
        if (!s.copyData.isEmpty())
            written.push_back(int(s.copyData.count('\n')));
        else if (s.sql.toUpper().startsWith("INSERT"))
            written.push_back(int(s.values.size() / 4));
        else
            return;
        owner.cancelled = true;
    });
    EXPECT_THROW(m->FillUserSelection(structureArray(ids)), EJobCancelled);
    db.connection.setStatementObserver(nullptr);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_GT(written[0], 0);
    EXPECT_LT(written[0], 6000);
    // Read on a connection of its own: the batch is committed.
    Connection other;
    other.open(db.params());
    EXPECT_EQ(
        SelectValue(other, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 9 AND MODIFIER = 4"))
            .toInt(),
        written[0]);
}

TEST_P(Selection, PreparedTextReadsTheSelectionUnderItsAlias)
{
    auto m = module(7, 2);
    m->FillUserSelection(structureArray({101, 103}));
    module(7, 0)->FillUserSelection(structureArray({102}));
    QStringList sql{QStringLiteral("SELECT Z.I_ZUVO FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO Z"),
                    QStringLiteral("WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO ORDER BY 1")};
    m->PrepareSql(sql);
    Query q(db.connection);
    q.setSql(sql);
    q.open();
    std::vector<int> got;
    for (q.first(); !q.eof(); q.next())
        got.push_back(q.field(0).asInteger());
    EXPECT_EQ(got, (std::vector<int>{101, 103}));
}

TEST_P(Selection, DefectHistoryTextIsCompleteAndRuns)
{
    auto m = module(7);
    m->FillUserSelection(structureArray({101}));
    QStringList sql{QStringLiteral("SELECT COUNT(*) FROM IPI0.I_DEF_H H WHERE H.KAT >= 0")};
    m->PrepareSql(sql);
    const QString text = sql.join(QChar(u'\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("%s")));
    EXPECT_FALSE(text.contains(QStringLiteral("IPI0.I_DEF_H")));
    Query q(db.connection);
    q.setSql(sql);
    m->HookQuery(q);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

// The session's defect table takes, for each open defect, the grades of its latest
// marks on or before the module's date: of the assessment marks the latest of each
// extent grade (a mark of a scale row without one counts in none), of the quality marks
// the latest; a grade is the greater of the two. Marks after the date and older marks
// count nothing.
TEST_P(Selection, DefectHistoryTakesTheLatestMarksUpToTheDate)
{
    auto exec = [&](const QString& sql) { ExecuteStatement(db.connection, sql); };
    // Assessment scale rows: C_STEPR, extent grade, KAT, B_OTS, D_OTS, G_OTS.
    const char* const steps[] = {"9001, 'A', 1, 7, 0, 0", "9002, 'A', 3, 2, 0, 0", "9003, 'B', 2, 0, 4, 0",
                                 "9004, NULL, 3, 0, 0, 5"};
    for (const char* row : steps)
        exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, D_OTS, G_OTS, DATE_ND, DATE_KD) "
                            "VALUES (%1, '2000-01-01', '9999-12-31')")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9101, 2, 6, "
                        "'2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9102, 1, 3, "
                        "'2000-01-01', '9999-12-31')"));
    for (int def : {1, 2})
        exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, D_OBNAR) SELECT I_ZUVO, H_I_ZUVO, "
                            "%1, 1260, '2001-05-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 101")
                 .arg(def));
    // Marks: defect, N, scale row, date.
    const char* const marks[] = {"1, 1, 9001, '2020-01-01'", "1, 2, 9002, '2023-01-01'", "1, 3, 9003, '2022-01-01'",
                                 "1, 4, 9001, '2025-01-01'", "1, 5, 9004, '2023-06-01'", "2, 1, 9002, '2024-06-01'"};
    for (const char* row : marks)
        exec(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, %1 FROM IPI0.I_ZUVO WHERE I_ZUVO = 101")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT I_ZUVO, H_I_ZUVO, "
                        "1, 1, 9101, '2021-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 101"));
    exec(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT I_ZUVO, H_I_ZUVO, "
                        "1, 2, 9102, '2022-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 101"));

    // Defect 1: grade A's latest mark (2023) gives KAT 3 and B_OTS 2, grade B's D_OTS 4,
    // the latest quality mark R_OTS 3; defect 2 has only a mark after the date. The same
    // with a condition that keeps every defect (SQLite grades each kept defect's marks
    // for it) and with one that keeps defect 1.
    for (const QString& defects : {QString(), QStringLiteral("d.C_DEF = 1260")})
        EXPECT_EQ(defectHistory({101, 102}, defects),
                  (std::vector<std::vector<int>>{{1, 3, 2, 4, 0, 3}, {2, 0, 0, 0, 0, 0}}))
            << defects.toStdString();
    EXPECT_EQ(defectHistory({101, 102}, QStringLiteral("d.I_DEF = 1")),
              (std::vector<std::vector<int>>{{1, 3, 2, 4, 0, 3}}));
}

// Marks of the same latest date all count (the greatest of their grades), and a later
// mark of a code without a scale row hides none.
TEST_P(Selection, DefectHistoryTakesEveryMarkOfTheLatestDate)
{
    auto exec = [&](const QString& sql) { ExecuteStatement(db.connection, sql); };
    // Assessment scale rows of one extent grade: C_STEPR, N_STEPR, KAT, B_OTS, D_OTS.
    for (const char* row : {"9001, 'A', 1, 7, 0", "9002, 'A', 3, 2, 0", "9003, 'A', 2, 0, 6"})
        exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, D_OTS, DATE_ND, DATE_KD) VALUES "
                            "(%1, '2000-01-01', '9999-12-31')")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9101, 2, 6, "
                        "'2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9102, 1, 3, "
                        "'2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, D_OBNAR) SELECT I_ZUVO, H_I_ZUVO, 1, "
                        "1260, '2001-05-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 101"));
    // Assessment marks: N, scale row, date (two of the latest date, an older one).
    for (const char* row : {"1, 9001, '2022-01-01'", "2, 9002, '2022-01-01'", "3, 9003, '2020-01-01'"})
        exec(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, 1, %1 FROM IPI0.I_ZUVO WHERE I_ZUVO = 101")
                 .arg(QLatin1String(row)));
    // Quality marks: two of one date, a later one of a code the scale does not have.
    for (const char* row : {"1, 9101, '2021-01-01'", "2, 9102, '2021-01-01'", "3, 9199, '2023-01-01'"})
        exec(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, 1, %1 FROM IPI0.I_ZUVO WHERE I_ZUVO = 101")
                 .arg(QLatin1String(row)));

    // KAT 3 and B_OTS 7 from the two marks of 2022, no D_OTS from the older mark, R_OTS 6
    // from the greater of the two quality marks of 2021; also with a condition.
    for (const QString& defects : {QString(), QStringLiteral("d.C_DEF = 1260")})
        EXPECT_EQ(defectHistory({101}, defects), (std::vector<std::vector<int>>{{1, 3, 7, 0, 0, 6}}))
            << defects.toStdString();
}

// Each open defect of the selection is one row of the defect table, also when its
// structure's version is listed twice in the selection and its marks are several of the
// latest date; a repaired defect and a defect of a structure not selected are none.
TEST_P(Selection, DefectHistoryHoldsEachDefectOnce)
{
    auto exec = [&](const QString& sql) { ExecuteStatement(db.connection, sql); };
    exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, DATE_ND, DATE_KD) VALUES (9001, 'A', "
                        "2, 3, '2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, DATE_ND, DATE_KD) VALUES (9002, 'B', "
                        "1, 5, '2000-01-01', '9999-12-31')"));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9101, 2, 6, "
                        "'2000-01-01', '9999-12-31')"));
    // Defects: structure, number, repaired on.
    const char* const defects[] = {"101, 1, NULL", "101, 2, NULL", "101, 3, '2010-01-01'", "102, 4, NULL",
                                   "103, 5, NULL"};
    for (const char* row : defects) {
        const QStringList v = QString::fromLatin1(row).split(QStringLiteral(", "));
        exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, D_OBNAR, D_REM) SELECT I_ZUVO, "
                            "H_I_ZUVO, %2, 1260, '2001-05-01', %3 FROM IPI0.I_ZUVO WHERE I_ZUVO = %1")
                 .arg(v[0], v[1], v[2]));
    }
    // Marks (structure, defect, N, scale row): defect 1 two of each scale row on its
    // latest date and two quality marks of one date, defect 4 one.
    const char* const marks[] = {"101, 1, 1, 9001", "101, 1, 2, 9002", "101, 1, 3, 9001", "101, 1, 4, 9002",
                                 "102, 4, 1, 9001"};
    for (const char* row : marks) {
        const QStringList v = QString::fromLatin1(row).split(QStringLiteral(", "));
        exec(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, %2, %3, %4, '2022-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = %1")
                 .arg(v[0], v[1], v[2], v[3]));
    }
    for (int n : {1, 2})
        exec(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT I_ZUVO, "
                            "H_I_ZUVO, 1, %1, 9101, '2021-01-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = 101")
                 .arg(n));
    auto m = module(7);
    m->FillUserSelection(structureArray({101, 102}));
    // Structure 101's version listed a second time.
    exec(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT USER_ID, I_ZUVO, "
                        "H_I_ZUVO, MODIFIER FROM IPI0.I_USER_EXT WHERE USER_ID = 7 AND MODIFIER = 0 AND I_ZUVO = 101"));
    // Every defect, then those a condition keeps (all of them).
    for (const QString& defects : {QString(), QStringLiteral("d.C_DEF = 1260")}) {
        m->FillDefectHistoryTemp(defects);
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_DEF, COUNT(*), MAX(KAT), MAX(B_OTS), MAX(R_OTS) FROM SESSION.I_DEF_H7 "
                                "GROUP BY I_DEF ORDER BY I_DEF"));
        q.open();
        std::vector<std::vector<int>> got;
        for (q.first(); !q.eof(); q.next())
            got.push_back({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asInteger(),
                           q.field(3).asInteger(), q.field(4).asInteger()});
        // Defect 1: KAT 2 and B_OTS 5 from its marks of both scale rows, R_OTS 6; defect 2
        // without marks; defect 4 of structure 102.
        EXPECT_EQ(got, (std::vector<std::vector<int>>{{1, 1, 2, 5, 6}, {2, 1, 0, 0, 0}, {4, 1, 2, 3, 0}}))
            << defects.toStdString();
    }
}

// A defect's grades come from the marks of its number in every version of its structure
// that the selection lists (not from a version it leaves out), each version's latest of
// its own; a condition on the defect rows keeps those it names, graded alike.
TEST_P(Selection, DefectHistoryGradesTheMarksOfTheSelectedVersionsAlsoForTheKeptDefects)
{
    auto exec = [&](const QString& sql) { ExecuteStatement(db.connection, sql); };
    addStructure(db.connection, {101, 1});
    addStructure(db.connection, {102, 1});
    // Assessment scale rows (C_STEPR, N_STEPR, KAT, B_OTS) and a quality row.
    for (const char* row : {"9001, 'A', 1, 2", "9002, 'A', 3, 4"})
        exec(QStringLiteral("INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, KAT, B_OTS, DATE_ND, DATE_KD) VALUES (%1, "
                            "'2000-01-01', '9999-12-31')")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, KAT, R_OTS, DATE_ND, DATE_KD) VALUES (9101, 2, 5, "
                        "'2000-01-01', '9999-12-31')"));
    // Defects (structure, version, number, element): defect 1 in both versions of 101,
    // defect 2 on another element of 101's first version, defect 3 in 102's first
    // version only (its second version, not selected, has its marks).
    const char* const defects[] = {"101, 0, 1, 101050100000000", "101, 1, 1, 101050100000000",
                                   "101, 0, 2, 101030100000000", "102, 0, 3, 101050100000000",
                                   "102, 1, 3, 101050100000000"};
    for (const char* row : defects) {
        const QStringList v = QString::fromLatin1(row).split(QStringLiteral(", "));
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, D_OBNAR) "
                                        "VALUES (:I, :H, %1, 1260, %2, '2001-05-01')")
                             .arg(v[2], v[3]),
                         {{"I", v[0].toInt()}, {"H", Variant::fromBytes(versionKey(v[0].toInt(), v[1].toInt()))}});
    }
    // Marks (structure, version, defect, N, code, date): 101's second version a later
    // mark of grade 3 for defect 1 and its first version an older one; 102's unselected
    // version a mark for defect 3.
    const char* const marks[] = {"101, 0, 1, 1, 9001, '2020-01-01'", "101, 1, 1, 1, 9002, '2022-01-01'",
                                 "101, 0, 2, 1, 9002, '2021-01-01'", "102, 1, 3, 1, 9002, '2022-01-01'"};
    for (const char* row : marks) {
        const QStringList v = QString::fromLatin1(row).split(QStringLiteral(", "));
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, DATA) VALUES "
                                        "(:I, :H, %1, %2, %3, %4)")
                             .arg(v[2], v[3], v[4], v[5]),
                         {{"I", v[0].toInt()}, {"H", Variant::fromBytes(versionKey(v[0].toInt(), v[1].toInt()))}});
    }
    ExecuteStatement(
        db.connection,
        QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) VALUES (101, :H, "
                       "1, 1, 9101, '2021-06-01')"),
        {{"H", Variant::fromBytes(versionKey(101, 0))}});
    auto m = module(7);
    Variant selection = Variant::createArray(varVariant, {{1, 3}, {1, 2}});
    const std::vector<std::pair<int, int>> versions{{101, 0}, {101, 1}, {102, 0}};
    for (size_t i = 0; i < versions.size(); ++i) {
        selection.set(int(i) + 1, 1, Variant(versions[i].first));
        selection.set(int(i) + 1, 2, Variant::fromBytes(versionKey(versions[i].first, versions[i].second)));
    }
    m->FillUserSelection(selection);
    auto table = [&](const QString& kept) {
        m->FillDefectHistoryTemp(kept);
        Query q(db.connection);
        // The version told by its byte; sorted below.
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, I_DEF, KAT, B_OTS, R_OTS FROM SESSION.I_DEF_H7"));
        q.open();
        std::vector<std::vector<int>> got;
        for (q.first(); !q.eof(); q.next())
            got.push_back({q.field(0).asInteger(), int(q.field(1).value().toBytes().at(4)), q.field(2).asInteger(),
                           q.field(3).asInteger(), q.field(4).asInteger(), q.field(5).asInteger()});
        return got;
    };
    // Defect 1 in both versions: grade 3 and B_OTS 4 from version 1's mark of 2022 (its
    // own latest), R_OTS 5 from version 0's quality mark; defect 2 its own mark; defect 3
    // none (the version with its mark is not selected).
    const std::vector<std::vector<int>> all{
        {101, 0, 1, 3, 4, 5}, {101, 0, 2, 3, 4, 0}, {101, 1, 1, 3, 4, 5}, {102, 0, 3, 0, 0, 0}};
    auto sorted = [](std::vector<std::vector<int>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(table(QString())), all);
    EXPECT_EQ(sorted(table(QStringLiteral("d.C_DEF = 1260"))), all);
    EXPECT_EQ(sorted(table(QStringLiteral("d.C_ELEM BETWEEN 101050000000000 AND 101050107000000"))),
              (std::vector<std::vector<int>>{{101, 0, 1, 3, 4, 5}, {101, 1, 1, 3, 4, 5}, {102, 0, 3, 0, 0, 0}}));
}

// The defect table filled again and again in one session (a document built a dozen
// times) holds each time the selection's open defects alone, and on PostgreSQL, which
// never vacuums a session's tables, takes no more room after a dozen fills than after
// the second: the rows of an earlier fill are not kept in pages the next reads go
// through.
TEST_P(Selection, DefectHistoryDoesNotGrowWithTheFills)
{
    auto exec = [&](const QString& sql) { ExecuteStatement(db.connection, sql); };
    for (int id : {101, 102, 103})
        for (int d = 1; d <= 150; ++d)
            exec(QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, N_EL, D_OBNAR, D_REM) "
                                "SELECT I_ZUVO, H_I_ZUVO, %2, 1260, 101050101000000, %2, '2001-05-01', %3 FROM "
                                "IPI0.I_ZUVO WHERE I_ZUVO = %1")
                     .arg(id)
                     .arg(d)
                     .arg(d % 10 == 0 ? QStringLiteral("'2010-01-01'") : QStringLiteral("NULL")));
    const int expected =
        SelectValue(db.connection,
                    QStringLiteral("SELECT COUNT(*) FROM IPI0.I_DEF WHERE I_ZUVO IN (101, 103) AND "
                                   "D_OBNAR <= '2024-03-15' AND (D_REM IS NULL OR D_REM > '2024-03-15')"))
            .toInt();
    ASSERT_EQ(expected, 270);
    double pagesAfterSecond = 0, pages = 0;
    for (int run = 1; run <= 12; ++run) {
        auto m = module(7);
        m->FillUserSelection(structureArray({101, 103}));
        m->FillDefectHistoryTemp();
        EXPECT_EQ(SelectValue(db.connection, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_DEF_H7")).toInt(), expected)
            << "run " << run;
        EXPECT_EQ(SelectValue(db.connection, QStringLiteral("SELECT COUNT(*) FROM SESSION.I_DEF_H7 WHERE I_ZUVO = 102"))
                      .toInt(),
                  0)
            << "run " << run;
        if (GetParam() != DbEngine::PostgreSQL)
            continue;
        pages =
            SelectValue(db.connection, QStringLiteral("SELECT pg_relation_size('pg_temp.i_def_h7') / 8192")).toDouble();
        if (run == 2)
            pagesAfterSecond = pages;
    }
    if (GetParam() == DbEngine::PostgreSQL) {
        EXPECT_GT(pagesAfterSecond, 0);
        EXPECT_LE(pages, pagesAfterSecond);
    }
}

// On PostgreSQL the defect table's fill finds each defect's latest marks in one pass
// over the marks: its plan runs no subquery for each mark (which took half of the fill's
// time for 10,000 structures).
TEST_P(Selection, DefectHistoryRunsNoSubqueryPerMarkOnPostgreSQL)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a plan of PostgreSQL's";
    auto m = module(7);
    m->FillUserSelection(structureArray({101, 102, 103}));
    Query q(db.connection);
    q.setSql(QStringLiteral("EXPLAIN ") + m->DefectHistorySql());
    m->HookQuery(q);
    q.open();
    QString plan;
    for (q.first(); !q.eof(); q.next())
        plan += q.field(0).asString() + u'\n';
    ASSERT_TRUE(plan.contains(QStringLiteral("i_stepr"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QStringLiteral("SubPlan"))) << plan.toStdString();
}

// The statements run through InWrittenJoinOrder are planned with PostgreSQL's joins in
// the order written, those run through WithoutNestedLoops without nested loops, and only
// they: the setting is back to its default once the run returns or raises.
TEST_P(Selection, PlannerSettingsHoldOnlyWhileTheirRunGoes)
{
    const bool postgres = GetParam() == DbEngine::PostgreSQL;
    auto m = module(7);
    using Run = std::function<QString(TDocDataModule&, const std::function<QString()>&)>;
    const struct {
        const char* setting;
        const char* held;
        Run run;
    } cases[] = {
        {"join_collapse_limit", "1",
         [](TDocDataModule& d, const std::function<QString()>& f) { return d.InWrittenJoinOrder(f); }},
        {"enable_nestloop", "off",
         [](TDocDataModule& d, const std::function<QString()>& f) { return d.WithoutNestedLoops(f); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.setting);
        auto value = [&] {
            return postgres
                       ? m->SelectValue(QStringLiteral("SELECT current_setting('%1')").arg(QLatin1String(k.setting)))
                             .toString()
                       : QString();
        };
        const QString before = value();
        EXPECT_EQ(k.run(*m, value), postgres ? QString::fromLatin1(k.held) : QString());
        EXPECT_EQ(value(), before);
        EXPECT_THROW(k.run(*m,
                           [&]() -> QString {
                               m->SelectValue(QStringLiteral("SELECT NO_SUCH_COLUMN FROM IPI0.I_ZUVO"));
                               return QString();
                           }),
                     std::exception);
        EXPECT_EQ(value(), before);
        if (postgres)
            EXPECT_NE(before, QString::fromLatin1(k.held));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Selection, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST(PrepareSql, RewritesForUserAndSelection)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    TDocDataModule m(DocumentContext{&db.connection, 7, 0});
    m.Modifier = 2;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"FROM TEMPO.IL_JULY IL", "FROM (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) IL"},
        {"from tempo.il_july il", "from (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) il"},
        // The longer name is one name, not TEMPO.IL_JULY followed by ST.
        {"FROM TEMPO.IL_JULYST X", "FROM (SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=7 AND MODIFIER=2) X"},
        {"JOIN SESSION.I_DEF_H D ON", "JOIN SESSION.I_DEF_H7  D ON"},
        {"JOIN SESSION.I_DEF_H12 D ON", "JOIN SESSION.I_DEF_H12 D ON"},
        {"WHERE E.USER_ID=7 AND MODIFIER=0) AND", "WHERE E.USER_ID=7 AND MODIFIER=2) AND"},
    };
    for (const auto& c : cases) {
        QStringList sql{QString::fromUtf8(c.in)};
        m.PrepareSql(sql);
        EXPECT_EQ(sql.join(QChar(u'\n')), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(AddArrayRows, GrowsKeepingTheElements)
{
    Variant arr;
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 0), -1);
    EXPECT_TRUE(arr.isEmpty());
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 2), 0);
    EXPECT_EQ(arr.highBound(1), 1);
    EXPECT_EQ(arr.highBound(2), 7);
    arr.set(1, 7, Variant(42));
    EXPECT_EQ(TDocDataModule::AddArrayRows(arr, 3), 2);
    EXPECT_EQ(arr.highBound(1), 4);
    EXPECT_EQ(arr.at(1, 7).toInt(), 42);
}

namespace {

// A structure's attributes that the filters read, set on its current version.
struct Attributes {
    int id;
    int unit = 11;                      // UP_ID
    Variant special = Variant::null();  // SPCSTANP_KOD
    Variant pchm = Variant::null();
    Variant retiredIn = Variant::null();  // GOD_END
    int owner = 1;
    int kind = 10;
};

class Filters : public ::testing::TestWithParam<DbEngine> {
protected:
    void add(const Attributes& a)
    {
        addStructure(db.connection,
                     {a.id, 0, QString(), QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31"), a.kind});
        ExecuteStatement(
            db.connection,
            QStringLiteral("UPDATE IPI0.I_ZUVO SET UP_ID = :U, SPCSTANP_KOD = :S, PCHM = :P, "
                           "GOD_END = :G, OWNER = :O WHERE I_ZUVO = :I"),
            {{"U", a.unit}, {"S", a.special}, {"P", a.pchm}, {"G", a.retiredIn}, {"O", a.owner}, {"I", a.id}});
    }
    void pref(int user, int id, double value)
    {
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (:U, :P, :Z)"),
                         {{"U", user}, {"P", id}, {"Z", value}});
    }
    // An operating unit as the distances hold it (ICP0.H_UP_PRED) and as the railway does (IC00.H_UP).
    void unit(int id, int accessTrack, int deleted = 0, const char* until = "9999-12-31")
    {
        ExecuteStatement(
            db.connection,
            QStringLiteral("INSERT INTO ICP0.H_UP_PRED (UP_ID, PRED_ID, NAME, BOOL_POD, BOOL_DEL, DATE_ND, "
                           "DATE_KD) VALUES (:U, 1, 'участок', :P, :D, '1990-01-01', '%1')")
                .arg(QString::fromLatin1(until)),
            {{"U", id}, {"P", accessTrack}, {"D", deleted}});
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IC00.H_UP (UP_ID, NAME, DATE_ND, DATE_KD) VALUES "
                                        "(:U, 'участок', '1990-01-01', '%1')")
                             .arg(QString::fromLatin1(until)),
                         {{"U", id}});
    }

    std::unique_ptr<TDocDataModule> module(int user, int modifier)
    {
        auto m = std::make_unique<TDocDataModule>(DocumentContext{&db.connection, user, EncodeDate(2024, 3, 15)});
        m->Modifier = modifier;
        return m;
    }
    std::vector<int> selection(int user, int modifier)
    {
        Query q(db.connection);
        q.setSql(QStringLiteral("SELECT I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = :U AND MODIFIER = :M ORDER BY 1"));
        q.paramByName("U").setValue(user);
        q.paramByName("M").setValue(modifier);
        q.open();
        std::vector<int> out;
        for (; !q.eof(); q.next())
            out.push_back(q.field(0).asInteger());
        return out;
    }

    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
};

}  // namespace

TEST_P(Filters, EachFilterRemovesItsStructuresFromItsSelectionOnly)
{
    add({101});
    add({102, 11, 7});                                       // a special track whose code is listed
    add({103, 11, 8});                                       // a special track not listed
    add({104, 19});                                          // on an access track
    add({105, 19, Variant::null(), 1});                      // on an access track, with PCHM
    add({106, 18});                                          // on a deleted access track
    add({107, 11, Variant::null(), Variant::null(), 2024});  // retired this year
    add({108, 11, Variant::null(), Variant::null(), 2025});
    add({109, 11, Variant::null(), Variant::null(), Variant::null(), 0});      // another owner's
    add({110, 11, Variant::null(), Variant::null(), Variant::null(), 0, 85});  // another owner's overpass
    add({111, 11, Variant::null(), Variant::null(), Variant::null(), 1, 90});  // technological
    add({112, 11, 2010});  // its code is a section's preference id, not a listed code
    unit(11, 0);
    unit(19, 1);
    unit(18, 1, 1);
    pref(-1, 7, -1);
    pref(-1, 2010, -1);  // a section (the first of IPI0.UP_OTHER), not a special-track mark
    const std::vector<int> all{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    auto without = [&](std::vector<int> gone) {
        std::vector<int> out;
        for (int id : all)
            if (std::find(gone.begin(), gone.end(), id) == gone.end())
                out.push_back(id);
        return out;
    };

    const struct {
        const char* name;
        std::vector<std::pair<int, double>> prefs;  // common preferences
        std::function<void(TDocDataModule&)> filter;
        std::vector<int> left;
        bool everySelection;  // the filter works on all of the user's selections
    } cases[] = {
        {"no-track", {}, [](TDocDataModule& m) { m.DeleteNoTrackStructures(); }, without({102}), false},
        {"exclude no-track",
         {},
         [](TDocDataModule& m) { EXPECT_NE(m.ExcludeNoTrackStructures(), 0); },
         without({102}),
         false},
        {"siding", {}, [](TDocDataModule& m) { EXPECT_EQ(m.DeleteSidingStructures(), 1); }, without({104}), false},
        {"techno by default", {}, [](TDocDataModule& m) { m.DeleteTechnoStructures(); }, without({111}), false},
        {"techno kept", {{2000, 1}}, [](TDocDataModule& m) { m.DeleteTechnoStructures(); }, all, false},
        {"retired kept by default", {}, [](TDocDataModule& m) { m.DeleteRetiredStructures(); }, all, false},
        {"retired", {{2216, 0}}, [](TDocDataModule& m) { m.DeleteRetiredStructures(); }, without({107}), false},
        {"not owned", {}, [](TDocDataModule& m) { m.DeleteNotOwnedStructures(); }, without({109}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER WHERE USER_ID = 0"));
        for (const auto& [id, value] : c.prefs)
            pref(0, id, value);
        module(7, 3)->FillUserSelection(structureArray(all));
        module(7, 4)->FillUserSelection(structureArray(all));
        module(8, 3)->FillUserSelection(structureArray(all));
        c.filter(*module(7, 3));
        EXPECT_EQ(selection(7, 3), c.left);
        EXPECT_EQ(selection(7, 4), c.everySelection ? c.left : all);
        EXPECT_EQ(selection(8, 3), all);  // another user's selection stays
    }
}

TEST_P(Filters, SectionsSplitTheSelectionByMode)
{
    add({101, 11});
    add({102, 11});
    add({103, 13});                      // a unit no section names
    add({104, 99, 5});                   // on section 5 of IPI0.UP_OTHER
    add({105, 12, Variant::null(), 1});  // with PCHM: no section's
    unit(11, 0);
    unit(12, 0);
    unit(13, 0);
    unit(14, 0, 0, "2020-01-01");  // a section no longer current
    ExecuteStatement(db.connection, QStringLiteral("INSERT INTO IPI0.UP_OTHER (DOR_KOD, UP_ID, NAME) VALUES (1, 5, "
                                                   "'Подъездной путь')"));
    pref(-1, 2012, -5);
    pref(-1, 2010, 11);
    pref(-1, 2011, 12);
    pref(-1, 2009, 13);  // outside the preference ids of sections
    pref(-1, 2013, 14);
    const std::vector<int> all{101, 102, 103, 104, 105};
    auto reset = [&] {
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_USER_EXT"));
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER WHERE USER_ID = 0"));
        module(7, 0)->FillUserSelection(structureArray(all));
        module(7, 1)->FillUserSelection(structureArray({999}));  // left by an earlier statement
    };
    auto m = module(7, 0);
    EXPECT_EQ(m->ConfiguredSections(), (std::vector<std::pair<int, int>>{{2010, 11}, {2011, 12}, {2012, -5}}));

    // Mode 2: the sections at rows 1 and 3 hold structures: selections 1 and 3.
    reset();
    EXPECT_TRUE(m->SplitSelectionBySections(2, 0, 0));
    EXPECT_EQ(selection(7, 0), (std::vector<int>{103, 105}));
    EXPECT_EQ(selection(7, 1), (std::vector<int>{101, 102}));
    EXPECT_TRUE(selection(7, 2).empty());
    EXPECT_EQ(selection(7, 3), (std::vector<int>{104}));

    // Mode 1: every section's structures into one selection.
    reset();
    EXPECT_TRUE(m->SplitSelectionBySections(1, 0, 10));
    EXPECT_EQ(selection(7, 0), (std::vector<int>{103, 105}));
    EXPECT_EQ(selection(7, 10), (std::vector<int>{101, 102, 104}));
    EXPECT_EQ(selection(7, 1), (std::vector<int>{999}));
    EXPECT_THROW(m->SplitSelectionBySections(1, 0, 0), Exception);
    EXPECT_EQ(selection(7, 0), (std::vector<int>{103, 105}));

    // Mode 1 copies into its target and takes nothing out of it: what the caller put
    // there stays (105), and a structure it holds already is not copied twice (101).
    reset();
    module(7, 10)->FillUserSelection(structureArray({101, 105}));
    EXPECT_TRUE(m->SplitSelectionBySections(1, 0, 10));
    EXPECT_EQ(selection(7, 0), (std::vector<int>{103, 105}));
    EXPECT_EQ(selection(7, 10), (std::vector<int>{101, 102, 104, 105}));

    // Mode 0 only when preference 2001 is off; the modes refuse when theirs are off.
    const struct {
        int mode;
        int prefId;
        double value;
        bool result;
        std::vector<int> left;
    } cases[] = {
        {0, 0, 0, false, all},    {0, 2001, 0, true, {103, 105}}, {1, 2002, 0, false, all},
        {1, 2001, 0, false, all}, {2, 2003, 0, false, all},       {7, 0, 0, true, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        reset();
        if (c.prefId)
            pref(0, c.prefId, c.value);
        EXPECT_EQ(m->SplitSelectionBySections(c.mode, 0, 10), c.result);
        EXPECT_EQ(selection(7, 0), c.left);
        EXPECT_TRUE(selection(7, 10).empty());
    }
}

// The enterprises of the second deployment that kept the selected structures: named by a
// structure's former code (OLD_PK) on its own railway, the enterprise's version of the
// date, each enterprise once, by number; only the module's selection is read.
TEST_P(Filters, QueryKtlKzListsTheSelectionsFormerEnterprises)
{
    const struct {
        int id;
        const char* sname;
        int nom, dor;
        const char *from, *until;
    } enterprises[] = {
        {501, "ПЧ-7", 7, 17, "2000-01-01", "9999-12-31"},
        {502, "ПЧ-2 (до 2010)", 2, 17, "1990-01-01", "2010-01-01"},
        {502, "ПЧ-2", 2, 17, "2010-01-01", "9999-12-31"},
        {503, "ПЧ-9", 9, 18, "2000-01-01", "9999-12-31"},  // another railway's
        {504, "ПЧ-5", 5, 17, "2000-01-01", "2020-01-01"},  // no longer kept
        {505, "ПЧ-1", 1, 17, "2000-01-01", "9999-12-31"},  // keeps no selected structure
    };
    for (const auto& e : enterprises)
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IC01.PH_PRED (PRED_ID, SNAME, NOM, DOR_KOD, DATE_ND, DATE_KD) "
                                        "VALUES (:P, :S, :N, :D, '%1', '%2')")
                             .arg(QLatin1String(e.from), QLatin1String(e.until)),
                         {{"P", e.id}, {"S", QString::fromUtf8(e.sname)}, {"N", e.nom}, {"D", e.dor}});
    const struct {
        int id, formerly, dor;
    } structures[] = {{101, 501, 17}, {102, 501, 17}, {103, 502, 17}, {104, 503, 17}, {105, 504, 17}, {106, 505, 17}};
    for (const auto& s : structures) {
        add({s.id});
        ExecuteStatement(db.connection,
                         QStringLiteral("UPDATE IPI0.I_ZUVO SET OLD_PK = :O, DOR_KOD = :D WHERE I_ZUVO = :I"),
                         {{"O", s.formerly}, {"D", s.dor}, {"I", s.id}});
    }
    module(7, 2)->FillUserSelection(structureArray({101, 102, 103, 104, 105}));
    module(7, 3)->FillUserSelection(structureArray({106}));
    module(8, 2)->FillUserSelection(structureArray({106}));
    auto rows = [&](int user, int modifier) {
        const std::unique_ptr<Query> q = module(user, modifier)->QueryKTL_KZ();
        q->open();
        std::vector<std::tuple<int, QString, int>> out;
        for (; !q->eof(); q->next())
            out.emplace_back(q->fieldByName(QStringLiteral("PRED_ID")).asInteger(),
                             q->fieldByName(QStringLiteral("SNAME")).asString(),
                             q->fieldByName(QStringLiteral("NOM")).asInteger());
        return out;
    };
    using Row = std::tuple<int, QString, int>;
    EXPECT_EQ(rows(7, 2), (std::vector<Row>{{502, QStringLiteral("ПЧ-2"), 2}, {501, QStringLiteral("ПЧ-7"), 7}}));
    EXPECT_EQ(rows(7, 3), (std::vector<Row>{{505, QStringLiteral("ПЧ-1"), 1}}));
    EXPECT_TRUE(rows(7, 4).empty());
    // A structure whose version of the date is gone leaves the list.
    ExecuteStatement(db.connection, QStringLiteral("UPDATE IPI0.I_ZUVO SET DATE_KD = '2020-01-01' WHERE I_ZUVO = 103"));
    EXPECT_EQ(rows(7, 2), (std::vector<Row>{{501, QStringLiteral("ПЧ-7"), 7}}));
}

TEST_P(Filters, ApproachTracksAsTheScoreStatementsWriteThem)
{
    auto m = module(7, 0);
    const struct {
        Variant first, second;  // preferences 270 and 271, common ones (Null: none stored)
        const char* text;
    } cases[] = {
        {Variant::null(), Variant::null(), " 16, 48"},
        {Variant(0.0), Variant::null(), " 16, 48"},
        {Variant(3.0), Variant::null(), " 1, 2, 33, 34"},
        {Variant(32768.0), Variant(-2147483648.0), " 16, 48, 96, 128"},
        {Variant(1.0), Variant(1.0), " 1, 33, 65, 97"},
    };
    for (const auto& c : cases) {
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER"));
        if (!c.first.isNull())
            pref(0, 270, c.first.toDouble());
        if (!c.second.isNull())
            pref(0, 271, c.second.toDouble());
        EXPECT_EQ(m->GetApproachTrackIdList(), QString::fromUtf8(c.text));
    }
}

// The track operations keep a mask of their own for ids 33-64 (272) and 97-128 (273):
// once stored, ids 32 apart no longer share a bit, and a choice of upper ids alone is
// not the default.
TEST_P(Filters, ApproachTracksFollowTheMasksOfTheTrackOperations)
{
    auto m = module(7, 0);
    const struct {
        double p270, p272, p271, p273;  // -1: none stored
        const char* text;
    } cases[] = {
        {1, 0, -1, -1, " 1"},      {0, 1, -1, -1, " 33"},         {0, 0, -1, -1, " 16, 48"},
        {3, 0, 0, 4, " 1, 2, 99"}, {-1, -1, 0, 1, " 16, 48, 97"},
    };
    for (const auto& c : cases) {
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER"));
        const std::pair<int, double> prefs[] = {{270, c.p270}, {272, c.p272}, {271, c.p271}, {273, c.p273}};
        for (const auto& [id, value] : prefs)
            if (value >= 0)
                pref(0, id, value);
        EXPECT_EQ(m->GetApproachTrackIdList(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST_P(Filters, TheUsersSortOrderIsAddedWhenTheListHasIt)
{
    auto m = module(7, 0);
    const Variant orders = VarArrayOf({Variant(QStringLiteral("I.N_ZUVO")), Variant(QStringLiteral("I.KM, I.PKT"))});
    const struct {
        Variant choice;  // preference 2217 (Null: none stored)
        Variant list;
        QStringList text;
    } cases[] = {
        {Variant::null(), orders, {"SELECT 1", "ORDER BY I.N_ZUVO"}},
        {Variant(1.0), orders, {"SELECT 1", "ORDER BY I.KM, I.PKT"}},
        {Variant(2.0), orders, {"SELECT 1"}},
        {Variant(-1.0), orders, {"SELECT 1"}},
        {Variant(0.0), Variant(), {"SELECT 1"}},
    };
    for (const auto& c : cases) {
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_PREF_OTHER"));
        if (!c.choice.isNull())
            pref(0, 2217, c.choice.toDouble());
        QStringList sql{QStringLiteral("SELECT 1")};
        m->AddUserSortOrder(sql, c.list);
        EXPECT_EQ(sql, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Filters, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

TEST(SelectionNumber, TellsEverySelectionApart)
{
    EXPECT_DOUBLE_EQ(TDocDataModule::SelectionNumber(5, 12), 5.0000000012);
    EXPECT_DOUBLE_EQ(TDocDataModule::SelectionNumber(5, 120), 5.000000012);
    EXPECT_NE(TDocDataModule::SelectionNumber(5, 12), TDocDataModule::SelectionNumber(5, 120));
    EXPECT_NE(TDocDataModule::SelectionNumber(51, 2), TDocDataModule::SelectionNumber(5, 12));
    EXPECT_EQ(TDocDataModule::SelectionNumber(7, 0), 7.0);
    EXPECT_DOUBLE_EQ(TDocDataModule::SelectionNumber(5, 2147483647), 5.2147483647);
    // Past what a double holds exactly, and a negative selection, are refused.
    EXPECT_THROW(TDocDataModule::SelectionNumber(2000000000, 2147483647), Exception);
    EXPECT_THROW(TDocDataModule::SelectionNumber(5, -1), Exception);
}

namespace {

class DemoSelection : public ::testing::TestWithParam<DbEngine> {
protected:
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
};

}  // namespace

TEST_P(DemoSelection, EveryFilterAndTheSectionsFindTheirStructuresInTheDemoData)
{
    DemoDataOptions o;
    o.structures = 300;
    o.railways = 2;
    o.adminPassword = QStringLiteral("демо");
    GenerateDemoData(db.connection, o);
    // Today's register: every current structure in one selection.
    const TDateTime today = EncodeDate(2024, 3, 15);
    auto fill = [&](int modifier) {
        auto m = std::make_unique<TDocDataModule>(DocumentContext{&db.connection, 1, today});
        m->Modifier = modifier;
        ExecuteStatement(db.connection, QStringLiteral("DELETE FROM IPI0.I_USER_EXT"));
        ExecuteStatement(db.connection,
                         QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT 1, "
                                        "I_ZUVO, H_I_ZUVO, :M FROM IPI0.I_ZUVO WHERE DATE_ND <= '2024-03-15' AND "
                                        "DATE_KD > '2024-03-15'"),
                         {{"M", modifier}});
        return m;
    };
    const int all = fill(0)->SelectionCount();
    ASSERT_GT(all, 200);

    const struct {
        const char* name;
        std::function<void(TDocDataModule&)> filter;
    } filters[] = {
        {"no-track", [](TDocDataModule& m) { m.DeleteNoTrackStructures(); }},
        {"siding", [](TDocDataModule& m) { m.DeleteSidingStructures(); }},
        {"techno", [](TDocDataModule& m) { m.DeleteTechnoStructures(); }},
        {"retired", [](TDocDataModule& m) { m.DeleteRetiredStructures(); }},
        {"not owned", [](TDocDataModule& m) { m.DeleteNotOwnedStructures(); }},
    };
    for (const auto& f : filters) {
        auto m = fill(0);
        f.filter(*m);
        const int left = m->SelectionCount();
        EXPECT_LT(left, all) << f.name;
        EXPECT_GT(left, all / 2) << f.name;
    }

    auto m = fill(0);
    ASSERT_EQ(m->ConfiguredSections().size(), 3u);
    EXPECT_TRUE(m->SplitSelectionBySections(2, 0, 0));
    for (int n = 1; n <= 3; ++n) {
        m->Modifier = n;
        EXPECT_GT(m->SelectionCount(), 0) << "section " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoSelection, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
