#pragma once
// Builders of the structures the statement lists read: a structure version placed on a
// railway and a track, its row in its kind's table, its supports, spans and stairs with
// their material volumes, its inventory number, a priority corridor it lies on, and
// the dictionaries (railways, track sections, workshops) those rows name. Each writes
// one row with bound values; dates are the builders' own constants.
#include "support/structure_builder.h"
#include "support/test_schema_env.h"

#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "xlsheet/xlfont.h"
#include "xlsheet/xlmeasure.h"

#include <QSize>

#include <memory>

namespace zuvo_test {

// Texts measured as 7 pixels a character and 14 a line, wrapped at the width: the lists'
// tests check what the sheets hold, not the metrics of the fonts (which need a GUI
// application). Installed as the sheets' measurer while the scope lives.
class FixedMeasurer : public IXLTextMeasurer {
public:
    QSize TextExtent(const TXLFont&, const QString& text) override { return QSize(7 * int(text.size()), 14); }
    int WrappedTextHeight(const TXLFont&, const QString& text, int width) override
    {
        if (text.isEmpty())
            return 0;
        const int perLine = std::max(1, width / 7);
        int lines = 0;
        for (const QString& paragraph :
             QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'))
            lines += std::max<int>(1, (int(paragraph.size()) + perLine - 1) / perLine);
        return 14 * lines;
    }
};

class FixedMeasurerScope {
public:
    FixedMeasurerScope() : previous_(XLDefaultTextMeasurer())
    {
        SetXLDefaultTextMeasurer(std::make_shared<FixedMeasurer>());
    }
    ~FixedMeasurerScope() { SetXLDefaultTextMeasurer(previous_); }
    FixedMeasurerScope(const FixedMeasurerScope&) = delete;
    FixedMeasurerScope& operator=(const FixedMeasurerScope&) = delete;

private:
    std::shared_ptr<IXLTextMeasurer> previous_;
};

// The date the lists' tests build their documents at.
inline TDateTime listDate()
{
    return EncodeDate(2024, 3, 15);
}

struct PlacedStructure {
    int id;
    int kind = 10;  // C_ZUVO
    int dorKod = 1;
    int km = 100;
    int pkt = 1;
    double m = 0;
    QString put = QStringLiteral("1");
    int upId = 0;    // the track section (IC00.H_UP)
    int nDist = 1;   // the track distance's number
    Variant rOts{};  // the workshop (ICP0.H_PODR), none when empty
    QString location = QStringLiteral("А - Б");
    int datExp = 1960;
    int owner = 1;
    Variant special{};  // SPCSTANP_KOD
};

// The structure version (version 0) with its place.
inline void addPlaced(Connection& c, const PlacedStructure& s)
{
    addStructure(c, {s.id, 0, QString::number(s.id % 100000), QStringLiteral("2000-01-01"),
                     QStringLiteral("9999-12-31"), s.kind});
    ExecuteStatement(c,
                     QStringLiteral("UPDATE IPI0.I_ZUVO SET DOR_KOD = :D, KM = :KM, PKT = :PK, M = :M, PUT = :PUT, "
                                    "UP_ID = :UP, N_DIST = :ND, R_OTS = :R, LOCATION = :L, DAT_EXP = :Y, OWNER = :O, "
                                    "SPCSTANP_KOD = :S WHERE I_ZUVO = :I"),
                     {{"D", s.dorKod},
                      {"KM", s.km},
                      {"PK", s.pkt},
                      {"M", s.m},
                      {"PUT", s.put},
                      {"UP", s.upId},
                      {"ND", s.nDist},
                      {"R", s.rOts.isEmpty() ? Variant::null() : s.rOts},
                      {"L", s.location},
                      {"Y", s.datExp},
                      {"O", s.owner},
                      {"S", s.special.isEmpty() ? Variant::null() : s.special},
                      {"I", s.id}});
}

inline Variant keyOf(int id)
{
    return Variant::fromBytes(versionKey(id));
}

// The structure's row in a kind table: scheme and length columns named by the caller.
inline void addKindRow(Connection& c, const QString& table, int id, const QString& schemeColumn, const QString& scheme,
                       const QString& lengthColumn, double length)
{
    const QString columns = schemeColumn.isEmpty() ? lengthColumn : schemeColumn + QStringLiteral(", ") + lengthColumn;
    const QString values = schemeColumn.isEmpty() ? QStringLiteral(":L") : QStringLiteral(":S, :L");
    SqlParams p{{"I", id}, {"H", keyOf(id)}, {"L", length}};
    if (!schemeColumn.isEmpty())
        p.push_back({"S", scheme});
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO %1 (I_ZUVO, H_I_ZUVO, %2, DATE_ND, DATE_KD) VALUES (:I, :H, %3, "
                                    "'2000-01-01', '9999-12-31')")
                         .arg(table, columns, values),
                     p);
}

// An element row (support, span, stairs) of a table that takes only its number.
inline void addElement(Connection& c, const QString& table, int id, int nDet)
{
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO %1 (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND, DATE_KD) VALUES (:I, :H, :N, "
                                    "'2000-01-01', '9999-12-31')")
                         .arg(table),
                     {{"I", id}, {"H", keyOf(id)}, {"N", nDet}});
}

// A span of a railway bridge with its load code and material.
inline void addSpan(Connection& c, int id, int nDet, int loadCode = 1, int material = 30, int section = 1)
{
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_R_NAGR, C_MT_PS, C_NESK, "
                                    "DATE_ND, DATE_KD) VALUES (:I, :H, :N, :R, :M, :S, '2000-01-01', '9999-12-31')"),
                     {{"I", id}, {"H", keyOf(id)}, {"N", nDet}, {"R", loadCode}, {"M", material}, {"S", section}});
}

// A material row of an element (C_DET 20 span, 30 support, 50 stairs).
inline void addVolume(Connection& c, int id, int n, int cDet, int nDet, int cMat, double quant)
{
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, C_MAT, QUANT, "
                                    "DATE_ND, DATE_KD) VALUES (:I, :H, :N, :CD, :ND, :CM, :Q, '2000-01-01', "
                                    "'9999-12-31')"),
                     {{"I", id}, {"H", keyOf(id)}, {"N", n}, {"CD", cDet}, {"ND", nDet}, {"CM", cMat}, {"Q", quant}});
}

inline void addRailway(Connection& c, int dorKod, const QString& name)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (:D, :N)"),
                     {{"D", dorKod}, {"N", name}});
}

inline void addTrackSection(Connection& c, int upId, const QString& name)
{
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IC00.H_UP (UP_ID, NAME, COR_TIP, DATE_ND, DATE_KD) VALUES (:U, :N, "
                                    "'I', '2000-01-01', '9999-12-31')"),
                     {{"U", upId}, {"N", name}});
}

inline void addWorkshop(Connection& c, int podrId, const QString& shortName)
{
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO ICP0.H_PODR (PODR_ID, NAME, SNAME2, ID_VD, ID_TYPE, BOOL_DEL, DATE_ND, "
                       "DATE_KD) VALUES (:P, :N, :S, 503770, 502270, 0, '2000-01-01', '9999-12-31')"),
        {{"P", podrId}, {"N", shortName}, {"S", shortName}});
}

inline void addInventoryNumber(Connection& c, int id, qint64 number, const QString& text)
{
    ExecuteStatement(c,
                     QStringLiteral("INSERT INTO IPI0.I_INV_ZUVO (I_ZUVO, H_I_ZUVO, INV_NUM, INV_NUM_S, DATE_ND, "
                                    "DATE_KD) VALUES (:I, :H, :N, :S, '2000-01-01', '9999-12-31')"),
                     {{"I", id}, {"H", keyOf(id)}, {"N", number}, {"S", text}});
}

inline void addCorridor(Connection& c, int dorKod, int key, const QString& heading, const QString& route)
{
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO IPI0.S_PRI_TRACK (DOR_KOD, PRI_TRACK, NAME, ROUTE) VALUES (:D, :K, :N, "
                       ":R)"),
        {{"D", dorKod}, {"K", key}, {"N", heading}, {"R", route}});
}

inline void putOnCorridor(Connection& c, int id, int key)
{
    ExecuteStatement(c, QStringLiteral("INSERT INTO IPI0.I_ZUVO_PRI (I_ZUVO, H_I_ZUVO, PRI_TRACK) VALUES (:I, :H, :K)"),
                     {{"I", id}, {"H", keyOf(id)}, {"K", key}});
}

}  // namespace zuvo_test
