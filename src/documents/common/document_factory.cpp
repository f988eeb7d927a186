#include "documents/common/document_factory.h"

#include "documents/common/qel_forms.h"
#include "documents/texts.h"

std::unique_ptr<TDocumentModule> CreateDocumentModuleByName(const DocumentKindRegistry& kinds, const QString& name,
                                                            const DocumentContext& context)
{
    const std::optional<DocumentKind> kind = kinds.kindForName(name);
    if (!kind)
        throw Exception(textOf(DocText::UnknownDocument).arg(name));
    if (!kind->maker)
        throw Exception(textOf(DocText::NotBuilt).arg(name));
    DocumentRequest request;
    request.name = name;
    request.className = kind->className;
    switch (kind->rule->extra) {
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
    DocumentRequest request;
    request.name = caption;
    request.className = className;
    std::unique_ptr<TDocumentModule> module = maker(context, request);
    if (!module)
        throw Exception(textOf(DocText::NotBuilt).arg(caption));
    return module;
}
