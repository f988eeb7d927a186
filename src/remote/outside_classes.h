#pragma once
// Outside classes: automation classes that are not the server's own but that it makes
// on a client's request (CreateObject) and hands the client's server object, so that
// the instance can call back into the session. A component that provides one registers
// it here when the program starts (before the server serves), with the members clients
// call on its instances. Which of the registered classes a server makes is its
// administrator's choice: the settings list their ProgIDs ([Objects] OutsideClasses);
// a client only names one, and never a library, path or class of its own.
#include "remote/object_dispatch.h"

#include <QString>

#include <functional>
#include <memory>

class AutomationObject;
class TZuvoServerApplication;

struct OutsideClass {
    QString progId;   // the name CreateObject is called with
    QString classId;  // the class id under which the class is known
    // Makes an instance and hands it the server object of the session; raises when
    // either fails (no instance reaches the client then).
    std::function<std::shared_ptr<AutomationObject>(TZuvoServerApplication&)> create;
    // The members of its instances (named as className() of the instances says).
    std::unique_ptr<AutomationClass> members;
};

// Registers a class (at start, before any session runs). A second one under a ProgID
// replaces the first.
void RegisterOutsideClass(OutsideClass cls);
// The class registered under exactly that ProgID (letter case counts), or nullptr.
const OutsideClass* FindOutsideClass(const QString& progId);
// The member classes of the registered outside classes.
std::vector<const AutomationClass*> OutsideAutomationClasses();

// The one ProgID CreateObject serves.
inline const char* const kDefectTreeProgId = "DarovazEri.CDefectTree";
