#pragma once
// Table-data tests run on both engines: the embedded SQLite engine in a temporary
// folder, and PostgreSQL in a database of their own (from the connection string in
// ZUVO_TEST_PG; without it the PostgreSQL cases are skipped).
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/variant.h"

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

class DataDbTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }
    // Runs statements (";"-separated); fails the test on an error.
    void exec(const QString& sql);
    // The first column of the first row (Empty when there is no row).
    Variant scalar(const QString& sql);

    Connection conn;
    ConnectionParams params;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

std::string engineName(const ::testing::TestParamInfo<DbEngine>& info);

#define ZUVO_DATA_DB_TEST_P(Fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL), engineName)
