/*
 * Plain calculations without state, which the statements can combine: ScorePoints turns a safety
 * score into points, and BallToText gives the word for a value on either scale.
 */
#include "documents/scores/score_words.h"

#include "documents/scores/score_texts.h"
#include "platform/format.h"

QString BallToText(bool points, double value)
{
    if (points) {
        if (value >= 500)
            return textOf(ScoreText::WordBad);
        if (value >= 150)
            return textOf(ScoreText::WordFair);
        if (value >= 40)
            return textOf(ScoreText::WordGood);
        return textOf(ScoreText::WordExcellent);
    }
    if (value <= 2.5)
        return textOf(ScoreText::WordBad);
    if (value <= 3.5)
        return textOf(ScoreText::WordFair);
    if (value < 4.5)
        return textOf(ScoreText::WordGood);
    return textOf(ScoreText::WordExcellent);
}

double ScorePoints(double safety, double unconverted)
{
    // The pieces meet at their ends: 3 gives 150, 4 gives 40 and 5 gives 0. A safety of 2 gives
    // 500, where BallToText starts its worst word.
    double v = unconverted;
    if (safety < 3)
        v = (3 - safety) * 350 + 150;
    else if (safety < 4)
        v = (4 - safety) * 110 + 40;
    else if (safety <= 5)
        v = (5 - safety) * 40;
    return double(Round(v));
}

QString FormatScore(double value)
{
    return FloatToStrF(value, ffFixed, 4, 2);
}

TDateTime ScoreDateOfMonth(int year, int month)
{
    return month >= 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1);
}

bool OnApproachTrack(const QString& approachIds, int spcPutId)
{
    // The blank and the comma keep whole ids apart: 6 is searched as " 6," and is not found in "
    // 16, 48, ".
    return approachIds.contains(QStringLiteral(" %1,").arg(spcPutId));
}
