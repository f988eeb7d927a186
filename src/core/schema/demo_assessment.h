#pragma once
// The demo rows of the condition data: reliability figures (IPI0.I_ZUVO_ABS) of most
// current structure versions, and the division of the demo tunnels into parts
// (IPI0.I_TONEL_PART). The scores (IPI0.I_ZUVO_BAL) are the score calculation's.
#include "core/schema/demo_extensions.h"

void AddDemoAssessmentRows(Connection& c, const DemoDataContext& context);
