// Parameter parsing of query texts and the query's lines and parameters.
#include "platform/db/param.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include "dbtest.h"

TEST(SqlParams, ParsesNamesPerOccurrenceAndSkipsQuotedColons)
{
    // Occurrences are numbered one by one, so the repeated :CURR_DATE becomes ?1 and ?2 and its
    // name is listed twice. A colon inside single or double quotes or after -- stays as text, a
    // doubled colon becomes one plain colon, and a quoted name loses its quotes.
    struct Case {
        const char* sql;
        const char* parsed;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ?1 AND B = ?2", {"A", "b"}},
        {"WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE",
         "WHERE DATE_ND <= ?1 AND DATE_KD > ?2",
         {"CURR_DATE", "CURR_DATE"}},
        {"SELECT ':X', \"A:B\" FROM T WHERE C=:C", "SELECT ':X', \"A:B\" FROM T WHERE C=?1", {"C"}},
        {"SELECT 'it''s :no' || :YES FROM T", "SELECT 'it''s :no' || ?1 FROM T", {"YES"}},
        {"SELECT a::b, 'x' FROM T", "SELECT a:b, 'x' FROM T", {}},
        {"VALUES (:I_ZUVO,:H_I_ZUVO)", "VALUES (?1,?2)", {"I_ZUVO", "H_I_ZUVO"}},
        {"SELECT 1 -- :COMMENTED\nFROM T WHERE X=:Й1", "SELECT 1 -- :COMMENTED\nFROM T WHERE X=?1", {"Й1"}},
        {"WHERE X = :\"my param\"", "WHERE X = ?1", {"my param"}},
    };
    for (const Case& c : cases) {
        const ParsedSql p = parseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.parsed)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(SqlParams, SettingByNameSetsEveryOccurrenceAndByIndexOnlyOne)
{
    Connection conn;  // never opened: parsing needs no database
    Query q(conn);
    q.sql() << "SELECT * FROM IPI0.I_ZUVO"
            << "WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND I_ZUVO = :ID";
    ASSERT_EQ(q.paramCount(), 3);
    // The lookup ignores case and the value reaches both occurrences, indexes 0 and 1, whose type
    // becomes ftDateTime.
    q.paramByName("curr_date").setValue(Variant::fromDate(40000));
    EXPECT_EQ(q.param(0).value(), Variant::fromDate(40000));
    EXPECT_EQ(q.param(1).value(), Variant::fromDate(40000));
    EXPECT_EQ(q.param(0).dataType(), ftDateTime);
    // Setting through an index changes that occurrence alone, so two parameters of one name may
    // hold different values.
    q.param(1).setValue(Variant::fromDate(40001));
    EXPECT_EQ(q.param(0).value(), Variant::fromDate(40000));
    EXPECT_EQ(q.paramByName("ID").count(), 1);
    try {
        q.paramByName("MISSING");
        FAIL() << "no error for a missing parameter";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Параметр 'MISSING' не найден"));
    }
    // findParam answers a missing name with nullptr, where paramByName raises the error above.
    EXPECT_EQ(q.findParam("MISSING"), nullptr);
}

TEST(SqlParams, TextChangesReparseAndKeepValuesByName)
{
    Connection conn;
    Query q(conn);
    q.sql() << "SELECT * FROM T WHERE A = :A"
            << "AND B = :B";
    q.paramByName("A").setAsInteger(7);
    q.paramByName("B").setAsString("x");
    // Replacing a line by its index re-parses: B goes, C comes, A keeps its value.
    q.sql().set(1, "AND C = :C AND A2 = :A");
    ASSERT_EQ(q.paramCount(), 3);
    EXPECT_EQ(q.param(0).name(), "A");
    EXPECT_EQ(q.param(0).value(), Variant(7));
    EXPECT_EQ(q.param(1).name(), "C");
    EXPECT_TRUE(q.param(1).value().isEmpty());
    // This second :A is new in the changed text and takes 7 from the earlier parameter of the same
    // name.
    EXPECT_EQ(q.param(2).value(), Variant(7));
    // text() closes each line with CR LF, the last one included.
    EXPECT_EQ(q.sql().text(), "SELECT * FROM T WHERE A = :A\r\nAND C = :C AND A2 = :A\r\n");
    q.sql().clear();
    EXPECT_EQ(q.paramCount(), 0);
    // The closing line break ends the second line and does not start an empty third one.
    q.setSql("SELECT :X\nFROM T\r\n");
    EXPECT_EQ(q.sql().count(), 2);
    EXPECT_EQ(q.paramCount(), 1);
}
