/*
 * Stands between JSON-RPC messages and the operations: it checks a call, turns its JSON parameters
 * into Variants and turns the outcome back into JSON. prepareArguments comes before the operation
 * and reply after it, and both walk op.args by index, so the argument vector must keep one entry
 * per declared argument. The ObjectRegistry passed to both goes on to the Variant conversions.
 * Refusals leave as exceptions: ERpcError for a bad call or unknown name, EAccessDenied for
 * missing rights.
 */
#include "remote/operation_registry.h"

#include "remote/describe.h"

#include "platform/db/client_errors.h"
#include "platform/net/jsonrpc.h"
#include "platform/variant_json.h"
#include "remote/texts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QString argLabel(const OperationSpec& op, size_t i)
{
    // The first arg() fills the lowest placeholder with the position counted from 1, so index 0
    // reads as 1. The two names are then filled in a single call, so a percent sign in one is not
    // taken for a placeholder.
    return textOf(RemoteText::BadArgument).arg(i + 1).arg(op.args[i].name, op.name);
}

// The TUserInfoCut record travels as an object with its four fields.
Variant userInfoFromJson(const QJsonValue& v)
{
    if (!v.isObject())
        throw EVariantError(textOf(RemoteText::ExpectedUserInfoCut));
    const QJsonObject o = v.toObject();
    auto intField = [&](const char* name) {
        const QJsonValue f = o.value(QLatin1String(name));
        // A missing or null field counts as 0; other values follow the same Variant conversion as
        // an Integer argument.
        if (f.isUndefined() || f.isNull())
            return Variant(0);
        return Variant(variantFromJson(f).toInt());
    };
    // The order is fixed: userInfoToJson reads the same four values back by position.
    return Variant::arrayOf({intField("LevelID"), intField("StatusID"), intField("UserID"),
                             Variant(o.value(QLatin1String("Name")).toString())});
}

QJsonValue userInfoToJson(const Variant& v)
{
    if (!v.isArray() || v.elementCount() < 4)
        return QJsonValue::Null;
    // Counted from the array's own low bound, so an array with bounds 1 to 4 is read at 1, 2, 3
    // and 4.
    const int lo = v.lowBound();
    return QJsonObject{{QStringLiteral("LevelID"), v.at(lo).toInt()},
                       {QStringLiteral("StatusID"), v.at(lo + 1).toInt()},
                       {QStringLiteral("UserID"), v.at(lo + 2).toInt()},
                       {QStringLiteral("Name"), v.at(lo + 3).toString()}};
}

Variant convertArg(const ArgSpec& spec, const QJsonValue& json, ObjectRegistry* objects)
{
    // Taken before the general conversion, because the record is a plain object without a "$type"
    // tag.
    if (spec.type == ArgType::UserInfo)
        return userInfoFromJson(json);
    const Variant v = variantFromJson(json, objects);
    switch (spec.type) {
    case ArgType::Any:
    case ArgType::UserInfo: return v;
    // A null becomes empty text, so a Text argument that was sent never reaches the operation as
    // null.
    case ArgType::Text: return v.isNull() ? Variant(QString()) : Variant(v.toString());
    case ArgType::Integer: return Variant(v.toInt());
    case ArgType::Boolean: return Variant(v.toBool());
    case ArgType::Double: return Variant(v.toDouble());
    case ArgType::Date: return Variant::fromDate(v.toDate());
    }
    return v;
}

QJsonValue outToJson(const ArgSpec& spec, const Variant& v, ObjectRegistry* objects)
{
    return spec.type == ArgType::UserInfo ? userInfoToJson(v) : variantToJson(v, objects);
}

}  // namespace

bool dispatch::isDiscover(const QString& method)
{
    return method == QLatin1String(kDiscoverMethod);
}

QJsonValue dispatch::discover(const OperationTable& table, const QJsonArray& params)
{
    if (!params.isEmpty())
        throw ERpcError(
            RpcCode::InvalidParams,
            textOf(RemoteText::WrongArgumentCount).arg(QLatin1String(kDiscoverMethod)).arg(0).arg(params.size()));
    return DescribeOperations(table);
}

void dispatch::raiseUnknown(const QString& method)
{
    // The code is the same in both cases; only the text tells a known interface name, in whatever
    // letter case, from an unknown one.
    if (interfaceOperationNames().contains(method, Qt::CaseInsensitive))
        throw ERpcError(RpcCode::MethodNotFound, textOf(RemoteText::OperationNotImplemented).arg(method));
    throw ERpcError(RpcCode::MethodNotFound, textOf(RemoteText::UnknownOperation).arg(method));
}

// The order of the checks matters: count, login, status, then conversion. A refused caller's
// arguments are never converted.
std::vector<Variant> dispatch::prepareArguments(const OperationSpec& op, const CallerRights& caller,
                                                const QJsonArray& params, ObjectRegistry* objects)
{
    const int given = int(params.size());
    const int required = op.requiredCount();
    const int total = int(op.args.size());
    if (given < required || given > total) {
        const QString expected =
            required == total ? QString::number(total) : textOf(RemoteText::ArgumentRange).arg(required).arg(total);
        throw ERpcError(RpcCode::InvalidParams,
                        textOf(RemoteText::WrongArgumentCount).arg(op.name, expected).arg(given));
    }
    // The session's need, checked here once for every operation: a login first, then the
    // user's status for an operation that writes the register or changes the server.
    if (op.need != SessionNeed::Any && !caller.admitted)
        throw EAccessDenied(textOf(RemoteText::OperationNeedsLogin).arg(op.name));
    if (caller.statusId < requiredUserStatus(op.need))
        throw EAccessDenied(textOf(op.need == SessionNeed::Administrator ? RemoteText::OperationNeedsAdministrator
                                                                         : RemoteText::OperationNeedsEditor)
                                .arg(op.name));

    std::vector<Variant> args;
    args.reserve(op.args.size());
    for (size_t i = 0; i < op.args.size(); ++i) {
        const ArgSpec& spec = op.args[i];
        // With three declared arguments and two given, index 2 takes its default, or an empty
        // Variant if it has none.
        if (int(i) >= given) {
            args.push_back(spec.defaultValue ? *spec.defaultValue : Variant());
            continue;
        }
        // An out argument's incoming value is not read.
        if (spec.mode == ArgMode::Out) {
            // The empty entry holds the position, so that later arguments and reply still find
            // theirs by index.
            args.emplace_back();
            continue;
        }
        try {
            args.push_back(convertArg(spec, params.at(qsizetype(i)), objects));
        } catch (const Exception& e) {
            // Puts the argument's position and name before the conversion error, which alone would
            // not say which value was wrong.
            throw ERpcError(RpcCode::InvalidParams, argLabel(op, i) + ClientErrorText(e));
        }
    }
    return args;
}

QJsonValue dispatch::reply(const OperationSpec& op, const Variant& result, const std::vector<Variant>& args,
                           ObjectRegistry* objects)
{
    const QJsonValue value = op.hasResult ? variantToJson(result, objects) : QJsonValue(QJsonValue::Null);
    if (!op.returnsArguments())
        return value;
    QJsonObject out;
    // Needs args to be at least as long as op.args. In arguments are skipped, so for a (in) and b
    // (var) "out" holds only b, with the value args has after the call.
    for (size_t i = 0; i < op.args.size(); ++i)
        if (op.args[i].mode != ArgMode::In)
            out.insert(op.args[i].name, outToJson(op.args[i], args[i], objects));
    return QJsonObject{{QStringLiteral("result"), value}, {QStringLiteral("out"), out}};
}
