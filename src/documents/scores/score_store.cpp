#include "documents/scores/score_store.h"

#include "core/data/db_helpers.h"
#include "platform/db/connection.h"
#include "platform/exception.h"

#include <cmath>

namespace {

// A score with two decimals, as the table keeps it (4.567 is kept as 4.57).
Variant twoDecimals(double v)
{
    return Variant(std::round(v * 100.0) / 100.0);
}

}  // namespace

void StoreBallScores(Connection& c, int32_t zuvoId, const Variant& versionKey, int method, const AssessmentResults& r,
                     const std::function<void(Query&)>& prepare)
{
    SqlParams values;
    QString sql;
    if (method == 1991) {
        sql = QStringLiteral("UPDATE IPI0.I_ZUVO_BAL SET KS_1991 = :KS, KM_1991 = :KM, QS_1991 = :QS, QM_1991 = :QM, "
                             "DEF3 = :DEF3, DEF3M = :DEF3M WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO");
        values = {{"KS", twoDecimals(r.Ks)}, {"KM", twoDecimals(r.Km)}, {"QS", Variant(r.Qs)}, {"QM", Variant(r.Qm)}};
    } else if (method == 2003) {
        // The four scores the condition data (GetOTSInformation) reads are the 2003
        // method's components of the whole structure: safety, durability, load capacity
        // and repairability.
        sql =
            QStringLiteral("UPDATE IPI0.I_ZUVO_BAL SET KS_2003 = :KS, KM_2003 = :KM, QS_2003 = :QS, QM_2003 = :QM, "
                           "KBS = :KBS, KBM = :KBM, KDS = :KDS, KDM = :KDM, KGS = :KGS, KGM = :KGM, KRS = :KRS, "
                           "KRM = :KRM, B_OTS = :B_OTS, D_OTS = :D_OTS, G_OTS = :G_OTS, R_OTS = :R_OTS, DEF3 = :DEF3, "
                           "DEF3M = :DEF3M WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO");
        values = {{"KS", twoDecimals(r.Ks)},     {"KM", twoDecimals(r.Km)},   {"QS", Variant(r.Qs)},
                  {"QM", Variant(r.Qm)},         {"KBS", twoDecimals(r.Kbs)}, {"KBM", twoDecimals(r.Kbm)},
                  {"KDS", Variant(r.Kds)},       {"KDM", Variant(r.Kdm)},     {"KGS", Variant(r.Kgs)},
                  {"KGM", Variant(r.Kgm)},       {"KRS", twoDecimals(r.Krs)}, {"KRM", twoDecimals(r.Krm)},
                  {"B_OTS", twoDecimals(r.Kbs)}, {"D_OTS", Variant(r.Kds)},   {"G_OTS", Variant(r.Kgs)},
                  {"R_OTS", twoDecimals(r.Krs)}};
    } else {
        return;
    }
    const SqlParams key{{"I_ZUVO", Variant(zuvoId)}, {"H_I_ZUVO", versionKey}};
    values.emplace_back("DEF3", Variant(r.def3));
    values.emplace_back("DEF3M", Variant(r.def3m));
    values.insert(values.end(), key.begin(), key.end());

    Transaction t(c);
    if (ExecuteStatement(c, sql, values, prepare) == 0) {
        // The row is new. Another session may make it at the same moment: its key then
        // refuses this insert (inside a savepoint of its own, so that the transaction
        // goes on) and the row it made is updated instead.
        try {
            Transaction insert(c);
            ExecuteStatement(
                c, QStringLiteral("INSERT INTO IPI0.I_ZUVO_BAL (I_ZUVO, H_I_ZUVO) VALUES (:I_ZUVO, :H_I_ZUVO)"), key,
                prepare);
            insert.commit();
        } catch (const Exception& e) {
            if (!IsKeyConflict(e.message()))
                throw;
        }
        ExecuteStatement(c, sql, values, prepare);
    }
    t.commit();
}
