#pragma once
// The demo rows of the laying and painting statements on the first railway: the tracks
// of the spans (a station track among them), guard angles and guard timbers (two laid
// together on a span), bridge timber and wall-plate timber with bars of another material
// and ballastless decks, decking of every kind and material on spans, piers and stairs,
// the steel of piers, stairs, footbridges and road overpasses with their painting works
// (one without a date, one after the data's year) and repainting periods (999 among
// them), and the railway's dictionary of main tracks. The structures of the data checks
// are left as they are.
#include "core/schema/demo_extensions.h"

void AddDemoLayingRows(Connection& connection, const DemoDataContext& context);
