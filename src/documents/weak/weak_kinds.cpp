#include "documents/weak/weak_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/weak/weak_module.h"

void RegisterWeakKinds(DocumentModuleClasses& classes)
{
    classes.add(QStringLiteral("TDocWeakedModule"),
                [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                    return std::make_unique<TDocWeakedModule>(context);
                });
}
