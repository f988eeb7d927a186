#pragma once
// The demo rows that the summary statements need on the first railway: steel spans of
// every design-norm class (a code above 130, 130, 120, 90, 60, and one of 100 that no
// class counts), the joints of the steel spans (welded among them), deck bars of timber
// and of another material, a span designed by the steel-structures institute, temporary
// structures and a pedestrian bridge span of welded rails. Rows that the data set
// already holds are left as they are. For the statement 2: structures on approach and
// other tracks (and one on a track kind no list names), the stairs of footbridges and
// technological bridges, the entrances of pedestrian tunnels, the materials of
// footbridges, trays and metal pipes, a bridge over 300 m and one of 25 m, a temporary
// bridge and the developed-length factor of some bridges.
#include "core/schema/demo_extensions.h"

void AddDemoSummaryRows(Connection& connection, const DemoDataContext& context);

// Rows added after every other extension: a footbridge's timber span of an earlier
// version (the painting rows make every current footbridge span steel).
void AddDemoSummaryLateRows(Connection& connection, const DemoDataContext& context);
