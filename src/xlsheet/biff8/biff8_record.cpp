#include "xlsheet/biff8/biff8_record.h"

QString biff8Message(XlText pattern, int64_t a, int64_t b)
{
    return textOf(pattern).arg(a).arg(b);
}

void TSimpleRecord::CheckSize() const
{
    if (Size > kBiff8RecordLimit || Size < 0)
        throw EInvalidArgument(biff8Message(XlText::BadRecordSize, Size, Id));
}

void TSimpleRecord::WriteHeader(BinaryWriter& out) const
{
    out.u16(Id);
    out.u16(static_cast<uint16_t>(Size));
}

void TSimpleRecord::WriteToStream(BinaryWriter& out) const
{
    // The size is checked before the header goes out: a record that cannot be written
    // leaves nothing half-written behind.
    CheckSize();
    WriteHeader(out);
    WriteData(out);
}
