// The session's object table (slots taken first-free, released slots reused, the table
// shortened to its last used slot, unknown ids refused, a freed slot read as none) and
// the references the client holds on the wire (one number per object, never reused,
// dead objects refused, the limit on living references).
#include "objects/object_table.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Named : public AutomationObject {
public:
    explicit Named(QString n) : name(std::move(n)) { }
    QString className() const override { return QStringLiteral("Named"); }
    QString name;
};

std::shared_ptr<AutomationObject> obj(const char* n)
{
    return std::make_shared<Named>(QString::fromUtf8(n));
}

QString nameIn(const ObjectTable& t, int id)
{
    return static_cast<Named&>(*t.At(id)).name;
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

TEST(ObjectTable, SlotsAreTakenFirstFreeAndTheTableEndsAtItsLastUsedSlot)
{
    // Each step: an action (add or release of an id), the id an add answers, and the
    // table's length afterwards.
    struct Step {
        char action;  // 'a' add, 'r' release
        int id;       // add: the id expected; release: the id released
        int length;
    };
    const std::vector<Step> steps = {
        {'a', 0, 1}, {'a', 1, 2}, {'a', 2, 3}, {'r', 1, 3},  // a hole in the middle keeps the length
        {'a', 1, 3},                                         // and is taken first
        {'r', 2, 2},                                         // the last slot goes: the table shrinks to two
        {'r', 0, 2},                                         // slot 1 still used
        {'r', 1, 0},                                         // all empty: the table is empty
        {'a', 0, 1},                                         // the next object gets id 0
    };
    ObjectTable t;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++);
        if (s.action == 'a')
            EXPECT_EQ(t.Add(obj("x")), s.id);
        else
            EXPECT_NE(t.Release(s.id), nullptr);
        EXPECT_EQ(t.SlotCount(), s.length);
    }
}

TEST(ObjectTable, ReleasingTrailingSlotsDropsEveryEmptySlotAtTheEnd)
{
    ObjectTable t;
    for (const char* n : {"a", "b", "c", "d"})
        t.Add(obj(n));
    t.Release(2);
    EXPECT_EQ(t.SlotCount(), 4);
    t.Release(3);  // slots 2 and 3 are empty now: both go
    EXPECT_EQ(t.SlotCount(), 2);
    EXPECT_EQ(nameIn(t, 0), "a");
    EXPECT_EQ(nameIn(t, 1), "b");
}

TEST(ObjectTable, AnIdThatNamesNoObjectIsRefusedAndChangesNothing)
{
    ObjectTable t;
    t.Add(obj("a"));
    t.Add(obj("b"));
    t.Add(obj("c"));
    t.Release(1);
    for (int id : {1, 3, -1, 1000000}) {
        SCOPED_TRACE(id);
        const QString expected = QStringLiteral("Объект с идентификатором %1 не существует или уже освобожден").arg(id);
        EXPECT_EQ(errorOf([&] { t.At(id); }), expected);
        EXPECT_EQ(errorOf([&] { t.Release(id); }), expected);
        EXPECT_EQ(t.SlotCount(), 3);
    }
    EXPECT_EQ(nameIn(t, 0), "a");
    EXPECT_EQ(nameIn(t, 2), "c");
}

TEST(ObjectTable, FindAnswersNoneForAFreedSlotAndRefusesANegativeId)
{
    ObjectTable t;
    t.Add(obj("a"));
    t.Add(obj("b"));
    t.Add(obj("c"));
    t.Release(1);
    EXPECT_EQ(static_cast<Named&>(*t.Find(0)).name, "a");
    EXPECT_EQ(static_cast<Named&>(*t.Find(2)).name, "c");
    EXPECT_EQ(t.Find(1), nullptr);  // freed in the middle
    t.Release(2);
    EXPECT_EQ(t.SlotCount(), 1);
    EXPECT_EQ(t.Find(2), nullptr);  // freed and cut off
    EXPECT_EQ(t.Find(1000000), nullptr);
    EXPECT_EQ(errorOf([&] { t.Find(-1); }),
              QStringLiteral("Объект с идентификатором -1 не существует или уже освобожден"));
    EXPECT_EQ(t.SlotCount(), 1);
}

TEST(ObjectTable, ReleaseHandsBackTheObjectAndTheTableLetsItGo)
{
    ObjectTable t;
    auto a = obj("a");
    std::weak_ptr<AutomationObject> watch = a;
    t.Add(std::move(a));
    EXPECT_FALSE(watch.expired());  // the table owns it
    t.Release(0).reset();
    EXPECT_TRUE(watch.expired());
}

TEST(ObjectReferences, OneNumberPerObjectNeverGivenToAnother)
{
    ObjectReferences refs([] { return 100; });
    auto a = obj("a");
    auto b = obj("b");
    const int64_t ia = refs.idOf(a);
    const int64_t ib = refs.idOf(b);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(refs.idOf(a), ia);  // the same object goes out under the same number
    EXPECT_EQ(refs.objectOf(ib), b);
    a.reset();
    // A dead object's number is refused, and a new object gets a new number.
    EXPECT_EQ(errorOf([&] { refs.objectOf(ia); }),
              QStringLiteral("Объект #%1 не существует или уже освобожден").arg(ia));
    auto c = obj("c");
    const int64_t ic = refs.idOf(c);
    EXPECT_NE(ic, ia);
    EXPECT_NE(ic, ib);
    EXPECT_EQ(errorOf([&] { refs.objectOf(ic + 100); }),
              QStringLiteral("Объект #%1 не существует или уже освобожден").arg(ic + 100));
}

TEST(ObjectReferences, AReferenceDoesNotKeepItsObjectAlive)
{
    ObjectReferences refs([] { return 100; });
    auto a = obj("a");
    std::weak_ptr<AutomationObject> watch = a;
    refs.idOf(a);
    a.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(refs.Count(), 0);
}

TEST(ObjectReferences, TheLimitCountsLivingReferences)
{
    int limit = 3;
    ObjectReferences refs([&] { return limit; });
    std::vector<std::shared_ptr<AutomationObject>> held = {obj("a"), obj("b"), obj("c")};
    for (const auto& o : held)
        refs.idOf(o);
    auto d = obj("d");
    EXPECT_EQ(errorOf([&] { refs.idOf(d); }), "Превышено допустимое число объектов, на которые ссылается клиент (3)");
    EXPECT_EQ(refs.objectOf(refs.idOf(held[0])), held[0]);  // known objects still go out
    held.pop_back();                                        // one dies: room for another
    EXPECT_NO_THROW(refs.idOf(d));
    limit = 10;  // the setting is read at each new reference
    EXPECT_NO_THROW(refs.idOf(obj("e")));
    EXPECT_EQ(refs.Count(), 3);  // a, b, d: e died at once
}

TEST(ObjectTable, ForgetEmptiesEverySlotOfTheObjectAndShortensTheTable)
{
    ObjectTable t;
    auto shared = obj("shared");
    t.Add(obj("a"));
    t.Add(shared);
    t.Add(shared);
    EXPECT_EQ(t.UsedCount(), 3);
    EXPECT_TRUE(t.Forget(shared.get()));
    EXPECT_EQ(t.SlotCount(), 1);
    EXPECT_EQ(t.UsedCount(), 1);
    EXPECT_FALSE(t.Forget(shared.get()));
    EXPECT_EQ(nameIn(t, 0), "a");
}

TEST(HeldObjects, KeepsObjectsUpToTheLimitAndLetsThemGo)
{
    int limit = 2;
    HeldObjects held([&limit] { return limit; });
    auto first = obj("first");
    std::weak_ptr<AutomationObject> watch = first;
    held.Hold(first);
    held.Hold(obj("second"));
    EXPECT_EQ(errorOf([&] { held.Hold(obj("third")); }),
              "Превышено допустимое число объектов, на которые ссылается клиент (2)");
    EXPECT_EQ(held.Count(), 2);
    first.reset();
    EXPECT_FALSE(watch.expired()) << "held objects live on without the caller's pointer";
    EXPECT_TRUE(held.Forget(watch.lock().get()));
    EXPECT_TRUE(watch.expired()) << "a forgotten object ends";
    EXPECT_FALSE(held.Forget(nullptr));
    held.Hold(obj("third"));
    EXPECT_EQ(held.Count(), 2);
}
