// The dispatch table: argument counts and conversions, the login gate, out
// arguments, and failures turned into errors with a report.
#include "remote/operation_registry.h"
#include "platform/net/jsonrpc.h"
#include "platform/variant_json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

ZUVO_DECLARE_EXCEPTION(EDatabaseLike, Exception)

// A target of the demo table: what the dispatcher asks of a session.
class Target {
public:
    bool admitted = false;
    QStringList reports;
    bool isAdmitted() const { return admitted; }
    void reportServerError(const std::exception* e, const QString& method, const QString& extra)
    {
        reports << method + "|" + QString::fromUtf8(e ? e->what() : "") + "|" + extra;
    }
    QString lastSqlInfo() const { return QStringLiteral("SELECT 1"); }
};

using DemoRegistry = BasicOperationRegistry<Target>;

DemoRegistry demoRegistry()
{
    DemoRegistry r;
    r.method("Add", SessionNeed::Any, {{"A", ArgType::Integer}, {"B", ArgType::Integer, ArgMode::In, Variant(10)}},
             [](Target&, std::vector<Variant>& a) { return Variant(a[0].toInt() + a[1].toInt()); });
    r.method("Upper", SessionNeed::Any, {{"S", ArgType::Text}},
             [](Target&, std::vector<Variant>& a) { return Variant(a[0].toString().toUpper()); });
    r.procedure("Swap", SessionNeed::Any,
                {{"X", ArgType::Any, ArgMode::Var},
                 {"Y", ArgType::Any, ArgMode::Var},
                 {"Count", ArgType::Integer, ArgMode::Out}},
                [](Target&, std::vector<Variant>& a) {
                    std::swap(a[0], a[1]);
                    a[2] = Variant(2);
                    return Variant();
                });
    r.method("Who", SessionNeed::Any, {{"Info", ArgType::UserInfo, ArgMode::Var}},
             [](Target&, std::vector<Variant>& a) {
                 const Variant in = a[0];
                 a[0] = Variant::arrayOf({in.at(0), in.at(1), Variant(in.at(2).toInt() + 1), Variant("Иванов И.")});
                 return Variant(true);
             });
    r.method("Secret", SessionNeed::Admitted, {}, [](Target&, std::vector<Variant>&) { return Variant(42); });
    r.method("Fail", SessionNeed::Any, {}, [](Target&, std::vector<Variant>&) -> Variant {
        throw EDatabaseLike(QStringLiteral("Не удалось соединится с базой данных."));
    });
    bool flag = false;
    auto state = std::make_shared<bool>(flag);
    r.property(
        "Flag", SessionNeed::Any, ArgType::Boolean, [state](Target&) { return Variant(*state); },
        [state](Target&, const Variant& v) { *state = v.toBool(); });
    return r;
}

struct Fixture : ::testing::Test {
    DemoRegistry reg = demoRegistry();
    Target target;
    QJsonValue call(const QString& m, const QJsonArray& p = {}) { return dispatchOperation(reg, target, m, p); }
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
};

}  // namespace

TEST_F(Fixture, ArgumentsConvertToTheirTypesAndDefaultsFillTheEnd)
{
    EXPECT_EQ(variantFromJson(call("Add", {2, 3})).toInt(), 5);
    EXPECT_EQ(variantFromJson(call("add", {2})).toInt(), 12);  // names ignore case
    EXPECT_EQ(variantFromJson(call("Add", {"7", 1})).toInt(), 8);
    EXPECT_EQ(variantFromJson(call("Upper", {"мост"})).toString(), QStringLiteral("МОСТ"));
}

TEST_F(Fixture, ProtocolErrorsSayWhatIsWrong)
{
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
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.message().toStdString();
    }
    EXPECT_TRUE(target.reports.isEmpty());  // protocol errors are not server errors
}

TEST_F(Fixture, VarAndOutArgumentsComeBackByName)
{
    const QJsonObject r = call("Swap", {"a", 5}).toObject();
    EXPECT_TRUE(r.value("result").isNull());
    const QJsonObject out = r.value("out").toObject();
    EXPECT_EQ(variantFromJson(out.value("X")).toInt(), 5);
    EXPECT_EQ(variantFromJson(out.value("Y")).toString(), "a");
    EXPECT_EQ(variantFromJson(out.value("Count")).toInt(), 2);
    // The out argument may also be sent (its value is not read).
    EXPECT_EQ(variantFromJson(call("Swap", {1, 2, "ignored"}).toObject()["out"].toObject()["Count"]).toInt(), 2);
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
    try {
        call("Secret");
        FAIL() << "no exception";
    } catch (const EAccessDenied& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция Secret недоступна: пользователь не вошел в систему"));
    }
    target.admitted = true;
    EXPECT_EQ(variantFromJson(call("Secret")).toInt(), 42);
}

TEST_F(Fixture, FailureIsReportedWithTheLastSqlAndRaisedAgain)
{
    EXPECT_THROW(call("Fail"), EDatabaseLike);
    ASSERT_EQ(target.reports.size(), 1);
    EXPECT_EQ(target.reports[0], QStringLiteral("Fail|Не удалось соединится с базой данных.|SELECT 1"));
}

TEST_F(Fixture, PropertiesReadByNameAndWriteWithSetPrefix)
{
    EXPECT_FALSE(variantFromJson(call("Flag")).toBool());
    EXPECT_TRUE(call("set_Flag", {true}).isNull());
    EXPECT_TRUE(variantFromJson(call("Flag")).toBool());
    EXPECT_EQ(rpcError("set_Flag").code(), RpcCode::InvalidParams);
}

TEST(Registry, NamesAreUniqueAndFromTheInterface)
{
    DemoRegistry r;
    r.method("A", SessionNeed::Any, {}, {});
    EXPECT_THROW(r.method("a", SessionNeed::Any, {}, {}), Exception);
    QStringList names = interfaceOperationNames();
    EXPECT_EQ(names.removeDuplicates(), 0);
}

// The operations of the interface that answer "не реализована" are exactly the ones
// README lists under what the server does not do yet.
TEST(Operations, TheNotImplementedOnesAreTheOnesReadmeLists)
{
    // A name the server's table lacks gets the answer any table gives it.
    Target target;
    const DemoRegistry none;
    QSet<QString> answering;
    for (const QString& name : interfaceOperationNames()) {
        if (operationRegistry().find(name))
            continue;
        try {
            dispatchOperation(none, target, name, {});
            ADD_FAILURE() << name.toStdString() << " answered";
        } catch (const ERpcError& e) {
            EXPECT_EQ(e.code(), RpcCode::MethodNotFound);
            if (e.message() == QStringLiteral("Операция %1 не реализована на этом сервере").arg(name))
                answering << name;
        }
    }

    QFile readme(qEnvironmentVariable("ZUVO_SOURCE_DIR") + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << readme.fileName().toStdString();
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf("## What it does not do (yet)");
    ASSERT_GE(start, 0);
    const qsizetype end = text.indexOf(QRegularExpression("\n## "), start + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    QSet<QString> listed;
    const QRegularExpression name("`([A-Za-z_][A-Za-z0-9_]*)`");
    for (auto it = name.globalMatch(section); it.hasNext();)
        listed << it.next().captured(1);

    EXPECT_FALSE(answering.isEmpty());
    for (const QString& n : answering)
        EXPECT_TRUE(listed.contains(n)) << n.toStdString() << " answers \"не реализована\"; README does not list it";
    for (const QString& n : listed)
        EXPECT_TRUE(answering.contains(n))
            << n.toStdString() << " is listed in README but does not answer \"не реализована\"";
}
