// The test server: the test document kinds are registered before the server starts.
#include "documents/support/sheet_test_module.h"

namespace {
const bool registered = (zuvo_test::RegisterSheetTestModules(), true);
}
