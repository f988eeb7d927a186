/*
 * Gives a new assessment a factory that hooks each query to the module, which it holds by
 * reference and which must outlive it.
 */
#include "structures/document_assessor.h"

#include "platform/db/query.h"

std::unique_ptr<TAssessmentModule> ModuleAssessment(TDocDataModule& module, bool guide1991)
{
    auto makeQuery = [&module](const QString& name) {
        auto q = std::make_unique<Query>(module.Database());
        q->setName(name);
        q->setEnableBCD(false);
        module.HookQuery(*q);
        return q;
    };
    return std::make_unique<TAssessmentModule>(makeQuery, guide1991);
}
