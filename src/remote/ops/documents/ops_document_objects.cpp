// The members of the document objects as clients call them ("#N.Member", see
// object_dispatch.h): TDocuments, TDocument, TDocDataElement and TDocPageSetup.
// Indexed properties take the index as their first argument.
#include "documents/common/document_objects.h"
#include "remote/object_dispatch.h"

namespace {

// Builds the member tables of four document classes and appends them to a list owned by the
// caller. Each builder creates the class object for its type, fills that object's table with
// handlers and returns it. At run time the classes connect through object references: TDocuments
// gives out documents, a document its data elements, and an element its page setup. Handlers
// receive the target object itself, not the server object, and every member asks for an admitted
// session.
template <class T> using Members = BasicOperationRegistry<T>;

// A read property with arguments (an index).
template <class T, class F> void indexed(Members<T>& t, const char* name, ArgType type, F handler)
{
    // The spec is written out because the property calls in these builders carry no argument list,
    // and an indexed read needs its Index. The handler was taken by value, so it can be moved into
    // the table.
    t.add(OperationSpec{.name = QString::fromUtf8(name),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = {{"Index", ArgType::Integer}},
                        .resultType = type},
          std::move(handler));
}

// t refers to the table of the object that c owns, so filling t fills the class. Returning c moves
// the pointer and converts it to the base type; the object stays where it is, with its handlers.
std::unique_ptr<AutomationClass> documentsClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocuments>>(QStringLiteral("TDocuments"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocuments"), QStringLiteral("The registered document kinds"));
    t.property("DocumentsCount", SessionNeed::Admitted, ArgType::Integer,
               [](TDocuments& d) { return d.DocumentsCount(); });
    // The client gets an object reference, hence ArgType::Any and the wrapping by fromObject. The
    // captions below are plain text and need neither.
    indexed(t, "Documents", ArgType::Any,
            [](TDocuments& d, int index) { return Variant::fromObject(d.Documents(index)); });
    indexed(t, "DocumentCaptions", ArgType::Text, [](TDocuments& d, int index) { return d.DocumentCaptions(index); });
    return c;
}

// None of the properties here has a setter, so a client changes a document only through
// CreateDocument, AddDataElement, RemoveDataElement and Clear. Progress, DataResult and
// BinaryResult are read from the document at the moment of the call.
std::unique_ptr<AutomationClass> documentClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocument>>(QStringLiteral("TDocument"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocument"), QStringLiteral("One document kind and its last build"));
    t.property("Caption", SessionNeed::Admitted, ArgType::Text, [](TDocument& d) { return d.Caption(); });
    t.property("Format", SessionNeed::Admitted, ArgType::Integer, [](TDocument& d) { return d.Format(); });
    t.property("DataElementsCount", SessionNeed::Admitted, ArgType::Integer,
               [](TDocument& d) { return d.DataElementsCount(); });
    // An index outside the list answers a nil reference.
    indexed(t, "DataElements", ArgType::Any,
            [](TDocument& d, int index) { return Variant::fromObject(d.DataElements(index)); });
    t.property("DataCompressed", SessionNeed::Admitted, ArgType::Boolean,
               [](TDocument& d) { return d.DataCompressed(); });
    // It writes its own report (for the method RequestDocument).
    t.procedure(
        "CreateDocument", SessionNeed::Admitted,
        {{"ZuvoArray", ArgType::Any}, {"Params", ArgType::Any}, {"Format", ArgType::Integer}},
        [](TDocument& d, const Variant& zuvo, const Variant& params, int format) {
            d.CreateDocument(zuvo, params, format);
        },
        reportedByHandler());
    t.property("Progress", SessionNeed::Admitted, ArgType::Integer, [](TDocument& d) { return d.Progress(); });
    t.property("DataResult", SessionNeed::Admitted, ArgType::Integer, [](TDocument& d) { return d.DataResult(); });
    t.method("AddDataElement", SessionNeed::Admitted, {{"Caption", ArgType::Text}, {"Data", ArgType::Any}},
             [](TDocument& d, const QString& caption, const Variant& data) { return d.AddDataElement(caption, data); });
    // The index is passed on without a range check, so an index outside the list is for
    // RemoveDataElement to handle.
    t.procedure("RemoveDataElement", SessionNeed::Admitted, {{"Index", ArgType::Integer}},
                [](TDocument& d, int index) { d.RemoveDataElement(index); });
    t.procedure("Clear", SessionNeed::Admitted, {}, [](TDocument& d) { d.Clear(); });
    t.property("BinaryResult", SessionNeed::Admitted, ArgType::Any, [](TDocument& d) { return d.BinaryResult(); });
    return c;
}

// Data and Caption are read and assigned directly as fields, so no code runs between the client's
// value and the stored one. PageSetup has a getter only: its reference cannot be replaced, but the
// settings behind it can be written through the members of TDocPageSetup.
std::unique_ptr<AutomationClass> dataElementClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocDataElement>>(QStringLiteral("TDocDataElement"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocDataElement"), QStringLiteral("One converted sheet of a document"));
    t.property("PageSetup", SessionNeed::Admitted, ArgType::Any,
               [](TDocDataElement& e) { return Variant::fromObject(e.PageSetup); });
    t.property(
        "Data", SessionNeed::Admitted, ArgType::Any, [](TDocDataElement& e) { return e.Data; },
        [](TDocDataElement& e, const Variant& data) { e.Data = data; }, SessionNeed::Admitted);
    t.property(
        "Caption", SessionNeed::Admitted, ArgType::Text, [](TDocDataElement& e) { return e.Caption; },
        [](TDocDataElement& e, const QString& caption) { e.Caption = caption; }, SessionNeed::Admitted);
    return c;
}

// The members come from FieldNames() and are not spelled out, so a name added there gains both a
// read and a write entry here without a new line.
std::unique_ptr<AutomationClass> pageSetupClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocPageSetup>>(QStringLiteral("TDocPageSetup"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocPageSetup"), QStringLiteral("The print settings of a converted sheet"));
    const auto& names = TDocPageSetup::FieldNames();
    // The position in the list is also the field number. For i = 8 the read is declared Double and
    // calls Field(8), and the write calls SetField(8); for i = 7 the type is Integer. Inserting a
    // name before position 8 would move the two margins to 9 and 10 and leave the type test on the
    // wrong fields.
    for (int i = 0; i < int(names.size()); ++i) {
        // The two header and footer margins are doubles, the others 16-bit values; a
        // write takes the value as sent and the field checks it.
        const ArgType type = (i == 8 || i == 9) ? ArgType::Double : ArgType::Integer;
        // i is captured by value because the handler runs after the loop has ended, when a
        // reference to i would dangle.
        t.add(OperationSpec{.name = names[size_t(i)],
                            .kind = OperationKind::PropertyGet,
                            .need = SessionNeed::Admitted,
                            .resultType = type},
              [i](TDocPageSetup& p) { return p.Field(i); });
        // The write is a separate entry under the name built by propertyPutName. Its argument is
        // Any even where the read is declared Integer or Double.
        t.add(OperationSpec{.name = propertyPutName(names[size_t(i)]),
                            .kind = OperationKind::PropertyPut,
                            .need = SessionNeed::Admitted,
                            .args = {ArgSpec{QStringLiteral("Value"), ArgType::Any}},
                            .hasResult = false},
              [i](TDocPageSetup& p, const Variant& value) { p.SetField(i, value); });
    }
    return c;
}

}  // namespace

// Classes already in the list are kept. Each temporary pointer is moved into the vector, which
// then owns the class. The builders make new objects on each run, so a second call with the same
// vector would append a second set.
void registerDocumentObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(documentsClass());
    classes.push_back(documentClass());
    classes.push_back(dataElementClass());
    classes.push_back(pageSetupClass());
}
