#pragma once
// The table functions of the schema that the system's SQL calls as
// TABLE(IPI0.F_...(...)) AS X: written once, as DB2 SELECTs over the schema's
// tables, and put in place of the call by the engine adapter on either engine (see
// TableFunction in platform/db/connection.h).
//
// - IPI0.F_METAL_DET(date, user id, modifier): the steel elements of the user's
//   selection valid at the date: the steel spans of railway bridges, footbridges and
//   road overpasses, their piers and the stairs, each with steel among its material
//   volumes (I_ZUVO, C_DET the element's kind 20, 30 or 50, N_DET, C_ELEM the element
//   of the catalogue that painting works are recorded on).
// - IPI0.F_METAL_PAINT(date, user id, modifier, distance): those elements of the
//   selection on one distance (I_ZUVO, C_DET, N_DET, MAT_DET, QUANT tonnes of steel,
//   T the repainting period of IPI0.I_OKR, null for the user's default one, 999 for a
//   coat that needs none) with each painting work done on them (D_VP its date, VAL the
//   tonnes painted; null when none was done).
// - IPI0.F_METAL_PAINT_ALL(date, user id, modifier): the same rows for every distance
//   of the selection at once, each led by its structure's distance PRED_ID (what the
//   statements that show every distance read in one statement).
#include "platform/db/connection.h"

#include <vector>

const std::vector<TableFunction>& SchemaTableFunctions();

// Makes the schema's table functions known to a connection (each open connection
// of the server registers them once).
void RegisterSchemaTableFunctions(Connection& connection);
