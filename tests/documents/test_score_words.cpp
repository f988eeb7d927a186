// The arithmetic of the score statements: the quality words on both scales at their
// limits, the points of the universal statement, the printed form of a score, the date
// a month's scores are taken at and the approach-track test.
#include "documents/scores/ball_module.h"
#include "documents/scores/score_words.h"
#include "support/qt_print.h"

#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace {

TEST(ScoreWords, EachScaleAtItsLimits)
{
    const struct {
        bool points;
        double value;
        const char* word;
    } cases[] = {
        {false, 0.0, "неуд."},   {false, 2.5, "неуд."},   {false, 2.51, "удовл."}, {false, 3.5, "удовл."},
        {false, 3.51, "хорошо"}, {false, 4.49, "хорошо"}, {false, 4.5, "отлично"}, {false, 5.0, "отлично"},
        {true, 1200, "неуд."},   {true, 500, "неуд."},    {true, 499, "удовл."},   {true, 150, "удовл."},
        {true, 149.9, "хорошо"}, {true, 40, "хорошо"},    {true, 39, "отлично"},   {true, 0, "отлично"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BallToText(c.points, c.value), QString::fromUtf8(c.word)) << c.points << " " << c.value;
}

TEST(ScoreWords, PointsOfTheSafetyScores)
{
    const struct {
        double safety, unconverted, points;
    } cases[] = {
        {2.0, 4.0, 500},  {3.0, 4.0, 150}, {3.5, 4.0, 95},
        {4.0, 4.0, 40},   {5.0, 4.0, 0},   {4.99, 4.0, 0},  // 0.4 rounds to 0
        {4.9375, 4.0, 2},                                   // 2.5 rounds to even
        {4.8125, 4.0, 8},                                   // 7.5 rounds to even
        {0.0, 4.0, 1200},                                   // the scale goes on below 3
        {5.2, 4.6, 5},                                      // above 5 nothing is converted: the score stays, rounded
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ScorePoints(c.safety, c.unconverted), c.points) << c.safety;
}

TEST(ScoreWords, FlaggedSetsAreBadWhateverTheirAverage)
{
    EXPECT_EQ(QualityWords(false, false, 5.0, false, 4.0), QStringLiteral("отлично/хорошо"));
    EXPECT_EQ(QualityWords(false, true, 5.0, false, 5.0), QStringLiteral("неуд./отлично"));
    EXPECT_EQ(QualityWords(true, false, 5.0, true, 0.0), QStringLiteral("отлично/неуд."));
    EXPECT_EQ(QualityWords(true, false, 40.0, false, 160.0), QStringLiteral("хорошо/удовл."));
}

TEST(ScoreWords, PrintedScoresAndDates)
{
    EXPECT_EQ(FormatScore(4.567), QStringLiteral("4,57"));
    EXPECT_EQ(FormatScore(5.0), QStringLiteral("5,00"));
    EXPECT_EQ(FormatScore(159.875), QStringLiteral("159,90"));  // four significant digits
    EXPECT_EQ(ScoreDateOfMonth(2024, 1), EncodeDate(2024, 2, 1));
    EXPECT_EQ(ScoreDateOfMonth(2024, 12), EncodeDate(2025, 1, 1));
    EXPECT_TRUE(OnApproachTrack(QStringLiteral(" 16, 48, "), 16));
    EXPECT_TRUE(OnApproachTrack(QStringLiteral(" 16, 48, "), 48));
    EXPECT_FALSE(OnApproachTrack(QStringLiteral(" 16, 48, "), 6));
    EXPECT_FALSE(OnApproachTrack(QStringLiteral(" 16, 48, "), 1));
    EXPECT_FALSE(OnApproachTrack(QStringLiteral(""), 16));
}

}  // namespace
