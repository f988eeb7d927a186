#pragma once
// The fourteen results of the condition assessment as the score documents read them,
// and the score table IPI0.I_ZUVO_BAL the score calculation keeps them in: one row per
// structure version, holding the columns of both methods.
#include "platform/datetime.h"
#include "platform/variant.h"

#include <cstdint>
#include <functional>

class Connection;
class Query;

struct ScoreResults {
    double Ks = 5.0, Km = 5.0;
    int32_t Qs = 5, Qm = 5;
    double Kbs = 5.0, Kbm = 5.0;
    int32_t Kgs = 5, Kgm = 5, Kds = 5, Kdm = 5;
    double Krs = 5.0, Krm = 5.0;
    int32_t def3 = 0, def3m = 0;

    // From the variant array 0..13 that Assess answers with.
    static ScoreResults fromArray(const Variant& results);
};

// StoreBallScores: writes one structure version's scores of one method into its row of
// IPI0.I_ZUVO_BAL: KS/KM/QS/QM of the method (two decimals for the scores), for 2003
// also the safety, durability, load-capacity and repairability scores, and DEF3/DEF3M
// of the method stored last. A missing row is made first. It runs as one transaction
// (a savepoint inside the caller's), so that two sessions storing the same structure
// at once leave one row, each method's columns as the last writer left them. Any other
// method writes nothing. `prepare` runs on each statement before it runs (the owner's
// hook).
void StoreBallScores(Connection& c, int32_t zuvoId, const Variant& versionKey, int method, const ScoreResults& r,
                     const std::function<void(Query&)>& prepare = {});
