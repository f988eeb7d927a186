// The dispatch table: argument counts and conversions, the login gate, out
// arguments, and failures turned into errors with a report.
#include "remote/operation_registry.h"
#include "platform/datetime.h"
#include "platform/net/jsonrpc.h"
#include "platform/variant_json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Stands for a failure inside a handler. It is neither ERpcError nor EAccessDenied, so the
// dispatcher has to report it before letting it through.
ZUVO_DECLARE_EXCEPTION(EDatabaseLike, Exception)

// A target of the demo table: what the dispatcher asks of a session.
class Target {
public:
    // The tests set admitted and statusId directly to play different users; the dispatcher reads
    // them through the two getters.
    bool admitted = false;
    int statusId = 0;
    QStringList reports;
    bool isAdmitted() const { return admitted; }
    int userStatusId() const { return statusId; }
    // Keeps each report as "method|message|extra" so a test can compare it as one string. The
    // exception may be null, which leaves the middle part empty.
    void reportServerError(const std::exception* e, const QString& method, const QString& extra)
    {
        reports << method + "|" + QString::fromUtf8(e ? e->what() : "") + "|" + extra;
    }
    // A fixed text, which makes a report written by the dispatcher recognisable: it ends in
    // "SELECT 1", while FailOwn's own ends in "extra".
    QString lastSqlInfo() const { return QStringLiteral("SELECT 1"); }
};

using DemoRegistry = BasicOperationRegistry<Target>;

// One table with an operation for each path through the dispatcher: conversion, defaults,
// write-back, the login gate, failures and properties. The tests rely on the exact names, defaults
// and texts given here.
DemoRegistry demoRegistry()
{
    DemoRegistry r;
    r.method("Add", SessionNeed::Any, {{"A", ArgType::Integer}, {"B", ArgType::Integer, ArgMode::In, Variant(10)}},
             [](Target&, int a, int b) { return a + b; });
    r.method("Upper", SessionNeed::Any, {{"S", ArgType::Text}}, [](Target&, const QString& s) { return s.toUpper(); });
    // Typed var and out parameters come back without a copy by the handler.
    r.procedure("Swap", SessionNeed::Any,
                {{"X", ArgType::Any, ArgMode::Var},
                 {"Y", ArgType::Any, ArgMode::Var},
                 {"Count", ArgType::Integer, ArgMode::Out}},
                [](Target&, Variant& x, Variant& y, int& count) {
                    // The handler works on references and what it leaves in them becomes the "out"
                    // object: sent "a" and 5, X returns as 5 and Y as "a".
                    std::swap(x, y);
                    count = 2;
                });
    r.procedure("Grow", SessionNeed::Any,
                {{"Name", ArgType::Text, ArgMode::Var},
                 {"Day", ArgType::Date, ArgMode::Var},
                 {"Ratio", ArgType::Double, ArgMode::Var},
                 {"Flag", ArgType::Boolean, ArgMode::Out}},
                [](Target&, QString& name, TDateTime& day, double& ratio, bool& flag) {
                    name += QStringLiteral("!");
                    // A TDateTime counts days, so adding 1 gives the next day: 2024-03-01 becomes
                    // 2024-03-02.
                    day += 1;
                    ratio *= 2;
                    flag = true;
                });
    // The record reaches the handler as an array in the order LevelID, StatusID, UserID, Name.
    // Index 2 is therefore the user's number, and a UserID of 4 goes back as 5; the new array must
    // keep that order for the fields to get their names again.
    r.method("Who", SessionNeed::Any, {{"Info", ArgType::UserInfo, ArgMode::Var}}, [](Target&, Variant& info) {
        const Variant in = info;
        info = Variant::arrayOf({in.at(0), in.at(1), Variant(in.at(2).toInt() + 1), Variant("Иванов И.")});
        return true;
    });
    // Secret, Write and Switch take no arguments and do nothing that can fail, so whether they
    // answer depends on the session need alone.
    r.method("Secret", SessionNeed::Admitted, {}, [](Target&) { return 42; });
    r.procedure("Write", SessionNeed::Editor, {}, [](Target&) {});
    r.procedure("Switch", SessionNeed::Administrator, {}, [](Target&) {});
    // The return type is spelt out because the body only throws and would otherwise be deduced as
    // void.
    r.method("Fail", SessionNeed::Any, {},
             [](Target&) -> Variant { throw EDatabaseLike(QStringLiteral("Не удалось соединится с базой данных.")); });
    // Reports by itself and then throws. reportedByHandler() keeps the dispatcher from adding a
    // second report of the same failure.
    r.method(
        "FailOwn", SessionNeed::Any, {},
        [](Target& t) -> Variant {
            const EDatabaseLike e(QStringLiteral("своя"));
            t.reportServerError(&e, QStringLiteral("FailOwn.Step"), QStringLiteral("extra"));
            throw e;
        },
        reportedByHandler());
    // Here the dispatcher does report, but under "Fail" instead of the registered name "Fail_P".
    r.procedure(
        "Fail_P", SessionNeed::Any, {}, [](Target&) { throw EDatabaseLike(QStringLiteral("общая")); },
        reportedAs("Fail"));
    // The read and write handlers outlive this function and must see the same value, so both hold
    // the flag through a shared pointer. Each call of demoRegistry() makes a new one, so tests do
    // not affect each other.
    auto state = std::make_shared<bool>(false);
    r.property(
        "Flag", SessionNeed::Any, ArgType::Boolean, [state](Target&) { return *state; },
        [state](Target&, bool on) { *state = on; }, SessionNeed::Any);
    // Registered without a write handler. The handler returns a TDateTime, and the declared type
    // Date is what makes the answer a date and not a number.
    r.property("Today", SessionNeed::Any, ArgType::Date, [](Target&) { return TDateTime(45000); });
    return r;
}

// Googletest builds a new fixture for every test, so the target starts not admitted, with status 0
// and no reports, and the Flag property starts false.
struct Fixture : ::testing::Test {
    DemoRegistry reg = demoRegistry();
    Target target;
    QJsonValue call(const QString& m, const QJsonArray& p = {}) { return dispatchOperation(reg, target, m, p); }
    // Hands the protocol error back for inspection. An exception of another type is not caught and
    // fails the test; no exception at all is recorded as a failure and gives an error with code 0.
    ERpcError rpcError(const QString& m, const QJsonArray& p = {})
    {
        try {
            call(m, p);
        } catch (const ERpcError& e) {
            return e;
        }
        ADD_FAILURE() << "no ERpcError from " << m.toStdString();
        return ERpcError(0, QString());
    }
    // Gives the text of a refusal, or "(answered)" when the call went through. It sends no
    // arguments, so it suits only operations that need none.
    QString refusal(const QString& m)
    {
        try {
            call(m);
        } catch (const EAccessDenied& e) {
            return e.message();
        }
        return QStringLiteral("(answered)");
    }
};

// What a registration that does not fit its declaration raises (empty: it fits).
template <class F> QString registrationError(OperationSpec spec, F handler)
{
    // A new registry for each call, because the cases below register the name "Pair" again and
    // again and a shared one would refuse the repeat as a duplicate.
    DemoRegistry r;
    try {
        r.add(std::move(spec), std::move(handler));
    } catch (const ERegistryError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

TEST_F(Fixture, ArgumentsConvertToTheirTypesAndDefaultsFillTheEnd)
{
    // The three Add calls give 2 + 3 = 5, 2 + 10 = 12 with B left to its default, and 7 + 1 = 8
    // with the text "7" converted to an integer.
    EXPECT_EQ(variantFromJson(call("Add", {2, 3})).toInt(), 5);
    EXPECT_EQ(variantFromJson(call("add", {2})).toInt(), 12);  // names ignore case
    EXPECT_EQ(variantFromJson(call("Add", {"7", 1})).toInt(), 8);
    EXPECT_EQ(variantFromJson(call("Upper", {"мост"})).toString(), QStringLiteral("МОСТ"));
}

TEST_F(Fixture, ProtocolErrorsSayWhatIsWrong)
{
    // ConnectAs is a name of the interface that this demo table lacks, so its text differs from
    // that of the wholly unknown Nope although the code is the same. A count is given as a range
    // when arguments are optional (1 to 2 for Add) and as one number when not (1 for Upper).
    // Arguments are numbered from 1.
    const struct {
        const char* method;
        QJsonArray params;
        int code;
        const char* text;
    } cases[] = {
        {"Nope", {}, RpcCode::MethodNotFound, "Неизвестная операция: Nope"},
        {"ConnectAs", {}, RpcCode::MethodNotFound, "не реализована"},
        {"Add", {}, RpcCode::InvalidParams, "ожидается от 1 до 2, передано 0"},
        {"Add", {1, 2, 3}, RpcCode::InvalidParams, "ожидается от 1 до 2, передано 3"},
        {"Upper", {1, 2}, RpcCode::InvalidParams, "ожидается 1, передано 2"},
        {"Add", {"abc"}, RpcCode::InvalidParams, "аргумента 1 (A) операции Add"},
        {"Who", {5}, RpcCode::InvalidParams, "аргумента 1 (Info) операции Who"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const ERpcError e = rpcError(c.method, c.params);
        EXPECT_EQ(e.code(), c.code);
        // The expected text is only a part of the message, so wording around it may change without
        // breaking the case.
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.message().toStdString();
    }
    EXPECT_TRUE(target.reports.isEmpty());  // protocol errors are not server errors
}

TEST_F(Fixture, VarAndOutArgumentsComeBackByName)
{
    const QJsonObject r = call("Swap", {"a", 5}).toObject();
    // Swap returns nothing, but with var or out arguments the answer is still an object, whose
    // "result" is null.
    EXPECT_TRUE(r.value("result").isNull());
    const QJsonObject out = r.value("out").toObject();
    EXPECT_EQ(variantFromJson(out.value("X")).toInt(), 5);
    EXPECT_EQ(variantFromJson(out.value("Y")).toString(), "a");
    EXPECT_EQ(variantFromJson(out.value("Count")).toInt(), 2);
    // The out argument may also be sent (its value is not read).
    EXPECT_EQ(variantFromJson(call("Swap", {1, 2, "ignored"}).toObject()["out"].toObject()["Count"]).toInt(), 2);
}

TEST_F(Fixture, TypedVarAndOutParametersAreWrittenBackInTheirWireTypes)
{
    // Three values for four parameters: Flag is an out argument at the end and is left out. The
    // date travels as an object with "$type", since plain JSON has no date.
    const QJsonObject out = call("Grow", {"мост", QJsonObject{{"$type", "date"}, {"value", "2024-03-01"}}, 1.25})
                                .toObject()["out"]
                                .toObject();
    EXPECT_EQ(out["Name"].toString(), "мост!");
    const Variant day = variantFromJson(out["Day"]);
    EXPECT_EQ(day.vtype(), varDate);  // a date stays a date, not the double it is held in
    EXPECT_EQ(day.toDate(), Variant::fromDate(EncodeDate(2024, 3, 2)).toDate());
    EXPECT_DOUBLE_EQ(variantFromJson(out["Ratio"]).toDouble(), 2.5);
    EXPECT_TRUE(out["Flag"].toBool());
    // A property read of type Date answers a date from the handler's TDateTime.
    EXPECT_EQ(variantFromJson(call("Today")).vtype(), varDate);
}

TEST_F(Fixture, UserInfoRecordTravelsAsAnObject)
{
    const QJsonObject r =
        call("Who", {QJsonObject{{"LevelID", 10}, {"StatusID", 30}, {"UserID", 4}, {"Name", "x"}}}).toObject();
    EXPECT_EQ(variantFromJson(r.value("result")).toBool(), true);
    EXPECT_EQ(r["out"].toObject()["Info"].toObject(),
              (QJsonObject{{"LevelID", 10}, {"StatusID", 30}, {"UserID", 5}, {"Name", "Иванов И."}}));
}

TEST_F(Fixture, DatabaseOperationsWaitForAnAdmittedLogin)
{
    // The refusal is an EAccessDenied and not an ERpcError, which is why rpcError() cannot be used
    // here.
    try {
        call("Secret");
        FAIL() << "no exception";
    } catch (const EAccessDenied& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция Secret недоступна: пользователь не вошел в систему"));
    }
    // Admission alone is enough for Secret: the status is still 0.
    target.admitted = true;
    EXPECT_EQ(variantFromJson(call("Secret")).toInt(), 42);
}

TEST_F(Fixture, WritesNeedTheEditingStatusAndServerSwitchesTheAdministrator)
{
    const QString needsLogin = QStringLiteral("недоступна: пользователь не вошел в систему");
    // The login is checked before the status. Status 0 would be too low for both operations, yet
    // the message speaks of the missing login.
    EXPECT_TRUE(refusal("Write").endsWith(needsLogin));
    EXPECT_TRUE(refusal("Switch").endsWith(needsLogin));
    const QString viewer = QStringLiteral(
        "Операция Write недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)");
    const QString notAdmin = QStringLiteral("Операция Switch недоступна: недостаточно прав, операция изменяет "
                                            "настройки сервера и доступна только администратору");
    // The statuses sit on both sides of each limit: 19 may not write and 20 may, 29 may not switch
    // and 30 may. Reading needs no particular status.
    const struct {
        int status;
        bool reads, writes, switches;
    } users[] = {{10, true, false, false},
                 {19, true, false, false},
                 {20, true, true, false},
                 {29, true, true, false},
                 {30, true, true, true}};
    target.admitted = true;
    for (const auto& u : users) {
        SCOPED_TRACE(u.status);
        target.statusId = u.status;
        // The row's flag picks the expected text: "(answered)" when the call is allowed, otherwise
        // the refusal, which differs between Write and Switch.
        EXPECT_EQ(refusal("Secret"), u.reads ? QStringLiteral("(answered)") : QString());
        EXPECT_EQ(refusal("Write"), u.writes ? QStringLiteral("(answered)") : viewer);
        EXPECT_EQ(refusal("Switch"), u.switches ? QStringLiteral("(answered)") : notAdmin);
    }
    EXPECT_TRUE(target.reports.isEmpty());  // a refusal is not a server error
}

TEST_F(Fixture, FailureIsReportedWithTheLastSqlAndRaisedAgain)
{
    // The dispatcher reports the failure and passes it on with its type unchanged, so the caller
    // can still tell a database error from others.
    EXPECT_THROW(call("Fail"), EDatabaseLike);
    ASSERT_EQ(target.reports.size(), 1);
    EXPECT_EQ(target.reports[0], QStringLiteral("Fail|Не удалось соединится с базой данных.|SELECT 1"));
}

TEST_F(Fixture, TheReportPolicyGivenAtRegistrationIsHonouredOnce)
{
    // The handler's own report, and none from the dispatcher.
    EXPECT_THROW(call("FailOwn"), EDatabaseLike);
    // Comparing the whole list, not just its first entry, also proves that there was no second
    // report.
    EXPECT_EQ(target.reports, QStringList{QStringLiteral("FailOwn.Step|своя|extra")});
    // The dispatcher's report under the name the registration gives.
    target.reports.clear();
    EXPECT_THROW(call("Fail_P"), EDatabaseLike);
    EXPECT_EQ(target.reports, QStringList{QStringLiteral("Fail|общая|SELECT 1")});
}

TEST(Registry, AHandlerThatDoesNotFitItsDeclarationIsRefusedAtRegistration)
{
    // The handler's Target& is not counted among the arguments: this declaration of two is met by
    // a handler taking the target, an int and a const QString&.
    const OperationSpec two{.name = "Pair", .args = {{"A", ArgType::Integer}, {"B", ArgType::Text}}};
    EXPECT_EQ(registrationError(two, [](Target&, int, const QString&) {}), QString());
    // Each case breaks one rule: the number of arguments, the type of one, passing by reference
    // against the declared mode, or the type a property returns. The message names the operation,
    // and for an argument its position from 1, its name, its declared type and mode, and the type
    // the handler takes.
    const struct {
        QString got, expected;
    } cases[] = {
        {registrationError(two, [](Target&, int) {}),
         "Операция Pair: обработчик принимает аргументов: 1, объявлено: 2"},
        {registrationError(two, [](Target&, int, const QString&, int) {}),
         "Операция Pair: обработчик принимает аргументов: 3, объявлено: 2"},
        {registrationError(two, [](Target&, const QString&, int) {}),
         "Операция Pair: аргумент 1 (A) объявлен как Integer (in), а обработчик принимает его как const QString&"},
        {registrationError(two, [](Target&, int, double) {}),
         "Операция Pair: аргумент 2 (B) объявлен как Text (in), а обработчик принимает его как double"},
        // An in argument is not written back, so it is not taken by reference...
        {registrationError(two, [](Target&, int&, const QString&) {}),
         "Операция Pair: аргумент 1 (A) объявлен как Integer (in), а обработчик принимает его как int&"},
        // ...and a var or out one must be.
        {registrationError(OperationSpec{.name = "Out", .args = {{"N", ArgType::Integer, ArgMode::Out}}},
                           [](Target&, int) {}),
         "Операция Out: аргумент 1 (N) объявлен как Integer (out), а обработчик принимает его как int"},
        {registrationError(OperationSpec{.name = "Any", .args = {{"V", ArgType::Any}}}, [](Target&, int) {}),
         "Операция Any: аргумент 1 (V) объявлен как Any (in), а обработчик принимает его как int"},
        {registrationError(
             OperationSpec{.name = "Level", .kind = OperationKind::PropertyGet, .resultType = ArgType::Integer},
             [](Target&) { return QString(); }),
         "Операция Level: значение объявлено как Integer, а обработчик возвращает QString"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST_F(Fixture, PropertiesReadByNameAndWriteWithSetPrefix)
{
    EXPECT_FALSE(variantFromJson(call("Flag")).toBool());
    // A write answers null; the read after it shows that the value was stored.
    EXPECT_TRUE(call("set_Flag", {true}).isNull());
    EXPECT_TRUE(variantFromJson(call("Flag")).toBool());
    // A write without its value is refused as a protocol error before the handler runs.
    EXPECT_EQ(rpcError("set_Flag").code(), RpcCode::InvalidParams);
}

TEST(Registry, NamesAreUniqueAndFromTheInterface)
{
    DemoRegistry r;
    r.method("A", SessionNeed::Any, {}, [](Target&) {});
    // The second name differs only in case and still counts as a duplicate, matching the lookup
    // that ignores case.
    EXPECT_THROW(r.method("a", SessionNeed::Any, {}, [](Target&) {}), ERegistryError);
    QStringList names = interfaceOperationNames();
    // removeDuplicates() returns how many entries it took out, so 0 means that there were none. It
    // compares with case.
    EXPECT_EQ(names.removeDuplicates(), 0);
}

// The operations of the interface that answer "не реализована" are exactly the ones
// README lists under what the server does not do.
TEST(Operations, TheNotImplementedOnesAreTheOnesReadmeLists)
{
    // A name the server's table lacks gets the answer any table gives it.
    Target target;
    // An empty table, so each name dispatched to it takes the path for an operation that is not
    // registered. Dispatching here also avoids needing a real session as the target.
    const DemoRegistry none;
    QSet<QString> answering;
    for (const QString& name : interfaceOperationNames()) {
        // Operations the server does have are skipped; what is left are interface names that no
        // handler answers.
        if (operationRegistry().find(name))
            continue;
        try {
            dispatchOperation(none, target, name, {});
            ADD_FAILURE() << name.toStdString() << " answered";
        } catch (const ERpcError& e) {
            EXPECT_EQ(e.code(), RpcCode::MethodNotFound);
            // The code is the same for other unregistered names, so only the exact text decides. A
            // name answered with a different message is left out of the set and must then not be
            // listed in README either.
            if (e.message() == QStringLiteral("Операция %1 не реализована на этом сервере").arg(name))
                answering << name;
        }
    }

    // ZUVO_SOURCE_DIR has to name the source directory when the test runs. If it is unset the path
    // becomes "/README.md", and the check below most likely stops the test.
    QFile readme(qEnvironmentVariable("ZUVO_SOURCE_DIR") + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << readme.fileName().toStdString();
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf("## What it does not do");
    ASSERT_GE(start, 0);
    // The section ends at the next heading of the same level. The pattern needs a space right
    // after "##", so a "###" subheading stays inside the section; if no heading follows, end is -1
    // and mid() takes the rest of the text.
    const qsizetype end = text.indexOf(QRegularExpression("\n## "), start + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    QSet<QString> listed;
    // Takes a plain identifier standing alone between backticks: `ConnectAs` matches, a path or a
    // phrase does not. Any single word set in backticks in that section therefore counts as an
    // operation name and must be one that is not implemented.
    const QRegularExpression name("`([A-Za-z_][A-Za-z0-9_]*)`");
    for (auto it = name.globalMatch(section); it.hasNext();)
        listed << it.next().captured(1);

    // The check itself works: the interface has names, and the server's table answers them.
    EXPECT_FALSE(interfaceOperationNames().isEmpty());
    // The two loops compare the sets in both directions, so a failure names the operation and says
    // which side lacks it: README here, the server's answers in the next one.
    for (const QString& n : answering)
        EXPECT_TRUE(listed.contains(n)) << n.toStdString() << " answers \"не реализована\"; README does not list it";
    for (const QString& n : listed)
        EXPECT_TRUE(answering.contains(n))
            << n.toStdString() << " is listed in README but does not answer \"не реализована\"";
}
