#pragma once
// The demo rows of the passport cards of tunnels, galleries, retaining walls, pipes and
// tunnel-type structures (forms PU-16 and PU-17 with their variants) beyond the rest of
// the data set: the dictionary names the cards print (grounds, waterproofing, a
// tunnel's ventilation, lighting and signalling), the tunnels' portals, equipment and
// water drainage (IPI0.I_TONW), the galleries' parts (IPI0.I_GALLERY_PARTS), the
// mudflow chutes' superstructures and supports, and the regulation works of kind 280.
#include "core/schema/demo_extensions.h"

void AddDemoCardFormRows(Connection& connection, const DemoDataContext& context);
