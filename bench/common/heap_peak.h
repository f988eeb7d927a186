#pragma once
// The heap a benchmark uses: bytes in use and the highest use since a reset, counted by
// the allocation functions of bench/common/heap_peak.cpp, which take the place of the C
// library's (malloc, calloc, realloc, free and the aligned ones) for the whole process,
// Qt, the C++ runtime and the libraries measured as references included. Only a
// benchmark executable that links heap_peak.cpp has them.
//
//     const zuvo_bench::HeapPeak peak;   // starts at the current use
//     work();
//     peak.bytes();                      // the highest use above the start
#include <cstdint>

namespace zuvo_bench {

// Bytes of live heap blocks (their usable sizes).
int64_t heapInUse();
// The highest heapInUse() since the last reset.
int64_t heapHighWater();
// Restarts the high water mark at the current use.
void resetHeapHighWater();

// The peak of the heap above its use when the object was made.
class HeapPeak {
public:
    HeapPeak() : start_((resetHeapHighWater(), heapInUse())) { }
    int64_t bytes() const { return heapHighWater() - start_; }

private:
    int64_t start_;
};

}  // namespace zuvo_bench
