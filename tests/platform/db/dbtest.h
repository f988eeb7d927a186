#pragma once
// Database tests run on both engines: the embedded SQLite engine in a temporary
// folder, and PostgreSQL in a database of its own made for this test run (from the
// connection string in ZUVO_TEST_PG; without it the PostgreSQL cases are skipped).
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.debugText().toStdString();
}

// The connection parameters of a fresh, empty database on the engine.
class TestDatabase {
public:
    explicit TestDatabase(DbEngine engine);
    ~TestDatabase();
    const ConnectionParams& params() const { return params_; }
    bool available() const { return available_; }

private:
    ConnectionParams params_;
    std::unique_ptr<QTemporaryDir> dir_;
    bool available_ = true;
};

class DbTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    DbEngine engine() const { return GetParam(); }
    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }
    // Runs statements (";"-separated) and fails the test on an error.
    void exec(const QString& sql);
    // Opens a query on the text and returns it positioned on its first row.
    std::unique_ptr<Query> open(const QString& sql);
    // The first column of the first row.
    Variant scalar(const QString& sql);

    std::unique_ptr<TestDatabase> db;
    Connection conn;
};

std::string engineParamName(const ::testing::TestParamInfo<DbEngine>& info);

#define ZUVO_DB_TEST_P(Fixture)                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),              \
                             engineParamName)
