#pragma once
// What an operation of the dispatch table is, apart from its handler: its wire name, its
// arguments (positional, in the interface's order: how each converts and whether it comes
// back to the client), the session it needs (a login, and which status of the user), and
// who reports its failures. One declaration serves the dispatcher, the binding of the
// handler's typed parameters (operation_binding.h) and the description (rpc.discover).
#include "platform/variant.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// How an argument's JSON value is turned into the value the handler receives.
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

// Which session may call an operation. The users module gives each user a status id:
// 10 views the register, 20 also edits it, 30 also administers the server.
enum class SessionNeed {
    Any,            // before a login too
    Admitted,       // an admitted login (status 2), any user: reading, and the user's own things
    Editor,         // an admitted user with the editing status (20 and up): writes the register
    Administrator,  // an admitted administrator (status 30): changes the server for every session
};

// The user status a need asks for (0: none beyond the login it asks for).
int requiredUserStatus(SessionNeed need);
// Its name in the description: "any", "admitted", "editor", "administrator".
QString sessionNeedName(SessionNeed need);

// Who writes the server's error report of a failed call.
enum class ErrorReport {
    Dispatcher,  // the dispatcher, under the operation's name (or reportAs) with the session's last SQL
    Handler,     // the handler, with what only it knows (its module's statement, its arguments),
                 // or deliberately none (a login does not report a wrong password)
};

enum class OperationKind { Method, PropertyGet, PropertyPut };

struct OperationSpec {
    QString name{};  // the wire name: the operation's name, or "set_" + property for a write
    OperationKind kind = OperationKind::Method;
    SessionNeed need = SessionNeed::Admitted;
    std::vector<ArgSpec> args{};
    bool hasResult = true;  // false: a procedure, answers null (or only its out arguments)
    ErrorReport errorReport = ErrorReport::Dispatcher;
    // The name the dispatcher's report carries when it is not the operation's own.
    QString reportAs{};
    // The family that registered it (the stem of its ops_*.cpp), for the description.
    QString family{};
    // What a property read answers (a method's value is any variant).
    ArgType resultType = ArgType::Any;

    int requiredCount() const;  // arguments the client must send
    bool returnsArguments() const;
};

// How a failure of an operation is reported, given with it at its registration.
struct Reporting {
    ErrorReport by = ErrorReport::Dispatcher;
    QString as{};  // the dispatcher reports under this name instead of the operation's
};
// The handler writes its own report.
inline Reporting reportedByHandler()
{
    return Reporting{ErrorReport::Handler, QString()};
}
// The dispatcher reports a failure under another operation's name.
inline Reporting reportedAs(const char* name)
{
    return Reporting{ErrorReport::Dispatcher, QString::fromLatin1(name)};
}

// Wire name of a property write.
QString propertyPutName(const QString& property);
