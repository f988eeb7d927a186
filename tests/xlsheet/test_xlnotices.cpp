// Notices of the engine: what a stored sheet or a workbook could not hold is reported to
// the caller's collector and to the notice sink, never dropped without a word.
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlnotices.h"
#include "xlsheet/xlsheet.h"

#include <gtest/gtest.h>

namespace {

// Collects what reaches the sink while it lives.
class SinkScope {
public:
    SinkScope()
    {
        XLSetNoticeSink([this](const QString& text) { received.append(text); });
    }
    ~SinkScope() { XLSetNoticeSink({}); }
    QStringList received;
};

}  // namespace

TEST(XLNotices, PageBreaksPastTheWorkbookLimitsAreReported)
{
    struct Case {
        int horizontal, vertical;
        QStringList expected;
    };
    const Case cases[] = {
        {1026, 255, {}},
        {1199,
         0,
         {QStringLiteral(
             "Горизонтальных разрывов страниц 1199, книга Excel допускает не более 1026: остальные не записаны")}},
        {10,
         300,
         {QStringLiteral(
             "Вертикальных разрывов страниц 300, книга Excel допускает не более 255: остальные не записаны")}},
    };
    for (const Case& c : cases) {
        TXLSheet sheet;
        THorizontalPageBreaks h;
        for (int i = 0; i < c.horizontal; ++i)
            h.Add({uint16_t(i + 1), 0, 255});
        TVerticalPageBreaks v;
        for (int i = 0; i < c.vertical; ++i)
            v.Add({uint16_t(i + 1), 0, 65535});
        SinkScope sink;
        TXLNotices notices;
        const QByteArray xls = SaveSheetToXLSBytes(sheet, nullptr, &h, &v, &notices);
        EXPECT_EQ(notices.Items(), c.expected) << c.horizontal << " " << c.vertical;
        EXPECT_EQ(sink.received, c.expected);
        // The workbook still holds what it can: the first 1,026 row breaks.
        const int kept = std::min(c.horizontal, 1026);
        QByteArray header;
        BinaryWriter w(header);
        w.u16(0x001B);
        w.u16(uint16_t(2 + 6 * kept));
        w.u16(uint16_t(kept));
        EXPECT_TRUE(xls.contains(header)) << kept;
    }
}

TEST(XLNotices, CharactersOutsideTheCodePageAreStoredAsBeforeAndReported)
{
    auto stored = [](const QString& text) {
        TXLSheet sheet;
        sheet.GetCell(0, 0)->SetAsString(text);
        return XLSaveSheet(sheet);
    };
    SinkScope sink;
    const QByteArray plain = stored(QStringLiteral("Мост ? №5"));
    EXPECT_TRUE(sink.received.isEmpty()) << "a question mark of the text is no loss";

    const QByteArray lossy = stored(QStringLiteral("Мост ✓ №5"));
    EXPECT_EQ(lossy, plain) << "the stored form is unchanged";
    ASSERT_EQ(sink.received.size(), 1);
    EXPECT_EQ(sink.received[0],
              QStringLiteral("Символы, которых нет в кодовой странице Windows-1251, сохранены как \"?\": Мост ✓ №5"));
}
