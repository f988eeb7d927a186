// The condition figures of a set of structures: who is listed (current reliability and
// score rows begun before the date), the load-capacity category by the spans, the order
// by padded number, and the call's own selection of the session's user.
#include "structure_db.h"
#include "structures/condition_data.h"

#include "core/data/data_packet.h"
#include "platform/datetime.h"

namespace {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

QByteArray keyOf(int id)
{
    QByteArray k(13, '\x5A');
    k[0] = char(id >> 8);
    k[1] = char(id);
    return k;
}

class ConditionDataDb : public StructureDbTest {
protected:
    // A structure with its figures from `from` and, for each load class, a current span.
    void structure(int id, const char* number, const char* gKat, std::vector<int> loadClasses,
                   const char* from = "2010-01-01")
    {
        fixtures::addStructure(
            conn(), id, {{keyOf(id), "2000-01-01", "9999-12-31", {{"C_ZUVO", 10}, {"N_ZUVO", number}, {"KM", 5}}}});
        const Values dates = {{"DATE_ND", from}, {"DATE_KD", "9999-12-31"}};
        fixtures::addVersionRow(conn(), "IPI0.I_ZUVO_ABS", id, keyOf(id),
                                Values{{"B_POS", 0.99}, {"D_TIME", 12.5}, {"G_KAT", gKat}, {"R_OTS", 10.0}} + dates);
        fixtures::addVersionRow(conn(), "IPI0.I_ZUVO_BAL", id, keyOf(id),
                                Values{{"B_OTS", 4.5}, {"D_OTS", 4}, {"G_OTS", 3}, {"R_OTS", 4.25}} + dates);
        int n = 0;
        for (int c : loadClasses)
            fixtures::addVersionRow(
                conn(), "IPI0.I_PS", id, keyOf(id),
                {{"N_DET", ++n}, {"C_R_NAGR", c}, {"DATE_ND", "2000-01-01"}, {"DATE_KD", "9999-12-31"}});
    }
    DocumentContext context(int user = 7)
    {
        DocumentContext c;
        c.database = &conn();
        c.userId = user;
        c.currentDate = EncodeDate(2024, 5, 1);
        return c;
    }
    static Variant selectionOf(const std::vector<int>& ids)
    {
        Variant v = Variant::createArray(varVariant, {{1, int(ids.size())}, {1, 2}});
        for (int i = 0; i < int(ids.size()); ++i) {
            v.set(i + 1, 1, Variant(ids[size_t(i)]));
            v.set(i + 1, 2, Variant::fromBytes(keyOf(ids[size_t(i)])));
        }
        return v;
    }
    // (N_ZUVO, G_KAT) of each row.
    std::vector<std::pair<QString, QString>> rows(const Variant& packet)
    {
        const DataPacket p = DataPacket::decode(packet.toBytes());
        std::vector<std::pair<QString, QString>> out;
        for (const auto& r : p.rows)
            out.emplace_back(r.values[1].toString(), r.values[8].toString());
        return out;
    }
};

TEST_P(ConditionDataDb, RowsByPaddedNumberWithTheLoadCategoryOfTheSpans)
{
    structure(1, "12", "I", {31, 10});
    structure(2, "3", "I", {30});
    structure(3, "40", "I", {});
    structure(4, "5", "III", {45});
    structure(5, "6", "I", {40}, "2024-05-01");  // begins on the date itself: not listed
    QString last;
    const Variant packet = GetOTSInformation(context(), selectionOf({1, 2, 3, 4, 5}), last);
    const std::vector<std::pair<QString, QString>> expected = {{"3", "I"}, {"5", "III"}, {"12", "II"}, {"40", "-"}};
    EXPECT_EQ(rows(packet), expected);
    // The call's selection is gone; the user's own selections stay.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_USER_EXT"), 0);
}

TEST_P(ConditionDataDb, TheUsersOtherSelectionsStay)
{
    structure(1, "1", "I", {});
    addRow(conn(), "IPI0.I_USER_EXT",
           {{"USER_ID", 7}, {"I_ZUVO", 1}, {"H_I_ZUVO", Variant::fromBytes(keyOf(1))}, {"MODIFIER", 0}});
    QString last;
    EXPECT_EQ(rows(GetOTSInformation(context(), selectionOf({1}), last)).size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = 7 AND MODIFIER = 0"), 1);
}

TEST_P(ConditionDataDb, ASelectionOfNoStructureIsRefused)
{
    QString last;
    Variant empty = Variant::createArray(varVariant, {{1, 1}, {1, 2}});
    empty.set(1, 1, Variant(9));
    EXPECT_THROW(GetOTSInformation(context(), empty, last), Exception);
}

ZUVO_STRUCTURE_DB_TEST_P(ConditionDataDb);

}  // namespace
