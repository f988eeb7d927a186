/*
 * Collects the workbook's distinct texts, hands out the index that LABELSST cells store, and
 * writes the texts as an SST record with CONTINUE records where one is full. While writing, it can
 * note where each bucket of strings begins; TEXTSSTRecord then writes those notes. Texts must
 * therefore all be added before the bucket size is chosen and the table written.
 */
#include "xlsheet/biff8/biff8_sst.h"

#include <algorithm>

namespace {

constexpr uint16_t kSSTId = 0x00FC;
constexpr uint16_t kContinueId = 0x003C;
constexpr uint16_t kEXTSSTId = 0x00FF;
constexpr int kMaxBuckets = (kBiff8RecordLimit - 2) / 8;  // 1,027

}  // namespace

// total_ counts repeats too, while an equal text gets its existing index. Cutting comes before the
// lookup, so texts that differ only past kMaxChars share one entry.
int TSSTRecord::Add(const QString& text)
{
    ++total_;
    const QString t = text.size() > kMaxChars ? text.left(kMaxChars) : text;
    auto it = index_.constFind(t);
    if (it != index_.constEnd())
        return it.value();
    const int i = int(strings_.size());
    strings_.push_back(t);
    index_.insert(t, i);
    return i;
}

QString TSSTRecord::FillerText(int number)
{
    return QStringLiteral("Fill%1").arg(number);
}

// A Count() of 13 adds Fill6, Fill7 and Fill8; a multiple of 8 still adds all eight.
void TSSTRecord::Pad()
{
    const int c = Count();
    for (int k = c % 8 + 1; k <= 8; ++k)
        Add(FillerText(k));
}

int TSSTRecord::StringsPerBucket() const
{
    // With 8 strings per bucket the EXTSST overflows its record from 8,216 strings on;
    // larger buckets keep it within the limit (readers take the bucket size from the
    // record).
    int per = 8;
    // 8,216 strings make 1,027 buckets and keep 8; 8,217 would need 1,028, so the size becomes 16.
    while ((Count() + per - 1) / per > kMaxBuckets)
        per += 8;
    return per;
}

int64_t TSSTRecord::StreamSizeEstimate() const
{
    int64_t bytes = 4 + 8;
    for (const QString& s : strings_)
        bytes += 3 + 2 * int64_t(s.size());
    // A CONTINUE header and a split text's flag per record, the EXTSST and the fillers.
    bytes += (bytes / (kBiff8RecordLimit - 8) + 1) * 8;
    return bytes + 4 + 2 + 8 * (int64_t(Count()) / 8 + 2) + 8 * 20;
}

void TSSTRecord::WriteToStream(BinaryWriter& out, std::vector<Bucket>* buckets, int stringsPerBucket) const
{
    // u counts the bytes of the current record's data; a CONTINUE record starts at 1.
    qsizetype recordStart = out.pos();
    qsizetype sizeAt = recordStart + 2;
    int u = 8;
    auto patchSize = [&](int dataBytes) { out.patchU16(sizeAt, static_cast<uint16_t>(dataBytes)); };
    int dataBytes = 8;
    auto startContinue = [&]() {
        patchSize(dataBytes);
        recordStart = out.pos();
        sizeAt = recordStart + 2;
        out.u16(kContinueId);
        out.u16(0);
        u = 1;
        dataBytes = 0;
    };

    out.u16(kSSTId);
    out.u16(0);
    out.i32(static_cast<int32_t>(std::min<int64_t>(total_, INT32_MAX)));
    out.i32(Count());

    for (int i = 0; i < Count(); ++i) {
        const QString& s = strings_[size_t(i)];
        // Five bytes are the string's 3-byte header and one character, so a header is never split
        // or left without text behind it.
        if (kBiff8RecordLimit - u < 5)
            startContinue();
        // Noted after any new record has started, so the offset belongs to the record holding the
        // string; it includes the 4-byte header, making the first one 12.
        if (buckets && i % stringsPerBucket == 0)
            buckets->push_back(Bucket{static_cast<int32_t>(out.pos()), static_cast<uint16_t>(out.pos() - recordStart)});
        const int n = int(s.size());
        int k = std::min(n, (kBiff8RecordLimit - 3 - u) / 2);
        out.u16(static_cast<uint16_t>(n));
        out.u8(n == 0 ? 0 : 1);
        for (int j = 0; j < k; ++j)
            out.u16(s[j].unicode());
        u += 3 + 2 * k;
        dataBytes += 3 + 2 * k;
        int done = k;
        // A string of 5,000 characters at the start puts 4,106 in the SST and 894 in a CONTINUE,
        // which repeats the character flag first.
        while (done < n) {
            startContinue();
            k = std::min(n - done, (kBiff8RecordLimit - 1 - u) / 2);
            out.u8(1);
            for (int j = done; j < done + k; ++j)
                out.u16(s[j].unicode());
            u += 1 + 2 * k;
            dataBytes += 1 + 2 * k;
            done += k;
        }
    }
    patchSize(dataBytes);
}

// The base is initialised before the members, so the size is read before buckets is moved from.
TEXTSSTRecord::TEXTSSTRecord(int stringsPerBucket, std::vector<TSSTRecord::Bucket> buckets)
    : TSimpleRecord(kEXTSSTId, 2 + 8 * int(buckets.size())),
      StringsPerBucket(stringsPerBucket),
      Buckets(std::move(buckets))
{
}

void TEXTSSTRecord::WriteData(BinaryWriter& out) const
{
    out.u16(static_cast<uint16_t>(StringsPerBucket));
    for (const TSSTRecord::Bucket& b : Buckets) {
        out.i32(b.StreamPosition);
        out.u16(b.RecordOffset);
        out.u16(0);
    }
}
