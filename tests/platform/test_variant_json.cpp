// The wire form of Variant: every kind goes to JSON and comes back equal and of the
// same type; the common kinds are plain JSON; malformed input is refused.
#include "platform/datetime.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The class name is what the tests look for in the "class" member of an object reference.
class Thing : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TThing"); }
};

// A session's object table in miniature: ids are the order of first appearance.
class FakeRegistry : public ObjectRegistry {
public:
    int64_t idOf(const std::shared_ptr<AutomationObject>& obj) override
    {
        // Objects are looked up by pointer, so one that comes up again gets its first id. The id
        // is the index in the vector; with a and b added in that order they get 0 and 1.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == obj)
                return int64_t(i);
        objects.push_back(obj);
        return int64_t(objects.size() - 1);
    }
    std::shared_ptr<AutomationObject> objectOf(int64_t id) override
    {
        // The test for negative ids comes before the cast to size_t, which would turn -1 into a
        // huge index.
        if (id < 0 || id >= int64_t(objects.size()))
            throw Exception(QStringLiteral("Объект %1 не найден").arg(id));
        return objects[size_t(id)];
    }
    // Entries are only added, so an id stays valid for the life of the registry. The shared
    // pointers keep the objects alive that long too.
    std::vector<std::shared_ptr<AutomationObject>> objects;
};

QString compact(const QJsonValue& v)
{
    // A JSON document has an array or an object at the top, so a single value is put into an array
    // and the two brackets are cut off again: "[42]" becomes "42".
    QJsonArray wrap{v};
    QString s = QString::fromUtf8(QJsonDocument(wrap).toJson(QJsonDocument::Compact));
    return s.mid(1, s.size() - 2);
}

// Through the text form, as on the wire.
Variant throughText(const Variant& v, ObjectRegistry* reg = nullptr)
{
    // Writing to text and parsing again keeps only what JSON itself can carry. A number's kind or
    // the sign of a zero would not be lost for certain if the QJsonValue were handed straight
    // back. The array is again only the wrapper that a single value needs.
    const QByteArray text = QJsonDocument(QJsonArray{variantToJson(v, reg)}).toJson(QJsonDocument::Compact);
    return variantFromJson(QJsonDocument::fromJson(text).array().at(0), reg);
}

// Stricter than ==, which takes an Integer 1 and a Double 1.0 as equal; so the type codes are
// compared first.
bool sameBits(const Variant& a, const Variant& b)
{
    if (a.vtype() != b.vtype())
        return false;
    if (a.vtype() == varDouble || a.vtype() == varDate || a.vtype() == varSingle) {
        const double x = a.toDouble(), y = b.toDouble();
        // By ordinary comparison NaN differs from itself and -0.0 equals 0.0. Here two NaNs count
        // as equal and zeros must agree in sign. This applies to single values only; arrays are
        // compared with == below.
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    return a == b;
}

// A two-dimensional array counted from 1, with integers in one column and bytes or Null in the
// other. It serves both the round trip and the check of the exact JSON.
Variant structureIds()
{
    Variant a = Variant::createArray(varVariant, {{1, 2}, {1, 2}});
    a.set(1, 1, 101);
    a.set(1, 2, Variant::fromBytes(QByteArray(13, '\x01')));
    a.set(2, 1, 102);
    a.set(2, 2, Variant::null());
    return a;
}

TEST(VariantJson, EveryKindComesBackEqualAndOfTheSameType)
{
    // The negative lower bound, the whole number 3.0 and the infinity each need care on the wire:
    // bounds have to be sent along, 3.0 must not come back as an integer, and JSON has no number
    // for infinity.
    Variant typed = Variant::createArray(varDouble, {{-1, 1}});
    typed.set(-1, 3.0);
    typed.set(0, -0.5);
    typed.set(1, std::numeric_limits<double>::infinity());
    Variant currencies = Variant::createArray(varCurrency, {{0, 1}});
    // Element 0 is left at its initial zero, so an element never stored travels next to a stored
    // one.
    currencies.set(1, Currency{-123456789});
    Variant words = Variant::createArray(varWord, {{1, 2}, {0, 0}});
    words.set(2, 0, 65535);
    Variant bigs = Variant::createArray(varUInt64, {{0, 0}});
    // The largest unsigned value lies beyond both int64_t and the integers a double holds exactly,
    // so it would be changed by a path through either.
    bigs.set(0, std::numeric_limits<uint64_t>::max());
    // Most kinds appear with a value at the edge of their range. The smallest Integer is written
    // as a difference because 2147483648 alone does not fit an int. The arrays include empty ones,
    // a nested one and one where only the second dimension is empty.
    const Variant cases[] = {
        Variant(),
        Variant::null(),
        Variant(true),
        Variant(false),
        Variant(0),
        Variant(-2147483647 - 1),
        Variant(int64_t(5)),
        Variant(int64_t(1) << 40),
        Variant(std::numeric_limits<int64_t>::min()),
        Variant(std::numeric_limits<int64_t>::max()),
        Variant(std::numeric_limits<uint64_t>::max()),
        Variant(2.5),
        Variant(3.0),
        Variant(-0.0),
        Variant(0.1 + 0.2),
        Variant(1e300),
        Variant(std::nan("")),
        Variant(-std::numeric_limits<double>::infinity()),
        Variant::fromSingle(1.1f),
        Variant(Currency{std::numeric_limits<int64_t>::min()}),
        Variant(Currency{123450}),
        Variant::fromDate(45366.430902777777),
        Variant::fromDate(-1.25),
        Variant::fromDate(0),
        Variant(""),
        Variant("Мост через р. Обь \"Северный\"\n"),
        Variant::fromSmallint(-32768),
        Variant::fromShortInt(-128),
        Variant::fromByte(255),
        Variant::fromWord(65535),
        Variant::fromLongWord(4294967295u),
        Variant::fromError(-2147352572),
        Variant::fromBytes(QByteArray("\x00\xff\x10", 3)),
        Variant::fromBytes(QByteArray("BZIP0001"), 1),
        Variant::fromBytes(QByteArray()),
        Variant::arrayOf({}),
        Variant::arrayOf({1, "a", Variant::null(), Variant(), Variant::arrayOf({2.5})}),
        structureIds(),
        Variant::createArray(varVariant, {{1, 5}}),
        Variant::createArray(varVariant, {{0, 2}, {0, -1}}),
        Variant::createArray(varInteger, {{0, 3}}),
        Variant::createArray(varByte, {{0, 1}, {0, 1}}),
        Variant::createArray(varBoolean, {{0, 1}, {1, 1}, {2, 3}}),
        typed,
        currencies,
        words,
        bigs,
    };
    for (const Variant& v : cases) {
        // No registry is passed, which is enough because none of the cases holds an object.
        const Variant back = throughText(v);
        EXPECT_TRUE(sameBits(back, v)) << v.debugText().toStdString() << " -> "
                                       << compact(variantToJson(v)).toStdString() << " -> "
                                       << back.debugText().toStdString();
    }
}

TEST(VariantJson, CommonKindsArePlainJson)
{
    struct Case {
        Variant v;
        const char* json;
    };
    // A value is plain only where reading it back gives the same kind. A plain 5 would return as
    // Integer, so the int64 5 is wrapped, while 5000000000 can only be an int64 and stays plain.
    // Likewise 2.5 is plain and 3.0 is wrapped. The largest int64 is sent as text, since a double
    // is exact only up to 2^53. Currency text has a point and not the regional comma, and "low" is
    // left out when the bound is 0.
    const Case cases[] = {
        {Variant::null(), "null"},
        {Variant(true), "true"},
        {Variant(42), "42"},
        {Variant(-7), "-7"},
        {Variant(int64_t(5000000000)), "5000000000"},
        {Variant(2.5), "2.5"},
        {Variant("текст"), "\"текст\""},
        {Variant::arrayOf({1, "a", Variant::null()}), "[1,\"a\",null]"},
        {Variant(), "{\"$type\":\"empty\"}"},
        {Variant(3.0), "{\"$type\":\"double\",\"value\":3}"},
        {Variant(-0.0), "{\"$type\":\"double\",\"value\":\"-0\"}"},
        {Variant(std::nan("")), "{\"$type\":\"double\",\"value\":\"NaN\"}"},
        {Variant(int64_t(5)), "{\"$type\":\"int64\",\"value\":5}"},
        {Variant(std::numeric_limits<int64_t>::max()), "{\"$type\":\"int64\",\"value\":\"9223372036854775807\"}"},
        {Variant::fromSmallint(3), "{\"$type\":\"smallint\",\"value\":3}"},
        {Variant(Currency{123450}), "{\"$type\":\"currency\",\"value\":\"12.345\"}"},
        {Variant(Currency{-5}), "{\"$type\":\"currency\",\"value\":\"-0.0005\"}"},
        {Variant::fromDate(45366.5), "{\"$type\":\"date\",\"days\":45366.5,\"value\":\"2024-03-15T12:00:00.000\"}"},
        {Variant::fromBytes("abc"), "{\"$type\":\"bytes\",\"base64\":\"YWJj\"}"},
        {Variant::fromBytes("abc", 1), "{\"$type\":\"bytes\",\"base64\":\"YWJj\",\"low\":1}"},
        {structureIds(), "{\"$type\":\"array\",\"bounds\":[[1,2],[1,2]],\"elem\":\"variant\",\"items\":"
                         "[[101,{\"$type\":\"bytes\",\"base64\":\"AQEBAQEBAQEBAQEBAQ==\"}],[102,null]]}"},
        {Variant::createArray(varInteger, {{1, 2}}),
         "{\"$type\":\"array\",\"bounds\":[[1,2]],\"elem\":\"integer\",\"items\":[0,0]}"},
    };
    // The comparison covers the order of the members too. QJsonObject keeps its keys sorted, so
    // "$type" comes first and the others follow alphabetically, whatever order they were inserted
    // in.
    for (const Case& c : cases)
        EXPECT_EQ(compact(variantToJson(c.v)), QString::fromUtf8(c.json)) << c.v.debugText().toStdString();
}

TEST(VariantJson, ClientFormsThatAreAccepted)
{
    // The cases are given as raw text, so the spelling of a number, such as 7.0 against 7, reaches
    // the parser as a client would send it.
    auto parse = [](const char* text) {
        return variantFromJson(QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0));
    };
    // Plain numbers: integral ones are integers, others doubles.
    EXPECT_EQ(parse("7").vtype(), varInteger);
    // A whole number is an integer even when written with a decimal point, which is why a Double
    // 3.0 has to be sent in its wrapped form. One step above the Integer maximum the kind becomes
    // int64.
    EXPECT_EQ(parse("7.0").vtype(), varInteger);
    EXPECT_EQ(parse("2147483648").vtype(), varInt64);
    // This is 2^53 + 1, the first whole number a double cannot hold. It would come back as
    // 9007199254740992 if it passed through one.
    EXPECT_EQ(parse("9007199254740993").toInt64(), 9007199254740993LL);
    EXPECT_EQ(parse("0.5").vtype(), varDouble);
    // A date may come as ISO text alone, with or without the time.
    EXPECT_EQ(parse("{\"$type\":\"date\",\"value\":\"2024-03-15\"}").toDate(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(parse("{\"$type\":\"date\",\"value\":\"2024-03-15T06:00:00\"}").toDate(), EncodeDate(2024, 3, 15) + 0.25);
    // Currency as a number; typed arrays take plain items and convert them.
    EXPECT_EQ(parse("{\"$type\":\"currency\",\"value\":1.5}").toCurrency().raw, 15000);
    // The plain 1 would be an Integer by itself; the array's element type turns it into a Double.
    const Variant d = parse("{\"$type\":\"array\",\"elem\":\"double\",\"bounds\":[[1,2]],\"items\":[1,2.5]}");
    EXPECT_EQ(d.at(1).vtype(), varDouble);
    EXPECT_EQ(d.at(2).toDouble(), 2.5);
    // The writer sends strings plain, but the wrapped form is read as well.
    EXPECT_EQ(parse("{\"$type\":\"string\",\"value\":\"x\"}"), Variant("x"));
    EXPECT_EQ(parse("{\"$type\":\"bytes\",\"base64\":\"\"}").toBytes(), QByteArray());
}

TEST(VariantJson, MalformedInputIsRefusedWithAReason)
{
    // Nothing is repaired or rounded: a fifth decimal of a currency, a comma in it, a fraction in
    // a byte or a date in regional form are all refused. Array bounds must match the items in each
    // dimension; the bounds up to 2000000000 come with no items at all. A number is not taken for
    // a Boolean element, and an object id means nothing without a registry.
    const char* bad[] = {
        "{}",
        "{\"$type\":\"nonsense\"}",
        "{\"$type\":\"variant\",\"value\":1}",
        "{\"$type\":\"smallint\"}",
        "{\"$type\":\"smallint\",\"value\":40000}",
        "{\"$type\":\"byte\",\"value\":1.5}",
        "{\"$type\":\"int64\",\"value\":\"12x\"}",
        "{\"$type\":\"uint64\",\"value\":-1}",
        "{\"$type\":\"currency\",\"value\":\"1.23456\"}",
        "{\"$type\":\"currency\",\"value\":\"1,5\"}",
        "{\"$type\":\"currency\",\"value\":\"99999999999999999999\"}",
        "{\"$type\":\"date\",\"value\":\"15.03.2024\"}",
        "{\"$type\":\"bytes\",\"base64\":\"***\"}",
        "{\"$type\":\"bytes\"}",
        "{\"$type\":\"array\",\"elem\":\"variant\",\"bounds\":[[1,3]],\"items\":[1,2]}",
        "{\"$type\":\"array\",\"elem\":\"variant\",\"bounds\":[[1,2],[1,2]],\"items\":[[1,2],[3]]}",
        "{\"$type\":\"array\",\"elem\":\"variant\",\"bounds\":[[0,2000000000]],\"items\":[]}",
        "{\"$type\":\"array\",\"elem\":\"variant\",\"bounds\":[[5,3]],\"items\":[]}",
        "{\"$type\":\"array\",\"elem\":\"variant\",\"bounds\":[],\"items\":[]}",
        "{\"$type\":\"array\",\"elem\":\"empty\",\"bounds\":[[0,0]],\"items\":[1]}",
        "{\"$type\":\"array\",\"elem\":\"integer\",\"bounds\":[[0,0]],\"items\":[\"x\"]}",
        "{\"$type\":\"array\",\"elem\":\"boolean\",\"bounds\":[[0,0]],\"items\":[1]}",
        "{\"$type\":\"object\",\"id\":3}",
    };
    for (const char* text : bad) {
        const QJsonValue j = QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
        // The text of the case is added to the failure message, because the loop would otherwise
        // not show which input was accepted.
        EXPECT_THROW(variantFromJson(j), EVariantError) << text;
    }
    // Nesting deeper than any real value.
    QByteArray deep;
    // The wrapping bracket is removed by at(0), so the value handed over is 200 arrays deep. It is
    // well formed, and the refusal is for the depth alone.
    for (int i = 0; i < 200; ++i)
        deep += '[';
    for (int i = 0; i < 200; ++i)
        deep += ']';
    EXPECT_THROW(variantFromJson(QJsonDocument::fromJson("[" + deep + "]").array().at(0)), EVariantError);
}

// The reason reaches the client as readable text (the Russian words of the message,
// not their UTF-8 bytes read as Latin-1).
TEST(VariantJson, RefusalReasonsAreReadableText)
{
    // Only a part of each message is compared, so the words around it may change. The parts
    // include the offending input where there is one to show, such as 12x or 40000.
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"$type":"byte","value":1.5})", "целое: ожидалось целое"},
        {R"({"$type":"integer","value":"12x"})", "целое: не целое \"12x\""},
        {R"({"$type":"smallint","value":40000})", "значение 40000 вне диапазона"},
    };
    for (const auto& c : cases) {
        const QJsonValue j = QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0);
        try {
            variantFromJson(j);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const EVariantError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

TEST(VariantJson, ObjectReferencesTravelAsRegistryIds)
{
    FakeRegistry reg;
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();
    // The first object appears twice, so the ids must be 0, 1 and 0 again; a registry that
    // numbered appearances instead of objects would give 0, 1, 2.
    const Variant list = Variant::arrayOf({Variant::fromObject(a), Variant::fromObject(b), Variant::fromObject(a)});
    const QJsonValue j = variantToJson(list, &reg);
    EXPECT_EQ(compact(j), QStringLiteral("[{\"$type\":\"object\",\"class\":\"TThing\",\"id\":0},"
                                         "{\"$type\":\"object\",\"class\":\"TThing\",\"id\":1},"
                                         "{\"$type\":\"object\",\"class\":\"TThing\",\"id\":0}]"));
    const Variant back = variantFromJson(j, &reg);
    // These checks compare pointers, so the references must lead back to the original objects and
    // not to new ones of the same class.
    EXPECT_EQ(back.at(0).toObject(), a);
    EXPECT_EQ(back.at(1).toObject(), b);
    EXPECT_EQ(back.at(2).toObject(), a);
    // Without a registry, references cannot travel; a nil reference can.
    EXPECT_THROW(variantToJson(Variant::fromObject(a)), EVariantError);
    // A nil reference has no object to ask for a class name or to register, so it is written with
    // a null id and without "class".
    EXPECT_EQ(compact(variantToJson(Variant::fromObject(nullptr))),
              QStringLiteral("{\"$type\":\"object\",\"id\":null}"));
    EXPECT_EQ(variantFromJson(variantToJson(Variant::fromObject(nullptr))).toObject(), nullptr);
    // An id the session does not know is the registry's error.
    QJsonObject unknown{{QStringLiteral("$type"), QStringLiteral("object")}, {QStringLiteral("id"), 99}};
    // The registry holds only the ids 0 and 1 here, so objectOf() throws for 99. Its exception has
    // to come through variantFromJson, which is why the base class Exception is expected and not
    // EVariantError.
    EXPECT_THROW(variantFromJson(unknown, &reg), Exception);
}

}  // namespace
