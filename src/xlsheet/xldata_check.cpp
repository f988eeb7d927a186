#include "xlsheet/xldata_check.h"

#include "platform/binary_io.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlsheet.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The largest index of a list in block mode 0 (65,536 blocks of 16 entries): rows of a
// section, cells of a row, children of a layer.
constexpr int32_t kMaxListIndex = 65536 * 16 - 1;
constexpr int32_t kMaxBlocks = 65536;
// Rough costs of what the reader builds, in bytes.
constexpr int64_t kSlotCost = 8;        // a slot of a block table
constexpr int64_t kCellCost = 256;      // a cell object with its font and texts
constexpr int64_t kRowCost = 128;       // a row object
constexpr int64_t kChildListCost = 96;  // a child list of a layer
constexpr int64_t kUnionRowCost = 64;   // a merged area's entry for one row it covers

[[noreturn]] void broken()
{
    throw EXLReadError(textOf(XlText::ReadError));
}

class Walker {
public:
    Walker(const QByteArray& data, XLDataCounts counts)
        : in_(data), counts_(counts), budget_(kXLDataMemoryBudget + 16 * int64_t(data.size()))
    {
    }

    int64_t run()
    {
        in_.skip(4);  // magic, checked by the reader
        lengthBlock();
        lengthBlock();
        const uint8_t sizeFlags = in_.u8();
        for (int bit = 0; bit < 4; ++bit) {
            if (!(sizeFlags & (1 << bit)))
                continue;
            const int32_t count = sList();
            if (count < 0 || count > TXLSheet::kMaxCount)
                broken();
            switch (bit) {
            case 0: counts_.titleCols = count; break;
            case 1: counts_.titleRows = count; break;
            case 2: counts_.colCount = count; break;
            case 3: counts_.rowCount = count; break;
            }
        }
        if (counts_.colCount > 0 && counts_.titleRows > 0)
            section();
        if (counts_.rowCount > 0 && counts_.titleCols > 0)
            section();
        if (counts_.titleCols > 0 && counts_.titleRows > 0)
            section();
        if (counts_.colCount > 0 && counts_.rowCount > 0)
            section();
        return in_.pos();
    }

private:
    void spend(int64_t bytes)
    {
        used_ += bytes;
        if (used_ > budget_)
            broken();
    }

    void lengthBlock()
    {
        const int32_t length = in_.i32();
        if (length < 4)
            broken();
        in_.skip(length - 4);
    }

    // A TSList stored form; returns its Count.
    int32_t sList()
    {
        const uint8_t mode = in_.u8();
        if (mode > 1)
            broken();
        const int32_t count = in_.i32();
        const int32_t blocks = in_.i32();
        if (blocks < 0 || blocks > kMaxBlocks)
            broken();
        const qsizetype blockBytes = (mode ? 256 : 16) * 4;
        if (qsizetype(blocks) > in_.remaining() / (4 + blockBytes))
            broken();
        int32_t maxBlock = -1;
        for (int32_t k = 0; k < blocks; ++k) {
            const int32_t index = in_.i32();
            if (index < 0 || index >= kMaxBlocks)
                broken();
            maxBlock = std::max(maxBlock, index);
            in_.skip(blockBytes);
        }
        spend(int64_t(maxBlock + 1) * kSlotCost + int64_t(blocks) * blockBytes);
        return count;
    }

    void listSList()
    {
        const int32_t n = in_.i32();
        if (n < 0 || qsizetype(n) > in_.remaining() / 13)  // index + the smallest list
            broken();
        int32_t maxIndex = -1;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t index = in_.i32();
            if (index < 0 || index > kMaxListIndex)
                broken();
            maxIndex = std::max(maxIndex, index);
            spend(kChildListCost);
            sList();
        }
        spend(int64_t(maxIndex / 16 + 1) * kSlotCost);
    }

    void section()
    {
        const int32_t flags = in_.i32();
        if (flags & 1) {
            const int32_t n = in_.i32();
            if (n < 0 || qsizetype(n) > in_.remaining() / 16)
                broken();
            for (int32_t k = 0; k < n; ++k) {
                const int32_t left = in_.i32(), top = in_.i32(), right = in_.i32(), bottom = in_.i32();
                if (left < 0 || top < 0 || right <= left || bottom <= top || right > TXLSheet::kMaxCount ||
                    bottom > TXLSheet::kMaxCount)
                    broken();
                spend(int64_t(bottom - top) * kUnionRowCost);
            }
        }
        if (flags & 2) {
            int32_t maxRow = -1;
            for (;;) {
                const int32_t row = in_.i32();
                if (row == -1)
                    break;
                if (row < 0 || row > kMaxListIndex)
                    broken();
                maxRow = std::max(maxRow, row);
                spend(kRowCost);
                int32_t maxCol = -1;
                for (;;) {
                    const int32_t col = in_.i32();
                    if (col == -1)
                        break;
                    if (col < 0 || col > kMaxListIndex)
                        broken();
                    maxCol = std::max(maxCol, col);
                    in_.i32();  // class code, checked by the reader
                    lengthBlock();
                    spend(kCellCost);
                }
                spend(int64_t(maxCol / 16 + 1) * kSlotCost + 16 * kSlotCost);
            }
            spend(int64_t(maxRow / 16 + 1) * kSlotCost);
        }
        for (int layer = 0; layer < 8; ++layer)
            if (flags & (1 << (layer + 2)))
                listSList();
    }

    BinaryReader in_;
    XLDataCounts counts_;
    int64_t budget_;
    int64_t used_ = 0;
};

}  // namespace

int64_t XLCheckStoredSheet(const QByteArray& data, XLDataCounts counts)
{
    try {
        return Walker(data, counts).run();
    } catch (const EReadError&) {
        broken();
    }
}
