/*
 * Copies the columns that two defect queries share from the current row by position, so a change
 * in either select list must keep these indexes true.
 */
#include "documents/acts/act_defect_row.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"

void ActDefectColumns::ReadShared(const Query& q)
{
    auto f = [&q](int i) { return q.field(i).value(); };
    // A null column becomes empty text here, while the Variant members keep the null.
    auto text = [&f](int i) {
        const Variant v = f(i);
        return v.isClear() ? QString() : VarToStr(v);
    };
    iZuvo = f(0).toInt();
    nZuvo = text(1);
    km = f(2);
    pkt = f(3);
    m = f(4);
    put = text(5);
    zuvo = text(6);
    tPr = text(8);
    name = text(12);
    iDef = f(13);
    nDef = text(14);
    nQual = text(15);
    nStepr = f(16);
    mesto = text(17);
    val = f(18);
    kat = f(19);
    prz = text(20);
    dObnar = f(21);
    dVyp = f(22);
    dRem = f(23);
    nRaz = f(24);
    idPut = f(28);
    cElem = f(29);
}
