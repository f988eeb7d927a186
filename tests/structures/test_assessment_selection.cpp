// The assessment of a whole selection read at once against the assessment of each
// version on its own: every demo structure version, both methods, with and without
// the 1991 column, at dates before, inside and after its defects, with measurements
// and characteristics at several dates, on both engines.
#include "structure_db.h"
#include "structures/assessment.h"

#include "core/schema/demo_data.h"
#include "platform/datetime.h"
#include "platform/db/query.h"

#include <QStringList>

namespace {

constexpr int kUser = 77;
constexpr int kSelection = 5;

struct Version {
    int id = 0;
    Variant key;
};

class AssessmentSelection : public StructureDbTest {
protected:
    std::vector<Version> versions()
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO ORDER BY I_ZUVO, DATE_ND"));
        std::vector<Version> out;
        for (q.open(); !q.eof(); q.next())
            out.push_back({q.field(0).asInteger(), Variant::fromBytes(q.field(1).asBytes())});
        return out;
    }
    // Versions current at the date whose defects are taken part by part.
    int dividedAt(const char* table, const QString& date)
    {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT COUNT(DISTINCT I_ZUVO) FROM IPI0.%1 WHERE DATE_ND <= :D AND DATE_KD > :D")
                     .arg(QLatin1String(table)));
        q.paramByName(QStringLiteral("D")).setAsDate(isoDate(date));
        q.open();
        return q.field(0).asInteger();
    }
    static TDateTime isoDate(const QString& s)
    {
        return EncodeDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
    }
};

}  // namespace

TEST_P(AssessmentSelection, EveryDemoVersionScoresAsAssessedOnItsOwn)
{
    DemoDataOptions o;
    o.structures = 300;
    o.adminPassword = QStringLiteral("демо");
    GenerateDemoData(conn(), o);
    conn().execute(
        QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT %1, I_ZUVO, "
                       "H_I_ZUVO, %2 FROM IPI0.I_ZUVO")
            .arg(kUser)
            .arg(kSelection));
    // Big bridges divided into parts since 2020 (besides the two the demo divides): the
    // spans of every other bridge with defects in two parts by their number, the piers
    // in part 2 but the first in part 0 (taken as 1).
    conn().execute(QStringLiteral(
        "INSERT INTO IPI0.I_BL (I_ZUVO, H_I_ZUVO, N, N_CH, C_DET, N_DET, DLINA, DATE_ND, DATE_KD) SELECT P.I_ZUVO, "
        "P.H_I_ZUVO, P.N_DET, P.N_DET - 2 * (P.N_DET / 2) + 1, 20, P.N_DET, 10, '2020-01-01', '9999-12-31' FROM "
        "IPI0.I_PS P WHERE P.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_DEF) AND P.I_ZUVO NOT IN (SELECT I_ZUVO FROM "
        "IPI0.I_BL)"));
    conn().execute(QStringLiteral(
        "INSERT INTO IPI0.I_BL (I_ZUVO, H_I_ZUVO, N, N_CH, C_DET, N_DET, DLINA, DATE_ND, DATE_KD) SELECT O.I_ZUVO, "
        "O.H_I_ZUVO, 500 + O.N_DET, CASE WHEN O.N_DET = 0 THEN 0 ELSE 2 END, 30, O.N_DET, 0, '2020-01-01', "
        "'9999-12-31' FROM IPI0.I_OP O WHERE O.I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_BL WHERE DATE_ND = "
        "'2020-01-01')"));
    const std::vector<Version> all = versions();
    ASSERT_GT(all.size(), 300u);

    // Measurements and characteristics at several dates, where only the latest of each
    // quantity (of each defect, for the characteristics) at the date counts: a second
    // kind of the first quantity, worse (C_STEPR 11), older than the demo's and, for
    // every other defect, newer; a kind without a quantity name (C_STEPR 12), which
    // matches no measurement; an older one of another quantity, which counts, and a
    // worse one of the first quantity on that quantity's date, which does not (its own
    // quantity was measured later); an older worse characteristic; a newer one of a kind S_QUAL does not know, which leaves the
    // defect without characteristic grades.
    auto scoresAt = [&](const QString& d) {
        TAssessmentModule m(*session, true);
        m.LoadSelection(kUser, kSelection, isoDate(d));
        std::vector<double> out;
        for (const Version& v : all)
            out.push_back(m.Assess(v.id, v.key, isoDate(d), kAssessMethod2003).Ks);
        return out;
    };
    const std::vector<double> before = scoresAt(QStringLiteral("2024-03-01"));
    conn().execute(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, KAT, KAT_1991, B_OTS, D_OTS, G_OTS, R_OTS, C_DEF, DATE_ND, "
        "DATE_KD) SELECT 11, N_STEPR, C_RAZ, 3, 3, 4, 4, 4, 4, C_DEF, DATE_ND, DATE_KD FROM IPI0.S_STEPR WHERE "
        "C_STEPR = 10"));
    conn().execute(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, KAT, KAT_1991, B_OTS, D_OTS, G_OTS, R_OTS, C_DEF, DATE_ND, "
        "DATE_KD) VALUES (12, NULL, 10, 3, 3, 4, 4, 4, 4, 205, '1990-01-01', '9999-12-31')"));
    const struct {
        int n;
        const char* kind;
        const char* date;
        const char* which;
    } measured[] = {{1000, "11", "1994-01-01", "C_STEPR = 10"},
                    {2000, "11", "2024-02-15", "C_STEPR = 10 AND I_DEF - 2 * (I_DEF / 2) = 1"},
                    {3000, "12", "2024-02-20", "C_STEPR IS NOT NULL"},
                    {4000, "70", "1994-06-01", "C_STEPR = 10"},
                    {5000, "11", "1994-06-01", "C_STEPR = 10"}};
    for (const auto& m : measured)
        conn().execute(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA) "
                                      "SELECT I_ZUVO, H_I_ZUVO, I_DEF, N + %1, %2, VAL, '%3' FROM IPI0.I_STEPR WHERE "
                                      "N < 1000 AND %4")
                           .arg(m.n)
                           .arg(QLatin1String(m.kind), QLatin1String(m.date), QLatin1String(m.which)));
    const struct {
        int n;
        const char* kind;
        const char* date;
        int from;
    } characterised[] = {{1000, "60", "1994-01-01", 10}, {2000, "999", "2024-02-10", 30}};
    for (const auto& c : characterised)
        conn().execute(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT "
                                      "I_ZUVO, H_I_ZUVO, I_DEF, N + %1, %2, '%3' FROM IPI0.I_QUAL WHERE N < 1000 AND "
                                      "C_QUAL = %4")
                           .arg(c.n)
                           .arg(QLatin1String(c.kind), QLatin1String(c.date))
                           .arg(c.from));
    // The rows change scores (so that the comparison below covers them).
    EXPECT_NE(scoresAt(QStringLiteral("2024-03-01")), before);
    // The demo has big bridges and tunnels divided into parts at the dates compared, so
    // that every way of assessing is compared.
    ASSERT_GT(dividedAt("I_BL", QStringLiteral("2024-03-01")), 0);
    ASSERT_GT(dividedAt("I_TONEL_PART", QStringLiteral("2024-03-01")), 0);

    struct Run {
        bool guide1991;
        QStringList dates;
    };
    for (const Run& run : {Run{true, {"2024-03-01", "2019-06-30", "1990-01-01"}}, Run{false, {"2024-03-01"}}}) {
        TAssessmentModule selection(*session, run.guide1991);
        TAssessmentModule single(*session, run.guide1991);
        // Loaded for the condition score and class alone.
        TAssessmentModule conditions(*session, run.guide1991);
        for (const QString& d : run.dates) {
            SCOPED_TRACE(d.toStdString() + (run.guide1991 ? " with KAT_1991" : " without KAT_1991"));
            const TDateTime date = isoDate(d);
            selection.LoadSelection(kUser, kSelection, date);
            conditions.LoadSelectionConditions(kUser, kSelection, date);
            int differ = 0, scored = 0, partsDiffer = 0, partsScored = 0, conditionsDiffer = 0;
            for (const Version& v : all)
                for (int method : {kAssessMethod1991, kAssessMethod2003}) {
                    const AssessmentResults a = selection.Assess(v.id, v.key, date, method);
                    const AssessmentResults b = single.Assess(v.id, v.key, date, method);
                    if (!(a == b) && ++differ <= 5)
                        ADD_FAILURE() << "structure " << v.id << ", method " << method << ": Ks " << a.Ks << " / "
                                      << b.Ks << ", Km " << a.Km << " / " << b.Km << ", def3 " << a.def3 << " / "
                                      << b.def3;
                    const TAssessmentModule::Condition c = conditions.AssessCondition(v.id, v.key, date, method);
                    if ((c.Ks != b.Ks || c.Qs != b.Qs) && ++conditionsDiffer <= 5)
                        ADD_FAILURE() << "structure " << v.id << ", method " << method << ": condition " << c.Ks << " ("
                                      << c.Qs << ") / " << b.Ks << " (" << b.Qs << ")";
                    if (b.Ks < 5.0 || b.def3 > 0)
                        ++scored;
                    // The big bridge's parts one by one, every score of each part.
                    const Variant pa = selection.AssessParts(v.id, v.key, date, method);
                    const Variant pb = single.AssessParts(v.id, v.key, date, method);
                    bool same = pa.lowBound() == pb.lowBound() && pa.highBound() == pb.highBound();
                    for (int i = pb.lowBound(); same && i <= pb.highBound(); ++i) {
                        const Variant x = pa.at(i), y = pb.at(i);
                        same = x.lowBound() == y.lowBound() && x.highBound() == y.highBound();
                        for (int k = y.lowBound(); same && k <= y.highBound(); ++k)
                            same = x.at(k).toDouble() == y.at(k).toDouble();
                        if (pb.highBound() > 1 && y.at(0).toDouble() < 5.0)
                            ++partsScored;
                    }
                    if (!same && ++partsDiffer <= 5)
                        ADD_FAILURE() << "structure " << v.id << ", method " << method << ": parts " << pa.highBound()
                                      << " / " << pb.highBound() << " differ";
                }
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(partsDiffer, 0);
            EXPECT_EQ(conditionsDiffer, 0);
            if (d != QLatin1String("1990-01-01")) {
                EXPECT_GT(scored, 0);  // defects were there to score
            }
            if (d == QLatin1String("2024-03-01")) {
                EXPECT_GT(partsScored, 0);  // and parts of divided bridges with them
            }
        }
        // Every assessment of the selection, whole or by parts, came from memory; the
        // single module read each version by itself.
        EXPECT_EQ(selection.assessedOneByOne(), 0u);
        EXPECT_EQ(selection.assessedFromSelection(), uint64_t(all.size() * 4 * size_t(run.dates.size())));
        EXPECT_EQ(single.assessedFromSelection(), 0u);
        EXPECT_EQ(conditions.assessedOneByOne(), 0u);
        EXPECT_EQ(conditions.assessedFromSelection(), uint64_t(all.size() * 2 * size_t(run.dates.size())));
        // A version loaded for its condition alone gives every score as read by itself.
        int wholeDiffer = 0;
        const TDateTime at = isoDate(run.dates.front());
        for (const Version& v : all)
            if (!(conditions.Assess(v.id, v.key, at, kAssessMethod2003) ==
                  single.Assess(v.id, v.key, at, kAssessMethod2003)) &&
                ++wholeDiffer <= 5)
                ADD_FAILURE() << "structure " << v.id << ": every score after the condition's load";
        EXPECT_EQ(wholeDiffer, 0);

        // Another date, or a version outside the selection, is read by itself.
        selection.Assess(all.front().id, all.front().key, isoDate(QStringLiteral("2024-03-02")), kAssessMethod2003);
        selection.Assess(999999, all.front().key, isoDate(run.dates.front()), kAssessMethod2003);
        EXPECT_EQ(selection.assessedOneByOne(), 2u);
        selection.ForgetSelection();
        selection.Assess(all.front().id, all.front().key, isoDate(run.dates.front()), kAssessMethod2003);
        EXPECT_EQ(selection.assessedOneByOne(), 3u);
        selection.AssessParts(all.front().id, all.front().key, isoDate(run.dates.front()), kAssessMethod2003);
        EXPECT_EQ(selection.assessedOneByOne(), 4u);
    }
}

// One defect's measurements, made for the case: only the marks of the latest date of
// each quantity up to the date grade it, the worst of that date's; a version listed
// twice in the selection scores as once. The score is the rule's: one defect of
// category 1 leaves 4.5, of category 2 3.5, of category 3 2.5 (method 2003).
TEST_P(AssessmentSelection, TheLatestMeasurementsOfEachQuantityUpToTheDateGrade)
{
    DemoDataOptions o;
    o.structures = 40;
    o.adminPassword = QStringLiteral("демо");
    GenerateDemoData(conn(), o);
    const QString date = QStringLiteral("2024-03-01");
    // A version current at the date with one open defect, not divided into parts.
    Query q(conn());
    q.setSql(QStringLiteral(
        "SELECT D.I_ZUVO, D.H_I_ZUVO, MIN(D.I_DEF) FROM IPI0.I_DEF D, IPI0.I_ZUVO Z WHERE Z.I_ZUVO = D.I_ZUVO AND "
        "Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DATE_ND <= :D AND Z.DATE_KD > :D AND D.D_OBNAR <= :D AND (D.D_REM IS NULL OR "
        "D.D_REM > :D) AND D.I_ZUVO NOT IN (SELECT I_ZUVO FROM IPI0.I_BL) AND D.I_ZUVO NOT IN (SELECT I_ZUVO FROM "
        "IPI0.I_TONEL_PART) GROUP BY D.I_ZUVO, D.H_I_ZUVO HAVING COUNT(*) = 1 ORDER BY D.I_ZUVO"));
    q.paramByName(QStringLiteral("D")).setAsDate(isoDate(date));
    q.open();
    ASSERT_FALSE(q.eof());
    const Version v{q.field(0).asInteger(), Variant::fromBytes(q.field(1).asBytes())};
    const int defect = q.field(2).asInteger();
    q.close();
    const QString where =
        QStringLiteral(" WHERE I_ZUVO = %1 AND I_DEF = %2 AND H_I_ZUVO = (SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE "
                       "I_ZUVO = %1 AND DATE_ND <= '%3' AND DATE_KD > '%3')")
            .arg(v.id)
            .arg(defect)
            .arg(date);
    // Kinds of two quantities: 41 and 43 of one, 42 of another.
    conn().execute(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, KAT, KAT_1991, B_OTS, D_OTS, G_OTS, R_OTS, C_DEF, DATE_ND, "
        "DATE_KD) VALUES (41, 'прогиб', 10, 3, 3, 0, 0, 0, 0, 205, '1990-01-01', '9999-12-31'), (43, 'прогиб', 10, 1, "
        "1, 0, 0, 0, 0, 205, '1990-01-01', '9999-12-31'), (42, 'трещина', 10, 2, 2, 0, 0, 0, 0, 205, '1990-01-01', "
        "'9999-12-31')"));
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> marks;  // kind, date
        double ks;
    } cases[] = {
        {"a newer mark of the quantity hides an older one", {{41, "2024-01-10"}, {43, "2024-02-10"}}, 4.5},
        {"a mark after the date does not count", {{43, "2024-02-10"}, {41, "2024-03-02"}}, 4.5},
        {"the latest of another quantity counts beside it", {{42, "2023-05-01"}, {43, "2024-02-10"}}, 3.5},
        {"the worst of the latest date", {{41, "2024-02-10"}, {43, "2024-02-10"}}, 2.5},
        {"a mark on the date counts", {{43, "2024-02-10"}, {41, "2024-03-01"}}, 2.5},
    };
    for (const auto& c : cases)
        for (int listed : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", listed " + std::to_string(listed));
            conn().execute(QStringLiteral("DELETE FROM IPI0.I_STEPR") + where);
            conn().execute(QStringLiteral("DELETE FROM IPI0.I_QUAL") + where);
            conn().execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = %1").arg(kUser));
            int n = 900;
            for (const auto& [kind, day] : c.marks)
                conn().execute(
                    (QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, "
                                    "DATA) SELECT I_ZUVO, H_I_ZUVO, I_DEF, %1, %2, 1, '%3' FROM IPI0.I_DEF") +
                     where)
                        .arg(n++)
                        .arg(kind)
                        .arg(QLatin1String(day)));
            for (int i = 0; i < listed; ++i)
                conn().execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                                              "SELECT %1, I_ZUVO, H_I_ZUVO, %2 FROM IPI0.I_ZUVO WHERE DATE_ND <= '%3' "
                                              "AND DATE_KD > '%3'")
                                   .arg(kUser)
                                   .arg(kSelection)
                                   .arg(date));
            TAssessmentModule m(*session, false);
            m.LoadSelection(kUser, kSelection, isoDate(date));
            EXPECT_DOUBLE_EQ(m.Assess(v.id, v.key, isoDate(date), kAssessMethod2003).Ks, c.ks);
            EXPECT_EQ(m.assessedOneByOne(), 0u);
        }
}

ZUVO_STRUCTURE_DB_TEST_P(AssessmentSelection);
