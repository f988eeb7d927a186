#pragma once
// Compressed byte arrays: the eight ASCII bytes "BZIP0001" followed by a bzip2 stream
// (block size 9) of the source bytes. Data packets, document results and desktop data
// travel in this form; clients read and write the same layout.
#include "platform/exception.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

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
// Bytes in parts: a value's own bytes with larger arrays standing in it at given places,
// never copied in unless the whole is asked for (a record set holding a stored sheet of
// 13 MB is packed from the sheet's own bytes, not from a copy of them).
class TSplicedBytes {
public:
    // An array standing at `at` of the whole.
    struct Insert {
        qsizetype at = 0;
        QByteArray bytes;
    };
    // `own`: the bytes around the inserts, in order; the inserts by their places, each
    // at or after the end of the one before (a place past the end of what the own bytes
    // and the inserts before make raises std::invalid_argument).
    TSplicedBytes(QByteArray own, std::vector<Insert> inserts);

    qsizetype size() const { return own_.size() + inserted_; }
    const std::vector<Insert>& Inserts() const { return inserts_; }
    // The whole as one array.
    QByteArray Joined() const;
    // The bytes [at, at + size) of the whole: a pointer into the part that holds them
    // all, or, when they cross parts, into `scratch` with the bytes copied there.
    const char* Range(qsizetype at, qsizetype size, QByteArray& scratch) const;

private:
    QByteArray own_;
    std::vector<Insert> inserts_;
    qsizetype inserted_ = 0;  // bytes of the inserts together
};

// The pieces a document's record set is packed ahead in (TPackAhead's own): a quarter
// of kPackPieceSize, so that the pieces handed over last, as a sheet is stored, are
// packed in a quarter of the time once it is. The register of 10,000 structures: the
// wait after storing 17-33 ms with pieces of 350 KB, 3-13 ms with these; bzip2's time
// 8% less (its sort does less on a smaller block); the stream 13% larger than with
// pieces of 350 KB (439 KB against 388 KB of 13 MB).
inline constexpr qint64 kPackAheadPieceSize = kPackPieceSize / 4;
// Packing ahead: a large value (a sheet's stored form) is packed piece by piece on the
// pack threads while it is being written, so that packing the record set that holds it
// has only the rest to do. The writer hands over each piece of the value once it is
// final (Add; the last one short) and the value's bytes when they are (Finish); Pack
// then packs the record set, taking the pieces packed ahead for the values it holds (a
// record's value may hold several, each from its own place: a stored sheet's layers
// whose rows were handed over while the sheet was filled, between the parts its writer
// handed over itself). The stream is a standard one of block size 9, the same whatever
// the number of threads (two or more) and whichever pieces were packed ahead: the blocks
// follow the values' places and sizes alone. A piece whose bytes are not those of the
// record set (the value changed after it was handed over) is packed again; a record set
// holding none of the values packs as bzipPack packs it, as does everything with a
// single pack thread.
class TPackAhead {
public:
    // Pieces of `pieceSize` bytes (at most kPackPieceSize: one bzip2 block).
    explicit TPackAhead(qint64 pieceSize = kPackAheadPieceSize);
    ~TPackAhead();
    TPackAhead(const TPackAhead&) = delete;
    TPackAhead& operator=(const TPackAhead&) = delete;

    // The packer of the values this thread writes, or null.
    static TPackAhead* Current();
    // Makes a packer the thread's current one for its lifetime.
    class Scope {
    public:
        explicit Scope(TPackAhead* ahead);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TPackAhead* previous_;
    };

    qint64 PieceSize() const { return pieceSize_; }
    // A number no other packer of the process has had.
    quint64 Serial() const { return serial_; }
    // Whether pieces are packed while the values are written (more than one thread).
    bool Ahead() const { return threads_ > 1; }
    // A value about to be written: its number for Add and Finish.
    int Begin();
    // Piece `index` of the value: its bytes from start + index * PieceSize() (start as
    // Finish gives it), now final; PieceSize() bytes, fewer for the value's last piece.
    // The bytes are copied.
    void Add(int value, qint64 index, const char* bytes, qint64 size);
    // The bytes of piece `index` of the value as they were handed over, or null when
    // none was; valid while the packer lives.
    const QByteArray* HandedPiece(int value, qint64 index) const;
    // The value's final bytes; its pieces are the whole ones of [start, end) and the
    // rest up to the end (packed as a piece of its own whether handed over or not).
    void Finish(int value, const QByteArray& bytes, qint64 start, qint64 end);
    // The packed form of `raw` ("BZIP0001" and the stream), whose inserts are the values
    // as their records hold them.
    QByteArray Pack(const TSplicedBytes& raw);
    // Pieces packed ahead that the last Pack took as they were.
    int PiecesTaken() const { return taken_; }
    // Pieces handed over so far.
    int PiecesHanded() const { return handed_.load(std::memory_order_relaxed); }
    // Pieces given to the pack threads so far: those of values of two whole pieces or
    // more, packed once one after the first is handed over, and those Pack took that
    // still waited. A value of fewer pieces is packed with the record set, its pieces
    // never apart.
    int PiecesPacked() const { return packed_.load(std::memory_order_relaxed); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    qint64 pieceSize_;
    int threads_;
    quint64 serial_;
    int taken_ = 0;
    std::atomic<int> handed_{0};
    std::atomic<int> packed_{0};
};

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
