#pragma once
// The table functions of the schema that the system's SQL calls as
// TABLE(IPI0.F_...(...)) AS X: written once, as DB2 SELECTs over the schema's
// tables, and put in place of the call by the engine adapter on either engine (see
// TableFunction in platform/db/connection.h).
//
// - IPI0.F_METAL_DET(date, user id, modifier): the steel elements of the user's
//   selection valid at the date (I_ZUVO, C_DET, N_DET, C_ELEM: the element's kind).
// - IPI0.F_METAL_PAINT(date, user id, modifier, distance): the steel elements of the
//   selection on one distance (I_ZUVO, C_DET, N_DET, MAT_DET, QUANT tonnes of steel,
//   T the repainting period, null for the default one) with each painting work done
//   on them (D_VP its date, VAL the tonnes painted; null when none was done).
#include "platform/db/connection.h"

#include <vector>

const std::vector<TableFunction>& SchemaTableFunctions();

// Makes the schema's table functions known to a connection (each open connection
// of the server registers them once).
void RegisterSchemaTableFunctions(Connection& connection);
