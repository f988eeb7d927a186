#pragma once
// A walk over the stored sheet form "XLData" before it is read into a sheet. The stored
// form comes from clients, files and the database, so it is not trusted: the walk checks
// every length, count and index against the bytes that are there, and adds up what the
// sparse lists will allocate for it (a block far out in a list costs its whole block
// table, a merged area an entry per row it covers). A stream that does not hold together,
// or that would make the reader allocate far more than its own size, raises EXLReadError
// before anything is built.
#include <QByteArray>
#include <cstdint>

struct XLDataCounts {
    int colCount;
    int rowCount;
    int titleCols;
    int titleRows;
};

// Walks the bytes after the magic. Counts are the sheet's counts before reading (the
// size lists read from the stream replace them, as the reader does). Returns the number
// of bytes the stored form takes.
int64_t XLCheckStoredSheet(const QByteArray& data, XLDataCounts counts);

// The allocation budget of one stored sheet: the reader may use this much memory
// beyond a small multiple of the stream's size.
inline constexpr int64_t kXLDataMemoryBudget = int64_t(256) << 20;
