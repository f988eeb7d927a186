// The texts of the change log: table names, record keys, catalogue column lists.
#include "core/users/change_log_text.h"

#include <gtest/gtest.h>

TEST(ChangeLogText, TableNameAfterTheFirstFrom)
{
    const struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"select * from ipi0.i_def where i_zuvo = 5", "IPI0.I_DEF"},
        {"SELECT A FROM IPI0.I_ZUVO_BAL, IPI0.S_NAMES", "IPI0.I_ZUVO_BAL"},
        {"SELECT A FROM   SESSION.I_DEF_H12\r\nWHERE 1=1", "SESSION.I_DEF_H12"},
        {"UPDATE IPI0.I_ZUVO SET A = 1", ""},
        {"SELECT 1 FROM (SELECT 2 FROM X)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableNameFromSql(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

TEST(ChangeLogText, KeyValuesArePrefixedByTheirLength)
{
    const QString pk = PkValuesText({QStringLiteral("12"), QStringLiteral("AB")});
    EXPECT_EQ(pk, QString(QChar(2)) + "12" + QChar(2) + "AB");
    EXPECT_EQ(PkValuesText({QString(), QStringLiteral("Мост")}), QString(QChar(0)) + QChar(4) + QStringLiteral("Мост"));
    EXPECT_EQ(PkValuesText({QString(255, QLatin1Char('x'))}).at(0), QChar(255));
    EXPECT_THROW(PkValuesText({QString(256, QLatin1Char('x'))}), EChangeLogError);
}

TEST(ChangeLogText, CatalogueColumnListsInSlotsOfTwenty)
{
    // DB2 writes each name after a blank, padded to 20 characters.
    const QString fixed = QStringLiteral(" I_ZUVO              H_I_ZUVO            I_DEF               ");
    EXPECT_EQ(CatalogueColumnNames(fixed), (QStringList{"I_ZUVO", "H_I_ZUVO", "I_DEF"}));
    EXPECT_EQ(CatalogueColumnNames(QStringLiteral("I_ZUVO H_I_ZUVO")), (QStringList{"I_ZUVO", "H_I_ZUVO"}));
    EXPECT_TRUE(CatalogueColumnNames(QString()).isEmpty());
}

TEST(ChangeLogText, StampIsTheCurrentDatePlusTheTimeOfDay)
{
    // 45000 is a date; 0.75 of a day is 18:00. Eight significant digits.
    EXPECT_DOUBLE_EQ(ChangeStampValue(45000.0, 44990.75), 45000.75);
    EXPECT_DOUBLE_EQ(ChangeStampValue(45000.0, 44990.123456789), 45000.123);
}

TEST(ChangeLogText, ScoreMaterialFieldsAreExactUpperCaseNames)
{
    EXPECT_TRUE(IsScoreMaterialField("C_MAT_P"));
    EXPECT_TRUE(IsScoreMaterialField("C_MKOL"));
    EXPECT_FALSE(IsScoreMaterialField("c_mat_p"));
    EXPECT_FALSE(IsScoreMaterialField("C_MAT_X"));
}
