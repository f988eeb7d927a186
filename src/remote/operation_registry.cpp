/*
 * Holds the parts of operation declarations and handler binding that need no template. One group
 * derives facts from a declaration: how many arguments a call must bring, whether the answer
 * carries arguments back, which user status is needed. The other serves bindHandler: carries and
 * writableMode decide at registration whether a handler fits, and the raise functions report a
 * misfit. During a call, from and to convert doubles by the declared type.
 */
#include "remote/operation_registry.h"

#include "core/users/user_record.h"

namespace {

QString argTypeName(ArgType t)
{
    switch (t) {
    case ArgType::Any: return QStringLiteral("Any");
    case ArgType::Text: return QStringLiteral("Text");
    case ArgType::Integer: return QStringLiteral("Integer");
    case ArgType::Boolean: return QStringLiteral("Boolean");
    case ArgType::Double: return QStringLiteral("Double");
    case ArgType::Date: return QStringLiteral("Date");
    case ArgType::UserInfo: return QStringLiteral("UserInfo");
    }
    return QString();
}

QString argModeName(ArgMode m)
{
    switch (m) {
    case ArgMode::In: return QStringLiteral("in");
    case ArgMode::Var: return QStringLiteral("var");
    case ArgMode::Out: return QStringLiteral("out");
    }
    return QString();
}

}  // namespace

int OperationSpec::requiredCount() const
{
    // Trailing arguments with a default or of mode out may be left out.
    int n = int(args.size());
    // Counts back from the end and stops at the first argument that must be given. In, In with
    // default, Out gives 1; In with default followed by a plain In gives 2, since the default is
    // not trailing. The n > 0 test comes first so that an empty list is not indexed.
    while (n > 0 && (args[size_t(n - 1)].defaultValue || args[size_t(n - 1)].mode == ArgMode::Out))
        --n;
    return n;
}

bool OperationSpec::returnsArguments() const
{
    for (const ArgSpec& a : args)
        if (a.mode != ArgMode::In)
            return true;
    return false;
}

QString propertyPutName(const QString& property)
{
    // "Title" becomes "set_Title", which still fits the member name pattern of object calls.
    return QStringLiteral("set_") + property;
}

int requiredUserStatus(SessionNeed need)
{
    switch (need) {
    case SessionNeed::Any:
    // Both answer 0, so the status cannot tell them apart; admission is a separate flag in
    // CallerRights.
    case SessionNeed::Admitted: return 0;
    case SessionNeed::Editor: return kStatusEditor;
    case SessionNeed::Administrator: return kStatusAdministrator;
    }
    return 0;
}

QString sessionNeedName(SessionNeed need)
{
    switch (need) {
    case SessionNeed::Any: return QStringLiteral("any");
    case SessionNeed::Admitted: return QStringLiteral("admitted");
    case SessionNeed::Editor: return QStringLiteral("editor");
    case SessionNeed::Administrator: return QStringLiteral("administrator");
    }
    return QString();
}

// ---- the binding of typed handlers ----------------------------------------------

bool binding::Value<Variant>::carries(ArgType t)
{
    // A Variant parameter declared as Text or Integer is therefore refused at registration.
    // Variant results are not tested, because Binder skips them.
    return t == ArgType::Any || t == ArgType::UserInfo;
}

bool binding::Value<QString>::carries(ArgType t)
{
    return t == ArgType::Text;
}

bool binding::Value<int>::carries(ArgType t)
{
    return t == ArgType::Integer;
}

bool binding::Value<bool>::carries(ArgType t)
{
    return t == ArgType::Boolean;
}

bool binding::Value<double>::carries(ArgType t)
{
    return t == ArgType::Double || t == ArgType::Date;
}

double binding::Value<double>::from(ArgType t, const Variant& v)
{
    // The handler sees a plain double either way, so the declared type must pick the conversion
    // here and again in to(); otherwise a date would go back as a mere number.
    return t == ArgType::Date ? v.toDate() : v.toDouble();
}

Variant binding::Value<double>::to(ArgType t, double v)
{
    return t == ArgType::Date ? Variant::fromDate(v) : Variant(v);
}

bool binding::writableMode(ArgMode mode)
{
    // Param::fits compares this for equality, so a var or out argument needs a non-const
    // reference, and an in argument must not have one.
    return mode != ArgMode::In;
}

void binding::raiseCountMismatch(const OperationSpec& op, size_t handlerParams)
{
    throw ERegistryError(textOf(RemoteText::HandlerCountMismatch).arg(op.name).arg(handlerParams).arg(op.args.size()));
}

void binding::raiseArgumentMismatch(const OperationSpec& op, size_t index, const QString& cppType)
{
    const ArgSpec& a = op.args[index];
    // The index counts from 0, the message from 1: the first argument is reported as 1.
    throw ERegistryError(textOf(RemoteText::HandlerArgumentMismatch)
                             .arg(op.name)
                             .arg(index + 1)
                             .arg(a.name, argTypeName(a.type), argModeName(a.mode), cppType));
}

void binding::raiseResultMismatch(const OperationSpec& op, const QString& cppType)
{
    // Binder gets here only for a declared result type other than Any and a handler that answers
    // neither Variant nor nothing.
    throw ERegistryError(textOf(RemoteText::HandlerResultMismatch).arg(op.name, argTypeName(op.resultType), cppType));
}
