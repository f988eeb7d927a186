#pragma once
// Calls on the automation objects a session hands out. A client that holds a
// reference {"$type":"object","id":N,"class":"C"} calls a member of that object with
// the method "#N.Member" and the member's arguments as params: a property read by its
// name (an indexed one with the index first), a write as "#N.set_Name" with the value
// last, a method by its name. Results that are objects come back as references.
//
// Each class of object declares its members once, as an operation table of its own
// (automationClasses()); the description of the server lists them. An unknown or
// dead reference, and a member that the object's class does not have, answer -32601.
#include "remote/operation_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

class AutomationObject;
class TZuvoServerApplication;

class AutomationClass {
public:
    virtual ~AutomationClass() = default;
    virtual QString name() const = 0;
    virtual const OperationTable& members() const = 0;
    // Calls a member on obj (an object of this class, reference id).
    virtual QJsonValue call(TZuvoServerApplication& session, AutomationObject& obj, qint64 id, const QString& member,
                            const QJsonArray& params, ObjectRegistry& references) const = 0;
};

// The members of the class of T, declared as operations on T.
template <class T> class AutomationClassOf : public AutomationClass {
public:
    explicit AutomationClassOf(QString name) : name_(std::move(name)) { }
    QString name() const override { return name_; }
    const OperationTable& members() const override { return members_; }
    BasicOperationRegistry<T>& table() { return members_; }

    QJsonValue call(TZuvoServerApplication& session, AutomationObject& obj, qint64 id, const QString& member,
                    const QJsonArray& params, ObjectRegistry& references) const override;

private:
    QString name_;
    BasicOperationRegistry<T> members_;
};

// Every class of object that goes to clients (built once, read-only after).
const std::vector<std::unique_ptr<AutomationClass>>& automationClasses();
const AutomationClass* findAutomationClass(const QString& name);

// The classes of the families (one per ops_*.cpp that has objects).
void registerDocumentObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes);
void registerStructureObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes);
void registerExpertObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes);
void registerInspectionObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes);
void registerWorksObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes);

// The server's description (rpc.discover, zuvo-server --describe): the operations of
// the server object, and under "x-objects" each class of object with its members in
// the form of the operations (called as "#N.<name>").
QJsonObject DescribeServer();

// Whether a method names an object's member ("#" first).
bool isObjectCall(const QString& method);
// One request of a session: an object member or an operation of the server object.
QJsonValue dispatchSessionCall(TZuvoServerApplication& session, const QString& method, const QJsonArray& params);

// ---- implementation --------------------------------------------------------------

namespace dispatch {
[[noreturn]] void raiseUnknownMember(const QString& className, const QString& member, qint64 id);
// The report of a failed member call, through the session.
void reportMemberFailure(TZuvoServerApplication& session, const std::exception& e, const QString& method);
CallerRights callerRights(TZuvoServerApplication& session);
}  // namespace dispatch

template <class T>
QJsonValue AutomationClassOf<T>::call(TZuvoServerApplication& session, AutomationObject& obj, qint64 id,
                                      const QString& member, const QJsonArray& params, ObjectRegistry& references) const
{
    const BasicOperation<T>* op = members_.find(member);
    T* target = dynamic_cast<T*>(&obj);
    if (!op || !target)
        dispatch::raiseUnknownMember(name_, member, id);
    std::vector<Variant> args = dispatch::prepareArguments(*op, dispatch::callerRights(session), params, &references);
    const Variant result = dispatch::runReported(
        *op, name_ + QLatin1Char('.') + op->name, [&] { return op->handler(*target, args); },
        [&session](const std::exception& e, const QString& name) { dispatch::reportMemberFailure(session, e, name); });
    return dispatch::reply(*op, result, args, &references);
}
