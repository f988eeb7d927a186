#include "remote/document_kinds.h"

#include "documents/acts/act_kinds.h"
#include "documents/checks/check_kinds.h"
#include "documents/common/document_kind.h"
#include "documents/common/unbuilt_kinds.h"
#include "documents/laying/laying_kinds.h"
#include "documents/lists/list_kinds.h"
#include "documents/scores/score_kinds.h"
#include "documents/summaries/summary_kinds.h"
#include "documents/weak/weak_kinds.h"
#include "passport/books/book_kinds.h"
#include "passport/forms/card_kinds.h"
#include "statforms/statform_kinds.h"

namespace {

using DocumentFamilyRegistration = void (*)(DocumentKindRegistry& kinds);

// The families, in the order they register. A constant array, initialised before any
// code runs: the registry may first be used while other files' statics are made (the
// test server registers its stand-ins so), when a table built at start-up might not
// exist yet.
constexpr DocumentFamilyRegistration kDocumentFamilies[] = {
    RegisterListKinds, RegisterScoreKinds,   RegisterWeakKinds,    RegisterCheckKinds,
    RegisterActKinds,  RegisterSummaryKinds, RegisterLayingKinds,  RegisterStatformKinds,
    RegisterBookKinds, RegisterCardKinds,    RegisterUnbuiltKinds,
};

}  // namespace

DocumentKindRegistry& documentKindRegistry()
{
    static DocumentKindRegistry kinds;
    static const bool registered = [] {
        for (DocumentFamilyRegistration family : kDocumentFamilies)
            family(kinds);
        return true;
    }();
    (void)registered;
    return kinds;
}
