/*
 * Packs named streams into a compound file of 512-byte sectors. The private head method does the
 * planning: it counts sectors, assigns their numbers, and produces the header, allocation tables,
 * directory and mini stream, while the large streams must follow in the order they were numbered.
 * build appends copies of those streams, whereas wrapStream shifts a single large stream within
 * its own buffer and puts the tables in front. Streams under 4096 bytes are stored inside the mini
 * stream, so head needs their contents; for larger ones it needs just the size.
 */
#include "xlsheet/biff8/compound_file.h"

#include "platform/binary_io.h"
#include "xlsheet/xltexts.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniSectorSize = 64;
// A stream of 4095 bytes goes to the mini stream; one of 4096 gets sectors of its own.
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kEntriesPerFatSector = kSectorSize / 4;  // 128
// The header alone can list 109 FAT sectors, which describe 109 * 128 = 13952 sectors; a larger
// file needs DIFAT sectors.
constexpr uint32_t kHeaderDifatSlots = 109;
constexpr uint32_t kEntriesPerDifatSector = kEntriesPerFatSector - 1;  // the last slot links on
constexpr uint32_t kDirEntrySize = 128;

constexpr uint32_t DIFSECT = 0xFFFFFFFC;
constexpr uint32_t FATSECT = 0xFFFFFFFD;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr uint32_t FREESECT = 0xFFFFFFFF;
// Has the same value as FREESECT, but marks a missing link in the directory tree, not an unused
// sector.
constexpr uint32_t NOSTREAM = 0xFFFFFFFF;

uint32_t sectorsFor(qsizetype bytes, uint32_t sectorSize)
{
    // Rounds up: 0 bytes take 0 sectors, 512 take 1 and 513 take 2.
    return static_cast<uint32_t>((bytes + sectorSize - 1) / sectorSize);
}

// The format's order of names in a storage: shorter names first, then by upper case.
bool nameLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

// The defaults describe an unused entry, which fills up the last directory sector.
struct DirEntry {
    QString name;
    uint8_t type = 0;   // 5 root storage, 2 stream
    uint8_t color = 1;  // 0 red, 1 black
    uint32_t left = NOSTREAM, right = NOSTREAM, child = NOSTREAM;
    uint32_t start = ENDOFCHAIN;
    uint32_t size = 0;
};

void writeDirEntry(BinaryWriter& out, const DirEntry& e)
{
    const qsizetype at = out.pos();
    // An unused entry has zeros in place of the name, its length, the type and the colour, 68
    // bytes together.
    if (e.type == 0) {
        out.bytes(QByteArray(64 + 2 + 2, '\0'));
    } else {
        for (QChar c : e.name)
            out.u16(c.unicode());
        // The name field is 64 bytes, and its length counts the terminating zero in bytes:
        // "Workbook" is followed by 48 zero bytes and has the length 18.
        out.bytes(QByteArray(64 - e.name.size() * 2, '\0'));
        out.u16(static_cast<uint16_t>((e.name.size() + 1) * 2));
        out.u8(e.type);
        out.u8(e.color);
    }
    out.u32(e.left);
    out.u32(e.right);
    out.u32(e.child);
    out.bytes(QByteArray(16 + 4 + 8 + 8, '\0'));  // class id, state bits, times
    // An empty stream keeps ENDOFCHAIN as its start, while an unused entry must show 0.
    out.u32(e.type == 0 ? 0 : e.start);
    out.u32(e.size);
    out.u32(0);  // high part of the size, always 0 in version 3
    Q_ASSERT(out.pos() - at == kDirEntrySize);
}

}  // namespace

void CompoundFileWriter::checkStream(const QString& name, qsizetype size) const
{
    // 31 characters and the terminator fill the 64-byte name field of a directory entry.
    if (name.isEmpty() || name.size() > 31)
        throw EOleError(textOf(XlText::BadStreamName).arg(name));
    // Names differing only in case count as equal because the directory order compares upper case;
    // two such entries would have no order in the tree.
    for (const Stream& s : streams_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            throw EOleError(textOf(XlText::StreamExists).arg(name));
    // Version 3 keeps 32-bit sizes; the sector numbers must stay below the markers.
    if (size > qsizetype(0x7FFFFFFF) - qsizetype(kSectorSize))
        throw EOleError(textOf(XlText::StreamTooLarge).arg(name));
}

void CompoundFileWriter::addStream(const QString& name, const QByteArray& data)
{
    checkStream(name, data.size());
    streams_.push_back(Stream{name, data, data.size()});
}

QByteArray CompoundFileWriter::build() const
{
    qsizetype capacity = 0;
    QByteArray file = head(capacity);
    BinaryWriter out(file);
    for (const Stream& s : streams_) {
        // Short streams are already in the mini stream that head wrote. The others follow in list
        // order, the order in which head gave them sector numbers.
        if (s.size < qsizetype(kMiniStreamCutoff))
            continue;
        out.bytes(s.data);
        // Fills the last sector with zeros: 5000 bytes take 10 sectors, so 120 bytes are added.
        out.bytes(QByteArray(qsizetype(sectorsFor(s.size, kSectorSize)) * kSectorSize - s.size, '\0'));
    }
    Q_ASSERT(file.size() == capacity);
    return file;
}

void CompoundFileWriter::wrapStream(const QString& streamName, QByteArray& data)
{
    // A short stream has to go into the mini stream with its own table, so shifting it behind the
    // tables would not do; the file is built anew.
    if (data.size() < qsizetype(kMiniStreamCutoff)) {
        data = buildCompoundFile(streamName, data);
        return;
    }
    CompoundFileWriter w;
    w.checkStream(streamName, data.size());
    // The entry carries the real size with empty data. That is enough here, since head reads
    // contents only for short streams, and it avoids a second copy.
    w.streams_.push_back(Stream{streamName, QByteArray(), data.size()});
    qsizetype capacity = 0;
    const QByteArray tables = w.head(capacity);
    const qsizetype size = data.size();
    // Grows within the capacity the caller reserved; the stream moves up behind the
    // tables and the padding is zeroed.
    data.resize(capacity);
    char* p = data.data();
    // The old and new places can overlap, hence memmove. It must run before the tables are copied
    // in, as they overwrite the start of the buffer.
    std::memmove(p + tables.size(), p, size_t(size));
    std::memcpy(p, tables.constData(), size_t(tables.size()));
    std::memset(p + tables.size() + size, 0, size_t(capacity - tables.size() - size));
}

qsizetype CompoundFileWriter::overhead(qsizetype streamSize)
{
    // Header, directory, padding, and a FAT (and DIFAT) sector per 127 sectors.
    const qsizetype sectors = streamSize / kSectorSize + 8;
    // For a stream of 1048576 bytes this is (2056 / 127 + 8) * 512 * 2 = 24576 bytes. It serves as
    // a reserve, so the exact size still comes from head.
    return (sectors / (kEntriesPerFatSector - 1) + 8) * qsizetype(kSectorSize) * 2;
}

// Sectors are numbered in the order FAT, DIFAT, directory, mini FAT, mini stream, large streams.
// The numbering and the writing further down must keep to the same order, or the chains would lead
// to the wrong sectors.
QByteArray CompoundFileWriter::head(qsizetype& capacity) const
{
    const uint32_t entryCount = static_cast<uint32_t>(streams_.size()) + 1;
    const uint32_t dirSectors = sectorsFor(qsizetype(entryCount) * kDirEntrySize, kSectorSize);

    // Mini stream: the short streams one after another, each from a 64-byte boundary.
    std::vector<uint32_t> miniStart(streams_.size(), ENDOFCHAIN);
    std::vector<uint32_t> miniFat;
    QByteArray miniStream;
    for (size_t i = 0; i < streams_.size(); ++i) {
        const QByteArray& d = streams_[i].data;
        // An empty stream takes no mini sector and keeps ENDOFCHAIN as its start.
        if (streams_[i].size >= qsizetype(kMiniStreamCutoff) || d.isEmpty())
            continue;
        const uint32_t n = sectorsFor(d.size(), kMiniSectorSize);
        const uint32_t first = static_cast<uint32_t>(miniFat.size());
        miniStart[i] = first;
        // Links the stream's mini sectors: 150 bytes take 3, and if the first is number 2 the
        // entries are 3, 4 and ENDOFCHAIN. The data is then padded with 42 zero bytes to 192.
        for (uint32_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? first + k + 1 : ENDOFCHAIN);
        miniStream.append(d);
        miniStream.append(QByteArray(qsizetype(n) * kMiniSectorSize - d.size(), '\0'));
    }
    const uint32_t miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4, kSectorSize);
    const uint32_t miniStreamSectors = sectorsFor(miniStream.size(), kSectorSize);

    uint32_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors;
    for (const Stream& s : streams_)
        if (s.size >= qsizetype(kMiniStreamCutoff))
            dataSectors += sectorsFor(s.size, kSectorSize);

    // The allocation table covers every sector, its own and those of the DIFAT included.
    uint32_t fatSectors = 1, difatSectors = 0;
    // A FAT sector added also needs an entry itself, so the count is raised until the table covers
    // the total. 127 data sectors fit with one FAT sector; 128 need two.
    for (;;) {
        // Rounds up the FAT sectors beyond the header's 109: 109 need no DIFAT sector, 110 to 236
        // need one and 237 need two.
        difatSectors = fatSectors <= kHeaderDifatSlots
                           ? 0
                           : (fatSectors - kHeaderDifatSlots + kEntriesPerDifatSector - 1) / kEntriesPerDifatSector;
        const uint64_t total = uint64_t(dataSectors) + fatSectors + difatSectors;
        if (uint64_t(fatSectors) * kEntriesPerFatSector >= total)
            break;
        ++fatSectors;
    }
    const uint32_t totalSectors = dataSectors + fatSectors + difatSectors;
    std::vector<uint32_t> fat(size_t(fatSectors) * kEntriesPerFatSector, FREESECT);

    // The next free sector number. Sector 0 is the one right after the header.
    uint32_t next = 0;
    const uint32_t firstFat = next;
    for (uint32_t k = 0; k < fatSectors; ++k)
        fat[next++] = FATSECT;
    const uint32_t firstDifat = difatSectors ? next : ENDOFCHAIN;
    for (uint32_t k = 0; k < difatSectors; ++k)
        fat[next++] = DIFSECT;
    // Takes count sectors in a row and links them: from 3 with a count of 3 the entries are 4, 5
    // and ENDOFCHAIN, and 3 is returned. A count of zero takes nothing.
    auto chain = [&](uint32_t count) {
        if (count == 0)
            return ENDOFCHAIN;
        const uint32_t first = next;
        for (uint32_t k = 0; k < count; ++k, ++next)
            fat[next] = k + 1 < count ? next + 1 : ENDOFCHAIN;
        return first;
    };
    const uint32_t firstDir = chain(dirSectors);
    const uint32_t firstMiniFat = chain(miniFatSectors);
    const uint32_t firstMiniStream = chain(miniStreamSectors);
    std::vector<uint32_t> bigStart(streams_.size(), ENDOFCHAIN);
    for (size_t i = 0; i < streams_.size(); ++i)
        if (streams_[i].size >= qsizetype(kMiniStreamCutoff))
            bigStart[i] = chain(sectorsFor(streams_[i].size, kSectorSize));
    Q_ASSERT(next == totalSectors);

    // Directory: the root storage, then the streams as one balanced tree by name order.
    std::vector<DirEntry> dir(size_t(dirSectors) * (kSectorSize / kDirEntrySize));
    dir[0].name = QStringLiteral("Root Entry");
    dir[0].type = 5;
    // The root entry's start and size describe the mini stream, through which the short streams
    // are reached.
    dir[0].start = miniStream.isEmpty() ? ENDOFCHAIN : firstMiniStream;
    dir[0].size = static_cast<uint32_t>(miniStream.size());
    for (size_t i = 0; i < streams_.size(); ++i) {
        DirEntry& e = dir[i + 1];
        e.name = streams_[i].name;
        e.type = 2;
        e.size = static_cast<uint32_t>(streams_[i].size);
        // The start is a sector number for a large stream but a mini sector number for a short
        // one; the size tells a reader which applies.
        e.start = streams_[i].size >= qsizetype(kMiniStreamCutoff) ? bigStart[i] : miniStart[i];
    }
    std::vector<uint32_t> order(streams_.size());
    // Entry 0 is the root, so stream i has the entry number i + 1.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i + 1);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return nameLess(dir[a].name, dir[b].name); });
    // Midpoint splits keep every leaf within one level of the deepest, so colouring the
    // nodes of an incomplete deepest level red gives a valid red-black tree.
    int maxDepth = -1;
    std::function<uint32_t(int, int, int)> build = [&](int lo, int hi, int depth) -> uint32_t {
        if (lo > hi)
            return NOSTREAM;
        // The middle rounds up: of two names the second becomes the parent and the first its left
        // child; of three the middle one is on top.
        const int mid = (lo + hi + 1) / 2;
        const uint32_t id = order[mid];
        maxDepth = std::max(maxDepth, depth);
        dir[id].left = build(lo, mid - 1, depth + 1);
        dir[id].right = build(mid + 1, hi, depth + 1);
        return id;
    };
    dir[0].child = build(0, int(order.size()) - 1, 0);
    const size_t n = order.size();
    // True for 1, 3, 7 and so on, where the deepest level is full. All nodes can then stay black,
    // since the paths hold equally many.
    const bool perfect = n > 0 && ((n + 1) & n) == 0;
    if (n > 0 && !perfect) {
        std::function<void(uint32_t, int)> paint = [&](uint32_t id, int depth) {
            if (id == NOSTREAM)
                return;
            // Only the incomplete deepest level turns red, so the count of black nodes stays the
            // same on every path. maxDepth must be final by now, which is why painting is a second
            // pass.
            dir[id].color = depth == maxDepth ? 0 : 1;
            paint(dir[id].left, depth + 1);
            paint(dir[id].right, depth + 1);
        };
        paint(dir[0].child, 0);
    }

    // The extra sector is the header, which has no number in the table. The capacity includes the
    // large streams, although this method does not write them.
    capacity = qsizetype(totalSectors + 1) * kSectorSize;
    QByteArray file;
    file.reserve(capacity);
    BinaryWriter out(file);
    // Header.
    out.bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.bytes(QByteArray(16, '\0'));
    out.u16(0x003E);  // minor version
    out.u16(0x0003);  // major version 3
    out.u16(0xFFFE);  // byte order mark
    out.u16(9);       // sector shift: 512
    out.u16(6);       // mini sector shift: 64
    out.bytes(QByteArray(6, '\0'));
    out.u32(0);  // directory sectors (always 0 in version 3)
    out.u32(fatSectors);
    out.u32(firstDir);
    out.u32(0);  // transaction signature
    out.u32(kMiniStreamCutoff);
    out.u32(firstMiniFat);
    out.u32(miniFatSectors);
    out.u32(firstDifat);
    out.u32(difatSectors);
    // The FAT sectors are consecutive, so slot k holds firstFat + k; slots left over are marked
    // free.
    for (uint32_t k = 0; k < kHeaderDifatSlots; ++k)
        out.u32(k < fatSectors ? firstFat + k : FREESECT);
    Q_ASSERT(file.size() == qsizetype(kSectorSize));

    // Allocation table.
    for (uint32_t v : fat)
        out.u32(v);
    // DIFAT sectors: the FAT sector numbers beyond the header's 109, chained.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        for (uint32_t k = 0; k < kEntriesPerDifatSector; ++k) {
            // The first DIFAT sector starts with FAT sector 109 and the second with 236, as one
            // holds 127 numbers.
            const uint32_t fatIndex = kHeaderDifatSlots + d * kEntriesPerDifatSector + k;
            out.u32(fatIndex < fatSectors ? firstFat + fatIndex : FREESECT);
        }
        out.u32(d + 1 < difatSectors ? firstDifat + d + 1 : ENDOFCHAIN);
    }
    for (const DirEntry& e : dir)
        writeDirEntry(out, e);
    for (uint32_t v : miniFat)
        out.u32(v);
    // Fills the last mini FAT sector with free marks. The main table needs no such step because it
    // was created in whole sectors.
    for (qsizetype k = qsizetype(miniFat.size()); k < qsizetype(miniFatSectors) * kEntriesPerFatSector; ++k)
        out.u32(FREESECT);
    out.bytes(miniStream);
    out.bytes(QByteArray(qsizetype(miniStreamSectors) * kSectorSize - miniStream.size(), '\0'));
    return file;
}

void CompoundFileWriter::saveToFile(const QString& fileName) const
{
    saveBytes(fileName, build());
}

void CompoundFileWriter::saveBytes(const QString& fileName, const QByteArray& bytes)
{
    // A file that cannot be deleted gets its own message, apart from a failure to write the new
    // one.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw EOleError(textOf(XlText::FileNotDeleted).arg(fileName));
    QSaveFile f(fileName);
    // The order of the tests matters: commit runs only after the full length was written. Without
    // it QSaveFile discards its temporary file, so no partial file appears under the name.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EOleError(textOf(XlText::FileNotCreated).arg(fileName, f.errorString()));
}

QByteArray buildCompoundFile(const QString& streamName, const QByteArray& data)
{
    CompoundFileWriter w;
    w.addStream(streamName, data);
    return w.build();
}
