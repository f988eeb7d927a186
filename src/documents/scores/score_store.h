#pragma once
// The score table IPI0.I_ZUVO_BAL that the score calculation keeps the fourteen results
// of the condition assessment in: one row per structure version, holding the columns of
// both methods.
#include "platform/datetime.h"
#include "platform/variant.h"
#include "structures/assessment.h"

#include <cstdint>
#include <functional>

class Connection;
class Query;

// StoreBallScores: writes one structure version's scores of one method into its row of
// IPI0.I_ZUVO_BAL: KS/KM/QS/QM of the method (two decimals for the scores), for 2003
// also the safety, durability, load-capacity and repairability scores (KBS/KDS/KGS/KRS
// and the structure's, also as the B_OTS/D_OTS/G_OTS/R_OTS that the condition data
// reads), and DEF3/DEF3M
// of the method stored last. A missing row is made first. It runs as one transaction
// (a savepoint inside the caller's), so that two sessions storing the same structure
// at once leave one row, each method's columns as the last writer left them. Any other
// method writes nothing. `prepare` runs on each statement before it runs (the owner's
// hook).
void StoreBallScores(Connection& c, int32_t zuvoId, const Variant& versionKey, int method, const AssessmentResults& r,
                     const std::function<void(Query&)>& prepare = {});
