// Formatting attributes, base styles and named styles.
#include <gtest/gtest.h>

#include <QBuffer>

#include "xlsheet/xlsheet.h"

namespace {

// Serialises an object through SaveBlock so that tests can compare stored bytes. The buffer writes
// into bytes through a pointer, so bytes is declared first and outlives it.
QByteArray Block(const TXLPersistent& object)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    object.SaveBlock(b);
    return bytes;
}

// Checks inheritance from the two base styles. Arguments are column, then row; a negative index on
// either axis gives a header cell, which takes base style 1 instead of 0.
TEST(Styles, NewClientCellInheritsTheClientBaseStyle)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(1, 1);
    EXPECT_EQ(cell->GetHorzAlign(), haLeft);
    EXPECT_EQ(cell->GetVertAlign(), vaBottom);
    EXPECT_EQ(cell->GetWrapMode(), wmWrapWords);
    EXPECT_TRUE(IsSystemColor(cell->GetColor()));
    // Both sides are resolved to RGB, so the check does not depend on how the system colour is
    // encoded in the cell.
    EXPECT_EQ(ColorToRGB(cell->GetColor()), ColorToRGB(clWindow));
    EXPECT_EQ(cell->GetFrame(), frNone);
    // The property set records which groups the cell holds itself. It is checked before and after
    // GetFont because that call hands out an editable font, and merely asking for it must leave
    // the cell inheriting.
    EXPECT_TRUE(cell->GetProps().IsEmpty());
    EXPECT_EQ(cell->GetFont().GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(cell->GetFont().GetSize(), 8);
    EXPECT_TRUE(cell->GetProps().IsEmpty()) << "reading the font does not make it the cell's own";

    TXLCell* header = sheet.GetCell(0, -1);
    EXPECT_EQ(header->GetHorzAlign(), haCenter);
    EXPECT_EQ(header->GetVertAlign(), vaCenter);
    EXPECT_EQ(header->GetWrapMode(), wmClip);
    EXPECT_EQ(header->GetFrame(), frFlatUp);
    EXPECT_EQ(ColorToRGB(header->GetColor()), ColorToRGB(clBtnFace));
}

TEST(Styles, LayoutSettersPackTheLayout)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->SetHorzAlign(haCenter);
    // The four layout parts share one packed attribute and one flag, prLayout, so setting the
    // alignment alone marks the whole group as the cell's own.
    EXPECT_EQ(cell->GetAttr(xaLayout), 0x02120000);
    EXPECT_TRUE(cell->GetProps().Contains(prLayout));
    cell->SetIndent(5);
    cell->SetVertAlign(vaTop);
    cell->SetWrapMode(wmEllipsis);
    EXPECT_EQ(cell->GetLayout(), (TXLLayout{haCenter, vaTop, 5, wmEllipsis}));
    // The neighbour still reads the inherited layout, which proves that the setters changed the
    // cell and not the shared base style.
    EXPECT_EQ(sheet.GetCell(1, 0)->GetLayout(), (TXLLayout{haLeft, vaBottom, 0, wmWrapWords}));
}

// Width and colour share one 32-bit value. Black adds no bits, so width 1 alone gives 0x20000000,
// which is 1 shifted left by 29.
TEST(Styles, BordersPackWidthAndColour)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->SetBorder(sLeft, MakeXLBorder(clBlack, 1));
    TXLBorder border;
    EXPECT_EQ(cell->GetBorder(sLeft, border), 0x20000000);
    EXPECT_EQ(border, MakeXLBorder(clBlack, 1));
    // A zero width drops the colour too: the border packs to 0 and reads back as clNone. A width
    // of 3 with clNone also packs to 0, so either one missing means no border.
    cell->SetBorder(sLeft, MakeXLBorder(clBlack, 0));
    EXPECT_EQ(cell->GetBorder(sLeft, border), 0);
    EXPECT_EQ(border, MakeXLBorder(clNone, 0));
    EXPECT_EQ(PackXLBorder(MakeXLBorder(clNone, 3)), 0);
    // A system colour does not come back as the same constant. The expected value spells out the
    // bits that unpacking yields, so callers should not compare an unpacked colour directly with
    // clBtnFace.
    EXPECT_EQ(UnpackXLBorder(PackXLBorder(MakeXLBorder(clBtnFace, 3))), MakeXLBorder(TColor(0x9F00000F), 3));
}

// SetSides replaces the whole set: listed sides get a black line of width 1 and the others lose
// theirs. Going from {sTop} to {sLeft, sBottom} therefore leaves the top with width 0.
TEST(Styles, SidesGiveAndTakeBlackLines)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(1, 1);
    cell->SetSides({sTop});
    EXPECT_EQ(cell->GetBorder(sTop), MakeXLBorder(clBlack, 1));
    EXPECT_EQ(cell->GetSides(), TXLSides({sTop}));
    cell->SetSides({sLeft, sBottom});
    EXPECT_EQ(cell->GetBorder(sTop).Width, 0);
    EXPECT_EQ(cell->GetSides(), TXLSides({sLeft, sBottom}));
    cell->SetSides({});
    EXPECT_TRUE(cell->GetSides().IsEmpty());
}

// An index beyond what the cell's class offers falls back to 0, neither to the nearest valid one
// nor to the previous value: after 2, setting 7 gives 0. The limit depends on the class, as a
// boolean cell already turns 1 into 0.
TEST(Styles, EditorIsClampedToTheClassEditors)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->SetEditor(2);
    EXPECT_EQ(cell->GetEditor(), 2);
    cell->SetEditor(7);
    EXPECT_EQ(cell->GetEditor(), 0);
    TXLCell* flag = sheet.CreateCell(TXLCBoolean::StaticClass(), 1, 0);
    flag->SetEditor(1);
    EXPECT_EQ(flag->GetEditor(), 0);
}

TEST(Styles, RemovingAGroupRevertsToTheInheritedValue)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->GetFont().SetName(QStringLiteral("Times New Roman"));
    cell->GetFont().SetStyle({fsBold});
    EXPECT_TRUE(cell->GetProps().Contains(prFont));
    // The set is edited in a local copy, so nothing changes until SetProps. Taking a flag out
    // there discards the cell's own value for that group, and reads go back to the base style.
    TXLProps props = cell->GetProps();
    props.Exclude(prFont);
    cell->SetProps(props);
    EXPECT_EQ(cell->GetFont().GetName(), QStringLiteral("Arial"));
    EXPECT_FALSE(cell->GetFont().IsBold());

    cell->SetColor(clYellow);
    props = cell->GetProps();
    props.Exclude(prColor);
    cell->SetProps(props);
    EXPECT_EQ(ColorToRGB(cell->GetColor()), ColorToRGB(clWindow));
}

// Inheritance is live, not a copy made when the cell is created. Both cells exist before the base
// style changes, so the test shows which groups follow it and which stay put.
TEST(Styles, BaseStyleChangesReachCellsThatDoNotAssignTheGroup)
{
    TXLSheet sheet;
    TXLCell* plain = sheet.GetCell(0, 0);
    TXLCell* own = sheet.GetCell(1, 0);
    plain->GetFont();  // a font made while inheriting
    own->SetHorzAlign(haRight);
    // Setting the size alone makes the whole font group the cell's own. That is why the name stays
    // Arial below although the base style moves to Times New Roman.
    own->GetFont().SetSize(12);
    TXLBaseStyle* base = sheet.GetBaseStyle(0);
    base->SetVertAlign(vaTop);
    base->GetFont().SetName(QStringLiteral("Times New Roman"));
    base->SetColor(clAqua);
    EXPECT_EQ(plain->GetVertAlign(), vaTop);
    EXPECT_EQ(plain->GetFont().GetName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(plain->GetColor(), clAqua);
    EXPECT_EQ(own->GetHorzAlign(), haRight);
    EXPECT_EQ(own->GetFont().GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(sheet.GetCell(3, 3)->GetFont().GetName(), QStringLiteral("Times New Roman")) << "new cells too";
    EXPECT_EQ(sheet.GetCell(0, -1)->GetFont().GetName(), QStringLiteral("Arial")) << "headers keep their style";
    // A base style has nothing to inherit from, so it holds all groups, also after single setters.
    EXPECT_EQ(base->GetProps(), kAllXLProps);
}

TEST(Styles, ColourNoneMeansTheBaseColour)
{
    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    cell->SetColor(clRed);
    EXPECT_EQ(cell->GetColor(), clRed);
    cell->SetColor(clNone);
    // The raw attribute is read here to show that clNone is not stored as a colour: the cell
    // reports the base colour instead of clNone or the earlier red.
    EXPECT_EQ(cell->GetAttr(xaColor), clWindow);
    cell->SetColor(TColor(0x80000005u));  // a template's way of writing the window colour
    EXPECT_EQ(ColorToRGB(cell->GetColor()), ColorToRGB(clWindow));
}

// Pins the stored layout of a base style byte by byte, since saved sheets depend on it. A change
// of field order or size shows up here first.
TEST(Styles, BaseStyleBlockIsNinetyNineBytes)
{
    TXLSheet sheet;
    const QByteArray block = Block(*sheet.GetBaseStyle(0));
    ASSERT_EQ(block.size(), 99);
    // The block starts with its own length, low byte first: 0x63 is 99 and counts these four bytes
    // too. The explicit size of 6 is needed because the literal contains zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(block.left(6), QByteArray("\x63\x00\x00\x00\xFF\x03", 6));
    // The font name is a four-byte length, 5, followed by its characters, 9 bytes in all. The
    // literal is split because a hex escape takes as many hex digits as follow, so the A of Arial
    // would be read as part of \x00.
    EXPECT_EQ(block.mid(6, 9), QByteArray("\x05\x00\x00\x00"
                                          "Arial",
                                          9));
    EXPECT_EQ(block.mid(31, 12), QByteArray("\xB2\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12))
        << "control data: class code 946, Editor 0, format index 0";
    EXPECT_EQ(Block(*sheet.GetBaseStyle(1)).size(), 99);

    TXLSheet other;
    sheet.GetBaseStyle(1)->SetHorzAlign(haRight);
    QBuffer b;
    // The data is set before opening because QBuffer ignores setData while it is open.
    b.setData(Block(*sheet.GetBaseStyle(1)));
    b.open(QIODevice::ReadOnly);
    other.GetBaseStyle(1)->LoadBlock(b);
    // The loaded style reaches a header cell of the other sheet, and saving it again gives
    // identical bytes, so the block loses nothing on the way.
    EXPECT_EQ(other.GetCell(-1, 0)->GetHorzAlign(), haRight);
    EXPECT_EQ(Block(*other.GetBaseStyle(1)), Block(*sheet.GetBaseStyle(1)));
}

// Follows a named style through its life: unique alias, refusal while the sheet has no styler,
// live inheritance once attached, refusal of another styler's style, and deletion while a cell
// still uses it.
TEST(Styles, NamedStylesBelongToOneStyler)
{
    TXLStyler styler;
    TXLStyle* caption = styler.AddStyle(QStringLiteral("Заголовок"));
    EXPECT_THROW(styler.AddStyle(QStringLiteral("Заголовок")), EXLGridError);
    EXPECT_EQ(styler.Count(), 1);
    TXLStyle* other = styler.AddStyle();
    // A try block is used instead of EXPECT_THROW so that the message can be checked. FAIL ends
    // the test if nothing is thrown.
    try {
        other->SetAlias(QStringLiteral("Заголовок"));
        FAIL();
    } catch (const EXLGridError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Стиль с именем Заголовок уже существует!"));
    }

    TXLSheet sheet;
    TXLCell* cell = sheet.GetCell(0, 0);
    try {
        cell->SetBasedOn(caption);
        FAIL();
    } catch (const EXLGridError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя использовать отсоединенный стиль!"));
    }
    // The sheet must be given the styler before its cells can use the styler's styles; the same
    // SetBasedOn call that threw above succeeds after this.
    sheet.SetStyler(&styler);
    caption->GetFont().SetStyle({fsBold});
    caption->SetHorzAlign(haCenter);
    cell->SetBasedOn(caption);
    EXPECT_TRUE(cell->GetFont().IsBold());
    EXPECT_EQ(cell->GetHorzAlign(), haCenter);
    caption->SetHorzAlign(haRight);
    EXPECT_EQ(cell->GetHorzAlign(), haRight) << "style changes reach the cells based on it";

    TXLStyler foreign;
    TXLStyle* stranger = foreign.AddStyle(QStringLiteral("x"));
    EXPECT_THROW(cell->SetBasedOn(stranger), EXLGridError);
    // The refused assignment leaves the earlier style in place, so the check comes before any
    // change to the cell.
    EXPECT_EQ(cell->Style(), caption);

    // Deleting a style detaches the cells based on it: the pointer becomes null and values come
    // from the base style again. The caption pointer is not used after this.
    styler.DeleteStyle(caption);
    EXPECT_EQ(cell->Style(), nullptr);
    EXPECT_EQ(cell->GetHorzAlign(), haLeft);
    EXPECT_FALSE(cell->GetFont().IsBold());
}

// Styles are matched by alias, not by pointer or position. A exists in both stylers, so its cell
// moves to the second one's version; B has no counterpart, so its cell is left without a style.
TEST(Styles, SwitchingStylersKeepsStylesByAlias)
{
    TXLStyler first, second;
    first.AddStyle(QStringLiteral("A"))->SetHorzAlign(haCenter);
    first.AddStyle(QStringLiteral("B"));
    second.AddStyle(QStringLiteral("A"))->SetHorzAlign(haRight);
    TXLSheet sheet;
    sheet.SetStyler(&first);
    TXLCell* a = sheet.GetCell(0, 0);
    TXLCell* b = sheet.GetCell(1, 0);
    a->SetBasedOn(first.FindStyle(QStringLiteral("A")));
    b->SetBasedOn(first.FindStyle(QStringLiteral("B")));
    int changes = 0;
    // The handler is installed after the first SetStyler, so that call is not counted and the
    // expected total is 1.
    sheet.OnStylerChanged = [&](TXLSheet&) { ++changes; };
    sheet.SetStyler(&second);
    EXPECT_EQ(a->Style(), second.FindStyle(QStringLiteral("A")));
    EXPECT_EQ(a->GetHorzAlign(), haRight);
    EXPECT_EQ(b->Style(), nullptr);
    EXPECT_EQ(changes, 1);
    // The sheet is listed with one styler at a time: switching removes it from the first list and
    // adds it to the second.
    EXPECT_TRUE(first.Sheets().empty());
    EXPECT_EQ(second.Sheets().size(), 1u);
}

TEST(Styles, StylerStreamsItsStyles)
{
    TXLStyler styler;
    styler.AddStyle(QStringLiteral("Итог"))->GetFont().SetSize(12);
    styler.AddStyle(QStringLiteral("Шапка"))->SetColor(clSilver);
    QByteArray bytes;
    QBuffer w(&bytes);
    w.open(QIODevice::WriteOnly);
    styler.WriteStyles(w);

    TXLStyler copy;
    // This style is there to show that reading replaces the existing list: the count afterwards is
    // 2, not 3. Order is kept, and loading leaves the styler unmodified.
    copy.AddStyle(QStringLiteral("old"));
    QBuffer r(&bytes);
    r.open(QIODevice::ReadOnly);
    copy.ReadStyles(r);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Style(0)->GetAlias(), QStringLiteral("Итог"));
    EXPECT_EQ(copy.Style(0)->GetFont().GetSize(), 12);
    EXPECT_EQ(copy.Style(1)->GetColor(), clSilver);
    EXPECT_FALSE(copy.Modified());
}

// Assign carries the text and hint along with the formatting. The destination starts out empty, so
// each value read from it below must have come from the source.
TEST(Styles, AssignCopiesEveryGroup)
{
    TXLSheet sheet;
    TXLCell* source = sheet.GetCell(0, 0);
    source->SetAsString(QStringLiteral("значение"));
    source->GetFont().SetSize(14);
    source->SetHorzAlign(haRight);
    source->SetColor(clYellow);
    source->SetHint(QStringLiteral("h"));
    TXLCell* dest = sheet.GetCell(3, 3);
    dest->Assign(*source);
    EXPECT_EQ(dest->GetAsString(), QStringLiteral("значение"));
    EXPECT_EQ(dest->GetFont().GetSize(), 14);
    EXPECT_EQ(dest->GetHorzAlign(), haRight);
    EXPECT_EQ(dest->GetColor(), clYellow);
    EXPECT_EQ(dest->GetHint(), QStringLiteral("h"));
    EXPECT_FALSE(dest->IsMerged());
}

// The values are copied into the sheet's existing base style, which still holds all groups
// afterwards although just the alignment and font were set on the named style here.
TEST(Styles, SetBaseStyleAssignsIntoTheBaseStyle)
{
    TXLSheet sheet;
    TXLStyler styler;
    TXLStyle* style = styler.AddStyle(QStringLiteral("s"));
    style->SetHorzAlign(haRight);
    style->GetFont().SetSize(10);
    sheet.SetBaseStyle(0, *style);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetHorzAlign(), haRight);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetFont().GetSize(), 10);
    EXPECT_EQ(sheet.GetBaseStyle(0)->GetProps(), kAllXLProps);
}

}  // namespace
