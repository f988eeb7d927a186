#pragma once
// PostgreSQL databases of the tests, on the server named by ZUVO_TEST_PG (a libpq
// connection string; without it the PostgreSQL cases are skipped): statements run
// on the server itself, one database for the whole test run, and databases of
// their own for single tests, so that test executables running in parallel never
// share tables.
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuvo_test {

// The libpq connection string of the test server; empty when none is configured.
inline QString pgServer()
{
    return qEnvironmentVariable("ZUVO_TEST_PG");
}
inline bool havePg()
{
    return !pgServer().isEmpty();
}

// Runs statements (";"-separated) on a connection of their own, with the server's
// notices silenced. On failure returns false and puts the server's message in *error.
inline bool pgExec(const QString& conninfo, const QString& sql, std::string* error = nullptr)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    std::string message;
    if (ok) {
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            message = PQerrorMessage(c);
        PQclear(r);
    } else {
        message = std::string("cannot reach PostgreSQL: ") + PQerrorMessage(c);
    }
    PQfinish(c);
    if (error != nullptr)
        *error = message;
    return ok;
}

// The role the application server logs in with (scripts/lib/pg_server_role.sql): no
// superuser, no access to the cluster's files or programs. The tests' databases belong
// to it and the code under test connects as it, so that the tests run with the rights a
// deployed server has; the tests' own work (making and dropping databases) is the
// superuser's of ZUVO_TEST_PG.
inline QString pgServerRole()
{
    return QStringLiteral("zuvo_server");
}

// The connection string with the server's role as its user.
inline QString pgAsServerRole(const QString& conninfo)
{
    QStringList parts;
    for (const QString& p : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!p.startsWith(QLatin1String("user=")))
            parts << p;
    parts << QStringLiteral("user=") + pgServerRole();
    return parts.join(QLatin1Char(' '));
}

// Makes the server's role and the clients' texts' roles when the cluster lacks them (a
// cluster started before they were part of scripts/pg-test-cluster.sh), once per test
// program.
inline void ensurePgServerRole()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (pgExec(pgServer(), QStringLiteral("SELECT 1/(COUNT(*) - 2) FROM pg_roles WHERE rolname IN ('%1', "
                                              "'zuvo_client_sql', 'zuvo_admin_sql')")
                                   .arg(pgServerRole())))
            return;
        QFile f(qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/scripts/lib/pg_server_role.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + f.fileName().toStdString());
        if (!pgExec(pgServer(), QStringLiteral("BEGIN;") + QString::fromUtf8(f.readAll()) + QStringLiteral("COMMIT;"),
                    &error))
            throw std::runtime_error(error);
    });
}

// A statement on the test server's own database; an error fails the current test.
inline bool pgAdmin(const QString& sql)
{
    std::string error;
    const bool ok = pgExec(pgServer(), sql, &error);
    if (!ok)
        ADD_FAILURE() << error;
    return ok;
}

// Drops and re-creates the schemas, so that a test starts from empty ones; an
// error fails the current test.
inline void pgResetSchemas(const QString& conninfo, const QStringList& schemas)
{
    QString sql;
    for (const QString& s : schemas)
        sql += QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(s.toLower());
    if (sql.isEmpty())
        return;
    std::string error;
    if (!pgExec(conninfo, sql, &error))
        ADD_FAILURE() << error;
}

// One database for the whole test run, made on first use and dropped when the run ends.
class PgRunDatabase : public ::testing::Environment {
public:
    static QString name() { return QStringLiteral("zuvo_test_%1").arg(::getpid()); }
    static QString conninfo() { return pgAsServerRole(pgServer() + QStringLiteral(" dbname=") + name()); }

    // Makes the database once; false (and a failure) when the server refuses.
    static bool ensure()
    {
        static std::once_flag once;
        static bool ok = false;
        std::call_once(once, [] {
            ensurePgServerRole();
            ok = pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name())) &&
                 pgAdmin(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name(), pgServerRole()));
            created() = ok;
        });
        return ok;
    }

    void TearDown() override
    {
        if (created())
            pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name()));
    }

private:
    static bool& created()
    {
        static bool c = false;
        return c;
    }
};

inline ::testing::Environment* const pgRunDatabaseEnvironment = ::testing::AddGlobalTestEnvironment(new PgRunDatabase);

// A database of its own for one test, dropped with the object: empty, or a copy of
// `templateName` (a database of the test server that nobody is connected to). Throws
// std::runtime_error with the server's message when it cannot be made.
class PgScratchDatabase {
public:
    explicit PgScratchDatabase(const QString& prefix, const QString& templateName = QString())
    {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("%1_%2_%3").arg(prefix).arg(::getpid()).arg(counter++);
        ensurePgServerRole();
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
        if (templateName.isEmpty())
            admin(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name_, pgServerRole()));
        else
            admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER %3").arg(name_, templateName, pgServerRole()));
    }
    ~PgScratchDatabase()
    {
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        } catch (...) {
        }
    }
    PgScratchDatabase(const PgScratchDatabase&) = delete;
    PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;

    // The database as the server's role reaches it.
    QString conninfo() const { return pgAsServerRole(pgServer() + QStringLiteral(" dbname=") + name_); }

private:
    static void admin(const QString& sql)
    {
        std::string error;
        if (!pgExec(pgServer(), sql, &error))
            throw std::runtime_error(error);
    }

    QString name_;
};

// A session on the test server's own database, held while a template database is made:
// its advisory lock keeps the test programs that run side by side from making the same
// template twice. Throws std::runtime_error when the server cannot be reached.
class PgAdminSession {
public:
    PgAdminSession() : c_(PQconnectdb(pgServer().toUtf8().constData()))
    {
        if (PQstatus(c_) != CONNECTION_OK) {
            const std::string message = std::string("cannot reach PostgreSQL: ") + PQerrorMessage(c_);
            PQfinish(c_);
            throw std::runtime_error(message);
        }
        PQsetNoticeProcessor(
            c_, [](void*, const char*) {}, nullptr);
    }
    ~PgAdminSession() { PQfinish(c_); }
    PgAdminSession(const PgAdminSession&) = delete;
    PgAdminSession& operator=(const PgAdminSession&) = delete;

    // The first column of the rows of a statement whose values come as parameters.
    QStringList values(const QString& sql, const QStringList& params = {})
    {
        std::vector<QByteArray> texts;
        std::vector<const char*> ptrs;
        for (const QString& p : params)
            texts.push_back(p.toUtf8());
        for (const QByteArray& t : texts)
            ptrs.push_back(t.constData());
        PGresult* r =
            PQexecParams(c_, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = PQerrorMessage(c_);
            PQclear(r);
            throw std::runtime_error(message);
        }
        QStringList out;
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }

private:
    PGconn* c_;
};

}  // namespace zuvo_test

// Skips the current test when no PostgreSQL server is configured.
#define ZUVO_REQUIRE_PG()                                                                                              \
    switch (0)                                                                                                         \
    case 0:                                                                                                            \
    default:                                                                                                           \
        if (::zuvo_test::havePg()) {                                                                                   \
        } else                                                                                                         \
            GTEST_SKIP() << "ZUVO_TEST_PG is not set: the PostgreSQL case is skipped"
