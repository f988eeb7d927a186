#pragma once
// The demo rows that the data checks find fault with: on one structure of each family
// (bridges, footbridges, road overpasses, pipes, tunnel-type overpasses, tunnels,
// retaining walls, bridge-pipes: the live structure of the lowest id among the
// family's kinds that does not lie on a siding) one record of each checked table
// breaks the rules of its table, so that the data-integrity report over those
// structures shows the checks at work. The structure's passport row of a single-row
// table is replaced; the other tables get a row of a number of their own (99, or 0
// and -1 where the number itself breaks a rule).
#include "core/schema/demo_extensions.h"

void AddDemoCheckRows(Connection& connection, const DemoDataContext& context);
