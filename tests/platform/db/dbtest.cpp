/*
 * Gives each database test a fresh database on the engine it is parameterised with, and helpers
 * that run SQL over one shared connection.
 */
#include "dbtest.h"

#include "support/pg_test_db.h"

TestDatabase::TestDatabase(DbEngine engine)
{
    params_.engine = engine;
    if (engine == DbEngine::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        params_.dataDir = dir_->path() + QStringLiteral("/DATA");
        return;
    }
    // The caller must check available(): on this path the connection string stays unset.
    if (!zuvo_test::havePg() || !zuvo_test::PgRunDatabase::ensure()) {
        available_ = false;
        return;
    }
    params_.conninfo = zuvo_test::PgRunDatabase::conninfo();
    zuvo_test::pgResetSchemas(params_.conninfo, params_.schemas);  // every test starts from empty schemas
}

TestDatabase::~TestDatabase() = default;

void DbTest::SetUp()
{
    if (pg()) {
        ZUVO_REQUIRE_PG();
    }
    db = std::make_unique<TestDatabase>(engine());
    ASSERT_TRUE(db->available());
    conn.open(db->params());
}

void DbTest::TearDown()
{
    // GoogleTest runs this even after SetUp skipped or failed, so the connection may never have
    // been opened.
    conn.close();
}

void DbTest::exec(const QString& sql)
{
    try {
        conn.execute(sql);
    } catch (const Exception& e) {
        // FAIL returns from this helper only; the calling test goes on unless it checks
        // HasFatalFailure().
        FAIL() << e.message().toStdString() << "\nSQL: " << sql.toStdString();
    }
}

std::unique_ptr<Query> DbTest::open(const QString& sql)
{
    auto q = std::make_unique<Query>(conn);
    q->setSql(sql);
    q->open();
    return q;
}

Variant DbTest::scalar(const QString& sql)
{
    auto q = open(sql);
    return q->isEmpty() ? Variant() : q->field(0).value();
}

std::string engineParamName(const ::testing::TestParamInfo<DbEngine>& info)
{
    // GoogleTest allows only letters, digits and underscores here.
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}
