#pragma once
// How the session makes the structures' modules: each works on the session's
// table-data state.
#include "core/data/table_data_session.h"
#include "remote/server_application.h"
#include "structures/assessment.h"
#include "structures/find.h"

template <> struct SessionModuleFactory<StructureFinder> {
    static std::unique_ptr<StructureFinder> create(TZuvoServerApplication& session)
    {
        return std::make_unique<StructureFinder>(session.module<TableDataSession>());
    }
};

// The assessment grades by the 1991 column only where the session's database has it.
template <> struct SessionModuleFactory<TAssessmentModule> {
    static std::unique_ptr<TAssessmentModule> create(TZuvoServerApplication& session)
    {
        return std::make_unique<TAssessmentModule>(session.module<TableDataSession>(),
                                                   session.assessmentByGuide1991Available());
    }
};
