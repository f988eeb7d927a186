#include "dbtest.h"

#include <QByteArray>
#include <QCoreApplication>

#include <libpq-fe.h>
#include <unistd.h>

#include <mutex>

namespace {

QString pgBase() { return qEnvironmentVariable("ZUVO_TEST_PG"); }

// One database for the whole test run, dropped when the run ends.
class PgRunDatabase : public ::testing::Environment {
public:
    static QString name() { return QStringLiteral("zuvo_test_%1").arg(getpid()); }

    static bool ensure()
    {
        static std::once_flag once;
        static bool ok = false;
        std::call_once(once, [] {
            ok = admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name())) &&
                 admin(QStringLiteral("CREATE DATABASE %1").arg(name()));
            created() = ok;
        });
        return ok;
    }

    void TearDown() override
    {
        if (created())
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name()));
    }

    static bool& created()
    {
        static bool c = false;
        return c;
    }

    static bool admin(const QString& sql)
    {
        PGconn* c = PQconnectdb(pgBase().toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PQclear(PQexec(c, "SET client_min_messages = warning"));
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
};

[[maybe_unused]] ::testing::Environment* const pgEnv = ::testing::AddGlobalTestEnvironment(new PgRunDatabase);

}  // namespace

TestDatabase::TestDatabase(DbEngine engine)
{
    params_.engine = engine;
    if (engine == DbEngine::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        params_.dataDir = dir_->path() + QStringLiteral("/DATA");
        return;
    }
    if (pgBase().isEmpty() || !PgRunDatabase::ensure()) {
        available_ = false;
        return;
    }
    params_.conninfo = pgBase() + QStringLiteral(" dbname=") + PgRunDatabase::name();
    // Every test starts from empty schemas.
    PGconn* c = PQconnectdb(params_.conninfo.toUtf8().constData());
    QString sql = QStringLiteral("SET client_min_messages = warning;");
    for (const QString& s : params_.schemas)
        sql += QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(s.toLower());
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        ADD_FAILURE() << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
}

TestDatabase::~TestDatabase() = default;

void DbTest::SetUp()
{
    if (pg() && pgBase().isEmpty())
        GTEST_SKIP() << "ZUVO_TEST_PG is not set: the PostgreSQL case is skipped";
    db = std::make_unique<TestDatabase>(engine());
    ASSERT_TRUE(db->available());
    conn.open(db->params());
}

void DbTest::TearDown() { conn.close(); }

void DbTest::exec(const QString& sql)
{
    try {
        conn.execute(sql);
    } catch (const Exception& e) {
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
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}
