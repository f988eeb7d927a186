// The catalogue views (SYSCAT.TABLES, SYSCAT.COLUMNS, SYSCAT.REFERENCES) as several
// connections see them: each its own schema, its transaction's changes its own, the
// views' fields typed as DB2 declares them, and nothing written into them. On the
// embedded engine the connections of a process share one copy of the catalogue.
#include "dbtest.h"

#include <QStringList>

#include <thread>

namespace {

class CatalogViewsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_CAT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), SUM DECIMAL(9,2))");
        exec("CREATE TABLE IPI0.I_CAT_LINE (ID INTEGER NOT NULL REFERENCES IPI0.I_CAT (ID) ON DELETE CASCADE, "
             "N SMALLINT NOT NULL, PRIMARY KEY (ID, N))");
    }

    // The rows of a query, "a;b|c;d", on the connection.
    static QString rows(Connection& c, const QString& sql)
    {
        Query q(c);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString().trimmed());
            out << row.join(u';');
        }
        return out.join(u'|');
    }

    static QString tablesLike(Connection& c, const char* pattern)
    {
        return rows(c, QStringLiteral("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = 'IPI0' AND TABNAME LIKE "
                                      "'%1' ORDER BY TABNAME")
                           .arg(QLatin1String(pattern)));
    }
};

}  // namespace

TEST_P(CatalogViewsTest, ATransactionSeesItsOwnTablesAndTheOthersOnlyWhatIsCommitted)
{
    Connection other;
    other.open(db->params());
    EXPECT_EQ(tablesLike(conn, "I_CAT%"), "I_CAT|I_CAT_LINE");
    EXPECT_EQ(tablesLike(other, "I_CAT%"), "I_CAT|I_CAT_LINE");

    conn.beginTransaction();
    conn.execute(QStringLiteral("CREATE TABLE IPI0.I_MINE (ID INTEGER NOT NULL, NOTE VARCHAR(8))"));
    EXPECT_EQ(tablesLike(conn, "I_MINE"), "I_MINE");
    EXPECT_EQ(rows(conn, "SELECT COLNAME, TYPENAME, NULLS FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_MINE' ORDER BY COLNO"),
              "ID;INTEGER;N|NOTE;VARCHAR;Y");
    EXPECT_EQ(tablesLike(other, "I_MINE"), "");
    conn.rollback();
    EXPECT_EQ(tablesLike(conn, "I_MINE"), "");

    // Again, now with nobody reading between the rollback and the other connection's
    // change, which on the embedded engine comes at the schema version the rolled-back
    // one had: what both read is the committed change.
    conn.beginTransaction();
    conn.execute(QStringLiteral("CREATE TABLE IPI0.I_MINE (ID INTEGER NOT NULL)"));
    EXPECT_EQ(tablesLike(conn, "I_MINE"), "I_MINE");
    conn.rollback();
    other.execute(QStringLiteral("CREATE TABLE IPI0.I_THEIRS (CODE SMALLINT)"));
    EXPECT_EQ(tablesLike(other, "I_MINE"), "");
    EXPECT_EQ(tablesLike(other, "I_THEIRS"), "I_THEIRS");
    EXPECT_EQ(tablesLike(conn, "I_THEIRS"), "I_THEIRS");
    EXPECT_EQ(tablesLike(conn, "I_MINE"), "");
    EXPECT_EQ(rows(conn, "SELECT COLNAME, TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_THEIRS'"), "CODE;SMALLINT");

    // A committed drop: every connection reads the table gone, its columns too.
    conn.execute(QStringLiteral("DROP TABLE IPI0.I_THEIRS"));
    EXPECT_EQ(tablesLike(other, "I_THEIRS"), "");
    EXPECT_EQ(rows(other, "SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_THEIRS'"), "0");
}

TEST_P(CatalogViewsTest, LookupsByTableNameAnswerAsTheWholeViewDoes)
{
    // The same condition once on the name itself (which the embedded engine's views
    // look up directly) and once on an expression of it (read over the whole view).
    const struct {
        const char* byName;
        const char* whole;
        const char* expected;
    } cases[] = {
        {"SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_CAT' ORDER BY COLNO",
         "SELECT COLNAME FROM SYSCAT.COLUMNS WHERE RTRIM(TABNAME) = 'I_CAT' ORDER BY COLNO", "ID|NAME|SUM"},
        {"SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABNAME = 'i_cat'",
         "SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE RTRIM(TABNAME) = 'i_cat'", "0"},
        {"SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'I_NONE'",
         "SELECT COUNT(*) FROM SYSCAT.TABLES WHERE RTRIM(TABNAME) = 'I_NONE'", "0"},
        {"SELECT TABNAME, COLCOUNT FROM SYSCAT.TABLES WHERE TABNAME IN ('I_CAT_LINE', 'I_CAT') ORDER BY 1",
         "SELECT TABNAME, COLCOUNT FROM SYSCAT.TABLES WHERE RTRIM(TABNAME) IN ('I_CAT_LINE', 'I_CAT') ORDER BY 1",
         "I_CAT;3|I_CAT_LINE;2"},
        {"SELECT T.TABNAME, COUNT(*) FROM SYSCAT.TABLES T, SYSCAT.COLUMNS C WHERE T.TABSCHEMA = 'IPI0' AND "
         "C.TABSCHEMA = T.TABSCHEMA AND C.TABNAME = T.TABNAME AND T.TABNAME LIKE 'I_CAT%' GROUP BY T.TABNAME ORDER BY "
         "1",
         "SELECT T.TABNAME, COUNT(*) FROM SYSCAT.TABLES T, SYSCAT.COLUMNS C WHERE T.TABSCHEMA = 'IPI0' AND "
         "C.TABSCHEMA = T.TABSCHEMA AND RTRIM(C.TABNAME) = T.TABNAME AND T.TABNAME LIKE 'I_CAT%' GROUP BY T.TABNAME "
         "ORDER BY 1",
         "I_CAT;3|I_CAT_LINE;2"},
        {"SELECT REFTABNAME, FK_COLNAMES, DELETERULE FROM SYSCAT.REFERENCES WHERE TABNAME = 'I_CAT_LINE'",
         "SELECT REFTABNAME, FK_COLNAMES, DELETERULE FROM SYSCAT.REFERENCES WHERE RTRIM(TABNAME) = 'I_CAT_LINE'",
         "I_CAT;ID;C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows(conn, QString::fromUtf8(c.byName)), QString::fromUtf8(c.expected)) << c.byName;
        EXPECT_EQ(rows(conn, QString::fromUtf8(c.whole)), QString::fromUtf8(c.expected)) << c.whole;
    }
    // A bound name is looked up as a literal one is.
    Query q(conn);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABSCHEMA = :S AND TABNAME = :T"));
    q.paramByName(QStringLiteral("S")).setValue(Variant(QStringLiteral("IPI0")));
    q.paramByName(QStringLiteral("T")).setValue(Variant(QStringLiteral("I_CAT_LINE")));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST_P(CatalogViewsTest, FieldsAreTypedAsDb2DeclaresTheViewsAndTheViewsAreNotWritten)
{
    Query q(conn);
    q.setSql(QStringLiteral("SELECT TABSCHEMA, TABNAME, COLNAME, COLNO, TYPENAME, LENGTH, SCALE, NULLS, KEYSEQ "
                            "FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' AND TABNAME = 'I_CAT' ORDER BY COLNO"));
    q.open();
    const struct {
        const char* name;
        FieldType type;
    } fields[] = {{"TABSCHEMA", ftString}, {"TABNAME", ftString},  {"COLNAME", ftString},
                  {"COLNO", ftSmallint},   {"TYPENAME", ftString}, {"LENGTH", ftInteger},
                  {"SCALE", ftSmallint},   {"NULLS", ftFixedChar}, {"KEYSEQ", ftSmallint}};
    ASSERT_EQ(q.fieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(q.field(i).fieldName(), QString::fromUtf8(fields[i].name));
        EXPECT_EQ(q.field(i).dataType(), fields[i].type) << fields[i].name;
    }
    EXPECT_EQ(q.field(7).asString(), "N");
    EXPECT_EQ(q.field(8).asInteger(), 1);

    for (const char* sql : {"DELETE FROM SYSCAT.TABLES", "UPDATE SYSCAT.COLUMNS SET TYPENAME = 'X'",
                            "INSERT INTO SYSCAT.TABLES (TABSCHEMA, TABNAME, TYPE, COLCOUNT) VALUES ('A', 'B', 'T', 1)"})
        EXPECT_THROW(conn.execute(QString::fromUtf8(sql)), EDatabaseError) << sql;
    EXPECT_EQ(tablesLike(conn, "I_CAT%"), "I_CAT|I_CAT_LINE");
}

ZUVO_DB_TEST_P(CatalogViewsTest);

// Sessions that read the catalogue at the same moment after a change of the schema each
// get it whole and current.
TEST(CatalogViewsSqlite, ConnectionsReadingAtOnceAfterAChangeSeeTheSameCatalogue)
{
    TestDatabase db(DbEngine::SQLite);
    Connection maker;
    maker.open(db.params());
    maker.execute(QStringLiteral("CREATE TABLE IPI0.I_BASE (ID INTEGER)"));
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<Connection>> conns;
    for (int i = 0; i < kThreads; ++i) {
        conns.push_back(std::make_unique<Connection>());
        conns.back()->open(db.params());
    }
    for (int round = 0; round < 3; ++round) {
        maker.execute(QStringLiteral("CREATE TABLE IPI0.I_ROUND%1 (A INTEGER, B VARCHAR(4))").arg(round));
        std::vector<QString> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                try {
                    Query q(*conns[size_t(i)]);
                    q.setSql(QStringLiteral("SELECT COUNT(*), SUM(COLCOUNT) FROM SYSCAT.TABLES WHERE TABSCHEMA = "
                                            "'IPI0' AND (TABNAME = 'I_BASE' OR TABNAME LIKE 'I_ROUND%')"));
                    q.open();
                    seen[size_t(i)] = q.field(0).asString() + u';' + q.field(1).asString();
                } catch (const Exception& e) {
                    seen[size_t(i)] = e.message();
                }
            });
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i)
            EXPECT_EQ(seen[size_t(i)], QStringLiteral("%1;%2").arg(round + 2).arg(1 + 2 * (round + 1)));
    }
}
