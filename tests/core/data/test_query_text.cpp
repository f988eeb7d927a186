// The designer's texts without a database: projects turned into SQL, the reader of
// designer SQL, and the enrichment with reference values and current versions.
#include "core/data/query_text.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

using Rows = std::vector<std::vector<QString>>;

// A project: a header row, then the rows given (columns 0 field text, 1 table,
// 2 output mode, 3 sort, 4 link, 5.. conditions); short rows are padded.
Variant project(const Rows& rows)
{
    size_t columns = 5;
    for (const auto& r : rows)
        columns = std::max(columns, r.size());
    Variant p = Variant::createArray(varOleStr, {{0, int(rows.size())}, {0, int(columns) - 1}});
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            p.set(int(r) + 1, int(c), Variant(rows[r][c]));
    return p;
}

QString lines(std::initializer_list<const char*> ls)
{
    QString out;
    for (const char* l : ls)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

const QString kShow = QStringLiteral("Показать");

}  // namespace

TEST(QueryText, ProjectsBecomeSql)
{
    const QString captioned = QStringLiteral("№") + kFieldNameMarker + QStringLiteral("N_ZUVO");
    struct Case {
        const char* what;
        Rows rows;
        bool distinct;
        QString sql;
    };
    const Case cases[] = {
        {"one shown field",
         {{captioned, "I_ZUVO", kShow}},
         false,
         lines({"SELECT", " I_ZUVO.N_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO"})},
        {"one shown field, distinct",
         {{"N_ZUVO", "IPI0.I_ZUVO", kShow}},
         true,
         lines({"SELECT DISTINCT", " I_ZUVO.N_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO"})},
        {"three tables joined along their links, a sort and two alternatives",
         {{"N_ZUVO", "I_ZUVO", kShow},
          {"I_ZUVO", "I_DEF", "", "", "I_ZUVO\\I_ZUVO"},
          {"C_DEF", "I_DEF", kShow, "Прямая"},
          {"I_DEF", "I_QUAL", "", "", "I_DEF\\I_DEF"},
          {"C_QUAL", "IPI0.I_QUAL", kShow, "", "", "= 1", "= 2"}},
         false,
         lines({"SELECT", " I_ZUVO.N_ZUVO,", " I_DEF.C_DEF,", " I_QUAL.C_QUAL", "FROM", " IPI0.I_ZUVO I_ZUVO,",
                " IPI0.I_DEF I_DEF,", " IPI0.I_QUAL I_QUAL", "WHERE", " I_DEF.I_ZUVO=I_ZUVO.I_ZUVO AND",
                " I_QUAL.I_DEF=I_DEF.I_DEF ", " AND (", " (", "    (I_QUAL.C_QUAL = 1)", "   OR (I_QUAL.C_QUAL = 2)",
                " ) ", " )", "ORDER BY", " 2"})},
        {"two shown fields and a sum with a condition",
         {{"N_ZUVO", "I_ZUVO", kShow}, {"C_ZUVO", "I_ZUVO", kShow}, {"DLINA", "I_ZUVO", "Сумма", "", "", "> 100"}},
         false,
         lines({"SELECT", " I_ZUVO.N_ZUVO,", " I_ZUVO.C_ZUVO,", " sum(I_ZUVO.DLINA) AS DLINA", "FROM",
                " IPI0.I_ZUVO I_ZUVO", "GROUP BY", " I_ZUVO.N_ZUVO,", " I_ZUVO.C_ZUVO", "HAVING", " (",
                "    (sum(I_ZUVO.DLINA) > 100)", " ) "})},
        {"every aggregate",
         {{"A", "T", "Максимум"}, {"B", "T", "Минимум"}, {"C", "T", "Среднее"}, {"D", "T", "Кол. записей"}},
         false,
         lines({"SELECT", " max(T.A) AS A,", " min(T.B) AS B,", " avg(T.C) AS C,", " count(T.D) AS D", "FROM",
                " IPI0.T T"})},
        {"conditions on two fields",
         {{"C_ZUVO", "I_ZUVO", kShow, "", "", "= 1", "= 2"}, {"N_ZUVO", "I_ZUVO", "", "", "", "LIKE '1%'"}},
         false,
         lines({"SELECT", " I_ZUVO.C_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO", "WHERE", " (", "    (I_ZUVO.C_ZUVO = 1)",
                "   OR (I_ZUVO.C_ZUVO = 2)", " ) AND", " (", "    (I_ZUVO.N_ZUVO LIKE '1%')", " ) "})},
        {"a sorted row that is not output sorts by the next output column",
         {{"N_ZUVO", "I_ZUVO", "", "Обратная"}, {"C_ZUVO", "I_ZUVO", kShow}},
         false,
         lines({"SELECT", " I_ZUVO.C_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO", "ORDER BY", " 1 desc"})},
        {"INDEX is quoted in SELECT only",
         {{"INDEX", "I_OBJ", kShow, "", "", "= 5"}},
         false,
         lines({"SELECT", " I_OBJ.\"INDEX\"", "FROM", " IPI0.I_OBJ I_OBJ", "WHERE", " (", "    (I_OBJ.INDEX = 5)",
                " ) "})},
        {"no output row: only the joins",
         {{"I_ZUVO", "I_DEF", "", "", "I_ZUVO\\I_ZUVO"}},
         false,
         lines({"WHERE", " I_DEF.I_ZUVO=I_ZUVO.I_ZUVO "})},
        {"a row without a name is skipped",
         {{"", "I_DEF", kShow, "Прямая"}, {"N_ZUVO", "I_ZUVO", kShow}},
         false,
         lines({"SELECT", " I_ZUVO.N_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Variant sql = CreateSQLText(project(c.rows), c.distinct);
        ASSERT_TRUE(sql.isString());
        EXPECT_EQ(sql.toString().toStdString(), c.sql.toStdString());
    }
    EXPECT_TRUE(CreateSQLText(Variant::null(), false).isNull());
    EXPECT_TRUE(CreateSQLText(Variant::arrayOf({Variant("N_ZUVO")}), false).isNull());
    EXPECT_TRUE(CreateSQLText(Variant("SELECT"), false).isNull());
}

TEST(QueryText, FieldTexts)
{
    const QString text = QStringLiteral("Тип") + kFieldNameMarker + QStringLiteral("C_ZUVO");
    EXPECT_EQ(kFieldNameMarker.size(), 22);
    EXPECT_EQ(FieldNameOfText(text), QStringLiteral("C_ZUVO"));
    EXPECT_EQ(FieldNameOfText(QStringLiteral("C_ZUVO")), QStringLiteral("C_ZUVO"));
    EXPECT_EQ(FieldTextOf(QStringLiteral("Тип"), QStringLiteral("C_ZUVO"), true), text);
    EXPECT_EQ(FieldTextOf(QString(), QStringLiteral("C_ZUVO"), false), QStringLiteral("C_ZUVO"));
}

TEST(QueryText, WordsOfTheReader)
{
    const QString s = QStringLiteral("Select A.B_1, x FROM");
    int pos = 0;
    EXPECT_EQ(ReadSqlWord(s, pos), QStringLiteral("S"));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(ReadSqlWord(s, pos), QStringLiteral("A.B_1"));
    EXPECT_EQ(ReadSqlWord(s, pos), QStringLiteral("FROM"));
    EXPECT_EQ(ReadSqlWord(s, pos), QString());
    EXPECT_EQ(pos, s.size());
    EXPECT_TRUE(IsClauseWord(QStringLiteral("HAVING")));
    EXPECT_FALSE(IsClauseWord(QStringLiteral("having")));
    EXPECT_TRUE(IsFunctionWord(QStringLiteral("JOIN")));
    EXPECT_FALSE(IsFunctionWord(QStringLiteral("DISTINCT")));
}

TEST(QueryText, FromLists)
{
    struct Case {
        const char* sql;
        std::vector<std::pair<const char*, const char*>> items;
    };
    const Case cases[] = {
        {"SELECT * FROM IPI0.A X, IPI0.B Y WHERE 1=1", {{"IPI0.A", "X"}, {"IPI0.B", "Y"}}},
        {"SELECT * FROM IPI0.A X LEFT OUTER JOIN IPI0.B Y ON (X.K = Y.K AND X.L = 'A, B') WHERE X.K = 1",
         {{"IPI0.A", "X"}, {"IPI0.B", "Y"}}},
        {"SELECT * FROM IPI0.A, IPI0.B WHERE 1=1", {{"IPI0.A", "IPI0.A"}, {"IPI0.B", "IPI0.B"}}},
        {"SELECT * FROM (SELECT K FROM IPI0.A) AS S, IPI0.B B ORDER BY 1", {{"S", "S"}, {"IPI0.B", "B"}}},
        {"SELECT * FROM IPI0.A AS X ORDER BY 1", {{"IPI0.A", "X"}}},
        {"SELECT * FROM IPI0.A X WHERE X.K IN (SELECT K FROM IPI0.B Z)", {{"IPI0.A", "X"}}},
        {"SELECT (SELECT 1 FROM IPI0.C) FROM IPI0.A X", {{"IPI0.A", "X"}}},
        {"SELECT 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<std::pair<QString, QString>> got;
        for (const FromItem& f : ReadFromList(QString::fromUtf8(c.sql)))
            got.emplace_back(f.table, f.alias);
        std::vector<std::pair<QString, QString>> expected;
        for (const auto& [t, a] : c.items)
            expected.emplace_back(QString::fromUtf8(t), QString::fromUtf8(a));
        EXPECT_EQ(got, expected);
    }
}

namespace {

// A catalogue of two tables: IPI0.T_A keeps versions and describes N (no reference),
// C (dictionary class 1447) and S (the stations of IC00.H_STAN); IPI0.T_B keeps no
// versions and describes nothing.
DesignerCatalogue catalogue()
{
    static const QHash<QString, ColumnDescription> described = {
        {"IPI0.T_A|N", {"Номер", "", "", ""}},
        {"IPI0.T_A|C", {"Тип", "1447", "OBJECT_KOD", "OBJECT_NAME"}},
        {"IPI0.T_A|S", {"Станция", "IC00.H_STAN", "STAN_ID", "NAME"}},
        {"IPI0.T_A|BAD", {"Плохой", "IC00.H_STAN; DROP TABLE X", "STAN_ID", "NAME"}},
    };
    DesignerCatalogue c;
    c.describe = [](const QString& table, const QString& column) -> std::optional<ColumnDescription> {
        auto it = described.constFind(table + u'|' + column);
        if (it == described.constEnd())
            return std::nullopt;
        return *it;
    };
    c.hasVersions = [](const QString& table) { return table == u"IPI0.T_A"; };
    return c;
}

const QString kClassJoin = QStringLiteral(
    "   LEFT OUTER JOIN (Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS Where CLASS_ID = 1447) "
    "H1447 ON (A.C=H1447.OBJECT_KOD)");
const QString kStationJoin =
    QStringLiteral("   LEFT OUTER JOIN IC00.H_STAN H_STAN ON (A.S=H_STAN.STAN_ID AND H_STAN.DATE_ND <= :CURR_DATE AND "
                   "H_STAN.DATE_KD > :CURR_DATE AND H_STAN.COR_TIP <> 'D')");
const QString kVersions = QStringLiteral("A.DATE_ND<=:CURR_DATE AND A.DATE_KD>:CURR_DATE");

}  // namespace

TEST(QueryText, EnrichmentWithReferencesAndVersions)
{
    struct Case {
        const char* what;
        QString sql;
        QString expected;
        QStringList labels;
    };
    const Case cases[] = {
        {"a dictionary class: its value after the code, the item wrapped, the current versions",
         "SELECT A.N, A.C FROM IPI0.T_A A",
         "SELECT A.N, A.C, H1447.OBJECT_NAME FROM (IPI0.T_A A\r\n" + kClassJoin + ") WHERE " + kVersions,
         {"Номер", "Тип|код", "Тип|значение"}},
        {"two references of one item, sort ordinals renumbered, the text's own conditions kept in one group",
         "SELECT A.C, A.S, B.X FROM IPI0.T_A A, IPI0.T_B B WHERE A.K = B.K OR A.K IS NULL ORDER BY 1, 3",
         "SELECT A.C, H1447.OBJECT_NAME, A.S, H_STAN.NAME, B.X FROM (IPI0.T_A A\r\n" + kStationJoin + "\r\n\r\n" +
             kClassJoin + "), IPI0.T_B B WHERE ( A.K = B.K OR A.K IS NULL  ) AND " + kVersions + " ORDER BY 2, 5",
         {"Тип|код", "Тип|значение", "Станция|код", "Станция|значение", "X"}},
        {"GROUP BY gets the value too; versions go before it",
         "SELECT A.C, COUNT(*) FROM IPI0.T_A A GROUP BY A.C",
         "SELECT A.C, H1447.OBJECT_NAME, COUNT(*) FROM (IPI0.T_A A\r\n" + kClassJoin + ")  WHERE " + kVersions +
             " GROUP BY A.C, H1447.OBJECT_NAME",
         {"Тип|код", "Тип|значение", ""}},
        {"a table without versions and a bare column of the only table",
         "SELECT X FROM IPI0.T_B B",
         "SELECT X FROM IPI0.T_B B",
         {"X"}},
        {"a reference that is no name is not joined",
         "SELECT A.BAD FROM IPI0.T_A A",
         "SELECT A.BAD FROM IPI0.T_A A WHERE " + kVersions,
         {"Плохой"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<EnrichedSql> e = EnrichDesignerSql(c.sql, catalogue());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->sql.toStdString(), c.expected.toStdString());
        EXPECT_EQ(e->resultText, e->sql);
        EXPECT_EQ(e->labels, c.labels);
    }
    EXPECT_FALSE(EnrichDesignerSql(QStringLiteral("DELETE FROM IPI0.T_A"), catalogue()));
    EXPECT_FALSE(EnrichDesignerSql(QStringLiteral("SELECT 1"), catalogue()));
}

TEST(QueryText, RowLimit)
{
    EXPECT_EQ(LimitRowsOf(QStringLiteral("SELECT 1 FROM X ;\r\n"), 5),
              QStringLiteral("SELECT 1 FROM X \r\n FETCH FIRST 5 ROWS ONLY"));
    EXPECT_EQ(
        LimitRowsOf(QStringLiteral("SELECT 1 FROM X FETCH FIRST 2 ROWS ONLY"), 5),
        QStringLiteral("SELECT * FROM (\r\nSELECT 1 FROM X FETCH FIRST 2 ROWS ONLY\r\n) AS ZUVO_ROWS FETCH FIRST 5 "
                       "ROWS ONLY"));
}
