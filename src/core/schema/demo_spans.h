#pragma once
// The span catalogues of the demo data set: the typical reinforced-concrete spans
// (IPI0.KGPS), the typical metal spans (IPI0.S_MPSPH) and their list (IPI0.KATPS), the
// typical projects, classifiers and dictionary classes they refer to. The spans of the
// demo bridges (IPI0.I_PS.KOD_PS) name these types.
#include <QString>

class Connection;

// Writes the catalogues (inside the caller's transaction).
void InsertDemoSpanCatalogues(Connection& c);

// The catalogue type of a demo span: the metal type of the nearest design span for a
// steel span, the reinforced-concrete one otherwise.
QString DemoSpanType(bool steel, double length);
