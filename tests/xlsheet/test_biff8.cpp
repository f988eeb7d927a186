// BIFF8 records: fields, deduplication, limits, page setup and page-break fields, the
// shared string table with CONTINUE records.
#include "xlsheet/biff8/biff8_workbook.h"

#include <gtest/gtest.h>

namespace {

// The result includes the four-byte record header, a 16-bit id and a 16-bit data size. Offsets in
// the tests therefore read as 4 plus the position in the data.
QByteArray bytesOf(const TSimpleRecord& r)
{
    QByteArray b;
    BinaryWriter out(b);
    r.WriteToStream(out);
    return b;
}

uint16_t le16(const QByteArray& b, qsizetype at)
{
    // The casts to uint8_t stop sign extension where char is signed: the bytes c8 00 must give
    // 200, not a negative number. The caller keeps at + 1 inside the array.
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

int32_t le32(const QByteArray& b, qsizetype at)
{
    // The halves are joined as unsigned numbers, so a high half with its top bit set is shifted
    // without signed overflow.
    return int32_t(uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16);
}

TBIFF8Font font(const QString& name, int size, bool bold = false, int charset = 1)
{
    TBIFF8Font f;
    f.Name = name;
    f.Size = size;
    f.Bold = bold;
    f.Charset = charset;
    return f;
}

}  // namespace

TEST(Biff8Records, FontRecordFields)
{
    const TBIFF8Font arial = font(QStringLiteral("Arial"), 10, true, 204);
    const TFONTRecord r(&arial);
    EXPECT_EQ(r.Size, 26);
    // The size 0x1a is 26: 14 fixed bytes, a character count, a flags byte and 5 characters of 2
    // bytes. The height c800 is 200, the size 10 times 20, bc02 is the bold weight 700, and cc is
    // the charset 204.
    EXPECT_EQ(bytesOf(r).toHex(), QByteArray("31001a00"
                                             "c800"
                                             "0100"
                                             "0000"
                                             "bc02"
                                             "0000"
                                             "00"
                                             "00"
                                             "cc"
                                             "00"
                                             "05"
                                             "01"
                                             "41007200690061006c00"));
}

TEST(Biff8Records, CyrillicFontNamesAreWrittenAsUtf16)
{
    const TBIFF8Font f = font(QStringLiteral("Шрифт"), 8);
    const QByteArray b = bytesOf(TFONTRecord(&f));
    // Skipping the 4 header bytes and 14 fixed bytes reaches the name: 5 characters, then flag 1
    // for 16-bit characters.
    EXPECT_EQ(b.mid(4 + 14, 2).toHex(), QByteArray("0501"));
    // The first letter is U+0428, stored low byte first as 28 04.
    EXPECT_EQ(b.mid(4 + 16).toHex(), QByteArray("28044004380444044204"));
}

TEST(Biff8Records, MissingFontIsRefused)
{
    try {
        TFONTRecord r(nullptr);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Шрифт не определен!"));
    }
}

TEST(Biff8Records, FontStreamDeduplicatesIgnoringNameCase)
{
    TFontStream s;
    const TBIFF8Font a = font(QStringLiteral("Arial"), 10), b = font(QStringLiteral("ARIAL"), 10),
                     c = font(QStringLiteral("Times New Roman"), 10), d = font(QStringLiteral("Arial"), 12);
    // Add takes ownership of the record and returns the position of an equal one if the stream
    // holds it. Four additions therefore leave three fonts: the name differing in case is merged,
    // while the size 12 makes a font of its own.
    EXPECT_EQ(s.Add(std::make_unique<TFONTRecord>(&a)), 0);
    EXPECT_EQ(s.Add(std::make_unique<TFONTRecord>(&b)), 0);
    EXPECT_EQ(s.Add(std::make_unique<TFONTRecord>(&c)), 1);
    EXPECT_EQ(s.Add(std::make_unique<TFONTRecord>(&d)), 2);
    EXPECT_EQ(s.Count(), 3);
}

TEST(Biff8Records, XFAlignmentBordersAndFontIndex)
{
    struct Case {
        uint8_t align;
        uint8_t expected;
    };
    // The low three bits hold the horizontal alignment, 0x08 is wrapping, and the vertical
    // alignment starts at 0x10. Left, bottom and wrap give 0x01 + 0x20 + 0x08 = 0x29; centre,
    // middle and wrap give 0x02 + 0x10 + 0x08 = 0x1A.
    for (const Case& c : {Case{xlAlignLeft | xlAlignBottom | xlAlignWrap, 0x29},
                          Case{xlAlignLeft | xlAlignBottom, 0x21}, Case{xlAlignRight | xlAlignTop, 0x03},
                          Case{xlAlignCenter | xlAlignVCenter | xlAlignWrap, 0x1A}, Case{0, 0x00}})
        EXPECT_EQ(TXFRecord::AlignmentByte(c.align), c.expected) << int(c.align);

    const TXFRecord xf(4, false, xlAlignLeft | xlAlignBottom | xlAlignWrap,
                       xlBorderLeft | xlBorderTop | xlBorderRight | xlBorderBottom);
    // BIFF8 has no font with index 4, so positions from 4 up are written one higher: position 4
    // becomes 5, while 3 stays 3.
    EXPECT_EQ(xf.FontIndex, 5);
    EXPECT_EQ(TXFRecord(3, false, 0, 0).FontIndex, 3);
    // The bytes 1111 are the four borders, one half-byte each with line style 1.
    EXPECT_EQ(bytesOf(xf).toHex(), QByteArray("e00014000500000001002900000e11110000000000000000"));
    // Bytes 8 and 9 hold the type word, after the header, the font index and the number format. A
    // style format has 0xFFF5 there and a cell format 0x0001.
    EXPECT_EQ(bytesOf(TXFRecord(0, true, xlAlignLeft | xlAlignBottom, 0)).mid(8, 2).toHex(), QByteArray("f5ff"));
}

TEST(Biff8Records, InitialStreams)
{
    TXFStream xfs;
    // A new stream is not empty: it starts with 15 style formats followed by one cell format, so
    // cell formats that differ from it get positions from 16.
    ASSERT_EQ(xfs.Count(), 16);
    for (int i = 0; i < 16; ++i) {
        const auto* xf = static_cast<TXFRecord*>(xfs.Item(i));
        EXPECT_EQ(xf->TypeWord, i < 15 ? 0xFFF5 : 0x0001);
        EXPECT_EQ(xf->Alignment, 0x21);
    }
    // A cell format equal to the initial one is found at position 15.
    EXPECT_EQ(xfs.Add(std::make_unique<TXFRecord>(0, false, xlAlignLeft | xlAlignBottom, 0)), 15);

    TStyleStream styles;
    ASSERT_EQ(styles.Count(), 15);
    // After position 0, the types 1 and 2 alternate and the level rises every two positions.
    // Position 5 has type 1 and level (5 - 1) / 2 = 2.
    const int builtIn[] = {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    const int level[] = {0xFF, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    for (int i = 0; i < 15; ++i) {
        const auto* s = static_cast<TStyleRecord*>(styles.Item(i));
        EXPECT_EQ(s->BuiltIn, builtIn[i]) << i;
        EXPECT_EQ(s->Level, level[i]) << i;
    }
    // The word 0x8000 has its top bit set for a built-in style and format index 0 in its low bits.
    EXPECT_EQ(bytesOf(*styles.Item(0)).toHex(), QByteArray("93020400"
                                                           "0080"
                                                           "00"
                                                           "ff"));
    // Positions 15 and 21 give built-in numbers 12 lower, 3 and 9. A style without an outline
    // level carries 0xFF.
    EXPECT_EQ(TStyleRecord(15).BuiltIn, 3);
    EXPECT_EQ(TStyleRecord(21).BuiltIn, 9);
    EXPECT_EQ(TStyleRecord(21).Level, 0xFF);
}

TEST(Biff8Records, RecordSizeLimit)
{
    // The data is a 2-byte bucket size plus 8 bytes for each bucket: 2 + 8 * 1028 = 8226, two more
    // than the 8224 a BIFF8 record may hold. With 1027 buckets it is 8218 and fits.
    std::vector<TSSTRecord::Bucket> buckets(1028, TSSTRecord::Bucket{0, 0});
    const TEXTSSTRecord big(8, buckets);
    QByteArray out;
    BinaryWriter w(out);
    try {
        // The size has to be checked before the header is written, or a refused record would leave
        // bytes in the stream.
        big.WriteToStream(w);
        FAIL();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный размер данных - 8226 в записи id=255"));
    }
    EXPECT_TRUE(out.isEmpty()) << "nothing half-written";
    buckets.pop_back();
    EXPECT_NO_THROW(TEXTSSTRecord(8, buckets).WriteToStream(w));
    EXPECT_EQ(out.size(), 4 + 2 + 8 * 1027);
}

// A record stream that keeps every record it is given (no search for an equal one).
class TKeepAllStream : public TSimpleRecordStream {
protected:
    // All records in the position test are equal, so a stream that searched for equal ones would
    // stay at one record and never reach the limit.
    bool Deduplicates() const override { return false; }
};

TEST(Biff8Records, RecordStreamPositionLimit)
{
    TKeepAllStream cells;
    // These records take positions 0 to 65535, the whole range of a 16-bit index. The next one has
    // no position left and is refused; the id 515 in the message is 0x0203.
    for (int i = 0; i < 65536; ++i)
        cells.Add(std::make_unique<TSimpleRecord>(0x0203, 14));
    try {
        cells.Add(std::make_unique<TSimpleRecord>(0x0203, 14));
        FAIL();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Слишком большое количество записей = 65536, запись id=515"));
    }
}

TEST(Biff8Records, MergedCellsSplitAndCornerTest)
{
    TMergedCellsRecord m;
    // The four numbers are first row, last row, first column, last column: rows 0 to 1, columns 0
    // to 2.
    m.Add({0, 1, 0, 2});
    m.Add({1, 1, 2, 2});  // corner inside the first range: ignored
    m.Add({1, 3, 3, 4});  // touches but no corner inside: kept
    m.Add({0, 0, 2, 3});  // a corner (row 0, column 2) is inside: ignored
    EXPECT_EQ(m.Ranges().size(), 2u);

    TMergedCellsRecord many;
    // Each range has its own pair of rows, so the corner test drops none and all 2000 reach the
    // stream.
    for (int i = 0; i < 2000; ++i)
        many.Add({uint16_t(i * 2), uint16_t(i * 2 + 1), 0, 1});
    QByteArray out;
    BinaryWriter w(out);
    many.WriteToStream(w);
    // StreamSize has to count the header and count field of both records: 2 * 6 + 8 * 2000 = 16012
    // bytes.
    ASSERT_EQ(out.size(), many.StreamSize());
    EXPECT_EQ(le16(out, 0), 0x00E5);
    // One record holds at most 1027 ranges, since 2 + 8 * 1028 would pass 8224. The other 2000 -
    // 1027 = 973 go into a second record with its own header and count.
    EXPECT_EQ(le16(out, 2), 2 + 8 * 1027);
    EXPECT_EQ(le16(out, 4), 1027);
    const qsizetype second = 4 + 2 + 8 * 1027;
    EXPECT_EQ(le16(out, second + 2), 2 + 8 * 973);
    EXPECT_EQ(le16(out, second + 4), 973);

    QByteArray none;
    BinaryWriter wn(none);
    // Without ranges nothing is written, not even a header with a zero count.
    TMergedCellsRecord().WriteToStream(wn);
    EXPECT_TRUE(none.isEmpty());
}

TEST(Biff8Records, MergedRangeLimit)
{
    TMergedCellsRecord m;
    // The ranges take one row each, 0 to 65534, and do not meet, so each one is kept and counted.
    for (int i = 0; i < 65535; ++i)
        m.Add({uint16_t(i), uint16_t(i), 0, 1});
    try {
        // Columns 5 and 6 lie clear of the ranges in columns 0 and 1. An overlapping range could
        // be ignored by the corner test instead of meeting the limit.
        m.Add({0, 0, 5, 6});
        FAIL();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Количество объединенных диапазонов ячеек\r\nпревысило допустимое значение: 65535"));
    }
}

TEST(Biff8PageBreaks, FieldBytesAndRoundTrip)
{
    THorizontalPageBreaks h;
    // Even an empty field has its header and a zero count, so its data size is 2. Each entry adds
    // 6 bytes: the index, then the first and last position the break spans.
    EXPECT_EQ(h.ToBytes().toHex(), QByteArray("1b0002000000"));
    h.Add({10, 0, 255});
    EXPECT_EQ(h.ToBytes().toHex(), QByteArray("1b00080001000a000000ff00"));
    h.Add({40, 0, 255});

    TVerticalPageBreaks v;
    v.Add({3, 0, 65535});
    EXPECT_EQ(v.ToBytes().toHex(), QByteArray("1a0008000100"
                                              "0300"
                                              "0000"
                                              "ffff"));

    THorizontalPageBreaks back;
    // Loading replaces the entries and recomputes Size: 2 + 6 * 2 = 14 for two breaks.
    back.LoadFromBytes(h.ToBytes());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entries[1].Index, 40);
    EXPECT_EQ(back.Size, 14);
    // An empty array is accepted and means no breaks, unlike the cut header in the next test. The
    // entries loaded before must go.
    back.LoadFromBytes(QByteArray());
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.Size, 2);
    back.Add({1, 2, 3});
    back.Clear();
    // Comparing with a new object shows that Clear resets the size and count as well as the
    // entries.
    EXPECT_EQ(back.ToBytes(), THorizontalPageBreaks().ToBytes());
}

TEST(Biff8PageBreaks, BrokenFieldsAreRefused)
{
    THorizontalPageBreaks h;
    // Count 3 but one entry; count 65535 with nothing behind it; a cut header.
    for (const char* field : {"1b00140003000a000000ff00", "1b000200ffff", "1b00", "1b000800"}) {
        // In the first field the size 0x14 = 20 agrees with the count, 2 + 6 * 3. The mismatch
        // shows up when the count is compared with the bytes really present.
        EXPECT_THROW(h.LoadFromBytes(QByteArray::fromHex(field)), Exception) << field;
    }
}

TEST(Biff8PageBreaks, CountsBeyondSixteenBitsAreRefused)
{
    TVerticalPageBreaks v;
    for (int i = 0; i < TPageBreaks::kMaxEntries; ++i)
        v.Add({uint16_t(i), 0, 10});
    // Size is 2 plus 6 for each entry and is written as 16 bits, so at most 10922 entries fit: 2 +
    // 6 * 10922 = 65534.
    EXPECT_LE(v.Size, 0xFFFF);
    EXPECT_THROW(v.Add({1, 0, 10}), EInvalidArgument);
    // The workbook keeps Excel's limit of 255 column breaks.
    EXPECT_EQ(v.WorkbookSize(), 2 + 6 * 255);
}

TEST(Biff8PageSetup, DefaultsAndSetParams)
{
    TPageSetup s;
    // The data is 34 bytes: eight 16-bit fields, the header and footer margins as doubles, and the
    // number of copies.
    EXPECT_EQ(bytesOf(s).toHex(), QByteArray("a1002200"
                                             "0900"
                                             "0000"
                                             "0000"
                                             "0100"
                                             "0000"
                                             "0200"
                                             "0000"
                                             "0000"
                                             "0000000000000000"
                                             "0000000000000000"
                                             "0100"));
    // The arguments are paper size, scale, first page, fit width, fit height, options and copies,
    // with -1 for a value not given. A width given alone leaves the height at 256.
    s.SetParams(-1, -1, -1, 1, -1, -1, -1);
    EXPECT_EQ(s.FitWidth, 1);
    EXPECT_EQ(s.FitHeight, 256);
    // With -1 everywhere the values set before must survive.
    s.SetParams(-1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(s.FitWidth, 1);
    EXPECT_EQ(s.FitHeight, 256);
    // The fit height 1000 is cut to 256. The options 0 is a real value that replaces the default
    // 2, since -1 is what means not given.
    s.SetParams(8, 75, 3, 2, 1000, 0, 2);
    EXPECT_EQ(s.PaperSize, 8);
    EXPECT_EQ(s.Scale, 75);
    EXPECT_EQ(s.PageStart, 3);
    EXPECT_EQ(s.FitWidth, 2);
    EXPECT_EQ(s.FitHeight, 256);
    EXPECT_EQ(s.Options, 0);
    EXPECT_EQ(s.Copies, 2);
}

TEST(Biff8PageSetup, AssignDataFromTheDocumentRecord)
{
    TDocumentPageSetup d;
    d.PaperSize = 9;
    d.ScalePercent = 0xFFFF;
    d.StartPageNumber = 1;
    d.FitPageCountW = 1;
    d.FitPageCountH = 0xFFF5;
    d.OPTIONS = 0;
    d.NumberOfCopies = 1;
    d.HeaderMargin = 0.5;
    const QByteArray bytes = d.toBytes();
    ASSERT_EQ(bytes.size(), 42);
    EXPECT_EQ(bytes.left(12).toHex(), QByteArray("0900ffff01000100f5ff0000"));
    // The copies follow the six words compared above and 20 more bytes: 12 + 20 = 32.
    EXPECT_EQ(le16(bytes, 32), 1);

    TPageSetup s;
    // The scale is set to 80 first, so that the check below can tell a kept scale from one
    // overwritten by the document.
    s.SetParams(-1, 80, -1, -1, -1, -1, -1);
    s.AssignData(TDocumentPageSetup::fromBytes(bytes));
    EXPECT_EQ(s.Scale, 80) << "$FFFF keeps the scale";
    EXPECT_EQ(s.FitWidth, 1);
    EXPECT_EQ(s.FitHeight, 256);
    EXPECT_EQ(s.Options, 0);
    EXPECT_EQ(s.PageStart, 1);

    // The length must be exactly 42 bytes: one byte fewer and one byte more are both refused.
    EXPECT_THROW(TDocumentPageSetup::fromBytes(bytes.left(41)), EReadError);
    EXPECT_THROW(TDocumentPageSetup::fromBytes(bytes + "x"), EReadError);
}

TEST(Biff8SST, FillersRoundUpToEight)
{
    struct Case {
        int distinct;
        int afterPad;
    };
    // A count that is already a multiple of 8 still gets a full group, so 8 becomes 16. In general
    // n becomes (n / 8 + 1) * 8 with integer division.
    for (const Case& c : {Case{5, 8}, Case{8, 16}, Case{1, 8}, Case{15, 16}}) {
        TSSTRecord sst;
        for (int i = 0; i < c.distinct; ++i)
            sst.Add(QStringLiteral("t%1").arg(i));
        sst.Pad();
        EXPECT_EQ(sst.Count(), c.afterPad) << c.distinct;
        // Each filler counts as one reference, so with distinct texts the references equal the
        // number of strings.
        EXPECT_EQ(sst.TotalReferences(), c.afterPad);
    }
    TSSTRecord five;
    for (int i = 0; i < 5; ++i)
        five.Add(QStringLiteral("t%1").arg(i));
    five.Pad();
    // Fillers are numbered from 1 while positions start at 0, so position 5 holds filler 6.
    EXPECT_EQ(five.String(5), TSSTRecord::FillerText(6));
    EXPECT_EQ(five.String(7), TSSTRecord::FillerText(8));

    // A filler equal to an existing text only counts as a reference.
    TSSTRecord clash;
    // The text takes position 0, and padding then adds fillers 2 to 8. Filler 2 is already there,
    // so 1 + 6 strings remain with 1 + 7 references.
    clash.Add(TSSTRecord::FillerText(2));
    clash.Pad();
    EXPECT_EQ(clash.Count(), 7);
    EXPECT_EQ(clash.TotalReferences(), 8);
}

TEST(Biff8SST, SharedTextsCountReferences)
{
    TSSTRecord sst;
    EXPECT_EQ(sst.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(sst.Add(QStringLiteral("b")), 1);
    // A repeated text returns its first position and raises the reference count without adding a
    // string.
    EXPECT_EQ(sst.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(sst.Count(), 2);
    EXPECT_EQ(sst.TotalReferences(), 3);
}

TEST(Biff8SST, LongStringContinuesWithFlagsByte)
{
    TSSTRecord sst;
    const QString big(5000, QChar(0x0416));  // "Ж" x 5000
    sst.Add(big);
    QByteArray out;
    BinaryWriter w(out);
    std::vector<TSSTRecord::Bucket> buckets;
    sst.WriteToStream(w, &buckets, 8);
    // SST: counts, then the first 4,106 characters of the string.
    EXPECT_EQ(le16(out, 0), 0x00FC);
    // Of 8224 bytes, 8 go to the counts and 3 to the string's length and flags, leaving 8213. A
    // 16-bit character may not be split, so 4106 fit and one byte stays unused.
    const int first = (8221 - 8) / 2;
    EXPECT_EQ(le16(out, 2), 8 + 3 + 2 * first);
    // The first number counts references and the second distinct strings; both are 1 for a single
    // text.
    EXPECT_EQ(le32(out, 4), 1);
    EXPECT_EQ(le32(out, 8), 1);
    EXPECT_EQ(le16(out, 12), 5000);
    EXPECT_EQ(uint8_t(out[14]), 1);
    const qsizetype cont = 4 + 8 + 3 + 2 * first;
    EXPECT_EQ(le16(out, cont), 0x003C);
    // The remaining 894 characters take 1788 bytes, and the repeated flags byte makes 1789.
    EXPECT_EQ(le16(out, cont + 2), 1 + 2 * (5000 - first));
    EXPECT_EQ(uint8_t(out[cont + 4]), 1) << "continuation starts with the flags byte";
    EXPECT_EQ(le16(out, cont + 5), 0x0416);
    EXPECT_EQ(out.size(), cont + 4 + 1 + 2 * (5000 - first));
    ASSERT_EQ(buckets.size(), 1u);
    // The string header follows 4 header bytes and 8 bytes of counts. Both positions are 12
    // because the SST record starts the stream; in later records they differ.
    EXPECT_EQ(buckets[0].StreamPosition, 12);
    EXPECT_EQ(buckets[0].RecordOffset, 12);
}

TEST(Biff8SST, RecordsNeverExceedTheLimitAndHeadersAreNotSplit)
{
    // Strings of many lengths: every record stays within 8,224 data bytes and every
    // bucket points at a string header inside its record.
    TSSTRecord sst;
    for (int i = 0; i < 3000; ++i)
        sst.Add(QString((i * 37) % 700, QChar(u'a' + i % 26)) + QString::number(i));
    sst.Pad();
    QByteArray out;
    BinaryWriter w(out);
    std::vector<TSSTRecord::Bucket> buckets;
    sst.WriteToStream(w, &buckets, 8);
    qsizetype at = 0;
    int records = 0;
    std::vector<qsizetype> recordStarts;
    while (at < out.size()) {
        const uint16_t id = le16(out, at), size = le16(out, at + 2);
        EXPECT_EQ(id, records == 0 ? 0x00FC : 0x003C);
        EXPECT_LE(size, 8224);
        recordStarts.push_back(at);
        // The next header is found through the size of this record. A wrong size would break the
        // ids checked above or miss the end of the stream.
        at += 4 + size;
        ++records;
    }
    EXPECT_EQ(at, out.size());
    EXPECT_GT(records, 10);
    // Padding turns 3000 strings into 3008, which gives 3008 / 8 = 376 buckets.
    EXPECT_EQ(int(buckets.size()), (sst.Count() + 7) / 8);
    for (size_t b = 0; b < buckets.size(); ++b) {
        const qsizetype pos = buckets[b].StreamPosition;
        // RecordOffset counts from the record's header, so the difference has to be one of the
        // starts collected above.
        const qsizetype recordStart = pos - buckets[b].RecordOffset;
        EXPECT_TRUE(std::find(recordStarts.begin(), recordStarts.end(), recordStart) != recordStarts.end()) << b;
        // Bucket b describes string b * 8, and a string begins with its character count. Reading
        // that count at the bucket's position shows that it points at the right header.
        EXPECT_EQ(le16(out, pos), sst.String(int(b * 8)).size()) << b;
    }
}

TEST(Biff8SST, BucketsGrowPastTheEightThousandLimit)
{
    TSSTRecord sst;
    for (int i = 0; i < 8215; ++i)
        sst.Add(QString::number(i));
    sst.Pad();
    // 8216 strings make exactly 1027 buckets of 8, the most one EXTSST record holds. One more
    // string would need a 1028th bucket, so the bucket size doubles to 16.
    EXPECT_EQ(sst.Count(), 8216);
    EXPECT_EQ(sst.StringsPerBucket(), 8);
    sst.Add(QStringLiteral("one more"));
    EXPECT_EQ(sst.StringsPerBucket(), 16);
}

TEST(Biff8RowBlocks, DBCellOffsets)
{
    // The block starts at row 128 and has 3 rows and 2 columns. The rows stand at the start of the
    // stream, 20 bytes each, followed by the cells.
    TRowStream block(128, 3, 2);
    block.AddCell(TCellRecord::number(128, 0, 1.0));  // 18 bytes
    block.AddCell(TCellRecord::labelSST(128, 1, 0));  // 14 bytes
    block.AddCell(TCellRecord::number(129, 0, 2.0));  // 18 bytes
    block.AddCell(TCellRecord::emptyLabel(130, 0));   // 13 bytes
    QByteArray out;
    BinaryWriter w(out);
    const int64_t dbcellAt = block.WriteToStream(w, 1);
    EXPECT_EQ(dbcellAt, 3 * 20 + 18 + 14 + 18 + 13);
    EXPECT_EQ(le16(out, dbcellAt), 0x00D7);
    EXPECT_EQ(le16(out, dbcellAt + 2), 4 + 2 * 3);
    // This is the distance back from the DBCELL record to the block's first ROW. It equals
    // dbcellAt because that row is at position 0.
    EXPECT_EQ(le32(out, dbcellAt + 4), dbcellAt);
    // The first offset runs from the second ROW, at 20, to the first cell, at 60. Each later one
    // is the length of the previous row's cells, so the 13 bytes of the last row appear nowhere.
    EXPECT_EQ(le16(out, dbcellAt + 8), 2 * 20);
    EXPECT_EQ(le16(out, dbcellAt + 10), 18 + 14);
    EXPECT_EQ(le16(out, dbcellAt + 12), 18);
    // ROW 128: first column 0, column count 2, height 400, flags, format 15.
    EXPECT_EQ(out.left(20).toHex(), QByteArray("0802100080000000020090010000000040010f00"));
}

TEST(Biff8Workbook, CountsBeyondTheFormatAreRefused)
{
    // BIFF8 sheets have at most 256 columns and 65536 rows, and the constructor takes columns
    // first.
    EXPECT_THROW(TBIFF8Stream(257, 10), EInvalidArgument);
    EXPECT_THROW(TBIFF8Stream(10, 65537), EInvalidArgument);
    EXPECT_NO_THROW(TBIFF8Stream(256, 10));
    TBIFF8Stream wb(3, 3);
    const TBIFF8Font f;
    EXPECT_THROW(wb.SetCell(3, 0, 0, 0, &f, TBIFF8Value::fromNumber(1)), EInvalidArgument);
    EXPECT_THROW(wb.SetCell(0, -1, 0, 0, &f, TBIFF8Value::fromNumber(1)), EInvalidArgument);
    // The range covers rows 0 to 3, but a sheet of 3 rows ends at row 2.
    EXPECT_THROW(wb.AddMergedCells({0, 3, 0, 1}), EInvalidArgument);
    // Sizes beyond Excel's limits are capped, not wrapped.
    wb.SetColWidth(0, (4000 / 7) * 290);
    wb.SetRowHeight(0, 5000 * 16);
    const QByteArray stream = wb.SaveToBytes();
    // The width ends as 00ff, which is 0xFF00 = 65280, or 255 characters in units of 1/256.
    EXPECT_TRUE(stream.contains(QByteArray::fromHex("7d000c000000000000ff"))) << "COLINFO width 65280";
    EXPECT_TRUE(stream.contains(QByteArray::fromHex("08021000"
                                                    "0000"
                                                    "0000"
                                                    "0300"
                                                    "f41f")))
        << "ROW height 8180";
}

TEST(Biff8Records, FormatWsBoolMarginCodePageAndDefColWidthFields)
{
    // The data size 0x0d is 13: the index 164, a character count, a flags byte and 4 characters of
    // 2 bytes.
    EXPECT_EQ(bytesOf(TFormatRecord(164, QStringLiteral("0.00"))).toHex(), QByteArray("1e040d00"
                                                                                      "a400"
                                                                                      "0400"
                                                                                      "01"
                                                                                      "30002e0030003000"));
    TWSBoolRecord ws;
    EXPECT_EQ(bytesOf(ws).toHex(), QByteArray("81000200c104"));
    ws.FitToPage = true;
    // The word goes from 0x04C1 to 0x05C1: fitting to the page is bit 0x0100, and the other bits
    // stay.
    EXPECT_EQ(bytesOf(ws).toHex(), QByteArray("81000200c105"));
    EXPECT_EQ(bytesOf(TMarginRecord(0x0026, 0.5)).toHex(), QByteArray("26000800000000000000e03f"));
    // The value 0x04B0 is 1200, the code page number of UTF-16.
    EXPECT_EQ(bytesOf(TCodePageRecord()).toHex(), QByteArray("42000200b004"));
    EXPECT_EQ(bytesOf(TDefColWidthRecord()).toHex(), QByteArray("550002000800"));
    // The number format is part of a cell format: equal cells but for it are two formats.
    EXPECT_FALSE(TXFRecord(0, false, 0, 0, 164).SameAs(TXFRecord(0, false, 0, 0, 0)));
    EXPECT_EQ(bytesOf(TXFRecord(0, false, 0, 0, 165)).mid(6, 2).toHex(), QByteArray("a500"));
}

TEST(Biff8Workbook, FormatsAreNumberedOnceFrom164)
{
    TFormatStream formats;
    // An empty format gives index 0 and adds no record, so the count below is 2. BIFF8 keeps
    // numbers below 164 for built-in formats.
    EXPECT_EQ(formats.IndexOf(QString()), 0) << "General";
    EXPECT_EQ(formats.IndexOf(QStringLiteral("0.00")), 164);
    EXPECT_EQ(formats.IndexOf(QStringLiteral("0%")), 165);
    EXPECT_EQ(formats.IndexOf(QStringLiteral("0.00")), 164);
    EXPECT_EQ(formats.Count(), 2);
}

TEST(Biff8PageSetup, FitFlagAndMarginsFollowTheDocument)
{
    struct Case {
        uint16_t fitW, fitH;
        bool fit;
    };
    // 0xFFFF means no fit value. Any other number in either field turns fitting on, even the width
    // 0 in the last case.
    for (const Case& c : {Case{1, 0xFFFF, true}, Case{0xFFFF, 0xFFFF, false}, Case{0, 1, true}}) {
        TDocumentPageSetup d;
        d.FitPageCountW = c.fitW;
        d.FitPageCountH = c.fitH;
        d.LeftMargin = 20;
        d.BottomMargin = 15;
        TPageSetup s;
        s.AssignData(d);
        EXPECT_EQ(s.FitToPage, c.fit) << c.fitW << " " << c.fitH;
        TPageSetup copy;
        // The fit flag and page margins are not part of the SETUP record, so equal bytes alone
        // would not show that Assign copies them.
        copy.Assign(s);
        EXPECT_EQ(copy.FitToPage, c.fit);
        EXPECT_EQ(copy.LeftMargin, 20);
        EXPECT_EQ(copy.RightMargin, 0);
        EXPECT_EQ(copy.BottomMargin, 15);
        EXPECT_EQ(bytesOf(copy), bytesOf(s)) << "the SETUP record is the same";
    }
    EXPECT_FALSE(TPageSetup().FitToPage) << "a page setup without fit values prints at its scale";
}
