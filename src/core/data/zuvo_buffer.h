#pragma once
// Structure-id buffers: numbered lists of structure ids that a client parks on its
// server object for the life of the connection, and the words statements print for
// condition grades and scores.
#include "platform/variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The server's version number as the interface reports it (VersionNumber).
inline constexpr double kZuvoVersionNumber = 3.451;

struct TZuvoBuffer {
    std::vector<int32_t> ids;  // ascending
    int32_t size = 0;          // bytes: 4 per id
};

// The buffers of one server object. A buffer's number is its index; a freed entry
// stays empty until every entry is empty, and then numbering starts again at 0.
class ZuvoBufferList {
public:
    // CreateZuvoBuffer: a buffer of the elements of the one-dimensional array `zuvo`
    // (each converted to an integer), sorted; returns its number, or -1 (nothing made)
    // for an empty or Null argument. Raises EVariantError for an element that does not
    // convert or an argument that is not an array.
    int create(const Variant& zuvo);
    // FreeZuvoBuffer: frees a buffer once; numbers outside the list and empty entries
    // are ignored.
    void free(int number);

    int count() const { return int(entries_.size()); }
    // nullptr for a freed entry or a number outside the list.
    const TZuvoBuffer* at(int number) const;

private:
    std::vector<std::unique_ptr<TZuvoBuffer>> entries_;
};

// "неуд." for 1 and 2, "удовл." 3, "хор." 4, "отл." 5; empty outside 1..5.
QString GradeWord(int grade);
// "отл." for 4.5..5.0, "хор." above 3.5 and below 4.5, "удовл." above 2.5 up to 3.5,
// "неуд." up to 2.5; a score above 5.0 keeps "хор.".
QString ScoreWord(double score);
