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
// bridge, the developed-length factor of some bridges and the storm-water drops.
#include "core/schema/demo_extensions.h"

void AddDemoSummaryRows(Connection& connection, const DemoDataContext& context);
