#pragma once
// The demo rows of the element records (schema/IPI0.elements.sql): the records under
// which the element tree of a structure repeats its elements, for the live version of
// every structure whose kind has a tree. Railway bridges get bearings per span, guard
// rails per track, walkways, the ballast of the spans on ballast, road decks of the
// spans under a road, both approaches, inspection devices of steel spans, sometimes
// stairs; road bridges their road decks; pipes, pedestrian tunnels and trays their
// sections (lengths adding up to the structure's length); tunnels and galleries their
// sections and guard rails; bridge-pipes their ballasted deck; and the crossed obstacle
// (railway, road, periodic or large watercourse), regulation works and reinforcements
// where they fit. Every row passes the data checks of its table. Demo defects whose
// element the trees of their structures do not show move onto one they show.
//
// The first structure of each tree kind gets every optional record, so that a small
// data set shows each tree in full.
#include "core/schema/demo_extensions.h"

void AddDemoElementRows(Connection& connection, const DemoDataContext& context);
