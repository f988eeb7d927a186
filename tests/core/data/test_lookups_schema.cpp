// The named lookups whose tables the schema holds run on both engines, and read what
// the reference tables hold at the current date.
#include "core/data/lookups.h"
#include "core/process/globals.h"
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "core/schema/table_functions.h"
#include "data_db_test.h"
#include "platform/datetime.h"
#include "platform/db/field.h"
#include "platform/format.h"
#include "support/test_schema_env.h"

#include <map>
#include <optional>
#include <vector>

namespace {

// Runs the lookups on an installed schema without demo data, so the expected counts follow from
// the few rows a test inserts itself.
class LookupsOnSchema : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        // The base SetUp may have skipped or failed without stopping this function; the schema
        // must not be installed then.
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallSchema(conn);
    }

    // Opens the lookup at 15.03.2024 and returns its row count.
    int rows(const QString& name, const QString& railway = QStringLiteral("*"), const Variant& scope = Variant())
    {
        QStringList sql;
        // The dates that go into the text as literals are written year first, as in the rows the
        // tests insert.
        EXPECT_TRUE(BuildLookupSql(name, sql, railway, kDate, QStringLiteral("yyyy-mm-dd"), 7, scope))
            << name.toStdString();
        Query q(conn);
        q.setSql(sql);
        // Dictionary queries take the date as parameters, while other lookups carry it as a
        // literal and may have nothing to set here. The name is matched by part, so a decorated
        // CURR_DATE is found too.
        for (Param& p : q.params())
            if (p.name().contains(QLatin1String("CURR_DATE")))
                p.setValue(Variant::fromDate(kDate));
        // A query that fails to open is reported with its full SQL, and the caller's loop goes on
        // to the next name. The -1 matches no expected count.
        try {
            q.open();
        } catch (const Exception& e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.message().toStdString() << "\n"
                          << sql.join(u'\n').toStdString();
            return -1;
        }
        return q.recordCount();
    }

    static constexpr TDateTime kDate = 45366;
};

}  // namespace

// Running a lookup proves that its tables and columns exist in the schema; the row counts prove
// that the period filter works.
TEST_P(LookupsOnSchema, DictionaryClassesAndClassifiersRun)
{
    // This row is valid on 15.03.2024 and the next one ended in 2010, so names of class 1420 must
    // give 1 row and not 2.
    exec(QStringLiteral(
        "INSERT INTO IC00.H_DIC_OBJECTS (OBJECT_ID, CLASS_ID, OBJECT_KOD, OBJECT_NAME, DATE_ND, DATE_KD) "
        "VALUES (1, 1420, 5, 'бетон', '2000-01-01', '9999-12-31')"));
    exec(QStringLiteral(
        "INSERT INTO IC00.H_DIC_OBJECTS (OBJECT_ID, CLASS_ID, OBJECT_KOD, OBJECT_NAME, DATE_ND, DATE_KD) "
        "VALUES (2, 1420, 6, 'сталь', '2000-01-01', '2010-01-01')"));
    // (S_DET is first the structure-part table; its dictionary row is reached in lower case.)
    for (const DictionaryEntry& e : dictionaryTable())
        EXPECT_EQ(rows(e.name == QLatin1String("S_DET") ? QStringLiteral("s_det") : e.name), e.classId == 1420 ? 1 : 0)
            << e.name.toStdString();
    // A class number that is not in the dictionary table still runs, and finds nothing.
    EXPECT_EQ(rows(QStringLiteral("777")), 0);

    exec(QStringLiteral(
        "INSERT INTO IPI0.S_KONST (C_KONST, N_KONST, DATE_ND, DATE_KD) VALUES (1, 'разрезная', '2000-01-01', "
        "'9999-12-31')"));
    // S_KONST is the one classifier given a row here, so the others have to come back empty.
    for (const QString& name : ipi0ClassifierNames()) {
        if (name == QLatin1String("S_ZUVO"))
            continue;  // the kinds of structures: a table of its own shape
        EXPECT_EQ(rows(name), name == QLatin1String("S_KONST") ? 1 : 0) << name.toStdString();
    }
}

// The two degrees share their name, C_RAZ and C_DEF and differ in limits and category. S_STEPR and
// S_STEPR_D list both, while STEPR gives a single row for the pair.
TEST_P(LookupsOnSchema, DegreesOfDefectsAndRailways)
{
    exec(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, MIN, MAX, KAT, C_DEF, DATE_ND, DATE_KD) VALUES "
        "(10, 'трещина', 10, 0.3, 1.5, 2, 205, '2000-01-01', '9999-12-31')"));
    // The missing lower limit checks that S_STEPR_D, which writes limits into a text, still
    // returns the row.
    exec(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, MIN, MAX, KAT, C_DEF, DATE_ND, DATE_KD) VALUES "
        "(20, 'трещина', 10, NULL, 0.3, 1, 205, '2000-01-01', '9999-12-31')"));
    EXPECT_EQ(rows(QStringLiteral("S_STEPR")), 2);
    EXPECT_EQ(rows(QStringLiteral("S_STEPR_D")), 2);
    EXPECT_EQ(rows(QStringLiteral("STEPR")), 1);
    EXPECT_EQ(rows(QStringLiteral("S_QUAL")), 0);
    exec(QStringLiteral("INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (17, 'Северная'); "
                        "INSERT INTO IC00.DOR (DOR_KOD, NAME) VALUES (1, 'Октябрьская')"));
    EXPECT_EQ(rows(QStringLiteral("DOR")), 2);
    // With two railways stored, a count of 1 shows that the railway condition reached the query.
    EXPECT_EQ(rows(QStringLiteral("DOR"), QStringLiteral("17")), 1);
}

ZUVO_DATA_DB_TEST_P(LookupsOnSchema);

// -- every named lookup on the demo data, on both engines ---------------------------

namespace {

// The lookups that name tables of their own (the dictionary classes and the IPI0
// classifiers are run separately); S_RWORK$1 is the works of user 1.
const char* const kNamedLookups[] = {
    "STAN",    "H_STAN",  "PUTST",     "H_PUTST",   "PUTGL",   "H_PODR",    "ICP0.H_PODR", "SPCSTANP",  "SPC_PUT",
    "PRED",    "H_PRED",  "DOR",       "UP",        "H_UP",    "S_DET",     "N_DET",       "I_DETAILS", "S_DET_B",
    "N_PS_MP", "N_OP",    "N_PEOP",    "PUTIN",     "PUTI_MB", "PS_MB",     "PS_MP_AD",    "S_DEF",     "S_DEF_PURE",
    "S_QUAL",  "S_STEPR", "S_STEPR_D", "S_RWORK$1", "STEPR",   "WORKS_SQL",
};

// Reads the first row without testing for the end, so the query must yield one. The callers pass
// aggregates without GROUP BY, which give a row even over an empty table.
int scalar(Connection& c, const char* sql)
{
    Query q(c);
    q.setSql(QString::fromUtf8(sql));
    q.open();
    return q.field(0).asInteger();
}

// Reads the value as text, so trailing zeros such as those of "12.50" can be checked. The query
// has to find a row.
QString scalarText(Connection& c, const char* sql)
{
    Query q(c);
    q.setSql(QString::fromUtf8(sql));
    q.open();
    return q.field(0).asString();
}

// The fixed seed makes repeated runs generate the same data, which the row by row comparison of
// the two engines relies on.
DemoDataOptions lookupDemo()
{
    DemoDataOptions o;
    o.seed = 77;
    o.structures = 400;
    o.railways = 2;
    o.adminPassword = QStringLiteral("демо");
    return o;
}

// Every row of a lookup as text, the rows sorted (lookups without ORDER BY come in
// the engine's order). Numbers as numbers, whatever type the engine reports.
QStringList lookupRows(Connection& c, const QString& name, const Variant& scope = Variant())
{
    QStringList sql;
    // The user is 1 because kNamedLookups contains S_RWORK$1; another user would have that name
    // refused.
    if (!BuildLookupSql(name, sql, QStringLiteral("*"), EncodeDate(2024, 3, 15), QStringLiteral("yyyy-mm-dd"), 1,
                        scope)) {
        ADD_FAILURE() << "no lookup " << name.toStdString();
        return {};
    }
    Query q(c);
    q.setSql(sql);
    // Every parameter gets the date, whatever its name.
    for (Param& p : q.params())
        p.setValue(Variant::fromDate(EncodeDate(2024, 3, 15)));
    // A failed query is reported here and gives an empty list, so callers that drop the result
    // still fail on it.
    try {
        q.open();
    } catch (const Exception& e) {
        ADD_FAILURE() << name.toStdString() << ": " << e.message().toStdString();
        return {};
    }
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const Variant v = q.field(i).value();
            // Text is quoted and null is not, so a null differs from the string 'NULL'. Numbers go
            // through a double with 12 significant digits: an integer 5 on one engine and a
            // decimal 5.00 on the other both become 5.
            if (v.isClear())
                cells << QStringLiteral("NULL");
            else if (v.isString())
                cells << u'\'' + v.toString() + u'\'';
            else if (v.vtype() == varDate)
                cells << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), v.toDate());
            else
                cells << QString::number(v.toDouble(), 'g', 12);
        }
        rows << cells.join(u'|');
    }
    // Sorted rows can be compared by position, even for lookups that set no order.
    rows.sort();
    return rows;
}

// Each test runs on a generated database of its own, so the selection rows one test inserts do not
// reach another.
class LookupsOnDemoData : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, before a PostgreSQL database is asked for.
        if (GetParam() == DbEngine::PostgreSQL && !testenv::havePg())
            GTEST_SKIP() << "ZUVO_TEST_PG is not set";
        db.emplace(GetParam(), testenv::Start::Schema);
        GenerateDemoData(db->connection, lookupDemo());
        // The metal tests call the F_METAL functions through TABLE(...) on this same connection,
        // so they are registered on it before a test body runs.
        RegisterSchemaTableFunctions(db->connection);
    }
    // Optional because the database can be created only after the engine check in SetUp.
    std::optional<testenv::TestDatabase> db;
};

}  // namespace

TEST_P(LookupsOnDemoData, EveryNamedLookupReadsDemoRows)
{
    for (const char* name : kNamedLookups)
        EXPECT_FALSE(lookupRows(db->connection, QString::fromLatin1(name)).isEmpty()) << name;
    // Structure-part lookups for one structure and for the structures of a table expression.
    const int bridge = scalar(db->connection, "SELECT MIN(I_ZUVO) FROM IPI0.I_PS");
    // The scope is tried in both its forms: a number becomes a condition on I_ZUVO, and a text is
    // joined as a table expression.
    for (const char* name : {"S_DET", "N_PS_MP", "N_OP", "S_DET_B"}) {
        EXPECT_FALSE(lookupRows(db->connection, QString::fromLatin1(name), Variant(bridge)).isEmpty()) << name;
        EXPECT_FALSE(lookupRows(db->connection, QString::fromLatin1(name),
                                Variant(QStringLiteral("(SELECT DISTINCT I_ZUVO FROM IPI0.I_PS)")))
                         .isEmpty())
            << name;
    }
    // The dictionary classes and the classifiers run (rows only where the demo has them).
    for (const DictionaryEntry& e : dictionaryTable())
        lookupRows(db->connection, e.name == QLatin1String("S_DET") ? QStringLiteral("1413") : e.name);
    // The rows are not looked at: lookupRows itself adds the failure when a lookup is unknown or
    // its query does not open.
    for (const QString& name : ipi0ClassifierNames())
        lookupRows(db->connection, name);
    EXPECT_FALSE(lookupRows(db->connection, QStringLiteral("S_MAT")).isEmpty());
}

TEST_P(LookupsOnDemoData, DegreesReadWithTheirMeasuresAsTheServerEngineWritesThem)
{
    // The degree texts cut the zeros of the DECIMAL text: "до 10 мм", never "до 1 мм".
    const QStringList rows = lookupRows(db->connection, QStringLiteral("S_STEPR_D"));
    // The line breaks keep a searched text from matching across two rows.
    const QString all = rows.join(u'\n');
    // The leading quote ties the match to the start of a cell, so nothing may stand before the
    // name of the defect.
    EXPECT_TRUE(all.contains(QStringLiteral("'ширина раскрытия трещины более 1 мм от 1 до 10 мм, 3 категория")))
        << all.toStdString();
    // The comma in "0,3" belongs to the degree's name, while the limits after it are written with
    // a point. The lower limit has to read as 0 and not be left out.
    EXPECT_TRUE(all.contains(QStringLiteral("'ширина раскрытия трещины до 0,3 мм от 0 до 0.3 мм, 1 категория")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'потеря сечения более 10 % от 10 до 100 мм, 3 категория")))
        << all.toStdString();
    // A work's labour keeps its two decimals in a text.
    EXPECT_EQ(scalarText(db->connection, "SELECT CHAR(TRUD) FROM IPI0.S_RWORK WHERE C_RWORK = 1151"),
              QStringLiteral("12.50"));
}

// Counts the steel elements with plain SQL first and holds the table functions to that count. The
// later checks then compare the painting rows of one distance with those of all distances.
TEST_P(LookupsOnDemoData, MetalTableFunctionsReadTheSelectionsSteel)
{
    Connection& c = db->connection;
    // The functions read the structures selected for a user. Here user 1 selects every structure
    // version valid on the date.
    c.execute("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT 1, I_ZUVO, H_I_ZUVO, 0 FROM "
              "IPI0.I_ZUVO WHERE DATE_ND <= '2024-03-15' AND DATE_KD > '2024-03-15'");
    // The steel elements: spans of steel (material 10 or 170), piers and stairs of the
    // railway bridges, footbridges and road overpasses with a row of steel.
    QStringList elements;
    // The tuples hold the table, its C_DET code and whether it holds spans. Spans must also have
    // C_MT_PS 10 or 170, on top of the steel row in I_V_MAT that all the tables need.
    for (const auto& [table, cDet, spans] :
         {std::tuple{"I_PS", 20, true}, std::tuple{"I_OP", 30, false}, std::tuple{"I_PEPS", 20, true},
          std::tuple{"I_PESXK", 50, false}, std::tuple{"I_GDP_SX", 50, false}, std::tuple{"I_PEOP", 30, false},
          std::tuple{"I_ADPS", 20, true}, std::tuple{"I_ADOP", 30, false}})
        elements << QStringLiteral(
                        "SELECT P.I_ZUVO, %2 AS C_DET, P.N_DET FROM IPI0.%1 P, IPI0.I_ZUVO Z WHERE Z.I_ZUVO = "
                        "P.I_ZUVO AND Z.H_I_ZUVO = P.H_I_ZUVO AND Z.DATE_ND <= '2024-03-15' AND Z.DATE_KD > "
                        "'2024-03-15' AND P.DATE_ND <= '2024-03-15' AND P.DATE_KD > '2024-03-15'%3 AND EXISTS "
                        "(SELECT 1 FROM IPI0.I_V_MAT V WHERE V.I_ZUVO = P.I_ZUVO AND V.H_I_ZUVO = P.H_I_ZUVO "
                        "AND V.C_DET = %2 AND V.N_DET = P.N_DET AND V.C_MAT = 10 AND V.DATE_ND <= '2024-03-15' "
                        "AND V.DATE_KD > '2024-03-15')")
                        .arg(QString::fromLatin1(table))
                        .arg(cDet)
                        .arg(spans ? QStringLiteral(" AND P.C_MT_PS IN (10, 170)") : QString());
    // The DISTINCT counts an element once even when two tables with the same C_DET give the same
    // structure and number. The temporary UTF-8 buffer lives until the whole statement ends, so
    // its pointer stays valid during the call.
    const int steel = scalar(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (%1) E) X")
                                    .arg(elements.join(QStringLiteral(" UNION ALL ")))
                                    .toUtf8()
                                    .constData());
    // With no steel in the demo data the next comparison would pass on 0 against 0.
    ASSERT_GT(steel, 0);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM TABLE(IPI0.F_METAL_DET(date('15.03.2024'), 1, 0)) AS MD"), steel);
    // User 2 has selected nothing, so the second argument must keep the selections apart.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM TABLE(IPI0.F_METAL_DET(date('15.03.2024'), 2, 0)) AS MD"), 0);

    // The unpainted tonnage of a distance, as the metal statement asks for it.
    const int pred = scalar(c, "SELECT MIN(Z.PRED_ID) FROM IPI0.I_ZUVO Z, IPI0.I_RVWORK R WHERE Z.I_ZUVO = R.I_ZUVO "
                               "AND Z.H_I_ZUVO = R.H_I_ZUVO");
    ASSERT_GT(pred, 0);
    Query q(c);
    q.setSql(QStringLiteral(
                 "SELECT COUNT(*), SUM(PE.QUANT), COUNT(PE.D_VP), MIN(PE.T) FROM TABLE(IPI0.F_METAL_PAINT(date('%1'), "
                 "1, 0, %2)) AS PE")
                 .arg(QStringLiteral("15.03.2024"))
                 .arg(pred));
    q.open();
    EXPECT_GT(q.field(0).asInteger(), 0);
    EXPECT_GT(q.field(1).asFloat(), 0.0);
    EXPECT_GT(q.field(2).asInteger(), 0);  // paintings found
    q.close();
    // The repainting periods: an element's own (999 among them) where it has one, none
    // (the user's default) for the others.
    const int withPeriod = scalar(c, "SELECT MIN(Z.PRED_ID) FROM IPI0.I_ZUVO Z, IPI0.I_OKR O WHERE Z.I_ZUVO = "
                                     "O.I_ZUVO AND Z.H_I_ZUVO = O.H_I_ZUVO AND O.T = 999");
    ASSERT_GT(withPeriod, 0);
    q.setSql(QStringLiteral("SELECT COUNT(*), COUNT(PE.T), SUM(CASE WHEN PE.T = 999 THEN 1 ELSE 0 END) FROM "
                            "TABLE(IPI0.F_METAL_PAINT(date('15.03.2024'), 1, 0, %1)) AS PE")
                 .arg(withPeriod));
    q.open();
    // COUNT(PE.T) skips nulls, so a larger COUNT(*) shows that some rows carry no period of their
    // own.
    EXPECT_GT(q.field(0).asInteger(), q.field(1).asInteger());
    EXPECT_GT(q.field(2).asInteger(), 0);
    q.close();
    // A painting counts while its period runs: with no period 10 is used, 2024 - 10 gives 2014,
    // and work from 2015 on counts. A missing date becomes 1900 and does not count. Period 999
    // takes the whole QUANT as painted. The outer CASE stops at zero, so 5 tonnes with 8 painted
    // leave 0 and not -3.
    q.setSql(QStringLiteral(
                 "SELECT SUM(CASE WHEN UM.QUANT < UM.PAINTED THEN 0 ELSE UM.QUANT - UM.PAINTED END) AS UNPAINTED "
                 "FROM (SELECT PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, (CASE PE.T WHEN 999 THEN "
                 "PE.QUANT ELSE SUM(CASE WHEN (2024 - COALESCE(PE.T, 10)) < YEAR(COALESCE(PE.D_VP, '31.12.1900')) "
                 "THEN PE.VAL ELSE 0 END) END) AS PAINTED FROM TABLE(IPI0.F_METAL_PAINT(date('15.03.2024'), 1, 0, "
                 "%1)) AS PE GROUP BY PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, PE.T) AS UM")
                 .arg(pred));
    q.open();
    // A SUM over no rows is null, so a value shows that elements were found.
    EXPECT_FALSE(q.field(0).isNull());
    q.close();
    // Every distance at once: for each distance of the selection the rows of its own
    // call, led by the distance; no other rows.
    const char* const figures = "COUNT(*), SUM(PE.QUANT), COUNT(PE.T), SUM(PE.T), COUNT(PE.D_VP), SUM(PE.VAL)";
    // Structures without a distance are left out, since the function for one distance needs a
    // number.
    q.setSql(QStringLiteral("SELECT DISTINCT Z.PRED_ID FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO Z WHERE E.USER_ID = 1 "
                            "AND Z.I_ZUVO = E.I_ZUVO AND Z.H_I_ZUVO = E.H_I_ZUVO AND Z.PRED_ID IS NOT NULL "
                            "ORDER BY 1"));
    q.open();
    std::vector<int> distances;
    for (; !q.eof(); q.next())
        distances.push_back(q.field(0).asInteger());
    q.close();
    // With a single distance the comparison could not show rows landing under the wrong one.
    ASSERT_GT(distances.size(), 1u);
    // Returns the cells of the first row as texts. It suits the aggregate queries below, which
    // give exactly one row.
    auto texts = [&](const QString& sql) {
        QStringList out;
        Query r(c);
        r.setSql(sql);
        r.open();
        for (int f = 0; f < r.fieldCount(); ++f)
            out << r.field(f).asString();
        return out;
    };
    // Each row as a text, the rows sorted: the same rows, as many times each, whatever
    // order the engine reads them in.
    auto sortedRows = [&](const QString& sql) {
        // A null is written out as a word, so it cannot be taken for an empty text.
        QStringList out;
        Query r(c);
        r.setSql(sql);
        for (r.open(); !r.eof(); r.next()) {
            QStringList row;
            for (int f = 0; f < r.fieldCount(); ++f)
                row << (r.field(f).isNull() ? QStringLiteral("null") : r.field(f).asString());
            out << row.join(u'|');
        }
        out.sort();
        return out;
    };
    // PRED_ID is left out of the compared columns because it is what F_METAL_PAINT_ALL adds in
    // front.
    const char* const columns = "PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, PE.T, PE.D_VP, PE.VAL";
    int rows = 0;
    // Inside the loop pred is the current distance and hides the one chosen above.
    for (int pred : distances) {
        // The sums and counts are compared before the rows, so a difference in totals shows up in
        // one short line.
        const QStringList own = texts(QStringLiteral("SELECT %1 FROM TABLE(IPI0.F_METAL_PAINT(date('15.03.2024'), 1, "
                                                     "0, %2)) AS PE")
                                          .arg(QLatin1String(figures))
                                          .arg(pred));
        EXPECT_EQ(texts(QStringLiteral("SELECT %1 FROM TABLE(IPI0.F_METAL_PAINT_ALL(date('15.03.2024'), 1, 0)) AS "
                                       "PE WHERE PE.PRED_ID = %2")
                            .arg(QLatin1String(figures))
                            .arg(pred)),
                  own)
            << pred;
        // Row by row: each element with its tonnes, its period and each of its works.
        EXPECT_EQ(sortedRows(QStringLiteral("SELECT %1 FROM TABLE(IPI0.F_METAL_PAINT_ALL(date('15.03.2024'), 1, 0)) "
                                            "AS PE WHERE PE.PRED_ID = %2")
                                 .arg(QLatin1String(columns))
                                 .arg(pred)),
                  sortedRows(QStringLiteral("SELECT %1 FROM TABLE(IPI0.F_METAL_PAINT(date('15.03.2024'), 1, 0, %2)) "
                                            "AS PE")
                                 .arg(QLatin1String(columns))
                                 .arg(pred)))
            << pred;
        // The first figure is COUNT(*), so this adds up the rows of the separate calls.
        rows += own[0].toInt();
    }
    EXPECT_GT(rows, 0);
    // Equal totals rule out extra rows in F_METAL_PAINT_ALL, such as rows with no distance or with
    // one outside the list.
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM TABLE(IPI0.F_METAL_PAINT_ALL(date('15.03.2024'), 1, 0)) AS PE"), rows);
}

INSTANTIATE_TEST_SUITE_P(Engines, LookupsOnDemoData, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

// A plain test without the fixture, because it needs both engines in one run and creates the two
// databases itself.
TEST(LookupsOnDemoData, NamedLookupsGiveTheSameTextsOnBothEngines)
{
    ZUVO_REQUIRE_PG();
    // Index 0 holds the SQLite rows and index 1 the PostgreSQL rows, in the order of the loop
    // below.
    std::map<QString, QStringList> rows[2];
    int i = 0;
    for (DbEngine e : {DbEngine::SQLite, DbEngine::PostgreSQL}) {
        testenv::TestDatabase db(e, testenv::Start::Schema);
        // Both databases are generated from the same options and seed, so a difference in the rows
        // comes from the engines and not from the data.
        GenerateDemoData(db.connection, lookupDemo());
        for (const char* name : kNamedLookups)
            rows[i][QString::fromLatin1(name)] = lookupRows(db.connection, QString::fromLatin1(name));
        ++i;
    }
    for (const char* name : kNamedLookups) {
        const QStringList& a = rows[0][QString::fromLatin1(name)];
        const QStringList& b = rows[1][QString::fromLatin1(name)];
        // Stops at a differing row count, since the loop below would otherwise read past the end
        // of the shorter list.
        ASSERT_EQ(a.size(), b.size()) << name;
        for (int r = 0; r < a.size(); ++r)
            EXPECT_EQ(a[r], b[r]) << name << " row " << r;
    }
}
