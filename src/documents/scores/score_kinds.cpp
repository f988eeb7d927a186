#include "documents/scores/score_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/scores/ball_current.h"

void RegisterScoreKinds(DocumentModuleClasses& classes)
{
    classes.add<TDocBallModule>("TDocBallModule");
    classes.add<TDocBallShort>("TDocBallShort");
    classes.add<TDocBallCurrent>("TDocBallCurrent");
    classes.add<TDocBallLikeTrack>("TDocBallLikeTrack");
    classes.add<TDocBallCalculate>("TDocBallCalculate");
}
