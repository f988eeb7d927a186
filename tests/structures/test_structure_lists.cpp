// The lists of structures served by provider name: each list's parameter, the
// compressed answer of a data request, the railway and enterprise lists, and the
// second deployment's lists of railway units and their enterprises.
#include "core/data/fake_host.h"
#include "remote/server_fixture.h"
#include "structure_rows.h"

#include "core/data/client_dataset.h"
#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "core/data/table_data_session.h"
#include "platform/compress.h"
#include "structures/structure_lists.h"

#include <gtest/gtest.h>

#include <set>

using namespace srvtest;
using namespace zuvo_test;

namespace {

// Gathers a field's values as a set: order and repeats are lost and nulls are left out, so the
// tests compare which numbers occur, not how many rows there are.
std::set<int> column(const QByteArray& packet, const char* field)
{
    TClientDataSet ds;
    ds.loadFromBytes(packet);
    std::set<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        if (!ds.fieldByName(field).isNull())
            out.insert(ds.fieldByName(field).value().toInt());
    return out;
}

// A data request answers with a compressed packet marked by its first eight bytes, which is
// unpacked before its structure numbers are read.
std::set<int> requested(ProviderRegistry& providers, const char* name, const Variant& input)
{
    const QByteArray packed = providers.provider(name).dataRequest(input).toBytes();
    EXPECT_TRUE(packed.startsWith("BZIP0001"));
    return column(bzipUnpack(packed), "I_ZUVO");
}

// Reads a list the ordinary way through getRecords, whose packet is not compressed. The caller
// names the field, as these lists are not about structures.
std::set<int> listed(ProviderRegistry& providers, const char* name, const char* field)
{
    int recs = 0;
    Variant params;
    return column(providers.provider(name).getRecords(-1, recs, grMetaData | grReset, {}, params), field);
}

void addStructures(Connection& c)
{
    addRailway(c, 1, 101);
    // This structure matches both distance 20 and direction 7. The others differ from it in one
    // respect or another, so each parameter selects a different set.
    addPlacedStructure(c, {.id = 1700001, .predId = 20, .upId = 7});
    addPlacedStructure(c, {.id = 1700002, .kind = 110, .predId = 20, .upId = 8});
    addPlacedStructure(c, {.id = 1700003, .predId = 20, .upId = 7, .dateKd = "2001-01-01"});  // retired
    addPlacedStructure(c, {.id = 100001, .dorKod = 1, .predId = 101, .upId = 7});
}

class StructureListsTest : public ::testing::TestWithParam<DbEngine> {
protected:
    // Declared before app because the application is built from home.env; members are destroyed in
    // reverse, so the application goes first.
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        // Railway 17 needs its own row to appear in the railway list; railway 1 comes from
        // addStructures.
        ExecuteStatement(home.db.connection, "INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (17, 'Дорога 17')");
        addStructures(home.db.connection);
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }
    ProviderRegistry& providers() { return app->module<TableDataSession>().providers(); }
};

}  // namespace

TEST_P(StructureListsTest, EachListByItsParameter)
{
    // 1700003 has distance 20 and direction 7 as well, but its period ended in 2001, so it is
    // absent here and from the next list.
    EXPECT_EQ(requested(providers(), "QueryZuvoDISTProvider", 20), (std::set<int>{1700001, 1700002}));
    EXPECT_EQ(requested(providers(), "DataSetNAPRProvider", 7), (std::set<int>{1700001, 100001}));
    EXPECT_EQ(requested(providers(), "DataSetDOROGProvider", 1), (std::set<int>{100001}));
    EXPECT_EQ(requested(providers(), "DataSetALLProvider", Variant()), (std::set<int>{1700001, 1700002, 100001}));
    EXPECT_EQ(listed(providers(), "QueryDOR_ListProvider", "DOR_KOD"), (std::set<int>{1, 17}));
}

TEST_P(StructureListsTest, ListsAreReadOnly)
{
    EXPECT_TRUE(providers().provider("DataSetALLProvider").options().has(poReadOnly));
    EXPECT_TRUE(providers().provider("QueryPRED_ListProvider").options().has(poReadOnly));
}

TEST_P(StructureListsTest, TheSecondDeploymentListsRailwayUnits)
{
    Connection& c = home.db.connection;
    // Railway unit 900 with its distance 20 (and 101 under no unit).
    ExecuteStatement(c, "INSERT INTO IC00.H_PRED (PRED_ID, NAME, NOM, GR_ID, VD_ID, DATE_ND, DATE_KD) VALUES "
                        "(900, 'НОД-1', 1, 12, 0, '2000-01-01', '9999-12-31'), "
                        "(20, 'ПЧ-20', 2, 25, 802, '2000-01-01', '9999-12-31')");
    // This link places distance 20 under unit 900.
    ExecuteStatement(c, "INSERT INTO IC00.H_VERTSV_MPS (PRED_V_ID, PRED_N_ID, DATE_ND, DATE_KD) VALUES "
                        "(900, 20, '2000-01-01', '9999-12-31')");
    // The update also reaches the retired 1700003, so its absence from the result below is due to
    // its dates.
    ExecuteStatement(c, "UPDATE IPI0.I_ZUVO SET OLD_PK = 900 WHERE PRED_ID = 20");
    FakeHost host(c);
    // A session has its own provider registry, so the names that the application already serves
    // can be registered again. The lists are declared last and so destroyed before the session and
    // host they use.
    TableDataSession session(host);
    StructureLists lists(session, 2);
    EXPECT_EQ(requested(session.providers(), "DataSetDOROGProvider", 900), (std::set<int>{1700001, 1700002}));
    // In this deployment DOR_KOD carries the unit's number: railways 1 and 17 are still in
    // IC00.DOR, but neither may appear.
    EXPECT_EQ(listed(session.providers(), "QueryDOR_ListProvider", "DOR_KOD"), (std::set<int>{900}));
    EXPECT_EQ(listed(session.providers(), "QueryPRED_ListProvider", "DOR_KOD"), (std::set<int>{900}));
}

// Runs each test once for every engine the test environment reports.
INSTANTIATE_TEST_SUITE_P(Engines, StructureListsTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
