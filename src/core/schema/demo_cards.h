#pragma once
// The demo rows that the passport cards need beyond the rest of the data set: a scheme
// picture (IPI0.I_CXEMA) of every fifth live structure, in each stored format in turn
// (demo_pictures.h), the aqueducts' (kind 290) and the mudflow chutes' (kind 260) own
// passport rows, the road spans' design loads and deck types, and the
// element keys that tie a support's detail rows to it.
#include "core/schema/demo_extensions.h"

void AddDemoCardRows(Connection& connection, const DemoDataContext& context);
