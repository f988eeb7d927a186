#pragma once
// How the session makes the structures' modules: each works on the session's
// table-data state.
#include "core/data/table_data_session.h"
#include "remote/server_application.h"
#include "structures/find.h"

template <> struct SessionModuleFactory<StructureFinder> {
    static std::unique_ptr<StructureFinder> create(TZuvoServerApplication& session)
    {
        return std::make_unique<StructureFinder>(session.module<TableDataSession>());
    }
};
