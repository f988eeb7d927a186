/*
 * Turns a text frame of JSON-RPC 2.0 into calls of a dispatch function and the outcomes back into
 * a reply frame, and reads such replies for the client. A frame is parsed once, split into its
 * items when it is a batch, and each item passes through validation, dispatch and the building of
 * a result or error object. Failures inside an item travel as exceptions only as far as runOne,
 * which turns them into error objects. No state is kept between frames.
 */
#include "platform/net/jsonrpc.h"

#include "platform/texts.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// A request object is valid when it names "2.0", has a text method and, when
// present, an array of params and an id that is a string, number or null.
// Named parameters (an object) are refused: operations take their arguments by
// position, in the order of the interface.
RpcRequest parseRequest(const QJsonValue& value, QJsonValue& idForError)
{
    // Errors found before a usable id has been read are answered with a null id.
    idForError = QJsonValue::Null;
    if (!value.isObject())
        throw ERpcError(RpcCode::InvalidRequest, textOf(PlatformText::ExpectedRpcObject));
    const QJsonObject o = value.toObject();
    RpcRequest r;
    // Presence is tested, not the value: an id of null still marks a request that gets an answer,
    // while a missing id makes a notification.
    if (o.contains(QLatin1String("id"))) {
        const QJsonValue id = o.value(QLatin1String("id"));
        if (!(id.isString() || id.isDouble() || id.isNull()))
            throw ERpcError(RpcCode::InvalidRequest, textOf(PlatformText::BadRequestId));
        r.id = id;
        // From here on a failed check is reported under the caller's own id.
        idForError = id;
    } else {
        r.notification = true;
    }
    // toString() gives an empty string for a value that is not text, so the number 2.0 is refused
    // as well.
    if (o.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0"))
        throw ERpcError(RpcCode::InvalidRequest, textOf(PlatformText::ExpectedRpcVersion));
    const QJsonValue method = o.value(QLatin1String("method"));
    if (!method.isString() || method.toString().isEmpty())
        throw ERpcError(RpcCode::InvalidRequest, textOf(PlatformText::NoMethodName));
    r.method = method.toString();
    // A missing member reads as undefined and leaves the params empty; an explicit null is refused
    // like an object.
    const QJsonValue params = o.value(QLatin1String("params"));
    if (params.isArray())
        r.params = params.toArray();
    else if (!params.isUndefined())
        throw ERpcError(RpcCode::InvalidParams, textOf(PlatformText::ArgumentsByPosition).arg(r.method));
    return r;
}

// Runs one item and builds its response. The flag stays true until parsing has succeeded, so an
// item that fails its checks is answered even if it has no id.
QJsonObject runOne(const QJsonValue& value, const RpcDispatch& dispatch, bool& reply)
{
    QJsonValue id = QJsonValue::Null;
    reply = true;
    try {
        RpcRequest r = parseRequest(value, id);
        // Set before the dispatch, so that a notification whose operation throws stays unanswered
        // too.
        reply = !r.notification;
        QJsonValue result = dispatch(r);
        // QJsonObject does not keep an undefined value, and rpcResultOf refuses a response without
        // a result; an operation that returns nothing therefore answers null.
        return rpcResultObject(r.id, result.isUndefined() ? QJsonValue(QJsonValue::Null) : result);
    } catch (const ERpcError& e) {
        // ERpcError derives from Exception, so this handler has to come first or its own code
        // would be replaced by OperationFailed.
        return rpcErrorObject(id, e.code(), e.message(), e.data());
    } catch (const Exception& e) {
        QJsonObject data{{QStringLiteral("class"), QString::fromLatin1(e.className())}};
        return rpcErrorObject(id, RpcCode::OperationFailed, e.message(), data);
    } catch (const std::exception& e) {
        return rpcErrorObject(id, RpcCode::OperationFailed, QString::fromUtf8(e.what()));
    } catch (...) {
        return rpcErrorObject(id, RpcCode::InternalError, textOf(PlatformText::InternalServerError));
    }
}

// QJsonDocument takes only an object or an array at the top. A frame that is a
// well-formed scalar (42, "x", null, true) is valid JSON all the same, and so not a
// parse error but a request of the wrong shape: wrapped in brackets it must read as
// an array of exactly one value ("1,2" reads as two and stays a parse error).
bool isLoneJsonValue(const QByteArray& frame)
{
    // 42 becomes [42], one value; an empty frame becomes [], none, and stays a parse error.
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + frame + ']', &pe);
    return pe.error == QJsonParseError::NoError && doc.array().size() == 1;
}

// Expects an object or an array; other values would be written as an empty object.
QByteArray compact(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

}  // namespace

QJsonObject rpcRequestObject(const QJsonValue& id, const QString& method, const QJsonArray& params)
{
    QJsonObject o{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                  {QStringLiteral("method"), method},
                  {QStringLiteral("params"), params}};
    // An undefined id leaves the member out, which makes the request a notification; a null id is
    // written.
    if (!id.isUndefined())
        o.insert(QStringLiteral("id"), id);
    return o;
}

QJsonObject rpcResultObject(const QJsonValue& id, const QJsonValue& result)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("result"), result},
            {QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id}};
}

QJsonObject rpcErrorObject(const QJsonValue& id, int code, const QString& message, const QJsonValue& data)
{
    // Data is optional: null, the default of ERpcError and of this function, counts as absent.
    QJsonObject err{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isUndefined() && !data.isNull())
        err.insert(QStringLiteral("data"), data);
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("error"), err},
            {QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id}};
}

QByteArray handleRpcFrame(const QByteArray& frame, const RpcDispatch& dispatch)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (isLoneJsonValue(frame))
            return compact(
                rpcErrorObject(QJsonValue::Null, RpcCode::InvalidRequest, textOf(PlatformText::ExpectedRpcObject)));
        return compact(rpcErrorObject(QJsonValue::Null, RpcCode::ParseError,
                                      textOf(PlatformText::JsonParseError).arg(pe.errorString()).arg(pe.offset)));
    }
    if (doc.isArray()) {
        const QJsonArray batch = doc.array();
        // An empty batch gets a single error object, not an array.
        if (batch.isEmpty())
            return compact(rpcErrorObject(QJsonValue::Null, RpcCode::InvalidRequest, textOf(PlatformText::EmptyBatch)));
        QJsonArray answers;
        // runOne catches what an item throws, so a failed item does not stop those after it. For a
        // request with id 1, a notification and the number 5, the reply holds two objects: the
        // answer to 1 and an InvalidRequest with a null id.
        for (const QJsonValue& item : batch) {
            bool reply = true;
            QJsonObject answer = runOne(item, dispatch, reply);
            if (reply)
                answers.append(answer);
        }
        // A batch of notifications alone sends nothing back, not even an empty array.
        return answers.isEmpty() ? QByteArray() : compact(answers);
    }
    bool reply = true;
    QJsonObject answer = runOne(doc.object(), dispatch, reply);
    return reply ? compact(answer) : QByteArray();
}

QJsonValue rpcResultOf(const QJsonObject& response)
{
    // The error is looked for first, so a response that carries both members counts as failed. A
    // code that is missing or not an integer reads as InternalError.
    if (response.contains(QLatin1String("error"))) {
        const QJsonObject e = response.value(QLatin1String("error")).toObject();
        throw ERpcError(e.value(QLatin1String("code")).toInt(RpcCode::InternalError),
                        e.value(QLatin1String("message")).toString(), e.value(QLatin1String("data")));
    }
    if (!response.contains(QLatin1String("result")))
        throw ERpcError(RpcCode::InvalidRequest, textOf(PlatformText::ReplyWithoutResult));
    return response.value(QLatin1String("result"));
}
