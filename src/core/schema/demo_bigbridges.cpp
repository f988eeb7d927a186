#include "core/schema/demo_bigbridges.h"

#include "core/schema/demo_batch.h"
#include "core/schema/demo_spans.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/variant.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How many demo bridges grow big.
constexpr int kBigBridges = 3;

struct Bridge {
    int id = 0;
    Variant key, nd, kd;
    int built = 1950;
    int spans = 0;                // the spans it has; its piers are 0 to spans
    double length = 0;            // of its spans and approaches
    std::vector<int> approaches;  // the numbers of those it has
};

double round2(double v)
{
    return std::round(v * 100) / 100;
}

// The current railway bridges of the highest ids with spans and general data (those of
// the lowest carry the records that break the data checks' rules).
std::vector<Bridge> chooseBridges(Connection& c)
{
    Query q(c);
    q.setSql(QStringLiteral(
        "SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.DATE_ND, Z.DATE_KD, Z.GODR, MAX(P.N_DET), SUM(P.DLINA_P) FROM IPI0.I_ZUVO Z, "
        "IPI0.I_PS P, "
        "IPI0.I_GDP G WHERE Z.DATE_KD = '31.12.9999' AND P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO "
        "AND G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO "
        "GROUP BY Z.I_ZUVO, Z.H_I_ZUVO, Z.DATE_ND, Z.DATE_KD, Z.GODR ORDER BY Z.I_ZUVO DESC"));
    q.open();
    std::vector<Bridge> out;
    for (; !q.eof() && int(out.size()) < kBigBridges; q.next()) {
        Bridge b;
        b.id = q.field(0).asInteger();
        b.key = Variant::fromBytes(q.field(1).asBytes());
        b.nd = Variant::fromDate(q.field(2).asDateTime());
        b.kd = Variant::fromDate(q.field(3).asDateTime());
        if (!q.field(4).isNull())
            b.built = q.field(4).asInteger();
        b.spans = q.field(5).asInteger();
        b.length = q.field(6).asFloat();
        out.push_back(b);
    }
    q.close();
    // Their approaches, where they have some already.
    for (Bridge& b : out) {
        Query a(c);
        a.setSql(QStringLiteral("SELECT N_DET, L_PODXOD FROM IPI0.I_PODXOD WHERE I_ZUVO = :I AND H_I_ZUVO = :H"));
        a.paramByName(QStringLiteral("I")).setValue(Variant(b.id));
        a.paramByName(QStringLiteral("H")).setValue(b.key);
        a.open();
        for (; !a.eof(); a.next()) {
            b.approaches.push_back(a.field(0).asInteger());
            b.length += a.field(1).asFloat();
        }
    }
    return out;
}

}  // namespace

void AddDemoBigBridgeRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0xB16B81D6E5ull);
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    demo::BatchInsert details(c, QStringLiteral("IPI0.I_DETAILS"),
                              key + QStringList{"C_DET", "N_DET", "DET", "DATE_ND", "DATE_KD"});
    demo::BatchInsert ps(c, QStringLiteral("IPI0.I_PS"),
                         key + QStringList{"N_DET", "KOD_PS", "C_MT_PS", "C_SISTPS", "C_NESK", "C_R_NAGR", "C_R_RN",
                                           "C_TIP_MP", "C_U_EZD", "DATA_IZG", "DATA_UST", "DLINA_P", "DLINA_R",
                                           "DLINA_C", "DATE_ND", "DATE_KD"});
    demo::BatchInsert op(c, QStringLiteral("IPI0.I_OP"),
                         key + QStringList{"N_DET", "GODP", "C_KONST", "C_TIP_OP", "H", "H_F", "DATE_ND", "DATE_KD"});
    demo::BatchInsert podxod(c, QStringLiteral("IPI0.I_PODXOD"),
                             key + QStringList{"N_DET", "NAME_DET", "L_PODXOD", "B_ZP", "DATE_ND", "DATE_KD"});
    const std::vector<Bridge> bridges = chooseBridges(c);
    for (size_t i = 0; i < bridges.size(); ++i) {
        const Bridge& b = bridges[i];
        const Variant id(b.id);
        // Four to eight more spans, the longest a steel truss of 110 m on the second
        // bridge, so that the division has parts of one long span too.
        const int more = rnd.between(4, 8);
        double total = 0;
        for (int n = b.spans + 1; n <= b.spans + more; ++n) {
            const bool truss = i == 1 && n == b.spans + 2;
            const double length = truss ? 110.0 : round2(rnd.between(300, 660) / 10.0);
            const bool steel = truss || rnd.chance(20);
            total += length;
            details.add({id, b.key, Variant(20), Variant(n), Variant(QStringLiteral("пролет %1").arg(n)), b.nd, b.kd});
            ps.add({id, b.key, Variant(n), Variant(DemoSpanType(steel, length)), Variant(steel ? 10 : 30), Variant(1),
                    Variant(1), Variant(1), Variant(1), Variant(n % 2 ? 10 : 40), Variant(1), Variant(b.built),
                    Variant(b.built + 1), Variant(length), Variant(round2(length - 0.6)), Variant(round2(length - 1.2)),
                    b.nd, b.kd});
        }
        // The piers of the new spans follow the old end, which becomes an intermediate
        // pier; the last new one is the bridge's end abutment.
        c.execute(QStringLiteral("UPDATE IPI0.I_OP SET C_TIP_OP = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ? AND N_DET = ?"),
                  {Variant(DemoPierType(b.spans, b.spans + more)), id, b.key, Variant(b.spans)});
        for (int n = b.spans + 1; n <= b.spans + more; ++n) {
            details.add({id, b.key, Variant(30), Variant(n), Variant(QStringLiteral("опора %1").arg(n)), b.nd, b.kd});
            op.add({id, b.key, Variant(n), Variant(b.built), Variant(1), Variant(DemoPierType(n, b.spans + more)),
                    Variant(rnd.between(50, 250) / 10.0), Variant(rnd.between(10, 40) / 10.0), b.nd, b.kd});
        }
        for (int n = 1; n <= 2; ++n) {
            if (std::find(b.approaches.begin(), b.approaches.end(), n) != b.approaches.end())
                continue;
            const double length = round2(rnd.between(100, 500) / 10.0);
            total += length;
            details.add({id, b.key, Variant(70), Variant(n), Variant(QStringLiteral("подход %1").arg(n)), b.nd, b.kd});
            podxod.add({id, b.key, Variant(n), Variant(QStringLiteral("Подход %1").arg(n)), Variant(length),
                        Variant(rnd.between(55, 75) / 10.0), b.nd, b.kd});
        }
        details.flush();
        ps.flush();
        op.flush();
        podxod.flush();
        // The general data's length: the old elements' with the new ones.
        const double length = round2(b.length + total);
        c.execute(QStringLiteral("UPDATE IPI0.I_GDP SET DLINA_P = ?, DLINA_C = ? WHERE I_ZUVO = ? AND H_I_ZUVO = ?"),
                  {Variant(length), Variant(round2(length - 1.5)), id, b.key});
    }
}
