#include "passport/books/book_kinds.h"

#include "documents/common/document_kind.h"
#include "passport/books/book_module.h"
#include "passport/books/pu30_module.h"

void RegisterBookKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    using R = DocumentNameRule;
    const DocumentModuleMaker book = [](const DocumentContext& context,
                                        const DocumentRequest& request) -> std::unique_ptr<TDocumentModule> {
        return std::make_unique<TBookBigAndMidReport>(context, request.qelExport, request.qelTest,
                                                      request.qelExport ? request.name : QString());
    };
    const DocumentModuleMaker pu30 = [](const DocumentContext& context,
                                        const DocumentRequest& request) -> std::unique_ptr<TDocumentModule> {
        return std::make_unique<TPU30ReportModule>(context, true, request.qelTest);
    };
    // Sending a blank or a book writes what the service accepted into the register (the
    // document rows, the defects' documents, the marks of the rows sent): only a user
    // with the editing status may send.
    kinds.addFamily(
        QStringLiteral("books"),
        {
            K("TBookBigAndMidReport").named(NameEquals(41, "Книга ЗУВО")).madeBy(book),
            K("TBookBigAndMidReport").named(NameContains(42, R::ContainsBookBlank)).madeBy(book).writing(),
            K("TPU30ReportModule").named(NameContains(44, R::ContainsInspectionBook)).madeBy(pu30).writing(),
        });
}
