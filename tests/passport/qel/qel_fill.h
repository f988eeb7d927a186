#pragma once
// What the documentation-service tests share: the one SOAP peer of the suite (spyne
// serving every port from tests/passport/qel/qel_services.py), messages filled with
// values of every kind, and what the peer must read of such a message.
#include "platform/net/soap_message.h"
#include "support/spyne_peer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <string>

namespace qeltest {

// The peer, started at first use and stopped when the suite ends.
zuvo_test::SpynePeer& peer();

struct Fill {
    int seed = 1;
    bool optionals = true;  // assign the optional fields and lists too
    int items = 2;          // items per repeated field (lists inside items too)
};

// Every field of Object (and of the items it appends) given a value derived from the
// seed and the field's position: integers of both signs, 64-bit ids, fractions, texts
// with Cyrillic letters, markup characters, quotes, a line break and a tab, and bytes
// across the whole range. With optionals, the first optional text is assigned an empty
// text (present, but empty).
void fillMessage(SoapObject& object, const Fill& fill);

// What a service must read of Object: its fields by wire name (an optional field only
// when assigned; a repeated one only when it has items, as a list of its items), numbers
// as numbers, texts as texts, bytes as upper-case hex digits.
QJsonObject expectedReading(const SoapObject& object);

// Expected and Actual hold the same fields with the same values (numbers compared as
// numbers); every difference is reported with its path.
void expectSameReading(const QJsonValue& expected, const QJsonValue& actual, const std::string& where);

}  // namespace qeltest
