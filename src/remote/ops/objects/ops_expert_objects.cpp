// The members of the experts and their groups as clients call them ("#N.Member", see
// object_dispatch.h): TInspectionData, TExperts, TExpert, TExpertGroup (which answers
// every member of TExperts for its members) and TExpertGroups. Indexed properties take
// the index first. What writes the register at once (Save, Delete and the deletes of
// the collections) needs the editing status; changes of values stay in the objects.
#include "objects/experts.h"
#include "objects/inspections.h"
#include "remote/object_dispatch.h"

namespace {

// The member table of an automation class. It is the same kind of registry that the server's
// operations use, but its handlers receive the called object as T& in place of the application.
// The alias takes the class as a parameter, so one helper can fill the tables of several classes.
template <class T> using Members = BasicOperationRegistry<T>;

// Adds a read-only property that takes one integer index. The entry is built by hand and given to
// add(), because the property() calls used here carry no argument list. No result type is set, so
// the default of OperationSpec stands. The handler is called with the object and then the index;
// the range is not checked here, it is left to the object's own method.
template <class T, class F> void readIndexed(Members<T>& t, const char* name, const char* arg, F handler)
{
    t.add(OperationSpec{.name = QString::fromUtf8(name),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = {{arg, ArgType::Integer}}},
          std::move(handler));
}

// The members of a collection of experts, on the class T (TExperts or TExpertGroup).
template <class T> void expertsMembers(Members<T>& t)
{
    // Each handler calls the member on T itself, so TExpertGroup answers with its own version
    // where it has one. Both classes must therefore offer every member named in this function, or
    // the template does not compile. The result of AddNewExpert is passed on as it comes, while
    // AddNewExpertGroup below wraps its new object.
    t.method("AddNewExpert", SessionNeed::Admitted, {}, [](T& c) { return c.AddNewExpert(); });
    t.method("FindExpert", SessionNeed::Admitted,
             {{"Name1", ArgType::Text}, {"Name2", ArgType::Text}, {"Name3", ArgType::Text}},
             [](T& c, const QString& n1, const QString& n2, const QString& n3) { return c.FindExpert(n1, n2, n3); });
    t.method("FindExpert1", SessionNeed::Admitted, {{"ExpertId", ArgType::Integer}},
             [](T& c, int id) { return c.FindExpert1(id); });
    // RemoveExpert and DeleteExpert take the same kind of argument, an index, but differ in
    // effect: the removal stays in the session's objects, so admission is enough, while the
    // deletion writes the register at once. The status asked for has to follow that difference if
    // either is changed.
    t.procedure("RemoveExpert", SessionNeed::Admitted, {{"Index", ArgType::Integer}},
                [](T& c, int index) { c.RemoveExpert(index); });
    t.procedure("DeleteExpert", SessionNeed::Editor, {{"Index", ArgType::Integer}},
                [](T& c, int index) { c.DeleteExpert(index); });
    t.procedure("Save", SessionNeed::Editor, {}, [](T& c) { c.Save(); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](T& c) { return c.Modified(); });
    // fromObject hands the expert out as an object, so the client can go on to call the members of
    // TExpert on it. In a group the positions run from 0 to CountExperts - 1: with three members
    // they are 0, 1 and 2.
    readIndexed(t, "Experts", "Index", [](T& c, int index) { return Variant::fromObject(c.Experts(index)); });
    t.property("CountExperts", SessionNeed::Admitted, ArgType::Integer, [](T& c) { return c.CountExperts(); });
    // The first SessionNeed is for the read and the last for the write. The write asks for no
    // editing status because the new value stays in the object until Save, which does ask for it.
    t.property(
        "pred_id", SessionNeed::Admitted, ArgType::Integer, [](T& c) { return c.pred_id(); },
        [](T& c, int v) { c.set_pred_id(v); }, SessionNeed::Admitted);
    t.property("InspectionData", SessionNeed::Admitted, ArgType::Any,
               [](T& c) { return Variant::fromObject(c.InspectionData()); });
}

// Builds the description of TExpert: it makes the class object, fills the table inside it and
// hands the ownership to the caller. The other builders follow the same pattern, each opening its
// family before it adds members.
std::unique_ptr<AutomationClass> expertClass()
{
    auto c = std::make_unique<AutomationClassOf<TExpert>>(QStringLiteral("TExpert"));
    // A reference into the object that c owns. Returning c moves the pointer and not the object,
    // so the table filled here is the one the caller receives.
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TExpert"), QStringLiteral("One expert of an enterprise"));
    t.procedure("Delete", SessionNeed::Editor, {}, [](TExpert& e) { e.Delete(); });
    t.procedure("Save", SessionNeed::Editor, {}, [](TExpert& e) { e.Save(); });
    t.property("ExpertId", SessionNeed::Admitted, ArgType::Integer, [](TExpert& e) { return e.ExpertId(); });
    // The position in this array is also the number SetName takes, so the order matters: i = 1
    // registers "Name2", reads Name2() and writes SetName(1, v).
    const char* names[] = {"Name1", "Name2", "Name3"};
    // The handlers are kept in the table after the loop has ended, so they capture i by value; a
    // captured reference would dangle. The read treats any i other than 0 and 1 as the third name,
    // so a fourth entry would need a branch of its own as well as a higher bound.
    for (int i = 0; i < 3; ++i)
        t.property(
            QString::fromUtf8(names[i]), SessionNeed::Admitted, ArgType::Text,
            [i](TExpert& e) { return i == 0   ? e.Name1()
                                     : i == 1 ? e.Name2()
                                              : e.Name3(); },
            [i](TExpert& e, const QString& v) { e.SetName(i, v); }, SessionNeed::Admitted);
    // Has no write: a client changes the three name parts instead. The act of an inspection uses
    // this text for the chairman and the members.
    t.property("FullName", SessionNeed::Admitted, ArgType::Text, [](TExpert& e) { return e.FullName(); });
    t.property(
        "PredId", SessionNeed::Admitted, ArgType::Integer, [](TExpert& e) { return e.PredId(); },
        [](TExpert& e, int v) { e.SetPredId(v); }, SessionNeed::Admitted);
    t.property(
        "DolId", SessionNeed::Admitted, ArgType::Integer, [](TExpert& e) { return e.DolId(); },
        [](TExpert& e, int v) { e.SetDolId(v); }, SessionNeed::Admitted);
    // PredName and DolName can be read but not written; a client changes PredId or DolId instead.
    t.property("PredName", SessionNeed::Admitted, ArgType::Text, [](TExpert& e) { return e.PredName(); });
    t.property("DolName", SessionNeed::Admitted, ArgType::Text, [](TExpert& e) { return e.DolName(); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](TExpert& e) { return e.Modified(); });
    t.property("AbsoluteIndex", SessionNeed::Admitted, ArgType::Integer, [](TExpert& e) { return e.AbsoluteIndex(); });
    return c;
}

// TExperts has no members beyond the shared ones, so its whole table comes from expertsMembers.
std::unique_ptr<AutomationClass> expertsClass()
{
    auto c = std::make_unique<AutomationClassOf<TExperts>>(QStringLiteral("TExperts"));
    c->table().beginFamily(QStringLiteral("TExperts"), QStringLiteral("The experts of an enterprise"));
    expertsMembers(c->table());
    return c;
}

// Fills the table with the shared members first and then adds what belongs to a group alone. A
// member added to expertsMembers therefore appears here too, and must not be registered a second
// time below.
std::unique_ptr<AutomationClass> expertGroupClass()
{
    auto c = std::make_unique<AutomationClassOf<TExpertGroup>>(QStringLiteral("TExpertGroup"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TExpertGroup"), QStringLiteral("One expert group and its members"));
    expertsMembers(t);
    t.property("GroupId", SessionNeed::Admitted, ArgType::Integer, [](TExpertGroup& g) { return g.GroupId(); });
    t.property(
        "Caption", SessionNeed::Admitted, ArgType::Text, [](TExpertGroup& g) { return g.Caption(); },
        [](TExpertGroup& g, const QString& v) { g.SetCaption(v); }, SessionNeed::Admitted);
    // A negative ExpertLeaderIndex means that the group has no leader, so a client can read the
    // index first, as the building of the act does.
    t.property("ExpertLeader", SessionNeed::Admitted, ArgType::Any,
               [](TExpertGroup& g) { return Variant::fromObject(g.ExpertLeader()); });
    t.procedure("Delete", SessionNeed::Editor, {}, [](TExpertGroup& g) { g.Delete(); });
    // The leader is given as a position among the group's own members, not as an ExpertId. With
    // three members and the index 1, the act names expert 1 as the chairman and experts 0 and 2 as
    // the members.
    t.property(
        "ExpertLeaderIndex", SessionNeed::Admitted, ArgType::Integer,
        [](TExpertGroup& g) { return g.ExpertLeaderIndex(); },
        [](TExpertGroup& g, int v) { g.SetExpertLeaderIndex(v); }, SessionNeed::Admitted);
    t.property("Index", SessionNeed::Admitted, ArgType::Integer, [](TExpertGroup& g) { return g.Index(); });
    // Takes an index and not an ExpertId, and answers nothing, unlike AddNewExpert, which takes no
    // argument and returns a result.
    t.procedure("AddExpert", SessionNeed::Admitted, {{"ExpertIndex", ArgType::Integer}},
                [](TExpertGroup& g, int index) { g.AddExpert(index); });
    t.property("AllExperts", SessionNeed::Admitted, ArgType::Any,
               [](TExpertGroup& g) { return Variant::fromObject(g.AllExperts()); });
    return c;
}

std::unique_ptr<AutomationClass> expertGroupsClass()
{
    auto c = std::make_unique<AutomationClassOf<TExpertGroups>>(QStringLiteral("TExpertGroups"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TExpertGroups"), QStringLiteral("The expert groups of an enterprise"));
    t.procedure("Save", SessionNeed::Editor, {}, [](TExpertGroups& g) { g.Save(); });
    t.method("AddNewExpertGroup", SessionNeed::Admitted, {},
             [](TExpertGroups& g) { return Variant::fromObject(g.AddNewExpertGroup()); });
    t.method("FindExpertGroup", SessionNeed::Admitted, {{"Caption", ArgType::Text}},
             [](TExpertGroups& g, const QString& caption) { return g.FindExpertGroup(caption); });
    t.method("FindExpertGroup2", SessionNeed::Admitted, {{"ExpertGroupId", ArgType::Integer}},
             [](TExpertGroups& g, int id) { return g.FindExpertGroup2(id); });
    // The deletion takes the ExpertGroupId and the removal below takes a position in the list, so
    // the two numbers must not be exchanged. The experts differ here: DeleteExpert and
    // RemoveExpert both take an index.
    t.procedure("DeleteExpertGroup", SessionNeed::Editor, {{"ExpertGroupId", ArgType::Integer}},
                [](TExpertGroups& g, int id) { g.DeleteExpertGroup(id); });
    t.procedure("RemoveExpertGroup", SessionNeed::Admitted, {{"Index", ArgType::Integer}},
                [](TExpertGroups& g, int index) { g.RemoveExpertGroup(index); });
    // The argument is a position in the list.
    readIndexed(t, "Groups", "GroupId",
                [](TExpertGroups& g, int index) { return Variant::fromObject(g.Groups(index)); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](TExpertGroups& g) { return g.Modified(); });
    t.property("CountGroups", SessionNeed::Admitted, ArgType::Integer,
               [](TExpertGroups& g) { return g.CountGroups(); });
    t.property("InspectionData", SessionNeed::Admitted, ArgType::Any,
               [](TExpertGroups& g) { return Variant::fromObject(g.InspectionData()); });
    t.property(
        "pred_id", SessionNeed::Admitted, ArgType::Integer, [](TExpertGroups& g) { return g.pred_id(); },
        [](TExpertGroups& g, int v) { g.set_pred_id(v); }, SessionNeed::Admitted);
    return c;
}

// The entry point to the other collections: its three object properties hand out the experts, the
// groups and the inspections, whose members the client then calls directly.
std::unique_ptr<AutomationClass> inspectionDataClass()
{
    auto c = std::make_unique<AutomationClassOf<TInspectionData>>(QStringLiteral("TInspectionData"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TInspectionData"),
                  QStringLiteral("The experts, expert groups and inspections of an enterprise (-1: of all)"));
    t.property("Experts", SessionNeed::Admitted, ArgType::Any,
               [](TInspectionData& d) { return Variant::fromObject(d.Experts()); });
    t.property("ExpertGroups", SessionNeed::Admitted, ArgType::Any,
               [](TInspectionData& d) { return Variant::fromObject(d.ExpertGroups()); });
    t.property("Inspections", SessionNeed::Admitted, ArgType::Any,
               [](TInspectionData& d) { return Variant::fromObject(d.Inspections()); });
    // Read only here, although TExperts and TExpertGroups let a client write their own pred_id.
    t.property("pred_id", SessionNeed::Admitted, ArgType::Integer, [](TInspectionData& d) { return d.PredId(); });
    t.procedure("Save", SessionNeed::Editor, {}, [](TInspectionData& d) { d.Save(); });
    return c;
}

}  // namespace

// Appends the descriptions to the caller's list, which takes over their ownership; entries already
// there are kept. The builders are local to this file, so a new class becomes known to clients
// once its builder is called here.
void registerExpertObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(inspectionDataClass());
    classes.push_back(expertsClass());
    classes.push_back(expertClass());
    classes.push_back(expertGroupClass());
    classes.push_back(expertGroupsClass());
}
