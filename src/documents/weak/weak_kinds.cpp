#include "documents/weak/weak_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/weak/complex_assessment.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/works_plan.h"

void RegisterWeakKinds(DocumentModuleClasses& classes)
{
    classes.add<TDocWeakedModule>("TDocWeakedModule");
    classes.add<TDocComplexAssesment>("TDocComplexAssesment");
    classes.add<TDocWorksPlan>("TDocWorksPlan");
}
