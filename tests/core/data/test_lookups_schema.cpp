// The named lookups whose tables the schema holds run on both engines, and read what
// the reference tables hold at the current date.
#include "core/data/lookups.h"
#include "core/process/globals.h"
#include "core/schema/schema_install.h"
#include "data_db_test.h"
#include "platform/db/field.h"

namespace {

class LookupsOnSchema : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallSchema(conn);
    }

    // Opens the lookup at 15.03.2024 and returns its row count.
    int rows(const QString& name, const QString& railway = QStringLiteral("*"), const Variant& scope = Variant())
    {
        QStringList sql;
        EXPECT_TRUE(BuildLookupSql(name, sql, railway, kDate, QStringLiteral("yyyy-mm-dd"), 7, scope))
            << name.toStdString();
        Query q(conn);
        q.setSql(sql);
        for (Param& p : q.params())
            if (p.name().contains(QLatin1String("CURR_DATE")))
                p.setValue(Variant::fromDate(kDate));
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

TEST_P(LookupsOnSchema, DictionaryClassesAndClassifiersRun)
{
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
    EXPECT_EQ(rows(QStringLiteral("777")), 0);

    exec(QStringLiteral(
        "INSERT INTO IPI0.S_KONST (C_KONST, N_KONST, DATE_ND, DATE_KD) VALUES (1, 'разрезная', '2000-01-01', "
        "'9999-12-31')"));
    for (const QString& name : ipi0ClassifierNames()) {
        if (name == QLatin1String("S_ZUVO"))
            continue;  // the kinds of structures: a table of its own shape
        EXPECT_EQ(rows(name), name == QLatin1String("S_KONST") ? 1 : 0) << name.toStdString();
    }
}

TEST_P(LookupsOnSchema, DegreesOfDefectsAndRailways)
{
    exec(QStringLiteral(
        "INSERT INTO IPI0.S_STEPR (C_STEPR, N_STEPR, C_RAZ, MIN, MAX, KAT, C_DEF, DATE_ND, DATE_KD) VALUES "
        "(10, 'трещина', 10, 0.3, 1.5, 2, 205, '2000-01-01', '9999-12-31')"));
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
    EXPECT_EQ(rows(QStringLiteral("DOR"), QStringLiteral("17")), 1);
}

ZUVO_DATA_DB_TEST_P(LookupsOnSchema);
