#pragma once
// The demo rows of the statement lists: the passport row of every structure version in
// its kind's table (scheme, length, height), the supports, spans and stairs of road
// overpasses and pedestrian bridges, the material volumes of supports, inventory
// numbers, and the priority corridors of the first railway with the structures on them
// (some of their bridges' spans designed to old norms or of composite and prestressed
// kinds, so that every corridor list has rows).
#include "core/schema/demo_extensions.h"

// The railway whose priority corridors the demo data describes: the first one written.
int DemoCorridorRailway(const DemoDataContext& context);

void AddDemoListRows(Connection& connection, const DemoDataContext& context);
