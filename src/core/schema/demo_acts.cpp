#include "core/schema/demo_acts.h"

#include "core/schema/demo_batch.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/variant.h"

#include <QStringList>

#include <vector>

namespace demo_acts {

// The dictionary rows the acts need besides the demo's: a unit that begins with a
// number, a work measured in it, and the quality of a defect without parameters.
constexpr int kUnitTenMetres = 70;
constexpr int kSleeperWork = 9001;
constexpr int kNoParameters = 990;

struct Bridge {
    int id = 0;
    Variant key, nd, kd;
    int spans = 0;
    int track = 0;  // its first main track
};

// Current railway bridges of the second railway with three spans or more, a main track
// and no defects, by id.
std::vector<Bridge> chooseBridges(Connection& c)
{
    Query q(c);
    q.setSql(QStringLiteral(
        "SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.DATE_ND, Z.DATE_KD, (SELECT COUNT(*) FROM IPI0.I_PS P WHERE P.I_ZUVO = "
        "Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO), (SELECT MIN(T.PUTGL_ID) FROM IPI0.I_PUT_ZUVO T WHERE T.I_ZUVO = "
        "Z.I_ZUVO AND T.H_I_ZUVO = Z.H_I_ZUVO AND T.DATE_KD = Z.DATE_KD) FROM IPI0.I_ZUVO Z WHERE Z.DATE_KD = "
        "'31.12.9999' AND Z.C_ZUVO BETWEEN 10 AND 50 AND Z.DOR_KOD = (SELECT MIN(D.DOR_KOD) FROM IPI0.I_ZUVO D "
        "WHERE D.DOR_KOD > (SELECT MIN(E.DOR_KOD) FROM IPI0.I_ZUVO E)) AND NOT EXISTS (SELECT 1 FROM IPI0.I_DEF F "
        "WHERE F.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_BL B WHERE B.I_ZUVO = Z.I_ZUVO) ORDER BY "
        "Z.I_ZUVO"));
    q.open();
    std::vector<Bridge> out;
    for (; !q.eof() && out.size() < 6; q.next()) {
        if (q.field(4).asInteger() < 3 || q.field(5).isNull())
            continue;
        Bridge b;
        b.id = q.field(0).asInteger();
        b.key = Variant::fromBytes(q.field(1).asBytes());
        b.nd = Variant::fromDate(q.field(2).asDateTime());
        b.kd = Variant::fromDate(q.field(3).asDateTime());
        b.spans = q.field(4).asInteger();
        b.track = q.field(5).asInteger();
        out.push_back(b);
    }
    return out;
}

Variant date(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}

// One defect: its element and number, party mark, dates, category of its own.
struct Defect {
    double element;
    int number;
    const char* party;  // nullptr: the bridge brigade's
    int code;
    Variant found, due, removed;
    int category;
    const char* place;
    bool onTrack;
};

}  // namespace demo_acts

using namespace demo_acts;

void AddDemoActRows(Connection& c, const DemoDataContext& context)
{
    Q_UNUSED(context);
    const std::vector<Bridge> bridges = chooseBridges(c);
    const Variant live = date(9999, 12, 31), old = date(1990, 1, 1);
    c.execute(QStringLiteral("INSERT INTO IPI0.S_RAZ (C_RAZ, N_RAZ, DATE_ND, DATE_KD) VALUES (?, ?, ?, ?)"),
              {Variant(kUnitTenMetres), Variant(QStringLiteral("10 м")), old, live});
    c.execute(
        QStringLiteral("INSERT INTO IPI0.S_RWORK (C_RWORK, N_RWORK, TRUD, RAZR, O_ZPL, STOIM, N_GL, C_RAZ, PRZ, "
                       "DATE_ND, DATE_KD) VALUES (?, ?, 3.5, 3, 110.0, 640.0, 'Глава 1', ?, 0, ?, ?)"),
        {Variant(kSleeperWork), Variant(QStringLiteral("замена мостового бруса")), Variant(kUnitTenMetres), old, live});
    c.execute(QStringLiteral("INSERT INTO IPI0.S_QUAL (C_QUAL, N_QUAL, KAT, KAT_1991, DATE_ND, DATE_KD) VALUES (?, ?, "
                             "1, 1, ?, ?)"),
              {Variant(kNoParameters), Variant(QStringLiteral("Без параметров")), old, live});
    // The administrator's act options, as their defaults.
    {
        demo::BatchInsert pref(c, QStringLiteral("IPI0.I_PREF_OTHER"), {"USER_ID", "PREF_ID", "ZAPUSH"});
        const std::pair<int, double> options[] = {{250, 1}, {252, 0}, {253, 1}, {254, 1}, {255, 1}, {256, 0}, {257, 1},
                                                  {258, 1}, {259, 1}, {260, 1}, {261, 0}, {262, 0}, {263, 1}, {264, 1}};
        for (const auto& [id, value] : options)
            pref.add({Variant(id == 264 ? 0 : 1), Variant(id), Variant(value)});  // 264 is a common one
        pref.flush();
    }
    if (bridges.size() < 6)
        return;

    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    const QStringList dates = {QStringLiteral("DATE_ND"), QStringLiteral("DATE_KD")};
    demo::BatchInsert def(c, QStringLiteral("IPI0.I_DEF"),
                          key + QStringList{"I_DEF", "KAT", "KAT_1991", "N_EL", "N_PUT", "MESTO", "D_OBNAR", "D_VYP",
                                            "D_REM", "PRZ", "C_ELEM", "C_DEF"});
    demo::BatchInsert qual(c, QStringLiteral("IPI0.I_QUAL"), key + QStringList{"I_DEF", "N", "C_QUAL", "DATA"}, &def);
    demo::BatchInsert stepr(c, QStringLiteral("IPI0.I_STEPR"),
                            key + QStringList{"I_DEF", "N", "C_STEPR", "VAL", "DATA"}, &def);
    demo::BatchInsert works(c, QStringLiteral("IPI0.I_RWORK"),
                            key + QStringList{"I_RWORK", "TIP", "VAL", "D_PL", "C_RWORK", "REM", "W_TYPE", "PRIM"} +
                                dates);
    demo::BatchInsert links(c, QStringLiteral("IPI0.I_WORKDEF"), key + QStringList{"I_DEF", "I_RWORK"} + dates);
    demo::BatchInsert parts(c, QStringLiteral("IPI0.I_BL"),
                            key + QStringList{"N", "N_CH", "C_DET", "N_DET", "DLINA", "DATE_ND", "DATE_KD"});

    constexpr double kSpans = 101030000000000.0, kSlab = 101030101000000.0, kDeck = 101010200000000.0,
                     kPiers = 101050000000000.0, kPierBody = 101050102000000.0;
    const Variant none = Variant::null();
    // Per bridge, its defects (codes of the demo dictionary: 205 cracks in concrete, 505
    // corrosion, 3700 waterproofing).
    const std::vector<std::vector<Defect>> plan = {
        // Divided into three parts: a defect in the first and one in the last.
        {{kSlab, 1, nullptr, 205, date(2024, 4, 2), date(2025, 4, 2), none, 2, "у опоры 0", true},
         {kSpans, bridges[0].spans, "*", 505, date(2024, 5, 12), date(2025, 5, 12), none, 3, nullptr, true}},
        // Divided into one part.
        {{kPierBody, 1, nullptr, 205, date(2023, 9, 1), date(2024, 9, 1), none, 1, "верх опоры", false}},
        // Each party, each state.
        {{kPiers, 1, "+", 3700, date(2022, 6, 15), date(2023, 6, 15), none, 1, nullptr, false},
         {kSlab, 2, nullptr, 205, date(2021, 3, 10), date(2022, 3, 10), date(2025, 3, 15), 2, "консоль", true},
         {kSpans, 1, "*", 505, date(2018, 8, 1), date(2019, 8, 1), date(2019, 5, 20), 2, nullptr, true},
         {kDeck, 1, "+", 3700, date(2024, 11, 5), date(2099, 1, 1), date(2099, 6, 1), 3, "путь 1", true}},
        // Qualities and steps: the latest of each, two step names.
        {{kSlab, 1, nullptr, 205, date(2020, 7, 7), date(2021, 7, 7), none, 1, "пролет 1", true}},
        // No step, no quality; works with volumes and units.
        {{kSpans, 2, nullptr, 505, date(2024, 2, 20), date(2025, 2, 20), none, 2, nullptr, true},
         {kPierBody, 2, nullptr, 205, date(2024, 2, 21), date(2025, 2, 21), none, 1, nullptr, false}},
        // No defect.
        {},
    };
    for (size_t b = 0; b < bridges.size(); ++b) {
        const Bridge& br = bridges[b];
        const Variant id(br.id);
        int number = 0;
        for (const Defect& d : plan[b]) {
            ++number;
            def.add({id, br.key, Variant(number), Variant(d.category), Variant(d.category), Variant(d.number),
                     Variant(d.onTrack ? br.track : 1), d.place ? Variant(QString::fromUtf8(d.place)) : none, d.found,
                     d.due, d.removed, d.party ? Variant(QString::fromUtf8(d.party)) : none, Variant(d.element),
                     Variant(d.code)});
        }
    }
    def.flush();
    // Bridge 4: an older quality and steps before the latest ones; two step names, the
    // second of the third category.
    {
        const Bridge& br = bridges[3];
        const Variant id(br.id);
        qual.add({id, br.key, Variant(1), Variant(1), Variant(10), date(2020, 7, 7)});
        qual.add({id, br.key, Variant(1), Variant(2), Variant(20), date(2022, 7, 7)});
        stepr.add({id, br.key, Variant(1), Variant(1), Variant(10), Variant(0.2), date(2020, 7, 7)});
        stepr.add({id, br.key, Variant(1), Variant(2), Variant(10), Variant(0.25), date(2022, 7, 7)});
        stepr.add({id, br.key, Variant(1), Variant(3), Variant(70), Variant(12.5), date(2022, 7, 7)});
    }
    // The others: one quality and one step, and "Без параметров" on bridge 3's first.
    for (size_t b : {size_t(0), size_t(1), size_t(2)}) {
        const Bridge& br = bridges[b];
        const Variant id(br.id);
        for (int n = 1; n <= int(plan[b].size()); ++n) {
            qual.add({id, br.key, Variant(n), Variant(1), Variant(b == 2 && n == 1 ? kNoParameters : 10),
                      plan[b][size_t(n - 1)].found});
            stepr.add({id, br.key, Variant(n), Variant(1), Variant(n % 2 ? 20 : 90), Variant(0.5 * n),
                       plan[b][size_t(n - 1)].found});
        }
    }
    qual.flush();
    stepr.flush();
    // Works on bridge 5: two on its first defect (one of a unit that begins with a
    // number, one of no volume with a note), one on its second.
    {
        const Bridge& br = bridges[4];
        const Variant id(br.id);
        works.add({id, br.key, Variant(1), Variant(1), Variant(2.0), date(2025, 6, 1), Variant(kSleeperWork),
                   Variant(0), Variant(1), none, br.nd, br.kd});
        works.add({id, br.key, Variant(2), Variant(1), Variant(0.0), date(2025, 6, 1), Variant(320), Variant(0),
                   Variant(1), Variant(QStringLiteral("по всей длине")), br.nd, br.kd});
        works.add({id, br.key, Variant(3), Variant(1), Variant(3.5), date(2025, 7, 1), Variant(310), Variant(0),
                   Variant(1), none, br.nd, br.kd});
        links.add({id, br.key, Variant(1), Variant(1), br.nd, br.kd});
        links.add({id, br.key, Variant(1), Variant(2), br.nd, br.kd});
        links.add({id, br.key, Variant(2), Variant(3), br.nd, br.kd});
    }
    works.flush();
    links.flush();
    // Bridge 1 in three parts by its spans and piers; bridge 2 in one.
    for (size_t b : {size_t(0), size_t(1)}) {
        const Bridge& br = bridges[b];
        const Variant id(br.id);
        int n = 0;
        for (int s = 1; s <= br.spans; ++s) {
            const int part = b == 0 ? 1 + (s - 1) * 3 / br.spans : 1;
            parts.add({id, br.key, Variant(++n), Variant(part), Variant(20), Variant(s), Variant(10.0), br.nd, br.kd});
        }
        for (int p = 0; p <= br.spans; ++p) {
            const int part = b == 0 ? 1 + std::max(0, p - 1) * 3 / br.spans : 1;
            parts.add({id, br.key, Variant(++n), Variant(part), Variant(30), Variant(p), Variant(0.0), br.nd, br.kd});
        }
    }
    parts.flush();
    // Bridge 3's deck defect lies on a station track (of the receiving and departure
    // tracks' purpose).
    c.execute(
        QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, PUTST_ID, NOM, DATE_ND, "
                       "DATE_KD) SELECT ?, ?, 9, 10, 0, MIN(PUTST_ID), '3', ?, ? FROM ICP0.H_PUTST WHERE ID_TRA = "
                       "10"),
        {Variant(bridges[2].id), bridges[2].key, bridges[2].nd, bridges[2].kd});
    c.execute(QStringLiteral("UPDATE IPI0.I_DEF SET N_PUT = (SELECT MIN(PUTST_ID) FROM ICP0.H_PUTST WHERE ID_TRA = 10) "
                             "WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND I_DEF = 4"),
              {Variant(bridges[2].id), bridges[2].key});
}
