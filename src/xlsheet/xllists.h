#pragma once
// The sparse lists of the sheet (the XLLists family). Every collection of a sheet is
// addressed by a non-negative integer and stored in fixed-size blocks that are allocated
// only where something is stored: rows of a section, cells of a row, attribute layers,
// column widths and row heights.
//
//   TSList          32-bit words; 0 means "nothing stored"; has a stored form
//   TProZeroSList   stores value - Default, so the default is never stored
//   TZeroSList      as TProZeroSList; changing the default forgets every stored value
//   TDefSList       stores value + 1; a stored 0 reads as Default
//   TObjectSList<T> owned objects
//   TListSList<C>   owned child lists of class C, created on first access
#include <QIODevice>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "xlsheet/xlerror.h"

// The block storage under every list of the family. W is the stored word: a 32-bit
// integer for value lists, a pointer for object lists.
template <typename W> class XLBlockList {
public:
    XLBlockList() = default;
    XLBlockList(const XLBlockList&) = delete;
    XLBlockList& operator=(const XLBlockList&) = delete;
    virtual ~XLBlockList() = default;

    // Highest index that may hold a non-zero word; -1 when the list is empty.
    int Last() const
    {
        SettleLast();
        return last_;
    }
    bool IsEmpty() const { return Last() < 0; }
    // Logical count set by the owner (columns, rows ...); stored with the list.
    int Count() const { return count_; }
    // Block mode: 0 = blocks of 16 entries, 1 = blocks of 256.
    int Mode() const { return mode_; }
    int BlockSize() const { return 1 << shift_; }
    int BlockSlots() const { return int(blocks_.size()); }
    int AllocatedBlocks() const;
    // Highest index a list of this mode can address (65,536 blocks).
    int MaxIndex() const { return (kMaxBlocks << shift_) - 1; }

    W RawGet(int index) const
    {
        if (index < 0 || index > last_)
            return W{};
        if (index == cacheIndex_)
            return cacheValue_;
        const W* block = blocks_[size_t(index >> shift_)].get();
        const W v = block ? block[index & mask_] : W{};
        cacheIndex_ = index;
        cacheValue_ = v;
        return v;
    }
    void RawPut(int index, W value);
    // RawPut(i, value) for every i from `first` to `last`, a block at a time.
    void RawFill(int first, int last, W value);
    // Moves the entries Index..Last up by one, stores Value at Index and reports the moves.
    void RawInsert(int index, W value);
    // Count := N, then every entry at N or above is freed and emptied.
    void SetCount(int n);

    // Visits the non-zero entries in ascending order; stops at the first non-zero result.
    template <typename F> int ForEachRaw(F&& callback) const
    {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const W* block = blocks_[b].get();
            if (!block)
                continue;
            const int base = int(b) << shift_;
            const int size = 1 << shift_;
            for (int i = 0; i < size; ++i) {
                if (block[i] != W{}) {
                    if (int r = callback(base + i, block[i]))
                        return r;
                }
            }
        }
        return 0;
    }

    // Frees every block; the mode is kept.
    virtual void Clear() { ReleaseBlocks(); }

protected:
    // Called for each entry that SetCount drops.
    virtual void FreeItem(W) { }
    // Called after an insertion for the indexes whose content moved.
    virtual void Moved(int /*first*/, int /*last*/) { }

    void ReleaseBlocks();
    // The blocks, taken out of the list, which is left empty (its mode kept).
    std::vector<std::unique_ptr<W[]>> TakeBlocks()
    {
        std::vector<std::unique_ptr<W[]>> taken;
        taken.swap(blocks_);
        ReleaseBlocks();
        return taken;
    }
    void SetMode(int mode);
    W* EnsureBlock(int blockIndex);
    const W* BlockAt(int blockIndex) const { return blocks_[size_t(blockIndex)].get(); }
    void RecomputeLast(int from);
    // After the last entry was emptied the highest one is looked for only when asked:
    // a list whose end is emptied and filled again, row after row, would otherwise
    // search back over its empty entries every time.
    void SettleLast() const
    {
        if (lastStale_)
            FindLast(last_);
    }
    void InvalidateCache() const { cacheIndex_ = -1; }
    void SetCountField(int n) { count_ = n; }

    static constexpr int kMaxBlocks = 65536;

private:
    std::vector<std::unique_ptr<W[]>> blocks_;
    int shift_ = 4;
    int mask_ = 15;
    int mode_ = 0;
    // At least the highest non-zero index (exactly it unless lastStale_).
    mutable int last_ = -1;
    mutable bool lastStale_ = false;
    void FindLast(int from) const;
    int count_ = 0;
    mutable int cacheIndex_ = -1;
    mutable W cacheValue_{};
};

// 32-bit value lists with a stored form.
class TSList : public XLBlockList<int32_t> {
public:
    ~TSList() override = default;
    int32_t Get(int index) const { return RawGet(index); }
    void Put(int index, int32_t value) { RawPut(index, value); }
    // Put(i, value) for every i from `first` to `last`.
    void Fill(int first, int last, int32_t value) { RawFill(first, last, value); }
    void Insert(int index, int32_t value) { RawInsert(index, value); }
    template <typename F> int ForEach(F&& callback) const { return ForEachRaw(std::forward<F>(callback)); }
    // The stored form: Mode byte, Count, number of blocks, then per allocated block its
    // index and its raw words.
    virtual void ReadData(QIODevice& stream);
    virtual void WriteData(QIODevice& stream) const;
};

// A list with a default value that is never stored (stored word = value - Default).
class TProZeroSList : public TSList {
public:
    int32_t Default() const { return default_; }
    virtual void SetDefault(int32_t value) { default_ = value; }
    int32_t Get(int index) const { return int32_t(uint32_t(RawGet(index)) + uint32_t(default_)); }
    void Put(int index, int32_t value) { RawPut(index, int32_t(uint32_t(value) - uint32_t(default_))); }
    void Fill(int first, int last, int32_t value)
    {
        RawFill(first, last, int32_t(uint32_t(value) - uint32_t(default_)));
    }
    void Insert(int index, int32_t value) { RawInsert(index, int32_t(uint32_t(value) - uint32_t(default_))); }

private:
    int32_t default_ = 0;
};

// As TProZeroSList; changing the default forgets every stored value.
class TZeroSList : public TProZeroSList {
public:
    void SetDefault(int32_t value) override
    {
        TProZeroSList::SetDefault(value);
        Clear();
    }
};

// Stored word = value + 1; a stored 0 reads as Default and a value equal to Default is
// stored as 0, so entries that were never written follow a later change of the default.
class TDefSList : public TSList {
public:
    int32_t Default() const { return default_; }
    void SetDefault(int32_t value) { default_ = value; }
    int32_t Get(int index) const
    {
        const int32_t s = RawGet(index);
        return s == 0 ? default_ : int32_t(uint32_t(s) - 1u);
    }
    void Put(int index, int32_t value) { RawPut(index, Encode(value)); }
    void Fill(int first, int last, int32_t value) { RawFill(first, last, Encode(value)); }
    void Insert(int index, int32_t value) { RawInsert(index, Encode(value)); }

private:
    int32_t Encode(int32_t v) const { return v == default_ ? 0 : int32_t(uint32_t(v) + 1u); }
    int32_t default_ = 0;
};

// A list of owned objects. Removing an entry through SetCount or Clear frees it.
template <typename T> class TObjectSList : public XLBlockList<T*> {
    using Base = XLBlockList<T*>;

public:
    ~TObjectSList() override { DeleteAll(); }
    T* Get(int index) const { return this->RawGet(index); }
    // Stores an object (taking ownership); the previous object at Index is not freed.
    void Put(int index, T* object) { this->RawPut(index, object); }
    void Insert(int index, T* object) { this->RawInsert(index, object); }
    template <typename F> int ForEach(F&& callback) const { return this->ForEachRaw(std::forward<F>(callback)); }
    void Clear() override
    {
        DeleteAll();
        Base::Clear();
    }

protected:
    void FreeItem(T* object) override { delete object; }

private:
    void DeleteAll()
    {
        // The list is emptied first: an object's destructor may look at the list, and
        // finds none of the objects being deleted there.
        const int size = this->BlockSize();
        for (const auto& block : this->TakeBlocks()) {
            if (!block)
                continue;
            for (int i = 0; i < size; ++i)
                delete block[i];
        }
    }
};

// A list of owned child lists of class C, created on first access.
template <typename C> class TListSList : public TObjectSList<C> {
public:
    // The child at Index, created (and told its index through InitChild) when missing.
    C* GetChild(int index)
    {
        if (index < 0 || index > this->MaxIndex())
            throw EXLGridError(textOf(XlText::ListIndexError).arg(index));
        C* child = this->Get(index);
        if (!child) {
            child = new C();
            this->Put(index, child);
            InitChild(child, index);
        }
        return child;
    }
    C* FindChild(int index) const { return this->Get(index); }

    // Integer N = the children that are not empty, then per such child its index and its
    // own stored form (for lists of value lists).
    void WriteData(QIODevice& stream) const
    {
        WriteCount(stream);
        WriteItems(stream);
    }
    // The two parts of the stored form: N, and the children after it (those from
    // `first` on).
    void WriteCount(QIODevice& stream) const;
    void WriteItems(QIODevice& stream, int first = 0) const;
    void ReadData(QIODevice& stream);

protected:
    virtual void InitChild(C* /*child*/, int /*index*/) { }
};

// Stream helpers are declared here so that the templates below can use them.
void XLWriteInteger(QIODevice& stream, int32_t value);
int32_t XLReadInteger(QIODevice& stream);

// ---- template implementation ----

template <typename W> int XLBlockList<W>::AllocatedBlocks() const
{
    int n = 0;
    for (const auto& b : blocks_)
        if (b)
            ++n;
    return n;
}

template <typename W> void XLBlockList<W>::ReleaseBlocks()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    last_ = -1;
    lastStale_ = false;
    cacheIndex_ = -1;
}

template <typename W> void XLBlockList<W>::SetMode(int mode)
{
    mode_ = mode;
    shift_ = mode == 1 ? 8 : 4;
    mask_ = (1 << shift_) - 1;
}

template <typename W> W* XLBlockList<W>::EnsureBlock(int blockIndex)
{
    if (blockIndex < 0 || blockIndex >= kMaxBlocks)
        throw EXLGridError(textOf(XlText::ListIndexError).arg(blockIndex << shift_));
    if (size_t(blockIndex) >= blocks_.size())
        blocks_.resize(size_t(blockIndex) + 1);
    auto& slot = blocks_[size_t(blockIndex)];
    if (!slot)
        slot.reset(new W[size_t(1) << shift_]());
    return slot.get();
}

template <typename W> void XLBlockList<W>::RecomputeLast(int from)
{
    FindLast(from);
}

template <typename W> void XLBlockList<W>::FindLast(int from) const
{
    int i = std::min(from, int(blocks_.size() << shift_) - 1);
    while (i >= 0) {
        const W* block = blocks_[size_t(i >> shift_)].get();
        if (!block) {
            i = ((i >> shift_) << shift_) - 1;  // skip to the end of the previous block
            continue;
        }
        if (block[i & mask_] != W{})
            break;
        --i;
    }
    last_ = i;
    lastStale_ = false;
}

template <typename W> void XLBlockList<W>::RawPut(int index, W value)
{
    if (index < 0)
        return;
    if (index > MaxIndex())
        throw EXLGridError(textOf(XlText::ListIndexError).arg(index));
    const int b = index >> shift_;
    if (value == W{}) {
        if (size_t(b) >= blocks_.size() || !blocks_[size_t(b)])
            return;  // nothing stored there
        blocks_[size_t(b)][index & mask_] = value;
        cacheIndex_ = -1;
        if (index == last_)
            lastStale_ = true;  // found again when asked (SettleLast)
        return;
    }
    // The block is most often there already (a row's or a column's list filled in turn).
    W* block = size_t(b) < blocks_.size() ? blocks_[size_t(b)].get() : nullptr;
    (block ? block : EnsureBlock(b))[index & mask_] = value;
    if (index > last_) {
        last_ = index;
        lastStale_ = false;
    }
    cacheIndex_ = -1;
}

template <typename W> void XLBlockList<W>::RawFill(int first, int last, W value)
{
    first = std::max(first, 0);
    if (first > last)
        return;
    // As RawPut one index after another: the indexes up to the highest a list may hold
    // are written before the first one beyond it raises.
    const int end = std::min(last, MaxIndex());
    cacheIndex_ = -1;
    for (int i = first; i <= end;) {
        const int b = i >> shift_;
        const int upTo = std::min(end, ((b + 1) << shift_) - 1);
        W* block = size_t(b) < blocks_.size() ? blocks_[size_t(b)].get() : nullptr;
        if (!block && value != W{})
            block = EnsureBlock(b);
        if (block)
            std::fill(block + (i & mask_), block + (upTo & mask_) + 1, value);
        // The highest entry follows each block written (a block that cannot be had
        // leaves the list as written so far).
        if (value != W{} && upTo > last_) {
            last_ = upTo;
            lastStale_ = false;
        }
        i = upTo + 1;
    }
    if (value == W{} && last_ >= first && last_ <= end)
        lastStale_ = true;  // found again when asked (SettleLast)
    if (last > end)
        throw EXLGridError(textOf(XlText::ListIndexError).arg(std::max(first, end + 1)));
}

template <typename W> void XLBlockList<W>::RawInsert(int index, W value)
{
    if (index < 0)
        return;
    SettleLast();
    if (index <= last_) {
        if (last_ + 1 > MaxIndex())
            throw EXLGridError(textOf(XlText::ListIndexError).arg(last_ + 1));
        for (int i = last_; i >= index; --i)
            RawPut(i + 1, RawGet(i));
    }
    RawPut(index, value);
    Moved(index + 1, last_);
    Moved(index, index);
}

template <typename W> void XLBlockList<W>::SetCount(int n)
{
    count_ = n;
    SettleLast();
    while (last_ >= 0 && last_ >= n) {
        const int i = last_;
        const W v = RawGet(i);
        RawPut(i, W{});
        FreeItem(v);
        SettleLast();
    }
}

template <typename C> void TListSList<C>::WriteCount(QIODevice& stream) const
{
    int n = 0;
    this->ForEach([&](int, C* child) {
        if (!child->IsEmpty())
            ++n;
        return 0;
    });
    XLWriteInteger(stream, n);
}

template <typename C> void TListSList<C>::WriteItems(QIODevice& stream, int first) const
{
    this->ForEach([&](int index, C* child) {
        if (index >= first && !child->IsEmpty()) {
            XLWriteInteger(stream, index);
            child->WriteData(stream);
        }
        return 0;
    });
}

template <typename C> void TListSList<C>::ReadData(QIODevice& stream)
{
    const int32_t n = XLReadInteger(stream);
    if (n < 0)
        throw EXLReadError(textOf(XlText::ReadError));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t index = XLReadInteger(stream);
        if (index < 0)
            throw EXLReadError(textOf(XlText::ReadError));
        GetChild(index)->ReadData(stream);
    }
}
