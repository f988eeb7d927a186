#include "documents/checks/check_kinds.h"

#include "documents/checks/data_validate.h"
#include "documents/common/document_factory.h"

void RegisterCheckKinds(DocumentModuleClasses& classes)
{
    classes.add<TDataValidateModule>("TDataValidateModule");
}
