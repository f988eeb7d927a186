#include "core/schema/demo_laying.h"

#include "core/schema/demo_batch.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace demo_laying {

using demo::BatchInsert;

// The kinds of the families whose lowest live structure (not on a siding) carries the
// faulty records of the data checks: those are left as the checks wrote them.
const char* const kCheckedFamilies[] = {
    "10, 20, 30, 40, 50, 55, 90, 100", "60", "85", "110, 120, 130, 140, 150, 160", "190", "210, 240", "230", "270"};

// Element codes of the catalogue (IPI0.S_ELEM) that painting works are recorded on.
constexpr qint64 kBridgeSteelSpan = 101030300000000ll;
constexpr qint64 kBridgeSteelPier = 101050105000000ll;
constexpr qint64 kBridgeStairs = 101130000000000ll;
constexpr qint64 kFootbridgeSteelSpan = 105010200000000ll;
constexpr qint64 kFootbridgeStairs = 105050000000000ll;
constexpr qint64 kFootbridgeSteelPier = 105040105000000ll;

struct Version {
    int id;
    QByteArray key;
    int upId;
    Variant nd, kd;
};

Variant date(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}

std::set<int> checkedStructures(Connection& c)
{
    std::set<int> out;
    for (const char* kinds : kCheckedFamilies) {
        Query q(c);
        q.setSql(QStringLiteral("SELECT MIN(I_ZUVO) FROM IPI0.I_ZUVO WHERE C_ZUVO IN (%1) AND SPCSTANP_KOD IS NULL AND "
                                "DATE_KD = '9999-12-31'")
                     .arg(QString::fromLatin1(kinds)));
        q.open();
        if (!q.eof() && !q.field(0).isNull())
            out.insert(q.field(0).asInteger());
    }
    return out;
}

// The rows of an element table of the given live structure versions: (id, N_DET) ->
// the values of `columns`.
std::map<std::pair<int, int>, std::vector<Variant>> elements(Connection& c, const QString& table,
                                                             const QString& columns, const std::map<int, Version>& live)
{
    std::map<std::pair<int, int>, std::vector<Variant>> out;
    Query q(c);
    q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, N_DET%1 FROM %2 ORDER BY I_ZUVO, N_DET")
                 .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns, table));
    q.open();
    for (; !q.eof(); q.next()) {
        const auto v = live.find(q.field(0).asInteger());
        if (v == live.end() || v->second.key != q.field(1).value().toBytes())
            continue;
        std::vector<Variant> values;
        for (int f = 3; f < q.fieldCount(); ++f)
            values.push_back(q.field(f).value());
        out[{q.field(0).asInteger(), q.field(2).asInteger()}] = values;
    }
    return out;
}

// A number the statement reads (0 for none); :I and :H, when the text has them, are the
// structure version's id and key.
int scalar(Connection& c, const QString& sql, const Variant& id = Variant(), const Variant& key = Variant())
{
    Query q(c);
    q.setSql(sql);
    if (!id.isClear()) {
        q.paramByName(QStringLiteral("I")).setValue(id);
        q.paramByName(QStringLiteral("H")).setValue(key);
    }
    q.open();
    return q.eof() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

}  // namespace demo_laying

using namespace demo_laying;

void AddDemoLayingRows(Connection& c, const DemoDataContext& context)
{
    // The railway's dictionary of main tracks is the track service's copy.
    c.execute(QStringLiteral("INSERT INTO IC00.H_PUTGL (PUTGL_ID, UP_ID, NOM, COR_TIP, DATE_ND, DATE_KD) SELECT "
                             "PUTGL_ID, UP_ID, NOM, COR_TIP, DATE_ND, DATE_KD FROM IC01.PH_PUTGL"));
    // The bars laid before have a type and a section.
    c.execute(QStringLiteral("UPDATE IPI0.I_BEAM SET C_T_B = 10, S_B1 = '20х22' WHERE C_T_B IS NULL"));

    int railway = 0;
    std::map<int, Version> live;
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current)
            continue;
        if (railway == 0)
            railway = v.dorKod;
        if (v.dorKod == railway)
            live[v.id] = {v.id, v.key, v.upId, Variant::fromDate(v.dateNd), Variant::fromDate(v.dateKd)};
    }
    const std::set<int> checked = checkedStructures(c);
    for (int id : checked)
        live.erase(id);
    if (live.empty())
        return;

    BatchInsert put(c, QStringLiteral("IPI0.I_PUT_ZUVO"),
                    {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "PUTGL_ID", "PUTST_ID", "UP_ID", "STAN_ID", "DATE_ND",
                     "DATE_KD"});
    BatchInsert oxr(c, QStringLiteral("IPI0.I_OXR"),
                    {"I_ZUVO", "H_I_ZUVO", "N_DET", "ID_PUT", "N", "C_TIP_OXR", "L_OXR", "DATE_ND", "DATE_KD"});
    BatchInsert beam(c, QStringLiteral("IPI0.I_BEAM"),
                     {"I_ZUVO", "H_I_ZUVO", "N_DET", "ID_PUT", "N", "G_B1", "D_B1", "N_B1", "C_MAT_P", "C_T_B", "S_B1",
                      "DATE_ND", "DATE_KD"});
    BatchInsert gbp(c, QStringLiteral("IPI0.I_MP_GBP"),
                    {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "ID_PUT", "C_TIP_YP", "K_YP", "DATE_ND", "DATE_KD"});
    BatchInsert nastil(
        c, QStringLiteral("IPI0.I_NASTIL"),
        {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "N", "C_TIP_NAST", "C_MAT_N", "S", "DATE_ND", "DATE_KD"});
    BatchInsert opm(c, QStringLiteral("IPI0.I_OP_M"),
                    {"I_ZUVO", "H_I_ZUVO", "N_DET", "A1", "A2", "DATE_ND", "DATE_KD"});
    BatchInsert vmat(c, QStringLiteral("IPI0.I_V_MAT"),
                     {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "C_MAT", "QUANT", "DATE_ND", "DATE_KD"});
    BatchInsert okr(c, QStringLiteral("IPI0.I_OKR"),
                    {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "T", "DATE_ND", "DATE_KD"});
    BatchInsert works(
        c, QStringLiteral("IPI0.I_RVWORK"),
        {"I_ZUVO", "H_I_ZUVO", "I_RVWORK", "C_RWORK", "C_ELEM", "N_EL", "D_VP", "VAL", "PRIM", "DATE_ND", "DATE_KD"});

    int workId = scalar(c, QStringLiteral("SELECT MAX(I_RVWORK) FROM IPI0.I_RVWORK"));
    std::map<int, int> nextVolume;  // structure -> the next material row number
    auto volume = [&](const Version& v, int cDet, int nDet, double quant) {
        int& n = nextVolume[v.id];
        if (n == 0)
            n = scalar(c, QStringLiteral("SELECT MAX(N) FROM IPI0.I_V_MAT WHERE I_ZUVO = :I AND H_I_ZUVO = :H"),
                       Variant(v.id), Variant::fromBytes(v.key));
        vmat.add({Variant(v.id), Variant::fromBytes(v.key), Variant(++n), Variant(cDet), Variant(nDet), Variant(10),
                  Variant(quant), v.nd, v.kd});
    };
    // A painting work: on `code`, number nDet, in `year` (0: no date), `share` of the tonnes.
    auto paint = [&](const Version& v, qint64 code, int nDet, int year, double tonnes, int work = 1151) {
        works.add({Variant(v.id), Variant::fromBytes(v.key), Variant(++workId), Variant(work), Variant(double(code)),
                   Variant(nDet), year > 0 ? date(year, 6, 10) : Variant::null(), Variant(tonnes), Variant::null(),
                   v.nd, v.kd});
    };

    // The main track of every structure, and the numbers its track links have.
    std::map<int, int> mainTrack;
    std::map<int, int> nextLink;
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, MIN(PUTGL_ID), MAX(N) FROM IPI0.I_PUT_ZUVO GROUP BY I_ZUVO, "
                                "H_I_ZUVO"));
        q.open();
        for (; !q.eof(); q.next()) {
            const auto v = live.find(q.field(0).asInteger());
            if (v == live.end() || v->second.key != q.field(1).value().toBytes())
                continue;
            if (!q.field(2).isNull())
                mainTrack[v->first] = q.field(2).asInteger();
            nextLink[v->first] = q.field(3).asInteger();
        }
    }

    // Railway bridges: tracks of the spans, guard devices, bridge timber, decking, the
    // steel of piers and stairs with their paintings.
    const auto spans = elements(c, QStringLiteral("IPI0.I_PS"), QStringLiteral("DLINA_P, C_MT_PS"), live);
    const auto decks = elements(c, QStringLiteral("IPI0.I_MP_MB"), QStringLiteral("ID_PUT"), live);
    const auto piers = elements(c, QStringLiteral("IPI0.I_OP"), QString(), live);
    const auto stairs = elements(c, QStringLiteral("IPI0.I_GDP_SX"), QString(), live);
    const auto beams = elements(c, QStringLiteral("IPI0.I_BEAM"), QString(), live);
    std::set<int> bridges;
    for (const auto& [at, values] : spans)
        bridges.insert(at.first);
    int b = 0;
    for (int id : bridges) {
        const Version& v = live.at(id);
        const auto track = mainTrack.find(id);
        if (track == mainTrack.end())
            continue;
        const int gl = track->second;
        // The second station track of its section: its id is not the id of the main
        // track the spans lie on (the demo's ids of both kinds are the section's times 10
        // plus the track's number).
        const int station = v.upId * 10 + 2;
        const Variant key = Variant::fromBytes(v.key);
        ++b;
        int nastilN = 0;
        for (auto s = spans.lower_bound(std::pair<int, int>(id, INT_MIN)); s != spans.end() && s->first.first == id;
             ++s) {
            const int n = s->first.second;
            const double length = s->second[0].isNull() ? 10.0 : s->second[0].toDouble();
            const bool steel = !s->second[1].isNull() && (s->second[1].toInt() == 10 || s->second[1].toInt() == 170);
            put.add({Variant(id), key, Variant(++nextLink[id]), Variant(20), Variant(n), Variant(gl), Variant::null(),
                     Variant(v.upId), Variant::null(), v.nd, v.kd});
            const bool atStation = b % 4 == 1 && n == 1;
            if (atStation)
                put.add({Variant(id), key, Variant(++nextLink[id]), Variant(20), Variant(n), Variant::null(),
                         Variant(station), Variant::null(), Variant(v.upId), v.nd, v.kd});
            // Guard devices on two bridges of three: an angle, and two guard timbers laid
            // together (one each side of the track); a timber on the station track.
            if (b % 3 != 2) {
                const int laid = 1984 + (b * 7 + n * 5) % 43;
                oxr.add(
                    {Variant(id), key, Variant(n), Variant(gl), Variant(1), Variant(10), Variant(length), v.nd, v.kd});
                for (int k = 2; k <= 3; ++k)
                    oxr.add({Variant(id), key, Variant(n), Variant(gl), Variant(k), Variant(30), Variant(length + 0.35),
                             date(laid, 1, 15), v.kd});
                if (atStation)
                    oxr.add({Variant(id), key, Variant(n), Variant(station), Variant(1), Variant(30),
                             Variant(length / 2), date(laid - 3, 1, 15), v.kd});
            }
            // Bridge timber on the spans with a deck on cross-ties, the bars laid before
            // kept: bridge timber and wall-plate timber, and bars of another material.
            const auto deck = decks.find({id, n});
            if (deck != decks.end() && !beams.count({id, n})) {
                const Variant trackId = deck->second[0];
                const int laid = 1980 + (b * 5 + n * 11) % 47;
                beam.add({Variant(id), key, Variant(n), trackId, Variant(11), Variant(laid), Variant(3.25),
                          Variant(10 + (b + n) % 7), Variant(50), Variant(10), Variant(QStringLiteral("20х22")),
                          date(laid, 3, 1), v.kd});
                if (b % 2 == 0)
                    beam.add({Variant(id), key, Variant(n), trackId, Variant(12), Variant(laid + 2), Variant(2.75),
                              Variant(4), Variant(50), Variant(20), Variant(QStringLiteral("22х26")),
                              date(laid + 2, 3, 1), v.kd});
                if (b % 3 == 0)
                    beam.add({Variant(id), key, Variant(n), trackId, Variant(13), Variant(laid), Variant(3.0),
                              Variant(6), Variant(30), Variant(10), Variant(QStringLiteral("20х22")), date(laid, 3, 1),
                              v.kd});
                // A ballastless deck on the span of every fifth bridge.
                if (b % 5 == 0)
                    gbp.add({Variant(id), key, Variant(20), Variant(n), trackId, Variant(1), Variant(2), v.nd, v.kd});
            }
            // Decking: wooden sidewalks, steel ones on every second bridge, wood between
            // the rails, and reinforced concrete on every third.
            const int laid = 1985 + (b * 3 + n * 7) % 42;
            nastil.add({Variant(id), key, Variant(20), Variant(n), Variant(++nastilN), Variant(1), Variant(10),
                        Variant(std::round(length * 150) / 100), date(laid, 5, 1), v.kd});
            if (b % 2 == 0)
                nastil.add({Variant(id), key, Variant(20), Variant(n), Variant(++nastilN), Variant(1), Variant(30),
                            Variant(std::round(length * 50) / 100), v.nd, v.kd});
            nastil.add({Variant(id), key, Variant(20), Variant(n), Variant(++nastilN), Variant(2), Variant(10),
                        Variant(std::round(length * 210) / 100), date(laid - 6, 5, 1), v.kd});
            if (b % 3 == 0)
                nastil.add({Variant(id), key, Variant(20), Variant(n), Variant(++nastilN), Variant(2),
                            Variant(b % 2 ? 20 : 40), Variant(std::round(length * 120) / 100), v.nd, v.kd});
            // The steel of a steel span: its repainting period on some.
            if (steel && b % 3 == 0)
                okr.add({Variant(id), key, Variant(20), Variant(n), Variant(b % 2 ? 999 : 5), v.nd, v.kd});
        }
        // Piers: decking on the first of them (with its sizes), steel on every second
        // bridge's first intermediate pier, painted.
        for (auto p = piers.lower_bound(std::pair<int, int>(id, INT_MIN)); p != piers.end() && p->first.first == id;
             ++p) {
            const int n = p->first.second;
            if (n == 0) {
                opm.add({Variant(id), key, Variant(n), Variant(2.4 + b % 4 * 0.3), Variant(1.8), v.nd, v.kd});
                nastil.add({Variant(id), key, Variant(30), Variant(n), Variant(++nastilN), Variant(1),
                            Variant(b % 2 ? 10 : 20), Variant(4.5), date(1990 + b % 30, 8, 1), v.kd});
            }
            if (n == 1 && b % 2 == 0) {
                const double tonnes = 5.0 + b % 9;
                volume(v, 30, n, tonnes);
                paint(v, kBridgeSteelPier, n, 2001 + b % 25, tonnes);
                if (b % 4 == 0)
                    okr.add({Variant(id), key, Variant(30), Variant(n), Variant(12), v.nd, v.kd});
            }
        }
        // Stairs: steel, painted on some; decking of another kind on one of them.
        for (auto s = stairs.lower_bound(std::pair<int, int>(id, INT_MIN)); s != stairs.end() && s->first.first == id;
             ++s) {
            const int n = s->first.second;
            volume(v, 50, n, 1.25 + b % 3);
            if (b % 2)
                paint(v, kBridgeStairs, n, 2010 + b % 16, 1.25);
            if (b % 7 == 3)
                nastil.add({Variant(id), key, Variant(40), Variant(n), Variant(++nastilN), Variant(2), Variant(10),
                            Variant(3.6), date(2015, 4, 1), v.kd});
        }
        // Works on the steel spans beyond those of the core: one without a date, one
        // after the year of the data (a plan), one long ago.
        if (b % 6 == 1)
            for (auto s = spans.lower_bound(std::pair<int, int>(id, INT_MIN)); s != spans.end() && s->first.first == id;
                 ++s) {
                const bool steel =
                    !s->second[1].isNull() && (s->second[1].toInt() == 10 || s->second[1].toInt() == 170);
                if (!steel)
                    continue;
                paint(v, kBridgeSteelSpan, s->first.second, 0, 1.5, 2193);
                paint(v, kBridgeSteelSpan, s->first.second, 2040, 2.0, 1152);
                paint(v, kBridgeSteelSpan, s->first.second, 1975, 3.0);
                break;
            }
    }

    // Footbridges: steel spans, stairs and piers, painted.
    const auto fSpans = elements(c, QStringLiteral("IPI0.I_PEPS"), QString(), live);
    const auto fStairs = elements(c, QStringLiteral("IPI0.I_PESXK"), QString(), live);
    const auto fPiers = elements(c, QStringLiteral("IPI0.I_PEOP"), QString(), live);
    int f = 0;
    for (const auto& [at, values] : fSpans) {
        (void)values;
        const Version& v = live.at(at.first);
        ++f;
        c.execute(QStringLiteral("UPDATE IPI0.I_PEPS SET C_MT_PS = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = ?"),
                  {Variant(f % 3 ? 10 : 170), Variant(v.id), Variant::fromBytes(v.key), Variant(at.second)});
        volume(v, 20, at.second, 3.5 + f % 5);
        paint(v, kFootbridgeSteelSpan, at.second, 1995 + f % 31, 2.5);
    }
    for (const auto& [at, values] : fStairs) {
        (void)values;
        const Version& v = live.at(at.first);
        volume(v, 50, at.second, 0.75);
        paint(v, kFootbridgeStairs, at.second, 2005 + at.first % 20, 0.5);
    }
    for (const auto& [at, values] : fPiers) {
        (void)values;
        const Version& v = live.at(at.first);
        if (at.second % 2)
            continue;
        volume(v, 30, at.second, 1.1);
        paint(v, kFootbridgeSteelPier, at.second, 2012, 1.1);
    }
    // Road overpasses: steel on every second span and pier.
    const auto rSpans = elements(c, QStringLiteral("IPI0.I_ADPS"), QString(), live);
    const auto rPiers = elements(c, QStringLiteral("IPI0.I_ADOP"), QString(), live);
    int r = 0;
    for (const auto& [at, values] : rSpans) {
        (void)values;
        if (++r % 2)
            continue;
        const Version& v = live.at(at.first);
        c.execute(QStringLiteral("UPDATE IPI0.I_ADPS SET C_MT_PS = 10 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = ?"),
                  {Variant(v.id), Variant::fromBytes(v.key), Variant(at.second)});
        volume(v, 20, at.second, 12.5 + r % 4);
        paint(v, kBridgeSteelSpan, at.second, 1998 + r % 28, 6.0);
    }
    for (const auto& [at, values] : rPiers) {
        (void)values;
        if (at.second % 2)
            continue;
        volume(live.at(at.first), 30, at.second, 2.2);
    }
    for (BatchInsert* batch : {&put, &oxr, &beam, &gbp, &nastil, &opm, &vmat, &okr, &works})
        batch->flush();
}
