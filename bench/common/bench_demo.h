#pragma once
// The demo register a benchmark reads: the schema installed and the demo data set of
// the given number of structures generated on an open connection.
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/db/connection.h"

namespace zuvo_bench {

inline void fillDemoDatabase(Connection& connection, int structures)
{
    InstallSchema(connection);
    DemoDataOptions o;
    o.structures = structures;
    o.adminPassword = QStringLiteral("bench");
    GenerateDemoData(connection, o);
}

}  // namespace zuvo_bench
