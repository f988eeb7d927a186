#pragma once
// The demo rows that put structures into every group of weak and defective structures:
// a speed restriction and load restrictions, defects of the weak-defect table's groups
// (with a quality and a parameter), spans with folding cantilevers, of the "Пейне" type,
// of welded rail packs and of old steel, a timber span, a ballast deck overloaded under a
// restriction and an unstable track. Among the current bridges with spans of the first
// railway, a fixed number apart, so that the structures lie in several divisions.
#include "core/schema/demo_extensions.h"

void AddDemoWeakRows(Connection& connection, const DemoDataContext& context);
