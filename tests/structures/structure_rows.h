#pragma once
// Builders of the rows of a structure's tables, for the structures' scenarios.
#include "support/structure_builder.h"

namespace zuvo_test {

// A track link (IPI0.I_PUT_ZUVO) of version `version` of structure `id`, valid in the
// given period.
inline void addTrackLink(Connection& c, int id, int n, int version = 0, const QString& dateKd = "9999-12-31",
                         const Variant& stanId = Variant::null())
{
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, STAN_ID, DATE_ND, DATE_KD) "
                       "VALUES (:I, :H, :N, 10, :S, '2000-01-01', '%1')")
            .arg(dateKd),
        {{"I", id}, {"H", Variant::fromBytes(versionKey(id, version))}, {"N", n}, {"S", stanId}});
}

// A small watercourse (IPI0.I_MVOD) of the structure version.
inline void addWatercourse(Connection& c, int id, int version = 0)
{
    ExecuteStatement(c,
                     "INSERT INTO IPI0.I_MVOD (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (:I, :H, '2000-01-01', "
                     "'9999-12-31')",
                     {{"I", id}, {"H", Variant::fromBytes(versionKey(id, version))}});
}

// A defect (IPI0.I_DEF: bound to the version key, without validity dates).
inline void addDefect(Connection& c, int id, int defect, int version = 0)
{
    ExecuteStatement(c, "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) VALUES (:I, :H, :D)",
                     {{"I", id}, {"H", Variant::fromBytes(versionKey(id, version))}, {"D", defect}});
}

}  // namespace zuvo_test

namespace zuvo_test {

// A current structure with its place: railway, distance, unit or station park, km,
// picket and metre.
struct PlacedStructure {
    int id;
    int kind = 10;
    QString number{};
    int dorKod = 17;
    int predId = 20;
    Variant upId = Variant::null();
    Variant stationPark = Variant::null();
    int km = 1, pkt = 0;
    double m = 0;
    QString dateKd = QStringLiteral("9999-12-31");
};

inline void addPlacedStructure(Connection& c, const PlacedStructure& s)
{
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, N_ZUVO, C_ZUVO, DOR_KOD, PRED_ID, UP_ID, "
                       "SPCSTANP_KOD, KM, PKT, M, DATE_ND, DATE_KD) VALUES (:I, :H, :N, :C, :DOR, :PRED, :UP, :SP, "
                       ":KM, :PKT, :M, '2000-01-01', '%1')")
            .arg(s.dateKd),
        {{"I", s.id},
         {"H", Variant::fromBytes(versionKey(s.id))},
         {"N", s.number.isEmpty() ? QString::number(s.id % 1000) : s.number},
         {"C", s.kind},
         {"DOR", s.dorKod},
         {"PRED", s.predId},
         {"UP", s.upId},
         {"SP", s.stationPark},
         {"KM", s.km},
         {"PKT", s.pkt},
         {"M", s.m}});
}

// Railway `dorKod` with its distance `predId` (current), as the search joins them.
inline void addRailway(Connection& c, int dorKod, int predId)
{
    ExecuteStatement(c, "INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (:D, :N)",
                     {{"D", dorKod}, {"N", QStringLiteral("Дорога %1").arg(dorKod)}});
    ExecuteStatement(c,
                     "INSERT INTO IC01.PH_PRED (PRED_ID, NAME, DOR_KOD, DATE_ND, DATE_KD) VALUES (:P, 'ПЧ', :D, "
                     "'2000-01-01', '9999-12-31')",
                     {{"P", predId}, {"D", dorKod}});
}

}  // namespace zuvo_test
