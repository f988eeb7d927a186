#pragma once
// The shared string table of a workbook: SST with its CONTINUE records and the EXTSST
// index into it.
#include "xlsheet/biff8/biff8_record.h"

#include <QHash>
#include <QString>
#include <vector>

class TSSTRecord {
public:
    // The longest text a cell of Excel holds; longer texts are cut there.
    static constexpr int kMaxChars = 32767;

    // Counts one reference; returns the index of the text, appending it when new.
    int Add(const QString& text);
    int Count() const { return int(strings_.size()); }
    int64_t TotalReferences() const { return total_; }
    const QString& String(int i) const { return strings_[size_t(i)]; }

    // Adds the filler strings that round the table up (1 to 8 of them, up to the next
    // multiple of 8 above the current count).
    void Pad();

    // Writes SST and its CONTINUE records and returns the EXTSST record that indexes
    // them; position is the stream offset at which the SST starts.
    struct Bucket {
        int32_t StreamPosition;
        uint16_t RecordOffset;
    };
    void WriteToStream(BinaryWriter& out, std::vector<Bucket>* buckets, int stringsPerBucket) const;
    // Strings per EXTSST bucket: 8, raised just enough that the EXTSST stays within one
    // record when there are more than 8,216 strings.
    int StringsPerBucket() const;
    // About the bytes of the SST, its CONTINUE records and the EXTSST (a little more).
    int64_t StreamSizeEstimate() const;

    static QString FillerText(int number);

private:
    std::vector<QString> strings_;
    QHash<QString, int> index_;
    int64_t total_ = 0;
};

class TEXTSSTRecord : public TSimpleRecord {
public:
    TEXTSSTRecord(int stringsPerBucket, std::vector<TSSTRecord::Bucket> buckets);
    int StringsPerBucket;
    std::vector<TSSTRecord::Bucket> Buckets;

protected:
    void WriteData(BinaryWriter& out) const override;
};
