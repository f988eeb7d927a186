// What a client is told of the engines' failures and of values that do not convert: the
// system's words, the same on both engines; the engine's own text kept for the log.
#include "dbtest.h"
#include "platform/db/client_errors.h"
#include "platform/variant.h"

#include <functional>
#include <stdexcept>

namespace {

// Runs statements that the database must refuse and conversions that must fail, then compares the
// text meant for a client with the text meant for the log. The fixture creates a parent and a
// child table whose constraints supply the refusals, and its helper turns a failed statement into
// a pair of texts that the table-driven test checks. Further tests cover messages that pass
// through unchanged, an engine failure wrapped in another one, and variant errors, which need no
// database.
class ClientErrorsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so without this check
        // the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE TABLE IPI0.T_PARENT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(8) NOT NULL)");
        exec("CREATE TABLE IPI0.T_CHILD (ID INTEGER NOT NULL PRIMARY KEY, PARENT_ID INTEGER REFERENCES IPI0.T_PARENT, "
             "N INTEGER CHECK (N > 0))");
        // The duplicate key case collides with this row, and the CHECK case refers to it as a
        // valid parent.
        exec("INSERT INTO IPI0.T_PARENT VALUES (1, 'one')");
    }

    // The failure of the statement: what the client is told, and the failure's own text.
    std::pair<QString, QString> failureOf(const QString& sql)
    {
        try {
            conn.execute(sql);
        } catch (const EDatabaseError& e) {
            // The failure must carry the engine's part, which tells a translated refusal from a
            // message the system raised itself.
            EXPECT_TRUE(e.engineFailure().has_value()) << e.message().toStdString();
            EXPECT_TRUE(LogErrorText(e).contains(e.message())) << LogErrorText(e).toStdString();
            return {ClientErrorText(e), e.message()};
        }
        // Reached only when the statement succeeded; the empty pair then fails both of the
        // caller's comparisons as well.
        ADD_FAILURE() << "no failure: " << sql.toStdString();
        return {};
    }
};

}  // namespace

TEST_P(ClientErrorsTest, TheEnginesRefusalsInTheSystemsWords)
{
    struct Case {
        const char *sql, *told;
    };
    // Each statement breaks one rule only: child (1, 9, 1) passes the CHECK but has no parent 9,
    // while (1, 1, 0) has its parent but fails N > 0. As all are refused, no case changes the data
    // for the next.
    const Case cases[] = {
        {"SELECT E FROM IPI0.T_PARENT", "Поле 'E' не найдено"},
        {"SELECT p.nope FROM IPI0.T_PARENT p", "Поле 'P.NOPE' не найдено"},
        {"INSERT INTO IPI0.T_PARENT (ID, NOPE) VALUES (5, 1)", "Поле 'NOPE' не найдено"},
        {"SELECT COUNT(*) FROM IPI0.NO_SUCH", "Таблица IPI0.NO_SUCH не найдена в базе данных"},
        {"SELECT NO_SUCH_FUNCTION(1) FROM IPI0.T_PARENT", "Функция NO_SUCH_FUNCTION не найдена в базе данных"},
        {"SELEC 1", "Синтаксическая ошибка в запросе рядом с \"SELEC\""},
        {"SELECT ID FROM", "Синтаксическая ошибка в запросе"},
        {"SELECT ID FROM IPI0.T_PARENT, IPI0.T_CHILD", "Поле 'ID' есть в нескольких таблицах запроса: укажите таблицу"},
        {"CREATE TABLE IPI0.T_PARENT (A INTEGER)", "Объект T_PARENT уже есть в базе данных"},
        {"INSERT INTO IPI0.T_PARENT (ID) VALUES (2)", "Не заполнено обязательное поле NAME таблицы T_PARENT"},
        {"INSERT INTO IPI0.T_PARENT VALUES (1, 'again')", "Запись с таким ключом уже есть в таблице T_PARENT"},
        {"INSERT INTO IPI0.T_CHILD VALUES (1, 9, 1)",
         "Нарушена связь записей: запись ссылается на отсутствующую запись, или на запись есть ссылки"},
        {"INSERT INTO IPI0.T_CHILD VALUES (1, 1, 0)", "Значение не удовлетворяет условию проверки данных таблицы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto [told, own] = failureOf(QString::fromUtf8(c.sql));
        EXPECT_EQ(told, QString::fromUtf8(c.told)) << own.toStdString();
        // Equal texts would mean that the engine's message reached the client untranslated.
        EXPECT_NE(told, own);
    }
    // Both child inserts were refused, so no row may remain.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IPI0.T_CHILD").toInt(), 0);
}

TEST_P(ClientErrorsTest, TheSystemsOwnTextsPassAsTheyAre)
{
    // A function of ours refuses its argument in the system's words.
    try {
        conn.execute("SELECT CAST('abc' AS INTEGER) FROM IPI0.T_PARENT");
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(ClientErrorText(e), e.message());
        EXPECT_FALSE(ClientTextHidesMessage(e));
        // Nothing is hidden from the client here, so the log text gets no engine text in brackets.
        EXPECT_EQ(LogErrorText(e), e.message());
    }
    const EDatabaseError ours(QStringLiteral("Таблица занята"));
    EXPECT_EQ(ClientErrorText(ours), QStringLiteral("Таблица занята"));
    // A failure made of an engine's failure keeps the engine's text for the log.
    try {
        conn.execute("SELECT E FROM IPI0.T_PARENT");
    } catch (const EDatabaseError& e) {
        // Passing the caught failure as the third argument links it to the new one; the message
        // alone holds only the client's wording.
        const EDatabaseError wrapped(QStringLiteral("Ошибка при сохранении: ") + ClientErrorText(e), QString(), e);
        EXPECT_EQ(ClientErrorText(wrapped), QStringLiteral("Ошибка при сохранении: Поле 'E' не найдено"));
        EXPECT_EQ(LogErrorText(wrapped),
                  QStringLiteral("Ошибка при сохранении: Поле 'E' не найдено (%1)").arg(e.message()));
    }
}

ZUVO_DB_TEST_P(ClientErrorsTest);

TEST(ClientErrors, ValuesThatDoNotConvert)
{
    struct Case {
        // The conversion is deferred in a function so that it throws inside the loop's try block,
        // not while the table is built.
        std::function<void()> run;
        const char* told;
    };
    // The first value is 2^40 = 1099511627776, far above the 32-bit maximum of 2147483647; the
    // last asks a one-element array for index 5.
    const Case cases[] = {
        {[] { (void)Variant(int64_t(1) << 40).toInt(); },
         "Переполнение при преобразовании значения типа Int64 в тип Integer"},
        {[] { (void)Variant(QStringLiteral("сто")).toDouble(); },
         "Значение типа OleStr не может быть преобразовано в тип Double"},
        {[] { (void)Variant(1).at(0); }, "Значение не является массивом"},
        {[] { (void)Variant::arrayOf({Variant(1)}).at(5); }, "Индекс вне границ массива"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        try {
            c.run();
            ADD_FAILURE() << "no failure";
        } catch (const EVariantError& e) {
            EXPECT_EQ(ClientErrorText(e), QString::fromUtf8(c.told));
            EXPECT_EQ(LogErrorText(e), QString::fromUtf8(c.told) + QStringLiteral(" (") + e.message() + u')');
            // The failure built for the client takes the translated text as its message but keeps
            // the class name of the original error.
            const EClientFailure told(e);
            EXPECT_EQ(told.message(), QString::fromUtf8(c.told));
            EXPECT_STREQ(told.className(), e.className());
        }
    }
    // What is no failure of the system's own is an internal error to a client.
    EXPECT_EQ(ClientErrorText(std::out_of_range("vector::at")), QStringLiteral("Внутренняя ошибка сервера"));
}
