// The engine adapter: DB2-dialect texts of the system run on both engines with the
// same results; and what the adapter makes of typical constructs.
#include "dbtest.h"

#include "platform/db/dbdate.h"
#include "platform/db/dialect.h"
#include "platform/datetime.h"

namespace {

// Canonical text of a result, independent of regional settings: rows by "|",
// columns by ";".
QString resultText(Query& q)
{
    // An empty result and a single row holding one empty text both come out as an empty string, so
    // a test that has to tell them apart needs a COUNT or a second column.
    QStringList rows;
    // The walk starts from first(), so a query whose cursor has already moved is still written out
    // whole.
    for (q.first(); !q.eof(); q.next()) {
        QStringList cols;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const Field& f = q.field(i);
            const Variant v = f.value();
            // Null is asked before the field type, so the conversions below get real values only,
            // and the word NULL keeps it apart from an empty text. A date at midnight is expected
            // without its time, as in "2000-01-01". Doubles are cut to 12 significant digits, so
            // 123.45 reads the same from both engines in spite of binary noise in the last places.
            if (v.isClear())
                cols << "NULL";
            else if (isDateFieldType(f.dataType()))
                cols << dbdate::toIsoDateTime(v.toDate());
            else if (isBinaryFieldType(f.dataType()))
                cols << QString::fromLatin1(v.toBytes().toHex().toUpper());
            else if (isFloatFieldType(f.dataType()))
                cols << QString::number(v.toDouble(), 'g', 12);
            else
                cols << v.toString();
        }
        // The separators are not escaped. Queries that append '|' to make trailing blanks visible
        // rely on it: CHAR('ab', 4) || '|' is expected as "ab  |".
        rows << cols.join(u';');
    }
    return rows.join(u'|');
}

// Runs the adapter on a bare text, with no connection and no database. One DB2 statement can
// become several steps, so the whole list is returned. A null f means that no table function is
// registered, which the table function test uses to reach the fallback of each engine.
std::vector<EngineStep> adapt(const QString& sql, DbEngine e, const std::vector<TableFunction>* f = nullptr)
{
    DialectContext ctx;
    ctx.engine = e;
    // The clock is fixed because CURRENT DATE and CURRENT TIMESTAMP are written into the adapted
    // text as literals; with the real time the expected texts could not be constants. The fixture
    // gives its connection the same moment.
    ctx.now = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
    ctx.tableFunctions = f;
    return adaptDb2Sql(sql, ctx);
}

// Joins the steps with " ; " so that a statement split in two, such as the DROP and CREATE made
// from a DECLARE ... WITH REPLACE, can be compared with one expected string. The order of the
// steps is checked along with their texts.
QString adaptedText(const QString& sql, DbEngine e)
{
    QStringList out;
    for (const EngineStep& s : adapt(sql, e))
        out << s.sql;
    return out.join(QStringLiteral(" ; "));
}

}  // namespace

// Compares the adapted texts character by character, blanks included: dropping OPTIMIZE FOR 1 ROW
// leaves "LIMIT 1 " with its trailing blank, and the expected text has it too. Quoted texts are
// kept unless the whole literal is a date or timestamp in DB2's form: '31.12.9999' becomes
// '9999-12-31', while 'SESS.I_ZUVO_BAL' and '2024-06-01-x' stay.
TEST(Dialect, RewritesTokensButNeverQuotedTexts)
{
    // Only the SQLite text gets NULLS LAST and NULLS FIRST, because PostgreSQL already sorts nulls
    // as the highest value, as DB2 does. For CHAR(13) FOR BIT DATA, PostgreSQL needs a step before
    // the table: bytea has no length, so a domain with 13 in its name stands for it. Its DO block
    // swallows duplicate_object, so a second table with the same length does not fail.
    struct Case {
        const char* db2;
        const char* sqlite;
        const char* pg;
    } cases[] = {
        {"SELECT * FROM T WHERE D > '31.12.9999' AND N = 'SESS.I_ZUVO_BAL'",
         "SELECT * FROM T WHERE D > '9999-12-31' AND N = 'SESS.I_ZUVO_BAL'",
         "SELECT * FROM T WHERE D > '9999-12-31' AND N = 'SESS.I_ZUVO_BAL'"},
        {"SELECT * FROM SESS.I_DEF_H12 S, SESSION.X", "SELECT * FROM SESSION.I_DEF_H12 S, SESSION.X",
         "SELECT * FROM pg_temp.I_DEF_H12 S, pg_temp.X"},
        {"SELECT A FROM T ORDER BY A, B DESC FETCH FIRST 1 ROW ONLY OPTIMIZE FOR 1 ROW",
         "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST LIMIT 1 ",
         "SELECT A FROM T ORDER BY A, B DESC LIMIT 1 "},
        {"SELECT VALUE(A, 0), UCASE(N), INT(X), CHAR(D, EUR) FROM T",
         "SELECT COALESCE(A, 0), db2_upper(N), db2_int(X), db2_char(D, 'EUR') FROM T",
         "SELECT COALESCE(A, 0), db2_upper(N), db2_int(X), db2_char(D, 'EUR') FROM T"},
        {"SELECT CAST(COLNAME AS VARCHAR(18)) AS COLNAME FROM SYSCAT.REFERENCES",
         "SELECT db2_varchar(COLNAME, 18) AS COLNAME FROM SYSCAT.\"REFERENCES\"",
         "SELECT db2_varchar(COLNAME, 18) AS COLNAME FROM SYSCAT.\"references\""},
        {"SELECT CURRENT DATE, CURRENT_TIMESTAMP FROM T", "SELECT '2024-03-05', '2024-03-05 10:20:30' FROM T",
         "SELECT DATE '2024-03-05', TIMESTAMP '2024-03-05 10:20:30' FROM T"},
        {"UPDATE IPI0.I_USERS SET \"PASSWORD\"='x' WHERE ID = ?1",
         "UPDATE IPI0.I_USERS SET \"PASSWORD\"='x' WHERE ID = ?1",
         "UPDATE IPI0.I_USERS SET \"password\"='x' WHERE ID = $1"},
        {"CREATE TABLE TEMPO.IL_JULY (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
         "P BLOB(1M), D DATE DEFAULT CURRENT DATE)",
         "CREATE TABLE TEMPO.IL_JULY (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR_FOR_BIT_DATA(13) NOT NULL, "
         "P BLOB, D DATE DEFAULT CURRENT_DATE)",
         "DO $zuvo$ BEGIN CREATE DOMAIN public.db2_char_bit_13 AS bytea; EXCEPTION WHEN duplicate_object THEN NULL; "
         "END $zuvo$ ; CREATE TABLE TEMPO.IL_JULY (I_ZUVO INTEGER NOT NULL, H_I_ZUVO public.db2_char_bit_13 NOT NULL, "
         "P BYTEA, D DATE DEFAULT CURRENT_DATE)"},
        {"INSERT INTO IPI0.I_EVENTS VALUES (1, 1, -4242, '2024-06-01-10.11.12.345', null, '2024-06-01-x')",
         "INSERT INTO IPI0.I_EVENTS VALUES (1, 1, -4242, '2024-06-01 10:11:12.345', null, '2024-06-01-x')",
         "INSERT INTO IPI0.I_EVENTS VALUES (1, 1, -4242, '2024-06-01 10:11:12.345', null, '2024-06-01-x')"},
        {"SELECT CAST(DOR_KOD AS CHAR(2)) || ' ' || NAME FROM IC00.DOR",
         "SELECT db2_char(DOR_KOD, 2) || ' ' || NAME FROM IC00.DOR",
         "SELECT db2_char(DOR_KOD, 2) || ' ' || NAME FROM IC00.DOR"},
        {"DECLARE GLOBAL TEMPORARY TABLE I_INSPECTED (I_INSPECTION INTEGER, INSP_DATE DATE) "
         "ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE ",
         "DROP TABLE IF EXISTS SESSION.I_INSPECTED ; CREATE TABLE SESSION.I_INSPECTED (I_INSPECTION INTEGER, INSP_DATE "
         "DATE)",
         "DROP TABLE IF EXISTS pg_temp.I_INSPECTED ; CREATE TEMP TABLE I_INSPECTED (I_INSPECTION INTEGER, INSP_DATE "
         "DATE) "
         "ON COMMIT PRESERVE ROWS"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run shows
        // every construct that changed; the DB2 text is printed to tell which.
        EXPECT_EQ(adaptedText(QString::fromUtf8(c.db2), DbEngine::SQLite), QString::fromUtf8(c.sqlite)) << c.db2;
        EXPECT_EQ(adaptedText(QString::fromUtf8(c.db2), DbEngine::PostgreSQL), QString::fromUtf8(c.pg)) << c.db2;
    }
}

// A statement cut off before its name is refused with the adapter's own message,
// on both engines, instead of walking a range that ends before it starts.
TEST(Dialect, StatementsCutBeforeTheirNameAreRefused)
{
    // Each text stops where a name must follow: after the keyword, after the schema and its dot,
    // with blanks around that dot, after LIKE and after ON. The last one has a complete table name
    // and lacks only the one to copy from.
    const char* texts[] = {
        "CREATE TABLE",
        "CREATE TABLE IPI0.",
        "create table ipi0 . ",
        "CREATE TABLE T LIKE",
        "CREATE INDEX",
        "CREATE UNIQUE INDEX IX1 ON",
        "DECLARE GLOBAL TEMPORARY TABLE",
        "DECLARE GLOBAL TEMPORARY TABLE SESSION.T LIKE",
    };
    for (const char* text : texts) {
        for (DbEngine e : {DbEngine::SQLite, DbEngine::PostgreSQL}) {
            // The failure line is reached only when adapt() returns normally. Another type of
            // exception is not caught here and leaves the test as an error, so the adapter has to
            // refuse with EDatabaseError itself. Only the start of the message is compared, which
            // leaves the rest of it free to change.
            try {
                adapt(QString::fromUtf8(text), e);
                ADD_FAILURE() << text << " was adapted";
            } catch (const EDatabaseError& err) {
                EXPECT_TRUE(err.message().startsWith(QStringLiteral("Неполный текст запроса"))) << text;
            }
        }
    }
}

// A literal is converted only when the whole of it is a valid date. Anything looser would alter
// ordinary data: 'ПЧ-12.05.2020' contains a date but is a name and has to reach the engine as
// written.
TEST(Dialect, DateLiteralsOnlyWhenTheyAreDates)
{
    // The calendar is checked, not just the shape: 31.02.2024 and 2024-02-30 stay as they are, and
    // so does hour 25. A year of one digit, as in 1.2.3, is not accepted. In the timestamp form
    // missing seconds become 00, so 10.11 gives 10:11:00, and the fraction may have up to six
    // digits; with seven the literal is left alone.
    struct Case {
        const char* content;
        const char* iso;  // "" when the literal stays as written
    } cases[] = {
        {"1.1.1900", "1900-01-01"},
        {"31.12.9999", "9999-12-31"},
        {"05.03.2024 10:20:30", "2024-03-05 10:20:30"},
        {"31.02.2024", ""},
        {"1.2.3", ""},
        {"ПЧ-12.05.2020", ""},
        // DB2's timestamp form, as the event rows write it.
        {"2024-06-01-10.11.12.345", "2024-06-01 10:11:12.345"},
        {"2024-06-01-10.11.12.123456", "2024-06-01 10:11:12.123456"},
        {"2024-06-01-10.11.12", "2024-06-01 10:11:12"},
        {"2024-06-01-10.11", "2024-06-01 10:11:00"},
        {"2024-02-30-10.11.12", ""},
        {"2024-06-01-25.11.12", ""},
        {"2024-06-01-10.11.12.1234567", ""},
        {"2024-06-01", ""},  // already ISO
        {"2024-06-01-A", ""},
    };
    // QString compares a null and an empty string as equal, so either of them meets the "" of the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(isoDateFromDb2Literal(QString::fromUtf8(c.content)), QString::fromUtf8(c.iso)) << c.content;
}

TEST(Dialect, TableFunctionsAreExpandedWithTheirArguments)
{
    // A registered function is a name, its parameter names in call order, and a body that refers
    // to them as :D and :U. Arguments are matched by position: the first replaces :D, the second
    // :U.
    const std::vector<TableFunction> funcs = {
        {"IPI0.F_DEFS", {"D", "U"}, "SELECT I_ZUVO, KAT FROM IPI0.I_DEF WHERE D_VP <= :D AND KAT >= :U"}};
    // The body takes the place of TABLE(...) as a subselect and the alias X stays, so X.I_ZUVO
    // still resolves. The arguments are adapted as well: date('01.01.2020') arrives as
    // db2_date('2020-01-01'). Each is put in parentheses, which keeps an argument such as A + 1
    // whole beside the operators of the body.
    const auto steps =
        adapt("SELECT X.I_ZUVO FROM TABLE(IPI0.F_DEFS(date('01.01.2020'), 2)) AS X", DbEngine::SQLite, &funcs);
    // ASSERT_EQ, not EXPECT_EQ: the next check reads steps[0], which must not happen on an empty
    // list.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].sql, "SELECT X.I_ZUVO FROM (SELECT I_ZUVO, KAT FROM IPI0.I_DEF WHERE D_VP <= "
                            "(db2_date('2020-01-01')) AND KAT >= (2)) AS X");
    // Without a registered body: the engine's own set-returning call, or a clear error.
    EXPECT_EQ(adapt("SELECT * FROM TABLE(IPI0.F_X(1)) AS X", DbEngine::PostgreSQL)[0].sql,
              "SELECT * FROM IPI0.F_X(1) AS X");
    // SQLite gets no call to fall back on, so the adapter refuses before the statement reaches the
    // engine.
    EXPECT_THROW(adapt("SELECT * FROM TABLE(IPI0.F_X(1)) AS X", DbEngine::SQLite), EDatabaseError);
}

// -- the same texts on both engines ------------------------------------------------

class DialectOnEngines : public DbTest {
protected:
    // Builds the same small register for each test, written in DB2's dialect, so every test also
    // depends on the adapter handling these CREATE and INSERT statements. Tests rely on the exact
    // rows; a changed value here shifts expected results in several of them.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp() ends only that function, not this one.
        // Without the check the statements below would run on a connection that may not have been
        // opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock is set before any statement runs, so CURRENT DATE is 2024-03-05 everywhere and
        // expected values can be written as constants.
        conn.setClock([] { return EncodeDateTime(2024, 3, 5, 10, 20, 30, 0); });
        // The key is the pair I_ZUVO and H_I_ZUVO, so one I_ZUVO can have several versions, each
        // with its own DATE_ND and DATE_KD. Joins that should not mix versions have to compare
        // both columns.
        exec("CREATE TABLE IPI0.I_ZUVO (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
             "N_ZUVO VARCHAR(100), DOR_KOD SMALLINT, L DECIMAL(8,2), DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, "
             "PRIMARY KEY (I_ZUVO, H_I_ZUVO))");
        // The compound foreign key serves two tests: the catalogue test expects it in
        // SYSCAT.REFERENCES with two columns and delete rule C, and the change log test relies on
        // its cascade.
        exec("CREATE TABLE IPI0.I_DEF (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
             "I_DEF INTEGER NOT NULL, KAT SMALLINT, D_VP DATE, PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF), "
             "FOREIGN KEY (I_ZUVO, H_I_ZUVO) REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE)");
        exec("CREATE TABLE IPI0.S_NAMES (TABLE_ID INTEGER NOT NULL, TABLE_NAME VARCHAR(64), FIELD_NAME VARCHAR(64))");
        exec("CREATE TABLE IPI0.S_STEPR (C_STEPR SMALLINT NOT NULL PRIMARY KEY, N_STEPR VARCHAR(50), KAT_1991 "
             "SMALLINT)");
        exec("CREATE TABLE IC01.PH_PRED (PRED_ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), DATE_ND DATE, "
             "DATE_KD DATE)");
        // The live and the old version of 8801001 meet at 01.01.2000: it is DATE_ND of one and
        // DATE_KD of the other. Asking DATE_ND <= day AND DATE_KD > day therefore finds exactly
        // one of them, on the boundary too.
        exec("INSERT INTO IPI0.I_ZUVO VALUES (8801001, X'00000000000000000000000001', 'Мост через р. Исеть', 88, "
             "123.45, '01.01.2000', '31.12.9999')");
        // L is the whole number 120 on purpose of the decimal tests that pick this row: text made
        // from it shows whether the scale was kept, as "120.00", or lost, as "120".
        exec("INSERT INTO IPI0.I_ZUVO VALUES (8801001, X'00000000000000000000000000', 'Мост (старый)', 88, 120, "
             "'01.01.1990', '01.01.2000')");
        // This row has a null L and no rows in I_DEF, so it feeds the tests of null decimals, null
        // ordering and a LEFT JOIN that counts zero.
        exec("INSERT INTO IPI0.I_ZUVO VALUES (8801002, X'000000000000000000000000FF', 'Труба', 88, NULL, "
             "'15.06.2005', '31.12.9999')");
        // The three rows all belong to the live version. KAT runs 3, null, 1, so neither insertion
        // order nor key order can pass for a correct ORDER BY KAT; the second row also has a null
        // D_VP.
        exec("INSERT INTO IPI0.I_DEF VALUES (8801001, X'00000000000000000000000001', 1, 3, '10.10.2010')");
        exec("INSERT INTO IPI0.I_DEF VALUES (8801001, X'00000000000000000000000001', 2, NULL, NULL)");
        exec("INSERT INTO IPI0.I_DEF VALUES (8801001, X'00000000000000000000000001', 3, 1, '01.02.2003')");
        exec("INSERT INTO IPI0.S_NAMES VALUES (1, 'I_ZUVO', 'DATE_ND'), (2, 'I_DEF', 'KAT'), "
             "(15, 'SESS.I_ZUVO_BAL', 'I_ZUVO')");
        exec("INSERT INTO IPI0.S_STEPR VALUES (10, 'Удовлетворительное', 2)");
        exec("INSERT INTO IC01.PH_PRED VALUES (1, 'Свердловская дистанция ПЧ-12 пути', '01.01.1990', '31.12.9999')");
    }

    // Turns an exception into a test failure that shows the SQL, and returns an empty text so that
    // a loop over cases can continue. A case expecting "" cannot pass by accident on an error,
    // because the failure is already recorded. Rows are read inside the try, so errors raised
    // while fetching are covered as well.
    QString run(const QString& sql)
    {
        try {
            auto q = open(sql);
            return resultText(*q);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString() << "\nSQL: " << sql.toStdString();
            return {};
        }
    }
};

TEST_P(DialectOnEngines, CatalogueViewsAnswerTheSameRows)
{
    // The answers have DB2's shapes on both engines: COLNO counts from 0, KEYSEQ from 1 and is
    // null outside the key, a DATE has length 4. In FK_COLNAMES and PK_COLNAMES each name follows
    // a blank and is padded to a fixed width, so the spaces in the expected text matter. Delete
    // rule C comes from ON DELETE CASCADE; update rule A is what a key without an ON UPDATE clause
    // gets.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE COLNAME = 'KAT_1991' AND TABNAME = 'S_STEPR'", "1"},
        {"SELECT DISTINCT S.TABLE_ID FROM SYSCAT.COLUMNS C, IPI0.S_NAMES S WHERE C.COLNAME='DATE_ND' "
         "AND C.TABNAME = S.TABLE_NAME",
         "1"},
        {"SELECT COLNO, CAST(COLNAME AS VARCHAR(18)) AS COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' AND "
         "TABNAME = 'I_ZUVO' AND NULLS = 'N' ORDER BY 1",
         "0;I_ZUVO|1;H_I_ZUVO|5;DATE_ND|6;DATE_KD"},
        {"SELECT COLNAME, TYPENAME, LENGTH, SCALE, NULLS, KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' "
         "AND TABNAME='I_ZUVO' ORDER BY COLNO",
         "I_ZUVO;INTEGER;4;0;N;1|H_I_ZUVO;CHARACTER;13;0;N;2|N_ZUVO;VARCHAR;100;0;Y;NULL|DOR_KOD;SMALLINT;2;0;Y;NULL|"
         "L;DECIMAL;8;2;Y;NULL|DATE_ND;DATE;4;0;N;NULL|DATE_KD;DATE;4;0;N;NULL"},
        {"SELECT REF.TABSCHEMA, REF.TABNAME, REF.FK_COLNAMES, REF.PK_COLNAMES, REF.COLCOUNT, REF.DELETERULE, "
         "REF.UPDATERULE FROM SYSCAT.REFERENCES REF WHERE REF.REFTABSCHEMA = 'IPI0' AND REF.REFTABNAME = 'I_ZUVO' "
         "AND REF.DELETERULE LIKE '%' AND REF.PK_COLNAMES LIKE '%H_I_ZUVO%'",
         "IPI0;I_DEF; I_ZUVO              H_I_ZUVO           ; I_ZUVO              H_I_ZUVO           ;2;C;A"},
        {"SELECT CAST(RTRIM(TABSCHEMA) || '.' || TABNAME AS VARCHAR(64)) AS TABNAME, TYPE FROM SYSCAT.TABLES "
         "WHERE TABSCHEMA IN ('IPI0', 'IC01') ORDER BY 1",
         "IC01.PH_PRED;T|IPI0.I_DEF;T|IPI0.I_ZUVO;T|IPI0.S_NAMES;T|IPI0.S_STEPR;T"},
        {"SELECT 1, TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_DEF' AND COLNAME = 'KAT' UNION ALL "
         "SELECT 2, TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'I_ZUVO' AND COLNAME = 'L' ORDER BY 1",
         "1;SMALLINT|2;DECIMAL"},
        {"SELECT DISTINCT COLNAME, KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'IPI0' AND TABNAME = 'I_DEF' "
         "AND KEYSEQ IS NOT NULL ORDER BY KEYSEQ",
         "I_ZUVO;1|H_I_ZUVO;2|I_DEF;3"},
        {"SELECT IBMREQD FROM SYSIBM.SYSDUMMY1", "Y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;

    // A table made later is seen by the next catalogue read.
    exec("CREATE TABLE TEMPO.IL_JULY (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
         "PRIMARY KEY (I_ZUVO, H_I_ZUVO))");
    EXPECT_EQ(run("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABNAME = 'IL_JULY' AND TABSCHEMA = 'TEMPO'"), "IL_JULY");
    // Removal has to show as well: a catalogue remembered from the previous read would still list
    // the table.
    exec("DROP TABLE TEMPO.IL_JULY");
    EXPECT_EQ(run("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABNAME = 'IL_JULY' AND TABSCHEMA = 'TEMPO'"), "");
}

TEST_P(DialectOnEngines, FunctionsAndLiteralsGiveTheSameValues)
{
    // Several results differ from what an engine might do by itself. INT(7.9) is 7 and
    // DECIMAL(12.349, 5, 2) is 12.34, both cut, while ROUND(2.5, 0) is 3. INT of a date is
    // 20000101. DIGITS drops the sign and pads to ten digits. LENGTH and POSSTR count characters,
    // not bytes: the Cyrillic name has 19. In the last case the literal must become '2024-06-01
    // 09:00:00'; compared as raw text its '-' would sort above the blank and give "later".
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"YEAR(DATE_ND), MONTH(DATE_ND), DAY(DATE_ND)", "2000;1;1"},
        {"DAYS(DATE_KD) - DAYS(DATE_ND), DAYS(DATE('01.01.0001'))", "2921939;1"},
        {"INT('12'), INTEGER(7.9), SMALLINT(5), BIGINT('5000000000'), INT(DATE_ND)", "12;7;5;5000000000;20000101"},
        {"DECIMAL(12.349, 5, 2), DOUBLE('1.5'), DECIMAL(L, 8, 0)", "12.34;1.5;123"},
        {"CHAR(DATE('01.02.2003'), EUR), CHAR(DATE_ND), VARCHAR('abcd', 2), CHAR('ab', 4) || '|'",
         "01.02.2003;2000-01-01;ab;ab  |"},
        {"DIGITS(42), DIGITS(-7)", "0000000042;0000000007"},
        {"UCASE(N_ZUVO), LCASE('АБВ abc'), UPPER('ёж'), LOWER('ЁЖ')", "МОСТ ЧЕРЕЗ Р. ИСЕТЬ;абв abc;ЁЖ;ёж"},
        {"SUBSTR('ABCDEF', 2, 3), SUBSTR(N_ZUVO, 6), LENGTH(N_ZUVO), LENGTH('')", "BCD;через р. Исеть;19;0"},
        {"POSSTR(N_ZUVO, 'р.'), LOCATE('C', 'ABCABC', 4), LOCATE('Z', 'ABC'), LOCATE('B', 'ABC')", "12;6;0;2"},
        {"LTRIM('  a '), RTRIM(' a  ') || '|', REPLACE('aXbX', 'X', 'y')", "a ; a|;ayby"},
        {"VALUE(NULL, 5), COALESCE(CAST(NULL AS INTEGER), L, 0), VALUE(DOR_KOD, 0)", "5;123.45;88"},
        {"TIMESTAMP_FORMAT('2020-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS')", "2020-01-02 03:04:05"},
        {"HEX(H_I_ZUVO), HEX('A'), HEX(255)", "00000000000000000000000001;41;000000FF"},
        {"CURRENT DATE, CURRENT TIMESTAMP, CURRENT_DATE", "2024-03-05;2024-03-05 10:20:30;2024-03-05"},
        {"CAST('15.06.2005' AS DATE), DATE('2005-06-15'), TIMESTAMP('2005-06-15', '10:00:00')",
         "2005-06-15;2005-06-15;2005-06-15 10:00:00"},
        {"ROUND(2.5, 0), ROUND(123.456, 2), MOD(17, 5), TRUNCATE(-2.75, 1)", "3;123.46;2;-2.7"},
        {"CASE WHEN DATE_KD = '31.12.9999' THEN 'live' ELSE 'old' END", "live"},
        {"I_ZUVO || '-' || DOR_KOD, CONCAT('a', 'b')", "8801001-88;ab"},
        {"CAST(0.0 AS NUMERIC(7, 3)), CAST(L AS DECIMAL(9, 0)), CAST(DOR_KOD AS CHAR(4)) || '|', CAST(L AS VARCHAR(3))",
         "0;123;88  |;123"},
        {"CAST('2024-06-01-10.11.12.345' AS TIMESTAMP), TIMESTAMP('2024-06-01-10.11.12'), "
         "CASE WHEN '2024-06-01-09.00.00' > TIMESTAMP('2024-06-01', '10:00:00') THEN 'later' ELSE 'earlier' END",
         "2024-06-01 10:11:12.345;2024-06-01 10:11:12;earlier"},
    };
    for (const Case& c : cases) {
        // The date condition leaves out the old version, which ends on 01.01.2000, so exactly one
        // row remains and the expected text needs no ordering.
        const QString sql =
            QStringLiteral("SELECT %1 FROM IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD > '01.01.2020'")
                .arg(QString::fromUtf8(c.expr));
        EXPECT_EQ(run(sql), QString::fromUtf8(c.expected)) << c.expr;
    }
}

TEST_P(DialectOnEngines, QueriesOfTheSystemRunUnchanged)
{
    // The LEFT JOIN counts D.I_DEF, not rows, so the null row made for 8801002 gives 0 instead of
    // 1. COALESCE of a null D_VP with '31.12.1900' explains the 1900 among the years. MAX(I_ZUVO)
    // + 1 over values above 88 * 100000 = 8800000 takes 8801002 to 8801003.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        // Versioned rows at a date, with the date as a literal.
        {"SELECT I_ZUVO, N_ZUVO FROM IPI0.I_ZUVO I WHERE I.DATE_ND <= '01.06.1995' AND I.DATE_KD > '01.06.1995'",
         "8801001;Мост (старый)"},
        {"SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO I WHERE I_ZUVO IN (8801001) AND I.DATE_KD = '31.12.9999' "
         "FETCH FIRST 1 ROW ONLY OPTIMIZE FOR 1 ROW",
         "8801001;00000000000000000000000001"},
        // Nulls sort as the highest value, as in DB2.
        {"SELECT I_DEF, KAT FROM IPI0.I_DEF ORDER BY KAT", "3;1|1;3|2;NULL"},
        {"SELECT I_DEF, KAT FROM IPI0.I_DEF ORDER BY KAT DESC, I_DEF", "2;NULL|1;3|3;1"},
        {"SELECT L FROM IPI0.I_ZUVO ORDER BY 1", "120|123.45|NULL"},
        {"SELECT I.I_ZUVO, COUNT(D.I_DEF) FROM IPI0.I_ZUVO I LEFT JOIN IPI0.I_DEF D ON D.I_ZUVO = I.I_ZUVO AND "
         "D.H_I_ZUVO = I.H_I_ZUVO WHERE I.DATE_KD > CURRENT DATE GROUP BY I.I_ZUVO ORDER BY 1",
         "8801001;3|8801002;0"},
        {"SELECT D.I_DEF FROM IPI0.I_DEF D, IPI0.I_ZUVO I WHERE I.I_ZUVO = D.I_ZUVO AND I.H_I_ZUVO = D.H_I_ZUVO "
         "AND D.D_VP > COALESCE(I.DATE_ND, DATE('01.01.1900')) ORDER BY 1",
         "1|3"},
        {"SELECT YEAR(COALESCE(D.D_VP, '31.12.1900')) FROM IPI0.I_DEF D ORDER BY 1", "1900|2003|2010"},
        {"SELECT SUBSTR(PRED.NAME, POSSTR(PRED.NAME, 'ПЧ-')+3, 2) AS N_PCH FROM IC01.PH_PRED PRED", "12"},
        {"SELECT CAST(FIELD_NAME AS VARCHAR(18)) AS COLNAME FROM IPI0.S_NAMES WHERE TABLE_NAME='SESS.I_ZUVO_BAL' "
         "AND FIELD_NAME IN ('I_ZUVO', 'H_I_ZUVO', 'DATE_ND', 'DATE_KD')",
         "I_ZUVO"},
        {"SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 AND TABLE_NAME = 'SESS.I_ZUVO_BAL'", "1"},
        {"SELECT MAX(I_ZUVO) + 1 FROM IPI0.I_ZUVO WHERE I_ZUVO > 88 * 100000", "8801003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

TEST_P(DialectOnEngines, SessionTablesAreDeclaredReplacedAndRead)
{
    // The defect history table of user 12, shaped like a selection.
    exec("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_DEF_H12 AS (SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, D.KAT, "
         "D.D_VP FROM IPI0.I_DEF D, IPI0.I_ZUVO I WHERE I.I_ZUVO = D.I_ZUVO) DEFINITION ONLY ON COMMIT PRESERVE ROWS "
         "NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
    // DEFINITION ONLY takes the columns of the select and none of its rows, so the table starts
    // empty although the select would find some.
    EXPECT_EQ(run("SELECT COUNT(*) FROM SESSION.I_DEF_H12"), "0");
    // KAT > 0 is not true for a null, so defect 2 is left out and only 1 and 3 are read back
    // below. The table is written as SESSION and then read as SESS; both prefixes must lead to the
    // same one.
    exec("INSERT INTO SESSION.I_DEF_H12 SELECT I_ZUVO, H_I_ZUVO, I_DEF, KAT, D_VP FROM IPI0.I_DEF WHERE KAT > 0");
    EXPECT_EQ(run("SELECT I_DEF, HEX(H_I_ZUVO), D_VP FROM SESS.I_DEF_H12 ORDER BY I_DEF"),
              "1;00000000000000000000000001;2010-10-10|3;00000000000000000000000001;2003-02-01");
    auto q = open("SELECT * FROM SESSION.I_DEF_H12");
    // The types have to survive the way through the select: a date stays a date instead of text,
    // and the bit column keeps its width of 13.
    EXPECT_EQ(q->fieldByName("D_VP").dataType(), ftDate);
    EXPECT_EQ(q->fieldByName("H_I_ZUVO").dataType(), ftBytes);
    EXPECT_EQ(q->fieldByName("H_I_ZUVO").size(), 13);
    // WITH REPLACE declares it again, empty.
    exec("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H12 (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, "
         "KS_1991 NUMERIC(6, 3), REASONS_ALL VARCHAR(3200)) ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE");
    exec("INSERT INTO SESSION.I_DEF_H12 (I_ZUVO, H_I_ZUVO, KS_1991) VALUES (1, X'01', 1.25)");
    // The single row proves two things: the earlier rows are gone, and the new column list has
    // replaced the old one, which had no KS_1991.
    EXPECT_EQ(run("SELECT I_ZUVO, KS_1991 FROM SESSION.I_DEF_H12"), "1;1.25");
    // Without WITH REPLACE a second declaration is refused.
    EXPECT_THROW(conn.execute("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H12 (A INTEGER) ON COMMIT PRESERVE ROWS"),
                 EDatabaseError);
    // Session tables belong to their connection and are not in the catalogue.
    EXPECT_EQ(run("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = 'I_DEF_H12'"), "0");
    // Opened with the same parameters, so it reaches the same database; the refusal comes from the
    // session table being private to conn.
    Connection other;
    other.open(db->params());
    EXPECT_THROW(other.execute("SELECT * FROM SESSION.I_DEF_H12"), EDatabaseError);
}

TEST_P(DialectOnEngines, SessionTableWithoutPreserveRowsEmptiesAtCommit)
{
    // No ON COMMIT clause is given, and DB2's default is then to delete the rows at commit.
    exec("DECLARE GLOBAL TEMPORARY TABLE SESSION.TMP (A INTEGER) NOT LOGGED");
    // The explicit transaction keeps the insert uncommitted while the first count reads it. After
    // the commit the second count still succeeds, so only the rows go and the table stays
    // declared.
    conn.beginTransaction();
    exec("INSERT INTO SESSION.TMP VALUES (1)");
    EXPECT_EQ(run("SELECT COUNT(*) FROM SESSION.TMP"), "1");
    conn.commit();
    EXPECT_EQ(run("SELECT COUNT(*) FROM SESSION.TMP"), "0");
}

TEST_P(DialectOnEngines, RegisteredTableFunctionsRunOnBothEngines)
{
    // Registration belongs to this connection, and the statements below can use the function from
    // here on. With K = 2 only defect 1 qualifies: defect 3 has KAT 1, and the null KAT and D_VP
    // of defect 2 fail both conditions.
    conn.registerTableFunction(
        {"IPI0.F_DEFS", {"D", "K"}, "SELECT I_ZUVO, I_DEF, KAT FROM IPI0.I_DEF WHERE D_VP <= :D AND KAT >= :K"});
    EXPECT_EQ(run("SELECT X.I_DEF FROM TABLE(IPI0.F_DEFS(date('01.01.2020'), 2)) AS X ORDER BY 1"), "1");
    Query q(conn);
    // The arguments are parameters of the outer query and carry the same names as the function
    // could use inside, so they have to pass through the expansion and still be found by
    // paramByName(). With K = 1 defects 1 and 3 both count, which makes 2.
    q.setSql("SELECT COUNT(*) FROM TABLE(IPI0.F_DEFS(:D, :K)) AS X");
    q.paramByName("D").setAsDate(EncodeDate(2020, 1, 1));
    q.paramByName("K").setAsInteger(1);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST_P(DialectOnEngines, LabelledDurationsCountAsDb2Does)
{
    // Durations apply from left to right: 2000-01-01 less a month is 1999-12-01, less a day
    // 1999-11-30. SQLite's own month arithmetic would carry 31.01.2024 plus a month over into
    // March; the expected day is the last of February. A count may be a column or an expression:
    // (88 - 86) MONTHS reaches 2000-03-01, and 88 DAYS reaches 2000-03-29.
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        // A month or year without the day gives its last day; the year is never touched by a month.
        {"DATE('31.01.2024') + 1 MONTH, DATE('31.01.2023') + 1 MONTHS", "2024-02-29;2023-02-28"},
        {"DATE('29.02.2024') + 1 YEAR, DATE('29.02.2024') - 4 YEARS", "2025-02-28;2020-02-29"},
        {"DATE_ND + 2 MONTHS, DATE_ND - 1 MONTH - 1 DAY, DATE_ND + 12 MONTHS", "2000-03-01;1999-11-30;2001-01-01"},
        {"DATE_ND + 40 DAYS, DATE_ND - 1 DAY, YEAR(DATE_ND + 1 YEAR)", "2000-02-10;1999-12-31;2001"},
        {"CURRENT DATE + 1 MONTH, CURRENT_DATE - 5 DAYS", "2024-04-05;2024-02-29"},
        {"TIMESTAMP('2024-01-31', '10:00:00') + 1 MONTH + 3 HOURS", "2024-02-29 13:00:00"},
        {"CURRENT TIMESTAMP - 30 MINUTES + 15 SECONDS", "2024-03-05 09:50:45"},
        {"DATE_ND + (DOR_KOD - 86) MONTHS, DATE_ND + DOR_KOD DAYS", "2000-03-01;2000-03-29"},
    };
    for (const Case& c : cases) {
        const QString sql =
            QStringLiteral("SELECT %1 FROM IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD > '01.01.2020'")
                .arg(QString::fromUtf8(c.expr));
        EXPECT_EQ(run(sql), QString::fromUtf8(c.expected)) << c.expr;
    }
    // In a condition, with a parameter date.
    Query q(conn);
    // The name :D stands twice and is set once. Of the three rows only the one from 2000-01-01
    // fits: 1990 plus five years is 1995, too early, and 2005-06-15 lies after the date given.
    q.setSql("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DATE_ND + 5 YEARS > :D AND DATE_ND <= :D");
    q.paramByName("D").setAsDate(EncodeDate(2004, 6, 1));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_P(DialectOnEngines, CharOfADateIsItsIsoText)
{
    // Does not go through run(), because resultText() would write a date and the text of that date
    // alike and hide the difference checked here.
    auto q = open("SELECT CHAR(DATE_ND) AS C, VARCHAR(DATE_KD) AS V, CAST(DATE_ND AS CHAR(10)) AS K, DATE_ND FROM "
                  "IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD > '01.01.2020'");
    for (const char* name : {"C", "V", "K"}) {
        const Field& f = q->fieldByName(QString::fromLatin1(name));
        // The value and the type of the field are checked apart, since a field could carry a
        // string and still be announced as a date.
        EXPECT_TRUE(f.value().isString()) << name << ": " << f.value().debugText().toStdString();
        EXPECT_FALSE(isDateFieldType(f.dataType())) << name;
    }
    EXPECT_EQ(q->fieldByName("C").asString(), "2000-01-01");
    EXPECT_EQ(q->fieldByName("V").asString(), "9999-12-31");
    EXPECT_EQ(q->fieldByName("K").asString(), "2000-01-01");
    // The bare column of the same statement must remain a date, which shows that the conversions
    // do not spread to their neighbours.
    EXPECT_TRUE(isDateFieldType(q->fieldByName("DATE_ND").dataType()));
}

TEST_P(DialectOnEngines, DecimalColumnsMadeTextKeepTheirScale)
{
    // A plain SELECT of L prints 120, because resultText() formats it as a number; only a
    // conversion inside the SQL has to write 120.00. Padding follows the scale: "120.00" has six
    // characters, so CHAR(8) adds two blanks, and 88.00 in CHAR(6) gets one. The column is tried
    // with and without its alias, since its scale must be found either way.
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"CHAR(L), VARCHAR(L), CHAR(I.L)", "120.00;120.00;120.00"},
        {"CAST(L AS CHAR(8)) || '|', CAST(I.L AS VARCHAR(10))", "120.00  |;120.00"},
        {"L || ' м', 'длина ' || I.L || ' м'", "120.00 м;длина 120.00 м"},
        {"CAST(DECIMAL(DOR_KOD, 5, 2) AS CHAR(6)) || '|', CHAR(DECIMAL(L, 6, 1))", "88.00 |;120.0"},
        // Integers and texts are left as they are.
        {"CHAR(DOR_KOD), I_ZUVO || '', CHAR(N_ZUVO)", "88;8801001;Мост (старый)"},
    };
    for (const Case& c : cases) {
        // This condition picks the old version, whose L is the whole number 120.
        const QString sql = QStringLiteral("SELECT %1 FROM IPI0.I_ZUVO I WHERE I_ZUVO = 8801001 AND DATE_KD = "
                                           "'01.01.2000'")
                                .arg(QString::fromUtf8(c.expr));
        EXPECT_EQ(run(sql), QString::fromUtf8(c.expected)) << c.expr;
    }
}

// DECIMAL truncates to its scale and refuses a value whose whole part has more digits
// than the precision leaves, for a column's value as for a literal; null stays null.
TEST_P(DialectOnEngines, DecimalTruncatesAndRefusesWhatItsPrecisionCannotHold)
{
    // L is 123.45, so one decimal place tells cutting from rounding: 123.4 against 123.5. Likewise
    // -0.999 without decimals is 0, not -1, and without a minus sign.
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"DECIMAL(L, 5, 1), DECIMAL(-L, 5, 2), DECIMAL(L, 3, 0)", "123.4;-123.45;123"},
        {"DECIMAL(DOUBLE(L), 6, 1), DECIMAL('99.99', 4, 2), DECIMAL(-0.999, 1, 0)", "123.4;99.99;0"},
    };
    const QString where = QStringLiteral(" FROM IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD > '01.01.2020'");
    for (const Case& c : cases)
        EXPECT_EQ(run(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr) + where), QString::fromUtf8(c.expected))
            << c.expr;
    EXPECT_EQ(run(QStringLiteral("SELECT DECIMAL(L, 8, 2), DECIMAL(CAST(NULL AS DECIMAL(5, 2)), 3, 1) FROM "
                                 "IPI0.I_ZUVO WHERE I_ZUVO = 8801002")),
              QStringLiteral("NULL;NULL"));
    // The precision less the scale gives the whole digits allowed. DECIMAL(L, 4, 2) leaves 4 - 2 =
    // 2, but 123.45 needs three; the other cases break the same limit with no scale, a negative
    // value and a literal.
    for (const char* expr : {"DECIMAL(L, 4, 2)", "DECIMAL(L, 2, 0)", "DECIMAL(-L, 5, 3)", "DECIMAL(100, 2, 0)"}) {
        try {
            // The rows are read inside the try as well, so an error that comes only while fetching
            // counts as the refusal.
            auto q = open(QStringLiteral("SELECT ") + QString::fromUtf8(expr) + where);
            ADD_FAILURE() << expr << " gave " << resultText(*q).toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Значение вне допустимого диапазона")))
                << expr << ": " << e.message().toStdString();
        }
    }
}

// SUM adds the register's decimals exactly on both engines, whatever the order of the
// rows: a hundred lengths of 0.1 m are 10 m (9.99999999999998 as doubles), a price of
// 1520.75 for 10.1 units costs 15359.575 (15359.574999999999 as doubles). Integers keep
// summing to an integer; a window's sum takes values out exactly as well.
TEST_P(DialectOnEngines, SumsOfDecimalsAreTheExactDecimalSums)
{
    exec("CREATE TABLE IPI0.T_AMOUNTS (K INTEGER NOT NULL PRIMARY KEY, LEN DECIMAL(12, 3), PRICE DECIMAL(12, 2), "
         "VOL DECIMAL(12, 3), N INTEGER)");
    // The number k fills both places of %1, the key and N, so N sums to 100 * 101 / 2 = 5050 over
    // these rows.
    for (int k = 1; k <= 100; ++k)
        exec(QStringLiteral("INSERT INTO IPI0.T_AMOUNTS VALUES (%1, 0.1, 1520.75, 10.1, %1)").arg(k));
    // The last row mixes in nulls, which the sums skip, and a large VOL. For K > 90 that is 10 *
    // 10.1 + 123456789.123 = 123456890.123, where small amounts must not be lost beside the big
    // one.
    exec("INSERT INTO IPI0.T_AMOUNTS VALUES (101, NULL, 0.01, 123456789.123, NULL)");
    struct Case {
        const char* expr;
        const char* where;
        double expected;
    } cases[] = {
        {"SUM(LEN)", "1 = 1", 10.0},
        {"SUM(-LEN)", "1 = 1", -10.0},
        {"SUM(LEN * 3)", "1 = 1", 30.0},
        {"SUM(PRICE * VOL)", "K = 1", 15359.575},
        {"SUM(PRICE * VOL) + 0", "K <= 3", 46078.725},
        {"SUM(DISTINCT LEN)", "1 = 1", 0.1},
        {"SUM(LEN)", "K <= 3", 0.3},
        {"SUM(VOL)", "K > 90", 123456890.123},
        {"SUM(PRICE)", "K > 99", 1520.76},
    };
    for (const Case& c : cases) {
        auto q = open(QStringLiteral("SELECT %1 AS S FROM IPI0.T_AMOUNTS WHERE %2")
                          .arg(QString::fromUtf8(c.expr), QString::fromUtf8(c.where)));
        // EXPECT_EQ is deliberate: EXPECT_DOUBLE_EQ tolerates a few units in the last place and
        // would accept 0.30000000000000004 for three times 0.1.
        EXPECT_EQ(q->field(0).value().toDouble(), c.expected) << c.expr << " WHERE " << c.where;
    }
    // No row has K above 200, and a sum over nothing is null, not zero, for integers and decimals
    // alike.
    auto ints = open(QStringLiteral("SELECT SUM(N), SUM(LEN) FROM IPI0.T_AMOUNTS WHERE K > 200"));
    EXPECT_EQ(resultText(*ints), QStringLiteral("NULL;NULL"));
    ints = open(QStringLiteral("SELECT SUM(N) FROM IPI0.T_AMOUNTS"));
    EXPECT_EQ(ints->field(0).value().toString(), QStringLiteral("5050"));
    // The text 5050 would look the same from a double, so the type is checked separately.
    EXPECT_FALSE(isFloatFieldType(ints->field(0).dataType()));
    // Three tenths in a window of three rows, as it moves down the table.
    auto window = open(QStringLiteral("SELECT K, SUM(LEN) OVER (ORDER BY K ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) "
                                      "AS S FROM IPI0.T_AMOUNTS WHERE K <= 100 ORDER BY K"));
    // The frame holds one row, then two, then three, hence 0.1, 0.2 and 0.3. From the fourth row
    // on a value leaves as another enters, and any residue of the subtraction would show in the
    // exact comparison.
    for (window->first(); !window->eof(); window->next()) {
        const int k = window->field(0).value().toInt();
        EXPECT_EQ(window->field(1).value().toDouble(), k == 1 ? 0.1 : k == 2 ? 0.2 : 0.3) << "row " << k;
    }
}

TEST_P(DialectOnEngines, FunctionsRunInTheServersParallelWorkers)
{
    if (!pg())
        GTEST_SKIP() << "the server's parallel workers";
    // Every statement whose plan allows it runs in a parallel worker (PostgreSQL 15's
    // setting; 16 calls it debug_parallel_query). The functions' arguments are columns,
    // so that they are called as the statement runs, not folded ahead by the planner.
    exec("SET force_parallel_mode = on");
    const QString where = QStringLiteral(" FROM IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD > '01.01.2020'");
    struct Case {
        const char* expr;
        const char* expected;
    };
    // Functions a worker may call: the statement's plan hands it to one.
    const Case inWorker[] = {
        {"DECIMAL(L, 5, 1), DECIMAL(DOUBLE(L), 6, 1), INT(L), BIGINT(L), SMALLINT(DOR_KOD), DIGITS(L)",
         "123.4;123.4;123;123;88;0000000123"},
        {"VARCHAR(L), CHAR(DATE_ND), CHAR(DATE_ND, EUR), UCASE(N_ZUVO), LEFT(N_ZUVO, 4), HEX(H_I_ZUVO)",
         "123.45;2000-01-01;01.01.2000;МОСТ ЧЕРЕЗ Р. ИСЕТЬ;Мост;00000000000000000000000001"},
        {"YEAR(DATE_ND), DAYS(DATE_ND), ROUND(L, 1), TRUNCATE(L, 1), MOD(DOR_KOD, 5), INT(DATE_ND)",
         "2000;730120;123.5;123.4;3;20000101"},
    };
    // The values alone would not show where the functions ran, so each statement is also
    // explained: the first line of the plan must be a Gather node. One function the server does
    // not consider parallel safe would keep the whole statement out of a worker. DAYS gives 730120
    // for 2000-01-01, counting 0001-01-01 as day 1.
    for (const Case& c : inWorker) {
        const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(c.expr) + where;
        EXPECT_EQ(run(sql), QString::fromUtf8(c.expected)) << c.expr;
        EXPECT_TRUE(run(QStringLiteral("EXPLAIN ") + sql).startsWith(QStringLiteral("Gather"))) << c.expr;
    }
    // Functions that catch an error in a block of their own (a subtransaction, which a
    // worker cannot start), and those that call them: each alone in its statement,
    // which runs in the leading process.
    const Case inLeader[] = {
        {"INT(VARCHAR(DOR_KOD))", "88"},
        {"SMALLINT(VARCHAR(DOR_KOD))", "88"},
        {"BIGINT(VARCHAR(L))", "123"},
        {"DOUBLE(VARCHAR(L))", "123.45"},
        {"DECIMAL(VARCHAR(L), 5, 1)", "123.4"},
        {"DIGITS(VARCHAR(DOR_KOD))", "0000000088"},
        {"TIMESTAMP(CHAR(DATE_ND, EUR))", "2000-01-01"},
        {"TIMESTAMP(CHAR(DATE_ND), '10:00:00')", "2000-01-01 10:00:00"},
        {"DATE(CHAR(DATE_ND, EUR))", "2000-01-01"},
        {"CASE WHEN TIME(CHAR(DATE_ND)) = '00:00:00' THEN 'midnight' END", "midnight"},
        {"YEAR(CHAR(DATE_ND))", "2000"},
        {"MONTH(CHAR(DATE_ND))", "1"},
        {"DAY(CHAR(DATE_ND))", "1"},
        {"DAYS(CHAR(DATE_ND))", "730120"},
    };
    // Only the values are compared here. If such a function did get into a worker, PostgreSQL
    // would refuse the subtransaction and run() would report the error.
    for (const Case& c : inLeader)
        EXPECT_EQ(run(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr) + where), QString::fromUtf8(c.expected))
            << c.expr;
    // A worker's range error reaches the client as the function's own.
    try {
        auto q = open(QStringLiteral("SELECT DECIMAL(L, 4, 2)") + where);
        ADD_FAILURE() << "DECIMAL(L, 4, 2) gave " << resultText(*q).toStdString();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Значение вне допустимого диапазона")))
            << e.message().toStdString();
    }
}

TEST_P(DialectOnEngines, StatementsAreNotCompiledByTheServersJit)
{
    // SQLite has neither the setting nor these plans, so the test applies to PostgreSQL alone.
    if (!pg())
        GTEST_SKIP() << "the server's JIT compiler";
    // With the thresholds at zero every statement passes them: a session with JIT on
    // compiles each one, and its plan says so.
    exec("SET jit_above_cost = 0");
    // ANALYZE really runs the statement, so compilation would take place and appear in the plan;
    // timings and the summary are turned off as they are not needed.
    const QString sql = QStringLiteral(
        "EXPLAIN (ANALYZE, TIMING OFF, SUMMARY OFF) SELECT DECIMAL(L, 5, 1), YEAR(DATE_ND) FROM IPI0.I_ZUVO "
        "WHERE I_ZUVO = 8801001");
    // The plan lines arrive as rows joined by '|', and one search covers them all. A missing JIT
    // section could also mean that the server has no compiler, so the session setting is checked
    // as well.
    const QString plan = run(sql);
    EXPECT_FALSE(plan.contains(QStringLiteral("JIT"))) << plan.toStdString();
    EXPECT_EQ(run("SELECT current_setting('jit')"), QStringLiteral("off"));
    // The check above tells: where the server has a JIT compiler, the same session with
    // JIT turned on compiles the statement.
    if (run("SELECT pg_jit_available()") == QStringLiteral("true")) {
        exec("SET jit = on");
        EXPECT_TRUE(run(sql).contains(QStringLiteral("JIT"))) << "no JIT with jit on";
    }
}

TEST_P(DialectOnEngines, ChangeLogStatementsWithSubselectsRun)
{
    // The id is made by a subselect on the very table being filled. At first MAX is null, null + 1
    // stays null and COALESCE gives 1; the next inserts give 2 and 3. All three times are equal
    // because the clock is fixed.
    exec("CREATE TABLE IPI0.I_CHANGE_LOG (CHANGE_ID INTEGER NOT NULL PRIMARY KEY, EVENT_ID INTEGER, "
         "CHANGE_TIME TIMESTAMP, PK_VALUES VARCHAR(254))");
    for (int i = 0; i < 3; ++i)
        exec("INSERT INTO IPI0.I_CHANGE_LOG VALUES (COALESCE((SELECT MAX(CHANGE_ID)+1 FROM IPI0.I_CHANGE_LOG), 1), "
             "7, CURRENT TIMESTAMP, 'I_ZUVO=1')");
    EXPECT_EQ(run("SELECT CHANGE_ID, CHANGE_TIME FROM IPI0.I_CHANGE_LOG ORDER BY 1"),
              "1;2024-03-05 10:20:30|2;2024-03-05 10:20:30|3;2024-03-05 10:20:30");
    // The old name is data, not a table reference. Rewriting the SESS. prefix inside the quotes
    // would make the condition miss the row, and the check below would find the name unchanged.
    exec("UPDATE IPI0.S_NAMES SET TABLE_NAME = 'IPI0.I_ZUVO_BAL' WHERE TABLE_ID = 15 AND TABLE_NAME = "
         "'SESS.I_ZUVO_BAL'");
    EXPECT_EQ(run("SELECT TABLE_NAME FROM IPI0.S_NAMES WHERE TABLE_ID = 15"), "IPI0.I_ZUVO_BAL");
    // The cascade the change log follows.
    exec("DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO = 8801001 AND DATE_KD = '31.12.9999'");
    // All three defects hang on the live version, so deleting that one row empties the table.
    // SQLite enforces foreign keys only where they are turned on, so this also depends on how the
    // connection is set up.
    EXPECT_EQ(run("SELECT COUNT(*) FROM IPI0.I_DEF"), "0");
}

// TEST_P only defines the tests; gtest runs them once the suite is instantiated with its
// parameters, so this has to stay for the fixture above.
ZUVO_DB_TEST_P(DialectOnEngines);
