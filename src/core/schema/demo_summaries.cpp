#include "core/schema/demo_summaries.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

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
}
