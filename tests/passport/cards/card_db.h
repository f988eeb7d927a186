#pragma once
// The card tests' database: the installed schema on one engine (SQLite in a temporary
// folder, PostgreSQL when ZUVO_TEST_PG names a server), and the context a card data
// module is made with.
#include "modules/document_context.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "support/fixtures.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <memory>

class CardDbTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::PostgreSQL && !testenv::havePg())
            GTEST_SKIP() << "ZUVO_TEST_PG is not set";
        db = std::make_unique<testenv::TestDatabase>(GetParam(), testenv::Start::Schema);
    }
    void TearDown() override { db.reset(); }

    Connection& conn() { return db->connection; }
    DocumentContext context(TDateTime date = EncodeDate(2024, 6, 1))
    {
        DocumentContext c;
        c.database = &conn();
        c.currentDate = date;
        return c;
    }

    std::unique_ptr<testenv::TestDatabase> db;
};

#define ZUVO_CARD_DB_TEST_P(Fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel)
