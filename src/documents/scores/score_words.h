#pragma once
// The arithmetic the score statements share, apart from any sheet: the quality word of
// a score, the points of the universal statement, a score as the sheets print it, the
// date a month's scores are taken at, and whether a structure lies on an approach track.
#include "platform/datetime.h"

#include <QString>

// The quality word of a value. On the 0-5 scale (higher is better): up to 2.5 "неуд.",
// up to 3.5 "удовл.", below 4.5 "хорошо", from 4.5 "отлично". On the points scale
// (higher is worse): from 500 "неуд.", from 150 "удовл.", from 40 "хорошо", below 40
// "отлично".
QString BallToText(bool points, double value);

// The points of a safety score: (3 - x) * 350 + 150 below 3, (4 - x) * 110 + 40 below
// 4, (5 - x) * 40 up to 5; a score above 5 is not converted and `unconverted` stands
// instead. Either is rounded to an integer, halves to even.
double ScorePoints(double safety, double unconverted);

// A score as the statements print it: fixed, precision 4, two decimals, with the
// regional decimal separator.
QString FormatScore(double value);

// The date the scores of month `month` of `year` are taken at: the first day of the
// month after (1 January of the next year for December).
TDateTime ScoreDateOfMonth(int year, int month);

// The structure's track specialisation is one of the approach tracks. `approachIds` is
// the list as the statements hold it: each id preceded by a blank and followed by a
// comma (" 16, 48, ").
bool OnApproachTrack(const QString& approachIds, int spcPutId);
