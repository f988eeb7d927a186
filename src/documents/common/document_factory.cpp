/*
 * Turns a document name or a class name into a ready module, or raises a refusal text. Both entry
 * points take the same path: find the maker in the registry, check the user's editing status, fill
 * a DocumentRequest and call the maker with it and the context. They differ in what the request
 * carries: the name path also derives table list and mode flags from the name, while the class
 * path passes only caption and class.
 */
#include "documents/common/document_factory.h"

#include "core/users/user_record.h"
#include "documents/common/qel_forms.h"
#include "documents/texts.h"

namespace {

// A kind whose build writes the register is built only for a user with the editing
// status; the refusal comes before anything is made or written.
void requireRightsToBuild(bool writesRegister, const QString& name, const DocumentContext& context)
{
    if (writesRegister && context.userStatusId < kStatusEditor)
        throw Exception(textOf(DocText::NeedsEditor).arg(name));
}

}  // namespace

std::unique_ptr<TDocumentModule> CreateDocumentModuleByName(const DocumentKindRegistry& kinds, const QString& name,
                                                            const DocumentContext& context)
{
    const std::optional<DocumentKind> kind = kinds.kindForName(name);
    if (!kind)
        throw Exception(textOf(DocText::UnknownDocument).arg(name));
    // Kept apart from the unknown name above: here a rule matched, but the record has no maker to
    // call.
    if (!kind->maker)
        throw Exception(textOf(DocText::NotBuilt).arg(name));
    requireRightsToBuild(kind->writesRegister, name, context);
    DocumentRequest request;
    request.name = name;
    request.className = kind->className;
    // kindForName returns only kinds that have a rule, so rule can be dereferenced here.
    switch (kind->rule->extra) {
    // mid counts from 0, so mid(8) starts at the 9th character; a name of exactly 8 characters
    // gives an empty table list.
    case DocumentNameRule::TableListFrom9th: request.tableList = name.mid(8); break;
    case DocumentNameRule::AgoTableListFrom7th:
        request.agoMode = true;
        request.tableList = name.mid(6);
        break;
    case DocumentNameRule::QelExport:
        request.qelExport = true;
        request.qelTest = IsQelTestRequest(name);
        break;
    case DocumentNameRule::None: break;
    }
    std::unique_ptr<TDocumentModule> module = kind->maker(context, request);
    if (!module)
        throw Exception(textOf(DocText::NotBuilt).arg(name));
    return module;
}

std::unique_ptr<TDocumentModule> CreateDocumentModuleOfClassName(const DocumentKindRegistry& kinds,
                                                                 const QString& className, const QString& caption,
                                                                 const DocumentContext& context)
{
    const DocumentModuleMaker maker = kinds.makerOf(className);
    if (!maker)
        throw Exception(textOf(DocText::NotBuilt).arg(caption));
    // The right is judged by the class's kind that has a place in the collection, not by its kinds
    // reached by name.
    requireRightsToBuild(kinds.classWritesRegister(className), caption, context);
    DocumentRequest request;
    request.name = caption;
    request.className = className;
    std::unique_ptr<TDocumentModule> module = maker(context, request);
    if (!module)
        throw Exception(textOf(DocText::NotBuilt).arg(caption));
    return module;
}
