#include "data_db_test.h"

#include "support/pg_test_db.h"

void DataDbTest::SetUp()
{
    params.engine = GetParam();
    if (pg()) {
        ZUVO_REQUIRE_PG();
        ASSERT_TRUE(zuvo_test::PgRunDatabase::ensure());
        params.conninfo = zuvo_test::PgRunDatabase::conninfo();
        zuvo_test::pgResetSchemas(params.conninfo, params.schemas);  // every test starts from empty schemas
    } else {
        dir_ = std::make_unique<QTemporaryDir>();
        params.dataDir = dir_->path() + QStringLiteral("/DATA");
    }
    conn.open(params);
}

void DataDbTest::TearDown()
{
    conn.close();
}

void DataDbTest::exec(const QString& sql)
{
    try {
        conn.execute(sql);
    } catch (const Exception& e) {
        FAIL() << e.message().toStdString() << "\nSQL: " << sql.toStdString();
    }
}

Variant DataDbTest::scalar(const QString& sql)
{
    Query q(conn);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? Variant() : q.field(0).value();
}

std::string engineName(const ::testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}
