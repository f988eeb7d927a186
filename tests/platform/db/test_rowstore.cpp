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
