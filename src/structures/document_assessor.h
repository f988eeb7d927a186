#pragma once
// The condition assessment as a module calls it: an assessment of its own, whose queries
// run on the module's connection with the module's hook, so that a document thread
// never shares the queries the session answers Assess with.
#include "modules/data_module.h"
#include "structures/assessment.h"

#include <memory>

// `guide1991`: the database has the 1991 category column (as the session found at login).
std::unique_ptr<TAssessmentModule> ModuleAssessment(TDocDataModule& module, bool guide1991);
