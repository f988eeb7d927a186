/*
 * Builds test messages by walking a SOAP class's field list, and derives from the same list the
 * JSON a peer should report after reading them. A test fills an object, sends it through the
 * shared peer, then compares the expected JSON with what came back. Filling and expecting share no
 * state but the object itself, so a new field kind must be handled in both switches.
 */
#include "qel_fill.h"

#include "passport/qel/qel_ports.h"

#include <gtest/gtest.h>

namespace qeltest {

namespace {

// Holds the peer in a static so that googletest's global tear-down destroys it after the last
// test, not during static destruction.
class PeerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { instance.reset(); }
    static inline std::unique_ptr<zuvo_test::SpynePeer> instance;
};

::testing::Environment* const peerEnvironment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

void fillFields(SoapObject& o, const Fill& fill, int depth)
{
    bool emptyTextGiven = false;
    int i = 0;
    for (const SoapField& f : o.soapClass().fields()) {
        ++i;
        if (f.optional && !fill.optionals)
            continue;
        // Seed, depth and position keep neighbouring values apart: seed 1, depth 0, third field
        // gives 103, stored as -103 in an Int32. The first field of that object's first list item
        // has seed 2, depth 1 and gives 211.
        const int n = fill.seed * 100 + depth * 10 + i;
        if (f.repeated) {
            // Ends the recursion for classes that nest deeply: lists of an object at depth 3 stay
            // empty.
            if (depth < 3)
                for (int k = 0; k < fill.items; ++k)
                    fillFields(o.append(f.name), Fill{fill.seed + k + 1, fill.optionals, fill.items}, depth + 1);
            continue;
        }
        switch (f.kind) {
        case SoapKind::Int32: o.setInt(f.name, i % 3 == 0 ? -n : n); break;
        // Sums stay below 2^53 = 9007199254740992 while n is under 992, so the conversion to
        // double in expectedReading loses nothing.
        case SoapKind::Int64: o.setInt(f.name, qint64(9007199254740000) + n); break;
        // The added 0.1 has no exact binary form, so the comparison also needs the full precision
        // to survive as text.
        case SoapKind::Double: o.setDouble(f.name, n / 8.0 + 0.1); break;
        case SoapKind::Text:
            if (f.optional && !emptyTextGiven) {
                o.setText(f.name, QString());
                emptyTextGiven = true;
            } else if (i % 5 == 0) {
                o.setText(f.name, QStringLiteral(" Строка %1\r\nвторая\tс табуляцией ").arg(n));
            } else {
                o.setText(f.name, QStringLiteral("Текст №%1 <&> \"кавычки\" 'апостроф'").arg(n));
            }
            break;
        case SoapKind::HexBinary:
            o.setBytes(f.name, QByteArray::fromHex("007F80FF") + QByteArray(1, char(n & 0xFF)));
            break;
        case SoapKind::Object: break;
        case SoapKind::Value: o.setValue(f.name, Variant(n)); break;
        }
    }
}

}  // namespace

zuvo_test::SpynePeer& peer()
{
    auto& p = PeerEnvironment::instance;
    if (!p)
        p = std::make_unique<zuvo_test::SpynePeer>(QStringLiteral("tests/passport/qel/qel_services.py"),
                                                   QStringList{QString::fromLatin1(kQelNamespaceRoot)});
    return *p;
}

void fillMessage(SoapObject& object, const Fill& fill)
{
    fillFields(object, fill, 0);
}

QJsonObject expectedReading(const SoapObject& object)
{
    QJsonObject out;
    for (const SoapField& f : object.soapClass().fields()) {
        // An optional field assigned an empty text is present, so it is still expected.
        if (f.local || (f.optional && !object.isPresent(f.name)))
            continue;
        if (f.repeated) {
            if (object.items(f.name).empty())
                continue;
            QJsonArray items;
            for (const auto& item : object.items(f.name))
                items.append(expectedReading(*item));
            out.insert(f.wireName, items);
            continue;
        }
        switch (f.kind) {
        case SoapKind::Int32:
        case SoapKind::Int64: out.insert(f.wireName, double(object.intValue(f.name))); break;
        case SoapKind::Double: out.insert(f.wireName, object.doubleValue(f.name)); break;
        case SoapKind::Text: out.insert(f.wireName, object.text(f.name)); break;
        case SoapKind::HexBinary:
            out.insert(f.wireName, QString::fromLatin1(object.bytes(f.name).toHex().toUpper()));
            break;
        case SoapKind::Object:
        case SoapKind::Value: break;
        }
    }
    return out;
}

void expectSameReading(const QJsonValue& expected, const QJsonValue& actual, const std::string& where)
{
    if (expected.isObject()) {
        ASSERT_TRUE(actual.isObject()) << where;
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        EXPECT_EQ(e.keys(), a.keys()) << where;
        // A missing key was already reported by the key comparison, so only shared keys are
        // descended into.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (a.contains(it.key()))
                expectSameReading(it.value(), a.value(it.key()), where + "." + it.key().toStdString());
    } else if (expected.isArray()) {
        ASSERT_TRUE(actual.isArray()) << where;
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // A failed ASSERT leaves this call alone; the caller goes on with the sibling values. Here
        // it also keeps the index loop within both arrays.
        ASSERT_EQ(e.size(), a.size()) << where;
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameReading(e.at(i), a.at(i), where + "[" + std::to_string(i) + "]");
    } else if (expected.isDouble()) {
        ASSERT_TRUE(actual.isDouble()) << where;
        EXPECT_EQ(expected.toDouble(), actual.toDouble()) << where;
    } else {
        EXPECT_EQ(expected.toString().toStdString(), actual.toString().toStdString()) << where;
        // toString() gives an empty string for null too, so only the type tells them apart.
        EXPECT_EQ(expected.type(), actual.type()) << where;
    }
}

}  // namespace qeltest
