// The test server: the test document kinds are registered before the server starts.
#include "documents/common/document_kind.h"
#include "documents/support/sheet_test_module.h"
#include "remote/document_kinds.h"

namespace {
const bool registered = (zuvo_test::RegisterSheetTestModules(), true);
// Every kind the system names is built: on the test server AGO-1 table 26 is left
// without its maker, so that a client sees how a kind this server lacks is refused.
const bool unbuilt = (documentKindRegistry().setMaker(QStringLiteral("TAGO1_26Module"), {}), true);
}  // namespace
