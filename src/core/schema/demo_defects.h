#pragma once
// The demo rows of the defect editor: volumes of defects (IPI0.I_V_DEF), photos
// (IPI0.I_FOTODEF, small JPEG pictures), works the defects need (IPI0.I_RWORK) with the
// links to the defects they remove (IPI0.I_WORKDEF), works of the plan (IPI0.I_RPWORK),
// some of them regular works that remove no defect. Every structure kind of the data set
// has a defect with all of these: a kind whose structures got no defect from the core
// gets one here, on the root of its element tree.
#include "core/schema/demo_extensions.h"

#include <QByteArray>

void AddDemoDefectRows(Connection& c, const DemoDataContext& context);

// A small JPEG picture (baseline, 24 x 16 pixels, colours of variant `variant`).
QByteArray DemoDefectPhoto(int variant);
