// The statement observer of a connection: every statement sent to the engine, in the
// engine's own text with the values bound to it, and nothing once it is unset.
#include "dbtest.h"

#include <algorithm>

namespace {

class StatementObserverTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.I_OBSERVED (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    }

    // The first statement seen whose text has `part` (any case); nullptr when none.
    const SentStatement* find(const char* part) const
    {
        const auto it = std::find_if(sent.begin(), sent.end(), [&](const SentStatement& s) {
            return QString::fromUtf8(s.sql).contains(QLatin1String(part), Qt::CaseInsensitive);
        });
        return it == sent.end() ? nullptr : &*it;
    }

    // A value as text: SQLite binds integers as numbers, PostgreSQL sends their text.
    static QString text(const BindValue& v)
    {
        switch (v.kind) {
        case BindValue::Null: return QStringLiteral("<null>");
        case BindValue::Int: return QString::number(v.i);
        case BindValue::Double: return QString::number(v.d);
        case BindValue::Text:
        case BindValue::Bytes: return QString::fromUtf8(v.data);
        }
        return {};
    }

    std::vector<SentStatement> sent;
};

TEST_P(StatementObserverTest, StatementsReachTheObserverWithTheirValuesAndNothingOnceUnset)
{
    conn.setStatementObserver([this](const SentStatement& s) { sent.push_back(s); });
    conn.execute(QStringLiteral("INSERT INTO IPI0.I_OBSERVED VALUES (?, ?)"),
                 {Variant(7), Variant(QStringLiteral("семь"))});
    const SentStatement* insert = find("INSERT INTO");
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(QString::fromUtf8(insert->sql).contains(QStringLiteral("i_observed"), Qt::CaseInsensitive));
    ASSERT_EQ(insert->values.size(), 2u);
    EXPECT_EQ(text(insert->values[0]), "7");
    EXPECT_EQ(text(insert->values[1]), QStringLiteral("семь"));
    if (pg()) {
        // The engine's parameters, with the types they went with: int4, and a text typed by its place.
        EXPECT_TRUE(insert->sql.contains("$1") && insert->sql.contains("$2"));
        EXPECT_EQ(insert->pgTypes, (std::vector<uint32_t>{23, 0}));
    } else {
        EXPECT_TRUE(insert->sql.contains("?1") && insert->sql.contains("?2"));
        EXPECT_EQ(insert->values[0].kind, BindValue::Int);
        EXPECT_TRUE(insert->pgTypes.empty());
    }

    // A transaction's own statements, in the order sent.
    sent.clear();
    conn.beginTransaction();
    conn.execute(QStringLiteral("DELETE FROM IPI0.I_OBSERVED WHERE ID = ?"), {Variant(7)});
    conn.rollback();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_TRUE(sent.front().sql.startsWith("BEGIN"));
    EXPECT_EQ(sent.back().sql, "ROLLBACK");
    const SentStatement* del = find("DELETE FROM");
    ASSERT_NE(del, nullptr);
    ASSERT_EQ(del->values.size(), 1u);
    EXPECT_EQ(text(del->values[0]), "7");

    // Rows written at once: PostgreSQL's COPY comes with its rows.
    sent.clear();
    conn.insertRows(QStringLiteral("IPI0"), QStringLiteral("I_OBSERVED"),
                    {QStringLiteral("ID"), QStringLiteral("NAME")},
                    {BoundParam{ftUnknown, Variant(9)}, BoundParam{ftUnknown, Variant(QStringLiteral("девять"))}}, 10);
    if (pg()) {
        const SentStatement* copy = find("COPY ");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(QString::fromUtf8(copy->copyData), QStringLiteral("9\tдевять\n"));
    } else {
        const SentStatement* rows = find("INSERT INTO");
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->values.size(), 2u);
        EXPECT_EQ(text(rows->values[0]), "9");
        EXPECT_EQ(text(rows->values[1]), QStringLiteral("девять"));
    }

    // Unset: the statements run, and nothing reaches the observer.
    conn.setStatementObserver(nullptr);
    sent.clear();
    conn.execute(QStringLiteral("INSERT INTO IPI0.I_OBSERVED VALUES (?, ?)"),
                 {Variant(8), Variant(QStringLiteral("восемь"))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_OBSERVED")).toInt(), 3);
    EXPECT_TRUE(sent.empty());
}

}  // namespace

ZUVO_DB_TEST_P(StatementObserverTest);
