#pragma once
// The automation objects of one session.
//
// ObjectTable: the server object's table of objects that the client addresses by slot
// number (InitializeDocuments and its kin put an object in, Objects reads it, none for
// a freed slot, ReleaseObject takes it out). A new object takes the first empty slot,
// else a new one at the end; releasing empties the slot and shortens the table to its
// last used slot, so an id is reused once it is free. The table owns its objects.
//
// ObjectReferences: the references the client holds on the wire. An object that goes
// to the client gets a number (the same one every time it goes out); the number is
// never given to another object, so a stale number cannot reach a newer object. A
// reference does not keep its object alive: the object lives as long as its owner on
// the server (the table, the collection, the document); after that its number answers
// a clear error. The count of living references is limited (Limits/MaxObjectReferences).
#include "platform/variant.h"
#include "platform/variant_json.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ObjectTable {
public:
    ObjectTable() = default;
    // Made from the session on first use.
    template <class Session> explicit ObjectTable(Session&) { }

    // The first empty slot, else a new one; returns its index.
    int Add(std::shared_ptr<AutomationObject> object);
    // The object of a used slot; raises for any other id.
    std::shared_ptr<AutomationObject> At(int id) const;
    // The object of a slot, none for a slot that is empty (freed) or past the table's
    // end (freed and cut off); raises for a negative id, which was never a slot.
    std::shared_ptr<AutomationObject> Find(int id) const;
    // Empties a used slot (raises for any other id), then drops the empty slots at the
    // end. Returns the object that was there, for the caller to let go.
    std::shared_ptr<AutomationObject> Release(int id);

    // DestroyObject: empties every slot that holds obj, then shortens the table as
    // Release does. Returns whether a slot held it.
    bool Forget(const AutomationObject* obj);

    int SlotCount() const { return int(slots_.size()); }
    // The slots that hold an object.
    int UsedCount() const;
    // Destroys the objects, last slot first.
    ~ObjectTable();

private:
    std::vector<std::shared_ptr<AutomationObject>> slots_;
};

// The objects handed to the client as interfaces, not through the table (the works
// catalogue, the inspection data, instances of outside classes): the session owns
// them until DestroyObject names them or the session ends. Their number is limited
// (Limits/MaxObjectReferences), as the references are.
class HeldObjects {
public:
    explicit HeldObjects(std::function<int()> limit);
    template <class Session>
    explicit HeldObjects(Session& s) : HeldObjects([&s] { return s.settings().maxObjectReferences(); })
    {
    }
    // Keeps obj; raises when as many objects are kept as the limit allows.
    void Hold(std::shared_ptr<AutomationObject> obj);
    // Lets obj go (it ends unless the table holds it too); returns whether it was kept.
    bool Forget(const AutomationObject* obj);
    int Count() const { return int(objects_.size()); }
    // Raises when one more object may not be kept.
    void CheckRoom() const;

private:
    std::function<int()> limit_;
    std::vector<std::shared_ptr<AutomationObject>> objects_;
};

class ObjectReferences : public ObjectRegistry {
public:
    // limit: the most references that may live at once (read when one is added).
    explicit ObjectReferences(std::function<int()> limit);
    // Made from the session on first use, with the limit of its settings.
    template <class Session>
    explicit ObjectReferences(Session& s) : ObjectReferences([&s] { return s.settings().maxObjectReferences(); })
    {
    }

    // The number of obj, given on first use; raises past the limit.
    int64_t idOf(const std::shared_ptr<AutomationObject>& obj) override;
    // The living object of a number; raises for an unknown or dead one.
    std::shared_ptr<AutomationObject> objectOf(int64_t id) override;
    // Living references (dead ones are forgotten first).
    int Count();

private:
    void forgetDead();

    std::function<int()> limit_;
    int64_t next_ = 1;
    std::map<int64_t, std::weak_ptr<AutomationObject>> byId_;
    std::map<const AutomationObject*, int64_t> byObject_;
};
