/*
 * Writes reliability figures and condition scores for about seven in ten current structure
 * versions, and sections with their parts for the current tunnels. One pass over the context's
 * versions feeds three batch inserts, which send their rows whenever a statement is full and once
 * more at the end. The figures and the scores draw from two generators seeded from the context, so
 * the same seed and versions give the same rows.
 */
#include "core/schema/demo_assessment.h"

#include "core/schema/demo_batch.h"

#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kTunnelKind = 210;

using Rows = demo::BatchInsert;

double round3(double v)
{
    return std::round(v * 1000) / 1000;
}

// The score class of a condition score, as the 2003 method gives it.
int scoreClass(double k)
{
    // The limits 2.5 and 3.5 still belong to the lower class, while 4.5 already belongs to the
    // upper: 3.5 gives 3 and 4.5 gives 5.
    return k <= 2.5 ? 2 : k <= 3.5 ? 3 : k < 4.5 ? 4 : 5;
}

// A score row of a structure as the score calculation leaves it: both methods, the
// 2003 components, and the four scores the condition data reads (safety, durability,
// load capacity, repairability) equal to the 2003 components.
std::vector<Variant> scoreRow(demo::Random& rnd)
{
    static const double kLowered[] = {5.0, 5.0, 5.0, 4.8, 4.6, 4.4, 4.0, 3.6, 3.2, 2.8};
    static const int kWhole[] = {5, 5, 5, 4, 4, 3, 2};
    const double kbs = kLowered[rnd.below(int(std::size(kLowered)))];
    const double krs = kLowered[rnd.below(int(std::size(kLowered)))];
    const int kds = kWhole[rnd.below(int(std::size(kWhole)))];
    const int kgs = kWhole[rnd.below(int(std::size(kWhole)))];
    const double ks2003 = std::min({kbs, krs, double(kds), double(kgs)});
    // Rounding to hundredths clears the binary remainder of the subtraction, which could otherwise
    // tip a score over a class limit. With kbs 4.6, krs 5.0, kds 4 and kgs 5 the minimum is 4.0,
    // and a draw of 2 gives 3.8, class 4 by both methods.
    const double ks1991 = std::round((ks2003 - rnd.below(3) * 0.1) * 100) / 100;
    const int def3 = ks2003 <= 3.0 ? 1 : 0;
    return {Variant(ks1991),
            Variant(ks1991),
            Variant(scoreClass(ks1991)),
            Variant(scoreClass(ks1991)),
            Variant(ks2003),
            Variant(ks2003),
            Variant(scoreClass(ks2003)),
            Variant(scoreClass(ks2003)),
            Variant(kbs),
            Variant(kbs),
            Variant(kds),
            Variant(kds),
            Variant(kgs),
            Variant(kgs),
            Variant(krs),
            Variant(krs),
            Variant(def3),
            Variant(def3),
            Variant(kbs),
            Variant(kds),
            Variant(kgs),
            Variant(krs)};
}

}  // namespace

void AddDemoAssessmentRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0xA55E55ED0B1D6E75ull);
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    Rows abs(c, QStringLiteral("IPI0.I_ZUVO_ABS"),
             key + QStringList{"B_POS", "D_TIME", "G_KAT", "R_OTS", "DATE_ND", "DATE_KD"});
    Rows parts(c, QStringLiteral("IPI0.I_TONEL_PART"), key + QStringList{"N_DET", "N_PART", "DATE_ND", "DATE_KD"});
    // Every structure with reliability figures has its scores too, so that the
    // condition data lists it.
    Rows scores(c, QStringLiteral("IPI0.I_ZUVO_BAL"),
                key + QStringList{"KS_1991", "KM_1991", "QS_1991", "QM_1991", "KS_2003", "KM_2003",
                                  "QS_2003", "QM_2003", "KBS",     "KBM",     "KDS",     "KDM",
                                  "KGS",     "KGM",     "KRS",     "KRM",     "DEF3",    "DEF3M",
                                  "B_OTS",   "D_OTS",   "G_OTS",   "R_OTS",   "DATE_ND", "DATE_KD"});
    // A stream of its own keeps the number of draws in scoreRow from shifting the reliability
    // figures.
    demo::Random scoreRnd(context.seed ^ 0x5C0BE5C0BE5C0BE5ull);
    static const char* const kCategories[] = {"I", "II", "III", "IV"};
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current)
            continue;
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd), kd = Variant::fromDate(v.dateKd);
        if (rnd.chance(70)) {
            // A braced list is evaluated from left to right, so the draws keep their order with
            // each compiler. The first figure runs from 0.9 to 1.0, as 0.99999 rounds up.
            abs.add({Variant(v.id), k, Variant(round3(0.9 + rnd.below(10000) / 100000.0)),
                     Variant(rnd.between(50, 1000) / 10.0), Variant(kCategories[rnd.below(4)]),
                     Variant(rnd.between(0, 5000000) / 1000.0), nd, kd});
            // The 22 values of scoreRow go between the key and the dates, in the column order of
            // the batch.
            std::vector<Variant> row{Variant(v.id), k};
            for (Variant& value : scoreRow(scoreRnd))
                row.push_back(std::move(value));
            row.push_back(nd);
            row.push_back(kd);
            scores.add(row);
        }
        // A tunnel of four sections in two parts.
        if (v.kind == kTunnelKind)
            for (int section = 1; section <= 4; ++section)
                parts.add({Variant(v.id), k, Variant(section), Variant(section <= 2 ? 1 : 2), nd, kd});
    }
    // The batches' destructors send nothing, so rows short of a full statement would be lost
    // without these calls.
    abs.flush();
    scores.flush();
    parts.flush();
}
