// The platform's component stream ("TPF0"): forms of values, byte-exact round trips and
// untrusted input.
#include "platform/component_stream.h"
#include "platform/textcodec.h"

#include <gtest/gtest.h>

namespace {

// Each pair of digits gives one byte, so "0200" becomes 02 00. QByteArray::fromHex skips
// characters that are not hex digits, so a mistyped digit shortens the input instead of failing.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// A stream with every value type, a child with a position prefix and a collection.
ComponentNode richComponent()
{
    ComponentNode root;
    root.className = "TForm";
    root.name = "Form1";
    // The four integers fall in different ranges: -5 fits 8 bits, 1000 needs 16, -100000 needs 32
    // and 2^40 needs 64.
    root.addProperty("I8", ComponentValue::integer32(-5));
    root.addProperty("I16", ComponentValue::integer32(1000));
    root.addProperty("I32", ComponentValue::integer32(-100000));
    root.addProperty("I64", ComponentValue::integer64(int64_t(1) << 40));
    root.addProperty("Ext", ComponentValue::doubleValue(2.5));
    root.addProperty("S", ComponentValue::string(QStringLiteral("abc")));
    // With 300 characters the text exceeds the 255 that a one-byte length can count, so it needs
    // the long string form.
    root.addProperty("L", ComponentValue::string(QString(300, QLatin1Char('x'))));
    root.addProperty("U", ComponentValue::string(QStringLiteral("Ведомость")));
    root.addProperty("Id", ComponentValue::ident("Button1Click"));
    root.addProperty("F", ComponentValue::boolean(false));
    root.addProperty("T", ComponentValue::boolean(true));
    // The explicit size matters: the first byte is zero, and without a size the array would end
    // there and be empty.
    root.addProperty("Bin", ComponentValue::binary(QByteArray("\x00\x01\x02\xFF", 4)));
    // From here on most values are filled in by hand. The type must agree with the member that
    // carries the value: setItems for the set, then list, real, integer, raw or collection.
    ComponentValue set;
    set.type = ValueType::vaSet;
    set.setItems = {"fsBold", "fsItalic"};
    root.addProperty("Set", set);
    ComponentValue list;
    list.type = ValueType::vaList;
    list.list = {ComponentValue::integer32(1), ComponentValue::string(QStringLiteral("two"))};
    root.addProperty("List", list);
    ComponentValue nil;
    nil.type = ValueType::vaNil;
    root.addProperty("Nil", nil);
    ComponentValue single;
    single.type = ValueType::vaSingle;
    single.real = 0.25;
    root.addProperty("Single", single);
    ComponentValue cur;
    cur.type = ValueType::vaCurrency;
    // The integer counts ten-thousandths, so 123456 reads back as 12.3456 in the round-trip test.
    cur.integer = 123456;
    root.addProperty("Cur", cur);
    ComponentValue date;
    date.type = ValueType::vaDate;
    date.real = 45000.5;
    root.addProperty("Date", date);
    ComponentValue dbl;
    dbl.type = ValueType::vaDouble;
    dbl.real = -1.0 / 3;
    root.addProperty("Dbl", dbl);
    ComponentValue wide;
    wide.type = ValueType::vaWString;
    wide.raw = QByteArray("\x1f\x04\x40\x04", 4);  // "Пр" in UTF-16LE
    root.addProperty("W", wide);
    ComponentValue coll;
    coll.type = ValueType::vaCollection;
    // One item has no index and the other has index 3, so a reader that confuses the two layouts
    // is caught by the hasIndex checks.
    CollectionItem a;
    a.properties.push_back({"Width", ComponentValue::integer32(64)});
    CollectionItem b;
    b.hasIndex = true;
    b.index = ComponentValue::integer32(3);
    b.properties.push_back({"Caption", ComponentValue::string(QStringLiteral("c"))});
    coll.collection = {a, b};
    root.addProperty("Columns", coll);

    ComponentNode child;
    // With ffChildPos set, childPos is part of the stream and stands between the flags byte and
    // the class name.
    child.flags = ComponentNode::ffInherited | ComponentNode::ffChildPos;
    child.childPos = ComponentValue::integer32(2);
    child.className = "TXLSheet";
    child.name = "ListSheet";
    child.addProperty("ColCount", ComponentValue::integer32(5));
    root.children.push_back(child);
    // An unprefixed child without properties follows the prefixed one, so the reader has to decide
    // about the prefix for each child separately.
    ComponentNode plain;
    plain.className = "TXLStyler";
    plain.name = "Styler";
    root.children.push_back(plain);
    return root;
}

}  // namespace

// The cases sit on both sides of each range limit. The bytes are the type, then the value with its
// low byte first: 127 is 02 7f, while 128 no longer fits a signed byte and becomes 03 80 00.
TEST(ComponentStream, IntegersTakeTheSmallestForm)
{
    struct Case {
        int64_t v;
        ValueType t;
        const char* bytes;
    };
    for (const Case& c :
         {Case{0, ValueType::vaInt8, "0200"}, Case{127, ValueType::vaInt8, "027f"},
          Case{-128, ValueType::vaInt8, "0280"}, Case{128, ValueType::vaInt16, "038000"},
          Case{-129, ValueType::vaInt16, "037fff"}, Case{32767, ValueType::vaInt16, "03ff7f"},
          Case{32768, ValueType::vaInt32, "0400800000"}, Case{-2147483648LL, ValueType::vaInt32, "0400000080"},
          Case{2147483648LL, ValueType::vaInt64, "130000008000000000"}}) {
        const ComponentValue v = ComponentValue::integer64(c.v);
        EXPECT_EQ(v.type, c.t) << c.v;
        QByteArray out;
        BinaryWriter w(out);
        writeComponentValue(w, v);
        EXPECT_EQ(out.toHex(), QByteArray(c.bytes)) << c.v;
        BinaryReader r(out);
        EXPECT_EQ(readComponentValue(r).toInteger(), c.v);
    }
}

TEST(ComponentStream, StringsTakeTheFormOfTheirText)
{
    // ASCII text is kept in a single-byte form, short up to 255 characters and long from 256; text
    // with other letters goes to UTF-8.
    const ComponentValue shortAscii = ComponentValue::string(QStringLiteral("Sheet"));
    EXPECT_EQ(shortAscii.type, ValueType::vaString);
    EXPECT_EQ(ComponentValue::string(QString(255, QLatin1Char('a'))).type, ValueType::vaString);
    EXPECT_EQ(ComponentValue::string(QString(256, QLatin1Char('a'))).type, ValueType::vaLString);
    const ComponentValue cyr = ComponentValue::string(QStringLiteral("Ведомость"));
    EXPECT_EQ(cyr.type, ValueType::vaUTF8String);
    EXPECT_EQ(cyr.raw, QStringLiteral("Ведомость").toUtf8());
    EXPECT_EQ(cyr.toText(), QStringLiteral("Ведомость"));

    // A single-byte string read from an older stream is Windows-1251.
    ComponentValue old;
    // Built by hand because ComponentValue::string would choose UTF-8 for this text. The type
    // alone tells toText how to decode raw.
    old.type = ValueType::vaString;
    old.raw = toCp1251(QStringLiteral("Лист"));
    EXPECT_EQ(old.toText(), QStringLiteral("Лист"));
}

TEST(ComponentStream, ExtendedFloatsConvert)
{
    // The comparison is exact, since the 64-bit mantissa holds all 53 bits of a double. 5e-324 is
    // the smallest subnormal double; the wider exponent range of the extended form can hold it
    // normalised, so the way back must denormalise it.
    for (double v : {0.0, 1.0, -1.0, 2.5, 0.1, -1234567.890625, 1e300, 5e-324, 60.0}) {
        const QByteArray ext = doubleToExtended(v);
        ASSERT_EQ(ext.size(), 10);
        EXPECT_EQ(extendedToDouble(ext), v);
    }
    // 1.0 is mantissa 8000000000000000, exponent 3FFF.
    EXPECT_EQ(doubleToExtended(1.0).toHex(), QByteArray("0000000000000080ff3f"));
}

TEST(ComponentStream, EveryValueTypeRoundTripsByteForByte)
{
    const ComponentNode root = richComponent();
    const QByteArray bytes = writeComponentStream(root);
    ASSERT_TRUE(bytes.startsWith("TPF0"));
    const ComponentNode back = readComponentStream(bytes);
    // Equal bytes show that the reader kept the form of each value, not just its meaning. The
    // checks below add that the values were also understood correctly.
    EXPECT_EQ(writeComponentStream(back), bytes);

    EXPECT_EQ(back.className, QByteArray("TForm"));
    EXPECT_EQ(back.name, QByteArray("Form1"));
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[0].flags, ComponentNode::ffInherited | ComponentNode::ffChildPos);
    EXPECT_EQ(back.children[0].childPos.toInteger(), 2);
    EXPECT_EQ(back.children[0].name, QByteArray("ListSheet"));
    // The lookup does not descend into children: ColCount belongs to the first child. The next
    // line finds it there, which also shows that case is ignored.
    EXPECT_EQ(back.findProperty("colcount"), nullptr);
    EXPECT_EQ(back.children[0].findProperty("colcount")->value.toInteger(), 5);
    EXPECT_EQ(back.findProperty("U")->value.toText(), QStringLiteral("Ведомость"));
    EXPECT_EQ(back.findProperty("W")->value.toText(), QStringLiteral("Пр"));
    EXPECT_EQ(back.findProperty("Ext")->value.toDouble(), 2.5);
    EXPECT_EQ(back.findProperty("Cur")->value.toDouble(), 12.3456);
    EXPECT_EQ(back.findProperty("Bin")->value.toBinary(), QByteArray("\x00\x01\x02\xFF", 4));
    EXPECT_TRUE(back.findProperty("T")->value.toBool());
    const ComponentValue& coll = back.findProperty("Columns")->value;
    ASSERT_EQ(coll.collection.size(), 2u);
    EXPECT_FALSE(coll.collection[0].hasIndex);
    EXPECT_TRUE(coll.collection[1].hasIndex);
    EXPECT_EQ(coll.collection[1].index.toInteger(), 3);
}

TEST(ComponentStream, ReaderStopsAfterTheComponent)
{
    ComponentNode n;
    n.className = "TXLSheet";
    QByteArray bytes = writeComponentStream(n);
    const qsizetype end = bytes.size();
    // After the signature come the length 08 and "TXLSheet", then three zero bytes: an empty name,
    // the end of the properties and the end of the children.
    EXPECT_EQ(bytes.toHex(), QByteArray("545046300854584c5368656574000000"));
    bytes.append("trailing");
    BinaryReader in(bytes);
    readComponentStream(in);
    // The position must be 16 (4 + 1 + 8 + 3), so that a caller can go on reading its own data
    // behind the component.
    EXPECT_EQ(in.pos(), end);
}

TEST(ComponentStream, ConversionsRefuseOtherKinds)
{
    // Nothing is coerced: the text "5" is not parsed, 1 is not taken for true, and 2^40 is refused
    // by toInt32 instead of being cut to 32 bits.
    EXPECT_THROW(ComponentValue::string(QStringLiteral("5")).toInteger(), EReadError);
    EXPECT_THROW(ComponentValue::integer32(1).toBool(), EReadError);
    EXPECT_THROW(ComponentValue::integer32(1).toText(), EReadError);
    EXPECT_THROW(ComponentValue::integer64(int64_t(1) << 40).toInt32(), EReadError);
    EXPECT_THROW(ComponentValue::boolean(true).toBinary(), EReadError);
}

TEST(ComponentStreamBadInput, WrongSignatureIsRefused)
{
    try {
        // The fourth byte is 31 instead of 30, so the signature reads "TPF1".
        readComponentStream(hex("545046310854"));
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid stream format"));
    }
    EXPECT_THROW(readComponentStream(QByteArray("TP")), EReadError);
}

TEST(ComponentStreamBadInput, EveryTruncationFailsCleanly)
{
    // The rich component puts cuts inside many kinds of value. Even the longest prefix must fail,
    // because it lacks the zero byte that ends the root's children.
    const QByteArray bytes = writeComponentStream(richComponent());
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(readComponentStream(bytes.left(n)), EReadError) << n;
}

TEST(ComponentStreamBadInput, LengthsBeyondTheDataAreRefusedBeforeAllocation)
{
    struct Case {
        const char* name;
        QByteArray value;
    };
    // Each value begins with its type byte, and lengths are stored low byte first. The binary case
    // announces 16 bytes (10 00 00 00) but brings three; the unterminated list holds the integer 1
    // and lacks its closing zero.
    const Case cases[] = {
        {"long string", hex("0cffffff7f")},  // 2 GB announced
        {"negative length", hex("0affffffff")}, {"utf8", hex("14ffffff0f61")},
        {"binary", hex("0a10000000414243")},    {"wide string", hex("12ffffff3f4100")},
        {"short string", hex("06ff4142")},      {"unknown type", hex("30")},
        {"collection item", hex("0e05")},       {"unterminated list", hex("010201")},
    };
    for (const Case& c : cases) {
        // The frame around the value is a component of class "T" with an empty name and one
        // property "P", so the reader reaches the value under test with everything before it
        // valid.
        const QByteArray stream = QByteArray("TPF0") + hex("0154") + hex("00") + hex("0150") + c.value;
        EXPECT_THROW(readComponentStream(stream), EReadError) << c.name;
    }
}

TEST(ComponentStreamBadInput, DeepNestingIsRefused)
{
    QByteArray lists = QByteArray("TPF0") + hex("0154") + hex("00") + hex("0150");
    // Each byte 01 opens a list as the first element of the list before it, giving 100000 levels.
    lists.append(QByteArray(100000, '\x01'));
    EXPECT_THROW(readComponentStream(lists), EReadError);

    // Components nest separately from values, so the same depth is tried again with children.
    QByteArray children = QByteArray("TPF0");
    for (int i = 0; i < 100000; ++i)
        children.append(hex("01540000"));  // class "T", no name, no properties, then a child
    EXPECT_THROW(readComponentStream(children), EReadError);
}

TEST(ComponentStreamBadInput, PositionPrefixMustHoldAnInteger)
{
    // The prefix f2 announces a position, but 06 01 41 is the string "A". The valid stream below
    // has 02 03 there, the integer 3.
    EXPECT_THROW(readComponentStream(QByteArray("TPF0") + hex("f206014101540000")), EReadError);
    const ComponentNode n = readComponentStream(QByteArray("TPF0") + hex("f20203015400000000"));
    EXPECT_EQ(n.childPos.toInteger(), 3);
}

TEST(ComponentStream, UnusualButValidFormsAreKept)
{
    // A flags byte with no flag set, a signalling NaN in a single, a double NaN payload.
    const QByteArray stream = QByteArray("TPF0") + hex("f0"
                                                       "0154"
                                                       "00"
                                                       "0153"
                                                       "0f"
                                                       "0100a07f"
                                                       "0144"
                                                       "15"
                                                       "0100000000f0ff7f"
                                                       "00"
                                                       "00");
    // The single is 7fa00001. Converting a signalling NaN to double usually sets its quiet bit,
    // which would write back 7fe00001, so its bits have to survive reading unchanged.
    const ComponentNode n = readComponentStream(stream);
    // The flags are 0 both here and without a prefix, so prefixed has to remember that the byte f0
    // was present.
    EXPECT_TRUE(n.prefixed);
    EXPECT_EQ(n.flags, 0);
    // Bytes are compared because a NaN is unequal even to itself.
    EXPECT_EQ(writeComponentStream(n), stream);
}
