// The families of the structure subsystem's operations, in the order the description
// lists them: each begins its family and registers its operations from its own
// ops_<family>.cpp.
#include "remote/operation_registry.h"

void registerTreeOperations(OperationRegistry& r);           // structure trees
void registerFindOperations(OperationRegistry& r);           // the search form
void registerFieldLookupOperations(OperationRegistry& r);    // the allowed values of a coded field
void registerDesktopOperations(OperationRegistry& r);        // the desktop and selections of structures
void registerElementTreeOperations(OperationRegistry& r);    // the element tree of a structure
void registerAssessmentOperations(OperationRegistry& r);     // the condition assessment
void registerConditionDataOperations(OperationRegistry& r);  // condition figures of structures, images
void registerBigBridgeOperations(OperationRegistry& r);      // the division of big bridges into parts
void registerCheckOperations(OperationRegistry& r);          // the data checks of passport tables
void registerMaintenanceOperations(OperationRegistry& r);    // track data, new structures, versions, history

void registerStructureFamilies(OperationRegistry& r)
{
    r.beginFamily(QStringLiteral("trees"), QStringLiteral("Structure trees"));
    registerTreeOperations(r);
    r.beginFamily(QStringLiteral("find"), QStringLiteral("The search for structures"));
    registerFindOperations(r);
    r.beginFamily(QStringLiteral("field_lookup"), QStringLiteral("The allowed values of a coded field"));
    registerFieldLookupOperations(r);
    r.beginFamily(QStringLiteral("desktop"), QStringLiteral("The desktop and selections of structures"));
    registerDesktopOperations(r);
    r.beginFamily(QStringLiteral("element_tree"), QStringLiteral("The element tree of a structure"));
    registerElementTreeOperations(r);
    r.beginFamily(QStringLiteral("checks"), QStringLiteral("The data checks of passport tables"));
    registerCheckOperations(r);
    r.beginFamily(QStringLiteral("assessment"), QStringLiteral("The condition assessment of a structure"));
    registerAssessmentOperations(r);
    r.beginFamily(QStringLiteral("condition_data"), QStringLiteral("Condition figures of structures, images"));
    registerConditionDataOperations(r);
    r.beginFamily(QStringLiteral("maintenance"),
                  QStringLiteral("Structure data maintenance: track data, new structures, versions and history"));
    registerMaintenanceOperations(r);
    r.beginFamily(QStringLiteral("big_bridges"), QStringLiteral("The division of big bridges into parts"));
    registerBigBridgeOperations(r);
}
