#pragma once
// The demo big bridges: a few current railway bridges grown to many spans, with their
// piers and, where they lack them, both approaches (IPI0.I_PS, IPI0.I_OP, IPI0.I_PODXOD,
// IPI0.I_DETAILS) and a general-data length (IPI0.I_GDP.DLINA_P) over 100 m, so that
// the automatic division has bridges to divide into several parts. They start undivided (no
// IPI0.I_BL rows). The pier types' dictionary (class 1445) is added when it is missing.
#include "core/schema/demo_extensions.h"

void AddDemoBigBridgeRows(Connection& c, const DemoDataContext& context);
