// Qualified table names and file names.
#include "core/sql/names.h"

#include <gtest/gtest.h>

namespace {

// With three or more parts, the first is the schema, the last the extension, and what lies between
// stays the table, dots included: "A.B.C.D" gives "B.C". With two parts, a known file extension in
// any case makes it a file name, otherwise the first part is a schema, as in "IC00.DBF2".
TEST(Names, SplitQualifiedName)
{
    const struct {
        const char* name;
        const char* schema;
        const char* table;
        const char* extension;
    } cases[] = {
        {"IPI0.I_DEF", "IPI0", "I_DEF", ""},
        {"DATA.DBF", "", "DATA", "DBF"},
        {"data.dbf", "", "data", "dbf"},
        {"export.txt", "", "export", "txt"},
        {"users.Db", "", "users", "Db"},
        {"A.B.C", "A", "B", "C"},
        {"A.B.C.D", "A", "B.C", "D"},
        {"I_DEF", "", "I_DEF", ""},
        {"TEMPO.IL_JULY", "TEMPO", "IL_JULY", ""},
        {"IC00.DBF2", "IC00", "DBF2", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const QualifiedName n = SplitQualifiedName(c.name);
        EXPECT_EQ(n.schema, c.schema) << c.name;
        EXPECT_EQ(n.table, c.table) << c.name;
        EXPECT_EQ(n.extension, c.extension) << c.name;
        EXPECT_EQ(TableNameOf(c.name), c.table) << c.name;
    }
}

// The prefix keeps its dot, so it can be put straight before another table name. A file name such
// as "DATA.DBF" has none.
TEST(Names, SchemaPrefixOf)
{
    const struct {
        const char* name;
        const char* prefix;
    } cases[] = {
        {"I_DEF", ""}, {"IPI0.I_DEF", "IPI0."}, {"DATA.DBF", ""}, {"A.B.C", "A."}, {"SESSION.I_DEF_H12", "SESSION."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaPrefixOf(c.name), c.prefix) << c.name;
}

// Stops at the first character from the end that is not a digit: "A1B2" keeps its inner 1, and
// "I_DEF_H 12" keeps the space.
TEST(Names, StripTrailingDigits)
{
    const struct {
        const char* s;
        const char* expected;
    } cases[] = {
        {"Provider123", "Provider"}, {"Provider", "Provider"},   {"123", ""}, {"", ""}, {"A1B2", "A1B"},
        {"Запрос7", "Запрос"},       {"I_DEF_H 12", "I_DEF_H "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTrailingDigits(QString::fromUtf8(c.s)), QString::fromUtf8(c.expected)) << c.s;
}

}  // namespace
