#include "documents/scores/score_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/scores/ball_current.h"

namespace {

template <typename Module> void add(DocumentModuleClasses& classes, const char* className)
{
    classes.add(QString::fromLatin1(className),
                [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                    return std::make_unique<Module>(context);
                });
}

}  // namespace

void RegisterScoreKinds(DocumentModuleClasses& classes)
{
    add<TDocBallModule>(classes, "TDocBallModule");
    add<TDocBallShort>(classes, "TDocBallShort");
    add<TDocBallCurrent>(classes, "TDocBallCurrent");
    add<TDocBallLikeTrack>(classes, "TDocBallLikeTrack");
    add<TDocBallCalculate>(classes, "TDocBallCalculate");
}
