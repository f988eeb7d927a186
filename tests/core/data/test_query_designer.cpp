// The query designer on both engines: the catalogue, the project built field by field
// along the declared references, the values of a field, designer SQL run with its
// reference values, and what a designer query may not do.
#include "core/data/client_dataset.h"
#include "core/data/data_providers.h"
#include "core/data/query_designer.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "data_db_test.h"
#include "fake_host.h"
#include "platform/db/field.h"
#include "platform/texts.h"
#include "support/fixtures.h"

using namespace fixtures;

namespace {

const QString kShow = QStringLiteral("Показать");

// Three tables of a register joined by foreign keys: bridges (keeping versions), their
// spans, the defects of a span; a dictionary of span types (class 1447) and a table of
// defect kinds (IPI0.Q_SDEF), both described in IPI0.S_NAMES.
class QueryDesignerTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral(
            "CREATE TABLE IPI0.Q_MOST (I_ZUVO INTEGER NOT NULL, N_ZUVO VARCHAR(20), DATE_ND DATE NOT NULL, "
            "DATE_KD DATE NOT NULL, PRIMARY KEY (I_ZUVO, DATE_ND))"));
        exec(QStringLiteral("CREATE UNIQUE INDEX IPI0.XQ_MOST ON IPI0.Q_MOST (I_ZUVO, DATE_KD)"));
        exec(QStringLiteral("CREATE TABLE IPI0.Q_BASE (I_ZUVO INTEGER NOT NULL, PRIMARY KEY (I_ZUVO))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.Q_SPAN (I_ZUVO INTEGER NOT NULL, N INTEGER NOT NULL, C_TIP INTEGER, L DECIMAL(8, 2), "
            "PRIMARY KEY (I_ZUVO, N), CONSTRAINT FK_Q_SPAN FOREIGN KEY (I_ZUVO) REFERENCES IPI0.Q_BASE (I_ZUVO))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.Q_DEF (I_ZUVO INTEGER NOT NULL, N INTEGER NOT NULL, I_DEF INTEGER NOT NULL, "
            "C_DEF INTEGER, PRIMARY KEY (I_ZUVO, N, I_DEF), CONSTRAINT FK_Q_DEF FOREIGN KEY (I_ZUVO, N) "
            "REFERENCES IPI0.Q_SPAN (I_ZUVO, N))"));
        exec(QStringLiteral(
            "CREATE TABLE IPI0.Q_SDEF (C_DEF INTEGER NOT NULL, N_DEF VARCHAR(40), PRIMARY KEY (C_DEF))"));
        exec(QStringLiteral(
            "CREATE TABLE IC00.H_DIC_OBJECTS (OBJECT_ID INTEGER NOT NULL, CLASS_ID INTEGER, OBJECT_KOD INTEGER, "
            "OBJECT_SNAME VARCHAR(40), OBJECT_NAME VARCHAR(254), DATE_ND DATE, DATE_KD DATE, PRIMARY KEY "
            "(OBJECT_ID))"));
        createCaptionsTable(conn);

        const auto caption = [&](int tableId, const char* table, const char* tableDesc, int fieldId, const char* field,
                                 const char* text, const char* shortText, const Values& nsi = {}) {
            addCaption(
                conn, tableId, QString::fromUtf8(table), fieldId, QString::fromUtf8(field), QString::fromUtf8(text),
                Values{{"TABLE_DESC", QString::fromUtf8(tableDesc)}, {"FIELD_SDESC", QString::fromUtf8(shortText)}} +
                    nsi);
        };
        caption(1, "Q_MOST", "Мосты", 1, "I_ZUVO", "Код сооружения", "Код");
        caption(1, "Q_MOST", "Мосты", 2, "N_ZUVO", "Номер моста", "№");
        caption(1, "Q_MOST", "Мосты", 3, "DATE_ND", "Начало", "С", {{"NSI_NAME", "НЕ ИСПОЛЬЗУЕТСЯ"}});
        caption(2, "Q_SPAN", "Пролеты", 1, "N", "Номер пролета", "№ пр.");
        caption(2, "Q_SPAN", "Пролеты", 2, "C_TIP", "Тип пролета", "Тип",
                {{"NSI_NAME", "1447"}, {"NSI_FIELD", "OBJECT_KOD"}, {"NSI_LOOK", "OBJECT_NAME"}});
        caption(3, "Q_DEF", "Дефекты", 1, "C_DEF", "Дефект", "Деф.",
                {{"NSI_NAME", "IPI0.Q_SDEF"}, {"NSI_FIELD", "C_DEF"}, {"NSI_LOOK", "N_DEF"}});
        caption(4, "SESS.Q_HIST", "История", 1, "I_DEF", "Номер дефекта", "№ деф.");
        caption(5, "I_ZUVO_ABS", "Скрытая", 1, "I_ZUVO", "Код", "Код");

        // Bridge 1 has an old and a current version; bridge 2 only an old one.
        addRow(conn, "IPI0.Q_MOST",
               {{"I_ZUVO", 1}, {"N_ZUVO", "старый"}, {"DATE_ND", "2000-01-01"}, {"DATE_KD", "2020-01-01"}});
        addRow(conn, "IPI0.Q_MOST",
               {{"I_ZUVO", 1}, {"N_ZUVO", "М-1"}, {"DATE_ND", "2020-01-01"}, {"DATE_KD", "9999-12-31"}});
        addRow(conn, "IPI0.Q_MOST",
               {{"I_ZUVO", 2}, {"N_ZUVO", "М-2"}, {"DATE_ND", "2000-01-01"}, {"DATE_KD", "2010-01-01"}});
        for (int z : {1, 2})
            addRow(conn, "IPI0.Q_BASE", {{"I_ZUVO", z}});
        addRow(conn, "IPI0.Q_SPAN", {{"I_ZUVO", 1}, {"N", 1}, {"C_TIP", 10}, {"L", 12.5}});
        addRow(conn, "IPI0.Q_SPAN", {{"I_ZUVO", 1}, {"N", 2}, {"C_TIP", 20}, {"L", 20.0}});
        addRow(conn, "IPI0.Q_SPAN", {{"I_ZUVO", 2}, {"N", 1}, {"C_TIP", 10}, {"L", 9.0}});
        addRow(conn, "IPI0.Q_DEF", {{"I_ZUVO", 1}, {"N", 1}, {"I_DEF", 1}, {"C_DEF", 501}});
        addRow(conn, "IPI0.Q_DEF", {{"I_ZUVO", 1}, {"N", 2}, {"I_DEF", 2}, {"C_DEF", 502}});
        addRow(conn, "IPI0.Q_DEF", {{"I_ZUVO", 2}, {"N", 1}, {"I_DEF", 3}, {"C_DEF", 501}});
        addRow(conn, "IPI0.Q_SDEF", {{"C_DEF", 501}, {"N_DEF", "Трещина"}});
        addRow(conn, "IPI0.Q_SDEF", {{"C_DEF", 502}, {"N_DEF", "Скол"}});
        addRow(conn, "IPI0.Q_SDEF", {{"C_DEF", 503}, {"N_DEF", "Коррозия"}});
        addDictionaryObject(conn, 1, 1447, 10, "Балочный");
        addDictionaryObject(conn, 2, 1447, 20, "Арочный");
        addDictionaryObject(conn, 3, 1447, 30, "Устаревший", "2000-01-01", "2010-01-01");
        addDictionaryObject(conn, 4, 1446, 10, "Чужой класс");

        host = std::make_unique<FakeHost>(conn);
        host->user = 12;
        session = std::make_unique<TableDataSession>(*host);
        designer = std::make_unique<TQueriesInterface>(*host);
    }
    void TearDown() override
    {
        designer.reset();
        session.reset();
        DataDbTest::TearDown();
    }

    static Variant project(const std::vector<std::vector<QString>>& rows)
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
    static Variant list(const QStringList& items)
    {
        std::vector<Variant> v;
        for (const QString& s : items)
            v.emplace_back(s);
        return Variant::arrayOf(v);
    }
    // The rows of a 2-D array of texts.
    static std::vector<QStringList> rowsOf(const Variant& a)
    {
        std::vector<QStringList> out;
        for (int i = a.lowBound(1); i <= a.highBound(1); ++i) {
            QStringList row;
            for (int j = a.lowBound(2); j <= a.highBound(2); ++j)
                row << a.at(i, j).toString();
            out.push_back(row);
        }
        return out;
    }
    // Labels and rows of a packet (plain or compressed).
    struct Read {
        QStringList labels;
        std::vector<QStringList> rows;
    };
    static Read read(const Variant& packet)
    {
        TClientDataSet ds;
        ds.setData(packet);
        Read r;
        for (int i = 0; i < ds.fieldCount(); ++i)
            r.labels << ds.field(i).displayLabel();
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList row;
            for (int i = 0; i < ds.fieldCount(); ++i)
                row << (ds.field(i).isNull() ? QStringLiteral("null") : ds.field(i).asString());
            r.rows.push_back(row);
        }
        return r;
    }
    QString field(const char* caption, const char* name)
    {
        return QString::fromUtf8(caption) + kFieldNameMarker + QString::fromUtf8(name);
    }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TableDataSession> session;
    std::unique_ptr<TQueriesInterface> designer;
};

}  // namespace

TEST_P(QueryDesignerTest, CatalogueOfTablesAndFields)
{
    using L = QStringList;
    EXPECT_EQ(rowsOf(designer->QueryTreeRequest(false)),
              (std::vector<QStringList>{L{"\tМосты", "Q_MOST"}, L{"\tПролеты", "Q_SPAN"}, L{"\tДефекты", "Q_DEF"},
                                        L{"\tИстория", "SESSION.Q_HIST12"}}));
    const Variant full = designer->QueryTreeRequest(true);
    EXPECT_EQ(full.lowBound(1), 0);
    EXPECT_EQ(rowsOf(full), (std::vector<QStringList>{
                                L{"\tМосты", "Q_MOST"}, L{"\t\tКод сооружения", "I_ZUVO"},
                                L{"\t\tНомер моста", "N_ZUVO"}, L{"\tПролеты", "Q_SPAN"}, L{"\t\tНомер пролета", "N"},
                                L{"\t\tТип пролета", "C_TIP"}, L{"\tДефекты", "Q_DEF"}, L{"\t\tДефект", "C_DEF"},
                                L{"\tИстория", "SESSION.Q_HIST12"}, L{"\t\tНомер дефекта", "I_DEF"}}));
    exec(QStringLiteral("DELETE FROM IPI0.S_NAMES"));
    EXPECT_TRUE(designer->QueryTreeRequest(true).isNull());
}

TEST_P(QueryDesignerTest, ProjectGrowsAlongForeignKeys)
{
    using L = QStringList;
    // The first field: one row, no link.
    EXPECT_EQ(
        rowsOf(designer->AddFieldToQueryProject("N", "Q_SPAN", Variant::null(), Variant::null(), Variant::null())),
        (std::vector<QStringList>{L{field("№ пр.", "N"), "Q_SPAN", ""}}));

    // The defects of a span: the span's key columns become new join rows before the field.
    EXPECT_EQ(rowsOf(designer->AddFieldToQueryProject("C_DEF", "Q_DEF", list({field("№ пр.", "N")}), list({"Q_SPAN"}),
                                                      list({""}))),
              (std::vector<QStringList>{L{"", "", "Q_DEF\\N"}, L{"I_ZUVO", "Q_SPAN", "Q_DEF\\I_ZUVO"},
                                        L{field("Деф.", "C_DEF"), "Q_DEF", ""}}));

    // From the referenced side: the project's span key gets the link, nothing is added.
    EXPECT_EQ(rowsOf(designer->AddFieldToQueryProject("I_ZUVO", "Q_BASE", list({"I_ZUVO", field("Тип", "C_TIP")}),
                                                      list({"Q_SPAN", "Q_SPAN"}), list({"", ""}))),
              (std::vector<QStringList>{L{"", "", "Q_BASE\\I_ZUVO"}, L{"", "", ""}, L{"I_ZUVO", "Q_BASE", ""}}));

    // A join the project already has in the other direction is not added again.
    EXPECT_EQ(rowsOf(designer->AddFieldToQueryProject("C_DEF", "Q_DEF", list({"N", "I_ZUVO"}),
                                                      list({"Q_SPAN", "Q_DEF"}), list({"", "Q_SPAN\\I_ZUVO"}))),
              (std::vector<QStringList>{L{"", "", "Q_DEF\\N"}, L{"", "", ""}, L{field("Деф.", "C_DEF"), "Q_DEF", ""}}));

    // Tables without a declared reference meet on the key columns they share.
    EXPECT_EQ(rowsOf(designer->AddFieldToQueryProject("N_ZUVO", "Q_MOST", list({"N"}), list({"Q_SPAN"}), list({""}))),
              (std::vector<QStringList>{L{"", "", ""}, L{"I_ZUVO", "Q_SPAN", "Q_MOST\\I_ZUVO"},
                                        L{field("№", "N_ZUVO"), "Q_MOST", ""}}));

    // Names a client sends are values to the catalogue, never SQL.
    EXPECT_EQ(
        rowsOf(designer->AddFieldToQueryProject("X", "Q_DEF' OR '1'='1", list({"N"}), list({"Q_SPAN"}), list({""}))),
        (std::vector<QStringList>{L{"", "", ""}, L{"X", "Q_DEF' OR '1'='1", ""}}));
}

TEST_P(QueryDesignerTest, ValuesOfAField)
{
    const Variant p = project({{"N", "Q_SPAN", kShow}, {"C_TIP", "Q_SPAN", kShow, "", "", "= 20"}});
    using L = QStringList;
    // A dictionary class: all its current values.
    Read r = read(designer->AvailableValuesRequest(field("Тип", "C_TIP"), "Q_SPAN", p));
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"10", "Балочный"}, L{"20", "Арочный"}}));
    // Only those in the project's result.
    r = read(designer->AvailableValuesRequest(field("Тип", "C_TIP"), "Q_SPAN", p, true));
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"20", "Арочный"}}));
    // A field without reference: the values of the project's result.
    r = read(designer->AvailableValuesRequest("N", "Q_SPAN", project({{"N", "Q_SPAN", kShow, "Прямая"}})));
    std::sort(r.rows.begin(), r.rows.end());
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"1", ""}, L{"2", ""}}));
    // A reference table.
    r = read(designer->AvailableValuesRequest("C_DEF", "Q_DEF", project({{"C_DEF", "Q_DEF", kShow}})));
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"501", "Трещина"}, L{"502", "Скол"}, L{"503", "Коррозия"}}));
    // Names that would be SQL are refused.
    EXPECT_THROW(designer->AvailableValuesRequest("N AS VALUE, 1 FROM IPI0.Q_SDEF --", "Q_SPAN", p), ESchemaNameError);
    EXPECT_THROW(designer->AvailableValuesRequest("N", "Q_SPAN X, IPI0.Q_SDEF", p), ESchemaNameError);
}

TEST_P(QueryDesignerTest, ThreeTablesRunWithCaptionsAndDictionaryValues)
{
    const Variant p = project({{field("№", "N_ZUVO"), "Q_MOST", kShow, "Прямая"},
                               {"I_ZUVO", "Q_SPAN", "", "", "Q_MOST\\I_ZUVO"},
                               {field("Тип", "C_TIP"), "Q_SPAN", kShow},
                               {"I_ZUVO", "Q_DEF", "", "", "Q_SPAN\\I_ZUVO"},
                               {"N", "Q_DEF", "", "", "Q_SPAN\\N"},
                               {field("Деф.", "C_DEF"), "Q_DEF", kShow, "Обратная"}});
    const QString sql = CreateSQLText(p, false).toString();
    const QString translated = designer->TranslateSQL(sql).toString();
    EXPECT_TRUE(translated.contains(QStringLiteral("Q_MOST.DATE_ND<=:CURR_DATE AND Q_MOST.DATE_KD>:CURR_DATE")));
    EXPECT_TRUE(
        translated.contains(QStringLiteral("LEFT OUTER JOIN IPI0.Q_SDEF Q_SDEF ON (Q_DEF.C_DEF=Q_SDEF.C_DEF)")));
    EXPECT_TRUE(translated.contains(QStringLiteral("ORDER BY\r\n 1,\r\n 5 desc")));

    const Read r = read(designer->ExecuteQuery(sql, Variant::null()));
    EXPECT_EQ(r.labels, (QStringList{"№", "Тип|код", "Тип|значение", "Деф.|код", "Деф.|значение"}));
    using L = QStringList;
    // Only the current version of bridge 1 (bridge 2 is no longer current); the sort on
    // the defect's code sorts by its shown value.
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"М-1", "10", "Балочный", "501", "Трещина"},
                                                L{"М-1", "20", "Арочный", "502", "Скол"}}));

    // Null only for a query that is no designer query (no FROM) and for a blank text; a
    // statement that is no query is refused, with or without a SELECT in it.
    EXPECT_TRUE(designer->ExecuteQuery(QStringLiteral("select 1"), Variant::null()).isNull());
    EXPECT_TRUE(designer->ExecuteQuery(QStringLiteral("  "), Variant::null()).isNull());
    EXPECT_THROW(designer->ExecuteQuery(QStringLiteral("DELETE FROM IPI0.Q_DEF"), Variant::null()), EDatabaseError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IPI0.Q_DEF")).toInt(), 3);
    EXPECT_TRUE(designer->TranslateSQL(QStringLiteral("select 1")).isNull());
}

TEST_P(QueryDesignerTest, RunsOncePerParameterRow)
{
    DataPacketWriter w(0, {makePacketField("Z", ftInteger)});
    for (int z : {2, 1, 2}) {
        w.beginRow();
        w.addValue(Variant(z));
        w.endRow();
    }
    const Read r = read(
        designer->ExecuteQuery(QStringLiteral("SELECT S.I_ZUVO, S.N FROM IPI0.Q_SPAN S WHERE S.I_ZUVO = :Z ORDER BY 2"),
                               Variant::fromBytes(w.finish())));
    using L = QStringList;
    EXPECT_EQ(r.rows, (std::vector<QStringList>{L{"2", "1"}, L{"1", "1"}, L{"1", "2"}, L{"2", "1"}}));
}

TEST_P(QueryDesignerTest, QueriesOnlyRead)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM IPI0.Q_DEF");
    const char* writes[] = {
        "SELECT * FROM IPI0.Q_DEF D; DELETE FROM IPI0.Q_DEF",
        "UPDATE IPI0.Q_DEF SET C_DEF = (SELECT MAX(C_DEF) FROM IPI0.Q_SDEF)",
        "WITH X AS (DELETE FROM IPI0.Q_DEF RETURNING I_DEF) SELECT X.I_DEF FROM X",
    };
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(designer->ExecuteQuery(QString::fromUtf8(sql), Variant::null()), EDatabaseError);
        EXPECT_EQ(scalar(count).toInt(), 3);
    }
    try {
        designer->ExecuteQuery(QStringLiteral("UPDATE IPI0.Q_DEF SET C_DEF = (SELECT 1 FROM IPI0.Q_SDEF)"),
                               Variant::null());
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), textOf(PlatformText::ReadOnlyRefusal));
    }
}

TEST_P(QueryDesignerTest, RowLimit)
{
    const QString sql = QStringLiteral("SELECT S.N FROM IPI0.Q_SPAN S");
    designer->setMaxRows(3);
    EXPECT_EQ(read(designer->ExecuteQuery(sql, Variant::null())).rows.size(), 3u);
    designer->setMaxRows(2);
    try {
        designer->ExecuteQuery(sql, Variant::null());
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Запрос возвращает больше 2 строк")))
            << e.message().toStdString();
    }
    EXPECT_THROW(designer->AvailableValuesRequest("C_DEF", "Q_DEF", project({{"C_DEF", "Q_DEF", kShow}})),
                 EDatabaseError);
}

TEST_P(QueryDesignerTest, ProviderTextsOnlyOfHandedOutProviders)
{
    const QString name = ProviderRequestQuery(*session);
    SetProviderSQL(*session, name.toLower(), QStringLiteral("SELECT N_DEF FROM IPI0.Q_SDEF WHERE C_DEF = :C"));
    auto* q = dynamic_cast<Query*>(session->providers().find(name)->dataSet());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sqlText().trimmed(), QStringLiteral("SELECT N_DEF FROM IPI0.Q_SDEF WHERE C_DEF = :C"));
    EXPECT_EQ(q->paramCount(), 1);

    // The session's own providers keep their statements; unknown names change nothing.
    const QString before = session->queryMetaData().sqlText();
    SetProviderSQL(*session, QStringLiteral("provMetaData"), QStringLiteral("SELECT 1 FROM IPI0.Q_SDEF"));
    EXPECT_EQ(session->queryMetaData().sqlText(), before);
    EXPECT_NO_THROW(SetProviderSQL(*session, QStringLiteral("Provider-none"), QStringLiteral("SELECT 1")));
    EXPECT_NO_THROW(SetProviderSQL(*session, QString(), QStringLiteral("SELECT 1")));
}

ZUVO_DATA_DB_TEST_P(QueryDesignerTest);
