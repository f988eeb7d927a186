#pragma once
// The Excel 97 (BIFF8) workbook, of one worksheet "Sheet1" or of several: its records
// kept in the order they are written, fonts, formats and texts deduplicated across the
// sheets, cells in blocks of 128 rows, and the whole written into a compound file with
// one stream "Workbook".
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/biff8/biff8_records.h"
#include "xlsheet/biff8/biff8_sst.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TXLNotices;
class Variant;

// An ordered list of records. Add returns the position of an equal record already in the
// list (the new one is dropped), or appends the record and returns its position.
class TSimpleRecordStream {
public:
    virtual ~TSimpleRecordStream() = default;
    // Raises EInvalidArgument "Слишком большое количество записей = %d, запись id=%d" when
    // the position would reach 65,536.
    int Add(std::unique_ptr<TSimpleRecord> record);
    // Appends without looking for an equal record (initial contents).
    void Append(std::unique_ptr<TSimpleRecord> record);
    int Count() const { return int(records_.size()); }
    TSimpleRecord* Item(int i) const { return records_[size_t(i)].get(); }
    void WriteToStream(BinaryWriter& out) const;
    int64_t TotalSize() const;

protected:
    // Streams whose records are never equal (cells) skip the search.
    virtual bool Deduplicates() const { return true; }
    virtual bool Same(const TSimpleRecord&, const TSimpleRecord&) const { return false; }
    std::vector<std::unique_ptr<TSimpleRecord>> records_;
};

class TFontStream : public TSimpleRecordStream {
protected:
    bool Same(const TSimpleRecord& a, const TSimpleRecord& b) const override;
};

class TXFStream : public TSimpleRecordStream {
public:
    TXFStream();  // 15 style formats and one cell format (position 15)

protected:
    bool Same(const TSimpleRecord& a, const TSimpleRecord& b) const override;
};

// FORMAT records: each distinct code once, numbered from 164 (the first index after the
// built-in formats).
class TFormatStream : public TSimpleRecordStream {
public:
    static constexpr int kFirstIndex = 164;
    // The index of the code (adding a FORMAT record when new); 0 (General) for "".
    uint16_t IndexOf(const QString& code);

protected:
    bool Deduplicates() const override { return false; }

private:
    QHash<QString, uint16_t> indexes_;
};

class TStyleStream : public TSimpleRecordStream {
public:
    TStyleStream();  // the 15 built-in styles

protected:
    bool Same(const TSimpleRecord& a, const TSimpleRecord& b) const override;
};

class TColInfoStream : public TSimpleRecordStream {
public:
    explicit TColInfoStream(int colCount);
    TColInfoRecord* Column(int c) const { return static_cast<TColInfoRecord*>(Item(c)); }

protected:
    bool Same(const TSimpleRecord& a, const TSimpleRecord& b) const override;
};

// ROW records of up to 128 consecutive rows, their cell records and their DBCELL.
class TRowStream {
public:
    TRowStream(int firstRow, int rowCount, int colCount);
    int FirstRow() const { return firstRow_; }
    int RowCount() const { return int(rows_.size()); }
    TRowRecord* Row(int i) const { return rows_[size_t(i)].get(); }
    // Adds a cell record of one of the block's rows. Room for a cell at every position
    // of the block is taken at the first one (the export fills every position).
    void AddCell(const TCellRecord& cell);
    int CellCount() const { return int(cells_.size()); }
    // Bytes of the ROW, cell and DBCELL records.
    int64_t StreamSize() const;
    // Writes ROW records, cell records (in row order) and the DBCELL; blockIndex is used
    // in the offset error message. Returns the stream position of the DBCELL.
    int64_t WriteToStream(BinaryWriter& out, int blockIndex);

private:
    int firstRow_;
    int colCount_;
    std::vector<std::unique_ptr<TRowRecord>> rows_;
    std::vector<TCellRecord> cells_;
};

class TRowBlock {
public:
    TRowBlock(int rowCount, int colCount);
    int BlockCount() const { return int(blocks_.size()); }
    TRowStream& Block(int i) { return *blocks_[size_t(i)]; }
    std::vector<int64_t> WriteToStream(BinaryWriter& out);
    int64_t StreamSize() const;

private:
    std::vector<std::unique_ptr<TRowStream>> blocks_;
};

// A cell value for the workbook: nothing, a number or a text.
struct TBIFF8Value {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;
    QString text;

    static TBIFF8Value empty() { return {}; }
    static TBIFF8Value fromNumber(double v) { return {Number, v, {}}; }
    static TBIFF8Value fromText(const QString& t) { return {Text, 0, t}; }
};

// What a cell format (XF record) is made of: the font, the alignment and border flags and
// the number format code. The workbook finds the XF of a cell by it, so that a cell
// whose format is already there costs one lookup.
struct TBIFF8CellFormat {
    TBIFF8Font Font;
    uint8_t AlignFlags = 0;
    uint8_t BorderFlags = 0;
    QString NumberFormat;
    bool operator==(const TBIFF8CellFormat& o) const;
};
size_t qHash(const TBIFF8CellFormat& f, size_t seed = 0);

class TBIFF8Stream {
public:
    // The largest worksheet of the format: 65,536 rows and 256 columns. Larger counts are
    // refused with EInvalidArgument instead of being written as 16-bit numbers that wrap.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxCols = 256;

    // A workbook of one worksheet "Sheet1" of ColCount columns and RowCount rows.
    // DefaultFont is font 0, the font of the Normal style: readers measure column
    // widths in it, so it is the sheet's base font whatever font the cells have.
    TBIFF8Stream(int ColCount, int RowCount, const TBIFF8Font& DefaultFont = TBIFF8Font());

    // Appends a worksheet of its own size and makes it the current one: the cells,
    // sizes, merged areas, page setup and page breaks below go to the current worksheet
    // (the first one until another is added). Returns its position (from 0). The first
    // worksheet is the one selected when the workbook is opened.
    int AddSheet(int ColCount, int RowCount, const QString& Name);
    // The current worksheet's tab name (31 characters at most, any letters).
    void SetSheetName(const QString& Name);
    int SheetCount() const { return int(sheets_.size()); }

    int ColCount() const { return sheet().colCount; }
    int RowCount() const { return sheet().rowCount; }

    // Adds one cell record with its font and cell format: Empty gives a LABEL with the
    // empty text, a number a NUMBER, an empty text a LABEL, any other text a LABELSST.
    // NumberFormat is an Excel number format code ("" General), as XLExcelNumberFormat
    // makes it.
    void SetCell(int Col, int Row, uint8_t BorderFlags, uint8_t AlignFlags, const TBIFF8Font* Font,
                 const TBIFF8Value& Value, const QString& NumberFormat = QString());
    // The same from a Variant: Empty or Null, a string, or anything else as a number.
    void SetCell(int Col, int Row, uint8_t BorderFlags, uint8_t AlignFlags, const TBIFF8Font* Font,
                 const Variant& Value, const QString& NumberFormat = QString());
    void AddMergedCells(const TMergedRange& Range);
    // Width in 1/256 of a character (at most 255 characters); height in twips (at most
    // 409 points).
    void SetColWidth(int Col, int Width);
    void SetRowHeight(int Row, int Height);
    // The width of the columns past ColCount, in 1/256 of a character (DEFCOLWIDTH holds
    // whole characters).
    void SetDefColWidth(int Width);
    // Paper size, scale, first page, fit width and height, options and copies; whether
    // the page is fitted, and the page margins.
    void SetPageSetup(const TPageSetup* PageSetup);
    // Copies of the lists (each written to bytes and read back); nullptr leaves a list as is.
    // Breaks past the workbook's limits are left out of it, with a notice.
    void SetPageBreaks(const THorizontalPageBreaks* HBreaks, const TVerticalPageBreaks* VBreaks,
                       TXLNotices* Notices = nullptr);

    // The "Workbook" stream: all records in order. ExtraCapacity is room the buffer
    // keeps for what its caller adds (the compound file around the stream).
    QByteArray SaveToBytes(qsizetype ExtraCapacity = 0);
    // The compound file holding the stream.
    QByteArray SaveToCompoundFile();
    void SaveToFile(const QString& FileName);
    // About the size of the stream (within a few kilobytes).
    int64_t StreamSizeEstimate() const;

    const TSSTRecord& SST() const { return sst_; }
    const TPageSetup& PageSetup() const { return sheet().setup; }
    const TMergedCellsRecord& MergedCells() const { return sheet().merged; }
    int FontCount() const { return fonts_.Count(); }
    int XFCount() const { return xfs_.Count(); }
    int FormatCount() const { return formats_.Count(); }

private:
    // One worksheet's records.
    struct Worksheet {
        Worksheet(int colCount, int rowCount, const QString& name);
        int colCount;
        int rowCount;
        TBoundSheetRecord boundSheet;
        TWorksheetBOFRecord bof;
        TWSBoolRecord wsBool;
        THorizontalPageBreaks hBreaks;
        TVerticalPageBreaks vBreaks;
        TPageSetup setup;
        TDefColWidthRecord defColWidth;
        TColInfoStream colInfo;
        TDimensionsRecord dimensions;
        TRowBlock rows;
        TWindow2Record window2;
        TMergedCellsRecord merged;
        TEOFRecord eof;
    };
    Worksheet& sheet() { return *sheets_[current_]; }
    const Worksheet& sheet() const { return *sheets_[current_]; }
    // Writes the worksheet's substream into data (through out); its BOUNDSHEET, at
    // boundSheetAt, learns where it begins.
    void writeSheet(Worksheet& ws, BinaryWriter& out, QByteArray& data, qsizetype boundSheetAt);

    TWorkbookGlobalsBOFRecord globalsBof_;
    TCodePageRecord codePage_;
    TWindow1Record window1_;
    TFontStream fonts_;
    TFormatStream formats_;
    TXFStream xfs_;
    TStyleStream styles_;
    TSSTRecord sst_;
    bool sstPadded_ = false;
    TEOFRecord globalsEof_;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    size_t current_ = 0;
    QHash<TBIFF8CellFormat, uint16_t> xfOf_;
};
