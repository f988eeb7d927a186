// The score table of the score calculation (IPI0.I_ZUVO_BAL): a structure seen for the
// first time gets its row, a later store updates it, each method writes its own
// columns (two decimals), an unknown method writes nothing, a store inside the caller's
// transaction goes with it, and two connections storing the same structures at once
// leave one row each; on both engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "core/data/db_helpers.h"
#include "documents/scores/score_store.h"
#include "platform/db/connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zuvo_test;

namespace {

// Each test gets its own database with the schema and two placed structures, 101 and 102, that
// have no score row yet. A test stores through StoreBallScores and reads the table back with
// row(), whose positions the assertions index directly.
class ScoreStore : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        for (int id : {101, 102})
            addPlaced(c, PlacedStructure{id});
    }

    // The count of the structure's rows, then its columns.
    std::vector<Variant> row(int id)
    {
        // COUNT(*) yields a value even when the structure has no score row, so element 0 tells a
        // missing row from a row of nulls.
        std::vector<Variant> out{
            SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO = :I"), {{"I", id}})};
        // The order here fixes the indexes used in the tests: 1-3 are the 1991 columns, 4-6 the
        // 2003 ones, 13 is DEF3 and 15-18 are the four _OTS columns. Insert a column in the middle
        // and every later index shifts.
        for (const char* col : {"KS_1991", "KM_1991", "QS_1991", "KS_2003", "KM_2003", "QS_2003", "KBS", "KBM", "KDS",
                                "KGS", "KRS", "KRM", "DEF3", "DEF3M", "B_OTS", "D_OTS", "G_OTS", "R_OTS"})
            out.push_back(SelectValue(
                c, QStringLiteral("SELECT %1 FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO = :I").arg(QLatin1String(col)),
                {{"I", id}}));
        return out;
    }

    // Neighbouring scores differ (Kds 2, Kgs 4) so that swapped columns show up. 4.006 must be
    // stored as 4.01, which truncation would turn into 4.00.
    static AssessmentResults results(double ks, int def3)
    {
        AssessmentResults r;
        r.Ks = ks;
        r.Km = ks - 1;
        r.Qs = 3;
        r.Qm = 2;
        r.Kbs = 4.234;
        r.Kbm = 3.5;
        r.Kgs = 4;
        r.Kgm = 5;
        r.Kds = 2;
        r.Kdm = 3;
        r.Krs = 4.006;
        r.Krm = 2.25;
        r.def3 = def3;
        r.def3m = def3 + 1;
        return r;
    }

    // db must stay declared before c, because c is a reference bound to its connection during
    // initialisation.
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

// Null becomes -1, a value no assertion expects, so an unwritten column cannot pass for a stored
// 0.
double num(const Variant& v)
{
    return v.isClear() ? -1 : v.toDouble();
}

TEST_P(ScoreStore, BothMethodsInOneRowTheLastWritersDefects)
{
    // Ks 4.567 gives Km 3.567, expected back as 4.57 and 3.57.
    StoreBallScores(c, 101, keyOf(101), 1991, results(4.567, 1));
    std::vector<Variant> r = row(101);
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_DOUBLE_EQ(num(r[1]), 4.57);  // two decimals
    EXPECT_DOUBLE_EQ(num(r[2]), 3.57);
    EXPECT_EQ(num(r[3]), 3);
    EXPECT_TRUE(r[4].isClear()) << "the 2003 columns wait for their method";
    EXPECT_TRUE(r[7].isClear());
    EXPECT_EQ(num(r[13]), 1);
    for (int i = 15; i <= 18; ++i)
        EXPECT_TRUE(r[size_t(i)].isClear()) << "the condition data's scores are the 2003 method's: " << i;

    // def3 drops from 1 to 0 here, which shows that the second store overwrites DEF3 even with a
    // zero.
    StoreBallScores(c, 101, keyOf(101), 2003, results(3.333, 0));
    r = row(101);
    EXPECT_EQ(r[0].toInt(), 1) << "the second store updates the row";
    EXPECT_DOUBLE_EQ(num(r[1]), 4.57) << "and keeps the other method's columns";
    EXPECT_DOUBLE_EQ(num(r[4]), 3.33);
    EXPECT_DOUBLE_EQ(num(r[5]), 2.33);
    EXPECT_EQ(num(r[6]), 3);
    EXPECT_DOUBLE_EQ(num(r[7]), 4.23);
    EXPECT_DOUBLE_EQ(num(r[8]), 3.5);
    EXPECT_EQ(num(r[9]), 2);   // KDS from Kds
    EXPECT_EQ(num(r[10]), 4);  // KGS from Kgs
    EXPECT_DOUBLE_EQ(num(r[11]), 4.01);
    EXPECT_DOUBLE_EQ(num(r[12]), 2.25);
    EXPECT_EQ(num(r[13]), 0) << "DEF3 is the last method's";
    EXPECT_EQ(num(r[14]), 1);
    // The condition data's four scores: safety, durability, load capacity, repairability.
    EXPECT_DOUBLE_EQ(num(r[15]), 4.23);
    EXPECT_EQ(num(r[16]), 2);
    EXPECT_EQ(num(r[17]), 4);
    EXPECT_DOUBLE_EQ(num(r[18]), 4.01);

    StoreBallScores(c, 102, keyOf(102), 2006, results(1.0, 5));
    EXPECT_EQ(row(102)[0].toInt(), 0) << "another method writes nothing";
}

TEST_P(ScoreStore, InsideTheCallersTransactionItGoesWithIt)
{
    {
        // The transaction is left uncommitted, so leaving the block undoes the store. The count
        // inside the block runs on the same connection and therefore sees the pending row.
        Transaction t(c);
        StoreBallScores(c, 101, keyOf(101), 2003, results(4.0, 0));
        EXPECT_EQ(row(101)[0].toInt(), 1);
    }  // rolled back
    EXPECT_EQ(row(101)[0].toInt(), 0);
}

TEST_P(ScoreStore, TwoConnectionsAtOnceLeaveOneRowPerStructure)
{
    constexpr int kStructures = 40;
    for (int i = 0; i < kStructures; ++i)
        addPlaced(c, PlacedStructure{1000 + i});
    Connection other;
    other.open(db.params());
    // Atomic because both threads may increment it.
    std::atomic<int> failures{0};
    auto store = [&](Connection& conn, int method) {
        for (int i = 0; i < kStructures; ++i) {
            // An exception leaving a thread's function would terminate the whole test program.
            // Catching per structure also lets the loop go on to the remaining ones.
            try {
                StoreBallScores(conn, 1000 + i, keyOf(1000 + i), method, results(method == 2003 ? 4.5 : 3.5, 0));
            } catch (const std::exception& e) {
                ++failures;
                ADD_FAILURE() << e.what();
            }
        }
    };
    std::thread a([&] { store(c, 2003); });
    std::thread b([&] { store(other, 1991); });
    // Both threads must end before other is closed and before this thread queries through c again.
    a.join();
    b.join();
    other.close();
    EXPECT_EQ(failures.load(), 0);
    // Structures 101 and 102 were never scored in this test, so the total is exactly 40; a
    // duplicate row would raise it.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL")).toInt(), kStructures);
    // 4.5 and 3.5 are unchanged by rounding to two decimals, so plain equality works. If one store
    // wiped the other's columns, that row would drop out of the count.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO_BAL WHERE KS_2003 = 4.5 AND "
                                            "KS_1991 = 3.5"))
                  .toInt(),
              kStructures)
        << "each structure holds both connections' methods";
}

INSTANTIATE_TEST_SUITE_P(Engines, ScoreStore, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
