// The members of the document objects as clients call them ("#N.Member", see
// object_dispatch.h): TDocuments, TDocument, TDocDataElement and TDocPageSetup.
// Indexed properties take the index as their first argument.
#include "documents/common/document_objects.h"
#include "remote/object_dispatch.h"

namespace {

template <class T> using Table = BasicOperationRegistry<T>;

// A read property with arguments (an index).
template <class T> void indexed(Table<T>& t, const char* name, ArgType type, typename Table<T>::Handler h)
{
    OperationSpec spec{QString::fromUtf8(name),
                       OperationKind::PropertyGet,
                       SessionNeed::Admitted,
                       {{"Index", ArgType::Integer}},
                       true};
    spec.resultType = type;
    t.add(std::move(spec), std::move(h));
}

std::unique_ptr<AutomationClass> documentsClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocuments>>(QStringLiteral("TDocuments"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocuments"), QStringLiteral("The registered document kinds"));
    t.property("DocumentsCount", SessionNeed::Admitted, ArgType::Integer,
               [](TDocuments& d) { return Variant(d.DocumentsCount()); });
    indexed<TDocuments>(t, "Documents", ArgType::Any, [](TDocuments& d, std::vector<Variant>& a) {
        return Variant::fromObject(d.Documents(a[0].toInt()));
    });
    indexed<TDocuments>(t, "DocumentCaptions", ArgType::Text, [](TDocuments& d, std::vector<Variant>& a) {
        return Variant(d.DocumentCaptions(a[0].toInt()));
    });
    return c;
}

std::unique_ptr<AutomationClass> documentClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocument>>(QStringLiteral("TDocument"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocument"), QStringLiteral("One document kind and its last build"));
    t.property("Caption", SessionNeed::Admitted, ArgType::Text, [](TDocument& d) { return Variant(d.Caption()); });
    t.property("Format", SessionNeed::Admitted, ArgType::Integer, [](TDocument& d) { return Variant(d.Format()); });
    t.property("DataElementsCount", SessionNeed::Admitted, ArgType::Integer,
               [](TDocument& d) { return Variant(d.DataElementsCount()); });
    indexed<TDocument>(t, "DataElements", ArgType::Any, [](TDocument& d, std::vector<Variant>& a) {
        // An index outside the list answers a nil reference.
        return Variant::fromObject(d.DataElements(a[0].toInt()));
    });
    t.property("DataCompressed", SessionNeed::Admitted, ArgType::Boolean,
               [](TDocument& d) { return Variant(d.DataCompressed()); });
    t.procedure("CreateDocument", SessionNeed::Admitted,
                {{"ZuvoArray", ArgType::Any}, {"Params", ArgType::Any}, {"Format", ArgType::Integer}},
                [](TDocument& d, std::vector<Variant>& a) {
                    d.CreateDocument(a[0], a[1], a[2].toInt());
                    return Variant();
                });
    // It writes its own report (for the method RequestDocument).
    t.setReportsOwnErrors(QStringLiteral("CreateDocument"));
    t.property("Progress", SessionNeed::Admitted, ArgType::Integer, [](TDocument& d) { return Variant(d.Progress()); });
    t.property("DataResult", SessionNeed::Admitted, ArgType::Integer,
               [](TDocument& d) { return Variant(d.DataResult()); });
    t.method("AddDataElement", SessionNeed::Admitted, {{"Caption", ArgType::Text}, {"Data", ArgType::Any}},
             [](TDocument& d, std::vector<Variant>& a) { return Variant(d.AddDataElement(a[0].toString(), a[1])); });
    t.procedure("RemoveDataElement", SessionNeed::Admitted, {{"Index", ArgType::Integer}},
                [](TDocument& d, std::vector<Variant>& a) {
                    d.RemoveDataElement(a[0].toInt());
                    return Variant();
                });
    t.procedure("Clear", SessionNeed::Admitted, {}, [](TDocument& d, std::vector<Variant>&) {
        d.Clear();
        return Variant();
    });
    t.property("BinaryResult", SessionNeed::Admitted, ArgType::Any, [](TDocument& d) { return d.BinaryResult(); });
    return c;
}

std::unique_ptr<AutomationClass> dataElementClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocDataElement>>(QStringLiteral("TDocDataElement"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocDataElement"), QStringLiteral("One converted sheet of a document"));
    t.property("PageSetup", SessionNeed::Admitted, ArgType::Any,
               [](TDocDataElement& e) { return Variant::fromObject(e.PageSetup); });
    t.property(
        "Data", SessionNeed::Admitted, ArgType::Any, [](TDocDataElement& e) { return e.Data; },
        [](TDocDataElement& e, const Variant& v) { e.Data = v; });
    t.property(
        "Caption", SessionNeed::Admitted, ArgType::Text, [](TDocDataElement& e) { return Variant(e.Caption); },
        [](TDocDataElement& e, const Variant& v) { e.Caption = v.toString(); });
    return c;
}

std::unique_ptr<AutomationClass> pageSetupClass()
{
    auto c = std::make_unique<AutomationClassOf<TDocPageSetup>>(QStringLiteral("TDocPageSetup"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TDocPageSetup"), QStringLiteral("The print settings of a converted sheet"));
    const auto& names = TDocPageSetup::FieldNames();
    for (int i = 0; i < int(names.size()); ++i) {
        // The two header and footer margins are doubles, the others 16-bit values; a
        // write takes the value as sent and the field checks it.
        const ArgType type = (i == 8 || i == 9) ? ArgType::Double : ArgType::Integer;
        OperationSpec read{names[size_t(i)], OperationKind::PropertyGet, SessionNeed::Admitted, {}, true};
        read.resultType = type;
        t.add(std::move(read), [i](TDocPageSetup& p, std::vector<Variant>&) { return p.Field(i); });
        t.add(OperationSpec{propertyPutName(names[size_t(i)]),
                            OperationKind::PropertyPut,
                            SessionNeed::Admitted,
                            {ArgSpec{QStringLiteral("Value"), ArgType::Any}},
                            false},
              [i](TDocPageSetup& p, std::vector<Variant>& a) {
                  p.SetField(i, a[0]);
                  return Variant();
              });
    }
    return c;
}

}  // namespace

void registerDocumentObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(documentsClass());
    classes.push_back(documentClass());
    classes.push_back(dataElementClass());
    classes.push_back(pageSetupClass());
}
