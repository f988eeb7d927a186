#pragma once
// The base of the Excel 97 (BIFF8) records the workbook writer builds: an identifier, a
// data size and the record's data, written little-endian after the 4-byte header.
#include "platform/binary_io.h"
#include "platform/exception.h"
#include "xlsheet/xltexts.h"

#include <cstdint>

ZUVO_DECLARE_EXCEPTION(EInvalidArgument, Exception)
ZUVO_DECLARE_EXCEPTION(EInvalidOperation, Exception)

// The largest data part of one BIFF8 record.
inline constexpr int kBiff8RecordLimit = 8224;

class TSimpleRecord {
public:
    TSimpleRecord(uint16_t id, int size) : Id(id), Size(size) { }
    virtual ~TSimpleRecord() = default;
    TSimpleRecord(const TSimpleRecord&) = delete;
    TSimpleRecord& operator=(const TSimpleRecord&) = delete;

    // Header and data. A record of more than 8,224 data bytes raises EInvalidArgument
    // "Неверный размер данных - %d в записи id=%d" before anything is written.
    virtual void WriteToStream(BinaryWriter& out) const;
    // Bytes this record takes in the stream (header included).
    virtual int64_t StreamSize() const { return int64_t(Size) + 4; }

    uint16_t Id;
    int Size;  // data bytes after the header (kept wide so that it cannot wrap)
    int32_t Position = 0;

protected:
    void CheckSize() const;
    void WriteHeader(BinaryWriter& out) const;
    virtual void WriteData(BinaryWriter&) const { }
};

QString biff8Message(XlText pattern, int64_t a, int64_t b);
