// The compact row store behind every result.
#include "platform/db/rowstore.h"

#include <gtest/gtest.h>

TEST(RowStore, KeepsCellsAcrossBlocksInsertsAndRemovals)
{
    RowStore s(3);
    const QByteArray big(200000, 'x');  // larger than a pool chunk
    for (int i = 0; i < 5000; ++i) {
        const int r = s.appendRow();
        s.setInt(r, 0, i);
        s.setText(r, 1, QString::fromUtf8("строка %1").arg(i));
        if (i % 1000 == 0)
            s.setBytes(r, 2, big);
        else if (i % 2)
            s.setDouble(r, 2, i / 2.0);
    }
    ASSERT_EQ(s.rowCount(), 5000);
    EXPECT_EQ(s.intAt(4321, 0), 4321);
    EXPECT_EQ(s.textAt(4321, 1), QString::fromUtf8("строка 4321"));
    EXPECT_EQ(s.tag(4322, 2), CellTag::Null);
    EXPECT_EQ(s.doubleAt(4321, 2), 2160.5);
    EXPECT_EQ(s.bytesAt(3000, 2), big);

    s.insertRow(2);
    EXPECT_EQ(s.rowCount(), 5001);
    EXPECT_TRUE(s.isNull(2, 0));
    EXPECT_EQ(s.intAt(3, 0), 2);
    s.setText(2, 1, "inserted");
    s.removeRow(0);
    EXPECT_EQ(s.intAt(0, 0), 1);
    EXPECT_EQ(s.textAt(1, 1), "inserted");
    EXPECT_EQ(s.intAt(4999, 0), 4999);
    const int r = s.appendRow();
    EXPECT_EQ(r, 5000);
    s.setInt(r, 0, -1);
    EXPECT_EQ(s.intAt(5000, 0), -1);

    RowStore one(3);
    one.appendRow();
    one.copyRow(0, s, 1);
    EXPECT_EQ(one.textAt(0, 1), "inserted");
    one.setText(0, 1, QString());
    EXPECT_EQ(one.lengthAt(0, 1), 0);
    EXPECT_EQ(one.tag(0, 1), CellTag::Text);
}

// A result of a few rows takes what they need, not blocks made for thousands; rows
// beyond what was reserved, and values of every size, are still kept.
TEST(RowStore, ASmallResultStaysSmallAndGrowsPastItsReservation)
{
    RowStore s(3);
    s.reserveRows(1);
    s.appendRow();
    s.setInt(0, 0, 7);
    s.setText(0, 1, QString::fromUtf8("мост"));
    EXPECT_LT(s.memoryUsed(), 2048u);
    EXPECT_EQ(s.textAt(0, 1), QString::fromUtf8("мост"));

    const QByteArray large(20000, 'y');  // a chunk of its own
    const QString middling(6000, u'ж');  // larger than a first chunk, smaller than a full one
    for (int i = 1; i < 3000; ++i) {
        const int r = s.appendRow();
        s.setInt(r, 0, i);
        s.setText(r, 1, i % 700 == 0 ? middling : QString::fromUtf8("строка %1").arg(i));
        if (i % 500 == 0)
            s.setBytes(r, 2, large);
    }
    ASSERT_EQ(s.rowCount(), 3000);
    EXPECT_EQ(s.intAt(0, 0), 7);
    EXPECT_EQ(s.textAt(0, 1), QString::fromUtf8("мост"));
    for (int i : {1, 16, 17, 699, 700, 1400, 2999}) {
        EXPECT_EQ(s.intAt(i, 0), i) << i;
        EXPECT_EQ(s.textAt(i, 1), i % 700 == 0 ? middling : QString::fromUtf8("строка %1").arg(i)) << i;
    }
    EXPECT_EQ(s.bytesAt(2500, 2), large);
    EXPECT_TRUE(s.isNull(2501, 2));
}

// The blocks of a freed store go back to its pool, up to the pool's size, and the next
// store takes them; a value too large for a block is the allocator's.
TEST(RowStore, FreedBlocksServeTheNextStoreUpToThePoolsSize)
{
    const size_t block = RowBlockPool::kBlockBytes;
    auto pool = std::make_shared<RowBlockPool>(4 * block);
    auto fill = [](RowStore& s, int rows, int tag) {
        for (int i = 0; i < rows; ++i) {
            const int r = s.appendRow();
            s.setInt(r, 0, i * tag);
            s.setText(r, 1, QStringLiteral("%1-%2").arg(tag).arg(i));
        }
    };
    {
        RowStore s(2, pool);
        fill(s, 20000, 1);  // more blocks than the pool keeps
        s.setBytes(0, 1, QByteArray(int(block), 'x'));
        EXPECT_EQ(pool->keptBytes(), 0u);
    }
    EXPECT_EQ(pool->keptBytes(), 4 * block);
    {
        RowStore s(2, pool);
        fill(s, 100, 7);  // one block of cells, a kept one; its texts fit a small chunk
        EXPECT_EQ(pool->keptBytes(), 3 * block);
        EXPECT_EQ(s.intAt(99, 0), 99 * 7);
        EXPECT_EQ(s.textAt(99, 1), "7-99");
        EXPECT_FALSE(s.isNull(50, 1));
        const int r = s.appendRow();  // a reused block starts with nulls
        EXPECT_TRUE(s.isNull(r, 0));
        EXPECT_TRUE(s.isNull(r, 1));
        s.clear();
        EXPECT_EQ(pool->keptBytes(), 4 * block);
    }
    // Emptied (an idle session's connection): the next store takes new blocks.
    pool->clear();
    EXPECT_EQ(pool->keptBytes(), 0u);
    {
        RowStore s(2, pool);
        fill(s, 100, 5);
        EXPECT_EQ(s.textAt(99, 1), "5-99");
    }
    EXPECT_EQ(pool->keptBytes(), block);

    auto none = std::make_shared<RowBlockPool>(0);
    {
        RowStore s(2, none);
        fill(s, 1000, 3);
    }
    EXPECT_EQ(none->keptBytes(), 0u);
}

// Rows written through a row writer, as the engines fill a result, and read through a
// row's cells, as the packet writer reads it, hold what the cell-by-cell calls hold:
// across blocks, across pool chunks, for a value of a chunk of its own, and after a
// row inserted in the middle (rows no longer in their physical order).
TEST(RowStore, RowWritersAndRowCellsAgreeWithTheCellCalls)
{
    RowStore s(5);
    const QByteArray big(30000, 'y');  // larger than a pooled small value
    auto fill = [&](int i) {
        RowStore::RowWriter w = s.appendRowWriter();
        w.setInt(0, i);
        const QByteArray text = QString::fromUtf8("пролёт %1").arg(i).toUtf8();
        w.setUtf8(1, text.constData(), int(text.size()));
        if (i % 500 == 0)
            w.setBytes(2, big.constData(), int(big.size()));
        else if (i % 3 == 0)
            w.setBytes(2, "\x01\x02", 2);
        if (i % 2)
            w.setDate(3, 45000 + i);
        else
            w.setDouble(3, i / 4.0);
        if (i % 7 == 0)
            w.setCurrency(4, int64_t(i) * 10000 + 1);
    };
    for (int i = 0; i < 3000; ++i)
        fill(i);
    s.insertRow(10);  // a row of nulls; later rows move down by one
    for (int i = 3000; i < 3100; ++i)
        fill(i);
    ASSERT_EQ(s.rowCount(), 3101);
    for (int r = 0; r < s.rowCount(); ++r) {
        const RowStore::RowCells cells = s.cells(r);
        if (r == 10) {
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(cells.tag(c), CellTag::Null);
            continue;
        }
        const int i = r < 10 ? r : r - 1;
        ASSERT_EQ(cells.tag(0), CellTag::Int) << r;
        EXPECT_EQ(cells.intAt(0), i);
        EXPECT_EQ(s.intAt(r, 0), i);
        EXPECT_EQ(cells.tag(1), CellTag::Text);
        EXPECT_EQ(QString::fromUtf8(cells.dataAt(1), cells.lengthAt(1)), QString::fromUtf8("пролёт %1").arg(i));
        EXPECT_EQ(s.textAt(r, 1), QString::fromUtf8("пролёт %1").arg(i));
        if (i % 500 == 0) {
            EXPECT_EQ(QByteArray(cells.dataAt(2), cells.lengthAt(2)), big) << r;
            EXPECT_EQ(s.bytesAt(r, 2), big);
        } else if (i % 3 == 0) {
            EXPECT_EQ(cells.tag(2), CellTag::Bytes);
            EXPECT_EQ(QByteArray(cells.dataAt(2), cells.lengthAt(2)), QByteArray("\x01\x02"));
        } else {
            EXPECT_EQ(cells.tag(2), CellTag::Null);
        }
        EXPECT_EQ(cells.tag(3), i % 2 ? CellTag::Date : CellTag::Double);
        EXPECT_EQ(cells.doubleAt(3), i % 2 ? 45000.0 + i : i / 4.0);
        EXPECT_EQ(cells.tag(4), i % 7 == 0 ? CellTag::Currency : CellTag::Null);
        if (i % 7 == 0) {
            EXPECT_EQ(cells.intAt(4), int64_t(i) * 10000 + 1);
        }
    }
}
