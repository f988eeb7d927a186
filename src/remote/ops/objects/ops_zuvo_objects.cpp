// The members of the structure objects as clients call them ("#N.Member", see
// object_dispatch.h): TZuvo, its element data objects (TZuvoElementI_ZUVO, with the
// members of TZuvoElementData), and the row and field objects of the model.
// Indexed properties take the index as their first argument. Applying a delta writes
// the register: it needs the editing status.
#include "objects/zuvo_objects.h"
#include "remote/object_dispatch.h"

namespace {

// The alias is transparent to template deduction, so `indexed` below works out T from the table it
// is given and its callers need not name it.
template <class T> using Members = BasicOperationRegistry<T>;

// Registers a read-only property that takes one Integer index. For example, the call for "Rows"
// with "RowIndex" makes a PropertyGet entry named Rows, open to admitted sessions, whose single
// argument is RowIndex. The handler gets the object and the index; `type` describes the result,
// not the index.
template <class T, class F> void indexed(Members<T>& t, const char* name, const char* arg, ArgType type, F handler)
{
    // The spec is written out because the short property() form used in this file has no place for
    // arguments. Designated initialisers must follow the order in which OperationSpec declares its
    // members.
    t.add(OperationSpec{.name = QString::fromUtf8(name),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = {{arg, ArgType::Integer}},
                        .resultType = type},
          std::move(handler));
}

// Builds the dispatch entry for TZuvo, where a client's walk through the model starts: Elements
// gives an element data object, its Rows a row, the row's Fields a field, and the field's Value
// the data. A client that loops over Elements must be ready for a nil reference at some index.
std::unique_ptr<AutomationClass> zuvoClass()
{
    auto c = std::make_unique<AutomationClassOf<TZuvo>>(QStringLiteral("TZuvo"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TZuvo"), QStringLiteral("One structure version and its element tables"));
    t.property("ZuvoId", SessionNeed::Admitted, ArgType::Integer, [](TZuvo& z) { return z.ZuvoId(); });
    t.property("ZuvoHid", SessionNeed::Admitted, ArgType::Any, [](TZuvo& z) { return z.ZuvoHid(); });
    t.property("ElementNames", SessionNeed::Admitted, ArgType::Text, [](TZuvo& z) { return z.ElementNames(); });
    // A table without an element data object answers a nil reference.
    indexed(t, "Elements", "Index", ArgType::Any,
            [](TZuvo& z, int index) { return Variant::fromObject(z.Elements(index)); });
    t.property("ElementCount", SessionNeed::Admitted, ArgType::Integer, [](TZuvo& z) { return z.ElementCount(); });
    return c;
}

// Builds one dispatch entry over the C++ type TZuvoElementData under the name and title given. It
// is called for two class names, so a member added or changed here changes for both, and objects
// served under either name must be usable as TZuvoElementData.
std::unique_ptr<AutomationClass> elementDataClass(const char* name, const char* title)
{
    auto c = std::make_unique<AutomationClassOf<TZuvoElementData>>(QString::fromUtf8(name));
    auto& t = c->table();
    t.beginFamily(QString::fromUtf8(name), QString::fromUtf8(title));
    // Leads back from an element table to its structure, as an object reference with the members
    // of zuvoClass.
    t.property("ParentZuvo", SessionNeed::Admitted, ArgType::Any,
               [](TZuvoElementData& e) { return Variant::fromObject(e.ParentZuvo()); });
    // Written as a full spec in order to set reportAs. The text is fixed and does not use `name`,
    // so it stays TZuvoElementData.Get_Data for the TZuvoElementI_ZUVO entry too.
    t.add(OperationSpec{.name = QStringLiteral("Data"),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .reportAs = QStringLiteral("TZuvoElementData.Get_Data")},
          [](TZuvoElementData& e) { return e.Data(); });
    t.property("TableName", SessionNeed::Admitted, ArgType::Text, [](TZuvoElementData& e) { return e.TableName(); });
    t.property("Description", SessionNeed::Admitted, ArgType::Text,
               [](TZuvoElementData& e) { return e.Description(); });
    t.property("Caption", SessionNeed::Admitted, ArgType::Text, [](TZuvoElementData& e) { return e.Caption(); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](TZuvoElementData& e) { return e.Modified(); });
    indexed(t, "Rows", "RowIndex", ArgType::Any,
            [](TZuvoElementData& e, int index) { return Variant::fromObject(e.Rows(index)); });
    t.property("RowCount", SessionNeed::Admitted, ArgType::Integer, [](TZuvoElementData& e) { return e.RowCount(); });
    // Delta and owner data go to the object unchanged, and what it returns is the client's answer;
    // this is why it is registered as a method and not as a procedure. No other member in these
    // classes asks for more than an admitted session.
    t.method("ApplyUpdates", SessionNeed::Editor, {{"Delta", ArgType::Any}, {"OwnerData", ArgType::Any}},
             [](TZuvoElementData& e, const Variant& delta, const Variant& ownerData) {
                 return e.ApplyUpdates(delta, ownerData);
             });
    // The name of its provider, for the remote-data calls (AS_GetRecords ...).
    t.property("ProviderName", SessionNeed::Admitted, ArgType::Text,
               [](TZuvoElementData& e) { return e.ProviderName(); });
    return c;
}

// Builds the dispatch entry for the row objects that Rows answers; Fields takes the client one
// step further, to a single field.
std::unique_ptr<AutomationClass> elementFieldsClass()
{
    auto c = std::make_unique<AutomationClassOf<TElementFields>>(QStringLiteral("TElementFields"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TElementFields"), QStringLiteral("One row of an element table"));
    t.property("FieldCount", SessionNeed::Admitted, ArgType::Integer, [](TElementFields& f) { return f.FieldCount(); });
    indexed(t, "Fields", "Index", ArgType::Any,
            [](TElementFields& f, int index) { return Variant::fromObject(f.Fields(index)); });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](TElementFields& f) { return f.Modified(); });
    return c;
}

// Builds the dispatch entry for the field objects that Fields answers. The descriptive members are
// read straight from the object's data members, and Value alone can be written.
std::unique_ptr<AutomationClass> elementFieldClass()
{
    auto c = std::make_unique<AutomationClassOf<TElementField>>(QStringLiteral("TElementField"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TElementField"), QStringLiteral("One field of a row of an element table"));
    t.property("FieldKind", SessionNeed::Admitted, ArgType::Integer, [](TElementField& f) { return f.FieldKind; });
    t.property("FieldName", SessionNeed::Admitted, ArgType::Text, [](TElementField& f) { return f.FieldName; });
    t.property("LookupList", SessionNeed::Admitted, ArgType::Text, [](TElementField& f) { return f.LookupList; });
    t.property("Modified", SessionNeed::Admitted, ArgType::Boolean, [](TElementField& f) { return f.Modified; });
    // Reading and writing go through Value() and SetValue(), so the object's own code runs on
    // each. The first SessionNeed belongs to the getter and the last one to the setter; a change
    // to one does not affect the other.
    t.property(
        "Value", SessionNeed::Admitted, ArgType::Any, [](TElementField& f) { return f.Value(); },
        [](TElementField& f, const Variant& v) { f.SetValue(v); }, SessionNeed::Admitted);
    t.property("DataType", SessionNeed::Admitted, ArgType::Integer, [](TElementField& f) { return f.DataType; });
    return c;
}

}  // namespace

// Appends the classes to the caller's list, which then owns them. Each kind of object that another
// member hands out, from element tables down to fields, has its entry here.
void registerStructureObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(zuvoClass());
    classes.push_back(elementDataClass("TZuvoElementData", "The rows of one element table of a structure"));
    // The same builder again: this entry differs from the one before only in its name and title.
    classes.push_back(elementDataClass("TZuvoElementI_ZUVO", "The general data of a structure (IPI0.I_ZUVO)"));
    classes.push_back(elementFieldsClass());
    classes.push_back(elementFieldClass());
}
