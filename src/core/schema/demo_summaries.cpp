#include "core/schema/demo_summaries.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <iterator>
#include <set>
#include <tuple>

namespace demo_summaries {

using Span = std::tuple<int, QByteArray, int, int>;  // I_ZUVO, H_I_ZUVO, N_DET, C_R_RN (-1 none)

// The steel spans with a steel quantity of the span element, in order.
std::vector<Span> steelSpans(Connection& c, const std::set<std::pair<int, QByteArray>>& live)
{
    Query q(c);
    // Of structures that every statement keeps: owned, not technological, not retired.
    q.setSql(QStringLiteral("SELECT DISTINCT P.I_ZUVO, P.H_I_ZUVO, P.N_DET, P.C_R_RN FROM IPI0.I_PS P, IPI0.I_V_MAT M, "
                            "IPI0.I_ZUVO Z WHERE M.I_ZUVO = P.I_ZUVO AND M.H_I_ZUVO = P.H_I_ZUVO AND M.N_DET = "
                            "P.N_DET AND M.C_MAT = 10 AND M.C_DET = 20 AND P.C_MT_PS IN (10, 170) AND Z.I_ZUVO = "
                            "P.I_ZUVO AND Z.H_I_ZUVO = P.H_I_ZUVO AND Z.OWNER = 1 AND Z.C_ZUVO <> 90 AND Z.GOD_END "
                            "IS NULL ORDER BY 1, 3"));
    q.open();
    std::vector<Span> out;
    for (; !q.eof(); q.next())
        if (live.count({q.field(0).asInteger(), q.field(1).value().toBytes()}))
            out.emplace_back(q.field(0).asInteger(), q.field(1).value().toBytes(), q.field(2).asInteger(),
                             q.field(3).isNull() ? -1 : q.field(3).asInteger());
    return out;
}

int countOf(Connection& c, const QString& sql)
{
    Query q(c);
    q.setSql(sql);
    q.open();
    return q.eof() ? 0 : q.field(0).asInteger();
}

QString inList(const std::set<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

// The versions of one kind, the railway's last first (the data checks take the first).
std::vector<const DemoStructureVersion*> lastOfKind(const std::vector<const DemoStructureVersion*>& live, int kind)
{
    std::vector<const DemoStructureVersion*> out;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->kind == kind)
            out.push_back(*it);
    return out;
}

std::vector<Variant> keyOf(const DemoStructureVersion& v)
{
    return {Variant(v.id), Variant::fromBytes(v.key)};
}

std::vector<Variant> with(std::vector<Variant> head, const std::vector<Variant>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The rows of the summary statement 2: the track kinds, the stairs of footbridges and
// of technological bridges, the entrances of pedestrian tunnels, the materials of
// footbridges, trays and metal pipes, a bridge over 300 m and one of 25 m exactly, the
// developed-length factor of some bridges.
void addStatement2Rows(Connection& c, const std::vector<const DemoStructureVersion*>& live)
{
    auto set = [&](const DemoStructureVersion& v, const QString& columns) {
        c.execute(QStringLiteral("UPDATE IPI0.I_ZUVO SET ") + columns +
                      QStringLiteral(" WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                  keyOf(v));
    };
    // Track kinds from the railway's last structures back: approach tracks 16 and 17,
    // the other tracks 5 and 14, and one structure on a track kind that no list names.
    static const int kTrackCodes[] = {16, 5, 17, 14, 0, 0, 16, 0, 14, 0};
    int n = 0;
    for (auto it = live.rbegin(); it != live.rend(); ++it, ++n) {
        if ((*it)->kind == 90)
            continue;
        const int code = n == 25 ? 20 : kTrackCodes[n % 10];
        if (code != 0 && n < 160)
            set(**it, QStringLiteral("SPC_PUT_ID = %1").arg(code));
    }
    // Every third bridge of the last ones is counted twice in the developed length.
    static const int kBridgeKinds[] = {10, 20, 30, 40};
    for (int kind : kBridgeKinds) {
        const auto bridges = lastOfKind(live, kind);
        for (size_t i = 0; i < bridges.size(); i += 3)
            set(*bridges[i], QStringLiteral("D_OTS = 2"));
    }
    // A bridge over 300 m and one of 25 m exactly (in no length range).
    const auto concrete = lastOfKind(live, 10);
    if (concrete.size() > 4) {
        c.execute(QStringLiteral("UPDATE IPI0.I_GDP SET DLINA_P = 312.4 WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                  keyOf(*concrete[1]));
        c.execute(QStringLiteral("UPDATE IPI0.I_GDP SET DLINA_P = 25 WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                  keyOf(*concrete[4]));
    }
    // A temporary bridge.
    if (concrete.size() > 6)
        set(*concrete[6], QStringLiteral("TEMPORAL = 1"));
    // Footbridges: their material, their stairs (one stair of an earlier version), the
    // timber span of one of them.
    static const int kFootbridgeMaterials[] = {1, 0, 4, 2, 1, 0};
    const auto footbridges = lastOfKind(live, 60);
    for (size_t i = 0; i < footbridges.size(); ++i) {
        const DemoStructureVersion& v = *footbridges[i];
        if (i < std::size(kFootbridgeMaterials))
            set(v, QStringLiteral("C_MAT_ZUVO = %1").arg(kFootbridgeMaterials[i]));
        if (i % 3 == 2)
            continue;
        for (int stair = 1; stair <= 2; ++stair)
            c.execute(
                QStringLiteral("INSERT INTO IPI0.PEM_L_SXOD (I_ZUVO, H_I_ZUVO, N_DET, L_SX, DATE_ND, DATE_KD) "
                               "SELECT I_ZUVO, H_I_ZUVO, ?, ?, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = ? "
                               "AND H_I_ZUVO = ?"),
                with({Variant(stair), Variant(10.5 + double(i) + stair * 1.25)}, keyOf(v)));
        if (i == 0)
            c.execute(QStringLiteral("INSERT INTO IPI0.PEM_L_SXOD (I_ZUVO, H_I_ZUVO, N_DET, L_SX, DATE_ND, DATE_KD) "
                                     "VALUES (?, ?, 3, 99.5, '1990-01-01', '2000-01-01')"),
                      keyOf(v));
    }
    // The stairs of the technological bridges.
    for (const DemoStructureVersion* v : lastOfKind(live, 90))
        for (int stair = 1; stair <= 2; ++stair)
            c.execute(
                QStringLiteral("INSERT INTO IPI0.I_GDP_SX (I_ZUVO, H_I_ZUVO, N_DET, NAME_DET, C_MT_PS, DL_KS, "
                               "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, ?, 'Сход', 10, ?, DATE_ND, DATE_KD FROM "
                               "IPI0.I_ZUVO WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                with({Variant(900 + stair), Variant(6.5 + stair)}, keyOf(*v)));
    // The entrances of the pedestrian tunnels that have none.
    const auto tunnels = lastOfKind(live, 165);
    for (size_t i = 0; i < tunnels.size() && i < 4; ++i)
        for (int entrance = 1; entrance <= 2; ++entrance)
            c.execute(
                QStringLiteral("INSERT INTO IPI0.I_PETSXK (I_ZUVO, H_I_ZUVO, N_DET, DATA_IZG, DL_PR, N_ST, "
                               "C_MAT_N, D_U, S_SX, DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, ?, 1985, ?, 24, "
                               "20, 1985, 30, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = ? AND H_I_ZUVO = ? "
                               "AND NOT EXISTS (SELECT 1 FROM IPI0.I_PETSXK X WHERE X.I_ZUVO = ? AND X.N_DET = ?)"),
                with(with({Variant(800 + entrance), Variant(8.75 + double(i) + entrance)}, keyOf(*tunnels[i])),
                     {Variant(tunnels[i]->id), Variant(800 + entrance)}));
    // Metal pipes: cast-iron sections on three of them, the first of which keeps a
    // steel section as well.
    const auto metalPipes = lastOfKind(live, 150);
    for (size_t i = 0; i < metalPipes.size() && i < 3; ++i) {
        const DemoStructureVersion& v = *metalPipes[i];
        c.execute(QStringLiteral("UPDATE IPI0.I_YCHTR SET C_MAT = 130 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = "
                                 "(SELECT MIN(N_DET) FROM IPI0.I_YCHTR WHERE I_ZUVO = ? AND H_I_ZUVO = ?)"),
                  with(keyOf(v), keyOf(v)));
        if (i == 0)
            c.execute(QStringLiteral("UPDATE IPI0.I_YCHTR SET C_MAT = 10 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET "
                                     "> (SELECT MIN(N_DET) FROM IPI0.I_YCHTR WHERE I_ZUVO = ? AND H_I_ZUVO = ?)"),
                      with(keyOf(v), keyOf(v)));
    }
    // Trays: their material and the materials of their body (element 10), in shares of
    // their volume: 45 % exactly of reinforced concrete, stone, mixed, timber, concrete
    // with a minor share of other materials, and one without a leading material.
    struct Tray {
        int material;
        std::vector<std::pair<int, double>> body;
    };
    static const Tray kTrays[] = {
        {0, {{30, 4.5}, {20, 5.5}}}, {4, {{60, 6}, {80, 4}}},          {2, {{30, 3}, {20, 3}}}, {3, {{50, 10}}},
        {0, {{160, 3}, {70, 7}}},    {4, {{40, 2}, {90, 1}, {20, 7}}},
    };
    const auto trays = lastOfKind(live, 170);
    for (size_t i = 0; i < trays.size() && i < std::size(kTrays); ++i) {
        const DemoStructureVersion& v = *trays[i];
        set(v, QStringLiteral("C_MAT_ZUVO = %1").arg(kTrays[i].material));
        c.execute(QStringLiteral("DELETE FROM IPI0.I_V_MAT WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND C_DET = 10"),
                  keyOf(v));
        int row = 9001;
        for (const auto& [mat, quant] : kTrays[i].body)
            c.execute(QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, "
                                     "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, ?, 10, 1, ?, ?, DATE_ND, DATE_KD FROM "
                                     "IPI0.I_ZUVO WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                      with({Variant(row++), Variant(mat), Variant(quant)}, keyOf(v)));
    }
}

}  // namespace demo_summaries

void AddDemoSummaryRows(Connection& c, const DemoDataContext& context)
{
    int railwayCode = 0;
    std::set<int> railway;
    std::set<std::pair<int, QByteArray>> liveKeys;
    std::vector<const DemoStructureVersion*> live;
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current)
            continue;
        if (railwayCode == 0)
            railwayCode = v.dorKod;
        if (v.dorKod == railwayCode) {
            railway.insert(v.id);
            liveKeys.insert({v.id, v.key});
            live.push_back(&v);
        }
    }
    if (railway.empty())
        return;
    const QString ids = demo_summaries::inList(railway);
    const std::vector<demo_summaries::Span> spans = demo_summaries::steelSpans(c, liveKeys);
    auto setSpan = [&](const demo_summaries::Span& s, const QString& set) {
        c.execute(QStringLiteral("UPDATE IPI0.I_PS SET ") + set +
                      QStringLiteral(" WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = ?"),
                  {Variant(std::get<0>(s)), Variant::fromBytes(std::get<1>(s)), Variant(std::get<2>(s))});
    };
    // The joints of every steel span: riveted, welded (30, 50, 60) in turn.
    static const int kJoints[] = {10, 30, 50, 60};
    for (size_t i = 0; i < spans.size(); ++i)
        setSpan(spans[i], QStringLiteral("C_MS = %1").arg(kJoints[i % 4]));
    // A span of each design-norm class the data set lacks, from the last spans back.
    size_t next = spans.size();
    static const int kNorms[] = {150, 140, 130, 120, 90, 60, 100};
    for (int code : kNorms) {
        bool found = false;
        for (const demo_summaries::Span& s : spans) {
            const int rn = std::get<3>(s);
            found = code == 150 ? rn > 130 && rn != 140 : rn == code;
            if (found)
                break;
        }
        if (!found && next > 0)
            setSpan(spans[--next], QStringLiteral("C_R_RN = %1").arg(code));
    }
    // A span of the steel-structures institute's design.
    if (demo_summaries::countOf(
            c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PS P, IPI0.S_MPSPH M, IPI0.S_TYPPRO T WHERE "
                              "M.KOD_PS = P.KOD_PS AND T.C_TYPPRO = M.C_TYPPRO AND T.AVTOR LIKE "
                              "'%Проектстальконструкция%' AND P.I_ZUVO IN (") +
                   ids + QStringLiteral(")")) == 0 &&
        next > 0) {
        Query q(c);
        q.setSql(QStringLiteral("SELECT MIN(M.KOD_PS) FROM IPI0.S_MPSPH M, IPI0.S_TYPPRO T WHERE T.C_TYPPRO = "
                                "M.C_TYPPRO AND T.AVTOR LIKE '%Проектстальконструкция%'"));
        q.open();
        if (!q.eof() && !q.field(0).isNull())
            setSpan(spans[--next], QStringLiteral("KOD_PS = '%1'").arg(q.field(0).asString()));
    }
    // Deck bars: timber on every span but the first of a structure, which has steel-
    // reinforced bars; a structure of the railway without bars gets some.
    if (demo_summaries::countOf(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_BEAM WHERE I_ZUVO IN (") + ids +
                                       QStringLiteral(")")) < 4) {
        std::set<int> done;
        for (const demo_summaries::Span& s : spans) {
            if (done.size() >= 6)
                break;
            if (!done.insert(std::get<0>(s)).second)
                continue;
            for (int n = 1; n <= 2; ++n)
                c.execute(QStringLiteral("INSERT INTO IPI0.I_BEAM (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, G_B1, D_B1, "
                                         "DATE_ND, DATE_KD) SELECT I_ZUVO, H_I_ZUVO, ?, 1, ?, 2005, ?, DATE_ND, "
                                         "DATE_KD FROM IPI0.I_ZUVO WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                          {Variant(std::get<2>(s)), Variant(n), Variant(n == 1 ? 3.25 : 2.75), Variant(std::get<0>(s)),
                           Variant::fromBytes(std::get<1>(s))});
        }
    }
    c.execute(QStringLiteral("UPDATE IPI0.I_BEAM SET N_B1 = 40 + N * 3, C_MAT_P = CASE WHEN N_DET = 1 THEN 30 ELSE "
                             "50 END"));
    c.execute(QStringLiteral("UPDATE IPI0.I_BEAM SET C_MAT_P = 50 WHERE N = 2"));
    // Temporary structures.
    if (demo_summaries::countOf(c,
                                QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE TEMPORAL = 1 AND I_ZUVO IN (") +
                                    ids + QStringLiteral(")")) == 0) {
        for (size_t i = 3; i < live.size() && i < 40; i += 12)
            c.execute(QStringLiteral("UPDATE IPI0.I_ZUVO SET TEMPORAL = 1 WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                      {Variant(live[i]->id), Variant::fromBytes(live[i]->key)});
    }
    // A pedestrian bridge span of welded rails: the live span of the railway's last
    // pedestrian bridge (the data checks' structures come first and stay as they are).
    if (demo_summaries::countOf(
            c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PEPS WHERE C_SISTPS = 190 AND I_ZUVO IN (") + ids +
                   QStringLiteral(")")) == 0) {
        Query q(c);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, N_DET FROM IPI0.I_PEPS WHERE N_DET > 0 AND I_ZUVO IN (") +
                 ids + QStringLiteral(") ORDER BY 1 DESC, 3"));
        q.open();
        for (; !q.eof(); q.next()) {
            if (!liveKeys.count({q.field(0).asInteger(), q.field(1).value().toBytes()}))
                continue;
            c.execute(QStringLiteral("UPDATE IPI0.I_PEPS SET C_SISTPS = 190 WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND "
                                     "N_DET = ?"),
                      {q.field(0).value(), q.field(1).value(), q.field(2).value()});
            break;
        }
    }
    demo_summaries::addStatement2Rows(c, live);
}

void AddDemoSummaryLateRows(Connection& c, const DemoDataContext& context)
{
    // A footbridge of the first railway whose timber span was replaced by a steel one
    // (a span row of an earlier version): the statement 2 counts it among the timber
    // footbridges. Added after the painting rows, which make every current span steel.
    int railwayCode = 0;
    std::vector<const DemoStructureVersion*> footbridges;
    for (const DemoStructureVersion& v : context.versions)
        if (v.current) {
            railwayCode = v.dorKod;
            break;
        }
    for (auto it = context.versions.rbegin(); it != context.versions.rend(); ++it)
        if (it->current && it->dorKod == railwayCode && it->kind == 60)
            footbridges.push_back(&*it);
    if (footbridges.size() < 2)
        return;
    c.execute(QStringLiteral("INSERT INTO IPI0.I_PEPS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, DLINA_P, DATA_IZG, DATE_ND, "
                             "DATE_KD) VALUES (?, ?, 90, 100, 18.5, 1961, '1961-01-01', '1999-06-30')"),
              demo_summaries::keyOf(*footbridges[1]));
}
