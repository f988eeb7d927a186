#pragma once
// The catalogue of the steel elements that painting covers, in one table: the element
// tables of the steel spans of railway bridges, footbridges and road overpasses, of the
// piers of the three and of the stairs of railway bridges and footbridges. Each row
// gives its element's kind (C_DET of the material volumes: 20 span, 30 pier, 50 stairs),
// its element of the catalogue (C_ELEM, the code painting works are recorded on) and
// whether only the table's spans of steel count (C_MT_PS 10 or 170).
//
// The schema's table functions IPI0.F_METAL_DET and IPI0.F_METAL_PAINT(_ALL) and the
// painting statement read it. Their statements take the tables in the order of the rows,
// which the painting statement's detail breaks its ties by: a new row goes at the end.
#include <QString>
#include <QStringView>
#include <QtGlobal>

struct SteelElementTable {
    const char* table;    // "IPI0.I_PS" ...
    int cDet;             // the element's kind in the material volumes (IPI0.I_V_MAT)
    qint64 cElem;         // its element of the catalogue
    bool steelSpansOnly;  // only the rows of steel spans (C_MT_PS 10 or 170) count
};

inline constexpr SteelElementTable kSteelElementTables[] = {
    {"IPI0.I_PS", 20, 101030300000000ll, true},      {"IPI0.I_OP", 30, 101050105000000ll, false},
    {"IPI0.I_PEPS", 20, 105010200000000ll, true},    {"IPI0.I_PESXK", 50, 105050000000000ll, false},
    {"IPI0.I_GDP_SX", 50, 101130000000000ll, false}, {"IPI0.I_PEOP", 30, 105040105000000ll, false},
    {"IPI0.I_ADPS", 20, 101030300000000ll, true},    {"IPI0.I_ADOP", 30, 101050105000000ll, false},
};

// The painting works of the works catalogue among the works of IPI0.I_RVWORK `alias`
// (its C_RWORK), as one parenthesised condition.
QString PaintingWorks(const QString& alias);

// The condition on the rows of `t` under `alias` that keeps its steel spans
// (" AND <alias>.C_MT_PS IN (10, 170)"); empty for a table whose rows all count.
QString SteelSpansOnlySql(const SteelElementTable& t, QStringView alias);
