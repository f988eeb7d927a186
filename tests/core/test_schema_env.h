#pragma once
// Databases for the core tests: an embedded SQLite database in a temporary folder,
// and, when ZUVO_TEST_PG names a PostgreSQL server, a database of its own on it
// (created for the test and dropped after), so that tests running in parallel never
// share tables.
#include "platform/db/connection.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace testenv {

inline QString pgConnInfo() { return qEnvironmentVariable("ZUVO_TEST_PG"); }
inline bool havePg() { return !pgConnInfo().isEmpty(); }

// One database on one engine, opened.
class TestDatabase {
public:
    explicit TestDatabase(DbEngine engine) : engine_(engine)
    {
        ConnectionParams p;
        p.engine = engine;
        if (engine == DbEngine::SQLite) {
            dir_ = std::make_unique<QTemporaryDir>();
            p.dataDir = dir_->path();
        } else {
            static std::atomic<int> counter{0};
            dbName_ = QStringLiteral("zuvo_core_%1_%2").arg(::getpid()).arg(counter++);
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName_));
            admin(QStringLiteral("CREATE DATABASE %1").arg(dbName_));
            p.conninfo = pgConnInfo() + QStringLiteral(" dbname=") + dbName_;
        }
        params_ = p;
        connection.open(p);
    }
    ~TestDatabase()
    {
        connection.close();
        if (!dbName_.isEmpty()) {
            try {
                admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName_));
            } catch (...) {
            }
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    DbEngine engine() const { return engine_; }
    const ConnectionParams& params() const { return params_; }
    QString name() const { return dbEngineName(engine_); }

    Connection connection;

private:
    static void admin(const QString& sql)
    {
        PGconn* c = PQconnectdb(pgConnInfo().toUtf8().constData());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error(msg);
        }
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string msg = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok)
            throw std::runtime_error(msg);
    }

    DbEngine engine_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString dbName_;
    ConnectionParams params_;
};

// The engines a test runs on: SQLite always, PostgreSQL when configured.
inline std::vector<DbEngine> engines()
{
    std::vector<DbEngine> e{DbEngine::SQLite};
    if (havePg())
        e.push_back(DbEngine::PostgreSQL);
    return e;
}

inline std::string engineLabel(const testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace testenv
