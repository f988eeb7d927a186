/*
 * Tracks a session's objects in separate containers that do not call each other: a slot vector and
 * a held list own through shared_ptr, while the two reference maps only observe. An object ends
 * when its last owner lets go, here or in a caller, and from that moment its reference number
 * stops resolving without any call into ObjectReferences.
 */
#include "objects/object_table.h"

#include "objects/texts.h"
#include "platform/exception.h"

#include <algorithm>

int ObjectTable::Add(std::shared_ptr<AutomationObject> object)
{
    // Slots A, empty, C put the new object in slot 1, and C keeps its id.
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = std::move(object);
            return int(i);
        }
    slots_.push_back(std::move(object));
    return int(slots_.size()) - 1;
}

std::shared_ptr<AutomationObject> ObjectTable::At(int id) const
{
    // Ids come from the client: one that names no object is refused, never followed.
    if (id < 0 || id >= int(slots_.size()) || !slots_[size_t(id)])
        throw Exception(textOf(ObjectText::NoObjectInSlot).arg(id));
    return slots_[size_t(id)];
}

std::shared_ptr<AutomationObject> ObjectTable::Find(int id) const
{
    if (id < 0)
        throw Exception(textOf(ObjectText::NoObjectInSlot).arg(id));
    return id < int(slots_.size()) ? slots_[size_t(id)] : nullptr;
}

std::shared_ptr<AutomationObject> ObjectTable::Release(int id)
{
    std::shared_ptr<AutomationObject> object = At(id);
    slots_[size_t(id)].reset();
    // From A, B, C, releasing 1 leaves three slots because C must keep id 2; releasing 2 next cuts
    // both empty ones and leaves one.
    while (!slots_.empty() && !slots_.back())
        slots_.pop_back();
    return object;
}

bool ObjectTable::Forget(const AutomationObject* obj)
{
    bool found = false;
    // The loop goes on after a match, since Add does not stop one object from taking several
    // slots.
    for (auto& slot : slots_)
        if (slot && slot.get() == obj) {
            slot.reset();
            found = true;
        }
    while (!slots_.empty() && !slots_.back())
        slots_.pop_back();
    return found;
}

int ObjectTable::UsedCount() const
{
    return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return bool(s); }));
}

ObjectTable::~ObjectTable()
{
    // Popping fixes the order of destruction; a vector's own destructor promises none.
    while (!slots_.empty())
        slots_.pop_back();
}

HeldObjects::HeldObjects(std::function<int()> limit) : limit_(std::move(limit))
{
}

void HeldObjects::CheckRoom() const
{
    if (int(objects_.size()) >= limit_())
        throw Exception(textOf(ObjectText::TooManyReferences).arg(limit_()));
}

void HeldObjects::Hold(std::shared_ptr<AutomationObject> obj)
{
    CheckRoom();
    objects_.push_back(std::move(obj));
}

bool HeldObjects::Forget(const AutomationObject* obj)
{
    auto it = std::find_if(objects_.begin(), objects_.end(), [obj](const auto& o) { return o.get() == obj; });
    if (it == objects_.end())
        return false;
    // Taken out of the list before it ends: its destructor may reach the session.
    std::shared_ptr<AutomationObject> ending = std::move(*it);
    objects_.erase(it);
    ending.reset();
    return true;
}

ObjectReferences::ObjectReferences(std::function<int()> limit) : limit_(std::move(limit))
{
}

int64_t ObjectReferences::idOf(const std::shared_ptr<AutomationObject>& obj)
{
    auto known = byObject_.find(obj.get());
    if (known != byObject_.end()) {
        // The address of a dead object may have been taken by a new one.
        if (byId_[known->second].lock() == obj)
            return known->second;
        // Both maps drop the stale pair together, so the new object at this address goes on to get
        // a fresh number.
        byId_.erase(known->second);
        byObject_.erase(known);
    }
    // Dead entries still count towards the size, so they are swept only when the limit is met, and
    // the size is tested again before refusing.
    if (int(byId_.size()) >= limit_()) {
        forgetDead();
        if (int(byId_.size()) >= limit_())
            throw Exception(textOf(ObjectText::TooManyReferences).arg(limit_()));
    }
    const int64_t id = next_++;
    byId_.emplace(id, obj);
    byObject_.emplace(obj.get(), id);
    return id;
}

std::shared_ptr<AutomationObject> ObjectReferences::objectOf(int64_t id)
{
    auto it = byId_.find(id);
    std::shared_ptr<AutomationObject> obj = it == byId_.end() ? nullptr : it->second.lock();
    if (!obj)
        throw Exception(textOf(ObjectText::UnknownReference).arg(id));
    return obj;
}

int ObjectReferences::Count()
{
    forgetDead();
    return int(byId_.size());
}

void ObjectReferences::forgetDead()
{
    // byId_ goes first: the second pass finds dead addresses by their missing numbers.
    std::erase_if(byId_, [](const auto& e) { return e.second.expired(); });
    std::erase_if(byObject_, [this](const auto& e) { return !byId_.contains(e.second); });
}
