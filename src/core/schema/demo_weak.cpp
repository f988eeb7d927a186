/*
 * Selects current bridges with spans from the given context and makes single ones weak in a chosen
 * way, by inserting defect, restriction, load and ballast rows and by updating span and support
 * rows already in the database. The rows of IPI0.I_PS must therefore be there before
 * AddDemoWeakRows runs, as they decide which versions qualify. Inserts are gathered in batches on
 * the one connection and flushed at the end, while the updates run at once. A structure is
 * addressed by its id together with its version key.
 */
#include "core/schema/demo_weak.h"

#include "core/schema/demo_batch.h"
#include "platform/db/query.h"

#include <map>
#include <set>

namespace {

using Rows = demo::BatchInsert;

// Base of the defect numbers: defect() adds its n to it, so n = 1 gives 9002.
constexpr int kFirstDefect = 9001;

}  // namespace

void AddDemoWeakRows(Connection& c, const DemoDataContext& context)
{
    // The current versions with spans, by id.
    std::map<std::pair<int, QByteArray>, const DemoStructureVersion*> byKey;
    // Taken by reference, since the containers below keep pointers into context.versions; a copy
    // made per turn would leave them dangling.
    for (const DemoStructureVersion& v : context.versions)
        if (v.current)
            byKey[{v.id, v.key}] = &v;
    std::set<std::pair<int, QByteArray>> withSpans;
    {
        Query q(c);
        // Id and version key are read together, so that spans of another version of the same
        // structure do not count.
        q.setSql(QStringLiteral("SELECT DISTINCT I_ZUVO, H_I_ZUVO FROM IPI0.I_PS"));
        q.open();
        for (; !q.eof(); q.next())
            withSpans.insert({q.field(0).asInteger(), q.field(1).value().toBytes()});
    }
    std::vector<const DemoStructureVersion*> bridges;
    const DemoStructureVersion* kind100 = nullptr;
    int railway = 0;
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current || !withSpans.count({v.id, v.key}))
            continue;
        // Zero means that no railway is chosen yet; the first current version with spans settles
        // it, even when it is of kind 100.
        if (railway == 0)
            railway = v.dorKod;
        // Tested before the railway, so this one structure may lie on another railway; later ones
        // of kind 100 fail both tests and are dropped.
        if (v.kind == 100 && !kind100)
            kind100 = &v;
        else if (v.dorKod == railway && v.kind != 100)
            bridges.push_back(&v);
    }
    // Thirteen bridges, three apart (fewer in a small data set: the first ones).
    std::vector<const DemoStructureVersion*> chosen;
    // With 39 or more candidates the step is 3 and indexes 0, 3 and so on up to 36 are taken; with
    // 20 the step is 1 and indexes 0 to 12 are.
    for (size_t i = 0; i < bridges.size() && chosen.size() < 13; i += bridges.size() >= 39 ? 3 : 1)
        chosen.push_back(bridges[i]);
    // The cases below reach index 11, so twelve entries are the least they can work with. Leaving
    // here, before the first insert or update, writes nothing.
    if (chosen.size() < 12)
        return;  // too small a data set

    Rows defects(
        c, QStringLiteral("IPI0.I_DEF"),
        {"I_ZUVO", "H_I_ZUVO", "I_DEF", "KAT", "KAT_1991", "N_EL", "N_PUT", "MESTO", "D_OBNAR", "C_ELEM", "C_DEF"});
    // Rows here and in params name a defect by structure, version and I_DEF, so a matching row has
    // to be added to defects as well.
    Rows quality(c, QStringLiteral("IPI0.I_QUAL"), {"I_ZUVO", "H_I_ZUVO", "I_DEF", "N", "C_QUAL", "DATA"}, &defects);
    Rows params(c, QStringLiteral("IPI0.I_STEPR"), {"I_ZUVO", "H_I_ZUVO", "I_DEF", "N", "C_STEPR", "VAL", "DATA"},
                &defects);
    Rows restrictions(c, QStringLiteral("IPI0.I_OGR"),
                      {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "PUTGL_ID", "WHY", "NAG", "V", "DATE_N", "DATE_A",
                       "DATE_ND", "DATE_KD"});
    Rows loads(c, QStringLiteral("IPI0.I_OGRA"),
               {"I_ZUVO", "H_I_ZUVO", "OVG", "OVA", "OPO", "OPA", "OPK", "O_S", "DATE_ND", "DATE_KD"});
    Rows ballast(c, QStringLiteral("IPI0.I_MP_B"),
                 {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "ID_PUT", "NAME_DET", "HB", "HB1", "DATE_ND", "DATE_KD"});

    auto id = [](const DemoStructureVersion* v) { return Variant(v->id); };
    auto key = [](const DemoStructureVersion* v) { return Variant::fromBytes(v->key); };
    auto from = [](const DemoStructureVersion* v) { return Variant::fromDate(v->dateNd); };
    auto to = [](const DemoStructureVersion* v) { return Variant::fromDate(v->dateKd); };
    // The calls below all pass n = 1, so the structures share the number 9002 and only the id and
    // version key tell their defects apart.
    auto defect = [&](const DemoStructureVersion* v, int n, int cDef, int kat) {
        defects.add({id(v), key(v), Variant(kFirstDefect + n), Variant(kat), Variant(kat), Variant(1), Variant(1),
                     Variant(QStringLiteral("Пролет 1")), from(v), Variant(101030102000000.0), Variant(cDef)});
    };
    // Changes just the span with the lowest N_DET of the version. The assignment goes into the SQL
    // as it stands; id and key are bound twice, for the outer row and for the subquery.
    auto span = [&](const DemoStructureVersion* v, const QString& set) {
        c.execute(QStringLiteral("UPDATE IPI0.I_PS SET ") + set +
                      QStringLiteral(" WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = (SELECT MIN(N_DET) FROM IPI0.I_PS "
                                     "P WHERE P.I_ZUVO = ? AND P.H_I_ZUVO = ?)"),
                  {id(v), key(v), id(v), key(v)});
    };
    // The track id is upId * 10 + 1, so upId 12 gives 121. The version's start date serves as both
    // DATE_N and DATE_ND.
    auto restriction = [&](const DemoStructureVersion* v, const char* why) {
        // On the structure's first main track.
        restrictions.add({id(v), key(v), Variant(950), Variant(20), Variant(1), Variant(v->upId * 10 + 1),
                          Variant(QString::fromUtf8(why)), Variant(20.5), Variant(4), from(v), Variant::null(), from(v),
                          to(v)});
    };
    auto at = [&](size_t i) { return chosen[i]; };

    // 1: a speed restriction whose cause is quoted, and load restrictions.
    restriction(at(0), "Неисправность 'опоры'");
    loads.add({id(at(0)), key(at(0)), Variant(40), Variant(60), Variant(0), Variant(0), Variant(0), Variant(0),
               from(at(0)), to(at(0))});
    // 2: a deformation, assessed, with a measured parameter.
    defect(at(1), 1, 1130, 3);
    quality.add({id(at(1)), key(at(1)), Variant(kFirstDefect + 1), Variant(1), Variant(60), from(at(1))});
    params.add({id(at(1)), key(at(1)), Variant(kFirstDefect + 1), Variant(1), Variant(60), Variant(7.5), from(at(1))});
    // 3: a defect of a main bearing element.
    defect(at(2), 1, 1055, 3);
    quality.add({id(at(2)), key(at(2)), Variant(kFirstDefect + 1), Variant(1), Variant(70), from(at(2))});
    // 4 to 7: spans.
    span(at(3), QStringLiteral("C_NESK = 140"));
    span(at(4), QStringLiteral("C_SISTPS = 170"));
    // A span and a support of welded rail packs: one structure of group 6.
    span(at(5), QStringLiteral("C_SISTPS = 190"));
    // Where the version has no support with N_DET 0, this matches no row and the span change above
    // stands alone.
    c.execute(QStringLiteral("UPDATE IPI0.I_OP SET C_KONST = 55 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = 0"),
              {id(at(5)), key(at(5))});
    // An old steel span: a steel span of a current bridge designed to an old norm.
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, N_DET FROM IPI0.I_PS WHERE C_MT_PS = 10 ORDER BY 1, 3"));
        q.open();
        std::set<int> taken;
        // The chosen bridges are excluded by id, whatever the version, so that none of them gains
        // the old norm on top of its own case.
        for (const DemoStructureVersion* v : chosen)
            taken.insert(v->id);
        for (; !q.eof(); q.next()) {
            // A pair absent from byKey belongs to a version that is not current and is passed
            // over.
            const auto found = byKey.find({q.field(0).asInteger(), q.field(1).value().toBytes()});
            if (found == byKey.end() || taken.count(found->first.first))
                continue;
            c.execute(
                QStringLiteral("UPDATE IPI0.I_PS SET C_R_RN = 120 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = ?"),
                {q.field(0).value(), q.field(1).value(), q.field(2).value()});
            // One span is enough, and the open query is not read on after its table has been
            // changed.
            break;
        }
    }
    // 8: a timber span of an overpass.
    if (kind100)
        span(kind100, QStringLiteral("C_MT_PS = 50"));
    // 9: washed out.
    defect(at(7), 1, 3305, 3);
    quality.add({id(at(7)), key(at(7)), Variant(kFirstDefect + 1), Variant(1), Variant(80), from(at(7))});
    // 10: a ballast deck too thick under a restriction, and an unstable track.
    ballast.add({id(at(8)), key(at(8)), Variant(20), Variant(1), Variant(99), Variant(QStringLiteral("пролет 1")),
                 Variant(70), Variant(55), from(at(8)), to(at(8))});
    // Put on the same structure as the ballast row above, because the case needs both.
    restriction(at(8), "Перегрузка балластом");
    defect(at(9), 1, 160, 2);
    quality.add({id(at(9)), key(at(9)), Variant(kFirstDefect + 1), Variant(1), Variant(40), from(at(9))});
    // Only load restrictions: counted in group 1, not listed.
    loads.add({id(at(10)), key(at(10)), Variant(0), Variant(0), Variant(23.5), Variant(0), Variant(0), Variant(0),
               from(at(10)), to(at(10))});
    // Several groups at once: a deformation and folding cantilevers.
    defect(at(11), 1, 1130, 3);
    quality.add({id(at(11)), key(at(11)), Variant(kFirstDefect + 1), Variant(1), Variant(60), from(at(11))});
    span(at(11), QStringLiteral("C_NESK = 140"));
    // The defects go first, ahead of the quality and parameter rows that name them.
    for (Rows* r : {&defects, &quality, &params, &restrictions, &loads, &ballast})
        r->flush();
}
