#pragma once
// The demo rows that the passport cards need beyond the rest of the data set: the
// aqueducts' (kind 290) and the mudflow chutes' (kind 260) own passport rows, and the
// element keys that tie a support's detail rows to it.
#include "core/schema/demo_extensions.h"

void AddDemoCardRows(Connection& connection, const DemoDataContext& context);
