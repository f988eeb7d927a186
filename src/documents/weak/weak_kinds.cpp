#include "documents/weak/weak_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/weak/complex_assessment.h"
#include "documents/weak/weak_module.h"

namespace {

template <typename Module> void add(DocumentModuleClasses& classes, const char* className)
{
    classes.add(QString::fromLatin1(className),
                [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                    return std::make_unique<Module>(context);
                });
}

}  // namespace

void RegisterWeakKinds(DocumentModuleClasses& classes)
{
    add<TDocWeakedModule>(classes, "TDocWeakedModule");
    add<TDocComplexAssesment>(classes, "TDocComplexAssesment");
}
