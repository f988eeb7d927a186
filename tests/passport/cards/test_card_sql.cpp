// The notation of the card queries and the declarations of their field objects.
#include "passport/cards/card_fields.h"
#include "passport/cards/card_sql.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

// One case of the notation test. The texts are UTF-8 literals, some with Cyrillic letters, and are
// converted to QString when compared.
struct Expansion {
    const char* notation;
    const char* sql;
};

// Results are compared whole, so the blanks and the order of the conditions count as well.
TEST(CardSql, EachTokenStandsForItsText)
{
    // current(X) puts the alias before both dates and current() leaves it out; the start date is
    // included and the end date is not. In a dict token "A=B" becomes "B AS A", where B may be an
    // expression such as OBJECT_KOD - 1, and a bare name stays as it is. "excl. COR_TIP D" adds a
    // condition, "distinct" a keyword.
    const Expansion cases[] = {
        {"WHERE current(PS) AND X", "WHERE PS.DATE_ND<=:CURR_DATE AND PS.DATE_KD>:CURR_DATE AND X"},
        {"CLASS_ID = -1 AND current())", "CLASS_ID = -1 AND DATE_ND<=:CURR_DATE AND DATE_KD>:CURR_DATE)"},
        {"((current(MAT)) OR MAT.DATE_ND IS NULL)",
         "((MAT.DATE_ND<=:CURR_DATE AND MAT.DATE_KD>:CURR_DATE) OR MAT.DATE_ND IS NULL)"},
        {"WHERE struct(OP) AND", "WHERE OP.I_ZUVO = :I_ZUVO AND OP.H_I_ZUVO = :H_I_ZUVO AND"},
        {"LEFT OUTER JOIN [dict 1445: C_TIP_OP=OBJECT_KOD, N_TIP_OP=OBJECT_NAME] AS TIP ON",
         "LEFT OUTER JOIN (SELECT OBJECT_KOD AS C_TIP_OP, OBJECT_NAME AS N_TIP_OP FROM IC00.H_DIC_OBJECTS WHERE "
         "CLASS_ID = 1445 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE) AS TIP ON"},
        {"[dict 33 excl. COR_TIP D: OBJECT_ID, SPC_PUT_ID=OBJECT_KOD, NAME=OBJECT_NAME]",
         "(SELECT OBJECT_ID, OBJECT_KOD AS SPC_PUT_ID, OBJECT_NAME AS NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 33 "
         "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND COR_TIP <> 'D')"},
        {"[dict 1420 distinct: C_MAT=OBJECT_KOD, N_MAT=OBJECT_NAME]",
         "(SELECT DISTINCT OBJECT_KOD AS C_MAT, OBJECT_NAME AS N_MAT FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1420 AND "
         "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE)"},
        {"[dict 1452: C_RP=OBJECT_KOD - 1, N_RP=OBJECT_NAME]",
         "(SELECT OBJECT_KOD - 1 AS C_RP, OBJECT_NAME AS N_RP FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1452 AND "
         "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE)"},
        {"SELECT [name columns] FROM",
         "SELECT ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, DOR.NAME AS DOR_NAME, PRED.SNAME || ' ' || PRED.SNAME2 AS "
         "PRED_NAME FROM"},
        {"[card title] AS N_CARD", "('Карточка №' || ZUVO.N_ZUVO || '. ' || S_ZUVO.N_ZUVO) AS N_CARD"},
        {"[station name] AS UP_NAME",
         "COALESCE((SELECT S.NAME FROM IC00.H_STAN S WHERE S.STAN_ID=ZUVO.PCHM AND S.DATE_ND<=:CURR_DATE AND "
         "S.DATE_KD>:CURR_DATE AND S.COR_TIP <> 'D'), COALESCE((SELECT UPO.NAME FROM IPI0.UP_OTHER UPO WHERE "
         "UPO.DOR_KOD = ZUVO.DOR_KOD AND UPO.UP_ID = ZUVO.SPCSTANP_KOD), UP.NAME)) AS UP_NAME"},
        {"[unit joins]",
         "LEFT OUTER JOIN IC00.DOR DOR ON (ZUVO.DOR_KOD = DOR.DOR_KOD) LEFT OUTER JOIN IC01.PH_PRED PRED ON "
         "(ZUVO.PRED_ID = PRED.PRED_ID AND PRED.DATE_ND<=:CURR_DATE AND PRED.DATE_KD>:CURR_DATE) LEFT OUTER JOIN "
         "IC01.PH_PRED KTL ON (ZUVO.OLD_PK = KTL.PRED_ID AND KTL.DATE_ND<=:CURR_DATE AND KTL.DATE_KD>:CURR_DATE) LEFT "
         "OUTER JOIN IC00.H_UP UP ON (ZUVO.UP_ID = UP.UP_ID AND UP.COR_TIP <> 'D' AND UP.DATE_ND<=:CURR_DATE AND "
         "UP.DATE_KD>:CURR_DATE)"},
        // The SQL's own words are left alone.
        {"WHERE CURRENT_DATE > X.DATE_ND AND ZUVO.current(1)", "WHERE CURRENT_DATE > X.DATE_ND AND ZUVO.current(1)"},
    };
    for (const Expansion& c : cases)
        EXPECT_EQ(ExpandCardSql(QString::fromUtf8(c.notation)), QString::fromUtf8(c.sql)) << c.notation;
}

// The expansion is long, so the test checks its beginning, the filter, one default and its end.
TEST(CardSql, TrackNumbersTakeThePartType)
{
    const QString sql = ExpandCardSql(QStringLiteral("LEFT OUTER JOIN [track numbers c=30] AS PUT_INFO"));
    EXPECT_TRUE(sql.startsWith(QStringLiteral("LEFT OUTER JOIN (SELECT PI.I_ZUVO, PI.H_I_ZUVO, PI.N_DET, ")));
    // The number after "c=" goes into the filter on the part type: c=30 selects the rows of
    // supports.
    EXPECT_TRUE(sql.contains(QStringLiteral("AND PI.C_DET=30 AND PI.DATE_ND <= :CURR_DATE")));
    EXPECT_TRUE(sql.contains(QStringLiteral("COALESCE(B.OBJECT_NAME, 'главный') AS SPC")));
    // The text after the closing bracket is kept, so the caller's alias follows the subquery.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" ) AS PUT_INFO")));
}

// The four cases are an unknown name, a dict without a class number, a dict without columns and a
// bracket that is never closed. Each one throws, so a typing mistake does not reach the database
// as SQL.
TEST(CardSql, AnUnknownOrOpenTokenIsRefused)
{
    for (const char* text : {"SELECT [nothing] FROM X", "SELECT [dict : A=B]", "SELECT [dict 5: ]", "SELECT [card"})
        EXPECT_THROW(ExpandCardSql(QString::fromUtf8(text)), Exception) << text;
}

// Declarations are separated by ";". The second argument is the query's name, which is put before
// a field's name to form its object name.
TEST(CardFields, DeclarationsGiveNameTypeSizeAndObject)
{
    const auto f = ParseCardFields(QStringLiteral("N_DET integer; NOM string 7; QUANT string 12 calculated; "
                                                  "TYPE_PS string 254 (object QueryPSN_NESK); O_V small integer; "
                                                  "DT date; SPEC string; V_GB float calculated (object vgb)"),
                                   QStringLiteral("QueryPS"));
    // An ASSERT, because the lines below index up to f[7] and must not run on a shorter list.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0].object, QStringLiteral("QueryPSN_DET"));
    EXPECT_EQ(f[0].type, CardFieldType::Integer);
    // The number after "string" is the field's size.
    EXPECT_EQ(f[1].size, 7);
    EXPECT_TRUE(f[2].calculated);
    EXPECT_EQ(f[3].fieldName, QStringLiteral("TYPE_PS"));
    // "(object ...)" replaces the derived name QueryPSTYPE_PS; the field's own name stays TYPE_PS.
    EXPECT_EQ(f[3].object, QStringLiteral("QueryPSN_NESK"));
    // The type may be two words: "small integer" must not be read as a plain integer.
    EXPECT_EQ(f[4].type, CardFieldType::SmallInt);
    EXPECT_EQ(f[5].type, CardFieldType::Date);
    // A string declared without a size gets 20.
    EXPECT_EQ(f[6].size, 20);
    EXPECT_TRUE(f[7].calculated);
    EXPECT_EQ(f[7].object, QStringLiteral("vgb"));
    // "number" is not one of the types, and an unknown type is refused instead of getting a
    // default.
    EXPECT_THROW(ParseCardFields(QStringLiteral("N_DET number"), QStringLiteral("Q")), Exception);
    // An empty declaration is allowed and gives a query without field objects.
    EXPECT_TRUE(ParseCardFields(QString(), QStringLiteral("Q")).empty());
}

}  // namespace
