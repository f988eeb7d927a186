#pragma once
// The demo rows that the statistical forms need: the materials of the railway
// overpasses, technological bridges and bridge-pipes (so that every material class of
// the tables has structures), the bridge-pipes' concrete and metal, the defects'
// catalogue rows, and on the railways after the first (the first has the laying
// statements' own) guard beams and decking, and defects of
// every kind table И counts (bridge timber, decking, guard rails, inspection devices,
// and graded ones of spans and supports) with their volumes; load classes and later
// reconstructions of spans and supports.
#include "core/schema/demo_extensions.h"

void AddDemoStatformRows(Connection& connection, const DemoDataContext& context);
