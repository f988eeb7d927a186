/*
 * Checks the SQL text that lookup names turn into, without a database: the expected strings are
 * compared line by line, so a changed space or line break fails here. Most tests go through the
 * lookup helper, which fixes the date and supplies defaults for railway, scope and user, while the
 * dictionary test calls the dictionary functions directly. Two further tests cover the numbered
 * lists of structure ids and the words for grades and scores.
 */
#include "core/data/lookups.h"
#include "core/data/zuvo_buffer.h"

#include <gtest/gtest.h>

namespace {

// A TDateTime counts days from 30.12.1899; the whole number means midnight.
const TDateTime kDate = 45366;  // 15.03.2024

// The defaults stand for no railway condition, no structure scope and user 7. A refused name comes
// back as a one-element list, so first() and last() on the result stay valid and a test can
// compare against the marker.
QStringList lookup(const QString& name, const QString& railway = QStringLiteral("*"), const Variant& scope = Variant(),
                   int user = 7)
{
    QStringList sql;
    const bool ok = BuildLookupSql(name, sql, railway, kDate, QStringLiteral("dd.mm.yyyy"), user, scope);
    if (!ok) {
        // A refused name must leave the list empty, not half built.
        EXPECT_TRUE(sql.isEmpty());
    }
    return ok ? sql : QStringList{QStringLiteral("<unknown>")};
}

class LookupTest : public ::testing::Test { };

}  // namespace

TEST_F(LookupTest, DictionaryTable)
{
    // The size is pinned, so adding or removing a dictionary row means changing this number too.
    ASSERT_EQ(dictionaryTable().size(), 62u);
    QString sql;
    ASSERT_TRUE(FindDictionarySql(QStringLiteral("S_TYPVO"), sql));
    EXPECT_EQ(sql,
              QStringLiteral("Select distinct OBJECT_KOD AS C_TYPVO, OBJECT_NAME AS N_TYPVO From IC00.H_DIC_OBJECTS "
                             "Where CLASS_ID = 1452 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 2"));
    ASSERT_TRUE(FindDictionarySql(QStringLiteral("s_mat_pn"), sql));  // the search upper-cases
    EXPECT_TRUE(sql.contains(QStringLiteral("C_MAT_PN")) && sql.contains(QStringLiteral("CLASS_ID = 1420")));
    // Several dictionary names can share a class. Asked by class, 1420 answers with the columns of
    // its first row, C_MT_PS, and not with C_MAT_PN, which S_MAT_PN gives above.
    EXPECT_TRUE(BuildDictionarySql(1420).contains(QStringLiteral("AS C_MT_PS")));  // first row of the class
    // A class without a row in the table still gets a query, with the plain column names and no
    // aliases.
    EXPECT_EQ(BuildDictionarySql(14),
              QStringLiteral("Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS Where "
                             "CLASS_ID = 14 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 2"));
    // Negative classes compute their codes: here OBJECT_KOD 1 stays 1 and 2 becomes 0, while class
    // -2 shifts the code down by one.
    EXPECT_TRUE(BuildDictionarySql(-1).startsWith(QStringLiteral("Select distinct OBJECT_KOD*(-1) + 2 AS C_PCH")));
    EXPECT_TRUE(BuildDictionarySql(-2).startsWith(QStringLiteral("Select OBJECT_KOD - 1 AS C_RP")));
    // The aliases come from the table row, not from the name asked for: S_OGR gives C_VELOCE and
    // N_VELOCE.
    ASSERT_TRUE(FindDictionarySql(QStringLiteral("S_OGR"), sql));
    EXPECT_TRUE(sql.startsWith(QStringLiteral("Select distinct OBJECT_KOD AS C_VELOCE, OBJECT_NAME AS N_VELOCE From")));
    // A subquery is bracketed and drops the ORDER BY; the flag decides whether the date
    // conditions, and with them the :CURR_DATE parameters, are present.
    EXPECT_EQ(DictionarySubquery(33, true),
              QStringLiteral("(Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS "
                             "Where CLASS_ID = 33 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE)"));
    EXPECT_EQ(DictionarySubquery(33, false),
              QStringLiteral("(Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS Where CLASS_ID = 33)"));
    FindDictionaryByClass(QStringLiteral("1435"), sql);
    EXPECT_TRUE(sql.contains(QStringLiteral("C_R_PCH")));
    // sql still holds the text of class 1435, so the empty result shows that an unlisted class
    // clears it. BuildDictionarySql differs: it builds a plain query for such a class.
    FindDictionaryByClass(QStringLiteral("77"), sql);
    EXPECT_TRUE(sql.isEmpty());
}

TEST_F(LookupTest, StructurePartsWithScope)
{
    // A numeric scope takes the WHERE, and the dates follow with AND. The period is half open: a
    // row counts from DATE_ND up to, but not including, DATE_KD.
    EXPECT_EQ(lookup(QStringLiteral("S_DET"), QStringLiteral("*"), Variant(12345)),
              (QStringList{QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.C_DET, D.DET AS N_DET FROM IPI0.I_DETAILS D"),
                           QStringLiteral("WHERE D.I_ZUVO=12345"), QStringLiteral(" AND D.DATE_ND<='15.03.2024'"),
                           QStringLiteral(" AND D.DATE_KD>'15.03.2024'")}));
    // Without a scope the first date condition has to bring the WHERE itself.
    EXPECT_EQ(lookup(QStringLiteral("S_DET")).at(1), QStringLiteral(" WHERE D.DATE_ND<='15.03.2024'"));
    // A text scope is a table expression: it joins the FROM list as Z and is matched on I_ZUVO.
    EXPECT_EQ(lookup(QStringLiteral("N_OP"), QStringLiteral("*"), Variant(QStringLiteral("TEMPO.Z7"))).at(1),
              QStringLiteral(", TEMPO.Z7 Z WHERE OP.I_ZUVO=Z.I_ZUVO "));
    // PS_MP_AD: the kind condition before the dates of a scoped second half, after them otherwise.
    const QStringList scoped = lookup(QStringLiteral("PS_MP_AD"), QStringLiteral("*"), Variant(5));
    EXPECT_EQ(scoped.mid(5), (QStringList{QStringLiteral("WHERE PS.I_ZUVO=5"), QStringLiteral(" AND PS.C_TIP_MP=40"),
                                          QStringLiteral(" AND PS.DATE_ND<='15.03.2024'"),
                                          QStringLiteral(" AND PS.DATE_KD>'15.03.2024'")}));
    const QStringList free = lookup(QStringLiteral("PS_MP_AD"));
    EXPECT_EQ(free.mid(4),
              (QStringList{QStringLiteral(" WHERE PS.DATE_ND<='15.03.2024'"),
                           QStringLiteral(" AND PS.DATE_KD>'15.03.2024'"), QStringLiteral(" AND PS.C_TIP_MP=40")}));
    // Index 4 opens the second half of the union, and index 5 shows that this half carries the
    // scope condition of its own.
    const QStringList both = lookup(QStringLiteral("S_DET_B"), QStringLiteral("*"), Variant(9));
    ASSERT_EQ(both.size(), 8);
    EXPECT_TRUE(both[4].startsWith(QStringLiteral(" UNION SELECT MT.I_ZUVO, 10 AS C_DET, 'СООРУЖЕНИЕ' AS N_DET")));
    EXPECT_EQ(both[5], QStringLiteral("WHERE MT.I_ZUVO=9"));
}

TEST_F(LookupTest, RailwayLines)
{
    const QStringList pred = lookup(QStringLiteral("PRED"), QStringLiteral("12"));
    EXPECT_EQ(pred[2], QStringLiteral("AND PRED.DOR_KOD = 12"));
    const QStringList all = lookup(QStringLiteral("H_PRED"));
    EXPECT_EQ(all.size(), 6);
    EXPECT_EQ(all[1], QStringLiteral("WHERE (PRED.GR_ID=25 OR GR_ID=12)"));
    EXPECT_EQ(all[4], QStringLiteral("     PRED.VD_ID IN (802, 804, 12, 814)"));
    EXPECT_EQ(
        lookup(QStringLiteral("DOR"), QStringLiteral("3")),
        (QStringList{QStringLiteral("SELECT DOR_KOD, NAME FROM IC00.DOR "), QStringLiteral("WHERE DOR_KOD = 3")}));
    // The default "*" leaves the SELECT line alone, with no WHERE.
    EXPECT_EQ(lookup(QStringLiteral("DOR")).size(), 1);
    // A railway code that is no number adds no condition rather than text.
    EXPECT_EQ(lookup(QStringLiteral("DOR"), QStringLiteral("1 OR 1=1")).size(), 1);
    const QStringList up = lookup(QStringLiteral("UP"), QStringLiteral("12"));
    // Three grouped SELECTs are joined by two UNIONs, hence 2 here and 3 below.
    EXPECT_EQ(up.count(QStringLiteral("UNION")), 2);
    EXPECT_EQ(up.count(QStringLiteral("GROUP BY UP.UP_ID, UP.PRED_ID ")), 3);
    EXPECT_TRUE(up.contains(QStringLiteral("WHERE UP.DOR_KOD = 12")));
    EXPECT_EQ(lookup(QStringLiteral("STAN"), QStringLiteral("5")).last(), QStringLiteral("AND GS.DOR_KOD =5"));
    EXPECT_EQ(lookup(QStringLiteral("PUTST")).last(), QStringLiteral("ORDER BY 4, 2 "));
}

TEST_F(LookupTest, ClassifiersCataloguesAndUnknownNames)
{
    EXPECT_EQ(
        lookup(QStringLiteral("S_KONST")),
        (QStringList{QStringLiteral("SELECT C_KONST, N_KONST FROM IPI0.S_KONST"),
                     QStringLiteral(" WHERE DATE_ND<='15.03.2024'"), QStringLiteral(" AND DATE_KD>'15.03.2024'")}));
    EXPECT_EQ(lookup(QStringLiteral("S_TYPOCH")).last(), QStringLiteral(" AND DATE_KD>'15.03.2024' ORDER BY N_TYPOCH"));
    // Classifiers do not all have the plain code and name pair: this one adds I_TYPPRO, and the
    // next has no name column.
    EXPECT_EQ(lookup(QStringLiteral("S_TYPPRO")).first(),
              QStringLiteral("SELECT C_TYPPRO, N_TYPPRO, I_TYPPRO FROM IPI0.S_TYPPRO"));
    EXPECT_EQ(lookup(QStringLiteral("S_TYPPROOP")).first(),
              QStringLiteral("SELECT C_TYPPROOP, I_TYPPROOP FROM IPI0.S_TYPPROOP"));
    EXPECT_EQ(ipi0ClassifierNames().size(), 38);
    // The number after $ must be the user passed in, here the default 7. The works of user 0 are
    // included as well, and $8 is refused for user 7.
    EXPECT_TRUE(
        lookup(QStringLiteral("S_RWORK$7")).first().contains(QStringLiteral("(W.USER_ID = 7 OR W.USER_ID = 0)")));
    EXPECT_EQ(lookup(QStringLiteral("S_RWORK$8")), QStringList{QStringLiteral("<unknown>")});
    EXPECT_TRUE(lookup(QStringLiteral("S_STEPR_D")).first().contains(QStringLiteral("' и более, '")));
    EXPECT_TRUE(lookup(QStringLiteral("PUTIN")).first().contains(QStringLiteral("UNION ALL")));
    // S_DET is the structure-part table; lower-case names only reach the dictionary.
    EXPECT_TRUE(lookup(QStringLiteral("S_DET")).first().contains(QStringLiteral("IPI0.I_DETAILS")));
    EXPECT_TRUE(lookup(QStringLiteral("s_det")).first().contains(QStringLiteral("CLASS_ID = 1413")));
    // A name that reads as a number is taken as a dictionary class, negative ones included; a lone
    // minus sign is no number and stays unknown.
    EXPECT_TRUE(lookup(QStringLiteral("1999")).first().contains(QStringLiteral("CLASS_ID = 1999")));
    EXPECT_TRUE(lookup(QStringLiteral("-1")).first().contains(QStringLiteral("AS C_PCH")));
    EXPECT_EQ(lookup(QStringLiteral("I_ZUVO")), QStringList{QStringLiteral("<unknown>")});
    EXPECT_EQ(lookup(QStringLiteral("-")), QStringList{QStringLiteral("<unknown>")});
}

TEST(ZuvoBuffers, NumbersAndFreeing)
{
    ZuvoBufferList list;
    // Empty and null values give -1 and take no number, so the first real list below still gets 0.
    EXPECT_EQ(list.create(Variant()), -1);
    EXPECT_EQ(list.create(Variant::null()), -1);
    EXPECT_EQ(list.create(Variant::arrayOf({Variant(5), Variant(3), Variant(9)})), 0);
    ASSERT_NE(list.at(0), nullptr);
    // The ids are stored in ascending order, whatever order they came in.
    EXPECT_EQ(list.at(0)->ids, (std::vector<int32_t>{3, 5, 9}));
    // The size is in bytes: three ids of four bytes each.
    EXPECT_EQ(list.at(0)->size, 12);
    // The array bounds start at 1, and its elements are a string and a double, so both the lower
    // bound and the conversion to integers are exercised.
    Variant oneBased = Variant::createArray(varVariant, {{1, 2}});
    oneBased.set(1, Variant(QStringLiteral("7")));
    oneBased.set(2, Variant(1.0));
    EXPECT_EQ(list.create(oneBased), 1);
    EXPECT_EQ(list.at(1)->ids, (std::vector<int32_t>{1, 7}));
    EXPECT_THROW(list.create(Variant::arrayOf({Variant(QStringLiteral("мост"))})), EVariantError);
    EXPECT_EQ(list.count(), 2);  // nothing added by the failure

    list.free(0);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_NE(list.at(1), nullptr);  // keeps its number
    // Freeing a number twice, a negative one or one past the end does nothing.
    list.free(0);
    list.free(-1);
    list.free(5);
    list.free(1);
    EXPECT_EQ(list.count(), 0);
    // Once both lists are freed, numbering starts again from 0.
    EXPECT_EQ(list.create(Variant::arrayOf({Variant(1)})), 0);
}

TEST(ScoreWords, GradesAndScores)
{
    EXPECT_EQ(GradeWord(1), QStringLiteral("неуд."));
    EXPECT_EQ(GradeWord(2), QStringLiteral("неуд."));
    EXPECT_EQ(GradeWord(3), QStringLiteral("удовл."));
    EXPECT_EQ(GradeWord(4), QStringLiteral("хор."));
    EXPECT_EQ(GradeWord(5), QStringLiteral("отл."));
    // A grade outside the known ones gives an empty string.
    EXPECT_EQ(GradeWord(6), QString());
    // The table pins the side each boundary falls on: 4.5 belongs to the higher word, while 3.5
    // and 2.5 belong to the lower one. A score of 5.5 lies outside the top band and reads as
    // "хор.".
    const std::pair<double, const char*> scores[] = {{4.5, "отл."},  {5.0, "отл."},   {4.49, "хор."},
                                                     {3.51, "хор."}, {3.5, "удовл."}, {2.51, "удовл."},
                                                     {2.5, "неуд."}, {-1, "неуд."},   {5.5, "хор."}};
    for (const auto& [score, word] : scores)
        EXPECT_EQ(ScoreWord(score), QString::fromUtf8(word)) << score;
}
