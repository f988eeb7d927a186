#pragma once
// The demo rows that the statistical forms need: materials of the railway overpasses and
// technological bridges (so that every class of table А has bridges), mudflow chutes and the
// bridge-type aqueducts, guard beams and decking on the bridges with bridge timber, and on the
// railways after the first the defects that table И counts whatever their category
// (bridge timber, decking, guard rails and inspection devices) with their volumes, and
// the tracks over their spans; load classes and later reconstructions of spans and
// supports.
#include "core/schema/demo_extensions.h"

void AddDemoStatformRows(Connection& connection, const DemoDataContext& context);
