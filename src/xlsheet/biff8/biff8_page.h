#pragma once
// Page setup and page breaks of a document sheet. Documents fill these and keep them in
// the document record set: the PageSetup field holds a TDocumentPageSetup (42 bytes),
// the HPageBreaks / VPageBreaks fields exactly the bytes of WriteToStream. The workbook
// writer copies them into the SETUP and page-break records of a workbook.
#include "xlsheet/biff8/biff8_record.h"

#include <QByteArray>
#include <vector>

// The 42-byte page-setup record of a document (little-endian, no padding).
struct TDocumentPageSetup {
    static constexpr int kSize = 42;

    uint16_t PaperSize = 9;
    uint16_t ScalePercent = 0xFFFF;  // $FFFF keeps the current scale
    uint16_t StartPageNumber = 0;
    uint16_t FitPageCountW = 0xFFFF;  // both fit fields $FFFF keep the fit values
    uint16_t FitPageCountH = 0xFFFF;
    uint16_t OPTIONS = 2;  // 2 portrait, 0 landscape
    uint16_t PrintResolution = 0;
    uint16_t PrintResolutionVertical = 0;
    double HeaderMargin = 0;
    double FooterMargin = 0;
    uint16_t NumberOfCopies = 1;
    uint16_t LeftMargin = 0;
    uint16_t RightMargin = 0;
    uint16_t TopMargin = 0;
    uint16_t BottomMargin = 0;

    QByteArray toBytes() const;
    // Reads the 42 bytes of a PageSetup field; any other length raises EReadError.
    static TDocumentPageSetup fromBytes(const QByteArray& bytes);
};

// SETUP record ($00A1).
class TPageSetup : public TSimpleRecord {
public:
    TPageSetup();

    // Each of PaperSize, Scale, PageStart, Options and Copies is taken unless it is -1.
    // The fit values are kept when both are -1; otherwise each becomes its value as an
    // unsigned 16-bit number, capped at 256 (so a single -1 becomes 256), and the page
    // is fitted to them (FitToPage).
    void SetParams(int PaperSize, int Scale, int PageStart, int FitWidth, int FitHeight, int Options, int Copies);
    // Applies a document's page setup through SetParams, and its four page margins.
    void AssignData(const TDocumentPageSetup& Data);
    // Takes everything of Source: the SETUP values, FitToPage and the margins.
    void Assign(const TPageSetup& Source);

    uint16_t PaperSize = 9;
    uint16_t Scale = 0;
    uint16_t PageStart = 0;
    uint16_t FitWidth = 1;
    uint16_t FitHeight = 0;
    uint16_t Options = 2;
    uint16_t HResolution = 0;
    uint16_t VResolution = 0;
    double HeaderMargin = 0;
    double FooterMargin = 0;
    uint16_t Copies = 1;

    // Whether the fit values apply (the WSBOOL flag of the workbook); a page setup that
    // was never given fit values prints at its scale.
    bool FitToPage = false;
    // Page margins in millimetres, as the document record holds them; 0 is a margin the
    // document did not give, and the reader's default applies.
    int LeftMargin = 0;
    int RightMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 0;

protected:
    void WriteData(BinaryWriter& out) const override;
};

struct TPageBreakEntry {
    uint16_t Index = 0;  // row (horizontal breaks) or column (vertical breaks)
    uint16_t First = 0;  // first column / first row
    uint16_t Last = 0;   // last column / last row
};

// The common part of HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS.
class TPageBreaks : public TSimpleRecord {
public:
    // The most entries a list takes: beyond it the record's 16-bit size would wrap.
    static constexpr int kMaxEntries = (0xFFFF - 2) / 6;

    // Appends an entry; past kMaxEntries raises EInvalidArgument.
    void Add(const TPageBreakEntry& Entry);
    void Clear();
    int Count() const { return int(Entries.size()); }

    // Id, Size, count and entries, without the record size check (the bytes are the
    // document's page-break field); an empty list still writes its 6 bytes.
    void WriteToStream(BinaryWriter& out) const override;
    // Reads what WriteToStream wrote: Id and Size are read and ignored, then the count
    // and the entries, checked against what is left.
    void LoadFromStream(BinaryReader& in);

    // The document field: WriteToStream's bytes; an empty field means no breaks.
    QByteArray ToBytes() const;
    void LoadFromBytes(const QByteArray& bytes);

    // The record as the workbook writes it: at most MaxInWorkbook entries (Excel's limit),
    // within the record size limit.
    void WriteToWorkbook(BinaryWriter& out) const;
    int WorkbookSize() const;
    // How many entries the workbook leaves out (those past MaxInWorkbook).
    int DroppedInWorkbook() const;
    int MaxInWorkbook() const { return maxInWorkbook_; }

    std::vector<TPageBreakEntry> Entries;

protected:
    TPageBreaks(uint16_t id, int maxInWorkbook) : TSimpleRecord(id, 2), maxInWorkbook_(maxInWorkbook) { }

private:
    int maxInWorkbook_;
};

class THorizontalPageBreaks : public TPageBreaks {
public:
    THorizontalPageBreaks() : TPageBreaks(0x001B, 1026) { }
};

class TVerticalPageBreaks : public TPageBreaks {
public:
    TVerticalPageBreaks() : TPageBreaks(0x001A, 255) { }
};
