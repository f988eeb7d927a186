// The stored sheet form "XLData": base styles, sizes, merged areas, cells and attribute
// layers of the four sections.
#include "xlsheet/xldata.h"

#include "platform/compress.h"
#include "xlsheet/xl_chart.h"
#include "xlsheet/xldata_check.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlmanager.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"

#include <QBuffer>

#include <array>

namespace {

constexpr char kMagic[4] = {'X', 'L', 'G', '\x16'};

// Size lists in the order of the size-flag bits: header column widths, header row
// heights, client column widths, client row heights.
constexpr struct {
    int axis;
    bool title;
} kSizeLists[4] = {{0, true}, {1, true}, {0, false}, {1, false}};

// The sections in stored order, each present only when both of its extents are set.
bool sectionPresent(const TXLSheet& sheet, TXLSector sector)
{
    switch (sector) {
    case sCols: return sheet.ColCount() > 0 && sheet.TitleRows() > 0;
    case sRows: return sheet.RowCount() > 0 && sheet.TitleCols() > 0;
    case sTitle: return sheet.TitleCols() > 0 && sheet.TitleRows() > 0;
    case sClient: return sheet.ColCount() > 0 && sheet.RowCount() > 0;
    }
    return false;
}

constexpr TXLSector kSectorOrder[4] = {sCols, sRows, sTitle, sClient};

void writeSection(TXLSection& section, QIODevice& stream)
{
    bool hasRows = false;
    section.ForEach([&](int, TXLRow*) {
        hasRows = true;
        return 1;
    });
    int32_t flags = 0;
    if (!section.Unions().empty())
        flags |= 1;
    if (hasRows)
        flags |= 2;
    for (int layer = 0; layer < kXLLayerCount; ++layer)
        if (section.LayerHasLists(layer))
            flags |= 1 << (layer + 2);
    XLWriteInteger(stream, flags);

    // The cells and the lists of a layer made ahead while the sheet was filled are each
    // a value of the packer of their own, its first pieces handed over then, the rest as
    // the writer passes them, as is what follows them. Made ahead and unchanged since,
    // they are written as they were made (the pieces and the rest), the rows after them
    // as usual.
    auto* writer = dynamic_cast<TXLByteWriter*>(&stream);
    TPackAhead* ahead = writer ? writer->Ahead() : nullptr;
    const TXLSection::RowsMadeAhead madeAhead = section.TakeRowsAhead(ahead);
    // Begins the value of a part made ahead; true when what was made is written (the
    // caller then writes the rows from made.nextRow on), false when the whole part is
    // to be written.
    auto beginMadeAhead = [&](const TXLSection::MadeAhead& made) {
        writer->BeginRun(made.value, made.handed);
        std::vector<const QByteArray*> pieces;
        for (qint64 k = 0; made.unchanged && k < made.handed; ++k)
            if (const QByteArray* piece = ahead->HandedPiece(made.value, k))
                pieces.push_back(piece);
        if (!made.unchanged || qint64(pieces.size()) != made.handed)
            return false;
        for (const QByteArray* piece : pieces)
            writer->Put(piece->constData(), piece->size());
        writer->Put(made.rest.constData(), made.rest.size());
        return true;
    };

    if (flags & 1) {
        XLWriteInteger(stream, int32_t(section.Unions().size()));
        for (const TXLUnion* area : section.Unions()) {
            const TXLRect& r = area->Rect();
            XLWriteInteger(stream, r.Left);
            XLWriteInteger(stream, r.Top);
            XLWriteInteger(stream, r.Right);
            XLWriteInteger(stream, r.Bottom);
        }
    }
    if (flags & 2) {
        const TXLSection::MadeAhead& made = madeAhead.cells;
        const int first = made.value >= 0 && beginMadeAhead(made) ? made.nextRow : 0;
        section.ForEach([&](int rowIndex, TXLRow* row) {
            if (rowIndex >= first && !row->IsEmpty())
                TXLSection::WriteRowCells(rowIndex, *row, stream);
            return 0;
        });
        if (made.value >= 0)
            writer->BeginRun(ahead->Begin(), 0);
        XLWriteInteger(stream, -1);
    }
    for (int layer = 0; layer < kXLLayerCount; ++layer) {
        if (!(flags & (1 << (layer + 2))))
            continue;
        const TXLSection::MadeAhead& made = madeAhead.layers[size_t(layer)];
        if (made.value < 0) {
            section.WriteLayer(layer, stream);
            continue;
        }
        section.WriteLayerCount(layer, stream);
        section.WriteLayerLists(layer, stream, beginMadeAhead(made) ? made.nextRow : 0);
        writer->BeginRun(ahead->Begin(), 0);
    }
}

void readSection(TXLSection& section, QIODevice& stream)
{
    section.Clear();
    const int32_t flags = XLReadInteger(stream);
    if (flags & 1) {
        const int32_t n = XLReadInteger(stream);
        if (n < 0)
            throw EXLReadError(textOf(XlText::ReadError));
        for (int32_t k = 0; k < n; ++k) {
            TXLRect r;
            r.Left = XLReadInteger(stream);
            r.Top = XLReadInteger(stream);
            r.Right = XLReadInteger(stream);
            r.Bottom = XLReadInteger(stream);
            section.AddStoredUnion(r);
        }
    }
    if (flags & 2) {
        for (;;) {
            const int32_t row = XLReadInteger(stream);
            if (row == -1)
                break;
            for (;;) {
                const int32_t col = XLReadInteger(stream);
                if (col == -1)
                    break;
                const int32_t code = XLReadInteger(stream);
                const TXLCellClass* cls = TXLManager::Instance().ClassByCode(code);
                // A class code that no cell class has cannot be read: the cell's block
                // format is the class's own.
                if (!cls)
                    throw EXLReadError(textOf(XlText::UnknownFormat));
                TXLCell* cell = section.CreateCell(cls, col, row);
                cell->LoadBlock(stream);
            }
        }
    }
    for (int layer = 0; layer < kXLLayerCount; ++layer)
        if (flags & (1 << (layer + 2)))
            section.ReadLayer(layer, stream);
}

// Ends an update and clears the modified mark however the reading ends.
class ReadGuard {
public:
    explicit ReadGuard(TXLSheet& sheet) : sheet_(sheet) { sheet_.BeginUpdate(); }
    ~ReadGuard()
    {
        sheet_.EndUpdate();
        sheet_.SetModified(false);
    }

private:
    TXLSheet& sheet_;
};

}  // namespace

void TXLSheet::WriteXLData(QIODevice& stream)
{
    XLWriteBytes(stream, kMagic, 4);
    GetBaseStyle(0)->SaveBlock(stream);
    GetBaseStyle(1)->SaveBlock(stream);
    uint8_t sizeFlags = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (!SizeList(kSizeLists[bit].axis, kSizeLists[bit].title).IsEmpty())
            sizeFlags |= uint8_t(1 << bit);
    XLWriteByte(stream, sizeFlags);
    for (int bit = 0; bit < 4; ++bit)
        if (sizeFlags & (1 << bit))
            SizeList(kSizeLists[bit].axis, kSizeLists[bit].title).WriteData(stream);
    for (TXLSector sector : kSectorOrder)
        if (sectionPresent(*this, sector))
            writeSection(*Section(sector), stream);
    SetModified(false);
}

void TXLSheet::ReadXLData(QIODevice& stream)
{
    ReadGuard guard(*this);
    ClearSections();
    XLEnsureChartCellClass();

    const qint64 start = stream.pos();
    char magic[4];
    XLReadBytes(stream, magic, 4);
    if (magic[0] != 'X' || magic[1] != 'L' || magic[2] != 'G') {
        if (!stream.isSequential())
            stream.seek(start);
        throw EXLGridError(textOf(XlText::UnknownFormat));
    }
    // The rest is checked as a whole before the sheet is built from it.
    const QByteArray data = QByteArray(magic, 4) + stream.readAll();
    const int64_t length = XLCheckStoredSheet(data, XLDataCounts{ColCount(), RowCount(), TitleCols(), TitleRows()});
    if (!stream.isSequential())
        stream.seek(start + length);

    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    in.seek(4);
    GetBaseStyle(0)->LoadBlock(in);
    GetBaseStyle(1)->LoadBlock(in);
    const uint8_t sizeFlags = XLReadByte(in);
    for (int bit = 0; bit < 4; ++bit)
        if (sizeFlags & (1 << bit))
            SizeList(kSizeLists[bit].axis, kSizeLists[bit].title).ReadData(in);
    for (TXLSector sector : kSectorOrder)
        if (sectionPresent(*this, sector))
            readSection(*Section(sector), in);
    for (TXLSector sector : kSectorOrder)
        Section(sector)->ApplyBaseStyleDefaults();
}

QByteArray XLSaveXLData(TXLSheet& sheet)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    sheet.WriteXLData(out);
    return out.data();
}

void XLLoadXLData(TXLSheet& sheet, const QByteArray& data)
{
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    sheet.ReadXLData(in);
}
