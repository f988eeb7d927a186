#pragma once
// The demo documents of the technical-documentation service: for the first current
// structure versions with defects, an accepted passport card (kind 28) and an accepted
// first stage of bridge blank 3 (kind 2) with one I_DEF_QEL row per defect; for the first
// ones with repair works, blank 21 (kind 9) with its works marked in I_RVWORK.QEL_DOC_ID.
// Document ids lie above 2^32, as the service's ids do.
#include "core/schema/demo_extensions.h"

void AddDemoQelRows(Connection& c, const DemoDataContext& context);
