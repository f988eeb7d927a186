/*
 * Registers two kinds of card document that share one module class and one maker.
 */
#include "passport/forms/card_kinds.h"

#include "documents/common/document_kind.h"
#include "passport/forms/cards_document.h"

void RegisterCardKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    using R = DocumentNameRule;
    // The request's qelExport and qelTest flags, not the kind, decide whether the module made here
    // prints or exports.
    const DocumentModuleMaker cards = [](const DocumentContext& context,
                                         const DocumentRequest& request) -> std::unique_ptr<TDocumentModule> {
        return std::make_unique<TCardsDataModule>(context, request.qelExport, request.qelTest);
    };
    // Both kinds name the same class and differ in their name rule. The converter is given to the
    // printed kind, whose records hold pages.
    kinds.addFamily(
        QStringLiteral("cards"),
        {
            K("TCardsDataModule")
                .named(NameEquals(15, "Карточка"))
                .placed(14, "Карточка")
                .event(1003)
                .costing(260)
                .madeBy(cards)
                .convertedBy(ConvertCardDocument),
            // An export keeps the service's document ids for everyone (IPI0.I_ZUVO_QEL).
            K("TCardsDataModule").named(NameContains(43, R::ContainsCard)).event(1003).writing().madeBy(cards),
        });
}
