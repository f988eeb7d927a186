// The statement helpers: the one scalar read, on both engines.
#include "core/data/db_helpers.h"
#include "data_db_test.h"
#include "platform/db/dberror.h"
#include "support/fixtures.h"

namespace {

class DbHelpersTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE IPI0.T_ONE (K INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
        fixtures::addRow(conn, "IPI0.T_ONE", {{"K", 1}, {"NAME", QStringLiteral("мост")}});
        // The null NAME lets the test tell a row that holds null from a missing row.
        fixtures::addRow(conn, "IPI0.T_ONE", {{"K", 2}, {"NAME", Variant::null()}});
    }
};

TEST_P(DbHelpersTest, ScalarReadGivesTheFirstColumnOfTheFirstRowOrNull)
{
    // In the second case K descending puts row 2 first, so its null NAME is the answer and not the
    // 2 beside it.
    struct Case {
        const char* sql;
        Variant expected;
    } cases[] = {
        {"SELECT NAME FROM IPI0.T_ONE WHERE K = 1", Variant(QStringLiteral("мост"))},
        {"SELECT NAME, K FROM IPI0.T_ONE ORDER BY K DESC", Variant::null()},  // a null value
        {"SELECT NAME FROM IPI0.T_ONE WHERE K = 3", Variant::null()},         // no row
        {"SELECT COUNT(*) FROM IPI0.T_ONE", Variant(2)},
    };
    for (const Case& c : cases) {
        Query q(conn);
        q.setSql(QString::fromUtf8(c.sql));
        const Variant v = ReadScalar(q);
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << c.sql;
        // Values are compared as text, so COUNT(*) passes as "2" whatever integer type the engine
        // reports.
        if (!c.expected.isNull()) {
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.sql;
        }
        // ReadScalar has to close the query itself, with a row or without one.
        EXPECT_FALSE(q.isActive()) << c.sql;
    }
    EXPECT_EQ(SelectValue(conn, QStringLiteral("SELECT K FROM IPI0.T_ONE WHERE NAME = :N"), {{"N", "мост"}}).toInt(),
              1);
}

TEST_P(DbHelpersTest, AFailedScalarReadLeavesItsQueryClosed)
{
    Query q(conn);
    q.setSql(QStringLiteral("SELECT NO_SUCH_COLUMN FROM IPI0.T_ONE"));
    // The bad column raises inside ReadScalar, which must still close the query before the
    // exception leaves it.
    EXPECT_THROW(ReadScalar(q), EDatabaseError);
    EXPECT_FALSE(q.isActive());
    // The query serves the next read.
    q.setSql(QStringLiteral("SELECT MAX(K) FROM IPI0.T_ONE"));
    EXPECT_EQ(ReadScalar(q).toInt(), 2);
}

ZUVO_DATA_DB_TEST_P(DbHelpersTest);

}  // namespace
