#pragma once
// The division of big bridges into parts. A bridge over 100 m long (its I_GDP.DLINA_P)
// is assessed part by part: its spans (I_PS), piers and abutments (I_OP) and
// approaches (I_PODXOD) are grouped into numbered parts, one IPI0.I_BL row per element
// (C_DET 20 span, 30 pier, 70 approach; N_DET its number; N_CH its part from 1; DLINA
// its length, 0 for piers).
//
// The automatic division is a plain function (DivideBridge), tested apart from the
// database; TBigBridgeDataModule lists the big bridges of a selection, gives the parts
// of one bridge for the client's division editor, stores one element's part and
// divides bridges by length. Each call works on a selection of its own (the caller's
// other selections stay) and on the module's current date: "current" rows are those
// valid at it.
#include "modules/data_module.h"

#include <vector>

// The element kinds of a division row.
constexpr int kBridgeSpan = 20;
constexpr int kBridgePier = 30;
constexpr int kBridgeApproach = 70;

// The length limits of the automatic division, in metres: a part that has reached
// the first takes no more spans, and no part grows to the second.
constexpr double kBridgePartFull = 100.0;
constexpr double kBridgePartLimit = 200.0;

// One element of a bridge as the division sees it.
struct BridgeElement {
    int kind = 0;                // C_DET
    int number = 0;              // N_DET
    double length = 0;           // metres; 0 for piers
    int part = 0;                // N_CH; 0 while it has none
    TDateTime from = 0, to = 0;  // the element row's DATE_ND and DATE_KD
    bool operator==(const BridgeElement&) const = default;
};

// The automatic division of a bridge: the part of each element, in the order given
// (0 for an element that gets none: a pier without a span of its number, an approach
// other than 1 and 2). Approach 1 and pier 0 open part 1; the spans follow by number,
// each joining the current part unless that part already holds 100 m or more, or the
// span would bring it to 200 m or more: then it opens the next part. A span never
// opens a part while the current one is still empty, so that the parts are numbered
// from 1 without a gap. Pier n goes with span n; approach 2 closes the last part.
std::vector<int> DivideBridge(const std::vector<BridgeElement>& elements);

// The text of one element in the part list of the division editor: its part, number
// and kind, each as three digits with leading zeros, then its length (a number with
// "." as the separator) or "0" when it has none. Part 1, span 1 of 12.5 m:
// "00100102012.5"; part 1, pier 0: "0010000300".
QString BridgePartText(const Variant& part, int number, int kind, const Variant& length);

// Whether a bridge is divided: it has elements and every one of them has a part.
bool BridgeIsDivided(const std::vector<BridgeElement>& elements);

class TBigBridgeDataModule : public TDocDataModule {
public:
    // The context's current date is the module's (today when it has none).
    explicit TBigBridgeDataModule(const DocumentContext& context);

    // The big bridges of a structure-id array as a data packet with field properties:
    // I_ZUVO, N_ZUVO, the kind's name, KM, PKT, M, PUT, DLINA_P and H_I_ZUVO of each
    // selected version whose current I_GDP row is over 100 m long.
    Variant GetBigBridgeData(const Variant& selection);
    // The parts of one bridge version: a variant array 1..4 of the packets of its
    // current spans (N_DET, DLINA_P, N_CH), approaches (N_DET, L_PODXOD, N_CH) and piers
    // (N_DET, N_KONST the pier type's name, N_CH), and a variant array from 0 of the
    // part list's texts in sorted order.
    Variant GetBridgeParts(int32_t zuvoId, const Variant& versionKey);
    // Divides the selected big bridges that are not divided yet (a bridge with an
    // element without a part is divided anew from scratch) and returns the packet of
    // GetBigBridgeData. Each bridge's division is written whole or not at all.
    Variant AutoSplit(const Variant& selection);

    // Puts one element of a bridge version into a part: its current division rows get
    // the part (their length stays), or a current row is added (its N one above the
    // structure's largest, valid from the current date on).
    void SetSplitData(int32_t zuvoId, const Variant& versionKey, int kind, int number, int part, double length);
    // Removes the current division rows of a bridge version; the number removed.
    int DeleteDivision(int32_t zuvoId, const Variant& versionKey);

    // The current elements of a bridge version with their current parts.
    std::vector<BridgeElement> Elements(int32_t zuvoId, const Variant& versionKey);

private:
    // Divides one bridge version unless it is divided; true when it wrote a division.
    bool divide(int32_t zuvoId, const Variant& versionKey);
    Variant bigBridgesPacket(const Variant& selection, bool split);
};
