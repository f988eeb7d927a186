/*
 * Fills the demo database with passport, element, material, inventory and corridor rows derived
 * from the structure versions in the context and from seeded random draws. AddDemoListRows walks
 * the versions once, buffering rows in a batch per table, then reads back the stored supports to
 * give them volumes, writes the corridors and alters spans of bridges noted on the way.
 * AddDemoSpanReasonRows picks up stored spans of material 170, some of them made by the first
 * function, so it belongs after it. Each function draws from one sequence, so an added, dropped or
 * moved draw shifts the values of the rows after it.
 */
#include "core/schema/demo_lists.h"

#include "core/schema/demo_batch.h"
#include "core/schema/structure_kinds.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Rows = demo::BatchInsert;

// The lists' own draws, seeded apart from the core's generator.
demo::Random listRandom(uint64_t seed)
{
    return demo::Random(seed ^ 0x4C15750F5EEDull);
}

enum class KindTable { None, Gdp, Pem, Adp, Truba, Ptt, Tonel, PodSt, MostTr, Aqued };

// Finds the table by comparing the name's text, as the structure kinds keep it as a C string and
// equal names need not share an address. An unknown kind, a kind without a table and a table not
// listed here all end as None, for which no passport row is written.
KindTable kindTable(int kind)
{
    static const std::pair<const char*, KindTable> tables[] = {
        {"I_GDP", KindTable::Gdp},      {"I_PEM", KindTable::Pem},       {"I_ADP", KindTable::Adp},
        {"I_TRUBA", KindTable::Truba},  {"I_PTT", KindTable::Ptt},       {"I_TONEL", KindTable::Tonel},
        {"I_POD_ST", KindTable::PodSt}, {"I_MOSTTR", KindTable::MostTr}, {"I_AQUED", KindTable::Aqued},
    };
    const StructureKindRow* k = StructureKindOf(kind);
    if (k && k->table)
        for (const auto& [name, table] : tables)
            if (std::strcmp(name, k->table) == 0)
                return table;
    return KindTable::None;
}

// Builds a text such as "2x16.5" from the draws 2 and 33; halving a whole number gives lengths in
// steps of 0.5. The span count is drawn in a statement of its own, which fixes the order of the
// two draws.
QString scheme(demo::Random& rnd)
{
    const int spans = rnd.between(1, 4);
    return QStringLiteral("%1x%2").arg(spans).arg(rnd.between(6, 66) / 2.0);
}

// Rounds to two decimals by way of hundredths: 100.0 / 3 becomes 3333.33, is rounded to 3333 and
// stored as 33.33.
Variant dec(double v)
{
    return Variant(std::round(v * 100) / 100);
}

// The headings are indexed by (key - 1) / 4, so each covers four keys and the last one three: key
// 19 gives index 4. More than 20 keys would need a sixth heading, or the index would run past the
// array.
const char* const kCorridors[] = {"Центральный коридор", "Северный ход", "Южный ход", "Восточный выход",
                                  "Обходной ход"};
constexpr int kCorridorKeys = 19;

}  // namespace

// Takes the railway of the first version, so the order of the versions decides which one it is.
// The 0 for an empty data set makes AddDemoListRows skip the corridors.
int DemoCorridorRailway(const DemoDataContext& context)
{
    return context.versions.empty() ? 0 : context.versions.front().dorKod;
}

// The support rows of I_OP and the span rows of I_PS must be stored before this runs: the first
// are read to attach volumes, the second are changed by UPDATE statements that would otherwise
// match nothing.
void AddDemoListRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd = listRandom(context.seed);
    // These two columns open the structure tables' column lists, so each of their rows has to
    // start with the id and the key of its version, in that order.
    const QStringList key = {"I_ZUVO", "H_I_ZUVO"};
    Rows gdp(c, "IPI0.I_GDP",
             key + QStringList{"CHEMA", "DLINA_P", "DLINA_C", "HPR", "OXR", "GAB", "DATE_ND", "DATE_KD"});
    Rows pem(c, "IPI0.I_PEM", key + QStringList{"CHEMA", "DLINA_P", "H_NK", "DATE_ND", "DATE_KD"});
    Rows adp(c, "IPI0.I_ADP", key + QStringList{"CXEMA", "L_POL", "H_M", "DATE_ND", "DATE_KD"});
    Rows truba(c, "IPI0.I_TRUBA", key + QStringList{"SX", "L_TR", "L_VP", "L_VCP", "H_NAS", "DATE_ND", "DATE_KD"});
    Rows ptt(c, "IPI0.I_PTT", key + QStringList{"SX", "LP", "GODP", "KOL_OTV", "H_TR", "OTV", "DATE_ND", "DATE_KD"});
    Rows tonel(c, "IPI0.I_TONEL", key + QStringList{"L_P", "GODP", "DATE_ND", "DATE_KD"});
    Rows podSt(c, "IPI0.I_POD_ST", key + QStringList{"DL", "DATE_ND", "DATE_KD"});
    Rows adop(c, "IPI0.I_ADOP", key + QStringList{"N_DET", "GODP", "C_KONST", "C_TIP_OP", "H_F", "DATE_ND", "DATE_KD"});
    Rows peop(c, "IPI0.I_PEOP", key + QStringList{"N_DET", "GODP", "C_KONST", "C_TIP_OP", "H_F", "DATE_ND", "DATE_KD"});
    Rows peps(c, "IPI0.I_PEPS",
              key + QStringList{"N_DET", "C_MT_PS", "C_MAT_N", "DATA_IZG", "DLINA_P", "DATE_ND", "DATE_KD"});
    Rows pesxk(c, "IPI0.I_PESXK", key + QStringList{"N_DET", "C_MAT_N", "DL_PR", "DL_KS", "DATE_ND", "DATE_KD"});
    Rows vmat(c, "IPI0.I_V_MAT", key + QStringList{"N", "C_DET", "N_DET", "C_MAT", "QUANT", "DATE_ND", "DATE_KD"});
    Rows inv(c, "IPI0.I_INV_ZUVO", key + QStringList{"INV_NUM", "INV_NUM_S", "DATE_ND", "DATE_KD"});
    Rows corridors(c, "IPI0.S_PRI_TRACK", {"DOR_KOD", "PRI_TRACK", "NAME", "ROUTE"});
    Rows onCorridor(c, "IPI0.I_ZUVO_PRI", key + QStringList{"PRI_TRACK"});

    // The material rows the extension adds are numbered from 100, above the core's.
    std::map<std::pair<int, QByteArray>, int> volumeNumber;
    // Adds one material row and numbers it within its version. A new map entry starts at 0, so a
    // version's rows get 100, 101 and so on; the counter lives outside both loops that call this,
    // so the second one continues the numbering instead of repeating it.
    auto volume = [&](const DemoStructureVersion& v, const Variant& k, int cDet, int nDet, int cMat, double q) {
        int& n = volumeNumber[{v.id, v.key}];
        vmat.add({Variant(v.id), k, Variant(100 + n++), Variant(cDet), Variant(nDet), Variant(cMat), dec(q),
                  Variant::fromDate(v.dateNd), Variant::fromDate(v.dateKd)});
    };

    const int corridorRailway = DemoCorridorRailway(context);
    std::vector<const DemoStructureVersion*> corridorBridges;
    for (const DemoStructureVersion& v : context.versions) {
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd);
        const Variant kd = Variant::fromDate(v.dateKd);
        // Drawn for every version, also for kinds that don't use it. A draw of 905 gives 90.5; the
        // smallest value is 6.0, which keeps the reduced length of the first case below positive.
        const double length = rnd.between(60, 2400) / 10.0;
        // The values in each braced row are evaluated from left to right, so the draws inside a
        // row keep a fixed order.
        switch (kindTable(v.kind)) {
        case KindTable::Gdp:
            gdp.add({Variant(v.id), k, Variant(scheme(rnd)), dec(length), dec(length - 1.5),
                     dec(rnd.between(30, 250) / 10.0), Variant(rnd.below(2)), Variant(rnd.below(2)), nd, kd});
            break;
        case KindTable::Pem:
            pem.add({Variant(v.id), k, Variant(scheme(rnd)), dec(length / 3), dec(rnd.between(50, 90) / 10.0), nd, kd});
            break;
        case KindTable::Adp:
            adp.add({Variant(v.id), k, Variant(scheme(rnd)), dec(length / 2), dec(rnd.between(55, 80) / 10.0), nd, kd});
            break;
        case KindTable::Truba:
            // The three lengths grow from one base: a length of 50.0 gives 10, 12 and 13.
            truba.add({Variant(v.id), k, Variant(QStringLiteral("1x%1").arg(rnd.between(5, 40) / 10.0)),
                       dec(length / 5), dec(length / 5 + 2), dec(length / 5 + 3), dec(rnd.between(20, 150) / 10.0), nd,
                       kd});
            break;
        case KindTable::Ptt:
            ptt.add({Variant(v.id), k, Variant(scheme(rnd)), dec(length / 4), Variant(v.built), Variant(1),
                     dec(rnd.between(40, 70) / 10.0), dec(rnd.between(30, 80) / 10.0), nd, kd});
            break;
        case KindTable::Tonel: tonel.add({Variant(v.id), k, dec(length * 4), Variant(v.built), nd, kd}); break;
        case KindTable::PodSt: podSt.add({Variant(v.id), k, dec(length), nd, kd}); break;
        // The bridge-pipes' rows are written with the structures themselves.
        case KindTable::MostTr:
        case KindTable::Aqued:
        case KindTable::None: break;
        }
        // Closed versions get their passport row and nothing more. Elements, volumes, inventory
        // numbers and corridor links below belong to current versions only.
        if (!v.current)
            continue;
        if (v.kind == 85) {
            // Supports are numbered from 0 and spans from 1, so the three supports 0 to 2 carry
            // the two spans 1 and 2. The 2 passed to DemoPierType is the last support's number and
            // has to follow the loop's bound.
            for (int n = 0; n <= 2; ++n) {
                adop.add({Variant(v.id), k, Variant(n), Variant(v.built), Variant(1), Variant(DemoPierType(n, 2)),
                          dec(rnd.between(20, 60) / 10.0), nd, kd});
                volume(v, k, 30, n, 30, rnd.between(400, 9000) / 100.0);
                // Some supports get a second row of another material, so a support's total can be
                // spread over several rows with the same N_DET.
                if (rnd.chance(30))
                    volume(v, k, 30, n, 10, rnd.between(50, 900) / 100.0);
            }
            for (int n = 1; n <= 2; ++n)
                volume(v, k, 20, n, rnd.chance(40) ? 10 : 30, rnd.between(300, 6000) / 100.0);
        } else if (v.kind == 60) {
            for (int n = 0; n <= 2; ++n) {
                peop.add({Variant(v.id), k, Variant(n), Variant(v.built), Variant(1), Variant(DemoPierType(n, 2)),
                          dec(rnd.between(30, 90) / 10.0), nd, kd});
                volume(v, k, 30, n, 30, rnd.between(100, 2000) / 100.0);
            }
            // The detail code separates the volumes: 30 marks those of supports, 20 those of
            // spans. Both use the same N_DET numbers, so the code is needed to tell support 1 from
            // span 1.
            for (int n = 1; n <= 2; ++n) {
                peps.add({Variant(v.id), k, Variant(n), Variant(rnd.chance(50) ? 10 : 30), Variant(10),
                          Variant(v.built), dec(rnd.between(90, 300) / 10.0), nd, kd});
                volume(v, k, 20, n, 10, rnd.between(200, 3000) / 100.0);
            }
            for (int n = 1; n <= 2; ++n)
                pesxk.add({Variant(v.id), k, Variant(n), Variant(10), dec(rnd.between(50, 120) / 10.0),
                           dec(rnd.between(60, 150) / 10.0), nd, kd});
        }
        // Nine of ten structures have an inventory number; one of ten of those keeps
        // it only as a text.
        if (rnd.chance(90)) {
            const bool asText = rnd.chance(10);
            // Each id modulo 100000 owns a block of seven numbers, so two ids with different
            // remainders can't collide: id 300012 gives 100000 + 84 plus 0 to 6, that is 100084 to
            // 100090.
            const qint64 number = 100000 + qint64(v.id % 100000) * 7 + rnd.below(7);
            // In the text-only case the numeric column holds 0, not null, and the text gets a
            // letter prefix; otherwise both columns carry the same number.
            inv.add({Variant(v.id), k, Variant(asText ? qint64(0) : number),
                     Variant(asText ? QStringLiteral("Б-%1").arg(number) : QString::number(number)), nd, kd});
        }
        // A third of the corridor railway's bridges, overpasses, pedestrian bridges and
        // culverts lie on a corridor: a distance's structures on the corridor of its number.
        const KindTable table = kindTable(v.kind);
        // The chance comes last in the condition, so a draw is spent only on structures that pass
        // the railway and kind tests.
        if (v.dorKod == corridorRailway &&
            (table == KindTable::Gdp || table == KindTable::Adp || table == KindTable::Pem ||
             table == KindTable::Truba) &&
            rnd.chance(35)) {
            // The last three digits of the distance's id select the key, wrapping after 19: 1
            // gives corridor 1, 19 gives 19 and 20 gives 1 again.
            const int corridor = (v.predId % 1000 - 1) % kCorridorKeys + 1;
            onCorridor.add({Variant(v.id), k, Variant(corridor)});
            // Bridges whose id modulo 100000 is 20 or less stay on their corridor but keep their
            // spans unchanged by the updates at the end. The stored pointers refer to elements of
            // context.versions, which isn't modified here.
            if (table == KindTable::Gdp && v.id % 100000 > 20)
                corridorBridges.push_back(&v);
        }
    }
    // The material batch is missing here because the supports read below still add to it; the
    // corridor batch is filled and flushed further down.
    for (Rows* r : {&gdp, &pem, &adp, &truba, &ptt, &tonel, &podSt, &adop, &peop, &peps, &pesxk, &inv, &onCorridor})
        r->flush();

    // The supports of railway bridges: one concrete volume each, some with a stone
    // facing, which the material sums of the lists leave out when it is code 110.
    Query ops(c);
    // The sort order ties each draw to a support. Without it the database could return the rows in
    // another order, and the same seed would give the supports other volumes.
    ops.setSql(QStringLiteral("SELECT O.I_ZUVO, O.H_I_ZUVO, O.N_DET FROM IPI0.I_OP O ORDER BY 1, 2, 3"));
    ops.open();
    std::map<std::pair<int, QByteArray>, const DemoStructureVersion*> byKey;
    for (const DemoStructureVersion& v : context.versions)
        byKey[{v.id, v.key}] = &v;
    for (ops.first(); !ops.eof(); ops.next()) {
        const auto found = byKey.find({ops.field(0).asInteger(), ops.field(1).value().toBytes()});
        // A support whose version isn't in the context is passed over before any draw, so it
        // doesn't shift the values of the others.
        if (found == byKey.end())
            continue;
        const Variant k = ops.field(1).value();
        volume(*found->second, k, 30, ops.field(2).asInteger(), 30, rnd.between(500, 30000) / 100.0);
        if (rnd.chance(25))
            volume(*found->second, k, 30, ops.field(2).asInteger(), 110, rnd.between(100, 900) / 100.0);
    }
    ops.close();
    vmat.flush();

    // The corridors: keys in groups under one heading.
    if (corridorRailway) {
        for (int key = 1; key <= kCorridorKeys; ++key) {
            const int group = (key - 1) / 4;
            // Routes between the stations of the railway's own line.
            const QString from = DemoStationName(corridorRailway, (key - 1) % 10);
            // The end station is four places after the start, modulo 10, so the two indexes always
            // differ. Key 7 runs from station 6 to station 0.
            const QString to = DemoStationName(corridorRailway, (key + 3) % 10);
            // Key 6 falls in group 1 as its second route: the heading starts with "2." and the
            // route with "2.2.", between stations 5 and 9.
            corridors.add(
                {Variant(corridorRailway), Variant(key),
                 Variant(QStringLiteral("%1. %2").arg(group + 1).arg(QString::fromUtf8(kCorridors[group]))),
                 Variant(QStringLiteral("%1.%2. %3 - %4").arg(group + 1).arg((key - 1) % 4 + 1).arg(from, to))});
        }
        corridors.flush();
    }

    // The spans of corridor bridges: designed to the norms of 1907 and earlier (load
    // codes 100 and up but 140), to H7 and lower (40 to 99 but 70), steel-concrete
    // composite (material 170), prestressed slabs (material 40 with load-bearing
    // section 50).
    for (const DemoStructureVersion* v : corridorBridges) {
        const Variant k = Variant::fromBytes(v->key);
        // Picks 4 and 5 change nothing, so about a third of these bridges keep their spans. Picks
        // 0 and 2 alter only span 1, while 1 and 3 alter all spans of the bridge.
        const int pick = rnd.below(6);
        if (pick == 0)
            c.execute(
                QStringLiteral("UPDATE IPI0.I_PS SET C_R_NAGR = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = 1"),
                {Variant(rnd.chance(50) ? 100 : 120), Variant(v->id), k});
        else if (pick == 1)
            c.execute(QStringLiteral("UPDATE IPI0.I_PS SET C_R_NAGR = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                      {Variant(rnd.chance(50) ? 40 : 80), Variant(v->id), k});
        else if (pick == 2)
            c.execute(
                QStringLiteral("UPDATE IPI0.I_PS SET C_MT_PS = 170 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = 1"),
                {Variant(v->id), k});
        else if (pick == 3)
            c.execute(
                QStringLiteral("UPDATE IPI0.I_PS SET C_MT_PS = 40, C_NESK = 50 WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                {Variant(v->id), k});
    }
}

// The categories come from arithmetic on the stored numbers, not from draws: id 12 with span 1 has
// 13 mod 8 = 5, so it takes 15 mod 4 + 1 = 4, while id 15 with span 1 has 16 mod 8 = 0 and takes
// 5.
void AddDemoSpanReasonRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0x5EA50A5ull);
    // Every span's load-capacity category; one span in eight is above category 4.
    c.execute(QStringLiteral("UPDATE IPI0.I_PS SET KATEGOR = CASE WHEN MOD(I_ZUVO + N_DET, 8) = 0 THEN 5 "
                             "ELSE MOD(I_ZUVO + 3 * N_DET, 4) + 1 END"));

    // The composite spans get the other reasons of defectiveness: a defect that weakens
    // the span, or a deck overloaded with ballast under a speed restriction (some of
    // those restrictions already lifted, which clears the reason).
    std::map<std::pair<int, QByteArray>, const DemoStructureVersion*> byKey;
    for (const DemoStructureVersion& v : context.versions)
        byKey[{v.id, v.key}] = &v;
    Query spans(c);
    // The subquery returns the highest defect number of the whole structure version, or 0 when it
    // has none, so a new defect can take the next number.
    spans.setSql(QStringLiteral(
        "SELECT PS.I_ZUVO, PS.H_I_ZUVO, PS.N_DET, (SELECT COALESCE(MAX(D.I_DEF), 0) FROM IPI0.I_DEF D WHERE "
        "D.I_ZUVO = PS.I_ZUVO AND D.H_I_ZUVO = PS.H_I_ZUVO) FROM IPI0.I_PS PS WHERE PS.C_MT_PS = 170 "
        "ORDER BY 1, 2, 3"));
    spans.open();
    struct Span {
        const DemoStructureVersion* version;
        int nDet;
        int lastDefect;
    };
    // The spans are collected first and the query closed, because the loop that follows writes to
    // I_DEF, which this query reads.
    std::vector<Span> composite;
    for (spans.first(); !spans.eof(); spans.next()) {
        const auto found = byKey.find({spans.field(0).asInteger(), spans.field(1).value().toBytes()});
        if (found != byKey.end())
            composite.push_back({found->second, spans.field(2).asInteger(), spans.field(3).asInteger()});
    }
    spans.close();
    Rows defects(
        c, QStringLiteral("IPI0.I_DEF"),
        {"I_ZUVO", "H_I_ZUVO", "I_DEF", "KAT", "KAT_1991", "N_EL", "N_PUT", "MESTO", "D_OBNAR", "C_ELEM", "C_DEF"});
    Rows quality(c, QStringLiteral("IPI0.I_QUAL"), {"I_ZUVO", "H_I_ZUVO", "I_DEF", "N", "C_QUAL", "DATA"}, &defects);
    Rows restrictions(
        c, QStringLiteral("IPI0.I_OGR"),
        {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "WHY", "V", "DATE_N", "DATE_A", "DATE_ND", "DATE_KD"});
    std::map<std::pair<int, QByteArray>, int> restricted;
    // Taken by reference because a new defect raises lastDefect; its quality row then uses the
    // raised number to point at that defect.
    for (Span& s : composite) {
        const DemoStructureVersion& v = *s.version;
        const Variant id(v.id);
        const Variant k = Variant::fromBytes(v.key);
        // One span in four gets a defect, two get the ballast overload and the last is left
        // without either.
        const int pick = rnd.below(4);
        if (pick == 0) {
            // A defect of the composite main girders, of the weak-defect table's deformation group.
            defects.add({id, k, Variant(++s.lastDefect), Variant(3), Variant(3), Variant(s.nDet), Variant(1),
                         Variant(QStringLiteral("Пролет %1").arg(s.nDet)), Variant::fromDate(v.dateNd),
                         Variant(101030401000000.0), Variant(1130)});
            // Its quality: a bend of the main girders, of its category.
            quality.add({id, k, Variant(s.lastDefect), Variant(1), Variant(60), Variant::fromDate(v.dateNd)});
        } else if (pick <= 2) {
            c.execute(QStringLiteral("UPDATE IPI0.I_MP_B SET HB = 65 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND C_DET = 20 "
                                     "AND N_DET = ?"),
                      {id, k, Variant(s.nDet)});
            // Counts the overloaded spans of a version. Each of them gets the thicker ballast, but
            // only the first adds a restriction; n is already 1 when the row is built, so its
            // number is 901.
            int& n = restricted[{v.id, v.key}];
            if (n++ == 0)
                restrictions.add({id, k, Variant(900 + n), Variant(20), Variant(s.nDet),
                                  Variant(QStringLiteral("Перегрузка балластом")), Variant(40),
                                  Variant::fromDate(v.dateNd), pick == 1 ? Variant() : Variant::fromDate(v.dateNd + 30),
                                  Variant::fromDate(v.dateNd), Variant::fromDate(v.dateKd)});
        }
    }
    // Defects are written before the quality rows that name them by number.
    defects.flush();
    quality.flush();
    restrictions.flush();
}
