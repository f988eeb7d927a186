/*
 * Converts page setup and page break lists between their stored bytes, their objects and the
 * records of the workbook. A stored setup is read into TDocumentPageSetup, taken over by
 * TPageSetup::AssignData and written by WriteData. A break list has two written forms: the full
 * one, which can be loaded again, and the workbook one, cut to what Excel accepts. Its Size has to
 * follow the number of entries, so each change of the list sets it anew.
 */
#include "xlsheet/biff8/biff8_page.h"

#include <algorithm>

// Thirteen 16-bit fields and two doubles make 26 + 16 = 42 bytes. The order is the stored format
// and must stay the same as in fromBytes.
QByteArray TDocumentPageSetup::toBytes() const
{
    QByteArray b;
    BinaryWriter out(b);
    out.u16(PaperSize);
    out.u16(ScalePercent);
    out.u16(StartPageNumber);
    out.u16(FitPageCountW);
    out.u16(FitPageCountH);
    out.u16(OPTIONS);
    out.u16(PrintResolution);
    out.u16(PrintResolutionVertical);
    out.f64(HeaderMargin);
    out.f64(FooterMargin);
    out.u16(NumberOfCopies);
    out.u16(LeftMargin);
    out.u16(RightMargin);
    out.u16(TopMargin);
    out.u16(BottomMargin);
    Q_ASSERT(b.size() == kSize);
    return b;
}

TDocumentPageSetup TDocumentPageSetup::fromBytes(const QByteArray& bytes)
{
    // The exact length is checked before anything is read, so a shorter or longer record is
    // refused as a whole.
    if (bytes.size() != kSize)
        throw EReadError(QString::fromLatin1(kStreamReadError));
    BinaryReader in(bytes);
    TDocumentPageSetup d;
    d.PaperSize = in.u16();
    d.ScalePercent = in.u16();
    d.StartPageNumber = in.u16();
    d.FitPageCountW = in.u16();
    d.FitPageCountH = in.u16();
    d.OPTIONS = in.u16();
    d.PrintResolution = in.u16();
    d.PrintResolutionVertical = in.u16();
    d.HeaderMargin = in.f64();
    d.FooterMargin = in.f64();
    d.NumberOfCopies = in.u16();
    d.LeftMargin = in.u16();
    d.RightMargin = in.u16();
    d.TopMargin = in.u16();
    d.BottomMargin = in.u16();
    return d;
}

// 34 is the length of what WriteData puts out: nine 16-bit fields and two doubles, 18 + 16. A
// change there has to change it here.
TPageSetup::TPageSetup() : TSimpleRecord(0x00A1, 34)
{
}

// -1 means "keep the present value" for each parameter.
void TPageSetup::SetParams(int paperSize, int scale, int pageStart, int fitWidth, int fitHeight, int options,
                           int copies)
{
    if (paperSize != -1)
        PaperSize = static_cast<uint16_t>(paperSize);
    if (scale != -1)
        Scale = static_cast<uint16_t>(scale);
    if (pageStart != -1)
        PageStart = static_cast<uint16_t>(pageStart);
    // One fit value is enough to switch fitting on, and both are then stored. A missing one turns
    // from -1 into 65535 and is capped, so a width of 1 with a height of -1 gives 1 and 256.
    if (fitWidth != -1 || fitHeight != -1) {
        FitWidth = std::min<uint16_t>(static_cast<uint16_t>(fitWidth), 256);
        FitHeight = std::min<uint16_t>(static_cast<uint16_t>(fitHeight), 256);
        FitToPage = true;
    }
    if (options != -1)
        Options = static_cast<uint16_t>(options);
    if (copies != -1)
        Copies = static_cast<uint16_t>(copies);
}

// When both stored page counts are $FFFF they arrive as -1, and FitToPage is not switched on.
void TPageSetup::AssignData(const TDocumentPageSetup& d)
{
    // The signed fields read $FFFF as -1; the unsigned ones are always taken.
    SetParams(d.PaperSize, int16_t(d.ScalePercent), d.StartPageNumber, int16_t(d.FitPageCountW),
              int16_t(d.FitPageCountH), d.OPTIONS, d.NumberOfCopies);
    LeftMargin = d.LeftMargin;
    RightMargin = d.RightMargin;
    TopMargin = d.TopMargin;
    BottomMargin = d.BottomMargin;
}

void TPageSetup::Assign(const TPageSetup& s)
{
    SetParams(s.PaperSize, s.Scale, s.PageStart, s.FitWidth, s.FitHeight, s.Options, s.Copies);
    // Must follow SetParams: the fit fields are unsigned and never -1, so that call has just set
    // FitToPage to true even if the source has it off.
    FitToPage = s.FitToPage;
    LeftMargin = s.LeftMargin;
    RightMargin = s.RightMargin;
    TopMargin = s.TopMargin;
    BottomMargin = s.BottomMargin;
}

void TPageSetup::WriteData(BinaryWriter& out) const
{
    out.u16(PaperSize);
    out.u16(Scale);
    out.u16(PageStart);
    out.u16(FitWidth);
    out.u16(FitHeight);
    out.u16(Options);
    out.u16(HResolution);
    out.u16(VResolution);
    out.f64(HeaderMargin);
    out.f64(FooterMargin);
    out.u16(Copies);
}

void TPageBreaks::Add(const TPageBreakEntry& entry)
{
    // Tested before the insertion, so a refused entry leaves the list and Size as they were.
    if (Count() >= kMaxEntries)
        throw EInvalidArgument(biff8Message(XlText::TooManyRecords, Count(), Id));
    Entries.push_back(entry);
    // The count takes 2 bytes and each entry three 16-bit words: 3 entries give 20. Size is
    // written as 16 bits, which holds for up to 10922 entries.
    Size = 2 + 6 * Count();
}

void TPageBreaks::Clear()
{
    Entries.clear();
    Size = 2;
}

void TPageBreaks::WriteToStream(BinaryWriter& out) const
{
    out.u16(Id);
    out.u16(static_cast<uint16_t>(Size));
    out.u16(static_cast<uint16_t>(Count()));
    for (const TPageBreakEntry& e : Entries) {
        out.u16(e.Index);
        out.u16(e.First);
        out.u16(e.Last);
    }
}

// The stored Id and Size are skipped; the count alone decides how much is read, and Size is worked
// out again from it.
void TPageBreaks::LoadFromStream(BinaryReader& in)
{
    in.u16();  // Id
    in.u16();  // Size
    const int count = in.u16();
    if (count > kMaxEntries)
        throw EInvalidArgument(biff8Message(XlText::TooManyRecords, count, Id));
    // Asks for the bytes of all entries, 600 for a count of 100, before the old list is cleared
    // and memory is reserved.
    in.require(qsizetype(count) * 6);
    Entries.clear();
    Entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        TPageBreakEntry e;
        e.Index = in.u16();
        e.First = in.u16();
        e.Last = in.u16();
        Entries.push_back(e);
    }
    Size = 2 + 6 * count;
}

QByteArray TPageBreaks::ToBytes() const
{
    QByteArray b;
    BinaryWriter out(b);
    WriteToStream(out);
    return b;
}

void TPageBreaks::LoadFromBytes(const QByteArray& bytes)
{
    // No bytes at all means no breaks; a stored list without entries still has its three header
    // words.
    if (bytes.isEmpty()) {
        Clear();
        return;
    }
    BinaryReader in(bytes);
    LoadFromStream(in);
}

// With a limit of 1026, a list of 1030 breaks loses 4, and a shorter list gives 0 instead of a
// negative number.
int TPageBreaks::DroppedInWorkbook() const
{
    return std::max(0, Count() - maxInWorkbook_);
}

// Counts the data after the Id and size words, so it must match the size WriteToWorkbook writes: 2
// + 6 x 1026 = 6158 for a full list of row breaks.
int TPageBreaks::WorkbookSize() const
{
    return 2 + 6 * std::min(Count(), maxInWorkbook_);
}

void TPageBreaks::WriteToWorkbook(BinaryWriter& out) const
{
    // Excel keeps at most 1,026 row breaks and 255 column breaks; more would make the
    // workbook unreadable, so the list is cut there.
    const int n = std::min(Count(), maxInWorkbook_);
    // Size, count and loop use the same n, or a reader would lose its place in the stream. The
    // first n entries in list order are kept; Entries itself is not shortened.
    out.u16(Id);
    out.u16(static_cast<uint16_t>(2 + 6 * n));
    out.u16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        out.u16(Entries[i].Index);
        out.u16(Entries[i].First);
        out.u16(Entries[i].Last);
    }
}
