// Queries on both engines: walking, fields and their types, typed readers, locate,
// calculated fields, ExecSQL.
#include "dbtest.h"

#include "platform/db/rowstore.h"

#include <cmath>
#include <limits>
#include <functional>
#include <string>
#include <vector>

// Each test starts from the same five rows, numbered 1 to 5, and the expected numbers in the tests
// below are worked out from the formulas in SetUp. Changing a formula, a null or a name here
// shifts those numbers.
class QueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure inside the base SetUp leaves only that function, so control
        // comes back here. Without this check the statements below would run although the base
        // gave the test up.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.T_ZUVO ("
             " I_ZUVO INTEGER NOT NULL,"
             " H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL,"
             " N_ZUVO VARCHAR(64),"
             " KOD CHAR(4),"
             " KM SMALLINT,"
             " L_TR DECIMAL(9,2),"
             " M DOUBLE,"
             " BIG BIGINT,"
             " DATE_ND DATE NOT NULL,"
             " DATE_KD DATE NOT NULL,"
             " CHANGED TIMESTAMP,"
             " PRIMARY KEY (I_ZUVO, H_I_ZUVO))");
        const QStringList names = {"Мост через р. Исеть", "Труба", "Тоннель", "мост малый", "Галерея"};
        // Row i gets values that can be worked out from i. Row 2, for example, has thirteen bytes
        // 'C', KOD "K2", KM 102, L_TR 20.5, M 0.5 and BIG 5000000002. Two nulls are planted: KM in
        // row 3 and CHANGED in row 2. CHANGED otherwise lies at noon, 36527.5 in row 1, so that a
        // lost time part shows.
        for (int i = 1; i <= 5; ++i) {
            conn.execute("INSERT INTO IPI0.T_ZUVO VALUES (?, ?, ?, ?, ?, ?, ?, ?, '01.01.2000', '31.12.9999', ?)",
                         {Variant(i), Variant::fromBytes(QByteArray(13, char('A' + i))), Variant(names[i - 1]),
                          Variant("K" + QString::number(i)), i == 3 ? Variant::null() : Variant(100 + i),
                          Variant(i * 10.25), Variant(i / 4.0), Variant(5000000000LL + i),
                          i == 2 ? Variant::null() : Variant::fromDate(36526.5 + i)});
        }
    }
};

TEST_P(QueryTest, WalksTheRowsLikeThePlatformDataset)
{
    auto q = open("SELECT I_ZUVO FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recordCount(), 5);
    EXPECT_EQ(q->recNo(), 1);
    int sum = 0, n = 0;
    // eof turns true when next is tried on the last row, not on reaching it. The loop therefore
    // counts five rows and the sum is 1+2+3+4+5 = 15, while the cursor still stands on row 5.
    while (!q->eof()) {
        sum += q->fieldByName("I_ZUVO").asInteger();
        ++n;
        q->next();
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(sum, 15);
    EXPECT_EQ(q->recNo(), 5);  // next on the last row stays there
    // Moving back from the end clears eof and goes to row 4, since the cursor had stayed on row 5
    // and not behind it.
    q->prior();
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->field(0).asInteger(), 4);
    q->first();
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->field(0).asInteger(), 1);
    // last() sets eof at once, unlike a walk that arrives at the row with next. The row can still
    // be read, so a loop that tests eof must not be started after last().
    q->last();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->field(0).asInteger(), 5);
    q->setRecNo(3);
    EXPECT_EQ(q->field(0).asInteger(), 3);
    // moveBy returns the distance really covered: from row 3 there are two rows up to row 5, so
    // asking for 10 gives 2.
    EXPECT_EQ(q->moveBy(10), 2);

    // An empty result is at both ends at once and has the row number -1. Its fields still exist
    // and read as null or 0 instead of raising an error.
    auto empty = open("SELECT I_ZUVO FROM IPI0.T_ZUVO WHERE I_ZUVO < 0");
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->recNo(), -1);
    EXPECT_TRUE(empty->field(0).isNull());
    EXPECT_EQ(empty->field(0).asInteger(), 0);
}

TEST_P(QueryTest, FieldsCarryTypeSizeAndValues)
{
    auto q = open("SELECT * FROM IPI0.T_ZUVO WHERE I_ZUVO = 1");
    // What size means depends on the type: the declared length for texts and bytes, and the digits
    // after the point for a decimal, so DECIMAL(9,2) gives 2 while its 9 is found in precision().
    // The numeric and date types have 0.
    struct Expect {
        const char* name;
        FieldType type;
        int size;
    } expected[] = {
        {"I_ZUVO", ftInteger, 0}, {"H_I_ZUVO", ftBytes, 13}, {"N_ZUVO", ftString, 64},   {"KOD", ftFixedChar, 4},
        {"KM", ftSmallint, 0},    {"L_TR", ftBCD, 2},        {"M", ftFloat, 0},          {"BIG", ftLargeint, 0},
        {"DATE_ND", ftDate, 0},   {"DATE_KD", ftDate, 0},    {"CHANGED", ftDateTime, 0},
    };
    ASSERT_EQ(q->fieldCount(), int(std::size(expected)));
    for (const Expect& e : expected) {
        const Field* f = q->findField(e.name);
        // A missing field has to end the test here, because the next lines go through the pointer.
        ASSERT_NE(f, nullptr) << e.name;
        EXPECT_EQ(f->dataType(), e.type) << e.name;
        EXPECT_EQ(f->size(), e.size) << e.name;
    }
    EXPECT_EQ(q->fieldByName("L_TR").precision(), 9);
    EXPECT_EQ(q->fieldByName("N_ZUVO").value(), Variant(QString::fromUtf8("Мост через р. Исеть")));
    EXPECT_EQ(q->fieldByName("KOD").asString(), "K1  ");  // CHAR(n) comes back blank-padded
    EXPECT_EQ(q->fieldByName("H_I_ZUVO").asBytes(), QByteArray(13, 'B'));
    EXPECT_TRUE(q->fieldByName("H_I_ZUVO").value().isByteArray());
    EXPECT_EQ(q->fieldByName("KM").value().vtype(), varSmallint);
    // A decimal comes out as a Currency value, not as a double, as long as setEnableBCD is left
    // alone; EnableBCDOffReadsDecimalsAsFloat shows the other case.
    EXPECT_EQ(q->fieldByName("L_TR").value(), Variant(Currency::fromDouble(10.25)));
    EXPECT_EQ(q->fieldByName("M").asFloat(), 0.25);
    EXPECT_EQ(q->fieldByName("BIG").asLargeInt(), 5000000001LL);
    EXPECT_EQ(q->fieldByName("DATE_KD").asDateTime(), 2958465.0);  // 31.12.9999
    EXPECT_EQ(q->fieldByName("DATE_ND").value().vtype(), varDate);
    EXPECT_DOUBLE_EQ(q->fieldByName("CHANGED").asDateTime(), 36527.5);
    // The lookup ignores case, but the field reports the name as the column has it.
    EXPECT_EQ(q->fieldByName("date_nd").fieldName(), "DATE_ND");

    try {
        q->fieldByName("NO_SUCH");
        FAIL() << "no error for a missing field";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Поле 'NO_SUCH' не найдено"));
    }
    EXPECT_EQ(q->findField("NO_SUCH"), nullptr);
}

TEST_P(QueryTest, NullsReadAsThePlatformReadersDid)
{
    auto q = open("SELECT KM, CHANGED, N_ZUVO FROM IPI0.T_ZUVO WHERE I_ZUVO = :I");
    q->close();
    q->paramByName("I").setValue(3);
    q->open();
    EXPECT_TRUE(q->fieldByName("KM").isNull());
    EXPECT_TRUE(q->fieldByName("KM").value().isNull());
    // A null reads as 0, an empty text or 0.0 through the typed readers, so a caller who must tell
    // a null from a real zero has to ask isNull() or value().
    EXPECT_EQ(q->fieldByName("KM").asInteger(), 0);
    EXPECT_EQ(q->fieldByName("KM").asString(), "");
    EXPECT_EQ(q->fieldByName("KM").asFloat(), 0.0);
    q->close();
    q->paramByName("I").setValue(2);
    q->open();
    EXPECT_TRUE(q->fieldByName("CHANGED").isNull());
    EXPECT_EQ(q->fieldByName("CHANGED").asDateTime(), 0.0);
}

// The typed readers read a value of the field's own type straight from the result
// and convert any other as value() would: the same numbers, texts and errors.
TEST_P(QueryTest, TypedReadersConvertAcrossTypesAsTheValueDoes)
{
    auto q = open("SELECT * FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    using Reader = std::function<Variant(const Field&)>;
    // Each reader wraps its result in a Variant, which lets one table hold expected numbers,
    // texts, bytes, dates and flags and compare them in the same way.
    const Reader asInteger = [](const Field& f) { return Variant(f.asInteger()); };
    const Reader asFloat = [](const Field& f) { return Variant(f.asFloat()); };
    const Reader asString = [](const Field& f) { return Variant(f.asString()); };
    const Reader asBytes = [](const Field& f) { return Variant::fromBytes(f.asBytes()); };
    const Reader asDateTime = [](const Field& f) { return Variant::fromDate(f.asDateTime()); };
    const Reader isNull = [](const Field& f) { return Variant(f.isNull()); };
    enum Error { None, Overflow, Cast };
    // The expected values follow from the row formulas: L_TR of row 3 is 30.75 and rounds to 31,
    // and M of row 3 is 0.75 and rounds to 1. BIG of row 1, 5000000001, is above the largest int,
    // 2147483647, so it must overflow and not wrap. A name that is no number is a cast error. The
    // member read refers to the named readers above, which live as long as the table.
    struct Case {
        int row;
        const char* field;
        const Reader& read;
        Variant expected;
        Error error = None;
    } cases[] = {
        {2, "I_ZUVO", asInteger, 2},
        {2, "KM", asInteger, 102},
        {2, "L_TR", asInteger, 20},  // 20.5 rounds half to even
        {3, "L_TR", asInteger, 31},
        {2, "M", asInteger, 0},  // 0.5
        {3, "M", asInteger, 1},
        {1, "DATE_ND", asInteger, 36526},
        {1, "BIG", asInteger, {}, Overflow},
        {1, "N_ZUVO", asInteger, {}, Cast},
        {3, "KM", asInteger, 0},
        {2, "KM", asFloat, 102.0},
        {2, "L_TR", asFloat, 20.5},
        {3, "M", asFloat, 0.75},
        {2, "BIG", asFloat, 5000000002.0},
        {1, "DATE_ND", asFloat, 36526.0},
        {1, "N_ZUVO", asFloat, {}, Cast},
        {2, "I_ZUVO", asString, "2"},
        {2, "L_TR", asString, "20,5"},
        {2, "M", asString, "0,5"},
        {2, "BIG", asString, "5000000002"},
        {1, "DATE_ND", asString, "01.01.2000"},
        {2, "N_ZUVO", asString, QString::fromUtf8("Труба")},
        {2, "KOD", asString, "K2  "},
        {2, "H_I_ZUVO", asString, QString(13, u'C')},
        {3, "KM", asString, ""},
        {2, "H_I_ZUVO", asBytes, Variant::fromBytes(QByteArray(13, 'C'))},
        {2, "N_ZUVO", asBytes, Variant::fromBytes(QString::fromUtf8("Труба").toUtf8())},
        {2, "I_ZUVO", asBytes, Variant::fromBytes("2")},
        {3, "KM", asBytes, Variant::fromBytes({})},
        {1, "DATE_ND", asDateTime, Variant::fromDate(36526)},
        {1, "CHANGED", asDateTime, Variant::fromDate(36527.5)},
        {2, "CHANGED", asDateTime, Variant::fromDate(0)},
        {4, "I_ZUVO", asDateTime, Variant::fromDate(4)},
        {1, "N_ZUVO", asDateTime, {}, Cast},
        {3, "KM", isNull, true},
        {2, "KM", isNull, false},
        {2, "CHANGED", isNull, true},
    };
    for (const Case& c : cases) {
        // The field is read from the row the cursor stands on, so the row is chosen before the
        // reader runs.
        q->setRecNo(c.row);
        const Field& f = q->fieldByName(c.field);
        const std::string what = std::string(c.field) + " of row " + std::to_string(c.row);
        switch (c.error) {
        case None: EXPECT_EQ(c.read(f), c.expected) << what; break;
        case Overflow: EXPECT_THROW(c.read(f), EVariantOverflowError) << what; break;
        case Cast: EXPECT_THROW(c.read(f), EVariantTypeCastError) << what; break;
        }
    }
}

// A text or byte string read from a field stays what it was when the field is read
// again on the next rows, whether the caller kept it or let it go in between.
// Dates that repeat from row to row and dates that change, with nulls between them:
// each row reads its own day (the engine's text of a date that repeats is not worked
// out again).
TEST_P(QueryTest, RepeatedAndChangingDatesReadAsTheirOwnDays)
{
    exec("CREATE TABLE IPI0.T_DAYS (N INTEGER NOT NULL PRIMARY KEY, D DATE, E DATE)");
    // The list puts equal neighbours, changes and a null next to each other: 36526 stands twice,
    // and comes back after the null at index 4. Here -1 marks a null, so the day with that number
    // cannot be used as a test value. The last entry is a day before day zero.
    const std::vector<double> days = {36526, 36526, 36527, 36527, -1, 36526, 45351, 2958465, 2958465, -693593};
    // Column E switches between 45000 and 45001 from row to row while D often repeats. A
    // remembered date that was shared between the two columns would show up as a wrong day in one
    // of them.
    for (size_t i = 0; i < days.size(); ++i)
        conn.execute("INSERT INTO IPI0.T_DAYS VALUES (?, ?, ?)",
                     {Variant(int(i)), days[i] == -1 ? Variant::null() : Variant::fromDate(days[i]),
                      Variant::fromDate(45000 + double(i % 2))});
    auto q = open("SELECT N, D, E FROM IPI0.T_DAYS ORDER BY N");
    // The index and the cursor advance together, which holds because N is the index and the rows
    // are ordered by it. The eof check stops the test if rows are missing.
    for (size_t i = 0; i < days.size(); ++i, q->next()) {
        ASSERT_FALSE(q->eof());
        SCOPED_TRACE(i);
        if (days[i] == -1) {
            EXPECT_TRUE(q->field(1).isNull());
        } else {
            EXPECT_EQ(q->field(1).asDateTime(), days[i]);
            EXPECT_EQ(q->field(1).value(), Variant::fromDate(days[i]));
        }
        EXPECT_EQ(q->field(2).asDateTime(), 45000 + double(i % 2));
    }
    EXPECT_TRUE(q->eof());
}

TEST_P(QueryTest, TextsReadFromAFieldOutliveTheNextReads)
{
    // Both fields are taken once and keep being used while the cursor moves; each read gives the
    // value of the current row.
    auto q = open("SELECT N_ZUVO, H_I_ZUVO FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    Field& name = q->field(0);
    Field& key = q->field(1);
    QStringList names;
    QList<QByteArray> keys;
    QStringList letGo;
    for (; !q->eof(); q->next()) {
        // Each round reads the same text three times: one result is dropped after its length is
        // taken, one is kept in the list and one is compared with the kept one. If a kept string
        // shared memory that a later read writes to, the comparison after the loop would find the
        // names of other rows.
        letGo << QString(name.asString().size(), u'?');  // read and dropped at once
        names << name.asString();
        keys << key.asBytes();
        const QString again = name.asString();
        EXPECT_EQ(again, names.back());
    }
    EXPECT_EQ(names, QStringList({QString::fromUtf8("Мост через р. Исеть"), QString::fromUtf8("Труба"),
                                  QString::fromUtf8("Тоннель"), QString::fromUtf8("мост малый"),
                                  QString::fromUtf8("Галерея")}));
    ASSERT_EQ(keys.size(), 5);
    // The rows were filled with 'A' + i for i from 1, so the key at index 0 consists of 'B' and
    // the one at index 4 of 'F'.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(keys[i], QByteArray(13, char('B' + i))) << i;
    // The same check with a single text: it is held while the cursor goes on and the field is read
    // again through a fresh lookup.
    q->first();
    const QString first = name.asString();
    q->next();
    q->fieldByName("N_ZUVO").asString();
    EXPECT_EQ(first, QString::fromUtf8("Мост через р. Исеть"));
}

// While a row is edited or inserted the fields read the edit buffer, and Null before
// a value is set.
TEST_P(QueryTest, TypedReadersReadTheRowBeingEdited)
{
    auto q = open("SELECT I_ZUVO, H_I_ZUVO, N_ZUVO, KM, L_TR, DATE_ND, DATE_KD FROM IPI0.T_ZUVO WHERE I_ZUVO = 2");
    // The changes below go to an edit buffer and are never posted, so the row in the result keeps
    // its values and cancel can bring them back.
    q->edit();
    q->fieldByName("N_ZUVO").setAsString("x");
    q->fieldByName("KM").clear();
    q->fieldByName("L_TR").setValue(Variant(Currency::fromDouble(7.5)));
    EXPECT_EQ(q->fieldByName("N_ZUVO").asString(), "x");
    EXPECT_TRUE(q->fieldByName("KM").isNull());
    EXPECT_EQ(q->fieldByName("KM").asInteger(), 0);
    EXPECT_EQ(q->fieldByName("L_TR").asFloat(), 7.5);
    // oldValue still gives the text from before the edit, while asString above already reads the
    // new "x".
    EXPECT_EQ(q->fieldByName("N_ZUVO").oldValue(), Variant(QString::fromUtf8("Труба")));
    q->cancel();
    EXPECT_EQ(q->fieldByName("N_ZUVO").asString(), QString::fromUtf8("Труба"));
    EXPECT_EQ(q->fieldByName("KM").asInteger(), 102);

    // append starts a row in which no field has a value yet, so the readers give their null
    // results, as for a null from the database. Values set afterwards are read back at once,
    // without posting.
    q->append();
    EXPECT_TRUE(q->fieldByName("I_ZUVO").isNull());
    EXPECT_EQ(q->fieldByName("I_ZUVO").asInteger(), 0);
    EXPECT_EQ(q->fieldByName("N_ZUVO").asString(), "");
    EXPECT_EQ(q->fieldByName("H_I_ZUVO").asBytes(), QByteArray());
    EXPECT_EQ(q->fieldByName("DATE_ND").asDateTime(), 0.0);
    q->fieldByName("I_ZUVO").setAsInteger(9);
    q->fieldByName("DATE_ND").setAsDateTime(40000);
    EXPECT_EQ(q->fieldByName("I_ZUVO").asInteger(), 9);
    EXPECT_EQ(q->fieldByName("DATE_ND").asDateTime(), 40000.0);
    // Cancelling drops the unfinished row and returns to the row that was current before append,
    // the one with number 2.
    q->cancel();
    EXPECT_EQ(q->fieldByName("I_ZUVO").asInteger(), 2);
}

TEST_P(QueryTest, ExpressionColumnsTakeTheTypeOfTheirValues)
{
    // These columns have no declared type of their own in the table, so the type has to come from
    // the expression. SUM(M) is 0.25 * 15 = 3.75, and MAX(CHANGED) is that of row 5, 36526.5 + 5 =
    // 36531.5; the null in row 2 does not count.
    auto q = open("SELECT COUNT(*) AS CNT, MAX(DATE_ND) AS MX, SUM(M) AS SM, MIN(N_ZUVO) AS MN, "
                  "MAX(BIG) AS MB, MAX(CHANGED) AS MC FROM IPI0.T_ZUVO");
    EXPECT_EQ(q->fieldByName("CNT").dataType(), ftInteger);
    EXPECT_EQ(q->fieldByName("CNT").value(), Variant(5));
    EXPECT_EQ(q->fieldByName("MX").dataType(), ftDate);
    EXPECT_EQ(q->fieldByName("MX").asDateTime(), 36526.0);
    EXPECT_EQ(q->fieldByName("SM").dataType(), ftFloat);
    EXPECT_DOUBLE_EQ(q->fieldByName("SM").asFloat(), 3.75);
    EXPECT_EQ(q->fieldByName("MN").dataType(), ftString);
    EXPECT_EQ(q->fieldByName("MB").dataType(), ftLargeint);
    EXPECT_EQ(q->fieldByName("MC").dataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(q->fieldByName("MC").asDateTime(), 36531.5);
}

// A column that a parenthesised join holds twice is named by its column alone, as DB2
// names it (SQLite would append ":1").
TEST_P(QueryTest, AColumnHeldTwiceInAParenthesisedJoinKeepsItsName)
{
    // KM and N_ZUVO exist on both sides of the join, as the table is joined to itself. Row 1 meets
    // itself, so KM is 100 + 1 = 101.
    auto q = open("SELECT B.KM, A.N_ZUVO FROM (IPI0.T_ZUVO A LEFT OUTER JOIN IPI0.T_ZUVO B ON (A.I_ZUVO = B.I_ZUVO)) "
                  "WHERE A.I_ZUVO = 1");
    EXPECT_EQ(q->fieldNames(), QStringList({"KM", "N_ZUVO"}));
    EXPECT_EQ(q->fieldByName("KM").asInteger(), 101);
}

TEST_P(QueryTest, EnableBCDOffReadsDecimalsAsFloat)
{
    Query q(conn);
    // The setting is made before opening, and L_TR then comes as ftFloat with a plain double of
    // 20.5 instead of a Currency.
    q.setEnableBCD(false);
    q.setSql("SELECT L_TR FROM IPI0.T_ZUVO WHERE I_ZUVO = 2");
    q.open();
    EXPECT_EQ(q.field(0).dataType(), ftFloat);
    EXPECT_EQ(q.field(0).value(), Variant(20.5));
}

TEST_P(QueryTest, LocateOnOneOrSeveralFieldsWithOptions)
{
    auto q = open("SELECT I_ZUVO, N_ZUVO, KOD, DATE_ND FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    // locate moves the cursor to the row it finds and returns true. The calls below build on each
    // other's position, so their order matters for the recNo checks.
    EXPECT_TRUE(q->locate("I_ZUVO", 4));
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_TRUE(q->locate("I_ZUVO", "2"));  // a text key converts to the field's type
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_FALSE(q->locate("I_ZUVO", 99));
    EXPECT_EQ(q->recNo(), 2);  // a failed locate stays
    // Without an option, letter case counts, so the capitals do not match "мост малый" in row 4;
    // the next call finds it with loCaseInsensitive.
    EXPECT_FALSE(q->locate("N_ZUVO", QString::fromUtf8("МОСТ МАЛЫЙ")));
    EXPECT_TRUE(q->locate("N_ZUVO", QString::fromUtf8("МОСТ МАЛЫЙ"), loCaseInsensitive));
    EXPECT_EQ(q->fieldByName("I_ZUVO").asInteger(), 4);
    // With loPartialKey the start of a text is enough: "Тонн" finds "Тоннель" in row 3.
    EXPECT_TRUE(q->locate("N_ZUVO", QString::fromUtf8("Тонн"), loPartialKey));
    EXPECT_EQ(q->fieldByName("I_ZUVO").asInteger(), 3);
    EXPECT_TRUE(q->locate("I_ZUVO;KOD", Variant::arrayOf({5, "K5"})));  // CHAR padding ignored
    EXPECT_EQ(q->recNo(), 5);
    // The values pair up with the field names in order, and each pair must match in the same row.
    // Row 5 exists and so does "K4", but not together.
    EXPECT_FALSE(q->locate("I_ZUVO;KOD", Variant::arrayOf({5, "K4"})));
    EXPECT_TRUE(q->locate("DATE_ND", Variant::fromDate(36526)));
    // lookup returns values from the row it finds, as an array when several result fields are
    // named. The blank padding of KOD is kept in the result, though it was ignored in the
    // comparison above. No match gives Null, not an error.
    EXPECT_EQ(q->lookup("I_ZUVO", 3, "KOD;N_ZUVO"), Variant::arrayOf({"K3  ", QString::fromUtf8("Тоннель")}));
    EXPECT_TRUE(q->lookup("I_ZUVO", 42, "KOD").isNull());
    // An unknown field name is an error and not a search without a result, so it cannot be
    // mistaken for false.
    EXPECT_THROW(q->locate("NO_FIELD", 1), EDatabaseError);
}

TEST_P(QueryTest, CalculatedFieldsAreFilledForEveryRow)
{
    Query q(conn);
    q.setSql("SELECT I_ZUVO, L_TR FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    // The calculated fields are added before opening, and the text of the query does not mention
    // them. The hook fills them from the other fields of the row being calculated.
    q.addCalculatedField("DOUBLED", ftFloat);
    q.addCalculatedField("LABEL", ftString, 20);
    int calls = 0;
    q.setOnCalcFields([&](DataSet& ds) {
        ++calls;
        ds.fieldByName("DOUBLED").setValue(ds.fieldByName("L_TR").asFloat() * 2);
        ds.fieldByName("LABEL").setValue("N" + ds.fieldByName("I_ZUVO").asString());
    });
    q.open();
    // The hook has already run for the five rows when open returns, before any of them is visited.
    // Whatever the hook reads must therefore be ready before open.
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(q.fieldByName("DOUBLED").isCalculated());
    q.last();
    // Row 5 has L_TR 5 * 10.25 = 51.25, which doubled is 102.5.
    EXPECT_DOUBLE_EQ(q.fieldByName("DOUBLED").asFloat(), 102.5);
    EXPECT_EQ(q.fieldByName("LABEL").asString(), "N5");
    EXPECT_EQ(q.fieldByName("LABEL").size(), 20);
    // Outside the hook a calculated field is not written.
    EXPECT_THROW(q.fieldByName("LABEL").setValue("x"), EDatabaseError);
}

TEST_P(QueryTest, DeclaredTextSizesTakeThePlaceOfTheColumnsAndKeepTheValuesWhole)
{
    Query q(conn);
    q.setSql("SELECT I_ZUVO, N_ZUVO, KOD, '  ' || N_ZUVO AS INDENTED FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    // The declared size replaces the one reported by the column but does not cut values: the
    // indented name has 21 characters in a field of size 10 and is read in full.
    q.setTextFieldSize("n_zuvo", 128);  // names ignore case
    q.setTextFieldSize("INDENTED", 10);
    q.setTextFieldSize("I_ZUVO", 99);  // no text: keeps its own
    q.open();
    EXPECT_EQ(q.fieldByName("N_ZUVO").size(), 128);
    EXPECT_EQ(q.fieldByName("INDENTED").size(), 10);
    EXPECT_EQ(q.fieldByName("KOD").size(), 4);
    EXPECT_EQ(q.fieldByName("I_ZUVO").size(), 0);
    EXPECT_EQ(q.fieldByName("INDENTED").asString(), QString::fromUtf8("  Мост через р. Исеть"));  // longer: whole
    EXPECT_THROW(q.setTextFieldSize("N_ZUVO", 20), EDatabaseError);                               // not while open
    // The query has to be closed for a new size. The size declared last is the one that counts at
    // the next open, so 20 replaces 128.
    q.close();
    q.setTextFieldSize("N_ZUVO", 20);
    q.open();
    EXPECT_EQ(q.fieldByName("N_ZUVO").size(), 20);
}

TEST_P(QueryTest, ExecSqlReturnsRowsAffected)
{
    Query q(conn);
    q.setSql("UPDATE IPI0.T_ZUVO SET M = :M WHERE I_ZUVO > :FROM_ID");
    q.paramByName("M").setValue(1.5);
    q.paramByName("FROM_ID").setValue(2);
    // The condition takes rows 3, 4 and 5. M then sums to 0.25 + 0.5 + 3 * 1.5, numbers that a
    // double holds exactly, so a plain equality is enough.
    EXPECT_EQ(q.execSql(), 3);
    EXPECT_EQ(scalar("SELECT SUM(M) FROM IPI0.T_ZUVO").toDouble(), 0.25 + 0.5 + 4.5);
    q.setSql("DELETE FROM IPI0.T_ZUVO WHERE I_ZUVO = 42");
    // A statement that touches no row returns 0 and raises no error.
    EXPECT_EQ(q.execSql(), 0);
}

TEST_P(QueryTest, ParametersOfEveryTypeRoundTrip)
{
    exec("CREATE TABLE IPI0.T_PARAMS (I INTEGER, S VARCHAR(20), D DATE, TS TIMESTAMP, F DOUBLE, C DECIMAL(12,4), "
         "B CHAR(13) FOR BIT DATA, L BLOB, TX CLOB)");
    Query ins(conn);
    ins.setSql("INSERT INTO IPI0.T_PARAMS VALUES (:I, :S, :D, :TS, :F, :C, :B, :L, :TX)");
    ins.paramByName("I").setAsInteger(-5);
    ins.paramByName("S").setAsString(QString::fromUtf8("Ёлка 'x'"));
    ins.paramByName("D").setAsDate(45000);
    ins.paramByName("TS").setAsDateTime(45000.75);
    ins.paramByName("F").setAsFloat(-1.0 / 3);
    // Indexes start at 0, so 5 is the sixth parameter, :C. The value uses the four decimal places
    // that the column DECIMAL(12,4) has.
    ins.param(5).setAsCurrency(Currency::fromDouble(1234.5678));
    // The bytes begin with a zero, so the length 13 is given; a constructor without it would stop
    // at once. The literal is split after \xff because a hex escape takes in all hex digits that
    // follow, and the letters a to f are such digits.
    ins.paramByName("B").setAsBytes(QByteArray("\x00\x01\xff"
                                               "abcdefghij",
                                               13));
    ins.paramByName("L").setAsBytes(QByteArray(100000, '\x7f'));
    ins.paramByName("TX").setAsString(QString(5000, u'ж'));
    EXPECT_EQ(ins.execSql(), 1);
    auto q = open("SELECT * FROM IPI0.T_PARAMS");
    EXPECT_EQ(q->fieldByName("I").value(), Variant(-5));
    EXPECT_EQ(q->fieldByName("S").asString(), QString::fromUtf8("Ёлка 'x'"));
    EXPECT_EQ(q->fieldByName("D").asDateTime(), 45000.0);
    // Times and fractions may differ in the last bits after the way through the database, so these
    // are compared with a small tolerance; the whole day of D and the Currency are compared
    // exactly.
    EXPECT_DOUBLE_EQ(q->fieldByName("TS").asDateTime(), 45000.75);
    EXPECT_DOUBLE_EQ(q->fieldByName("F").asFloat(), -1.0 / 3);
    EXPECT_EQ(q->fieldByName("C").asCurrency(), Currency::fromDouble(1234.5678));
    EXPECT_EQ(q->fieldByName("B").asBytes(), QByteArray("\x00\x01\xff"
                                                        "abcdefghij",
                                                        13));
    // The long columns have types of their own: bytes come as ftBlob and text as ftMemo.
    EXPECT_EQ(q->fieldByName("L").dataType(), ftBlob);
    EXPECT_EQ(q->fieldByName("L").asBytes(), QByteArray(100000, '\x7f'));
    EXPECT_EQ(q->fieldByName("TX").dataType(), ftMemo);
    EXPECT_EQ(q->fieldByName("TX").asString(), QString(5000, u'ж'));

    // A key bound as bytes finds its row.
    Query sel(conn);
    sel.setSql("SELECT COUNT(*) FROM IPI0.T_PARAMS WHERE B = :B");
    sel.paramByName("B").setValue(Variant::fromBytes(QByteArray("\x00\x01\xff"
                                                                "abcdefghij",
                                                                13)));
    sel.open();
    EXPECT_EQ(sel.field(0).asInteger(), 1);
}

TEST_P(QueryTest, ParametersWorkInEveryPlaceOfAStatement)
{
    Query q(conn);
    q.setSql("SELECT :LABEL AS LABEL, I_ZUVO FROM IPI0.T_ZUVO WHERE (:NAME IS NULL OR N_ZUVO = :NAME) "
             "AND KM >= :KM ORDER BY I_ZUVO FETCH FIRST 2 ROWS ONLY");
    // Parameters stand in the select list, in an IS NULL test and in comparisons. Clearing NAME
    // makes both of its occurrences null, so the name filter lets each row through. KM >= 102
    // keeps rows 2, 4 and 5, because the null KM of row 3 does not compare, and the row limit
    // leaves 2 and 4.
    q.paramByName("LABEL").setAsString("x");
    q.paramByName("NAME").clear();
    q.paramByName("KM").setAsInteger(102);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("LABEL").asString(), "x");
    EXPECT_EQ(q.fieldByName("I_ZUVO").asInteger(), 2);
    q.close();
    // With a name set, the same text filters by it: only row 5 is left, whose KM of 105 passes the
    // other condition.
    q.paramByName("NAME").setAsString(QString::fromUtf8("Галерея"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("I_ZUVO").asInteger(), 5);
}

TEST_P(QueryTest, BeforeOpenHookPreparesTheQueryButNotExecSql)
{
    Query q(conn);
    q.setName("QueryDATE_ND");
    int calls = 0;
    // The hook receives a plain DataSet. The cast to Query holds because this hook is set on a
    // Query; on another kind of data set it would be undefined behaviour. The name test ignores
    // case and looks for a part of the name, so both :CURR_DATE and :fcurr_date get the day 36600.
    q.setBeforeOpen([&](DataSet& ds) {
        ++calls;
        auto& query = static_cast<Query&>(ds);
        for (Param& p : query.params())
            if (p.name().toUpper().contains("CURR_DATE"))
                p.setValue(Variant::fromDate(36600));
    });
    q.setSql("SELECT COUNT(*) FROM IPI0.T_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :fcurr_date");
    q.open();
    EXPECT_EQ(calls, 1);
    // The rows begin on day 36526 and end in the year 9999, so 36600 lies inside their period and
    // the count is 5.
    EXPECT_EQ(q.field(0).asInteger(), 5);
    // Changing the text closes the query; opening again runs the hook again.
    q.sql().set(0, "SELECT COUNT(*) FROM IPI0.T_ZUVO WHERE DATE_ND > :CURR_DATE");
    EXPECT_FALSE(q.isActive());
    q.open();
    EXPECT_EQ(calls, 2);
    // The hook set 36600 again and no row begins after that day, so the count is 0.
    EXPECT_EQ(q.field(0).asInteger(), 0);
    q.setSql("UPDATE IPI0.T_ZUVO SET KM = 1 WHERE DATE_ND <= :CURR_DATE");
    // Day 1 lies before the beginning of the rows. The result of 0 shows that this value was used;
    // had the hook run, it would have put 36600 in its place and five rows would have changed, as
    // happens below after callBeforeOpen.
    q.paramByName("CURR_DATE").setValue(Variant::fromDate(1));
    EXPECT_EQ(q.execSql(), 0);  // the hook is not run by ExecSQL...
    EXPECT_EQ(calls, 2);
    q.callBeforeOpen();  // ...unless the caller asks for it
    EXPECT_EQ(q.execSql(), 5);
    EXPECT_EQ(calls, 3);
}

TEST_P(QueryTest, DisplaySettingsSurviveReopeningAndFormatTheText)
{
    Query q(conn);
    q.setSql("SELECT I_ZUVO, N_ZUVO, L_TR, DATE_ND FROM IPI0.T_ZUVO ORDER BY I_ZUVO");
    q.open();
    // Before anything is set, the label is the column's name and the width comes from the type: 64
    // for VARCHAR(64), 11 for an integer.
    EXPECT_EQ(q.fieldByName("N_ZUVO").displayLabel(), "N_ZUVO");
    EXPECT_EQ(q.fieldByName("N_ZUVO").displayWidth(), 64);
    EXPECT_EQ(q.fieldByName("I_ZUVO").displayWidth(), 11);
    q.fieldByName("N_ZUVO").setDisplayLabel(QString::fromUtf8("Наименование"));
    q.fieldByName("N_ZUVO").setDisplayWidth(30);
    q.fieldByName("L_TR").setDisplayFormat("0.000");
    q.fieldByName("DATE_ND").setDisplayFormat("yyyy/mm/dd");
    // Closing and opening again must keep the settings made on the fields, so they are checked
    // after this round.
    q.close();
    q.open();
    EXPECT_EQ(q.fieldByName("N_ZUVO").displayLabel(), QString::fromUtf8("Наименование"));
    EXPECT_EQ(q.fieldByName("N_ZUVO").displayWidth(), 30);
    EXPECT_EQ(q.fieldByName("L_TR").displayText(), "10,250");  // the regional decimal separator
    // The display format affects displayText alone; asString keeps the general form, with 10,25
    // and not 10,250.
    EXPECT_EQ(q.fieldByName("L_TR").asString(), "10,25");
    EXPECT_EQ(q.fieldByName("DATE_ND").asString(), "01.01.2000");
    EXPECT_EQ(q.fieldByName("DATE_ND").displayText(), "2000.01.01");  // "/" is the date separator
}

ZUVO_DB_TEST_P(QueryTest);

// A field's default display width is worked out of its size or precision, which a
// client's data packet gives: the largest ones give the largest width, never a
// wrapped-round negative one.
TEST(FieldWidth, LargestSizesGiveTheLargestWidth)
{
    // Bytes take two characters each, so size 8 gives 16, and an unknown size of 0 gives 10. Since
    // most is odd, most / 2 doubles to most - 1, which still fits; one more byte would pass the
    // int range and is held at most. Decimals take two characters more than their precision, 12
    // giving 14, and are limited in the same way.
    const int most = std::numeric_limits<int>::max();
    const struct {
        FieldType type;
        int size, precision, width;
    } cases[] = {
        {ftVarBytes, 8, 0, 16},
        {ftBytes, 0, 0, 10},
        {ftVarBytes, most / 2, 0, most - 1},
        {ftVarBytes, most / 2 + 1, 0, most},
        {ftBytes, most, 0, most},
        {ftBCD, 0, 12, 14},
        {ftFMTBcd, 0, most - 1, most},
        {ftBCD, 0, most, most},
        {ftString, most, 0, most},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultDisplayWidth(c.type, c.size, c.precision), c.width) << c.size << " " << c.precision;
}

TEST(SqlLinesTest, AWholeTextReadsAsItsLinesAndChangesLineByLine)
{
    // LF, CR LF and a lone CR each end a line. A final break closes its line without opening
    // another, so "\n" is one empty line, an empty text has none, and empty lines in the middle
    // are kept.
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"SELECT 1 FROM T", {"SELECT 1 FROM T"}},
        {"SELECT A\nFROM T\r\nWHERE B = 1\r", {"SELECT A", "FROM T", "WHERE B = 1"}},
        {"SELECT A\n\nFROM T\n\n", {"SELECT A", "", "FROM T", ""}},
        {"\n", {""}},
    };
    Connection c;
    for (const auto& t : cases) {
        Query q(c);
        q.setSql(QString::fromUtf8(t.text));
        EXPECT_EQ(q.sql().lines(), t.lines) << t.text;
        EXPECT_EQ(q.sql().count(), t.lines.size()) << t.text;
        EXPECT_EQ(q.sql().isEmpty(), t.lines.isEmpty()) << t.text;
        QString joined;
        for (const QString& l : t.lines)
            joined += l + QStringLiteral("\r\n");
        // Whatever breaks the text came with, text() gives CR LF after each line.
        EXPECT_EQ(q.sql().text(), joined) << t.text;
    }

    // Two queries on the same text share it; a line changed in one is its own.
    Query a(c), b(c);
    a.setSql(QStringLiteral("SELECT A\nFROM T\nWHERE :X = 1"));
    b.setSql(QStringLiteral("SELECT A\nFROM T\nWHERE :X = 1"));
    // Comparing the addresses of the characters proves that the two queries share one string;
    // equal contents alone would not.
    EXPECT_EQ(a.sql().text().constData(), b.sql().text().constData());
    a.sql().set(1, QStringLiteral("FROM U"));
    EXPECT_EQ(a.sql().text(), QStringLiteral("SELECT A\r\nFROM U\r\nWHERE :X = 1\r\n"));
    EXPECT_EQ(b.sql().text(), QStringLiteral("SELECT A\r\nFROM T\r\nWHERE :X = 1\r\n"));
    // The inserted line shifts the others down, so index 3 is now the line with :X, which is
    // removed. The added text contains a line break and becomes two lines, which brings :Y and :Z.
    a.sql().insert(0, QStringLiteral("-- first"));
    a.sql().removeAt(3);
    a.sql().add(QStringLiteral("WHERE :Y = 2\nAND :Z = 3"));
    EXPECT_EQ(a.sql().lines(), QStringList({"-- first", "SELECT A", "FROM U", "WHERE :Y = 2", "AND :Z = 3"}));
    EXPECT_EQ(a.params().count(), 2);  // the parameters follow the changed lines
    EXPECT_EQ(b.params().count(), 1);
    // Three lines have the indexes 0 to 2. An index past the end raises an error and does not
    // extend the text with empty lines.
    EXPECT_THROW(b.sql().set(3, QStringLiteral("x")), EDatabaseError);
    EXPECT_THROW(b.sql().insert(4, QStringLiteral("x")), EDatabaseError);
    b.sql().clear();
    EXPECT_TRUE(b.sql().isEmpty());
    EXPECT_EQ(b.sql().text(), QString());
}

// Queries opened together read what each reads opened alone (rows, types, calculated
// fields that read a query before them), on PostgreSQL in one round trip; a query
// already open is not read again. A failure raises the failing text's error, opens
// none of them and leaves the connection outside any transaction. Inside a
// transaction they read one after another, and see its rows.
TEST_P(QueryTest, QueriesOpenedTogetherReadAsEachAloneInOneRoundTrip)
{
    const char* const texts[] = {
        "SELECT I_ZUVO, N_ZUVO, L_TR, DATE_ND FROM IPI0.T_ZUVO WHERE I_ZUVO <= :N ORDER BY I_ZUVO",
        "SELECT I_ZUVO, KM, M, H_I_ZUVO FROM IPI0.T_ZUVO WHERE I_ZUVO > :N ORDER BY I_ZUVO",
        "SELECT COUNT(*) AS C FROM IPI0.T_ZUVO WHERE I_ZUVO < 0",
    };
    // Three builds the same set of queries each time, so that sets opened in different ways can be
    // compared. It owns the queries through unique_ptr, so their addresses stay the same while the
    // vector grows; the hook below keeps such an address and needs the set to live as long as the
    // second query is used.
    struct Three {
        std::vector<std::unique_ptr<Query>> q;
        explicit Three(Connection& c, const char* const (&texts)[3], int n)
        {
            for (const char* t : texts) {
                q.push_back(std::make_unique<Query>(c));
                q.back()->setSql(QString::fromUtf8(t));
                // The third text has no :N, and paramByName would raise an error for it.
                if (q.back()->findParam("N"))
                    q.back()->paramByName("N").setAsInteger(n);
            }
            // The second's calculated field reads the first's rows, as a card's
            // volumes read their parts.
            Query* first = q[0].get();
            q[1]->addCalculatedField("FIRST_ROWS", ftInteger);
            // The hook needs the rows of the first query while those of the second are calculated.
            // The first therefore stands before the second in sets(), and code that opens them in
            // turn must keep that order.
            q[1]->setOnCalcFields(
                [first](DataSet& ds) { ds.fieldByName("FIRST_ROWS").setValue(Variant(first->recordCount())); });
        }
        std::vector<DataSet*> sets() const { return {q[0].get(), q[1].get(), q[2].get()}; }
    };
    // Writes each row as text with the name, type number and value of each field, calculated ones
    // included, so one comparison covers them together. It walks the query and leaves it at the
    // end.
    auto rowsOf = [](Query& q) {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i).fieldName() + u':' + QString::number(int(q.field(i).dataType())) + u'=' +
                           q.field(i).value().debugText();
            out << row.join(u' ');
        }
        return out;
    };
    Three alone(conn, texts, 2);
    for (auto& q : alone.q)
        q->open();

    Three together(conn, texts, 2);
    // The third query is opened in advance and before the counters are read, so its own trip is
    // not counted and openTogether has two queries left to read.
    together.q[2]->open();
    const uint64_t trips = conn.roundTrips(), sent = conn.statementsSent();
    DataSet::openTogether(together.sets());
    EXPECT_EQ(conn.roundTrips() - trips, pg() ? 1u : 0u);
    if (pg()) {
        EXPECT_EQ(conn.statementsSent() - sent, 4u);  // BEGIN READ ONLY, two reads, COMMIT
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_TRUE(together.q[i]->isActive());
        EXPECT_EQ(rowsOf(*together.q[i]), rowsOf(*alone.q[i]));
        // Two empty lists would also be equal, so this makes sure that rows were compared. The
        // third text matches no row of the table but still returns one, with the count 0.
        EXPECT_FALSE(rowsOf(*together.q[i]).isEmpty());
    }
    // rowsOf left the cursor at the end. The first query holds rows 1 and 2, so the calculated
    // field is 2.
    together.q[1]->first();
    EXPECT_EQ(together.q[1]->fieldByName("FIRST_ROWS").asInteger(), 2);

    // One text fails: its error, nothing open, the connection goes on.
    Three failing(conn, texts, 2);
    // The broken text stands in the middle, so the queries before and after it, whose texts are
    // right, must stay closed too.
    failing.q[1]->setSql("SELECT NOPE FROM IPI0.T_ZUVO");
    try {
        DataSet::openTogether(failing.sets());
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sql().trimmed(), QStringLiteral("SELECT NOPE FROM IPI0.T_ZUVO"));
    }
    for (auto& q : failing.q)
        EXPECT_FALSE(q->isActive());
    EXPECT_FALSE(conn.inTransaction());
    // A statement that succeeds after the failure shows that the connection is still usable. The
    // row stays in the table, so there are six from here on.
    exec("INSERT INTO IPI0.T_ZUVO (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (6, X'00', '01.01.2000', '31.12.9999')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.T_ZUVO").toInt(), 6);

    // Inside a transaction: one after another, its rows seen.
    Transaction t(conn);
    exec("INSERT INTO IPI0.T_ZUVO (I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (7, X'00', '01.01.2000', '31.12.9999')");
    // One read is measured first, and the group must then cost three times as much. Counting in
    // this unit makes the check hold for an engine that reports no round trips as well.
    Three one(conn, texts, 2);
    uint64_t before = conn.roundTrips();
    one.q[0]->open();
    const uint64_t perRead = conn.roundTrips() - before;
    Three inside(conn, texts, 2);
    before = conn.roundTrips();
    DataSet::openTogether(inside.sets());
    EXPECT_EQ(conn.roundTrips() - before, 3 * perRead);
    // Rows 3, 4 and 5, row 6 from above and the uncommitted row 7 are greater than 2, which makes
    // five. Without row 7 it would be four.
    EXPECT_EQ(inside.q[1]->recordCount(), 5);
    t.rollback();
}
