// The members of the inspections as clients call them ("#N.Member", see
// object_dispatch.h): TInspections and TInspection. Indexed properties take their
// indexes first, a write its value last. What writes the register (Save, Delete and
// DeleteInspection) needs the editing status; changes of values, the structure view
// (the session's own temporary table) and the assessment points stay in the session.
#include "objects/experts.h"
#include "objects/inspections.h"
#include "remote/object_dispatch.h"

// A namespace of its own: the experts' file of the same batch has helpers of these names.
namespace inspection_members {

// The member table of a class T, whose handlers receive the called object first and then the
// client's arguments in the order of the ArgSpec list.
template <class T> using Members = BasicOperationRegistry<T>;

// Makes a named argument specification and leaves its other settings, such as mode and default
// value, as ArgSpec defines them. The explicit type lets the lists below be stored in vectors,
// copied and extended.
ArgSpec arg(const char* name, ArgType type)
{
    return ArgSpec{QString::fromUtf8(name), type};
}

// Adds the read of an indexed property with any number of indexes and a stated result type. The
// list is taken by value and then moved into the entry, so a caller that passes a named vector
// keeps its own copy. The order of the list must match the handler's parameters after the object.
template <class T, class F>
void readIndexed(Members<T>& t, const char* name, std::vector<ArgSpec> args, ArgType result, F handler)
{
    t.add(OperationSpec{.name = QString::fromUtf8(name),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = std::move(args),
                        .resultType = result},
          std::move(handler));
}

// Adds the write of an indexed property as an entry of its own: propertyPutName derives its name
// from the property's, which keeps it apart from the read. The value has to be the last item of
// the list, since the handler takes it last. The need is fixed at Admitted, which suits changes
// that stay in the session; a write that reached the register would need Editor.
template <class T, class F> void writeIndexed(Members<T>& t, const char* name, std::vector<ArgSpec> args, F handler)
{
    t.add(OperationSpec{.name = propertyPutName(QString::fromUtf8(name)),
                        .kind = OperationKind::PropertyPut,
                        .need = SessionNeed::Admitted,
                        .args = std::move(args),
                        .hasResult = false},
          std::move(handler));
}

// Wraps a date for the properties declared as ArgType::Date, so that the client receives a date
// Variant. The writes need no counterpart, because their handlers take a TDateTime directly.
Variant date(TDateTime d)
{
    return Variant::fromDate(d);
}

// Builds the description of one inspection. Its structures are reached in two ways: by row, as in
// InspectionDates, or by the pair i_zuvo and h_i_zuvo, as in AssesmentPoints. The two forms are
// not interchangeable, so a new member should state its arguments accordingly.
std::unique_ptr<AutomationClass> inspectionClass()
{
    using I = TInspection;
    auto c = std::make_unique<AutomationClassOf<I>>(QStringLiteral("TInspection"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TInspection"),
                  QStringLiteral("One inspection: its period, group and structures with their assessment points"));
    t.procedure("Delete", SessionNeed::Editor, {}, [](I& i) { i.Delete(); });
    t.procedure("Save", SessionNeed::Editor, {}, [](I& i) { i.Save(); });
    t.property("InspectionId", SessionNeed::Admitted, ArgType::Integer, [](I& i) { return i.InspectionId(); });
    t.property(
        "pred_id", SessionNeed::Admitted, ArgType::Integer, [](I& i) { return i.pred_id(); },
        [](I& i, int v) { i.set_pred_id(v); }, SessionNeed::Admitted);
    // The need given last is that of the write. Setting a date changes the object in the session,
    // and the register is written when Save is called, which asks for the editing status.
    t.property(
        "DateStart", SessionNeed::Admitted, ArgType::Date, [](I& i) { return date(i.DateStart()); },
        [](I& i, TDateTime v) { i.SetDateStart(v); }, SessionNeed::Admitted);
    t.property(
        "DateEnd", SessionNeed::Admitted, ArgType::Date, [](I& i) { return date(i.DateEnd()); },
        [](I& i, TDateTime v) { i.SetDateEnd(v); }, SessionNeed::Admitted);
    t.property(
        "Caption", SessionNeed::Admitted, ArgType::Text, [](I& i) { return i.Caption(); },
        [](I& i, const QString& v) { i.SetCaption(v); }, SessionNeed::Admitted);
    // This is how a client assigns the group: the Group property below hands out the object but
    // has no write.
    t.property(
        "GroupIndex", SessionNeed::Admitted, ArgType::Integer, [](I& i) { return i.GroupIndex(); },
        [](I& i, int v) { i.SetGroupIndex(v); }, SessionNeed::Admitted);
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](I& i) { return i.Modified(); });
    // Reads or replaces the whole list of structures in one value. The score statement,
    // DocInspectionEstimation, starts its document job with this same array.
    t.property(
        "ZuvoArray", SessionNeed::Admitted, ArgType::Any, [](I& i) { return i.ZuvoArray(); },
        [](I& i, const Variant& v) { i.SetZuvoArray(v); }, SessionNeed::Admitted);
    // A structure is named by two values together. The second is declared Any and reaches the
    // object as the Variant the client sent, with no conversion in the handler. RemoveZuvo and
    // FindZuvoInArray take the same pair.
    t.method("AddZuvo", SessionNeed::Admitted, {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
             [](I& i, int z, const Variant& h) { return i.AddZuvo(z, h); });
    t.procedure("RemoveZuvo", SessionNeed::Admitted, {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
                [](I& i, int z, const Variant& h) { i.RemoveZuvo(z, h); });
    t.property("CountZuvo", SessionNeed::Admitted, ArgType::Integer, [](I& i) { return i.CountZuvo(); });
    t.property("PredName", SessionNeed::Admitted, ArgType::Text, [](I& i) { return i.PredName(); });
    t.property("ExpertGroupAssigned", SessionNeed::Admitted, ArgType::Boolean,
               [](I& i) { return i.ExpertGroupAssigned(); });
    // DataKind is handed to the object unchecked, and the result is declared Any because the
    // object decides what it returns for each kind.
    readIndexed(t, "ZuvoViewData", {arg("DataKind", ArgType::Integer)}, ArgType::Any,
                [](I& i, int kind) { return i.ZuvoViewData(kind); });
    t.procedure("FlushZuvoData", SessionNeed::Admitted, {}, [](I& i) { i.FlushZuvoData(); });
    // The read is declared Any and passes the object's answer on without date(), whereas the write
    // below accepts a Date. A client should not rely on the read having the declared type Date.
    readIndexed(t, "InspectionDates", {arg("Index", ArgType::Integer)}, ArgType::Any,
                [](I& i, int row) { return i.InspectionDate(row); });
    writeIndexed(t, "InspectionDates", {arg("Index", ArgType::Integer), arg("Value", ArgType::Date)},
                 [](I& i, int row, TDateTime v) { i.SetInspectionDate(row, v); });
    t.method("FindZuvoInArray", SessionNeed::Admitted, {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
             [](I& i, int z, const Variant& h) { return i.FindZuvoInArray(z, h); });
    t.procedure("ClearZuvoArray", SessionNeed::Admitted, {}, [](I& i) { i.ClearZuvoArray(); });
    t.property("Group", SessionNeed::Admitted, ArgType::Any, [](I& i) { return Variant::fromObject(i.Group()); });
    t.property("Index", SessionNeed::Admitted, ArgType::Integer, [](I& i) { return i.Index(); });
    // The three indexes of an assessment point, held in one list so that the read and the write of
    // the property cannot come to differ in them.
    const std::vector<ArgSpec> point{arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any),
                                     arg("PointKind", ArgType::Integer)};
    readIndexed(t, "AssesmentPoints", point, ArgType::Any,
                [](I& i, int z, const Variant& h, int kind) { return i.AssesmentPoint(z, h, kind); });
    // The write needs the same indexes followed by the value, so it extends a copy: the read has
    // three arguments and the write four. Writing 3.5 for structure 5 and kind 1 reaches the
    // handler as z = 5, the client's h, kind = 1 and v = 3.5.
    std::vector<ArgSpec> pointPut = point;
    pointPut.push_back(arg("Value", ArgType::Double));
    writeIndexed(t, "AssesmentPoints", pointPut,
                 [](I& i, int z, const Variant& h, int kind, double v) { i.SetAssesmentPoint(z, h, kind, v); });
    readIndexed(t, "AsDataset", {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)}, ArgType::Any,
                [](I& i, int z, const Variant& h) { return i.AsDataset(z, h); });
    // Here the index is a row of the inspection's list and the result is one half of the
    // structure's pair; h_i_zuvo below gives the other half. Each half has its own write, so a
    // client that replaces both makes two calls.
    readIndexed(t, "i_zuvo", {arg("Index", ArgType::Integer)}, ArgType::Any,
                [](I& i, int row) { return i.i_zuvo(row); });
    writeIndexed(t, "i_zuvo", {arg("Index", ArgType::Integer), arg("Value", ArgType::Integer)},
                 [](I& i, int row, int v) { i.set_i_zuvo(row, v); });
    readIndexed(t, "h_i_zuvo", {arg("Index", ArgType::Integer)}, ArgType::Any,
                [](I& i, int row) { return i.h_i_zuvo(row); });
    writeIndexed(t, "h_i_zuvo", {arg("Index", ArgType::Integer), arg("Value", ArgType::Any)},
                 [](I& i, int row, const Variant& v) { i.set_h_i_zuvo(row, v); });
    // ZuvoDateMin and ZuvoDateMax have no write, unlike DateStart and DateEnd, which a client sets
    // itself.
    t.property("ZuvoDateMin", SessionNeed::Admitted, ArgType::Date, [](I& i) { return date(i.ZuvoDateMin()); });
    t.property("ZuvoDateMax", SessionNeed::Admitted, ArgType::Date, [](I& i) { return date(i.ZuvoDateMax()); });
    // Takes the structure's pair and answers nothing. TInspections has a procedure of the same
    // name and arguments, which is called on the collection instead of one inspection.
    t.procedure("UpdateAssessmentInfo", SessionNeed::Admitted,
                {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
                [](I& i, int z, const Variant& h) { i.UpdateAssessmentInfo(z, h); });
    return c;
}

// Builds the description of the collection. It serves two views: the list of inspections, read by
// index through Inspections, and the inspections of one structure, read through the members whose
// names begin with InspectionsByZuvo.
std::unique_ptr<AutomationClass> inspectionsClass()
{
    using C = TInspections;
    auto c = std::make_unique<AutomationClassOf<C>>(QStringLiteral("TInspections"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TInspections"),
                  QStringLiteral("The inspections of an enterprise and the inspections of a structure"));
    t.procedure("Save", SessionNeed::Editor, {}, [](C& c) { c.Save(); });
    t.method("AddNewInspection", SessionNeed::Admitted, {},
             [](C& c) { return Variant::fromObject(c.AddNewInspection()); });
    // Both searches pass the collection's answer on as it is, with no fromObject, unlike
    // AddNewInspection and Inspections, which hand out objects.
    t.method("FindInspection", SessionNeed::Admitted, {arg("Caption", ArgType::Text)},
             [](C& c, const QString& caption) { return c.FindInspection(caption); });
    t.method("FindInspection1", SessionNeed::Admitted, {arg("InspectionId", ArgType::Integer)},
             [](C& c, int id) { return c.FindInspection1(id); });
    // The deletion takes an InspectionId and writes the register, so it needs the editing status.
    // The removal below takes a position in the list and leaves the register alone, so admission
    // is enough. An id passed as an index would address another inspection or none.
    t.procedure("DeleteInspection", SessionNeed::Editor, {arg("InspectionId", ArgType::Integer)},
                [](C& c, int id) { c.DeleteInspection(id); });
    t.procedure("RemoveInspection", SessionNeed::Admitted, {arg("Index", ArgType::Integer)},
                [](C& c, int index) { c.RemoveInspection(index); });
    // Read only on the collection, while a single inspection lets the client write its own
    // pred_id.
    t.property("pred_id", SessionNeed::Admitted, ArgType::Integer, [](C& c) { return c.pred_id(); });
    readIndexed(t, "Inspections", {arg("Index", ArgType::Integer)}, ArgType::Any,
                [](C& c, int index) { return Variant::fromObject(c.Inspections(index)); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](C& c) { return c.Modified(); });
    t.property("CountInspections", SessionNeed::Admitted, ArgType::Integer, [](C& c) { return c.CountInspections(); });
    t.property("PredName", SessionNeed::Admitted, ArgType::Text, [](C& c) { return c.PredName(); });
    t.property("InspectionData", SessionNeed::Admitted, ArgType::Any,
               [](C& c) { return Variant::fromObject(c.InspectionData()); });
    // The last argument counts within the inspections of the named structure, not within the whole
    // list, so an index from Inspections does not fit here. InspectionsByZuvoCount, given the same
    // pair, tells how many there are.
    readIndexed(
        t, "InspectionsByZuvo",
        {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any), arg("Index", ArgType::Integer)}, ArgType::Any,
        [](C& c, int z, const Variant& h, int index) { return Variant::fromObject(c.InspectionsByZuvo(z, h, index)); });
    readIndexed(t, "InspectionsByZuvoCount", {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
                ArgType::Integer, [](C& c, int z, const Variant& h) { return c.InspectionsByZuvoCount(z, h); });
    readIndexed(t, "InspectionsByZuvoAsDataset", {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
                ArgType::Any, [](C& c, int z, const Variant& h) { return c.InspectionsByZuvoAsDataset(z, h); });
    t.procedure("UpdateAssessmentInfo", SessionNeed::Admitted,
                {arg("i_zuvo", ArgType::Integer), arg("h_i_zuvo", ArgType::Any)},
                [](C& c, int z, const Variant& h) { c.UpdateAssessmentInfo(z, h); });
    return c;
}

}  // namespace inspection_members

// Stands outside the namespace so that the registration code can call it by its plain name, which
// is why the builders are qualified below. It appends to the caller's list and passes the
// ownership of both descriptions to it.
void registerInspectionObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(inspection_members::inspectionsClass());
    classes.push_back(inspection_members::inspectionClass());
}
