#pragma once
// The demo positions of structures on the main tracks they cross (IPI0.I_ZUVO_PUTGL):
// one row per structure version and main track of its track rows, the axis where the
// track row places it and its start and end 10 m either side (not before the
// kilometre's start).
#include "core/schema/demo_extensions.h"

void AddDemoTrackPositionRows(Connection& c, const DemoDataContext& context);
