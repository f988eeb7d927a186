// The allowed values of a coded field: read from the dictionary the field's
// description names (a table, or a class of the dictionary of objects), Null for a
// field without a text field, and names that are no names refused.
#include "remote/server_fixture.h"

#include "core/data/client_dataset.h"

#include <gtest/gtest.h>

#include <map>

using namespace srvtest;

namespace {

class FieldLookup : public ::testing::TestWithParam<DbEngine> {
protected:
    ServerHome home{GetParam()};
    std::unique_ptr<TZuvoServerApplication> app = std::make_unique<TZuvoServerApplication>(home.env, "10.0.0.7");

    void SetUp() override
    {
        Connection& c = home.db.connection;
        // Track purposes (class 33): one current, one that ended.
        ExecuteStatement(c, "INSERT INTO IC00.H_DIC_OBJECTS (OBJECT_ID, CLASS_ID, OBJECT_KOD, OBJECT_NAME, DATE_ND, "
                            "DATE_KD) VALUES (1, 33, 4, 'Главный', '2000-01-01', '9999-12-31'), "
                            "(2, 33, 5, 'Старый', '1990-01-01', '2000-01-01')");
        // A field whose description names a table the database lacks.
        ExecuteStatement(c,
                         "INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, FIELD_ID, FIELD_NAME, NSI_NAME, NSI_FIELD, "
                         "NSI_LOOK, DATE_ND, DATE_KD) VALUES (1, 'I_ZUVO', 99, 'C_KP', 'IPI0.S_NOWHERE', 'C_X', "
                         "'N_X', '2000-01-01', '9999-12-31')");
        ASSERT_EQ(ints(call(*app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    }

    std::map<int, QString> values(const QString& field, const QString& table)
    {
        const Variant packet = call(*app, "GetLookupData", {field, table}).value;
        TClientDataSet ds;
        ds.loadFromBytes(packet.toBytes());
        std::map<int, QString> out;
        for (ds.first(); !ds.eof(); ds.next())
            out[ds.fieldByName("VALUE").value().toInt()] = ds.fieldByName("REMARK").asString();
        return out;
    }
};

}  // namespace

TEST_P(FieldLookup, TheDictionaryOfTheField)
{
    const std::map<int, QString> kinds = values("C_ZUVO", "I_ZUVO");
    EXPECT_EQ(int(kinds.size()), home.scalar("SELECT COUNT(*) FROM IPI0.S_ZUVO"));
    EXPECT_EQ(kinds.at(270), "Мост-труба");
    // Names in any case, the table with its schema.
    EXPECT_EQ(values("c_zuvo", "IPI0.i_zuvo"), kinds);
    // A class of the dictionary of objects, at the current date.
    EXPECT_EQ(values("SPC_PUT_ID", "I_ZUVO"), (std::map<int, QString>{{4, "Главный"}}));
}

TEST_P(FieldLookup, AFieldWithoutATextFieldGivesNull)
{
    EXPECT_TRUE(call(*app, "GetLookupData", {"N_ZUVO", "I_ZUVO"}).value.isNull());
    EXPECT_TRUE(call(*app, "GetLookupData", {"NO_FIELD", "I_ZUVO"}).value.isNull());
}

TEST_P(FieldLookup, NamesThatAreNoNamesAreRefused)
{
    const int kinds = home.scalar("SELECT COUNT(*) FROM IPI0.S_ZUVO");
    const struct {
        const char *field, *table, *named;
    } cases[] = {
        {"C_ZUVO' OR '1'='1", "I_ZUVO", "C_ZUVO' OR '1'='1"},
        {"C_ZUVO", "I_ZUVO; DELETE FROM IPI0.S_ZUVO", "I_ZUVO; DELETE FROM IPI0.S_ZUVO"},
        {"C_ZUVO", "A.B.C", "A.B.C"},
        {"", "I_ZUVO", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(callError(*app, "GetLookupData", {c.field, c.table}),
                  QStringLiteral("\"%1\" не является именем таблицы или поля").arg(c.named));
    }
    EXPECT_EQ(callError(*app, "GetLookupData", {"C_KP", "I_ZUVO"}),
              "Справочник поля не найден в базе данных: IPI0.S_NOWHERE (C_X, N_X)");
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.S_ZUVO"), kinds);
}

INSTANTIATE_TEST_SUITE_P(Engines, FieldLookup, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
