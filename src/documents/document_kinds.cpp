/*
 * Fills the class registry with the built document kinds by calling each family's registration
 * function on it, in list order. A new family takes part once its function is added to the list.
 */
#include "documents/document_kinds.h"

#include "documents/lists/list_kinds.h"
#include "documents/scores/score_kinds.h"
#include "documents/weak/weak_kinds.h"
#include "structures/structure_documents.h"

#include <vector>

namespace {

// The families, in the order they register.
const std::vector<DocumentFamilyRegistration> kDocumentFamilies = {
    RegisterListKinds,
    RegisterScoreKinds,
    RegisterWeakKinds,
    RegisterStructureDocumentKinds,
};

}  // namespace

void RegisterBuiltDocumentKinds(DocumentModuleClasses& classes)
{
    for (DocumentFamilyRegistration family : kDocumentFamilies)
        family(classes);
}
