/*
 * Adds the dictionary entries that the database lacks, then walks the structure versions of the
 * context once. Tunnels and galleries have their I_TONEL rows updated in place, while live
 * versions get detail rows queued into one batch per table. Codes already stored keep the names
 * they have, because codesOf reads them before anything is added. The structure versions and their
 * I_TONEL rows must exist before the call, as the update changes rows and inserts none. The queued
 * rows are flushed after the walk.
 */
#include "core/schema/demo_card_forms.h"

#include "core/schema/demo_batch.h"
#include "platform/db/query.h"
#include "platform/datetime.h"

#include <QSet>

#include <cmath>

namespace demo_card_forms {

struct Name {
    int code;
    const char* name;
};
// The lists stay valid because the tables below are brace-initialized constants at namespace
// scope, which gives the arrays behind them the same lifetime. A ClassNames whose list is assigned
// at run time from a braced list would be left pointing at an array that is gone.
struct ClassNames {
    int classId;
    std::initializer_list<Name> names;
};
// Dictionary classes the cards name that the rest of the data set leaves empty.
const ClassNames kClasses[] = {
    {1418, {{1, "песок"}, {2, "супесь"}, {3, "суглинок"}, {4, "глина"}, {5, "скальный грунт"}}},
    {1425, {{1, "битумная мастика"}, {2, "рубероид"}, {3, "полимерная мембрана"}}},
    {1443, {{1, "обмазочная"}, {2, "оклеечная"}}},
    {1444, {{1, "отсутствует"}, {2, "электрическое"}}},
    {1446, {{1, "отсутствует"}, {2, "световая"}}},
    {1447, {{1, "естественная"}, {2, "искусственная"}}},
};
struct TableNames {
    const char* suffix;  // IPI0.S_<suffix> with C_<suffix> and N_<suffix>
    std::initializer_list<Name> names;
};
const TableNames kTables[] = {
    {"TV", {{1, "лоток"}, {2, "дренаж"}, {3, "кювет"}}},
    {"TIP_PRN", {{1, "с откосными крыльями"}, {2, "лобовой"}}},
    {"TIP_PRK", {{1, "с откосными крыльями"}, {2, "лобовой"}}},
};

// Collects the first column of a query as whole numbers and skips nulls. An aggregate over an
// empty table, which returns one null row, therefore gives an empty set. The values pass through
// double, which is exact for integers up to 2^53.
QSet<qint64> codesOf(Connection& c, const QString& sql)
{
    QSet<qint64> codes;
    Query q(c);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next())
        if (!q.field(0).isNull())
            codes.insert(qint64(q.field(0).value().toDouble()));
    return codes;
}

// Rounds to two decimals through whole hundredths: 34.567 becomes 3456.7, then 3457, then 34.57.
Variant dec(double v)
{
    return Variant(std::round(v * 100) / 100);
}

}  // namespace demo_card_forms

void AddDemoCardFormRows(Connection& c, const DemoDataContext& context)
{
    using namespace demo_card_forms;
    // A generator of its own, so the draws here do not shift those of the core or of other
    // extensions. The rows below draw inside braced lists, which C++ evaluates from left to right;
    // moved into ordinary call arguments, the draws would have no fixed order and the data could
    // differ between compilers.
    demo::Random rnd(context.seed ^ 0x50553136ull);  // "PU16"
    const Variant from = Variant::fromDate(EncodeDate(1990, 1, 1));
    const Variant to = Variant::fromDate(EncodeDate(9999, 12, 31));

    // The set holds at most one value, the highest id. With an empty table it holds none, value(0)
    // gives 0 and the first id added is 1.
    int objectId = int(codesOf(c, QStringLiteral("SELECT MAX(OBJECT_ID) FROM IC00.H_DIC_OBJECTS")).values().value(0));
    demo::BatchInsert objects(
        c, QStringLiteral("IC00.H_DIC_OBJECTS"),
        {"OBJECT_ID", "CLASS_ID", "OBJECT_KOD", "OBJECT_NAME", "OBJECT_SNAME", "COR_TIP", "DATE_ND", "DATE_KD"});
    for (const ClassNames& d : kClasses) {
        const QSet<qint64> have =
            codesOf(c, QStringLiteral("SELECT OBJECT_KOD FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %1").arg(d.classId));
        for (const Name& n : d.names)
            if (!have.contains(n.code)) {
                const QString name = QString::fromUtf8(n.name);
                // The id is advanced just for entries really added, so present codes leave no
                // gaps. The short name is the first 20 characters; the longest name in kClasses
                // has 19, so none is cut at present.
                objects.add({Variant(++objectId), Variant(d.classId), Variant(n.code), Variant(name),
                             Variant(name.left(20)), Variant("I"), from, to});
            }
    }
    objects.flush();
    for (const TableNames& d : kTables) {
        const QString suffix = QString::fromLatin1(d.suffix);
        const QString table = QStringLiteral("IPI0.S_") + suffix;
        const QSet<qint64> have = codesOf(c, QStringLiteral("SELECT C_%1 FROM %2").arg(suffix, table));
        demo::BatchInsert rows(c, table, {"C_" + suffix, "N_" + suffix, "DATE_ND", "DATE_KD"});
        for (const Name& n : d.names)
            if (!have.contains(n.code))
                rows.add({Variant(n.code), Variant(QString::fromUtf8(n.name)), from, to});
        rows.flush();
    }

    // The batches below share this frame: the version's two key columns first, the two dates last.
    // Rows are matched to columns by position, so each add must start with id and k and end with
    // nd and kd.
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    const QStringList dates = {QStringLiteral("DATE_ND"), QStringLiteral("DATE_KD")};
    demo::BatchInsert water(c, QStringLiteral("IPI0.I_TONW"), key + QStringList{"N", "TW", "L_W"} + dates);
    demo::BatchInsert parts(c, QStringLiteral("IPI0.I_GALLERY_PARTS"),
                            key +
                                QStringList{"N_PART", "L_PART", "C_SUPERS", "C_SUPER_MAT", "C_TIP_GI", "C_MAT_GI",
                                            "C_TIP_SUPPORT", "C_MAT_SUPPORT", "C_TIP_WALL", "C_MAT_WALL"} +
                                dates);
    demo::BatchInsert supers(c, QStringLiteral("IPI0.I_SUPERSTRUCTURES"),
                             key + QStringList{"N_DET", "C_MAT_SUPERS", "C_TIP_SUPERS"} + dates);
    demo::BatchInsert supports(c, QStringLiteral("IPI0.I_SUPPORTS"),
                               key + QStringList{"N_DET", "C_MAT_SUPPORT", "C_TIP_SUPPORT"} + dates);
    demo::BatchInsert reg(c, QStringLiteral("IPI0.I_REG"),
                          key + QStringList{"N", "C_TYPREG", "C_NAPREG", "REG_LEN", "C_UNIT_REG"} + dates);
    static const int kMaterials[] = {40, 70, 80, 90, 160};
    // Counts live structures of kind 260. The first, third and fifth get a superstructure row, the
    // second and fourth do not, and supports are added for both.
    int chute = 0;
    for (const DemoStructureVersion& v : context.versions) {
        const Variant id(v.id);
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd);
        const Variant kd = Variant::fromDate(v.dateKd);
        // This stands before the test for the live version, so past versions are updated too. It
        // runs at once instead of being queued, and its eleven values and two key values must keep
        // the order of the question marks.
        if (v.kind == 210 || v.kind == 240) {
            // The portals, the ground, the clearance and the equipment of every version.
            c.execute(QStringLiteral("UPDATE IPI0.I_TONEL SET C_GRUNT = ?, C_GABF = ?, GAB = ?, OXP = ?, C_TIP_PRN = "
                                     "?, C_MAT_PN = ?, C_TIP_PRK = ?, C_MAT_PK = ?, C_TIP_V = ?, C_TIP_EL = ?, "
                                     "C_TIP_S = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                      {Variant(rnd.between(1, 5)), Variant(rnd.between(1, 3)), Variant(rnd.below(2)),
                       Variant(rnd.below(2)), Variant(rnd.between(1, 2)), Variant(kMaterials[rnd.below(5)]),
                       Variant(rnd.between(1, 2)), Variant(kMaterials[rnd.below(5)]), Variant(rnd.between(1, 2)),
                       Variant(rnd.between(1, 2)), Variant(rnd.between(1, 2)), id, k});
        }
        if (!v.current)
            continue;
        if (v.kind == 210) {
            const int n = rnd.between(1, 2);
            for (int i = 1; i <= n; ++i)
                water.add({id, k, Variant(i), Variant(rnd.between(1, 3)), dec(rnd.between(50, 900)), nd, kd});
        } else if (v.kind == 240) {
            const int n = rnd.between(2, 3);
            // The number in the loop tells apart the rows of one structure version, which
            // otherwise share both key columns. Lengths are drawn in tenths: 455 gives 45.5.
            for (int i = 1; i <= n; ++i)
                parts.add({id, k, Variant(i), dec(rnd.between(100, 900) / 10.0), Variant(rnd.between(1, 2) * 10),
                           Variant(kMaterials[rnd.below(5)]), Variant(rnd.between(1, 2)), Variant(rnd.between(1, 3)),
                           Variant(rnd.between(1, 2) * 10), Variant(kMaterials[rnd.below(5)]),
                           Variant(rnd.chance(50) ? 10 : 20), Variant(kMaterials[rnd.below(5)]), nd, kd});
        } else if (v.kind == 260) {
            // Every other chute has no superstructure of its own.
            if (chute++ % 2 == 0)
                supers.add(
                    {id, k, Variant(1), Variant(kMaterials[rnd.below(5)]), Variant(rnd.between(1, 2) * 10), nd, kd});
            supports.add(
                {id, k, Variant(1), Variant(kMaterials[rnd.below(5)]), Variant(rnd.between(1, 2) * 10), nd, kd});
        } else if (v.kind == 280 && rnd.chance(60)) {
            reg.add({id, k, Variant(1), Variant(rnd.between(1, 4) * 10), Variant(rnd.between(1, 3) * 10),
                     dec(rnd.between(50, 600) / 10.0), Variant(10), nd, kd});
        }
    }
    water.flush();
    parts.flush();
    supers.flush();
    supports.flush();
    reg.flush();
}
