#pragma once
// The dispatch table of IZuvoServerApplication: operation name -> handler, with the
// arguments the handler takes (positional, in the interface's order), how each one
// converts, which of them come back to the client (var and out arguments), and the
// session state the operation needs. One family of operations registers itself from
// one file (ops_*.cpp); operationRegistry() lists the families.
//
// The table is made for one target type: the server's is the session itself
// (TZuvoServerApplication), which every handler receives as it is. The dispatcher
// asks of its target only isAdmitted(), reportServerError() and lastSqlInfo(); the
// dispatcher's tests run it with a small target of their own.
#include "platform/net/jsonrpc.h"
#include "platform/variant.h"
#include "remote/texts.h"

#include <QHash>
#include <exception>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// How an argument's JSON value is turned into the Variant the handler receives.
enum class ArgType {
    Any,      // the Variant as the client sent it
    Text,     // wide string
    Integer,  // 32-bit integer
    Boolean,
    Double,
    Date,      // TDateTime
    UserInfo,  // the TUserInfoCut record: a JSON object {LevelID, StatusID, UserID, Name},
               // held by the handler as a 4-element Variant array in that order
};

enum class ArgMode { In, Var, Out };

struct ArgSpec {
    ArgSpec(QString n, ArgType t = ArgType::Any, ArgMode m = ArgMode::In) : name(std::move(n)), type(t), mode(m) { }
    ArgSpec(const char* n, ArgType t = ArgType::Any, ArgMode m = ArgMode::In) : ArgSpec(QString::fromUtf8(n), t, m) { }
    ArgSpec(const char* n, ArgType t, ArgMode m, Variant def)
        : name(QString::fromUtf8(n)), type(t), mode(m), defaultValue(std::move(def))
    {
    }

    QString name;
    ArgType type = ArgType::Any;
    ArgMode mode = ArgMode::In;
    std::optional<Variant> defaultValue;  // set: the argument may be left out (at the end)
};

// Which session may call an operation.
enum class SessionNeed {
    Any,       // before login too
    Admitted,  // only after a login with status 2
};

enum class OperationKind { Method, PropertyGet, PropertyPut };

// What an operation is, apart from its handler.
struct OperationSpec {
    QString name{};  // the wire name: the operation's name, or "set_" + property for a write
    OperationKind kind = OperationKind::Method;
    SessionNeed need = SessionNeed::Admitted;
    std::vector<ArgSpec> args{};
    bool hasResult = true;  // false: a procedure, answers null (or only its out arguments)
    // The handler writes its own error report (or deliberately none, as a login does
    // for a wrong password); the dispatcher then only passes the failure on.
    bool reportsOwnErrors = false;
    // The family that registered it (the stem of its ops_*.cpp), for the description.
    QString family{};
    // What a property read answers (a method's value is any variant).
    ArgType resultType = ArgType::Any;

    int requiredCount() const;  // arguments the client must send
    bool returnsArguments() const;
};

// An operation of a table made for Target.
// args: the converted arguments, in order, with var/out ones written back by the
// handler. The return value is the operation's result (Empty for a procedure).
template <class Target> struct BasicOperation : OperationSpec {
    using Handler = std::function<Variant(Target&, std::vector<Variant>& args)>;
    Handler handler;
};

ZUVO_DECLARE_EXCEPTION(ERegistryError, Exception)

// Wire name of a property write.
QString propertyPutName(const QString& property);

// What the description of a table reads of it, whatever its target.
class OperationTable {
public:
    virtual ~OperationTable() = default;
    // In the order of registration.
    virtual std::vector<const OperationSpec*> specs() const = 0;
    // The operations added from now on belong to this family; `title` says what it is.
    void beginFamily(const QString& name, const QString& title)
    {
        family_ = name;
        families_.emplace_back(name, title);
    }
    // The families in the order they began: name and title.
    const std::vector<std::pair<QString, QString>>& families() const { return families_; }

protected:
    std::vector<std::pair<QString, QString>> families_;
    QString family_;
};

template <class Target> class BasicOperationRegistry : public OperationTable {
public:
    using Operation = BasicOperation<Target>;
    using Handler = typename Operation::Handler;

    // Adds one operation; a second one under the same name replaces nothing and
    // raises (two families must not claim one name).
    void add(OperationSpec spec, Handler handler)
    {
        const QString key = spec.name.toUpper();
        if (ops_.contains(key))
            throw ERegistryError(textOf(RemoteText::OperationRegisteredTwice).arg(spec.name));
        if (spec.family.isEmpty())
            spec.family = family_;
        Operation op;
        static_cast<OperationSpec&>(op) = std::move(spec);
        op.handler = std::move(handler);
        order_ << key;
        ops_.insert(key, std::move(op));
    }
    // Case-insensitive, as automation names are. nullptr when unknown.
    const Operation* find(const QString& name) const
    {
        auto it = ops_.constFind(name.toUpper());
        return it == ops_.constEnd() ? nullptr : &it.value();
    }
    // In the order of registration.
    std::vector<const Operation*> all() const
    {
        std::vector<const Operation*> out;
        out.reserve(size_t(order_.size()));
        for (const QString& key : order_)
            out.push_back(&ops_.constFind(key).value());
        return out;
    }
    std::vector<const OperationSpec*> specs() const override
    {
        const std::vector<const Operation*> ops = all();
        return std::vector<const OperationSpec*>(ops.begin(), ops.end());
    }
    // Marks a registered operation as writing its own error reports.
    void setReportsOwnErrors(const QString& name)
    {
        auto it = ops_.find(name.toUpper());
        if (it == ops_.end())
            throw ERegistryError(textOf(RemoteText::OperationNotRegistered).arg(name));
        it->reportsOwnErrors = true;
    }

    // Helpers for the families.
    void method(const QString& name, SessionNeed need, std::vector<ArgSpec> args, Handler h)
    {
        add(OperationSpec{.name = name, .kind = OperationKind::Method, .need = need, .args = std::move(args)},
            std::move(h));
    }
    void procedure(const QString& name, SessionNeed need, std::vector<ArgSpec> args, Handler h)
    {
        add(
            OperationSpec{
                .name = name, .kind = OperationKind::Method, .need = need, .args = std::move(args), .hasResult = false},
            std::move(h));
    }
    // A read property "Name" and, when put is given, its write "set_Name" (one argument "Value").
    // putNeed: the state a write needs when it differs from a read's.
    void property(const QString& name, SessionNeed need, ArgType type, std::function<Variant(Target&)> get,
                  std::function<void(Target&, const Variant&)> put = {},
                  std::optional<SessionNeed> putNeed = std::nullopt)
    {
        OperationSpec read{.name = name, .kind = OperationKind::PropertyGet, .need = need, .resultType = type};
        add(std::move(read), [get](Target& t, std::vector<Variant>&) { return get(t); });
        if (put)
            add(OperationSpec{.name = propertyPutName(name),
                              .kind = OperationKind::PropertyPut,
                              .need = putNeed.value_or(need),
                              .args = {ArgSpec{QStringLiteral("Value"), type}},
                              .hasResult = false},
                [put](Target& t, std::vector<Variant>& a) {
                    put(t, a.at(0));
                    return Variant();
                });
    }

private:
    QHash<QString, Operation> ops_;  // key: upper-case name
    QStringList order_;              // keys in the order of registration
};

class QJsonArray;
class QJsonValue;
class ObjectRegistry;

// The steps of a call that do not depend on the target.
namespace dispatch {
// rpc.discover: the description of the table itself, before a login too.
bool isDiscover(const QString& method);
QJsonValue discover(const OperationTable& table, const QJsonArray& params);
// The answer to a name that no operation has (a known name of the interface that is
// not implemented is told apart).
[[noreturn]] void raiseUnknown(const QString& method);
// Checks the argument count and the session state, then converts the arguments
// (defaults fill the end; the incoming value of an out argument is not read).
// objects: the references of the session (nullptr: object references are refused).
std::vector<Variant> prepareArguments(const OperationSpec& op, bool admitted, const QJsonArray& params,
                                      ObjectRegistry* objects = nullptr);
// The JSON answer: the result, with the var and out arguments when there are any.
QJsonValue reply(const OperationSpec& op, const Variant& result, const std::vector<Variant>& args,
                 ObjectRegistry* objects = nullptr);
}  // namespace dispatch

// Runs one request against `target`: finds the operation, checks the argument count
// and the session state, converts the arguments, calls the handler and builds the
// JSON result (with var/out arguments). Raises ERpcError for protocol errors and
// EAccessDenied before an admitted login; a failure of the operation itself is
// reported through the target (with its last SQL) and re-raised. A target that hands
// out automation objects answers objectReferences(): its references on the wire.
template <class Target>
QJsonValue dispatchOperation(const BasicOperationRegistry<Target>& registry, Target& target, const QString& method,
                             const QJsonArray& params)
{
    if (dispatch::isDiscover(method))
        return dispatch::discover(registry, params);
    const BasicOperation<Target>* op = registry.find(method);
    if (!op)
        dispatch::raiseUnknown(method);
    // Asked at each step: an operation (a new login) may replace the session's references.
    auto objects = [&target]() -> ObjectRegistry* {
        if constexpr (requires { target.objectReferences(); })
            return target.objectReferences();
        else
            return nullptr;
    };
    std::vector<Variant> args = dispatch::prepareArguments(*op, target.isAdmitted(), params, objects());
    Variant result;
    try {
        result = op->handler(target, args);
    } catch (const ERpcError&) {
        throw;
    } catch (const Exception& e) {
        if (!op->reportsOwnErrors)
            target.reportServerError(&e, op->name, target.lastSqlInfo());
        throw;
    } catch (const std::exception& e) {
        if (!op->reportsOwnErrors) {
            const Exception wrapped(QString::fromUtf8(e.what()));
            target.reportServerError(&wrapped, op->name, target.lastSqlInfo());
        }
        throw;
    }
    return dispatch::reply(*op, result, args, objects());
}

// The server's table: its target is the session.
class TZuvoServerApplication;
using OperationRegistry = BasicOperationRegistry<TZuvoServerApplication>;

// The registry of every operation implemented so far (built once, read-only after).
const OperationRegistry& operationRegistry();

// The names of every operation and property of IZuvoServerApplication (the
// interface as clients know it), for checks and for the "not implemented" answer.
const QStringList& interfaceOperationNames();

// Family registration functions (one per ops_*.cpp).
void registerObjectOperations(OperationRegistry& r);         // object life and small properties
void registerLoginOperations(OperationRegistry& r);          // connection and authentication
void registerLogOperations(OperationRegistry& r);            // debug log, error texts, log switches
void registerEventOperations(OperationRegistry& r);          // events and the change log
void registerQueryPrepOperations(OperationRegistry& r);      // CurrentDate, regional settings
void registerProviderOperations(OperationRegistry& r);       // data providers and their calls
void registerQueryOperations(OperationRegistry& r);          // query execution and SQL values
void registerMetadataOperations(OperationRegistry& r);       // catalogue questions of the editors
void registerPreferenceOperations(OperationRegistry& r);     // user preferences
void registerBufferOperations(OperationRegistry& r);         // structure-id buffers, version number
void registerJobOperations(OperationRegistry& r);            // background jobs and their polling
void registerTransferOperations(OperationRegistry& r);       // document transfer in packets
void registerObjectTableOperations(OperationRegistry& r);    // the session's table of automation objects
void registerExportOperations(OperationRegistry& r);         // exports of the register
void registerClientUpdateOperations(OperationRegistry& r);   // client updates, the server's own update
void registerQueryDesignerOperations(OperationRegistry& r);  // the query designer
void registerTransactionOperations(OperationRegistry& r);    // the client's own transaction
// The structure subsystem registers its families (ops/structures/) from one place, so
// that a family of it is added there and not here.
void registerStructureFamilies(OperationRegistry& r);

ZUVO_DECLARE_EXCEPTION(EAccessDenied, Exception)
