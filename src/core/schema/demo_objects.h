#pragma once
// The demo rows of the automation objects: posts (IC00.DOL), experts of the first two
// distances with two expert groups and their members, two inspections of the first
// distance with their structures; the works catalogue (IPI0.S_WORKS)
// with works in every chapter and in the codes no chapter counts (1000-1999), among
// them the works the defect links of the data set name; and the norms of the works: elementary
// works of both norm systems, labour groups, technological cards, materials, machines
// and workplaces (the five workers' workplaces T000S001 to T000S005 and another).
#include "core/schema/demo_extensions.h"

void AddDemoObjectRows(Connection& connection, const DemoDataContext& context);
