#pragma once
// The platform's binary component stream (signature "TPF0"): a component with its class
// name, its name, its properties in the order they were written and its child
// components. Sheets, their charts and their stylers are stored in this form.
//
// The tree keeps every value in the form it was read (an integer in 1, 2 or 4 bytes, a
// string as short, long or UTF-8 string ...), so writing a tree that was read gives
// the same bytes back. The value constructors choose the form the platform chooses
// when it writes a property.
//
// Reading is for untrusted bytes: every length and count is checked against what is
// left, nesting is bounded, and failures raise EReadError with the platform's texts.
#include "platform/binary_io.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// Value types of the format, by their byte.
enum class ValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

struct ComponentProperty;
struct CollectionItem;

struct ComponentValue {
    ValueType type = ValueType::vaNull;
    int64_t integer = 0;                     // vaInt8/16/32/64; vaCurrency as the value x 10000
    double real = 0;                         // vaSingle, vaDate, vaDouble; vaExtended converted
    QByteArray raw;                          // vaString/vaLString/vaIdent: single-byte text; vaUTF8String:
                                             // UTF-8; vaWString: UTF-16LE; vaBinary: the data; vaExtended,
                                             // vaSingle, vaDate, vaDouble: the bytes as stored (written
                                             // back as they were; empty for a value made in code)
    QList<QByteArray> setItems;              // vaSet
    std::vector<ComponentValue> list;        // vaList
    std::vector<CollectionItem> collection;  // vaCollection

    // The forms the platform writes.
    static ComponentValue integer32(int32_t v);  // vaInt8, vaInt16 or vaInt32, the smallest
    static ComponentValue integer64(int64_t v);  // as integer32 when it fits, else vaInt64
    static ComponentValue boolean(bool v);
    // vaString (up to 255 bytes) or vaLString for 7-bit ASCII text, else vaUTF8String.
    static ComponentValue string(const QString& text);
    static ComponentValue ident(const QByteArray& name);
    static ComponentValue binary(const QByteArray& data);
    static ComponentValue doubleValue(double v);  // vaExtended, as the platform stores floats

    bool isInteger() const;
    bool isString() const;
    // Conversions that raise EReadError "Invalid property value" on a value of
    // another kind.
    int64_t toInteger() const;
    int32_t toInt32() const;  // also refuses a value outside 32 bits
    bool toBool() const;
    QString toText() const;  // single-byte strings in Windows-1251
    QByteArray toBinary() const;
    double toDouble() const;
};

struct ComponentProperty {
    QByteArray name;
    ComponentValue value;
};

struct CollectionItem {
    bool hasIndex = false;
    ComponentValue index;  // an integer value when hasIndex
    std::vector<ComponentProperty> properties;
};

struct ComponentNode {
    enum FilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
    uint8_t flags = 0;
    bool prefixed = false;    // the flags byte was there (also with no flag set)
    ComponentValue childPos;  // an integer value when ffChildPos is set
    QByteArray className;
    QByteArray name;
    std::vector<ComponentProperty> properties;
    std::vector<ComponentNode> children;

    const ComponentProperty* findProperty(const QByteArray& name) const;
    void addProperty(const QByteArray& name, ComponentValue value);
};

// Reads "TPF0" and one component. A wrong signature raises EReadError "Invalid stream
// format". The reader's position ends after the component.
ComponentNode readComponentStream(BinaryReader& in);
ComponentNode readComponentStream(const QByteArray& data);
// One component without the signature (a child, or after a signature read elsewhere).
ComponentNode readComponent(BinaryReader& in);
ComponentValue readComponentValue(BinaryReader& in);

void writeComponentStream(BinaryWriter& out, const ComponentNode& node);
QByteArray writeComponentStream(const ComponentNode& node);
void writeComponent(BinaryWriter& out, const ComponentNode& node);
void writeComponentValue(BinaryWriter& out, const ComponentValue& value);

// The 80-bit extended float of the format, to and from double.
double extendedToDouble(const QByteArray& tenBytes);
QByteArray doubleToExtended(double v);
