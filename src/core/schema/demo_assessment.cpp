#include "core/schema/demo_assessment.h"

#include "core/schema/demo_batch.h"

#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

constexpr int kTunnelKind = 210;

using Rows = demo::BatchInsert;

double round3(double v)
{
    return std::round(v * 1000) / 1000;
}

}  // namespace

void AddDemoAssessmentRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0xA55E55ED0B1D6E75ull);
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    Rows abs(c, QStringLiteral("IPI0.I_ZUVO_ABS"),
             key + QStringList{"B_POS", "D_TIME", "G_KAT", "R_OTS", "DATE_ND", "DATE_KD"});
    Rows parts(c, QStringLiteral("IPI0.I_TONEL_PART"), key + QStringList{"N_DET", "N_PART", "DATE_ND", "DATE_KD"});
    static const char* const kCategories[] = {"I", "II", "III", "IV"};
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current)
            continue;
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd), kd = Variant::fromDate(v.dateKd);
        if (rnd.chance(70)) {
            abs.add({Variant(v.id), k, Variant(round3(0.9 + rnd.below(10000) / 100000.0)),
                     Variant(rnd.between(50, 1000) / 10.0), Variant(kCategories[rnd.below(4)]),
                     Variant(rnd.between(0, 5000000) / 1000.0), nd, kd});
        }
        // A tunnel of four sections in two parts.
        if (v.kind == kTunnelKind)
            for (int section = 1; section <= 4; ++section)
                parts.add({Variant(v.id), k, Variant(section), Variant(section <= 2 ? 1 : 2), nd, kd});
    }
    abs.flush();
    parts.flush();
}
