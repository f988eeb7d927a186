/*
 * Turns the values of workbook records into little-endian data bytes. Where a class supplies only
 * WriteData, TSimpleRecord::WriteToStream checks Size, writes the header and calls it. Size is
 * worked out apart from the writing, so it must equal the bytes WriteData sends, or a reader loses
 * its place in the stream. Cell records and merged ranges write their own headers instead.
 */
#include "xlsheet/biff8/biff8_records.h"

#include "xlsheet/xltexts.h"

#include <algorithm>

void TBOFRecord::WriteData(BinaryWriter& out) const
{
    out.u16(0x0600);  // BIFF8
    out.u16(Type);
    out.u16(6301);        // build
    out.u16(1997);        // year
    out.u32(0x000080C1);  // file history flags
    out.u32(0x00000206);  // lowest BIFF version
}

void TCodePageRecord::WriteData(BinaryWriter& out) const
{
    out.u16(CodePage);
}

void TWindow1Record::WriteData(BinaryWriter& out) const
{
    out.u16(240);
    out.u16(75);
    out.u16(8475);
    out.u16(6660);
    out.u16(0x0038);  // flags
    out.u16(0);       // active sheet
    out.u16(0);       // first visible tab
    out.u16(1);       // selected tabs
    out.u16(600);     // tab bar ratio
}

TFONTRecord::TFONTRecord(const TBIFF8Font* font) : TSimpleRecord(0x0031, 16)
{
    if (!font)
        throw EInvalidOperation(textOf(XlText::FontNotDefined));
    // Held to 1..409 points, then turned into twentieths: 8 gives 160, 0 gives 20 and 500 gives
    // 8180, so the result fits its 16 bits.
    Height = static_cast<uint16_t>(std::clamp(font->Size, 1, 409) * 20);
    Flags = (font->Bold ? 1 : 0) + (font->Italic ? 2 : 0) + (font->Underline ? 4 : 0);
    Weight = font->Bold ? 700 : 400;
    Charset = static_cast<uint8_t>(font->Charset);
    // The name's length is one byte: a longer name is cut to 255 characters.
    Name = font->Name.left(255);
    // Replaces the 16 given to the base, now that the cut name is known: Arial gives 16 + 10 = 26.
    Size = 16 + 2 * int(Name.size());
}

bool TFONTRecord::SameAs(const TFONTRecord& o) const
{
    return Height == o.Height && Flags == o.Flags && ColorIndex == o.ColorIndex && Weight == o.Weight &&
           Escapement == o.Escapement && Charset == o.Charset && Name.compare(o.Name, Qt::CaseInsensitive) == 0;
}

void TFONTRecord::WriteData(BinaryWriter& out) const
{
    out.u16(Height);
    out.u16(Flags);
    out.u16(ColorIndex);
    out.u16(Weight);
    out.u16(Escapement);
    out.u8(UnderlineType);
    out.u8(Family);
    out.u8(Charset);
    out.u8(0);
    out.u8(static_cast<uint8_t>(Name.size()));
    out.u8(1);  // 16-bit characters
    // Each character as its UTF-16 code unit, so that Cyrillic names stay readable.
    for (QChar c : Name)
        out.u16(c.unicode());
}

TFormatRecord::TFormatRecord(uint16_t index, const QString& code)
    : TSimpleRecord(0x041E, 0), Index(index), Code(code.left(255))
{
    // Counted from the cut Code, not from the parameter: 0.00 gives 5 + 8 = 13 bytes.
    Size = 5 + 2 * int(Code.size());
}

void TFormatRecord::WriteData(BinaryWriter& out) const
{
    out.u16(Index);
    out.u16(static_cast<uint16_t>(Code.size()));
    out.u8(1);  // 16-bit characters
    for (QChar c : Code)
        out.u16(c.unicode());
}

TXFRecord::TXFRecord(int fontPosition, bool styleFormat, uint8_t alignFlags, uint8_t borderFlags, uint16_t formatIndex)
    : TSimpleRecord(0x00E0, 20),
      FontIndex(0),
      FormatIndex(formatIndex),
      TypeWord(styleFormat ? 0xFFF5 : 0x0001),
      Alignment(AlignmentByte(alignFlags)),
      BorderStyles(BorderBits(borderFlags))
{
    // Font 4 does not exist in BIFF8: positions from 4 on are written one higher, and the
    // index must still fit its 16 bits.
    const int index = fontPosition >= 4 ? fontPosition + 1 : fontPosition;
    // Position 3 stays 3, 4 becomes 5, and 65534 is the last that fits.
    if (index < 0 || index > 0xFFFF)
        throw EInvalidArgument(biff8Message(XlText::TooManyRecords, fontPosition, 0x0031));
    FontIndex = static_cast<uint16_t>(index);
}

// In each group the first flag tested wins, so left beats right and right beats centre. xlAlignTop
// is not tested: it gives the same 0 as no vertical flag. Centre, wrap and vertical centre (4 + 64
// + 32) give 2 + 8 + 16 = 26.
uint8_t TXFRecord::AlignmentByte(uint8_t f)
{
    uint8_t a = 0;
    if (f & xlAlignLeft)
        a = 1;
    else if (f & xlAlignRight)
        a = 3;
    else if (f & xlAlignCenter)
        a = 2;
    if (f & xlAlignWrap)
        a += 8;
    if (f & xlAlignVCenter)
        a += 16;
    else if (f & xlAlignBottom)
        a += 32;
    return a;
}

// The writer's flags run left, top, bottom, right, but the record's four-bit groups run left,
// right, top, bottom, so each side is moved by itself. Left and bottom (1 + 4) give 0x1001.
uint32_t TXFRecord::BorderBits(uint8_t f)
{
    uint32_t b = 0;
    if (f & xlBorderLeft)
        b |= 1u;
    if (f & xlBorderRight)
        b |= 1u << 4;
    if (f & xlBorderTop)
        b |= 1u << 8;
    if (f & xlBorderBottom)
        b |= 1u << 12;
    return b;
}

bool TXFRecord::SameAs(const TXFRecord& o) const
{
    return FontIndex == o.FontIndex && FormatIndex == o.FormatIndex && TypeWord == o.TypeWord &&
           Alignment == o.Alignment && BorderStyles == o.BorderStyles;
}

void TXFRecord::WriteData(BinaryWriter& out) const
{
    out.u16(FontIndex);
    out.u16(FormatIndex);
    out.u16(TypeWord);
    out.u8(Alignment);
    out.u8(0);     // rotation
    out.u8(0);     // indent
    out.u8(0x0E);  // used attributes
    out.u32(BorderStyles);
    out.bytes(QByteArray(6, '\0'));  // border and fill colours, no fill
}

// Numbers 1..7 and 8..14 share one BuiltIn each and differ by Level 0..6, so 10 gives BuiltIn 2,
// Level 2. Numbers 15..21 become 3..9 with Level 0xFF, so 16 gives 4. A number out of range raises
// nothing and is treated as 0.
TStyleRecord::TStyleRecord(int s, uint16_t formatIndex) : TSimpleRecord(0x0293, 4), FormatIndex(formatIndex)
{
    if (s == 0)
        BuiltIn = 0;
    else if (s >= 1 && s <= 7)
        BuiltIn = 1;
    else if (s >= 8 && s <= 14)
        BuiltIn = 2;
    else if (s >= 15 && s <= 21)
        BuiltIn = static_cast<uint8_t>(s - 12);
    else
        BuiltIn = 0;
    if (s >= 1 && s <= 7)
        Level = static_cast<uint8_t>(s - 1);
    else if (s >= 8 && s <= 14)
        Level = static_cast<uint8_t>(s - 8);
    else
        Level = 0xFF;
}

bool TStyleRecord::SameAs(const TStyleRecord& o) const
{
    return FormatIndex == o.FormatIndex && BuiltIn == o.BuiltIn && Level == o.Level;
}

void TStyleRecord::WriteData(BinaryWriter& out) const
{
    out.u16(static_cast<uint16_t>(FormatIndex | 0x8000));
    out.u8(BuiltIn);
    out.u8(Level);
}

TBoundSheetRecord::TBoundSheetRecord(const QString& name) : TSimpleRecord(0x0085, 8)
{
    SetName(name);
}

// The name is cut before compressed() looks at it, so a wide character past the 31st does not
// force 16-bit text. Sheet1 gives 8 + 6 = 14 bytes, six Cyrillic letters 8 + 12 = 20.
void TBoundSheetRecord::SetName(const QString& name)
{
    name_ = name.left(31);
    Size = 8 + int(name_.size()) * (compressed() ? 1 : 2);
}

bool TBoundSheetRecord::compressed() const
{
    return std::all_of(name_.begin(), name_.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void TBoundSheetRecord::WriteData(BinaryWriter& out) const
{
    out.i32(SheetPosition);
    out.u8(0);  // visible
    out.u8(0);  // worksheet
    out.u8(static_cast<uint8_t>(name_.size()));
    if (compressed()) {
        out.u8(0);  // 8-bit characters
        for (QChar c : name_)
            out.u8(static_cast<uint8_t>(c.unicode()));
    } else {
        out.u8(1);  // UTF-16
        for (QChar c : name_)
            out.u16(c.unicode());
    }
}

void TWSBoolRecord::WriteData(BinaryWriter& out) const
{
    // Automatic page breaks shown, outline summaries below and right, outline symbols.
    uint16_t flags = 0x04C1;
    if (FitToPage)
        flags |= 0x0100;
    out.u16(flags);
}

void TMarginRecord::WriteData(BinaryWriter& out) const
{
    // TPageSetup keeps its margins in millimetres, so they must be converted before they reach
    // Inches: 25.4 mm is 1.0 here.
    out.f64(Inches);
}

void TDefColWidthRecord::WriteData(BinaryWriter& out) const
{
    out.u16(Width);
}

// The zero-filled list fixes the size before the positions are known: three blocks give 16 + 12 =
// 28 bytes. Set the entries in place, since adding or removing one would no longer match Size.
TIndexRecord::TIndexRecord(int rowCount, int blockCount)
    : TSimpleRecord(0x020B, 16 + 4 * blockCount), RowCount(rowCount), DBCellPositions(blockCount, 0)
{
}

void TIndexRecord::WriteData(BinaryWriter& out) const
{
    out.i32(0);
    out.i32(0);         // first row
    out.i32(RowCount);  // last row + 1
    out.i32(NextRecordPosition);
    for (int32_t p : DBCellPositions)
        out.i32(p);
}

void TColInfoRecord::WriteData(BinaryWriter& out) const
{
    out.u16(First);
    out.u16(Last);
    out.u16(Width);
    out.u16(0);
    out.u16(0);
    out.u16(0);
}

void TDimensionsRecord::WriteData(BinaryWriter& out) const
{
    out.i32(0);
    out.i32(RowCount);
    out.u16(0);
    out.u16(static_cast<uint16_t>(ColCount));
    out.u16(0);
}

void TRowRecord::WriteData(BinaryWriter& out) const
{
    out.u16(Row);
    out.u16(0);
    out.u16(ColCount);
    out.u16(Height);
    out.u16(0);
    out.u16(0);
    out.u16(0x0140);
    out.u16(15);
}

// Type tells which member of the union is in use, so value and Type are set together. XF stays 0
// until SetXF.
TCellRecord TCellRecord::number(uint16_t row, uint16_t col, double value)
{
    TCellRecord c;
    c.Row = row;
    c.Col = col;
    c.Type = Number;
    c.Value = value;
    return c;
}

TCellRecord TCellRecord::labelSST(uint16_t row, uint16_t col, int32_t stringIndex)
{
    TCellRecord c;
    c.Row = row;
    c.Col = col;
    c.Type = LabelSST;
    c.StringIndex = stringIndex;
    return c;
}

TCellRecord TCellRecord::emptyLabel(uint16_t row, uint16_t col)
{
    TCellRecord c;
    c.Row = row;
    c.Col = col;
    return c;
}

// After the header come row, column and XF (6 bytes), then 8 for a double, 4 for a string index,
// or 3 for the empty text's length and flag. WriteToStream relies on these totals.
int64_t TCellRecord::StreamSize() const
{
    switch (Type) {
    case Number: return 4 + 14;
    case LabelSST: return 4 + 10;
    case EmptyLabel: break;
    }
    return 4 + 9;
}

void TCellRecord::WriteToStream(BinaryWriter& out) const
{
    // One append per record: a worksheet writes hundreds of thousands of them.
    char bytes[18];
    const auto u16 = [&bytes](int at, uint16_t v) { byteorder::storeLE<uint16_t>(bytes + at, v); };
    // The buffer fits the largest kind, NUMBER, and only the first size bytes are sent: 14 for
    // LABELSST, whose size field then holds 10.
    const int size = int(StreamSize());
    switch (Type) {
    case Number: u16(0, 0x0203); break;
    case LabelSST: u16(0, 0x00FD); break;
    case EmptyLabel: u16(0, 0x0204); break;
    }
    u16(2, uint16_t(size - 4));
    u16(4, Row);
    u16(6, Col);
    u16(8, XF);
    switch (Type) {
    case Number: byteorder::storeLE<double>(bytes + 10, Value); break;
    case LabelSST: byteorder::storeLE<int32_t>(bytes + 10, StringIndex); break;
    case EmptyLabel:
        u16(10, 0);     // no characters
        bytes[12] = 1;  // 16-bit characters
        break;
    }
    out.bytes(bytes, size);
}

void TDBCELLRecord::WriteData(BinaryWriter& out) const
{
    out.i32(RowOffset);
    for (uint16_t o : Offsets)
        out.u16(o);
}

void TWindow2Record::WriteData(BinaryWriter& out) const
{
    // Zero values, gridlines, headers, outline symbols, automatic grid colour; the first
    // worksheet also selected (0x0200) and shown (0x0400).
    out.u16(Selected ? 0x06B6 : 0x00B6);
    out.u16(0);   // top row
    out.u16(0);   // left column
    out.u16(64);  // grid colour index
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.i32(0);
}

namespace {

bool inside(const TMergedRange& r, int row, int col)
{
    return row >= r.FirstRow && row <= r.LastRow && col >= r.FirstCol && col <= r.LastCol;
}

// Rows 0..15 are band 0, rows 16..31 band 1. Add and ContainsPoint must shift alike, or lookups
// miss ranges already present.
constexpr int kBandShift = 4;

}  // namespace

// Add lists a range in every band it touches, so the point's own band holds all candidates. Rows
// 10..40 are listed in bands 0, 1 and 2; a point in row 20 searches band 1 only.
bool TMergedCellsRecord::ContainsPoint(int row, int col) const
{
    const auto it = bands_.find(row >> kBandShift);
    if (it == bands_.end())
        return false;
    for (int i : it->second)
        if (inside(ranges_[size_t(i)], row, col))
            return true;
    return false;
}

// The corner test comes before the limit, so a repeated range is ignored, not refused, even when
// the list is full.
void TMergedCellsRecord::Add(const TMergedRange& range)
{
    if (ContainsPoint(range.FirstRow, range.FirstCol) || ContainsPoint(range.FirstRow, range.LastCol) ||
        ContainsPoint(range.LastRow, range.FirstCol) || ContainsPoint(range.LastRow, range.LastCol))
        return;
    if (int(ranges_.size()) >= kMaxRanges)
        throw EInvalidArgument(textOf(XlText::TooManyMergedRanges).arg(ranges_.size()));
    // The bands hold positions in ranges_, which stay valid when the vector grows; removing or
    // reordering ranges would require rebuilding the bands.
    const int index = int(ranges_.size());
    ranges_.push_back(range);
    for (int band = range.FirstRow >> kBandShift; band <= (range.LastRow >> kBandShift); ++band)
        bands_[band].push_back(index);
    Size = 2 + 8 * int(std::min<size_t>(ranges_.size(), kRangesPerRecord));
}

// The record count is rounded up: 2000 ranges take 2 records, 2 * 6 + 16000 = 16012 bytes. No
// ranges give 0, as WriteToStream then writes nothing.
int64_t TMergedCellsRecord::StreamSize() const
{
    const int64_t n = int64_t(ranges_.size());
    const int64_t records = (n + kRangesPerRecord - 1) / kRangesPerRecord;
    return records * (4 + 2) + n * 8;
}

// Each pass writes a complete record, and the cap per record keeps its data at 8218 bytes or less,
// within the limit. 2000 ranges go out as 1027 and 973.
void TMergedCellsRecord::WriteToStream(BinaryWriter& out) const
{
    for (size_t first = 0; first < ranges_.size(); first += kRangesPerRecord) {
        const size_t n = std::min<size_t>(kRangesPerRecord, ranges_.size() - first);
        out.u16(Id);
        out.u16(static_cast<uint16_t>(2 + 8 * n));
        out.u16(static_cast<uint16_t>(n));
        for (size_t i = first; i < first + n; ++i) {
            out.u16(ranges_[i].FirstRow);
            out.u16(ranges_[i].LastRow);
            out.u16(ranges_[i].FirstCol);
            out.u16(ranges_[i].LastCol);
        }
    }
}
