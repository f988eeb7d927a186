// Cell value classes: typed access, conversions, display texts and stored values.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/format.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"

namespace {

// Regional settings with a chosen decimal separator, restored afterwards.
class CellTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so each test puts them back and its separators
    // cannot reach the next test.
    void SetUp() override { saved_ = regionalSettings(); }
    void TearDown() override { regionalSettings() = saved_; }
    void UseDecimalSeparator(QChar c)
    {
        regionalSettings().decimalSeparator = c;
        // The thousand separator must differ from the decimal one, or a text such as 1,234 could
        // be read two ways. A point is paired with a comma, any other separator with a no-break
        // space.
        regionalSettings().thousandSeparator = c == QLatin1Char('.') ? QLatin1Char(',') : QChar(0x00A0);
    }
    template <typename T> T* Make(int col = 0, int row = 0)
    {
        // The sheet creates the cell and keeps it, and the cast relies on CreateCell returning an
        // object of the class asked for. Calls without a position share cell (0, 0), where a
        // different class replaces the cell already there.
        return static_cast<T*>(sheet_.CreateCell(T::StaticClass(), col, row));
    }

    TXLSheet sheet_;

private:
    FormatSettings saved_;
};

TEST_F(CellTest, NumberDisplayFollowsFormatAndDecimalSeparator)
{
    struct Case {
        const char* format;
        double value;
        const char* dot;
        const char* comma;
    } cases[] = {
        {"0.00", 2.5, "2.50", "2,50"},
        {"0.##%", 0.125, "12.5%", "12,5%"},
        {"0.00|spin", 2.5, "2.50", "2,50"},
        {"0.00;(0.00)", -3, "(3.00)", "(3,00)"},
        {"0.00;(0.00)", 3, "3.00", "3,00"},
        {"0.00;", -3, "-3.00", "-3,00"},
        {"", 2.5, "2.5", "2,5"},
    };
    for (const Case& c : cases) {
        // CreateCell returns the existing cell when the class is the same, so the rounds share one
        // cell and each sets its own format and value.
        TXLCDouble* cell = Make<TXLCDouble>();
        cell->SetFormat(QString::fromUtf8(c.format));
        cell->SetAsFloat(c.value);
        UseDecimalSeparator(QLatin1Char('.'));
        // The cell keeps its display text, and a change of the regional settings does not reach
        // it. Marking the text stale makes the next call build it again.
        cell->SetState(TXLPersistent::stTextStale, true);
        EXPECT_EQ(cell->GetDisplayText(), QString::fromUtf8(c.dot)) << c.format << " " << c.value;
        UseDecimalSeparator(QLatin1Char(','));
        cell->SetState(TXLPersistent::stTextStale, true);
        EXPECT_EQ(cell->GetDisplayText(), QString::fromUtf8(c.comma)) << c.format << " " << c.value;
    }
}

TEST_F(CellTest, IntegerWithSpinFormatDisplaysLikeItsPattern)
{
    TXLCInteger* cell = Make<TXLCInteger>();
    cell->SetAsInteger(42);
    cell->SetFormat(QStringLiteral("0|spin"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("42"));
    cell->SetFormat(QStringLiteral("000"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("042")) << "a new format rebuilds the text";
}

TEST_F(CellTest, BooleanShowsTheSectionsOfItsFormat)
{
    TXLCBoolean* cell = Make<TXLCBoolean>();
    cell->SetFormat(QStringLiteral("Да;Нет"));
    cell->SetAsBoolean(true);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("Да"));
    cell->SetAsBoolean(false);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("Нет"));
    cell->SetFormat(QString());
    cell->SetAsBoolean(true);
    // Without a format there is no text to show, even for true. A format with a single section
    // shows it for true and nothing for false.
    EXPECT_EQ(cell->GetDisplayText(), QString());
    cell->SetFormat(QStringLiteral("Есть"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("Есть"));
    cell->SetAsBoolean(false);
    EXPECT_EQ(cell->GetDisplayText(), QString());
    // A double click and the space key both flip the value. KeyPress returns true when it used the
    // key, and another key returns false.
    cell->DblClick();
    EXPECT_TRUE(cell->GetAsBoolean());
    EXPECT_TRUE(cell->KeyPress(QLatin1Char(' ')));
    EXPECT_FALSE(cell->GetAsBoolean());
    EXPECT_FALSE(cell->KeyPress(QLatin1Char('x')));
}

TEST_F(CellTest, PickListShowsTheChosenItem)
{
    TXLCStrings* cell = Make<TXLCStrings>();
    // The string fills the list, one item per line, and the integer chooses an item counted from
    // 0, so 1 shows B. Reading the cell as a string gives the whole list, each line ended by CR
    // LF, and not the chosen item.
    cell->SetAsString(QStringLiteral("A\r\nB"));
    cell->SetAsInteger(1);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("B"));
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("A\r\nB\r\n"));
    EXPECT_EQ(cell->GetValue(), Variant(QStringLiteral("A\r\nB\r\n")));
    // An index past the end is accepted and shows an empty text.
    cell->SetAsInteger(5);
    EXPECT_EQ(cell->GetDisplayText(), QString());
    auto* items = dynamic_cast<TXLStringList*>(cell->GetAsObject());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Items, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(CellTest, IntegerValuesFromVariants)
{
    TXLCInteger* cell = Make<TXLCInteger>();
    cell->SetAsInteger(7);
    cell->SetValue(Variant::null());
    EXPECT_EQ(cell->GetAsInteger(), 0);
    // Setting 7 again makes sure that the zero below comes from the empty string and not from the
    // null before it.
    cell->SetAsInteger(7);
    cell->SetValue(Variant(QString()));
    EXPECT_EQ(cell->GetAsInteger(), 0);
    cell->SetValue(Variant(QStringLiteral("12")));
    EXPECT_EQ(cell->GetAsInteger(), 12);
    // The text has to be converted before the value is stored, so that a failure leaves 12 in
    // place.
    EXPECT_THROW(cell->SetValue(Variant(QStringLiteral("двенадцать"))), EXLGridError);
    EXPECT_EQ(cell->GetAsInteger(), 12) << "a failed conversion leaves the value";
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("12"));
}

TEST_F(CellTest, TextCellKeepsNumbersAsTextThatReadsBackAsNumbers)
{
    UseDecimalSeparator(QLatin1Char(','));
    TXLCString* cell = Make<TXLCString>();
    // The number is stored as text with the current decimal separator and read back with the same
    // one, so the separator must not change in between.
    cell->SetAsFloat(2.5);
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(cell->GetAsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(sheet_.GetCellAsFloat(0, 0), 2.5);
    cell->SetValue(Variant::null());
    EXPECT_EQ(cell->GetAsString(), QString());
    cell->SetAsString(QStringLiteral("abc"));
    try {
        cell->GetAsFloat();
        FAIL() << "letters do not convert to a number";
    } catch (const EXLGridError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST_F(CellTest, DateTimeParsesTextsAndShowsItsFormat)
{
    TXLCDateTime* cell = Make<TXLCDateTime>();
    cell->SetValue(Variant(QStringLiteral("05.03.2024")));
    EXPECT_EQ(cell->GetAsDateTime(), StrToDate(QStringLiteral("05.03.2024")));
    cell->SetFormat(QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("05.03.2024"));
    // A text with a time alone gives a fraction of a day: 10:30 is 10.5 / 24 = 0.4375.
    cell->SetValue(Variant(QStringLiteral("10:30")));
    EXPECT_NEAR(cell->GetAsDateTime(), 10.5 / 24, 1e-9);
    // A plain number is taken as a day count, so the text need not look like a date.
    cell->SetValue(Variant(QStringLiteral("45000")));
    EXPECT_EQ(cell->GetAsDateTime(), 45000.0);
    EXPECT_THROW(cell->SetValue(Variant(QStringLiteral("вчера"))), EXLGridError);
    EXPECT_EQ(cell->GetAsDateTime(), 45000.0);
    // Without a format the cell shows its date and time in the regional form; the half day in
    // 45000.5 is noon.
    cell->SetFormat(QString());
    cell->SetAsDateTime(45000.5);
    EXPECT_EQ(cell->GetDisplayText(), DateTimeToStr(45000.5));
}

TEST_F(CellTest, CurrencyKeepsItsScaledValue)
{
    UseDecimalSeparator(QLatin1Char('.'));
    TXLCCurrency* cell = Make<TXLCCurrency>();
    cell->SetValue(Variant(QStringLiteral("12.3456")));
    // Currency is an integer scaled by 10,000, so 12.3456 is held exactly as 123456. The format
    // rounds the shown text and leaves the value alone.
    EXPECT_EQ(cell->GetAsCurrency().raw, 123456);
    cell->SetFormat(QStringLiteral("0.00"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("12.35"));
    cell->SetValue(Variant());
    EXPECT_EQ(cell->GetAsCurrency().raw, 0);
}

TEST_F(CellTest, UrlCellKeepsItsTextAndOpensNothing)
{
    TXLCUrl* cell = Make<TXLCUrl>();
    cell->SetAsString(QStringLiteral("http://example.org/"));
    cell->DblClick();
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("http://example.org/"));
}

TEST_F(CellTest, EditMaskFormatsTextCells)
{
    TXLCString* cell = Make<TXLCString>();
    cell->SetAsString(QStringLiteral("1234567"));
    // The part after the first semicolon, 0, means that the dashes are not stored in the text, and
    // the last part is the character for a blank. The seven digits fill the places of the mask in
    // order.
    cell->SetFormat(QStringLiteral("000-00-00;0;_"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("123-45-67"));
    // The sign > turns letters to upper case, and each L takes one letter. The text has two
    // letters for three places, so the last shows the blank character. The part after | does not
    // belong to the mask.
    cell->SetFormat(QStringLiteral(">LLL;0;_|hint"));
    cell->SetAsString(QStringLiteral("ab"));
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("AB_"));
}

TEST_F(CellTest, EqualValuesChangeNothing)
{
    TXLCDouble* cell = Make<TXLCDouble>();
    // Clears the flag first, so that the checks below see the effect of the assignments alone.
    sheet_.SetModified(false);
    // A new number cell already holds 0, so this assignment must neither mark the sheet as
    // modified nor add prValue to the properties to be stored.
    cell->SetAsFloat(0);
    EXPECT_FALSE(sheet_.Modified());
    EXPECT_FALSE(cell->GetProps().Contains(prValue));
    cell->SetAsFloat(1.5);
    EXPECT_TRUE(sheet_.Modified());
    EXPECT_TRUE(cell->GetProps().Contains(prValue));
}

TEST_F(CellTest, ClassCodesFindTheRegisteredClasses)
{
    const TXLManager& m = TXLManager::Instance();
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"TXLCString", 946},    {"TXLCStrings", 1061},  {"TXLCInteger", 1033}, {"TXLCDouble", 918},
                 {"TXLCCurrency", 1158}, {"TXLCDateTime", 1096}, {"TXLCBoolean", 1019}, {"TXLCPicture", 1047},
                 {"TXLCUrl", 622},       {"TXLCChart", 813}};
    // The loop pairs classes and cases by position, so the table must list all classes in the
    // order of their registration.
    ASSERT_EQ(m.CellClasses().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m.CellClasses()[i]->Name(), QLatin1String(cases[i].name)) << "registration order";
        EXPECT_EQ(m.CellClasses()[i]->Code(), cases[i].code) << cases[i].name;
        EXPECT_EQ(m.ClassByCode(cases[i].code), m.CellClasses()[i]);
    }
    EXPECT_EQ(m.ClassByCode(946), TXLCString::StaticClass());
    EXPECT_EQ(m.ClassByCode(1), nullptr);
    // The lookup ignores case: the same lower-case format reads back in capitals from its index in
    // the round-trip test below.
    EXPECT_EQ(m.FormatIndex(TXLCDateTime::StaticClass(), QStringLiteral("dd.mm.yyyy")), 0);
    EXPECT_EQ(m.FormatIndex(TXLCDouble::StaticClass(), QStringLiteral("0.##%|spin")), 9);
    // A format that is not in the class's list gives -1.
    EXPECT_EQ(m.FormatIndex(TXLCDouble::StaticClass(), QStringLiteral("#,##")), -1);
}

TEST_F(CellTest, ChartCellsNeedTheChartCode)
{
    const TXLCellClass* chart = XLChartCellClass();
    // The class is registered even without its drawing code; the missing factory is what tells the
    // two builds apart.
    if (chart->Factory())
        GTEST_SKIP() << "the chart cell is linked in";
    EXPECT_THROW(sheet_.CreateCell(chart, 0, 0), EXLGridError);
    // The refusal must come before the sheet is changed, so no empty cell is left behind.
    EXPECT_EQ(sheet_.FindCell(0, 0), nullptr);
}

TEST_F(CellTest, ReplacingACellKeepsFontAndValue)
{
    TXLCell* text = sheet_.GetCell(1, 1);
    text->SetAsString(QStringLiteral("17"));
    text->GetFont().SetSize(14);
    // The new cell takes the old one's value through conversion, so the text 17 becomes the number
    // 17, and it also takes the font.
    TXLCell* number = sheet_.CreateCell(TXLCInteger::StaticClass(), 1, 1);
    EXPECT_EQ(number->GetCellClass(), TXLCInteger::StaticClass());
    EXPECT_EQ(sheet_.GetCell(1, 1), number);
    EXPECT_EQ(number->GetAsInteger(), 17);
    EXPECT_EQ(number->GetFont().GetSize(), 14);
    // Asking for the class the cell already has returns the same object, so pointers to it stay
    // valid.
    EXPECT_EQ(sheet_.CreateCell(TXLCInteger::StaticClass(), 1, 1), number);
}

// ---- stored values ----

QByteArray Block(const TXLPersistent& object)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // SaveBlock writes the length in front of the data, so the bytes can be passed to LoadBlock as
    // they are.
    object.SaveBlock(b);
    return bytes;
}

void LoadBlock(TXLPersistent& object, const QByteArray& bytes)
{
    QBuffer b;
    // QBuffer refuses setData once it is open, so the bytes are set first.
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    object.LoadBlock(b);
}

TEST_F(CellTest, TextCellBlockHasTheSpecifiedBytes)
{
    TXLCell* cell = sheet_.GetCell(2, 3);
    cell->SetAsString(QStringLiteral("ab"));
    // The first four bytes are the length of the whole block, itself included: 12. The 2 before
    // the letters is the length of the text. The explicit size keeps the zero bytes, and ab is a
    // separate literal because a and b would continue the hex escape.
    const QByteArray expected("\x0C\x00\x00\x00\x00\x01\x02\x00\x00\x00"
                              "ab",
                              12);
    EXPECT_EQ(Block(*cell), expected);
}

TEST_F(CellTest, StoredValuesRoundTripForEveryClass)
{
    UseDecimalSeparator(QLatin1Char('.'));
    // Each cell gets a position of its own, since a second class at the same position would
    // replace the first.
    TXLCString* s = Make<TXLCString>(0, 0);
    s->SetAsString(QStringLiteral("Пролёт 1"));
    s->SetHint(QStringLiteral("подсказка"));
    TXLCStrings* list = Make<TXLCStrings>(1, 0);
    list->SetAsString(QStringLiteral("x\r\ny"));
    list->SetAsInteger(1);
    TXLCInteger* i = Make<TXLCInteger>(2, 0);
    i->SetAsInteger(-5);
    TXLCDouble* d = Make<TXLCDouble>(3, 0);
    d->SetAsFloat(3.25);
    // This format is not in the class's list, so it has to be stored as text, while the date
    // format below is stored by its index.
    d->SetFormat(QStringLiteral("#,##"));
    TXLCCurrency* c = Make<TXLCCurrency>(4, 0);
    c->SetAsCurrency(Currency::fromRaw(-15000));
    TXLCDateTime* t = Make<TXLCDateTime>(0, 1);
    t->SetAsDateTime(45000.25);
    t->SetFormat(QStringLiteral("dd.mm.yyyy"));
    TXLCBoolean* b = Make<TXLCBoolean>(1, 1);
    b->SetAsBoolean(true);
    TXLCPicture* p = Make<TXLCPicture>(2, 1);
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    p->Picture().SetImage(image);
    TXLCell* styled = sheet_.GetCell(3, 1);
    styled->GetFont().SetStyle({fsBold});
    styled->SetEditor(2);

    TXLSheet other;
    for (TXLCell* cell : std::initializer_list<TXLCell*>{s, list, i, d, c, t, b, p, styled}) {
        const QPoint at(cell->Col(), cell->RowIndex());
        TXLCell* copy = other.CreateCell(cell->GetCellClass(), at.x(), at.y());
        LoadBlock(*copy, Block(*cell));
        EXPECT_EQ(copy->GetProps(), cell->GetProps()) << cell->GetCellClass()->Name().toStdString();
        EXPECT_EQ(copy->GetValue(), cell->GetValue()) << cell->GetCellClass()->Name().toStdString();
        EXPECT_EQ(copy->GetDisplayText(), cell->GetDisplayText()) << cell->GetCellClass()->Name().toStdString();
        // Saving the copy again compares everything that is stored, including fields the getters
        // above do not show.
        EXPECT_EQ(Block(*copy), Block(*cell)) << cell->GetCellClass()->Name().toStdString();
    }
    EXPECT_EQ(other.FindCell(0, 0)->GetHint(), QStringLiteral("подсказка"));
    EXPECT_EQ(other.FindCell(0, 1)->GetFormat(), QStringLiteral("DD.MM.YYYY")) << "a known format reads back by index";
    EXPECT_EQ(other.FindCell(3, 0)->GetFormat(), QStringLiteral("#,##"));
    EXPECT_EQ(other.FindCell(1, 0)->GetAsInteger(), 1);
    auto* picture = dynamic_cast<TXLPicture*>(other.FindCell(2, 1)->GetAsObject());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GraphicClass(), QStringLiteral("TBitmap"));
    EXPECT_EQ(picture->Size(), QSize(3, 2));
    EXPECT_TRUE(other.FindCell(3, 1)->GetFont().IsBold());
    EXPECT_EQ(other.FindCell(3, 1)->GetEditor(), 2);
}

TEST_F(CellTest, BlocksAreReadWithinTheirLength)
{
    TXLCell* cell = sheet_.GetCell(0, 0);
    cell->SetAsString(QStringLiteral("ab"));
    QByteArray longer = Block(*cell);
    // The length grows from 12 to 15 to cover the three bytes added next, as if the block had
    // fields unknown to the reader. The integer 5 after them lies outside the block.
    longer[0] = char(longer[0] + 3);
    longer += QByteArray("xyz") + QByteArray("\x05\x00\x00\x00", 4);
    QBuffer b;
    b.setData(longer);
    b.open(QIODevice::ReadOnly);
    TXLCell* copy = sheet_.GetCell(1, 0);
    copy->LoadBlock(b);
    EXPECT_EQ(copy->GetAsString(), QStringLiteral("ab"));
    EXPECT_EQ(XLReadInteger(b), 5) << "the rest of a longer block is skipped";

    QByteArray shorter = Block(*cell);
    // The length now says 11 while all 12 bytes are still there. The reader must stop at the
    // stated length, not at the end of the stream, when it asks for the second letter.
    shorter[0] = char(shorter[0] - 1);
    EXPECT_THROW(LoadBlock(*copy, shorter), EXLReadError) << "a reader cannot run past its block";
}

}  // namespace
