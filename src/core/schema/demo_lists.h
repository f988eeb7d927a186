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

// The spans' load-capacity categories, and the rows that give the composite spans their
// other reasons of defectiveness (weakening defects, ballast overload under a speed
// restriction). Runs after the element rows, whose ballast decks it thickens.
void AddDemoSpanReasonRows(Connection& connection, const DemoDataContext& context);
