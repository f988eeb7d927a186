/*
 * Keeps one process-wide map of outside classes by ProgID; registration moves entries in, and both
 * lookups return pointers to objects the map still owns.
 */
#include "remote/outside_classes.h"

#include <map>

namespace {

std::map<QString, OutsideClass>& registry()
{
    // Built at the first call, so a registration from another file's static initialiser finds it
    // ready.
    static std::map<QString, OutsideClass> classes;
    return classes;
}

}  // namespace

void RegisterOutsideClass(OutsideClass cls)
{
    const QString progId = cls.progId;
    registry()[progId] = std::move(cls);
}

const OutsideClass* FindOutsideClass(const QString& progId)
{
    auto it = registry().find(progId);
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<const AutomationClass*> OutsideAutomationClasses()
{
    std::vector<const AutomationClass*> out;
    for (const auto& [progId, cls] : registry())
        if (cls.members)
            out.push_back(cls.members.get());
    return out;
}
