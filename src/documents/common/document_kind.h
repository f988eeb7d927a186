#pragma once
// One record per document kind, and the registry that holds them. A record says how a
// client reaches the kind (the name rule of RequestDocument, the place and caption in
// the document objects' collection), the system's class name, the change-log event of
// its builds, its cost per structure, the family that registers it and the maker of
// its module. A kind the system names but this server does not build yet has a record
// without a maker: it is refused with "not built on this server".
//
// Each document family registers its kinds from its own folder (documents/<family>/);
// the composition layer lists the families (remote/document_kinds.cpp). The factory's
// rules, the document objects' kinds and the cost table are views over the records.
#include "documents/common/doc_convert.h"
#include "documents/common/doc_module.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// How RequestDocument names a kind. The rules are tested in their order against the
// name; when several match, the last one decides.
struct DocumentNameRule {
    enum Test {
        Equal,                   // the whole name, case-sensitively
        BeginsWith,              // the literal at the name's first character
        ContainsBookBlank,       // a book blank of the documentation service's form list, in any case
        ContainsCard,            // the form list's card entry
        ContainsInspectionBook,  // the form list's inspection-book entry
    };
    enum Extra {
        None,
        TableListFrom9th,     // the module's table list: the name from its 9th character
        AgoTableListFrom7th,  // AGO-1 mode, the table list from the 7th character
        QelExport,            // export to the documentation service (test flag by the name)
    };
    int order = 0;  // the rule's place among all rules
    Test test = Equal;
    QString literal;  // empty for the form-list tests
    Extra extra = None;

    bool matches(const QString& name) const;
};

// A rule that compares the whole name.
DocumentNameRule NameEquals(int order, const char* literal);
DocumentNameRule NameBeginsWith(int order, const char* literal, DocumentNameRule::Extra extra);
DocumentNameRule NameContains(int order, DocumentNameRule::Test test);

// What a module is told besides the context.
struct DocumentRequest {
    QString name;
    QString className;
    QString tableList;  // AGU-13 and AGO-1 kinds
    bool agoMode = false;
    bool qelExport = false;
    bool qelTest = false;
};

using DocumentModuleMaker =
    std::function<std::unique_ptr<TDocumentModule>(const DocumentContext&, const DocumentRequest&)>;

// The maker of a module made from the context alone.
template <typename Module> DocumentModuleMaker MakerOf()
{
    return [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
        return std::make_unique<Module>(context);
    };
}

// How a document object converts a finished build of the kind into a format (empty:
// ConvertDocument, the workbooks of the sheets).
using DocumentConverter = std::function<TDocConversion(const Variant& binaryResult, int format)>;

// The place of a kind in the document objects' collection.
struct DocumentObjectPlace {
    int index = 0;
    QString caption;
};

// The cost per structure of a name that no kind prices.
constexpr int kDefaultDocumentCost = 15;

struct DocumentKind {
    explicit DocumentKind(const char* systemClassName) : className(QString::fromLatin1(systemClassName)) { }
    // The parts of a record, written one after another where the family registers it.
    DocumentKind named(DocumentNameRule nameRule) &&;
    DocumentKind placed(int index, const char* objectCaption) &&;
    DocumentKind event(int code) &&;
    DocumentKind costing(int perStructure) &&;
    DocumentKind madeBy(DocumentModuleMaker moduleMaker) &&;
    DocumentKind convertedBy(DocumentConverter documentConverter) &&;
    // Its build writes the register (not only the user's own selection): only a user
    // with the editing status may ask for it.
    DocumentKind writing() &&;

    QString className;                         // the system's class name
    std::optional<DocumentNameRule> rule;      // reached by name (RequestDocument)
    std::optional<DocumentObjectPlace> place;  // in the document objects' collection
    int eventCode = 0;                         // the change-log event of an object's build
    std::optional<int> cost;                   // per structure, for the rule's literal exactly (RequestCosts)
    DocumentModuleMaker maker;                 // empty: named by the system, not built on this server
    DocumentConverter converter;               // empty: the sheets' workbooks
    bool writesRegister = false;               // its build writes the register (needs the editing status)
    QString family;                            // set by the registry
};

// The records of the process. Filled once by the families (and changed by tests'
// stand-ins), read afterwards from any thread.
class DocumentKindRegistry {
public:
    // A family's kinds. Two kinds with one rule order or one collection index are a
    // programming fault (raises std::logic_error).
    void addFamily(const QString& family, std::vector<DocumentKind> kinds);

    // Every kind, in the order of registration.
    std::vector<DocumentKind> kinds() const;
    // The kinds reached by name, in the rules' order.
    std::vector<DocumentKind> namedKinds() const;
    // The kind whose rule decides for a name (the last that matches).
    std::optional<DocumentKind> kindForName(const QString& name) const;
    // The document objects' kinds, in the collection's index order.
    std::vector<DocumentKind> objectKinds() const;
    // The cost per structure of a document name (exact comparison with the rules'
    // literals; kDefaultDocumentCost when no kind prices it).
    int costPerStructure(const QString& name) const;

    // The maker of a class (empty when the class is not built here).
    DocumentModuleMaker makerOf(const QString& className) const;
    // The document object of the class (its kind with a place in the collection) writes
    // the register when it is built. (A class's other kinds may write where its object
    // does not: the cards' export keeps the service's ids, the printed cards read.)
    bool classWritesRegister(const QString& className) const;
    // Puts a maker in place for every kind of a class (empty: not built); a test's
    // stand-in takes the place of the built module this way.
    void setMaker(const QString& className, DocumentModuleMaker maker);

private:
    mutable std::mutex lock_;
    std::vector<DocumentKind> kinds_;
};
