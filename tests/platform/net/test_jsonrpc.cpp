// JSON-RPC frames: what the server answers to each kind of incoming frame.
#include "platform/net/jsonrpc.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

ZUVO_DECLARE_EXCEPTION(EDemoError, Exception)

// A dispatcher with a few fixed behaviours, like a tiny interface.
QJsonValue demoDispatch(const RpcRequest& r)
{
    if (r.method == QLatin1String("sum")) {
        double s = 0;
        for (const QJsonValue& v : r.params)
            s += v.toDouble();
        return s;
    }
    if (r.method == QLatin1String("fail"))
        throw EDemoError(QStringLiteral("Пароль неверный"));
    if (r.method == QLatin1String("std"))
        throw std::runtime_error("plain failure");
    if (r.method == QLatin1String("nothing"))
        return QJsonValue();
    throw ERpcError(RpcCode::MethodNotFound, QStringLiteral("Неизвестная операция: %1").arg(r.method));
}

QJsonValue answer(const char* frame)
{
    const QByteArray out = handleRpcFrame(QByteArray(frame), demoDispatch);
    if (out.isEmpty())
        return QJsonValue::Undefined;
    const QJsonDocument d = QJsonDocument::fromJson(out);
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

struct ErrorCase {
    const char* frame;
    int code;
    const char* messageStart;
    QJsonValue id;
};

}  // namespace

TEST(JsonRpc, ResultCarriesTheIdAndTheValue)
{
    const QJsonObject o = answer(R"({"jsonrpc":"2.0","method":"sum","params":[1,2,3.5],"id":"a7"})").toObject();
    EXPECT_EQ(o.value("jsonrpc").toString(), "2.0");
    EXPECT_EQ(o.value("id").toString(), "a7");
    EXPECT_DOUBLE_EQ(o.value("result").toDouble(), 6.5);
    EXPECT_FALSE(o.contains("error"));
}

TEST(JsonRpc, ProcedureWithoutValueAnswersNull)
{
    const QJsonObject o = answer(R"({"jsonrpc":"2.0","method":"nothing","id":1})").toObject();
    ASSERT_TRUE(o.contains("result"));
    EXPECT_TRUE(o.value("result").isNull());
}

TEST(JsonRpc, ErrorsOfEveryKind)
{
    const ErrorCase cases[] = {
        {R"({"jsonrpc":"2.0","method":"fail","id":5})", RpcCode::OperationFailed, "Пароль неверный", 5},
        {R"({"jsonrpc":"2.0","method":"std","id":6})", RpcCode::OperationFailed, "plain failure", 6},
        {R"({"jsonrpc":"2.0","method":"nope","id":7})", RpcCode::MethodNotFound, "Неизвестная операция: nope", 7},
        {R"({"jsonrpc":"2.0","method":"sum","params":{"a":1},"id":8})", RpcCode::InvalidParams,
         "Аргументы операции sum", 8},
        {R"({"jsonrpc":"1.0","method":"sum","id":9})", RpcCode::InvalidRequest, "Неверный запрос", 9},
        {R"({"jsonrpc":"2.0","id":10})", RpcCode::InvalidRequest, "Неверный запрос: не указано", 10},
        {R"({"jsonrpc":"2.0","method":"sum","id":{}})", RpcCode::InvalidRequest, "Неверный запрос: недопустимый id",
         QJsonValue::Null},
        {R"({"jsonrpc":"2.0","method":"sum",)", RpcCode::ParseError, "Ошибка разбора JSON", QJsonValue::Null},
        {R"(42)", RpcCode::InvalidRequest, "Неверный запрос: ожидается объект", QJsonValue::Null},
        {R"("x")", RpcCode::InvalidRequest, "Неверный запрос: ожидается объект", QJsonValue::Null},
        {R"( null )", RpcCode::InvalidRequest, "Неверный запрос: ожидается объект", QJsonValue::Null},
        {R"(true)", RpcCode::InvalidRequest, "Неверный запрос: ожидается объект", QJsonValue::Null},
        {R"(1, 2)", RpcCode::ParseError, "Ошибка разбора JSON", QJsonValue::Null},
        {R"(]42[)", RpcCode::ParseError, "Ошибка разбора JSON", QJsonValue::Null},
        {"", RpcCode::ParseError, "Ошибка разбора JSON", QJsonValue::Null},
        {R"("x)", RpcCode::ParseError, "Ошибка разбора JSON", QJsonValue::Null},
        {R"([])", RpcCode::InvalidRequest, "Неверный запрос: пустой пакет", QJsonValue::Null},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.frame);
        const QJsonObject o = answer(c.frame).toObject();
        ASSERT_TRUE(o.contains("error"));
        EXPECT_FALSE(o.contains("result"));
        const QJsonObject e = o.value("error").toObject();
        EXPECT_EQ(e.value("code").toInt(), c.code);
        EXPECT_TRUE(e.value("message").toString().startsWith(QString::fromUtf8(c.messageStart)))
            << e.value("message").toString().toStdString();
        EXPECT_EQ(o.value("id"), c.id);
    }
}

TEST(JsonRpc, OperationFailureNamesTheExceptionClass)
{
    const QJsonObject e = answer(R"({"jsonrpc":"2.0","method":"fail","id":1})").toObject().value("error").toObject();
    EXPECT_EQ(e.value("data").toObject().value("class").toString(), "EDemoError");
}

TEST(JsonRpc, NotificationsGetNoAnswerEvenWhenTheyFail)
{
    EXPECT_TRUE(answer(R"({"jsonrpc":"2.0","method":"sum","params":[1]})").isUndefined());
    EXPECT_TRUE(answer(R"({"jsonrpc":"2.0","method":"fail"})").isUndefined());
}

TEST(JsonRpc, BatchAnswersInOrderAndSkipsNotifications)
{
    const QJsonArray a = answer(R"([{"jsonrpc":"2.0","method":"sum","params":[1,1],"id":1},
                                    {"jsonrpc":"2.0","method":"sum","params":[5]},
                                    {"jsonrpc":"2.0","method":"fail","id":2},
                                    7])")
                             .toArray();
    ASSERT_EQ(a.size(), 3);
    EXPECT_DOUBLE_EQ(a[0].toObject().value("result").toDouble(), 2);
    EXPECT_EQ(a[1].toObject().value("id").toInt(), 2);
    EXPECT_EQ(a[1].toObject().value("error").toObject().value("code").toInt(), RpcCode::OperationFailed);
    EXPECT_EQ(a[2].toObject().value("error").toObject().value("code").toInt(), RpcCode::InvalidRequest);
}

// A batch of values that are not request objects answers one -32600 per value, each
// with a null id; a batch that is not valid JSON stays one parse error.
TEST(JsonRpc, BatchOfNonObjectsAnswersInvalidRequestForEach)
{
    const QJsonArray a = answer(R"([1, "x", null, [2]])").toArray();
    ASSERT_EQ(a.size(), 4);
    for (const QJsonValue& v : a) {
        EXPECT_EQ(v.toObject().value("error").toObject().value("code").toInt(), RpcCode::InvalidRequest);
        EXPECT_TRUE(v.toObject().value("id").isNull());
    }
    EXPECT_EQ(answer(R"([1, 2)").toObject().value("error").toObject().value("code").toInt(), RpcCode::ParseError);
}

TEST(JsonRpc, ClientSideReadsResultOrRaises)
{
    EXPECT_EQ(rpcResultOf(rpcResultObject(1, QStringLiteral("ok"))).toString(), "ok");
    try {
        rpcResultOf(rpcErrorObject(1, RpcCode::OperationFailed, QStringLiteral("Пользователь не найден")));
        FAIL() << "no exception";
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.code(), RpcCode::OperationFailed);
        EXPECT_EQ(e.message(), QStringLiteral("Пользователь не найден"));
    }
    EXPECT_THROW(rpcResultOf(QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}}), ERpcError);
}
