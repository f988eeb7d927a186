#include "structures/document_assessor.h"

#include "platform/db/query.h"
#include "structures/assessment.h"

StructureAssessorFactory DocumentAssessorFactory(bool guide1991)
{
    return [guide1991](TDocDataModule& module) -> StructureAssessor {
        auto makeQuery = [&module](const QString& name) {
            auto q = std::make_unique<Query>(module.Database());
            q->setName(name);
            q->setEnableBCD(false);
            module.HookQuery(*q);
            return q;
        };
        auto assessment = std::make_shared<TAssessmentModule>(makeQuery, guide1991);
        return [assessment](int32_t zuvoId, const Variant& versionKey, TDateTime date, int method) {
            return assessment->Assess(zuvoId, versionKey, date, method).toArray();
        };
    };
}
