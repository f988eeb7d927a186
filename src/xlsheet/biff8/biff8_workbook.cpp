/*
 * Builds a BIFF8 workbook as lists of records and serialises them into one stream. SetCell turns a
 * cell's font, number format and flags into an XF position, puts text into the shared string table
 * and hands the finished record to the 128-row block of the current worksheet. SaveToBytes writes
 * the workbook-wide records first and then one substream per sheet. Offsets that point forward, in
 * BOUNDSHEET and INDEX, are written as placeholders and filled in once the target position is
 * known. Sizes are computed beforehand so that the output buffer can be reserved in one go.
 */
#include "xlsheet/biff8/biff8_workbook.h"

#include "xlsheet/biff8/compound_file.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xltexts.h"

#include <algorithm>

namespace {

// Row r lies in block r / 128 at place r % 128: row 300 is in block 2, place 44.
constexpr int kRowsPerBlock = 128;
// Positions from 0 to 65535 are accepted, so a position that Add returns fits the 16-bit XF number
// kept by SetCell.
constexpr int kMaxRecordPosition = 65536;
// 255 * 256 is 65280, which still fits the 16-bit width field.
constexpr int kMaxColWidth = 255 * 256;  // 255 characters
constexpr int kMaxRowHeight = 409 * 20;  // 409 points

}  // namespace

// ---- record streams ----

int TSimpleRecordStream::Add(std::unique_ptr<TSimpleRecord> record)
{
    // This is a linear scan, so its cost grows with the list. SetCell keeps a hash of known
    // formats in front of it and gets here only for a new combination.
    if (Deduplicates())
        for (size_t i = 0; i < records_.size(); ++i)
            if (Same(*records_[i], *record))
                return int(i);
    const int position = int(records_.size());
    // The limit is tested before the record is stored, so a refused record leaves the list as it
    // was.
    if (position >= kMaxRecordPosition)
        throw EInvalidArgument(biff8Message(XlText::TooManyRecords, position, record->Id));
    records_.push_back(std::move(record));
    return position;
}

void TSimpleRecordStream::Append(std::unique_ptr<TSimpleRecord> record)
{
    // Unlike Add, this keeps equal records apart and does not test the position limit. The
    // constructors rely on that to give their initial records fixed positions.
    records_.push_back(std::move(record));
}

void TSimpleRecordStream::WriteToStream(BinaryWriter& out) const
{
    for (const auto& r : records_)
        r->WriteToStream(out);
}

int64_t TSimpleRecordStream::TotalSize() const
{
    int64_t total = 0;
    for (const auto& r : records_)
        total += r->StreamSize();
    return total;
}

bool TFontStream::Same(const TSimpleRecord& a, const TSimpleRecord& b) const
{
    // The cast is unchecked: the list must hold nothing but TFONTRecord objects. The other Same
    // overrides make the same demand for their own record type.
    return static_cast<const TFONTRecord&>(a).SameAs(static_cast<const TFONTRecord&>(b));
}

TXFStream::TXFStream()
{
    // The fifteen style formats are built from identical arguments, so they go in through Append;
    // a search for equals could fold them together and move the cell format away from position 15.
    const uint8_t leftBottom = xlAlignLeft | xlAlignBottom;
    for (int i = 0; i < 15; ++i)
        Append(std::make_unique<TXFRecord>(0, true, leftBottom, 0));
    Append(std::make_unique<TXFRecord>(0, false, leftBottom, 0));
}

bool TXFStream::Same(const TSimpleRecord& a, const TSimpleRecord& b) const
{
    return static_cast<const TXFRecord&>(a).SameAs(static_cast<const TXFRecord&>(b));
}

uint16_t TFormatStream::IndexOf(const QString& code)
{
    if (code.isEmpty())
        return 0;
    const auto it = indexes_.constFind(code);
    if (it != indexes_.constEnd())
        return it.value();
    // The index follows from the position: the first code gets 164, the second 165. The last index
    // that fits 16 bits is 65535, reached with 65371 records already present.
    const int index = kFirstIndex + Count();
    if (index > 0xFFFF)
        throw EInvalidArgument(biff8Message(XlText::TooManyRecords, Count(), 0x041E));
    auto record = std::make_unique<TFormatRecord>(uint16_t(index), code);
    // Deduplication is off for this list, so Add appends and the record lands at position index -
    // 164. The code enters the hash only afterwards; if Add throws, the hash holds no index
    // without a record.
    Add(std::move(record));
    indexes_.insert(code, uint16_t(index));
    return uint16_t(index);
}

TStyleStream::TStyleStream()
{
    // The numbers 0 to 14 occur once each, matching the count of style formats that TXFStream
    // places first.
    for (int s : {0, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6, 13, 7, 14})
        Append(std::make_unique<TStyleRecord>(s, 0));
}

bool TStyleStream::Same(const TSimpleRecord& a, const TSimpleRecord& b) const
{
    return static_cast<const TStyleRecord&>(a).SameAs(static_cast<const TStyleRecord&>(b));
}

TColInfoStream::TColInfoStream(int colCount)
{
    // One record per column, covering just that column, is what lets Column(c) use the column
    // number as the list position. Merging equal neighbours here would break that lookup.
    for (int c = 0; c < colCount; ++c)
        Append(std::make_unique<TColInfoRecord>(uint16_t(c), uint16_t(c), uint16_t(1024)));
}

bool TColInfoStream::Same(const TSimpleRecord& a, const TSimpleRecord& b) const
{
    return static_cast<const TColInfoRecord&>(a).SameAs(static_cast<const TColInfoRecord&>(b));
}

// ---- row blocks ----

TRowStream::TRowStream(int firstRow, int rowCount, int colCount) : firstRow_(firstRow), colCount_(colCount)
{
    rows_.reserve(rowCount);
    // The row number fits 16 bits because the workbook refuses more than 65536 rows, which makes
    // 65535 the highest.
    for (int i = 0; i < rowCount; ++i)
        rows_.push_back(std::make_unique<TRowRecord>(uint16_t(firstRow + i), uint16_t(colCount)));
}

void TRowStream::AddCell(const TCellRecord& cell)
{
    // A block without cells takes no cell memory. The first cell of a block of 128 rows and 10
    // columns reserves room for 1280 records. Adding a second cell at the same place appends
    // another record and does not replace the first.
    if (cells_.empty())
        cells_.reserve(size_t(RowCount()) * size_t(colCount_));
    cells_.push_back(cell);
}

int64_t TRowStream::StreamSize() const
{
    // The DBCELL takes a 4-byte record header, a 4-byte row offset and 2 bytes per row, so 264
    // bytes for a full block of 128 rows.
    int64_t total = 4 + 4 + 2 * int64_t(RowCount());  // DBCELL
    for (const auto& r : rows_)
        total += r->StreamSize();
    for (const TCellRecord& c : cells_)
        total += c.StreamSize();
    return total;
}

int64_t TRowStream::WriteToStream(BinaryWriter& out, int blockIndex)
{
    const int n = RowCount();
    // Cell records go out in row order (the order they were added within a row), so that
    // the DBCELL offsets describe the rows as written. The export adds them in that order.
    const auto byRow = [](const TCellRecord& a, const TCellRecord& b) { return a.Row < b.Row; };
    // The check spares the sort when cells came in row by row. The sort has to be stable, since
    // cells of one row compare equal here and must keep the order in which they were added.
    if (!std::is_sorted(cells_.begin(), cells_.end(), byRow))
        std::stable_sort(cells_.begin(), cells_.end(), byRow);

    TDBCELLRecord dbcell(n);
    std::vector<int64_t> rowCellBytes(size_t(n), 0);
    int64_t cellBytes = 0;
    for (const TCellRecord& c : cells_) {
        // The subtraction gives the row's place in this block, so a cell has to belong to one of
        // its rows. SetCell meets this by choosing the block from the row number.
        rowCellBytes[size_t(c.Row - firstRow_)] += c.StreamSize();
        cellBytes += c.StreamSize();
    }
    int64_t rowBytes = 0;
    for (const auto& r : rows_)
        rowBytes += r->StreamSize();
    for (int i = 0; i < n; ++i) {
        // Entry 0 is the distance from the end of the first ROW record to the first cell; a later
        // entry is the size of the cells of the row before it. With 128 ROW records of 20 bytes,
        // and 140 and 100 bytes of cells in the first two rows, the entries begin 2540, 140, 100.
        // The last row's cell bytes appear in no entry.
        const int64_t offset = i == 0 ? rowBytes - (n > 0 ? rows_[0]->StreamSize() : 0) : rowCellBytes[size_t(i - 1)];
        // The entries are 16-bit. The test runs before the block's first record is written, so a
        // refused block adds nothing to the stream.
        if (offset > 0xFFFF)
            throw EInvalidArgument(textOf(XlText::RowBlockOffsetTooLarge).arg(blockIndex).arg(i).arg(offset));
        dbcell.Offsets[size_t(i)] = static_cast<uint16_t>(offset);
    }
    // The distance back from the DBCELL to the block's first ROW record. It holds because the rows
    // and cells are written directly before the DBCELL with nothing in between.
    dbcell.RowOffset = static_cast<int32_t>(rowBytes + cellBytes);

    for (const auto& r : rows_)
        r->WriteToStream(out);
    for (const TCellRecord& c : cells_)
        c.WriteToStream(out);
    const int64_t dbcellPos = out.pos();
    dbcell.WriteToStream(out);
    return dbcellPos;
}

TRowBlock::TRowBlock(int rowCount, int colCount)
{
    // 300 rows give blocks starting at 0, 128 and 256 with 128, 128 and 44 rows. A sheet without
    // rows gets no block.
    for (int first = 0; first < rowCount; first += kRowsPerBlock)
        blocks_.push_back(std::make_unique<TRowStream>(first, std::min(kRowsPerBlock, rowCount - first), colCount));
}

std::vector<int64_t> TRowBlock::WriteToStream(BinaryWriter& out)
{
    std::vector<int64_t> positions;
    for (int i = 0; i < BlockCount(); ++i)
        positions.push_back(blocks_[size_t(i)]->WriteToStream(out, i));
    return positions;
}

int64_t TRowBlock::StreamSize() const
{
    int64_t total = 0;
    for (const auto& b : blocks_)
        total += b->StreamSize();
    return total;
}

// ---- cell formats ----

bool TBIFF8CellFormat::operator==(const TBIFF8CellFormat& o) const
{
    // The fields compared here must include those that go into qHash; a field hashed but not
    // compared would let equal keys have different hashes and be missed in the lookup.
    return Font.Name == o.Font.Name && Font.Size == o.Font.Size && Font.Bold == o.Font.Bold &&
           Font.Italic == o.Font.Italic && Font.Underline == o.Font.Underline && Font.StrikeOut == o.Font.StrikeOut &&
           Font.Charset == o.Font.Charset && AlignFlags == o.AlignFlags && BorderFlags == o.BorderFlags &&
           NumberFormat == o.NumberFormat;
}

size_t qHash(const TBIFF8CellFormat& f, size_t seed)
{
    // The four font switches take bits 0 to 3, the alignment bits 4 to 11 and the borders bits 12
    // to 19, so they do not overlap. Bold with alignment flags 0x21 gives 0x211.
    const int flags = int(f.Font.Bold) | int(f.Font.Italic) << 1 | int(f.Font.Underline) << 2 |
                      int(f.Font.StrikeOut) << 3 | f.AlignFlags << 4 | f.BorderFlags << 12;
    return qHashMulti(seed, f.Font.Name, f.Font.Size, f.Font.Charset, flags, f.NumberFormat);
}

// ---- workbook ----

namespace {

int checkedCount(int n, int max, XlText what)
{
    // A negative count is taken as an empty sheet, while a count above the maximum throws. The
    // maximum itself is accepted.
    if (n < 0)
        return 0;
    if (n > max)
        throw EInvalidArgument(textOf(XlText::TooManyOf).arg(textOf(what)).arg(n).arg(max));
    return n;
}

}  // namespace

// Columns come first in this parameter list, but the dimensions record and the row blocks take
// rows first. In the last initialiser the argument named rows is the parameter, not the member
// being built.
TBIFF8Stream::Worksheet::Worksheet(int cols, int rows, const QString& name)
    : colCount(cols), rowCount(rows), boundSheet(name), colInfo(cols), dimensions(rows, cols), rows(rows, cols)
{
}

TBIFF8Stream::TBIFF8Stream(int colCount, int rowCount, const TBIFF8Font& defaultFont)
{
    sheets_.push_back(std::make_unique<Worksheet>(checkedCount(colCount, kMaxCols, XlText::OfColumns),
                                                  checkedCount(rowCount, kMaxRows, XlText::OfRows),
                                                  QStringLiteral("Sheet1")));
    // The first font appended gets position 0, which the predefined XF records already refer to.
    // It must go in before a cell can add its own font.
    fonts_.Append(std::make_unique<TFONTRecord>(&defaultFont));
}

int TBIFF8Stream::AddSheet(int colCount, int rowCount, const QString& name)
{
    sheets_.push_back(std::make_unique<Worksheet>(checkedCount(colCount, kMaxCols, XlText::OfColumns),
                                                  checkedCount(rowCount, kMaxRows, XlText::OfRows), name));
    // Only the first worksheet is selected and shown when the workbook opens.
    sheets_.back()->window2.Selected = false;
    // The setters work on the current sheet, so a sheet should be filled before the next is added.
    // If a count is refused above, the exception leaves the current sheet unchanged.
    current_ = sheets_.size() - 1;
    return int(current_);
}

void TBIFF8Stream::SetSheetName(const QString& name)
{
    sheet().boundSheet.SetName(name);
}

void TBIFF8Stream::SetCell(int col, int row, uint8_t borderFlags, uint8_t alignFlags, const TBIFF8Font* font,
                           const TBIFF8Value& value, const QString& numberFormat)
{
    Worksheet& ws = sheet();
    if (col < 0 || col >= ws.colCount || row < 0 || row >= ws.rowCount)
        throw EInvalidArgument(textOf(XlText::CellOutsideSheet).arg(col).arg(row));
    // This stands before the key is built because the key dereferences the font.
    if (!font)
        fonts_.Add(std::make_unique<TFONTRecord>(font));  // raises "Шрифт не определен!"
    // Cells share few formats: the font, FORMAT and XF records are looked for (and made)
    // only for a format not met before.
    TBIFF8CellFormat key{*font, alignFlags, borderFlags, numberFormat};
    auto known = xfOf_.constFind(key);
    if (known == xfOf_.constEnd()) {
        // The font and the number format come first because the XF record stores their positions.
        // The key enters the hash last, so an exception on the way leaves no entry without an XF.
        const int fontPosition = fonts_.Add(std::make_unique<TFONTRecord>(font));
        const uint16_t format = formats_.IndexOf(numberFormat);
        const int xf = xfs_.Add(std::make_unique<TXFRecord>(fontPosition, false, alignFlags, borderFlags, format));
        known = xfOf_.insert(std::move(key), uint16_t(xf));
    }

    const auto r = static_cast<uint16_t>(row), c = static_cast<uint16_t>(col);
    TCellRecord cell;
    // An empty text becomes a LABEL and does not enter the shared string table. For other texts
    // sst_.Add also counts a reference, so it must run once per cell that uses the text.
    switch (value.kind) {
    case TBIFF8Value::Empty: cell = TCellRecord::emptyLabel(r, c); break;
    case TBIFF8Value::Number: cell = TCellRecord::number(r, c, value.number); break;
    case TBIFF8Value::Text:
        cell = value.text.isEmpty() ? TCellRecord::emptyLabel(r, c) : TCellRecord::labelSST(r, c, sst_.Add(value.text));
        break;
    }
    // The XF is set after the switch because the cases replace the whole cell record.
    cell.SetXF(known.value());
    ws.rows.Block(row / kRowsPerBlock).AddCell(cell);
}

void TBIFF8Stream::AddMergedCells(const TMergedRange& range)
{
    Worksheet& ws = sheet();
    // Both ends are inclusive, so a single cell is a valid range. Since the first row and column
    // may not exceed the last, testing the last ones against the sheet size bounds the first ones
    // too.
    if (range.FirstRow > range.LastRow || range.FirstCol > range.LastCol || range.LastRow >= ws.rowCount ||
        range.LastCol >= ws.colCount)
        throw EInvalidArgument(
            textOf(XlText::BadCellRange).arg(range.FirstCol).arg(range.FirstRow).arg(range.LastCol).arg(range.LastRow));
    ws.merged.Add(range);
}

void TBIFF8Stream::SetColWidth(int col, int width)
{
    // A column outside the sheet is ignored, where SetCell would throw. SetRowHeight treats rows
    // the same way.
    if (col < 0 || col >= sheet().colCount)
        return;
    sheet().colInfo.Column(col)->Width = static_cast<uint16_t>(std::clamp(width, 0, kMaxColWidth));
}

void TBIFF8Stream::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= sheet().rowCount)
        return;
    sheet().rows.Block(row / kRowsPerBlock).Row(row % kRowsPerBlock)->Height =
        static_cast<uint16_t>(std::clamp(height, 0, kMaxRowHeight));
}

void TBIFF8Stream::SetDefColWidth(int width)
{
    // Adding 128 rounds to the nearest whole character: 2176 (8.5 characters) gives 9, and 2175
    // gives 8.
    sheet().defColWidth.Width = static_cast<uint16_t>(std::clamp((width + 128) / 256, 0, 255));
}

void TBIFF8Stream::SetPageSetup(const TPageSetup* p)
{
    if (!p)
        return;
    Worksheet& ws = sheet();
    ws.setup.Assign(*p);
    // The fit switch is written in the WSBOOL record, not only kept with the page setup, so both
    // copies must change together.
    ws.wsBool.FitToPage = ws.setup.FitToPage;
}

void TBIFF8Stream::SetPageBreaks(const THorizontalPageBreaks* h, const TVerticalPageBreaks* v, TXLNotices* notices)
{
    Worksheet& ws = sheet();
    // A notice concerns only a list passed in this call; one set earlier is not reported again.
    if (h)
        ws.hBreaks.LoadFromBytes(h->ToBytes());
    if (v)
        ws.vBreaks.LoadFromBytes(v->ToBytes());
    // The workbook holds fewer breaks than a document may: say which were left out.
    if (h && ws.hBreaks.DroppedInWorkbook() > 0)
        XLNotify(notices, textOf(XlText::HBreaksDropped).arg(ws.hBreaks.Count()).arg(ws.hBreaks.MaxInWorkbook()));
    if (v && ws.vBreaks.DroppedInWorkbook() > 0)
        XLNotify(notices, textOf(XlText::VBreaksDropped).arg(ws.vBreaks.Count()).arg(ws.vBreaks.MaxInWorkbook()));
}

QByteArray TBIFF8Stream::SaveToBytes(qsizetype extraCapacity)
{
    QByteArray data;
    // One buffer of about the stream's size: growing it by doubling would hold up to
    // twice the workbook, and the old block besides, while it is written.
    data.reserve(StreamSizeEstimate() + extraCapacity);
    BinaryWriter out(data);

    globalsBof_.WriteToStream(out);
    codePage_.WriteToStream(out);
    window1_.WriteToStream(out);
    fonts_.WriteToStream(out);
    formats_.WriteToStream(out);
    xfs_.WriteToStream(out);
    styles_.WriteToStream(out);
    // A workbook without texts gets neither an SST nor an EXTSST.
    if (sst_.Count() > 0) {
        // Padding changes the table itself, so the flag keeps a second save from adding fillers
        // again: 5 strings grow to 8, and another Pad would take them to 16.
        if (!sstPadded_) {
            sst_.Pad();
            sstPadded_ = true;
        }
        std::vector<TSSTRecord::Bucket> buckets;
        // The bucket size depends on the string count and is therefore taken after padding. The
        // SST and the EXTSST must use the same value, and the buckets are known only once the SST
        // is written.
        const int per = sst_.StringsPerBucket();
        sst_.WriteToStream(out, &buckets, per);
        TEXTSSTRecord(per, std::move(buckets)).WriteToStream(out);
    }
    // The sheets' start offsets are unknown at this point, so the place of each BOUNDSHEET is kept
    // for writeSheet to patch, in the same order as sheets_.
    std::vector<qsizetype> boundSheetAt;
    for (const auto& ws : sheets_) {
        boundSheetAt.push_back(out.pos());
        ws->boundSheet.WriteToStream(out);
    }
    globalsEof_.WriteToStream(out);

    for (size_t i = 0; i < sheets_.size(); ++i)
        writeSheet(*sheets_[i], out, data, boundSheetAt[i]);
    return data;
}

void TBIFF8Stream::writeSheet(Worksheet& ws, BinaryWriter& out, QByteArray& data, qsizetype boundSheetAt)
{
    const qsizetype sheetBofAt = out.pos();
    // The 4 skips the record header, so the patch lands on the first data field of the BOUNDSHEET.
    out.patchI32(boundSheetAt + 4, static_cast<int32_t>(sheetBofAt));
    ws.bof.WriteToStream(out);
    TIndexRecord index(ws.rowCount, ws.rows.BlockCount());
    const qsizetype indexAt = out.pos();
    // This copy only holds the place. The position of the record after it can be read once it is
    // written, and goes into the final copy made at the end.
    index.WriteToStream(out);
    index.NextRecordPosition = static_cast<int32_t>(out.pos());
    ws.wsBool.WriteToStream(out);
    ws.hBreaks.WriteToWorkbook(out);
    ws.vBreaks.WriteToWorkbook(out);
    // Margins the document gave, in inches; the others keep the reader's defaults.
    const std::pair<uint16_t, int> margins[] = {{0x0026, ws.setup.LeftMargin},
                                                {0x0027, ws.setup.RightMargin},
                                                {0x0028, ws.setup.TopMargin},
                                                {0x0029, ws.setup.BottomMargin}};
    // A margin of 20 mm becomes 20 / 25.4, about 0.787 inch. Zero or less writes no record.
    for (const auto& [id, millimetres] : margins)
        if (millimetres > 0)
            TMarginRecord(id, millimetres / 25.4).WriteToStream(out);
    ws.setup.WriteToStream(out);
    ws.defColWidth.WriteToStream(out);
    ws.colInfo.WriteToStream(out);
    ws.dimensions.WriteToStream(out);
    // One DBCELL position comes back per block, matching the block count with which the INDEX was
    // created.
    const std::vector<int64_t> dbcells = ws.rows.WriteToStream(out);
    for (size_t i = 0; i < dbcells.size(); ++i)
        index.DBCellPositions[i] = static_cast<int32_t>(dbcells[i]);
    ws.window2.WriteToStream(out);
    ws.merged.WriteToStream(out);
    ws.eof.WriteToStream(out);

    // The INDEX record learns its positions once the rows are out.
    QByteArray indexBytes;
    BinaryWriter indexOut(indexBytes);
    index.WriteToStream(indexOut);
    // The replacement must have the length of the placeholder, otherwise the offsets already
    // recorded for later data would shift.
    data.replace(indexAt, indexBytes.size(), indexBytes);
}

int64_t TBIFF8Stream::StreamSizeEstimate() const
{
    // The records that grow with the sheet; the others take less than the margin.
    constexpr int64_t kSmallRecords = 4096;
    int64_t total = kSmallRecords + fonts_.TotalSize() + formats_.TotalSize() + xfs_.TotalSize() + styles_.TotalSize() +
                    sst_.StreamSizeEstimate();
    for (const auto& ws : sheets_)
        total += ws->colInfo.TotalSize() + ws->rows.StreamSize() + ws->merged.StreamSize();
    // The first sheet shares its allowance with the workbook-wide records; further sheets add 4096
    // bytes each. The constructor makes one sheet, so the unsigned subtraction does not wrap. The
    // result only sets a capacity: a low estimate costs a reallocation, not wrong output.
    return total + kSmallRecords * int64_t(sheets_.size() - 1);
}

QByteArray TBIFF8Stream::SaveToCompoundFile()
{
    // The file is made around the stream in its own buffer, not copied into a second one.
    QByteArray data = SaveToBytes(CompoundFileWriter::overhead(StreamSizeEstimate()));
    CompoundFileWriter::wrapStream(QStringLiteral("Workbook"), data);
    return data;
}

void TBIFF8Stream::SaveToFile(const QString& fileName)
{
    // The whole file is built in memory before saveBytes touches the disk, so an exception while
    // building leaves an existing file in place.
    CompoundFileWriter::saveBytes(fileName, SaveToCompoundFile());
}
