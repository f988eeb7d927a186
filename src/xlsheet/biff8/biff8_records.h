#pragma once
// The BIFF8 records of the workbook writer, one class per record, with the values this
// writer puts into them.
#include "xlsheet/biff8/biff8_record.h"

#include <QString>
#include <unordered_map>
#include <vector>

// The font of a cell as the workbook needs it.
struct TBIFF8Font {
    QString Name = QStringLiteral("Arial");
    int Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1;  // the platform's character set number (1 default, 204 Cyrillic)
};

class TEOFRecord : public TSimpleRecord {
public:
    TEOFRecord() : TSimpleRecord(0x000A, 0) { }
};

class TBOFRecord : public TSimpleRecord {
public:
    explicit TBOFRecord(uint16_t type) : TSimpleRecord(0x0809, 16), Type(type) { }
    uint16_t Type;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TWorkbookGlobalsBOFRecord : public TBOFRecord {
public:
    TWorkbookGlobalsBOFRecord() : TBOFRecord(0x0005) { }
};

class TWorksheetBOFRecord : public TBOFRecord {
public:
    TWorksheetBOFRecord() : TBOFRecord(0x0010) { }
};

// CODEPAGE: the texts of the workbook are UTF-16 (1200).
class TCodePageRecord : public TSimpleRecord {
public:
    TCodePageRecord() : TSimpleRecord(0x0042, 2) { }
    uint16_t CodePage = 1200;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TWindow1Record : public TSimpleRecord {
public:
    TWindow1Record() : TSimpleRecord(0x003D, 18) { }

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TFONTRecord : public TSimpleRecord {
public:
    // Raises EInvalidOperation "Шрифт не определен!" when there is no font.
    explicit TFONTRecord(const TBIFF8Font* font);

    uint16_t Height;  // twentieths of a point
    uint16_t Flags;   // bold 1, italic 2, underline 4
    uint16_t ColorIndex = 0;
    uint16_t Weight;  // 700 bold, 400 normal
    uint16_t Escapement = 0;
    uint8_t UnderlineType = 0;
    uint8_t Family = 0;
    uint8_t Charset;
    QString Name;  // at most 255 characters, written as UTF-16

    bool SameAs(const TFONTRecord& other) const;

protected:
    void WriteData(BinaryWriter& out) const override;
};

// Alignment flags of the writer (a cell's layout).
enum : uint8_t {
    xlAlignLeft = 1,
    xlAlignRight = 2,
    xlAlignCenter = 4,
    xlAlignBottom = 8,
    xlAlignTop = 16,
    xlAlignVCenter = 32,
    xlAlignWrap = 64,
};
// Border flags of the writer (which sides have a line).
enum : uint8_t {
    xlBorderLeft = 1,
    xlBorderTop = 2,
    xlBorderBottom = 4,
    xlBorderRight = 8,
};

// FORMAT: a number format code of the workbook under its index (164 and up for the
// formats a workbook defines itself).
class TFormatRecord : public TSimpleRecord {
public:
    // The code is cut to 255 characters (the length of the record's text is one byte
    // wide in the readers that matter).
    TFormatRecord(uint16_t index, const QString& code);
    uint16_t Index;
    QString Code;  // written as UTF-16

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TXFRecord : public TSimpleRecord {
public:
    // fontPosition is the font's place in the font stream (BIFF8 has no font 4, so
    // positions from 4 on are written one higher); formatIndex a built-in number format
    // (0 General) or the index of a FORMAT record.
    TXFRecord(int fontPosition, bool styleFormat, uint8_t alignFlags, uint8_t borderFlags, uint16_t formatIndex = 0);

    uint16_t FontIndex;
    uint16_t FormatIndex;
    uint16_t TypeWord;  // $0001 cell format, $FFF5 style format
    uint8_t Alignment;
    uint32_t BorderStyles;  // thin lines: left bits 0-3, right 4-7, top 8-11, bottom 12-15

    bool SameAs(const TXFRecord& other) const;
    static uint8_t AlignmentByte(uint8_t alignFlags);
    static uint32_t BorderBits(uint8_t borderFlags);

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TStyleRecord : public TSimpleRecord {
public:
    // s: the writer's style number 0..21 (built-in number and outline level derive from it).
    explicit TStyleRecord(int s, uint16_t formatIndex = 0);

    uint16_t FormatIndex;
    uint8_t BuiltIn;
    uint8_t Level;

    bool SameAs(const TStyleRecord& other) const;

protected:
    void WriteData(BinaryWriter& out) const override;
};

// BOUNDSHEET: a worksheet's tab name (at most 31 characters: 8-bit when every
// character fits, UTF-16 otherwise) and where its substream begins.
class TBoundSheetRecord : public TSimpleRecord {
public:
    explicit TBoundSheetRecord(const QString& name = QStringLiteral("Sheet1"));
    void SetName(const QString& name);
    const QString& Name() const { return name_; }
    int32_t SheetPosition = 0;

protected:
    void WriteData(BinaryWriter& out) const override;

private:
    bool compressed() const;
    QString name_;
};

// WSBOOL: the sheet's options; FitToPage makes readers apply the fit values of SETUP
// (without it they print at the scale and ignore them).
class TWSBoolRecord : public TSimpleRecord {
public:
    TWSBoolRecord() : TSimpleRecord(0x0081, 2) { }
    bool FitToPage = false;

protected:
    void WriteData(BinaryWriter& out) const override;
};

// LEFTMARGIN ($0026), RIGHTMARGIN ($0027), TOPMARGIN ($0028), BOTTOMMARGIN ($0029): one
// page margin in inches.
class TMarginRecord : public TSimpleRecord {
public:
    TMarginRecord(uint16_t id, double inches) : TSimpleRecord(id, 8), Inches(inches) { }
    double Inches;

protected:
    void WriteData(BinaryWriter& out) const override;
};

// DEFCOLWIDTH: the width of the columns without a COLINFO, in characters of font 0.
class TDefColWidthRecord : public TSimpleRecord {
public:
    TDefColWidthRecord() : TSimpleRecord(0x0055, 2) { }
    uint16_t Width = 8;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TIndexRecord : public TSimpleRecord {
public:
    TIndexRecord(int rowCount, int blockCount);
    int32_t RowCount;
    int32_t NextRecordPosition = 0;
    std::vector<int32_t> DBCellPositions;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TColInfoRecord : public TSimpleRecord {
public:
    TColInfoRecord(uint16_t first, uint16_t last, uint16_t width)
        : TSimpleRecord(0x007D, 12), First(first), Last(last), Width(width)
    {
    }
    uint16_t First, Last, Width;  // width in 1/256 of a character

    bool SameAs(const TColInfoRecord& o) const { return First == o.First && Last == o.Last && Width == o.Width; }

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TDimensionsRecord : public TSimpleRecord {
public:
    TDimensionsRecord(int rowCount, int colCount)
        : TSimpleRecord(0x0200, 14), RowCount(rowCount), ColCount(colCount) { }
    int32_t RowCount;
    int ColCount;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TRowRecord : public TSimpleRecord {
public:
    TRowRecord(uint16_t row, uint16_t colCount) : TSimpleRecord(0x0208, 16), Row(row), ColCount(colCount) { }
    uint16_t Row;
    uint16_t ColCount;
    uint16_t Height = 400;  // twips

protected:
    void WriteData(BinaryWriter& out) const override;
};

// A cell record, kept by value in its row block (a worksheet holds hundreds of thousands
// of them): NUMBER, LABELSST, or LABEL with the empty text (an empty cell or an empty
// text).
struct TCellRecord {
    enum Kind : uint8_t { Number, LabelSST, EmptyLabel };
    uint16_t Row = 0, Col = 0;
    uint16_t XF = 0;
    Kind Type = EmptyLabel;
    union {
        double Value = 0;     // Number
        int32_t StringIndex;  // LabelSST: the text's index in the shared string table
    };

    static TCellRecord number(uint16_t row, uint16_t col, double value);
    static TCellRecord labelSST(uint16_t row, uint16_t col, int32_t stringIndex);
    static TCellRecord emptyLabel(uint16_t row, uint16_t col);
    void SetXF(int index) { XF = static_cast<uint16_t>(index); }
    // Bytes the record takes in the stream (header included): 18, 14 or 13.
    int64_t StreamSize() const;
    void WriteToStream(BinaryWriter& out) const;
};

class TDBCELLRecord : public TSimpleRecord {
public:
    explicit TDBCELLRecord(int rows) : TSimpleRecord(0x00D7, 4 + 2 * rows), Offsets(rows, 0) { }
    int32_t RowOffset = 0;
    std::vector<uint16_t> Offsets;

protected:
    void WriteData(BinaryWriter& out) const override;
};

class TWindow2Record : public TSimpleRecord {
public:
    TWindow2Record() : TSimpleRecord(0x023E, 18) { }
    // The worksheet is selected and shown when the workbook opens (the first one).
    bool Selected = true;

protected:
    void WriteData(BinaryWriter& out) const override;
};

struct TMergedRange {
    uint16_t FirstRow, LastRow, FirstCol, LastCol;
};

// MERGEDCELLS: all merged ranges of the sheet, written as records of up to 1,027 ranges.
class TMergedCellsRecord : public TSimpleRecord {
public:
    static constexpr int kRangesPerRecord = 1027;
    static constexpr int kMaxRanges = 65535;

    TMergedCellsRecord() : TSimpleRecord(0x00E5, 2) { }
    // Ignores a range one of whose corners lies inside a range already present;
    // raises EInvalidArgument when 65,535 ranges are present.
    void Add(const TMergedRange& range);
    void WriteToStream(BinaryWriter& out) const override;
    int64_t StreamSize() const override;
    const std::vector<TMergedRange>& Ranges() const { return ranges_; }

private:
    bool ContainsPoint(int row, int col) const;

    std::vector<TMergedRange> ranges_;
    // Ranges by the bands of 16 rows they cover, so that the corner test looks only at
    // ranges near the point.
    std::unordered_map<int, std::vector<int>> bands_;
};
