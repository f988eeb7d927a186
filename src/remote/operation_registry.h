#pragma once
// The dispatch table of IZuvoServerApplication: operation name -> its declaration
// (operation_spec.h: arguments, session need, error reports) and its handler, whose typed
// parameters are bound to the declared arguments (operation_binding.h). One family of
// operations registers itself from one file (ops_*.cpp); operationRegistry() lists the
// families.
//
// The table is made for one target type: the server's is the session itself
// (TZuvoServerApplication), which every handler receives as it is. The dispatcher
// asks of its target only isAdmitted(), userStatusId(), reportServerError() and
// lastSqlInfo(); the dispatcher's tests run it with a small target of their own.
#include "platform/db/client_errors.h"
#include "platform/net/jsonrpc.h"
#include "platform/variant.h"
#include "remote/operation_binding.h"
#include "remote/operation_spec.h"
#include "remote/texts.h"

#include <QHash>
#include <exception>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// An operation of a table made for Target. Its handler is the bound one: it takes the
// converted arguments in order, calls the family's typed handler with them, and writes
// the var and out parameters back into them; it answers the operation's result (Empty
// for a procedure).
template <class Target> struct BasicOperation : OperationSpec {
    using Handler = std::function<Variant(Target&, std::vector<Variant>& args)>;
    Handler handler;
};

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

    // Adds one operation with its typed handler (see operation_binding.h). A handler
    // that does not fit the declaration, and a second operation under the same name (two
    // families must not claim one name), raise ERegistryError.
    template <class F> void add(OperationSpec spec, F handler)
    {
        const QString key = spec.name.toUpper();
        if (ops_.contains(key))
            throw ERegistryError(textOf(RemoteText::OperationRegisteredTwice).arg(spec.name));
        if (spec.family.isEmpty())
            spec.family = family_;
        Operation op;
        op.handler = bindHandler<Target>(spec, std::move(handler));
        static_cast<OperationSpec&>(op) = std::move(spec);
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

    // Helpers for the families. `reporting`: who reports a failure (the dispatcher, under
    // the operation's name, unless said otherwise).
    template <class F>
    void method(const QString& name, SessionNeed need, std::vector<ArgSpec> args, F handler, Reporting reporting = {})
    {
        add(OperationSpec{.name = name,
                          .kind = OperationKind::Method,
                          .need = need,
                          .args = std::move(args),
                          .errorReport = reporting.by,
                          .reportAs = std::move(reporting.as)},
            std::move(handler));
    }
    template <class F>
    void procedure(const QString& name, SessionNeed need, std::vector<ArgSpec> args, F handler,
                   Reporting reporting = {})
    {
        add(OperationSpec{.name = name,
                          .kind = OperationKind::Method,
                          .need = need,
                          .args = std::move(args),
                          .hasResult = false,
                          .errorReport = reporting.by,
                          .reportAs = std::move(reporting.as)},
            std::move(handler));
    }
    // A read property "Name" (get: Target& -> its value).
    template <class Get> void property(const QString& name, SessionNeed need, ArgType type, Get get)
    {
        add(OperationSpec{.name = name, .kind = OperationKind::PropertyGet, .need = need, .resultType = type},
            std::move(get));
    }
    // A read property and its write "set_Name" (put: Target&, the value as one argument
    // "Value" of the property's type). putNeed: the session a write needs.
    template <class Get, class Put>
    void property(const QString& name, SessionNeed need, ArgType type, Get get, Put put, SessionNeed putNeed)
    {
        property(name, need, type, std::move(get));
        add(OperationSpec{.name = propertyPutName(name),
                          .kind = OperationKind::PropertyPut,
                          .need = putNeed,
                          .args = {ArgSpec{QStringLiteral("Value"), type}},
                          .hasResult = false},
            std::move(put));
    }

private:
    QHash<QString, Operation> ops_;  // key: upper-case name
    QStringList order_;              // keys in the order of registration
};

class QJsonArray;
class QJsonValue;
class ObjectRegistry;

// What the dispatcher knows of the session that calls.
struct CallerRights {
    bool admitted = false;  // an admitted login whose database is open
    int statusId = 0;       // the user's status id
};

// The steps of a call that do not depend on the target.
namespace dispatch {
// rpc.discover: the description of the table itself, before a login too.
bool isDiscover(const QString& method);
QJsonValue discover(const OperationTable& table, const QJsonArray& params);
// The answer to a name that no operation has (a known name of the interface that is
// not implemented is told apart).
[[noreturn]] void raiseUnknown(const QString& method);
// Checks the argument count and the session the operation needs (EAccessDenied), then
// converts the arguments (defaults fill the end; the incoming value of an out argument is
// not read). objects: the references of the session (nullptr: object references are
// refused).
std::vector<Variant> prepareArguments(const OperationSpec& op, const CallerRights& caller, const QJsonArray& params,
                                      ObjectRegistry* objects = nullptr);
// The JSON answer: the result, with the var and out arguments when there are any.
QJsonValue reply(const OperationSpec& op, const Variant& result, const std::vector<Variant>& args,
                 ObjectRegistry* objects = nullptr);

// Runs a call; a failure of the operation itself (not a protocol error) is reported by
// report(exception, name) under the operation's report name (`ownName` unless the
// operation gives another), unless its handler writes its own reports, and raised again.
// The one place that honours the operation's error report, and where a failure is
// turned into what the client is told: the system's words (ClientErrorText), while the
// engine's own text stays in the report.
template <class Call, class Report>
Variant runReported(const OperationSpec& op, const QString& ownName, Call&& call, Report&& report)
{
    try {
        return call();
    } catch (const ERpcError&) {
        throw;
    } catch (const std::exception& e) {
        if (op.errorReport == ErrorReport::Dispatcher)
            report(e, op.reportAs.isEmpty() ? ownName : op.reportAs);
        if (ClientTextHidesMessage(e))
            throw EClientFailure(e);
        throw;
    }
}
}  // namespace dispatch

// Runs one request against `target`: finds the operation, checks the argument count
// and the session it needs, converts the arguments, calls the handler and builds the
// JSON result (with var/out arguments). Raises ERpcError for protocol errors and
// EAccessDenied for a session that may not call it; a failure of the operation itself
// is reported through the target (with its last SQL) and re-raised. A target that hands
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
    const CallerRights caller{target.isAdmitted(), int(target.userStatusId())};
    std::vector<Variant> args = dispatch::prepareArguments(*op, caller, params, objects());
    const Variant result = dispatch::runReported(
        *op, op->name, [&] { return op->handler(target, args); },
        [&target](const std::exception& e, const QString& name) {
            target.reportServerError(&e, name, target.lastSqlInfo());
        });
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
void registerAgo1TransferOperations(OperationRegistry& r);   // statistical tables sent to the AGO-1 server
void registerObjectTableOperations(OperationRegistry& r);    // the session's table of automation objects
void registerWorksSyncOperations(OperationRegistry& r);      // planned works sent to the works-management service
void registerExportOperations(OperationRegistry& r);         // exports of the register
void registerClientUpdateOperations(OperationRegistry& r);   // client updates, the server's own update
void registerQueryDesignerOperations(OperationRegistry& r);  // the query designer
void registerTransactionOperations(OperationRegistry& r);    // the client's own transaction
// The structure subsystem registers its families (ops/structures/) from one place, so
// that a family of it is added there and not here.
void registerStructureFamilies(OperationRegistry& r);

ZUVO_DECLARE_EXCEPTION(EAccessDenied, Exception)
