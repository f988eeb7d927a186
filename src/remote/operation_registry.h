#pragma once
// The dispatch table of IZuvoServerApplication: operation name -> handler, with the
// arguments the handler takes (positional, in the interface's order), how each one
// converts, which of them come back to the client (var and out arguments), and the
// session state the operation needs. One family of operations registers itself from
// one file (ops_*.cpp); registerAllOperations() lists the families.
#include "platform/variant.h"

#include <QHash>
#include <exception>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TZuvoServerApplication;

// What the dispatcher needs of the object it calls operations on.
class DispatchTarget {
public:
    virtual ~DispatchTarget() = default;
    // An admitted login (status 2) with its database open.
    virtual bool isAdmitted() const = 0;
    // The server error report of a failed operation (never raises).
    virtual void reportServerError(const std::exception* e, const QString& method, const QString& extra) = 0;
    // The last SQL text of this object, for the report.
    virtual QString lastSqlText() const = 0;
};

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

// args: the converted arguments, in order, with var/out ones written back by the
// handler. The return value is the operation's result (Empty for a procedure).
using OperationHandler = std::function<Variant(DispatchTarget&, std::vector<Variant>& args)>;

struct OperationSpec {
    QString name;  // the wire name: the operation's name, or "set_" + property for a write
    OperationKind kind = OperationKind::Method;
    SessionNeed need = SessionNeed::Admitted;
    std::vector<ArgSpec> args;
    bool hasResult = true;  // false: a procedure, answers null (or only its out arguments)
    OperationHandler handler;
    // The handler writes its own error report (or deliberately none, as a login does
    // for a wrong password); the dispatcher then only passes the failure on.
    bool reportsOwnErrors = false;
    // The family that registered it (the stem of its ops_*.cpp), for the description.
    QString family;
    // What a property read answers (a method's value is any variant).
    ArgType resultType = ArgType::Any;

    int requiredCount() const;  // arguments the client must send
    bool returnsArguments() const;
};

class OperationRegistry {
public:
    // Adds one operation; a second one under the same name replaces nothing and
    // raises (two families must not claim one name).
    void add(OperationSpec spec);
    // Case-insensitive, as automation names are. nullptr when unknown.
    const OperationSpec* find(const QString& name) const;
    // In the order of registration.
    std::vector<const OperationSpec*> all() const;
    // The operations added from now on belong to this family; `title` says what it is.
    void beginFamily(const QString& name, const QString& title);
    // The families in the order they began: name and title.
    const std::vector<std::pair<QString, QString>>& families() const { return families_; }
    // Marks a registered operation as writing its own error reports.
    void setReportsOwnErrors(const QString& name);

    // Helpers for the families.
    void method(const QString& name, SessionNeed need, std::vector<ArgSpec> args, OperationHandler h);
    void procedure(const QString& name, SessionNeed need, std::vector<ArgSpec> args, OperationHandler h);
    // A read property "Name" and, when put is given, its write "set_Name" (one argument "Value").
    // putNeed: the state a write needs when it differs from a read's.
    void property(const QString& name, SessionNeed need, ArgType type, std::function<Variant(DispatchTarget&)> get,
                  std::function<void(DispatchTarget&, const Variant&)> put = {},
                  std::optional<SessionNeed> putNeed = std::nullopt);

private:
    QHash<QString, OperationSpec> ops_;  // key: upper-case name
    QStringList order_;                  // keys in the order of registration
    std::vector<std::pair<QString, QString>> families_;
    QString family_;
};

// Runs one request against `target`: finds the operation, checks the argument count
// and the session state, converts the arguments, calls the handler and builds the
// JSON result (with var/out arguments). Raises ERpcError for protocol errors and
// EAccessDenied before an admitted login; a failure of the operation itself is
// reported through the target and re-raised.
class QJsonArray;
class QJsonValue;
QJsonValue dispatchOperation(const OperationRegistry& registry, DispatchTarget& target, const QString& method,
                             const QJsonArray& params);

// Wire name of a property write.
QString propertyPutName(const QString& property);

// The registry of every operation implemented so far (built once, read-only after).
const OperationRegistry& operationRegistry();

// The names of every operation and property of IZuvoServerApplication (the
// interface as clients know it), for checks and for the "not implemented" answer.
const QStringList& interfaceOperationNames();

// Family registration functions (one per ops_*.cpp).
void registerObjectOperations(OperationRegistry& r);      // object life and small properties
void registerLoginOperations(OperationRegistry& r);       // connection and authentication
void registerLogOperations(OperationRegistry& r);         // debug log, error texts, log switches
void registerEventOperations(OperationRegistry& r);       // events and the change log
void registerQueryPrepOperations(OperationRegistry& r);   // CurrentDate, regional settings
void registerProviderOperations(OperationRegistry& r);    // data providers and their calls
void registerQueryOperations(OperationRegistry& r);       // query execution and SQL values
void registerMetadataOperations(OperationRegistry& r);    // catalogue questions of the editors
void registerPreferenceOperations(OperationRegistry& r);  // user preferences
void registerBufferOperations(OperationRegistry& r);      // structure-id buffers, version number
void registerJobOperations(OperationRegistry& r);         // background jobs and their polling

ZUVO_DECLARE_EXCEPTION(EAccessDenied, Exception)
