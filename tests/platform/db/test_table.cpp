// Tables with filters in the platform's filter syntax, and rows edited, appended
// and deleted through datasets and written back by key.
#include "dbtest.h"

#include "platform/db/storedproc.h"
#include "platform/db/table.h"

#include "support/pg_test_db.h"

// Runs tables, query results and stored procedures against a small fixed set of rows and checks
// the outcome both through the dataset and by reading the database again. SetUp builds the rows
// after the base fixture is ready, and the expected ids and counts of the TableTest cases rest on
// them, so a changed row means changed expectations. The edit tests go through edit or append,
// then setValue, then post or cancel; a separate query or scalar then shows what was really
// stored. The last test stands apart from the fixture: it opens its own PostgreSQL database and
// creates its functions there.
class TableTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal assertion in the base SetUp only returns from that function, so
        // control still comes back here. Without this check the statements below would run with no
        // usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_PUT_ZUVO (I_ZUVO INTEGER NOT NULL, N_PUT SMALLINT NOT NULL, NAME VARCHAR(40), "
             "KM DECIMAL(7,3), DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (I_ZUVO, N_PUT))");
        // The rows differ where the filters need it: upper and lower case first letters, one NULL
        // name, one NULL KM, and a single DATE_KD that is not 31.12.9999.
        exec("INSERT INTO IPI0.I_PUT_ZUVO VALUES "
             "(1, 1, 'Главный путь', 10.5, '01.01.2000', '31.12.9999'), "
             "(1, 2, 'главный второй', 11, '01.01.2000', '31.12.9999'), "
             "(2, 1, 'Станционный', NULL, '01.01.2001', '01.01.2010'), "
             "(3, 1, NULL, 250.125, '05.05.2005', '31.12.9999'), "
             "(4, 3, 'Подъездной (тупик)', 7, '01.01.1999', '31.12.9999')");
    }

    QList<int> ids(DataSet& ds)
    {
        QList<int> out;
        // Folds the two key columns into one number, so the row (4, 3) becomes 43. This stays
        // unambiguous only while N_PUT is below 10. The walk leaves the cursor at the end, so a
        // caller needing a current row must position it again.
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName("I_ZUVO").asInteger() * 10 + ds.fieldByName("N_PUT").asInteger();
        return out;
    }
};

TEST_P(TableTest, FilterExpressionsSelectRows)
{
    Table t(conn);
    t.setTableName("I_PUT_ZUVO");  // a bare name is a table of IPI0
    t.setIndexFieldNames("I_ZUVO;N_PUT");
    t.open();
    EXPECT_EQ(t.recordCount(), 5);
    // A trailing asterisk matches a prefix: 'Главный*' finds 11, ignoring case adds 12, and with
    // foNoPartialCompare the asterisk is an ordinary character and nothing matches. A comparison
    // with NULL selects no row, which is why NAME <> 'Станционный' leaves out 31 as well as 21. In
    // the case with OR, 21 comes from the first half, 12 from the second, and NOT drops 43.
    struct Case {
        const char* filter;
        QList<int> expected;
        FilterOptions options = 0;
    } cases[] = {
        {"I_ZUVO = 1", {11, 12}},
        {"I_ZUVO > 1 AND N_PUT = 1", {21, 31}},
        {"I_ZUVO = 2 OR (N_PUT >= 2 AND NOT I_ZUVO = 4)", {12, 21}},
        {"NAME IS NULL", {31}},
        {"NAME IS NOT NULL AND KM IS NULL", {21}},
        {"NAME = 'Главный*'", {11}},
        {"NAME = 'главный*'", {11, 12}, foCaseInsensitive},
        {"NAME = 'Главный*'", {}, foNoPartialCompare},
        {"NAME <> 'Станционный'", {11, 12, 43}},
        {"NAME LIKE '%(тупик)'", {43}},
        {"[KM] < 11.5", {11, 12, 43}},
        {"KM = 250.125", {31}},
        {"DATE_KD = '31.12.9999' AND DATE_ND < '01.01.2001'", {11, 12, 43}},
        {"DATE_ND = #05.05.2005#", {31}},
        {"N_PUT IN (2, 3)", {12, 43}},
        {"NAME = 'It''s'", {}},
        {"", {11, 12, 21, 31, 43}},
    };
    for (const Case& c : cases) {
        t.setFilterOptions(c.options);
        t.setFilter(QString::fromUtf8(c.filter));
        t.setFiltered(true);
        EXPECT_EQ(ids(t), c.expected) << c.filter;
        EXPECT_EQ(t.recordCount(), c.expected.size()) << c.filter;
        // Filtering goes off before the next round, so new options and a new text are never
        // applied half changed to a filtered table.
        t.setFiltered(false);
    }
    // Broken syntax is refused as soon as the text is set, even with filtering off. An unknown
    // field passes setFilter and is refused only when filtering is switched on.
    EXPECT_THROW(t.setFilter("I_ZUVO = "), EDatabaseError);
    EXPECT_THROW(t.setFilter("(I_ZUVO = 1"), EDatabaseError);
    t.setFilter("NO_FIELD = 1");
    EXPECT_THROW(t.setFiltered(true), EDatabaseError);
}

TEST_P(TableTest, FilteredWalkLocateAndEditStayInsideTheFilter)
{
    Table t(conn);
    t.setTableName("IPI0.I_PUT_ZUVO");
    t.setIndexFieldNames("I_ZUVO, N_PUT");
    t.setFilter("DATE_KD > '01.01.2020'");
    t.setFiltered(true);
    t.open();
    EXPECT_EQ(ids(t), (QList<int>{11, 12, 31, 43}));
    // Row (2, 1) exists but ends on 01.01.2010, before the filter's date, so locate must not find
    // it.
    EXPECT_FALSE(t.locate("I_ZUVO", 2));  // filtered out
    // The array gives the values in the order of the field list: I_ZUVO 3, N_PUT 1.
    ASSERT_TRUE(t.locate("I_ZUVO;N_PUT", Variant::arrayOf({3, 1})));
    // Record numbers start at 1 and count only rows that pass the filter: 11, 12, then 31.
    EXPECT_EQ(t.recNo(), 3);
    t.edit();
    t.fieldByName("NAME").setAsString(QString::fromUtf8("Новое имя"));
    t.post();
    EXPECT_EQ(scalar("SELECT NAME FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 3").toString(), QString::fromUtf8("Новое имя"));
}

TEST_P(TableTest, TableNamesMustBeIdentifiers)
{
    Table t(conn);
    // In turn: a second statement, an alias, a name of three parts, an empty name and a comment
    // mark. setTableName accepts them all; the refusal comes from open.
    for (const char* bad : {"I_PUT_ZUVO; DROP TABLE X", "IPI0.I_PUT_ZUVO T", "a.b.c", "", "I_PUT_ZUVO--"}) {
        t.setTableName(bad);
        EXPECT_THROW(t.open(), EDatabaseError) << bad;
    }
    t.setTableName("I_PUT_ZUVO");
    t.setIndexFieldNames("N_PUT; DROP TABLE X");
    EXPECT_THROW(t.open(), EDatabaseError);
    // All five rows are still there, so no part of the refused names ran as SQL.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO").toInt(), 5);
}

TEST_P(TableTest, RowsOfAQueryAreEditedAppendedAndDeletedByKey)
{
    // The ORDER BY matters: next() must reach N_PUT 2, and the later first() must land on N_PUT 1
    // for the delete.
    auto q =
        open("SELECT I_ZUVO, N_PUT, NAME, KM, DATE_ND, DATE_KD FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1 ORDER BY N_PUT");
    ASSERT_TRUE(q->canModify());
    EXPECT_EQ(q->updateTable(), "IPI0.I_PUT_ZUVO");
    EXPECT_TRUE(q->fieldByName("I_ZUVO").inKey());
    EXPECT_FALSE(q->fieldByName("NAME").inKey());
    // Edit the second row.
    q->next();
    q->edit();
    EXPECT_EQ(q->state(), DataSetState::Edit);
    q->fieldByName("NAME").setValue(QString::fromUtf8("Второй главный"));
    q->fieldByName("KM").setValue(12.25);
    // Until post, the old value remains the fetched 11 while the field itself already holds 12.25.
    EXPECT_EQ(q->fieldByName("KM").oldValue(), Variant(Currency::fromDouble(11)));
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->fieldByName("KM").asFloat(), 12.25);
    // Cancel drops the change.
    q->edit();
    q->fieldByName("NAME").setValue("dropped");
    q->cancel();
    EXPECT_EQ(q->fieldByName("NAME").asString(), QString::fromUtf8("Второй главный"));
    // Append a row; moving away posts it.
    q->append();
    q->fieldByName("I_ZUVO").setValue(1);
    q->fieldByName("N_PUT").setValue(5);
    q->fieldByName("NAME").setValue("new");
    // Both dates are NOT NULL and must be filled before the row can be posted. KM may be empty and
    // is left out, which the last check reads back as NULL.
    q->fieldByName("DATE_ND").setValue(Variant::fromDate(36526));
    q->fieldByName("DATE_KD").setValue(Variant::fromDate(2958465));
    // Leaving the appended row writes it without a call to post: two fetched rows and the new one
    // make 3.
    q->first();
    EXPECT_EQ(q->recordCount(), 3);
    // Delete the first row.
    q->deleteRecord();
    // The delete takes N_PUT 1 and the cursor settles on the following row, N_PUT 2.
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->fieldByName("N_PUT").asInteger(), 2);

    // A fresh query reads the stored rows, so the checks do not depend on what q holds in memory.
    auto check = open("SELECT N_PUT, NAME, KM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1 ORDER BY N_PUT");
    ASSERT_EQ(check->recordCount(), 2);
    EXPECT_EQ(check->fieldByName("NAME").asString(), QString::fromUtf8("Второй главный"));
    EXPECT_EQ(check->fieldByName("KM").asFloat(), 12.25);
    check->next();
    EXPECT_EQ(check->fieldByName("N_PUT").asInteger(), 5);
    EXPECT_TRUE(check->fieldByName("KM").isNull());
}

TEST_P(TableTest, EditsThatCannotBeWrittenBackAreRefused)
{
    // A join, an aggregate: read only.
    auto joined = open("SELECT P.I_ZUVO, P.NAME FROM IPI0.I_PUT_ZUVO P, IPI0.I_PUT_ZUVO Q WHERE P.I_ZUVO = Q.I_ZUVO");
    EXPECT_FALSE(joined->canModify());
    EXPECT_THROW(joined->edit(), EDatabaseError);
    auto grouped = open("SELECT I_ZUVO, COUNT(*) FROM IPI0.I_PUT_ZUVO GROUP BY I_ZUVO");
    EXPECT_THROW(grouped->edit(), EDatabaseError);
    // Setting a field outside edit mode.
    auto q = open("SELECT * FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1 ORDER BY N_PUT");
    EXPECT_THROW(q->fieldByName("NAME").setValue("x"), EDatabaseError);
    // A value of the wrong kind.
    q->edit();
    EXPECT_THROW(q->fieldByName("N_PUT").setValue("abc"), EDatabaseError);
    // 100000 is a number but does not fit a SMALLINT, whose largest value is 32767.
    EXPECT_THROW(q->fieldByName("N_PUT").setValue(100000), EDatabaseError);
    // A required field left empty.
    q->cancel();
    q->append();
    q->fieldByName("I_ZUVO").setValue(9);
    // N_PUT and both dates are still empty, and they are NOT NULL.
    EXPECT_THROW(q->post(), EDatabaseError);
    // The refused post leaves the appended row pending. Cancel drops it and must return to row (1,
    // 1), since the next step changes that row's key underneath the edit.
    q->cancel();
    // A row changed by someone else is not overwritten.
    q->edit();
    // With N_PUT now 7, the key (1, 1) that the dataset fetched no longer matches a row, so post
    // has nothing to update and must throw instead of passing silently.
    exec("UPDATE IPI0.I_PUT_ZUVO SET N_PUT = 7 WHERE I_ZUVO = 1 AND N_PUT = 1");
    q->fieldByName("NAME").setValue("mine");
    EXPECT_THROW(q->post(), EDatabaseError);
    EXPECT_EQ(scalar("SELECT NAME FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 1 AND N_PUT = 7").toString(),
              QString::fromUtf8("Главный путь"));
}

TEST_P(TableTest, SessionTablesAreEditableThroughTables)
{
    exec("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_ZUVO_BAL12 (I_ZUVO INTEGER NOT NULL PRIMARY KEY, BAL DOUBLE) "
         "ON COMMIT PRESERVE ROWS WITH REPLACE");
    exec("INSERT INTO SESSION.I_ZUVO_BAL12 VALUES (1, 0.5)");
    Table t(conn);
    t.setTableName("SESS.I_ZUVO_BAL12");
    t.open();
    // The short prefix SESS in the table name is resolved to SESSION, and updates go to that full
    // name.
    EXPECT_EQ(t.updateTable(), "SESSION.I_ZUVO_BAL12");
    t.edit();
    t.fieldByName("BAL").setValue(4.75);
    t.post();
    EXPECT_EQ(scalar("SELECT BAL FROM SESSION.I_ZUVO_BAL12").toDouble(), 4.75);
}

TEST_P(TableTest, StoredProceduresAreCalledByName)
{
    StoredProc::registerProcedure(
        "IPI0.CLOSE_TRACK", "UPDATE IPI0.I_PUT_ZUVO SET DATE_KD = :D WHERE I_ZUVO = :ID AND DATE_KD = '31.12.9999'");
    StoredProc p(conn);
    p.setProcName("IPI0.CLOSE_TRACK");
    // Parameters are matched by name, not position: ID is added first although :D comes first in
    // the statement.
    p.addParam("ID", ftInteger).setValue(1);
    p.addParam("D", ftDate).setValue(Variant::fromDate(40000));
    // The result is the number of rows changed: (1, 1) and (1, 2). Of the four rows that ended on
    // 31.12.9999, 31 and 43 remain, hence the 2 below.
    EXPECT_EQ(p.execProc(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE DATE_KD = '31.12.9999'").toInt(), 2);
    StoredProc missing(conn);
    missing.setProcName("IPI0.NO_SUCH_PROC");
    EXPECT_THROW(missing.execProc(), EDatabaseError);
    missing.setProcName("X; DROP TABLE IPI0.I_PUT_ZUVO");
    EXPECT_THROW(missing.execProc(), EDatabaseError);
}

ZUVO_DB_TEST_P(TableTest);

// On PostgreSQL a procedure is the database's own function, called by name.
TEST(StoredProcOnServer, CallsTheDatabaseFunction)
{
    ZUVO_REQUIRE_PG();
    TestDatabase db(DbEngine::PostgreSQL);
    ASSERT_TRUE(db.available());
    Connection c;
    c.open(db.params());
    // The table must exist before the functions, because PostgreSQL checks the body of an SQL
    // function when it is created.
    c.execute("CREATE TABLE IPI0.T (A INTEGER)");
    std::string error;
    ASSERT_TRUE(zuvo_test::pgExec(db.params().conninfo,
                                  "CREATE FUNCTION ipi0.add_rows(n integer) RETURNS integer LANGUAGE sql AS "
                                  "$$ INSERT INTO ipi0.t SELECT generate_series(1, n); SELECT n * 10 $$;"
                                  "CREATE FUNCTION ipi0.rows_above(m integer) RETURNS SETOF integer LANGUAGE sql AS "
                                  "$$ SELECT a FROM ipi0.t WHERE a > m ORDER BY a $$",
                                  &error))
        << error;
    StoredProc p(c);
    p.setProcName("IPI0.ADD_ROWS");
    p.addParam("N", ftInteger).setValue(4);
    // Inserts 1 to 4 into the table; the rows read below depend on this call having run first.
    p.execProc();
    StoredProc rows(c);
    rows.setProcName("IPI0.ROWS_ABOVE");
    rows.addParam("M", ftInteger).setValue(2);
    // A function returning a set is opened like a query. Of the values 1 to 4, those above 2 are 3
    // and 4, so there are two rows and the first is 3.
    rows.open();
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.field(0).asInteger(), 3);
}
