#include "core/data/metadata.h"
#include "core/data/preferences.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/process/globals.h"
#include "data_db_test.h"
#include "fake_host.h"
#include "platform/regional.h"
#include "platform/textcodec.h"

namespace {

class MetadataTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral(
            "CREATE TABLE IPI0.T_TYPES (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(8, 2) NOT NULL, "
            "F DOUBLE, C CHAR(3), V VARCHAR(20) NOT NULL, DT DATE, BL BLOB, PRIMARY KEY (I))"));
        exec(QStringLiteral("CREATE TABLE IPI0.T_FREE (A INTEGER)"));
        host = std::make_unique<FakeHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
    }
    void TearDown() override
    {
        session.reset();
        DataDbTest::TearDown();
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
};

}  // namespace

TEST_P(MetadataTest, NotNullColumns)
{
    const Variant cols = GetColumnDetails(*session, QStringLiteral("t_types"), 0);
    ASSERT_TRUE(cols.isArray());
    EXPECT_EQ(cols.lowBound(), 1);
    EXPECT_EQ(cols.elements(), (std::vector<Variant>{Variant(QStringLiteral("I")), Variant(QStringLiteral("D")),
                                                     Variant(QStringLiteral("V"))}));
    EXPECT_TRUE(GetColumnDetails(*session, QStringLiteral("IPI0.T_FREE"), 0).isEmpty());
    EXPECT_TRUE(GetColumnDetails(*session, QStringLiteral("IPI0.NOTHING' OR '1'='1"), 0).isEmpty());
    EXPECT_FALSE(session->query().isActive());

    // More than a hundred such columns are all listed.
    QStringList defs;
    for (int i = 0; i < 120; ++i)
        defs << QStringLiteral("C%1 INTEGER NOT NULL").arg(i);
    exec(QStringLiteral("CREATE TABLE IPI0.T_WIDE (%1)").arg(defs.join(QStringLiteral(", "))));
    EXPECT_EQ(GetColumnDetails(*session, QStringLiteral("T_WIDE"), 0).highBound(), 120);
}

TEST_P(MetadataTest, CompatibilityOfColumns)
{
    struct Case {
        const char *a, *b;
        bool expected;
    };
    const Case cases[] = {
        {"I", "F", false},  {"F", "I", true},    {"D", "F", true},    {"S", "B", true},      {"C", "V", true},
        {"V", "DT", false}, {"BL", "BL", false}, {"I", "NOPE", true}, {"BL", "NOPE", false}, {"DT", "DT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(FieldsCompatible(*session, QStringLiteral("T_TYPES"), QString::fromLatin1(c.a),
                                   QStringLiteral("t_types"), QString::fromLatin1(c.b)),
                  c.expected);
    }
    EXPECT_TRUE(
        FieldsCompatible(*session, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("W")));
}

TEST_P(MetadataTest, ExpressionsAndAggregates)
{
    regionalSettings().decimalSeparator = u',';
    struct Case {
        const char* field;
        const char* op;
        const char* expr;
        bool expected;
    };
    const Case cases[] = {
        {"D", "=", "12,5", true},          {"D", "=", "12", true},           {"D", "=", "-1", false},
        {"D", ">", "1.5", false},          {"I", "=", "-15", true},          {"I", "=", "1-5", false},
        {"I", "<", "1,5", false},          {"V", "=", "'мост'", true},       {"V", "=", "мост", false},
        {"DT", "=", "'01.01.2020'", true}, {"DT", "=", "01.01.2020", false}, {"BL", "=", "'x'", false},
        {"BL", "is null", "", true},       {"I", "IS NOT NULL", "x", true},  {"V", "like", "anything", true},
        {"I", "LIKE", "1", false},         {"NOPE", "=", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.op + " " + c.expr);
        EXPECT_EQ(ValidExpression(*session, QStringLiteral("T_TYPES"), QString::fromLatin1(c.field),
                                  QString::fromUtf8(c.op), QString::fromUtf8(c.expr)),
                  c.expected);
    }
    struct Agg {
        const char* field;
        const char* fn;
        bool expected;
    };
    const Agg aggs[] = {
        {"DT", "СРЕДНЕЕ", false}, {"DT", "минимум", true},  {"V", "МАКСИМУМ", false}, {"V", "КОЛИЧЕСТВО", true},
        {"BL", "СУММА", false},   {"BL", "показать", true}, {"BL", "", true},         {"I", "СУММА", true},
    };
    for (const Agg& a : aggs) {
        SCOPED_TRACE(std::string(a.field) + " " + a.fn);
        EXPECT_EQ(ValidAgregateFunction(*session, QStringLiteral("T_TYPES"), QString::fromLatin1(a.field),
                                        QString::fromUtf8(a.fn)),
                  a.expected);
    }
}

ZUVO_DATA_DB_TEST_P(MetadataTest);

namespace {

class PreferencesTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE IPI0.I_PREF_OTHER (USER_ID INTEGER NOT NULL, PREF_ID INTEGER NOT NULL, "
                            "ZAPUSH DOUBLE, PRIMARY KEY (USER_ID, PREF_ID))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.I_PREF_VIEW (USER_ID INTEGER NOT NULL, SHOW_MAP SMALLINT, TITLE VARCHAR(40), "
            "SINCE DATE, PRIMARY KEY (USER_ID))"));
        host = std::make_unique<FakeHost>(conn);
        session = std::make_unique<TableDataSession>(*host);
    }
    void TearDown() override
    {
        session.reset();
        DataDbTest::TearDown();
    }
    Variant stored(int user, int pref)
    {
        return scalar(QStringLiteral("SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = %1 AND PREF_ID = %2")
                          .arg(user)
                          .arg(pref));
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
};

Variant prefRow(std::initializer_list<std::pair<const char*, Variant>> cells)
{
    Variant v = Variant::createArray(varVariant, {{0, 1}, {0, int(cells.size()) - 1}});
    int j = 0;
    for (const auto& [name, value] : cells) {
        v.set(0, j, Variant(QString::fromLatin1(name)));
        v.set(1, j, value);
        ++j;
    }
    return v;
}

}  // namespace

TEST(PreferenceClasses, IdsAndKeys)
{
    for (int id : {10, 100, 114, 200, 203, 250, 263, 300, 302, 700, 701, 800, 803, 900, 3000, 4999})
        EXPECT_EQ(PrefIdClass(id), 10) << id;
    for (int id : {1, 11, 99, 115, 204, 264, 999, 2000, 2216, 5000, -1})
        EXPECT_EQ(PrefIdClass(id), 30) << id;
    EXPECT_EQ(PrefNameClass(QStringLiteral("uxml_qel_url")), 30);
    EXPECT_EQ(PrefNameClass(QStringLiteral("UXML_VEXASYNCSERVICE_PASSW")), 30);
    EXPECT_EQ(PrefNameClass(QStringLiteral("UXML_TREE_ORDER")), 10);
}

TEST_P(PreferencesTest, NumericPreferencesByOwner)
{
    EXPECT_EQ(GetUserPref(*session, 100, 5), 5.0);
    SetUserPref(*session, 100, 3);
    EXPECT_EQ(stored(7, 100).toDouble(), 3.0);
    SetUserPref(*session, 100, 2.5);  // an update of the same row
    EXPECT_EQ(stored(7, 100).toDouble(), 2.5);
    EXPECT_EQ(GetUserPref(*session, 100, 5), 2.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_OTHER")).toInt(), 1);

    // A common preference: read from USER_ID 0; written only with status 30.
    exec(QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER VALUES (0, 999, 4)"));
    EXPECT_EQ(GetUserPref(*session, 999, 1), 4.0);
    SetUserPref(*session, 2000, 1);  // status 10: nothing
    EXPECT_TRUE(stored(0, 2000).isEmpty());
    host->status = 30;
    SetUserPref(*session, 2000, 1);
    EXPECT_EQ(stored(0, 2000).toDouble(), 1.0);
    EXPECT_TRUE(stored(7, 2000).isEmpty());
}

TEST_P(PreferencesTest, AFailedWriteReachesTheClient)
{
    exec(QStringLiteral("DROP TABLE IPI0.I_PREF_OTHER"));
    exec(QStringLiteral("CREATE TABLE IPI0.I_PREF_OTHER (USER_ID INTEGER NOT NULL, PREF_ID INTEGER NOT NULL, "
                        "ZAPUSH DOUBLE CHECK (ZAPUSH < 100), PRIMARY KEY (USER_ID, PREF_ID))"));
    EXPECT_THROW(SetUserPref(*session, 100, 500), Exception);
    EXPECT_TRUE(stored(7, 100).isEmpty());
}

TEST_P(PreferencesTest, AssessmentMethodSwitchesOnlyOnAChange)
{
    host->status = 30;
    host->guide1991 = true;
    SetUserPref(*session, 1, 1);  // nothing stored: default = the value itself
    EXPECT_TRUE(host->methods.isEmpty());
    SetUserPref(*session, 1, 0);
    EXPECT_EQ(host->methods, QList<int>{0});
    SetUserPref(*session, 1, 0);  // the stored value: no switch
    EXPECT_EQ(host->methods, QList<int>{0});
    host->guide1991 = false;
    SetUserPref(*session, 1, 1);
    EXPECT_EQ(host->methods, QList<int>{0});
    EXPECT_EQ(stored(0, 1).toDouble(), 1.0);
}

TEST_P(PreferencesTest, PreferenceRowsWrittenAndReadBack)
{
    Variant row = prefRow({{"SHOW_MAP", Variant(true)},
                           {"TITLE", Variant(QStringLiteral("Мосты 'Север'"))},
                           {"SINCE", Variant::fromDate(45366)}});
    SetUserPreferences(*session, row, 7, QStringLiteral("I_PREF_VIEW"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SHOW_MAP FROM IPI0.I_PREF_VIEW WHERE USER_ID = 7")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TITLE FROM IPI0.I_PREF_VIEW WHERE USER_ID = 7")),
              Variant(QStringLiteral("Мосты 'Север'")));

    Variant update = prefRow({{"TITLE", Variant()}, {"SHOW_MAP", Variant(false)}});
    SetUserPreferences(*session, update, 7, QStringLiteral("i_pref_view"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT TITLE FROM IPI0.I_PREF_VIEW WHERE USER_ID = 7")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_VIEW")).toInt(), 1);

    const Variant back = GetUserPreferences(*session, 7, QStringLiteral("I_PREF_VIEW"));
    ASSERT_EQ(back.dimCount(), 2);
    EXPECT_EQ(back.at(0, 0), Variant(QStringLiteral("SHOW_MAP")));
    EXPECT_EQ(back.at(1, 0).toInt(), 0);
    EXPECT_EQ(back.at(0, 2), Variant(QStringLiteral("SINCE")));
    EXPECT_EQ(back.at(1, 2).toDate(), 45366.0);
    EXPECT_TRUE(GetUserPreferences(*session, 0, QStringLiteral("I_PREF_VIEW")).isEmpty());
}

TEST_P(PreferencesTest, PreferenceRowsAreGuarded)
{
    Variant row = prefRow({{"TITLE", Variant(QStringLiteral("x"))}});
    // Another user's row, or the common row without status 30.
    EXPECT_THROW(SetUserPreferences(*session, row, 8, QStringLiteral("I_PREF_VIEW")), EPreferenceError);
    EXPECT_THROW(SetUserPreferences(*session, row, 0, QStringLiteral("I_PREF_VIEW")), EPreferenceError);
    EXPECT_THROW(GetUserPreferences(*session, 8, QStringLiteral("I_PREF_VIEW")), EPreferenceError);
    // Table and column names are names of the schema.
    EXPECT_THROW(SetUserPreferences(*session, row, 7, QStringLiteral("I_PREF_VIEW; DROP TABLE IPI0.I_PREF_OTHER")),
                 ESchemaNameError);
    EXPECT_THROW(SetUserPreferences(*session, row, 7, QStringLiteral("I_PREF_OTHER2")), ESchemaNameError);
    Variant badColumn = prefRow({{"TITLE = 'x', USER_ID", Variant(1)}});
    EXPECT_THROW(SetUserPreferences(*session, badColumn, 7, QStringLiteral("I_PREF_VIEW")), EPreferenceError);
    Variant userColumn = prefRow({{"USER_ID", Variant(8)}});
    EXPECT_THROW(SetUserPreferences(*session, userColumn, 7, QStringLiteral("I_PREF_VIEW")), EPreferenceError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PREF_VIEW")).toInt(), 0);
    // The common row with status 30.
    host->status = 30;
    SetUserPreferences(*session, row, 0, QStringLiteral("I_PREF_VIEW"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TITLE FROM IPI0.I_PREF_VIEW WHERE USER_ID = 0")),
              Variant(QStringLiteral("x")));
}

TEST_P(PreferencesTest, OnlyPreferenceTablesAreReached)
{
    // A table of the users' rights with USER_ID, like the users, sessions or exports.
    exec(QStringLiteral("CREATE TABLE IPI0.T_RIGHTS (USER_ID INTEGER NOT NULL, STATUS_ID INTEGER)"));
    exec(QStringLiteral("INSERT INTO IPI0.T_RIGHTS VALUES (7, 10)"));
    Variant row = prefRow({{"STATUS_ID", Variant(30)}});
    for (int status : {10, 30}) {
        host->status = status;
        for (const char* name : {"T_RIGHTS", " t_rights", "I_PREFX"}) {
            SCOPED_TRACE(name);
            try {
                SetUserPreferences(*session, row, 7, QString::fromLatin1(name));
                ADD_FAILURE() << "written";
            } catch (const EPreferenceError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Таблица IPI0.%1 не является таблицей настроек пользователя")
                                           .arg(QString::fromLatin1(name).trimmed().toUpper()));
            }
            EXPECT_THROW(GetUserPreferences(*session, 7, QString::fromLatin1(name)), EPreferenceError);
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_ID FROM IPI0.T_RIGHTS WHERE USER_ID = 7")).toInt(), 10);
    // The desktop is one of them.
    exec(QStringLiteral("CREATE TABLE IPI0.I_DESKTOP (USER_ID DECIMAL(16, 0) NOT NULL, I_ZUVO INTEGER NOT NULL, "
                        "D_DESC VARCHAR(32), PRIMARY KEY (USER_ID, I_ZUVO))"));
    exec(QStringLiteral("INSERT INTO IPI0.I_DESKTOP VALUES (7, 101, 'a')"));
    Variant desc = prefRow({{"D_DESC", Variant(QStringLiteral("b"))}});
    SetUserPreferences(*session, desc, 7, QStringLiteral("I_DESKTOP"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT D_DESC FROM IPI0.I_DESKTOP WHERE USER_ID = 7")),
              Variant(QStringLiteral("b")));
}

TEST_P(PreferencesTest, AddressesLoseTheirCredentialsBelowTheAdministrator)
{
    struct Case {
        const char *stored, *shown;
    };
    const Case cases[] = {
        {"http://u:p@host:8080/path?q=a@b#f", "http://host:8080/path?q=a@b#f"},
        {"https://u:p%40x@host", "https://host"},
        {"https://user:pa@ss@host/", "https://host/"},
        {"ftp://a@files/x; http://b:c@web/", "ftp://files/x; http://web/"},
        {"http://host/path?mail=a@b", "http://host/path?mail=a@b"},
        {"mailto:a@b", "mailto:a@b"},
        {"1;3;2", "1;3;2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        host->prefs[QStringLiteral("UXML_QEL_URL")] = QString::fromLatin1(c.stored);
        for (int status : {10, 20}) {
            host->status = status;
            EXPECT_EQ(GetUserPrefString(*session, QStringLiteral("uxml_qel_url"), QString()),
                      QString::fromLatin1(c.shown));
        }
        host->status = 30;
        EXPECT_EQ(GetUserPrefString(*session, QStringLiteral("UXML_QEL_URL"), QString()),
                  QString::fromLatin1(c.stored));
    }
}

TEST_P(PreferencesTest, TextPreferencesAndBlocks)
{
    SetUserPrefString(*session, QStringLiteral("UXML_TREE_ORDER"), QStringLiteral("1;2"));
    EXPECT_EQ(GetUserPrefString(*session, QStringLiteral("uxml_tree_order"), QString()), QStringLiteral("1;2"));
    EXPECT_EQ(GetUserPrefString(*session, QStringLiteral("UXML_NONE"), QStringLiteral("def")), QStringLiteral("def"));

    // "Мо" then a zero that ends the text; values below 65536 are shifted first.
    const QByteArray cp = toCp1251(QStringLiteral("Мо"));
    exec(QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER VALUES (7, 3000, %1)").arg(uint8_t(cp[0]) << 8));
    exec(QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER VALUES (7, 3001, %1)").arg(uint32_t(uint8_t(cp[1])) << 24));
    exec(QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER VALUES (7, 3002, 0)"));
    exec(QStringLiteral("INSERT INTO IPI0.I_PREF_OTHER VALUES (7, 3003, %1)").arg(uint8_t(cp[0]) << 8));
    EXPECT_EQ(ReadUserPrefBlock(*session, 7, 3000, 3999), QStringLiteral("Мо"));
    EXPECT_EQ(ReadUserPrefBlock(*session, 7, 4000, 4999), QString());
}

ZUVO_DATA_DB_TEST_P(PreferencesTest);
