#pragma once
// The texts of the inspection act, of its report on eliminated defects and of the two
// inspection reports: titles, headers, the lines of a structure and the totals.
#include "platform/text_table.h"

#include <array>

enum class ActText {
    DocName,
    Title,
    Subtitle,
    Commission,  // %1 the chairman, %2 the members
    InspectedIn,
    Period,  // %1 from, %2 until, %3 the party
    ReportTitle,
    ReportSubtitle,
    ReportPeriod,
    NoDefects,
    NoEliminated,
    NoBridges,  // the first report's request holds no bridge: no sheet to make
    BridgeBrigadePhrase,
    TrackBrigadePhrase,
    SpecialOrgPhrase,
    HeadNumber,
    HeadStructure,
    HeadCategory,
    HeadDegree,
    HeadDates,
    HeadScores,
    HeadSignature,
    Across,
    Km,
    Picket,
    Metres,
    Scheme,
    ByScheme,
    FullLength,
    SchemeLength,
    Track,
    Averages,
    Quality,
    OfThem,
    RepairPrefix,
    Code,
    WithoutParameters,
    Main,
    Count
};

QString textOf(ActText name);

// The totals' captions: party 1 the bridge brigade, 2 the track brigade, 3 specialised
// organisations.
QString BrigadeTotalsCaption(int party);
// "первой категории" ... for categories 1 to 3.
QString CategoryWord(int category);
// The genitive month names of the long dates of the act's header.
const std::array<QString, 12>& ActMonthNames();
