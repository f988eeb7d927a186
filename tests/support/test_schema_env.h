#pragma once
// Databases for the core tests: an embedded SQLite database in a temporary folder,
// and, when ZUVO_TEST_PG names a PostgreSQL server, a database of its own on it
// (created for the test and dropped after), so that tests running in parallel never
// share tables.
#include "platform/db/connection.h"
#include "support/pg_test_db.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testenv {

using zuvo_test::havePg;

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
            pg_.emplace(QStringLiteral("zuvo_core"));
            p.conninfo = pg_->conninfo();
        }
        params_ = p;
        connection.open(p);
    }
    ~TestDatabase() { connection.close(); }  // before its PostgreSQL database goes
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    DbEngine engine() const { return engine_; }
    const ConnectionParams& params() const { return params_; }
    QString name() const { return dbEngineName(engine_); }

    Connection connection;

private:
    DbEngine engine_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::optional<zuvo_test::PgScratchDatabase> pg_;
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
