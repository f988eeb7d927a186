#pragma once
// The structure tests' database: the installed schema on one engine (SQLite in a
// temporary folder, PostgreSQL when ZUVO_TEST_PG names a server), a server object made
// of a plain connection (the table-data tests' FakeHost) and its table data.
#include "core/data/fake_host.h"
#include "core/data/table_data_session.h"
#include "core/schema/schema_install.h"
#include "support/fixtures.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <memory>

class StructureDbTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::PostgreSQL && !testenv::havePg())
            GTEST_SKIP() << "ZUVO_TEST_PG is not set";
        db = std::make_unique<testenv::TestDatabase>(GetParam(), testenv::Start::Schema);
        host = std::make_unique<FakeHost>(db->connection);
        session = std::make_unique<TableDataSession>(*host);
    }
    void TearDown() override
    {
        session.reset();
        host.reset();
        db.reset();
    }

    Connection& conn() { return db->connection; }
    // The first column of the first row; Empty when there is none.
    Variant scalar(const QString& sql, const std::vector<Variant>& params = {})
    {
        Query q(conn());
        q.setSql(sql);
        for (int i = 0; i < int(params.size()); ++i)
            q.param(i).setValue(params[size_t(i)]);
        q.open();
        return q.eof() ? Variant() : q.field(0).value();
    }
    int count(const QString& sql, const std::vector<Variant>& params = {}) { return scalar(sql, params).toInt(); }

    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
};

#define ZUVO_STRUCTURE_DB_TEST_P(Fixture)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),              \
                             testenv::engineLabel)
