#pragma once
// The dictionary rows of the codes the demo data set uses: every code a structure's
// rows hold has its name in the dictionary that the system reads it from (a table
// IPI0.S_<X> keyed by C_<X>, or a class of IC00.H_DIC_OBJECTS), so that statements and
// lists never show a code without its name. Rows already present are kept.
class Connection;

// Writes the rows (inside the caller's transaction), after every other part of the
// data set.
void InsertDemoDictionaryNames(Connection& c);
