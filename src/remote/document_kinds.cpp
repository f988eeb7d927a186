#include "remote/document_kinds.h"

#include "documents/checks/check_kinds.h"
#include "documents/common/document_factory.h"
#include "documents/lists/list_kinds.h"
#include "documents/scores/score_kinds.h"
#include "documents/weak/weak_kinds.h"

#include <vector>

namespace {

using DocumentFamilyRegistration = void (*)(DocumentModuleClasses& classes);

// The families, in the order they register.
const std::vector<DocumentFamilyRegistration> kDocumentFamilies = {
    RegisterListKinds,
    RegisterScoreKinds,
    RegisterWeakKinds,
    RegisterCheckKinds,
};

}  // namespace

DocumentModuleClasses& documentModuleClasses()
{
    static DocumentModuleClasses classes;
    static const bool registered = [] {
        for (DocumentFamilyRegistration family : kDocumentFamilies)
            family(classes);
        return true;
    }();
    (void)registered;
    return classes;
}
