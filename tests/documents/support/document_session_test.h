#pragma once
// A logged-in session of a server home on one engine, with the sheet test kinds
// registered and three structures: 101 and 102 current, 103 retired (not current at
// today's date). The base of the tests that build documents through a session.
#include "documents/support/sheet_test_module.h"
#include "remote/server_fixture.h"
#include "support/structure_builder.h"

#include <gtest/gtest.h>

namespace zuvo_test {

class DocumentSessionTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        RegisterSheetTestModules();
        TSheetTestModule::Release() = false;
        addStructure(home.db.connection, {101, 0, QStringLiteral("М-101")});
        addStructure(home.db.connection, {102, 0, QStringLiteral("Т-102")});
        addStructure(home.db.connection,
                     {103, 0, QStringLiteral("Старый"), QStringLiteral("1990-01-01"), QStringLiteral("2001-01-01")});
        srvtest::call(app, "ConnectAs", {"admin", "secret"});
    }
    void TearDown() override
    {
        TSheetTestModule::Release() = true;
        UnregisterSheetTestModules();
    }

    // The structure-id array of a request (the version keys of the builder's rows).
    QJsonValue ids(const std::vector<int>& list, bool nullKeys = false)
    {
        return variantToJson(structureArray(list, 1, nullKeys));
    }
    int selectionRows() { return home.scalar("SELECT COUNT(*) FROM IPI0.I_USER_EXT"); }

    srvtest::ServerHome home{GetParam()};
    TZuvoServerApplication app{home.env, "10.0.0.1"};
};

}  // namespace zuvo_test
