/*
 * Registers the five score statement kinds as one family. Each entry is a chain of settings that
 * ends in the maker of its document class, so a new kind is one more entry here. The table is
 * built on the call and handed to the registry whole.
 */
#include "documents/scores/score_kinds.h"

#include "documents/common/document_kind.h"
#include "documents/scores/ball_current.h"

void RegisterScoreKinds(DocumentKindRegistry& kinds)
{
    using K = DocumentKind;
    // Event 1032 stands on two entries, so an event code alone does not tell the kinds apart. The
    // last entry has neither a place nor an event code.
    const std::vector<DocumentKind> scores = {
        K("TDocBallModule")
            .named(NameEquals(16, "Ведомость балльных оценок"))
            .placed(15, "Ведомость балльных оценок")
            .event(1013)
            .costing(325)
            .madeBy(MakerOf<TDocBallModule>()),
        K("TDocBallShort")
            .named(NameEquals(17, "Ведомость оценок краткая"))
            .placed(16, "Ведомость оценок краткая")
            .event(1031)
            .madeBy(MakerOf<TDocBallShort>()),
        K("TDocBallCurrent")
            .named(NameEquals(18, "Ведомость оценок текущих"))
            .placed(17, "Ведомость оценок текущих")
            .event(1032)
            .madeBy(MakerOf<TDocBallCurrent>()),
        // The calculation carries the event code of the kind it derives from; it keeps
        // the scores in IPI0.I_ZUVO_BAL for everyone, so it writes the register.
        K("TDocBallCalculate")
            .named(NameEquals(22, "Подсчет балльности"))
            .placed(21, "Подсчет балльности")
            .event(1032)
            .writing()
            .madeBy(MakerOf<TDocBallCalculate>()),
        K("TDocBallLikeTrack")
            .named(NameEquals(24, "Ведомость универсальных балловых оценок"))
            .madeBy(MakerOf<TDocBallLikeTrack>()),
    };
    kinds.addFamily(QStringLiteral("scores"), scores);
}
