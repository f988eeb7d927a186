#pragma once
// The demo rows of the inspection act, its report on eliminated defects and the
// inspection reports: six railway bridges of the second railway carry defects of each
// party (bridge brigade, track brigade, specialised organisation) and state
// (outstanding, eliminated within and long before the first half of 2025, eliminated
// only in the far future), qualities and steps with older rows beside the latest,
// works whose unit begins with a number, defects on a station track, a bridge divided
// into three parts and one into a single part, and one bridge without defects. The
// administrator's act options (preferences 250 and 252 to 263, and the common 264) are
// stored with their default values.
#include "core/schema/demo_extensions.h"

void AddDemoActRows(Connection& connection, const DemoDataContext& context);
