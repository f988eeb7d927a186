#pragma once
// The demo rows of the structure books and the inspection book: the works groups of the
// books (20 painting, 2 repair works) with the materials of a painting work; and, on a
// bridge, a tunnel and a small structure of the railways after the first that have no
// book rows of their own, the content of their books: inspections on two dates with
// defects of the books' elements (one repaired between them), painting and repair works
// with their planned dates and places, a replaced deck plank, guard beam and bridge beam,
// watercourse observations and notes of inspecting persons on two dates. A section of
// a distance holds the cases of the inspection book: a structure inspected without
// defects, one not inspected, one whose defect was repaired on the day of the
// inspection, and two with an earlier book whose defects were repaired since.
#include "core/schema/demo_extensions.h"

void AddDemoBookRows(Connection& connection, const DemoDataContext& context);
