// The rewrite of DB2 texts for SQL Server and the literal checks.
#include "core/sql/sql_dialect.h"

#include <gtest/gtest.h>

namespace {

struct TranslateCase {
    const char* name;
    const char* db2;
    const char* mssql;
};

const TranslateCase kTranslateCases[] = {
    {"concatenation, length and current date parameter",
     "SELECT N_ZUVO || ' ' || T_PR, LENGTH(N_ZUVO) FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > "
     ":CURR_DATE",
     "SELECT N_ZUVO + ' ' + T_PR, LEN(N_ZUVO) FROM IPI0.I_ZUVO WHERE DATE_ND <= CONVERT(DATETIME, :FCURR_DATE) AND "
     "DATE_KD > CONVERT(DATETIME, :FCURR_DATE)"},
    {"both spellings of the current date", "SELECT CURRENT_DATE, current date, Current Date FROM X",
     "SELECT CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM X"},
    {"no regard for quotes or word boundaries", "SELECT WLENGTH, 'current date' FROM T",
     "SELECT WLEN, 'CURRENT_TIMESTAMP' FROM T"},
    {"substr, ucase and int", "SELECT SUBSTR(A, 1, 2), UCASE(B), INT(C), x int(d) FROM T",
     "SELECT SUBSTRING(A, 1, 2), UPPER(B), CONVERT(INTEGER, C), x CONVERT(INTEGER, d) FROM T"},
    {"int without a blank before it stays", "SELECT (INT(C)) FROM T", "SELECT (INT(C)) FROM T"},
    {"the live date literal", "WHERE DATE_KD = '31.12.9999'", "WHERE DATE_KD = '12.31.9999'"},
    {"session tables", "SELECT * FROM SESSION.I_DEF_H7 D, session.X", "SELECT * FROM #I_DEF_H7 D, #X"},
    {"table function around a session table", "SELECT * FROM TABLE(SESSION.I_ZUVO_BAL7) AS B",
     "SELECT * FROM #I_ZUVO_BAL7  AS B"},
    {"table wrapper in lower case", "from table(f(1, (2))) x", "from f(1, (2))  x"},
    {"date wrapper keeps inner parentheses", "WHERE D > DATE(SUBSTR(A, 1, 10)) AND E = 1",
     "WHERE D > SUBSTRING(A, 1, 10)  AND E = 1"},
    {"several wrappers, nested", "SELECT DATE(DATE(X)), TABLE(T(DATE(Y)))", "SELECT X  , T(Y ) "},
    {"an unclosed wrapper only loses its opening", "SELECT DATE(X FROM T", "SELECT X FROM T"},
    {"a wrapper that closes nothing leaves other parentheses", "SELECT (A) + DATE(B", "SELECT (A) + B"},
    {"text without DB2 constructs is unchanged", "SELECT A, B FROM T WHERE C = :C", "SELECT A, B FROM T WHERE C = :C"},
};

class TranslateSqlDialectTest : public ::testing::TestWithParam<TranslateCase> { };

TEST_P(TranslateSqlDialectTest, RewritesAsTheSystemDoes)
{
    const TranslateCase& c = GetParam();
    EXPECT_EQ(TranslateSqlDialectText(QString::fromUtf8(c.db2)), QString::fromUtf8(c.mssql)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslateSqlDialectTest, ::testing::ValuesIn(kTranslateCases));

TEST(TranslateSqlDialect, ReplacementsRunInOrderOverEachOthersOutput)
{
    // "SESSION." is replaced last, after ":CURR_DATE" has produced its CONVERT call;
    // "DATE(" unwrapping runs after the replacements, so the "DATETIME" of the
    // CONVERT call is not mistaken for a wrapper.
    EXPECT_EQ(TranslateSqlDialectText("SELECT * FROM SESSION.T WHERE D=:CURR_DATE"),
              "SELECT * FROM #T WHERE D=CONVERT(DATETIME, :FCURR_DATE)");
}

TEST(BlankClosingParenthesis, FindsTheParenthesisThatClosesTheOuterLevel)
{
    struct Case {
        const char* text;
        int from;
        const char* expected;
        int pos;
    };
    const Case cases[] = {
        {"a(b)c)d", 0, "a(b)c d", 5},     {"x)", 0, "x ", 1}, {"(((", 0, "(((", -1}, {"(a))b)", 1, "(a )b)", 2},
        {"x(a)(b))c", 1, "x(a)(b) c", 7}, {"", 0, "", -1},
    };
    for (const Case& c : cases) {
        QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(BlankClosingParenthesis(t, c.from), c.pos) << c.text;
        EXPECT_EQ(t, QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST(LiteralChecks, IntegerLiteral)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},    {"0", true},    {"123", true},  {"-5", true},  {"-", true},   {"5-", false},
        {"1-2", false}, {"--1", false}, {"1.5", false}, {" 1", false}, {"+1", false}, {"1e3", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsIntegerLiteral(QString::fromLatin1(text)), expected) << text;
}

TEST(LiteralChecks, DecimalLiteralUsesTheGivenSeparatorAndNoSign)
{
    const struct {
        const char* text;
        char sep;
        bool expected;
    } cases[] = {
        {"", ',', false},   {"12", ',', true},   {"1,5", ',', true},  {"1,5,6", ',', true},
        {",", ',', true},   {"1.5", ',', false}, {"1.5", '.', true},  {"-1", ',', false},
        {"+1", ',', false}, {"1e5", '.', false}, {"1 5", ',', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDecimalLiteral(QString::fromLatin1(c.text), QChar(c.sep)), c.expected) << c.text << " " << c.sep;
}

}  // namespace
