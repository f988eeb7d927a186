// The server's description of itself: an OpenRPC document generated from the
// operation table, answered by rpc.discover before a login.
#include "remote/describe.h"
#include "remote/operation_registry.h"
#include "platform/net/jsonrpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A target of the demo table: what the dispatcher asks of a session.
class Target {
public:
    // Stays false, so the rpc.discover test at the end dispatches as a client that has not logged
    // in.
    bool isAdmitted() const { return false; }
    int userStatusId() const { return 0; }
    void reportServerError(const std::exception*, const QString&, const QString&) { }
    QString lastSqlInfo() const { return QString(); }
};

using DemoRegistry = BasicOperationRegistry<Target>;

// A beginFamily call covers the registrations that follow it, so the order of the calls matters:
// Add comes out tagged calc and set_Day tagged props. An operation moved across a beginFamily line
// changes its tag.
DemoRegistry demoRegistry()
{
    DemoRegistry r;
    r.beginFamily("calc", "Arithmetic");
    // The default on B makes it optional: Add needs one argument and takes up to two, and the
    // document must carry the 10 as B's schema default.
    r.method("Add", SessionNeed::Any, {{"A", ArgType::Integer}, {"B", ArgType::Integer, ArgMode::In, Variant(10)}},
             [](Target&, int, int) { return Variant(); });
    // One procedure with two var arguments and an out one, so that the tests see both modes and
    // the sorting of their names.
    r.procedure("Swap", SessionNeed::Editor,
                {{"X", ArgType::Any, ArgMode::Var},
                 {"Name", ArgType::Text, ArgMode::Var},
                 {"Count", ArgType::Integer, ArgMode::Out}},
                [](Target&, Variant&, QString&, int&) {});
    r.beginFamily("props", "Properties");
    // A property given a writer yields two operations, Day and set_Day. The first session need
    // belongs to the read and the last argument to the write, so anyone may read Day but only an
    // administrator may set it.
    r.property(
        "Day", SessionNeed::Any, ArgType::Date, [](Target&) { return Variant(); }, [](Target&, TDateTime) {},
        SessionNeed::Administrator);
    r.method("Who", SessionNeed::Admitted, {{"Info", ArgType::UserInfo}, {"Ratio", ArgType::Double}},
             [](Target&, const Variant&, double) { return Variant(); });
    return r;
}

// Compares names with case. A missing name is recorded as a failure and answered with an empty
// object, so the caller's remaining checks still run and fail one by one instead of stopping the
// test.
QJsonObject methodNamed(const QJsonObject& doc, const QString& name)
{
    for (const QJsonValue& m : doc["methods"].toArray())
        if (m["name"].toString() == name)
            return m.toObject();
    ADD_FAILURE() << "no method " << name.toStdString();
    return {};
}

// Every "$ref" of the document, wherever it stands.
void collectRefs(const QJsonValue& v, QStringList& out)
{
    // Walks objects and arrays depth first and appends to the caller's list, keeping duplicates.
    // Strings, numbers and nulls end the recursion, so going on into the value of a "$ref" itself
    // adds nothing.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == "$ref")
                out << it.value().toString();
            collectRefs(it.value(), out);
        }
    } else if (v.isArray()) {
        for (const QJsonValue& x : v.toArray())
            collectRefs(x, out);
    }
}

}  // namespace

TEST(Describe, ListsEveryRegisteredOperationWithItsArgumentsInOrder)
{
    // The server's real table, not the demo one, so an operation registered there is checked here
    // without being named in this test.
    const OperationRegistry& registry = operationRegistry();
    const QJsonObject doc = DescribeOperations(registry);
    // Valid JSON of the OpenRPC shape: it survives a trip through text unchanged.
    const QJsonDocument text = QJsonDocument::fromJson(QJsonDocument(doc).toJson());
    ASSERT_TRUE(text.isObject());
    // Equality after the trip also catches values JSON cannot hold: a NaN, for instance, would
    // come back as null.
    EXPECT_EQ(text.object(), doc);
    EXPECT_TRUE(doc["openrpc"].toString().startsWith("1.2.")) << doc["openrpc"].toString().toStdString();
    EXPECT_FALSE(doc["info"]["title"].toString().isEmpty());
    EXPECT_FALSE(doc["info"]["version"].toString().isEmpty());
    const QJsonObject schemas = doc["components"]["schemas"].toObject();

    const QJsonArray methods = doc["methods"].toArray();
    const std::vector<const OperationSpec*> ops = registry.specs();
    // Must stop the test on a mismatch: the loop below uses one index for both lists, and a longer
    // document would read past the end of ops.
    ASSERT_EQ(size_t(methods.size()), ops.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        const QJsonObject m = methods[i].toObject();
        // Pairing by position also checks the order: the document has to list the operations as
        // specs() gives them.
        const OperationSpec& op = *ops[size_t(i)];
        SCOPED_TRACE(op.name.toStdString());
        EXPECT_EQ(m["name"].toString(), op.name);
        // Compared in upper case because the dispatcher finds names without regard to case; two
        // names differing only in case could not both be called.
        EXPECT_TRUE(!seen.contains(m["name"].toString().toUpper()));
        seen << m["name"].toString().toUpper();
        EXPECT_EQ(m["paramStructure"].toString(), "by-position");
        EXPECT_EQ(m["x-session"].toString(), sessionNeedName(op.need));
        EXPECT_FALSE(m["tags"][0]["name"].toString().isEmpty());
        const QJsonArray params = m["params"].toArray();
        // Stops the test for the same reason as the size check above: k indexes op.args too.
        ASSERT_EQ(size_t(params.size()), op.args.size());
        for (qsizetype k = 0; k < params.size(); ++k) {
            const QJsonObject p = params[k].toObject();
            EXPECT_EQ(p["name"].toString(), op.args[size_t(k)].name);
            // Required arguments come first, so the position alone decides. For an operation
            // declared like the demo Add (A, then B with a default) requiredCount() is 1: k = 0 is
            // required, k = 1 is not.
            EXPECT_EQ(p["required"].toBool(), k < op.requiredCount());
            EXPECT_TRUE(p["schema"].isObject());
            // Checked both ways: a declared default must show in the schema, and an argument
            // without one must not seem to have it.
            EXPECT_EQ(p.contains("schema") && p["schema"].toObject().contains("default"),
                      op.args[size_t(k)].defaultValue.has_value());
        }
        EXPECT_EQ(m["result"]["name"].toString(), "result");
        EXPECT_TRUE(m["result"]["schema"].isObject());
    }
    // The operations a client needs first are there.
    for (const char* name : {"ConnectAs", "CurrentDate", "set_CurrentDate", "QueryExecute", "AS_ApplyUpdates"})
        EXPECT_TRUE(seen.contains(QString(name).toUpper())) << name;

    QStringList refs;
    collectRefs(doc, refs);
    // Without this the loop below would pass on an empty list and prove nothing.
    EXPECT_FALSE(refs.isEmpty());
    for (const QString& r : refs) {
        ASSERT_TRUE(r.startsWith("#/components/schemas/")) << r.toStdString();
        // The prefix is 21 characters long, so mid(21) leaves the bare schema name:
        // "#/components/schemas/Date" gives "Date". A reference to a schema the document does not
        // define fails here.
        EXPECT_TRUE(schemas.contains(r.mid(21))) << r.toStdString();
    }
}

TEST(Describe, TypesModesDefaultsAndSessionNeeds)
{
    const QJsonObject doc = DescribeOperations(demoRegistry());
    const QJsonObject add = methodNamed(doc, "Add");
    EXPECT_EQ(add["params"][0]["schema"]["type"].toString(), "integer");
    EXPECT_TRUE(add["params"][0]["required"].toBool());
    EXPECT_FALSE(add["params"][1]["required"].toBool());
    EXPECT_EQ(add["params"][1]["schema"]["default"].toInt(), 10);
    // With no var or out arguments the result schema is that of the value itself, with no "result"
    // and "out" wrapper as in Swap below.
    EXPECT_EQ(add["result"]["schema"]["$ref"].toString(), "#/components/schemas/Variant");
    EXPECT_EQ(add["x-session"].toString(), "any");
    EXPECT_EQ(add["tags"][0]["name"].toString(), "calc");
    EXPECT_EQ(add["tags"][0]["description"].toString(), "Arithmetic");

    // Var and out arguments come back in the answer's "out" object, by name.
    const QJsonObject swap = methodNamed(doc, "Swap");
    EXPECT_EQ(swap["x-session"].toString(), "editor");
    // A var argument carries a value in as well as out, so the caller must send it; an out
    // argument only comes back and may be left out.
    const struct {
        int index;
        const char* mode;
        bool required;
    } modes[] = {{0, "var", true}, {1, "var", true}, {2, "out", false}};
    for (const auto& c : modes) {
        EXPECT_EQ(swap["params"][c.index]["x-mode"].toString(), c.mode) << c.index;
        EXPECT_EQ(swap["params"][c.index]["required"].toBool(), c.required) << c.index;
    }
    const QJsonObject answer = swap["result"]["schema"].toObject();
    // A procedure returns nothing, yet its answer keeps a "result" member, of type null, beside
    // "out".
    EXPECT_EQ(answer["properties"]["result"]["type"].toString(), "null");
    const QJsonObject out = answer["properties"]["out"].toObject();
    // QJsonObject gives its keys sorted, hence Count, Name, X and not the declared order X, Name,
    // Count.
    EXPECT_EQ(out["properties"].toObject().keys(), (QStringList{"Count", "Name", "X"}));
    EXPECT_EQ(out["properties"]["Name"]["type"].toString(), "string");
    EXPECT_EQ(out["properties"]["Count"]["type"].toString(), "integer");

    // A property's read answers its type; its write takes it.
    const QJsonObject day = methodNamed(doc, "Day");
    EXPECT_EQ(day["x-kind"].toString(), "property-get");
    EXPECT_EQ(day["result"]["schema"]["$ref"].toString(), "#/components/schemas/Date");
    const QJsonObject setDay = methodNamed(doc, "set_Day");
    EXPECT_EQ(setDay["x-kind"].toString(), "property-put");
    // The registration of Day names no argument for the write; the description calls it "Value".
    EXPECT_EQ(setDay["params"][0]["name"].toString(), "Value");
    EXPECT_EQ(setDay["params"][0]["schema"]["$ref"].toString(), "#/components/schemas/Date");
    EXPECT_EQ(setDay["result"]["schema"]["type"].toString(), "null");
    EXPECT_EQ(setDay["tags"][0]["name"].toString(), "props");
    EXPECT_EQ(day["x-session"].toString(), "any");
    EXPECT_EQ(setDay["x-session"].toString(), "administrator");

    const QJsonObject who = methodNamed(doc, "Who");
    EXPECT_EQ(who["x-session"].toString(), "admitted");
    EXPECT_EQ(who["params"][0]["schema"]["$ref"].toString(), "#/components/schemas/TUserInfoCut");
    EXPECT_EQ(who["params"][1]["schema"]["$ref"].toString(), "#/components/schemas/Double");
    // Sorted keys again, not the order of the fields in the record.
    EXPECT_EQ(doc["components"]["schemas"]["TUserInfoCut"]["properties"].toObject().keys(),
              (QStringList{"LevelID", "Name", "StatusID", "UserID"}));
}

TEST(Describe, RpcDiscoverAnswersBeforeALoginAndTakesNoArguments)
{
    const DemoRegistry r = demoRegistry();
    Target target;
    // demoRegistry() registers no operation of this name and the target is not admitted, yet the
    // answer must equal the description built directly from the same registry.
    const QJsonValue answer = dispatchOperation(r, target, kDiscoverMethod, {});
    EXPECT_EQ(answer.toObject(), DescribeOperations(r));
    try {
        dispatchOperation(r, target, kDiscoverMethod, {1});
        FAIL() << "no error";
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.code(), RpcCode::InvalidParams);
    }
    // The name is JSON-RPC's own, spelt exactly.
    try {
        // Registered names are found in any case, but this one is not: another spelling is an
        // unknown method.
        dispatchOperation(r, target, "RPC.Discover", {});
        FAIL() << "no error";
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.code(), RpcCode::MethodNotFound);
    }
}
