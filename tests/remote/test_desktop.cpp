// The user's desktop through its providers: nothing before the login, the user's own
// rows sorted as asked (structure numbers as numbers), and sort orders that are
// columns of the desktop and nothing else.
#include "server_fixture.h"

#include "core/data/client_dataset.h"
#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "core/data/table_data_session.h"
#include "core/data/table_data_session.h"
#include "core/users/user_desktop.h"
#include "platform/compress.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

struct Desktop : ::testing::Test {
    ServerHome home{DbEngine::SQLite};
    TZuvoServerApplication app{home.env, "10.0.0.1"};

    void SetUp() override
    {
        const struct {
            int user, zuvo;
            const char* number;
            const char* up;
        } rows[] = {
            {1, 101, "12", "Казань"}, {1, 102, "9", "Аркуль"}, {1, 103, "100", "Казань"}, {3, 104, "1", "Чита"}};
        for (const auto& r : rows)
            ExecuteStatement(home.db.connection,
                             "INSERT INTO IPI0.I_DESKTOP (USER_ID, I_ZUVO, N_ZUVO, UP) VALUES (:U, :Z, :N, :UP)",
                             {{"U", r.user}, {"Z", r.zuvo}, {"N", r.number}, {"UP", r.up}});
    }

    // The numbers of the desktop rows in the order the provider gives them.
    QStringList numbers(const Variant& packed)
    {
        TClientDataSet ds;
        ds.loadFromBytes(packed.toBytes());
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName("N_ZUVO").asString();
        return out;
    }
};

}  // namespace

TEST_F(Desktop, TheSortedDesktopOfTheUser)
{
    TDataSetProvider& prov = app.module<TableDataSession>().providers().provider("DesktopTableQProv");
    EXPECT_TRUE(prov.dataRequest("N_ZUVO").isNull());  // before the login

    call(app, "ConnectAs", {"admin", "secret"});
    const Variant packed = prov.dataRequest("N_ZUVO");
    EXPECT_TRUE(packed.toBytes().startsWith("BZIP0001"));
    EXPECT_EQ(numbers(packed), (QStringList{"9", "12", "100"}));
    EXPECT_EQ(numbers(prov.dataRequest("d.up DESC, n_zuvo")), (QStringList{"12", "100", "9"}));
    EXPECT_EQ(numbers(app.module<TableDataSession>().providers().provider("DesktopProv").dataRequest("3 desc")),
              (QStringList{"9", "12", "100"}));  // column 3 (N_ZUVO) as text, descending
    EXPECT_EQ(numbers(prov.dataRequest("")), (QStringList{"12", "9", "100"}));

    int recs = 0;
    Variant params;
    app.module<TableDataSession>().providers().provider("DesktopNAPRProv").getRecords(-1, recs, 0, {}, params);
    EXPECT_EQ(recs, 2);
}

TEST_F(Desktop, ASortOrderIsColumnsOfTheDesktopOnly)
{
    for (const char* bad :
         {"N_ZUVO; DELETE FROM IPI0.I_DESKTOP", "(SELECT 1)", "PASSWORD", "15", "N_ZUVO --", "I_ZUVO, ", "X.N_ZUVO"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DesktopOrderBy(bad), EDesktopError);
    }
    EXPECT_EQ(DesktopOrderBy("km desc, D.PK"), "D.KM DESC, D.PK");
    EXPECT_EQ(DesktopOrderBy("N_ZUVO"), "SUBSTR(('0000000' || D.N_ZUVO), 7+LENGTH(D.N_ZUVO)-6, 7)");
}
