#pragma once
// What the demo data generator and its extensions share: a random generator that
// draws the same numbers on every platform, and multi-row INSERT statements of a
// fixed column list.
#include "core/schema/structure_kinds.h"
#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace demo {

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) { }
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// Parameters per INSERT statement. The embedded engine looks bound parameters up by
// number in a list, so its statements stay short; PostgreSQL gains from fewer round
// trips.
inline int maxParams(const Connection& c)
{
    return c.engine() == DbEngine::SQLite ? 120 : 1000;
}

// Multi-row INSERT statements of a fixed column list, with positional parameters.
class BatchInsert {
public:
    // Rows of a table with a foreign key go after the rows of its parent: flushing
    // flushes the parent first.
    BatchInsert(Connection& c, const QString& table, const QStringList& columns, BatchInsert* parent = nullptr)
        : c_(c),
          parent_(parent),
          table_(table),
          columns_(columns),
          rowsPerStatement_(std::max(1, std::min(200, maxParams(c) / int(columns.size()))))
    {
    }
    ~BatchInsert() = default;

    void add(std::vector<Variant> row)
    {
        Q_ASSERT(row.size() == size_t(columns_.size()));
        for (Variant& v : row)
            pending_.push_back(std::move(v));
        ++pendingRows_;
        ++total_;
        if (pendingRows_ == rowsPerStatement_)
            flush();
    }

    void flush()
    {
        if (pendingRows_ == 0)
            return;
        if (parent_)
            parent_->flush();
        if (pendingRows_ != preparedRows_) {
            const QString one = u'(' + QStringList(columns_.size(), QStringLiteral("?")).join(u',') + u')';
            sql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table_, columns_.join(QStringLiteral(", "))) +
                   QStringList(pendingRows_, one).join(QStringLiteral(", "));
            preparedRows_ = pendingRows_;
        }
        c_.execute(sql_, pending_);
        pending_.clear();
        pendingRows_ = 0;
    }

    int total() const { return total_; }

private:
    Connection& c_;
    BatchInsert* parent_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_;
    std::vector<Variant> pending_;
    int pendingRows_ = 0;
    int preparedRows_ = -1;
    QString sql_;
    int total_ = 0;
};

// The first element-code level of a kind's tree (for defect element codes); 103 for a
// kind without a tree.
inline qint64 treeRootOfKind(int code)
{
    const StructureKindRow* kind = StructureKindOf(code);
    return kind && kind->treeRoot ? kind->treeRoot : 103;
}

}  // namespace demo
