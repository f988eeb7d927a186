#pragma once
// Compressed byte arrays: the eight ASCII bytes "BZIP0001" followed by a bzip2 stream
// (block size 9) of the source bytes. Data packets, document results and desktop data
// travel in this form; clients read and write the same layout.
#include "platform/exception.h"

#include <QByteArray>
#include <QtGlobal>

class Variant;

ZUVO_DECLARE_EXCEPTION(ECompressionError, Exception)
ZUVO_DECLARE_EXCEPTION(EDecompressionError, Exception)

// The signature of the BZIP method.
inline constexpr char kBzipSignature[] = "BZIP0001";
inline constexpr int kBzipSignatureSize = 8;

// Decompressed data larger than this is refused: compressed input comes from clients
// and from the database, and a few kilobytes of bzip2 can expand to gigabytes.
// The process-wide default (512 MB unless the server's settings say otherwise).
inline constexpr qint64 kDefaultMaxDecompressedSize = qint64(512) * 1024 * 1024;
qint64 defaultMaxDecompressedSize();
void setDefaultMaxDecompressedSize(qint64 bytes);
// Passed as maxSize: use defaultMaxDecompressedSize().
inline constexpr qint64 kUseDefaultLimit = -1;

// One budget for the whole process: the bytes that all decompressions in progress
// hold together, whatever their own limits. A decompression whose output would take
// the total past it is refused, so that a few sessions sending small bombs at once
// cannot make the server take several times its limit. 0 restores the built-in one.
inline constexpr qint64 kDefaultDecompressionBudget = qint64(512) * 1024 * 1024;
qint64 decompressionBudget();
void setDecompressionBudget(qint64 bytes);
// Bytes held by decompressions in progress now.
qint64 decompressionInFlight();

// Threads one large compression may use (Limits/PackThreads). Input of at least two
// pieces (kPackPieceSize bytes, or kPackSmallPieceSize below two of those) is packed
// piece by piece on up to that many threads (never more than the cores the process may
// run on) and the pieces' blocks joined into one standard bzip2 stream; 1 keeps every
// compression on the caller's thread. 0 restores the built-in value.
inline constexpr int kDefaultPackThreads = 8;
// At most 1.25 times this after bzip2's first run-length stage: one 900 kB block.
inline constexpr qint64 kPackPieceSize = 700 * 1024;
// A value of less than two pieces but at least two of these (256 KiB to 1.4 MB: the
// record set of a document of a few thousand rows) is packed in pieces of this size.
inline constexpr qint64 kPackSmallPieceSize = 128 * 1024;
int packThreads();
void setPackThreads(int threads);

// "BZIP0001" + the bzip2 stream of Raw (also for an empty Raw): one stream of block
// size 9 whatever the number of threads.
QByteArray bzipPack(const QByteArray& raw);
// The bytes of a compressed array. A signature other than "BZIP0001" (or fewer than
// eight bytes) gives an empty result, as no method decompresses it. A damaged or cut
// stream, output beyond maxSize, or output the process budget has no room for raises
// EDecompressionError.
QByteArray bzipUnpack(const QByteArray& packed, qint64 maxSize = kUseDefaultLimit);

// (high - low + 1) of dimension 1, times ElementSize. Raises EVariantError when V is not
// an array.
qint64 VarArrayByteSize(const Variant& v, int elementSize);
// Dest := the compressed byte array of Source's first VarArrayByteSize bytes, with
// Source's lower bound. VarType is not used (callers pass varByte and 1). Source must
// be a byte array and ElementSize 1, else EVariantError.
void CompressVarArray(const Variant& source, int varType, int elementSize, Variant& dest);
// Dest := an array of VarType with (decompressed size div ElementSize) elements holding
// the decompressed bytes, with Source's lower bound. Only byte arrays (VarType varByte,
// ElementSize 1) are made; other types raise EVariantError. Errors as bzipUnpack.
void DecompressVarArray(const Variant& source, int varType, int elementSize, Variant& dest,
                        qint64 maxSize = kUseDefaultLimit);
