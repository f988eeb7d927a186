/*
 * Routes one request of a session to its target and builds the description of everything that can
 * be called. A method starting with "#" is split into reference id and member name; the id gives
 * the object, the object's class name gives its AutomationClass, and that class runs the member.
 * Other methods are either the discovery call or an operation of the server object. Lookup and
 * description both read the same two class lists, the one built here and the outside one.
 */
#include "remote/object_dispatch.h"

#include "objects/object_table.h"
#include "platform/variant_json.h"
#include "remote/describe.h"
#include "remote/outside_classes.h"
#include "remote/server_application.h"
#include "remote/texts.h"

#include <QRegularExpression>

const std::vector<std::unique_ptr<AutomationClass>>& automationClasses()
{
    // Built on the first call and kept for the life of the process, so the plain pointers that
    // findAutomationClass and DescribeServer take from it stay valid.
    static const std::vector<std::unique_ptr<AutomationClass>> classes = [] {
        std::vector<std::unique_ptr<AutomationClass>> c;
        registerDocumentObjectClasses(c);
        registerStructureObjectClasses(c);
        registerExpertObjectClasses(c);
        registerInspectionObjectClasses(c);
        registerWorksObjectClasses(c);
        return c;
    }();
    return classes;
}

const AutomationClass* findAutomationClass(const QString& name)
{
    // The first match wins: with a duplicate name, a class registered here hides an outside one.
    for (const auto& c : automationClasses())
        if (c->name() == name)
            return c.get();
    for (const AutomationClass* c : OutsideAutomationClasses())
        if (c->name() == name)
            return c;
    return nullptr;
}

QJsonObject DescribeServer()
{
    QJsonObject doc = DescribeOperations(operationRegistry());
    QJsonArray classes;
    std::vector<const AutomationClass*> all;
    for (const auto& c : automationClasses())
        all.push_back(c.get());
    for (const AutomationClass* c : OutsideAutomationClasses())
        all.push_back(c);
    for (const AutomationClass* c : all) {
        const auto& families = c->members().families();
        // The text of the first family serves as the class description; a class without families
        // gets an empty one.
        classes.append(
            QJsonObject{{QStringLiteral("name"), c->name()},
                        {QStringLiteral("description"), families.empty() ? QString() : families.front().second},
                        {QStringLiteral("methods"), DescribeMethods(c->members())}});
    }
    doc.insert(QStringLiteral("x-objects"), classes);
    return doc;
}

bool isObjectCall(const QString& method)
{
    return method.startsWith(QLatin1Char('#'));
}

void dispatch::raiseUnknownMember(const QString& className, const QString& member, qint64 id)
{
    // Class and member go in through one arg() call, so a "%1" inside either name is not taken for
    // a placeholder.
    throw ERpcError(RpcCode::MethodNotFound, textOf(RemoteText::NoSuchMember).arg(id).arg(className, member));
}

void dispatch::reportMemberFailure(TZuvoServerApplication& session, const std::exception& e, const QString& method)
{
    session.reportServerError(&e, method, session.lastSqlInfo());
}

CallerRights dispatch::callerRights(TZuvoServerApplication& session)
{
    return {session.isAdmitted(), int(session.userStatusId())};
}

namespace {

QJsonValue callMember(TZuvoServerApplication& session, const QString& method, const QJsonArray& params)
{
    // "#12.set_Name" gives 12 and "set_Name". Fifteen digits at most keep the id within qint64, so
    // toLongLong cannot overflow.
    static const QRegularExpression form(QStringLiteral("^#([0-9]{1,15})\\.([A-Za-z_][A-Za-z0-9_]*)$"));
    const QRegularExpressionMatch m = form.match(method);
    if (!m.hasMatch())
        throw ERpcError(RpcCode::MethodNotFound, textOf(RemoteText::BadMemberCall).arg(method));
    const qint64 id = m.captured(1).toLongLong();
    ObjectRegistry& references = *session.objectReferences();
    // Shared ownership keeps the object alive until the member returns, even if its reference is
    // dropped meanwhile.
    std::shared_ptr<AutomationObject> obj;
    try {
        obj = references.objectOf(id);
    } catch (const Exception& e) {
        throw ERpcError(RpcCode::MethodNotFound, e.message());
    }
    const AutomationClass* cls = findAutomationClass(obj->className());
    if (!cls)
        dispatch::raiseUnknownMember(obj->className(), m.captured(2), id);
    return cls->call(session, *obj, id, m.captured(2), params, references);
}

}  // namespace

QJsonValue dispatchSessionCall(TZuvoServerApplication& session, const QString& method, const QJsonArray& params)
{
    // The "#" alone decides: a malformed "#abc" fails in callMember and is not looked up as a
    // server operation.
    if (isObjectCall(method))
        return callMember(session, method, params);
    if (dispatch::isDiscover(method)) {
        if (!params.isEmpty())
            return dispatch::discover(operationRegistry(), params);  // refuses the arguments
        return DescribeServer();
    }
    return dispatchOperation(operationRegistry(), session, method, params);
}
