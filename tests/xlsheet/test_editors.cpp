// In-place editors, model side: the registry of editor lists and each editor's contract
// with its cell.
#include <gtest/gtest.h>

#include "platform/format.h"
#include "xlsheet/xleditors.h"
#include "xlsheet/xlsheet.h"

namespace {

QStringList EditorNames(const TXLCellClass* cls)
{
    QStringList names;
    const TXLManager& m = TXLManager::Instance();
    // Goes by index, so the result keeps the registry's order and the comparisons below check
    // order as well as content.
    for (int i = 0; i < m.EditorCount(cls); ++i)
        names << QString::fromLatin1(m.EditorOf(cls, i)->Name);
    return names;
}

TEST(Editors, EveryCellClassHasItsEditorListInOrder)
{
    EXPECT_EQ(EditorNames(TXLCString::StaticClass()), QStringList({"TXLPickEdit", "TXLMemo", "TXLMaskEdit"}));
    EXPECT_EQ(EditorNames(TXLCStrings::StaticClass()), QStringList({"TXLMemo", "TXLPickEdit", "TXLComboBox"}));
    for (const TXLCellClass* cls : {TXLCInteger::StaticClass(), TXLCDouble::StaticClass(), TXLCCurrency::StaticClass()})
        EXPECT_EQ(EditorNames(cls), QStringList({"TXLNumEdit"}));
    EXPECT_EQ(EditorNames(TXLCDateTime::StaticClass()), QStringList({"TXLPickEdit", "TXLDateEdit", "TXLTimeEdit"}));
    for (const TXLCellClass* cls :
         {TXLCBoolean::StaticClass(), TXLCPicture::StaticClass(), TXLCUrl::StaticClass(), XLChartCellClass()})
        EXPECT_EQ(TXLManager::Instance().EditorCount(cls), 0) << cls->Name().toStdString();
    // Index 3 is one past the three editors of this class. The registry answers with null instead
    // of throwing.
    EXPECT_EQ(TXLManager::Instance().EditorOf(TXLCString::StaticClass(), 3), nullptr);
}

TEST(Editors, RegisteringAnEditorTwiceKeepsOneEntry)
{
    TXLManager& m = TXLManager::Instance();
    // The manager is shared by the whole test program and nothing is unregistered here, so the
    // test repeats a pair that already exists. A new pair would change the counts other tests
    // expect.
    m.RegisterEditors({TXLCInteger::StaticClass()}, {TXLNumEdit::StaticClass()});
    EXPECT_EQ(m.EditorCount(TXLCInteger::StaticClass()), 1);
}

// Pins the decimal separator to a comma, because these tests type and compare texts such as "2,5".
// The settings are global, so the whole set is saved first and put back after each test.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = regionalSettings();
        regionalSettings().decimalSeparator = QLatin1Char(',');
    }
    void TearDown() override { regionalSettings() = saved_; }
    FormatSettings saved_;
};

TEST_F(NumEditTest, FormatGivesPatternAndSpinner)
{
    TXLNumEdit edit;
    EXPECT_EQ(edit.Format(), QStringLiteral("0"));
    edit.SetFormat(QStringLiteral("0.00|spin"));
    EXPECT_EQ(edit.DisplayPattern(), QStringLiteral("0.00"));
    EXPECT_TRUE(edit.Spinner());
    // Only the section before ';' becomes the pattern, and the word after '|' is matched without
    // regard to case.
    edit.SetFormat(QStringLiteral("0.0;(0.0)|SPIN"));
    EXPECT_EQ(edit.DisplayPattern(), QStringLiteral("0.0"));
    EXPECT_TRUE(edit.Spinner());
    // A format without the suffix turns off the spinner that the previous one had turned on.
    edit.SetFormat(QStringLiteral("#,##0"));
    EXPECT_FALSE(edit.Spinner());
}

TEST_F(NumEditTest, RangeAndWholeNumbers)
{
    TXLNumEdit edit;
    edit.MinValue = 0;
    edit.MaxValue = 10;
    edit.SetValue(25);
    EXPECT_EQ(edit.Value(), 10) << "setting cuts to the range";
    // Typed text is treated differently from SetValue: 12 is refused with an error, not cut to 10.
    edit.Text = QStringLiteral("12");
    try {
        edit.CommitText();
        // Without this, a commit that throws nothing would pass unnoticed.
        FAIL();
    } catch (const EXLGridError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Значение вне допустимого диапазона!"));
    }
    edit.Text = QStringLiteral("2,5");
    edit.CommitText();
    EXPECT_EQ(edit.Value(), 2.5);
    // An empty text commits as 0, which lies within this range.
    edit.Text = QString();
    edit.CommitText();
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_FALSE(edit.AcceptsChar(QLatin1Char('-'))) << "no negative values in [0, 10]";
    EXPECT_TRUE(edit.AcceptsChar(QLatin1Char(',')));
    EXPECT_FALSE(edit.AcceptsChar(QLatin1Char('x')));
    // Whole numbers rule out both the decimal separator and the exponent letter, since either
    // could bring in a fraction.
    edit.WholeNumbers = true;
    EXPECT_FALSE(edit.AcceptsChar(QLatin1Char(',')));
    EXPECT_FALSE(edit.AcceptsChar(QLatin1Char('e')));
    // 3.5 becomes 4 whether halves go up or to the even number, so this does not settle which rule
    // applies.
    edit.SetValue(3.5);
    EXPECT_EQ(edit.Value(), 4);
    edit.Increment = 2;
    // One step down is one Increment: 4 - 2 = 2.
    edit.Spin(-1);
    EXPECT_EQ(edit.Value(), 2);
}

TEST_F(NumEditTest, LoadsAndStoresNumberCells)
{
    TXLSheet sheet;
    auto* cell = static_cast<TXLCDouble*>(sheet.CreateCell(TXLCDouble::StaticClass(), 0, 0));
    cell->SetFormat(QStringLiteral("0.00|spin"));
    cell->SetAsFloat(1.25);
    TXLNumEdit edit;
    edit.LoadFromCell(*cell);
    EXPECT_EQ(edit.Text, QStringLiteral("1,25"));
    EXPECT_TRUE(edit.Spinner());
    EXPECT_FALSE(edit.WholeNumbers);
    edit.Text = QStringLiteral("7,5");
    // No CommitText is called before this, so storing has to take the typed text itself.
    edit.StoreToCell(*cell);
    EXPECT_EQ(cell->GetAsFloat(), 7.5);

    TXLCell* whole = sheet.CreateCell(TXLCInteger::StaticClass(), 1, 0);
    // The same editor is used again, which shows that loading sets WholeNumbers anew from the
    // cell's class.
    edit.LoadFromCell(*whole);
    EXPECT_TRUE(edit.WholeNumbers);
}

TEST(Editors, PickListOffersTheTextsAboveInTheColumn)
{
    TXLSheet sheet;
    sheet.SetCount(1, 100);
    // Covers the special cases: two spellings that differ only in case, an empty text and one of
    // two lines.
    const char* texts[] = {"мост", "Труба", "МОСТ", "", "тоннель\r\nвторая строка", "акведук"};
    for (int r = 0; r < 6; ++r)
        sheet.GetCell(2, r)->SetAsString(QString::fromUtf8(texts[r]));
    // Row 9 lies below the edited cell in row 6, so its text must not be offered.
    sheet.GetCell(2, 9)->SetAsString(QStringLiteral("ниже"));
    TXLCell* cell = sheet.GetCell(2, 6);
    // Six texts become four: "МОСТ" gives way to the earlier "мост", the empty one is dropped and
    // only the first line of "тоннель" is kept. The order ignores case, otherwise "Труба" would
    // come first.
    EXPECT_EQ(XLPickListItems(*cell), QStringList({"акведук", "мост", "тоннель", "Труба"}));
    for (int r = 10; r < 90; ++r)
        sheet.GetCell(2, r)->SetAsString(QString::number(1000 + r));
    // Above row 95 there are 85 distinct texts, the 80 numbers and five words, so the list stops
    // at its limit of 50.
    EXPECT_EQ(XLPickListItems(*sheet.GetCell(2, 95)).size(), 50);

    TXLPickEdit edit;
    edit.LoadFromCell(*cell);
    EXPECT_EQ(edit.Complete(QStringLiteral("то")), QStringLiteral("тоннель"));
    // With no item starting with the typed text, it comes back unchanged.
    EXPECT_EQ(edit.Complete(QStringLiteral("я")), QStringLiteral("я"));
    edit.Text = QStringLiteral("мост");
    edit.StoreToCell(*cell);
    EXPECT_EQ(cell->GetAsString(), QStringLiteral("мост"));
}

TEST(Editors, ListCellsEditTheirItemIndex)
{
    TXLSheet sheet;
    auto* cell = static_cast<TXLCStrings*>(sheet.CreateCell(TXLCStrings::StaticClass(), 0, 0));
    cell->SetAsString(QStringLiteral("да\r\nнет"));
    // On a list cell the integer value is the chosen item counted from zero, so 1 selects "нет".
    cell->SetAsInteger(1);
    TXLComboBox combo;
    combo.LoadFromCell(*cell);
    EXPECT_EQ(combo.Items, QStringList({"да", "нет"}));
    EXPECT_EQ(combo.Text, QStringLiteral("нет"));
    // Only the index changes and Text still says "нет", so the stored choice has to come from
    // ItemIndex.
    combo.ItemIndex = 0;
    combo.StoreToCell(*cell);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("да"));

    TXLMemo memo;
    memo.LoadFromCell(*cell);
    // The combo box picks an item, while the memo edits the list itself: two items and the added
    // line make three.
    memo.Lines << QStringLiteral("может быть");
    memo.StoreToCell(*cell);
    EXPECT_EQ(cell->Items().Count(), 3);

    TXLCell* text = sheet.GetCell(1, 0);
    text->SetAsString(QStringLiteral("a\r\nb"));
    // On a plain text cell the same memo splits the value at its line breaks.
    memo.LoadFromCell(*text);
    EXPECT_EQ(memo.Lines, QStringList({"a", "b"}));
}

TEST(Editors, DatePickersAndLayout)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.CreateCell(TXLCDateTime::StaticClass(), 0, 0);
    cell->SetAsDateTime(45000);
    cell->SetIndent(3);
    cell->SetHorzAlign(haRight);
    TXLTimeEdit edit;
    edit.LoadFromCell(*cell);
    edit.ApplyLayout(*cell);
    EXPECT_EQ(edit.PickerKind, TXLDateTimePicker::dtkTime);
    EXPECT_EQ(edit.DateTime, 45000);
    EXPECT_EQ(edit.Indent, 3);
    EXPECT_EQ(edit.Alignment, haRight);
    // The time editor stores the whole value, day included: the cell gets 45001.5, not just the
    // half day.
    edit.DateTime = 45001.5;
    edit.StoreToCell(*cell);
    EXPECT_EQ(cell->GetAsDateTime(), 45001.5);
    // Create hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<TXLEditor> made(TXLDateEdit::StaticClass()->Create());
    EXPECT_EQ(made->EditorClass(), TXLDateEdit::StaticClass());
}

}  // namespace
