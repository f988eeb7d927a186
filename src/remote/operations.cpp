#include "remote/operation_registry.h"

// Every family of operations of the interface. A family added later registers here.
const OperationRegistry& operationRegistry()
{
    static const OperationRegistry registry = [] {
        OperationRegistry r;
        registerObjectOperations(r);
        registerLoginOperations(r);
        registerLogOperations(r);
        registerEventOperations(r);
        registerProviderOperations(r);
        registerQueryOperations(r);
        registerMetadataOperations(r);
        registerPreferenceOperations(r);
        registerBufferOperations(r);
        return r;
    }();
    return registry;
}
