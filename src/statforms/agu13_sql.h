#pragma once
// Pieces of the statistical tables' query texts: validity windows, the selection join
// and the classes of railway bridges by which the tables group.
#include <QString>
#include <QStringList>

namespace agu13_sql {

// The row of a versioned table valid at the report date.
inline QString Window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// `alias` joined to the selection (IL) and to its structure version (ZUVO).
inline QString Selected(const QString& alias)
{
    return QStringLiteral("%1.I_ZUVO = IL.I_ZUVO AND %1.H_I_ZUVO = IL.H_I_ZUVO AND ZUVO.I_ZUVO = %1.I_ZUVO AND "
                          "ZUVO.H_I_ZUVO = %1.H_I_ZUVO AND ")
               .arg(alias) +
           Window(QStringLiteral("ZUVO"));
}

inline QString Permanent()
{
    return QStringLiteral("(ZUVO.TEMPORAL = 0 OR ZUVO.TEMPORAL IS NULL)");
}

inline QString Temporary()
{
    return QStringLiteral("ZUVO.TEMPORAL = 1");
}

// The classes of railway bridges: -1 every one, 0 every permanent one, 1 metal on permanent supports,
// 2 massive, 3 mixed (the three only when permanent), 4 temporary.
enum BridgeClass { AnyBridge = -1, AllPermanent = 0, Metal = 1, Massive = 2, Mixed = 3, Temporal = 4 };

inline QString ClassCondition(int bridgeClass)
{
    switch (bridgeClass) {
    case AnyBridge: return QStringLiteral("1 = 1");
    case AllPermanent: return Permanent();
    case Metal:
        return QStringLiteral("(ZUVO.C_ZUVO = 20 OR (ZUVO.C_ZUVO IN (55, 80, 90) AND ZUVO.C_MAT_ZUVO = 1)) AND ") +
               Permanent();
    case Massive:
        return QStringLiteral("(ZUVO.C_ZUVO IN (10, 30) OR (ZUVO.C_ZUVO IN (55, 80, 90) AND ZUVO.C_MAT_ZUVO IN "
                              "(0, 4))) AND ") +
               Permanent();
    case Mixed:
        return QStringLiteral("(ZUVO.C_ZUVO = 40 OR (ZUVO.C_ZUVO IN (55, 80, 90) AND ZUVO.C_MAT_ZUVO = 2)) AND ") +
               Permanent();
    default: return Temporary();
    }
}

// The railway bridges (IPI0.I_GDP rows valid at the report date) of the selection of a
// class: their count CNT and full length LEN, with `extra` added to the conditions.
inline QStringList RailwayBridgeText(int bridgeClass, const QString& extra = QString())
{
    return {QStringLiteral("SELECT COUNT(GDP.I_ZUVO) AS CNT, COALESCE(SUM(GDP.DLINA_P), 0) AS LEN"),
            QStringLiteral("FROM IPI0.I_GDP GDP, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
            QStringLiteral("WHERE ") + Selected(QStringLiteral("GDP")) + QStringLiteral(" AND ") +
                Window(QStringLiteral("GDP")),
            QStringLiteral("AND ") + ClassCondition(bridgeClass) + extra};
}

}  // namespace agu13_sql
