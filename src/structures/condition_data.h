#pragma once
// The technical condition of a set of structures, one row per structure: its place,
// kind, reliability figures (IPI0.I_ZUVO_ABS: probability of failure-free operation,
// residual service life, load-capacity category, repair cost) and its four condition
// scores (IPI0.I_ZUVO_BAL), as a data packet with field properties.
#include "modules/data_module.h"

// The rows of the structures of a structure-id array whose reliability and score rows
// are current at the context's date (begun before it). The selection is the call's
// own (the context's user, a free selection number), removed when the call ends.
// lastSql: the module's last statement, for the caller's error report.
Variant GetOTSInformation(const DocumentContext& context, const Variant& zuvo, QString& lastSql);
