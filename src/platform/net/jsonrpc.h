#pragma once
// JSON-RPC 2.0 frames as the server and its clients exchange them over WebSocket.
// One text frame carries one request (or a batch array of requests) and the
// answer carries one response per request that has an id. See docs/protocol.md.
#include "platform/exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

// Error codes of the JSON-RPC 2.0 standard, plus the one code of an operation
// that failed on the server.
namespace RpcCode {
constexpr int ParseError = -32700;
constexpr int InvalidRequest = -32600;
constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602;
constexpr int InternalError = -32603;
constexpr int OperationFailed = -32000;  // the operation raised; message = its text
}  // namespace RpcCode

// A failure that travels as a JSON-RPC error object. On the server, handlers throw
// it for protocol errors (unknown operation, bad arguments); other exceptions become
// OperationFailed. On the client, RpcClient raises it for every error response.
class ERpcError : public Exception {
public:
    ERpcError(int code, QString message, QJsonValue data = QJsonValue())
        : Exception(std::move(message)), code_(code), data_(std::move(data))
    {
    }
    int code() const noexcept { return code_; }
    const QJsonValue& data() const noexcept { return data_; }
    const char* className() const noexcept override { return "ERpcError"; }

private:
    int code_;
    QJsonValue data_;
};

// One parsed request. `params` is always an array (a missing member gives []).
struct RpcRequest {
    QJsonValue id;  // string, number or null; undefined for a notification
    bool notification = false;
    QString method;
    QJsonArray params;
};

// Runs one request; returns its result or throws (ERpcError keeps its code, any
// other Exception / std::exception becomes OperationFailed with its text).
using RpcDispatch = std::function<QJsonValue(const RpcRequest&)>;

// Handles one incoming text frame: parses it, runs each request through `dispatch`
// in order, and returns the frame to send back (empty when nothing is to be sent:
// only notifications). Never throws.
QByteArray handleRpcFrame(const QByteArray& frame, const RpcDispatch& dispatch);

// Builders of the single objects (exposed for tests and clients).
QJsonObject rpcRequestObject(const QJsonValue& id, const QString& method, const QJsonArray& params);
QJsonObject rpcResultObject(const QJsonValue& id, const QJsonValue& result);
QJsonObject rpcErrorObject(const QJsonValue& id, int code, const QString& message,
                           const QJsonValue& data = QJsonValue());

// Client side: reads one response object; returns its result or throws ERpcError.
QJsonValue rpcResultOf(const QJsonObject& response);
