#include "data_db_test.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <mutex>

namespace {

QString pgBase() { return qEnvironmentVariable("ZUVO_TEST_PG"); }

bool pgAdmin(const QString& sql)
{
    PGconn* c = PQconnectdb((pgBase() + QStringLiteral(" options=-cclient_min_messages=warning")).toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            ADD_FAILURE() << PQerrorMessage(c);
        PQclear(r);
    } else {
        ADD_FAILURE() << "cannot reach PostgreSQL: " << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}

QString pgDatabaseName() { return QStringLiteral("zuvo_data_test_%1").arg(getpid()); }

// One database for the whole run, dropped at its end.
class PgDatabase : public ::testing::Environment {
public:
    static bool ensure()
    {
        static std::once_flag once;
        static bool ok = false;
        std::call_once(once, [] {
            ok = pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabaseName())) &&
                 pgAdmin(QStringLiteral("CREATE DATABASE %1").arg(pgDatabaseName()));
            created() = ok;
        });
        return ok;
    }
    static bool& created()
    {
        static bool c = false;
        return c;
    }
    void TearDown() override
    {
        if (created())
            pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabaseName()));
    }
};

[[maybe_unused]] ::testing::Environment* const pgEnv = ::testing::AddGlobalTestEnvironment(new PgDatabase);

}  // namespace

void DataDbTest::SetUp()
{
    params.engine = GetParam();
    if (pg()) {
        if (pgBase().isEmpty())
            GTEST_SKIP() << "ZUVO_TEST_PG is not set: the PostgreSQL case is skipped";
        ASSERT_TRUE(PgDatabase::ensure());
        params.conninfo = pgBase() + QStringLiteral(" dbname=") + pgDatabaseName();
        // Every test starts from empty schemas.
        PGconn* c = PQconnectdb((params.conninfo + QStringLiteral(" options=-cclient_min_messages=warning")).toUtf8().constData());
        QString sql;
        for (const QString& s : params.schemas)
            sql += QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(s.toLower());
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ADD_FAILURE() << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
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
