// The families of the structure subsystem's operations, in the order the description
// lists them: each begins its family and registers its operations from its own
// ops_<family>.cpp.
#include "remote/operation_registry.h"

void registerStructureFamilies(OperationRegistry& r)
{
    (void)r;
}
