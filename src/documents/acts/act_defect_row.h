#pragma once
// The columns of a defect row that the act's query (ActDefectsSql) and the second
// inspection report's query hold in the same places: the structure (0 to 6 and 8), the
// location name (12), the defect with its quality, step, value, category, party and
// dates (13 to 24) and the track and element (28, 29). One reader fills them for both;
// each module reads its other columns itself.
#include "platform/variant.h"

#include <QString>

class Query;

struct ActDefectColumns {
    int iZuvo = 0;
    QString nZuvo, put, zuvo, tPr, name, nDef, nQual, mesto, prz;
    Variant km, pkt, m, iDef, nStepr, val, kat, dObnar, dVyp, dRem, nRaz, idPut, cElem;

    // The shared columns of the query's current row.
    void ReadShared(const Query& q);
};
