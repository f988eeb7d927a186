#include "platform/component_stream.h"

#include "platform/textcodec.h"

#include <cmath>
#include <cstring>

namespace {

// Forms, lists and collections nest a few levels deep; a stream nesting deeper than this
// is not one the system wrote, and refusing it keeps a hostile stream from exhausting
// the stack.
constexpr int kMaxDepth = 64;

[[noreturn]] void invalidValue()
{
    throw EReadError(QString::fromLatin1(kInvalidPropertyValue));
}

[[noreturn]] void invalidFormat()
{
    throw EReadError(QString::fromLatin1(kInvalidStreamFormat));
}

QByteArray readShortString(BinaryReader& in)
{
    const uint8_t n = in.u8();
    return in.bytes(n);
}

void writeShortString(BinaryWriter& out, const QByteArray& s)
{
    // A short string holds at most 255 bytes; names longer than that cannot be stored.
    if (s.size() > 255)
        throw EWriteError(QString::fromLatin1(kInvalidPropertyValue));
    out.u8(static_cast<uint8_t>(s.size()));
    out.bytes(s);
}

QByteArray readLongBytes(BinaryReader& in)
{
    const int32_t n = in.i32();
    if (n < 0)
        throw EReadError(QString::fromLatin1(kStreamReadError));
    return in.bytes(n);
}

ComponentValue readValue(BinaryReader& in, int depth);

std::vector<ComponentProperty> readProperties(BinaryReader& in, int depth)
{
    std::vector<ComponentProperty> props;
    for (;;) {
        QByteArray name = readShortString(in);
        if (name.isEmpty())
            break;
        ComponentProperty p;
        p.name = std::move(name);
        p.value = readValue(in, depth);
        props.push_back(std::move(p));
    }
    return props;
}

bool isIntegerType(uint8_t t)
{
    return t == uint8_t(ValueType::vaInt8) || t == uint8_t(ValueType::vaInt16) || t == uint8_t(ValueType::vaInt32);
}

ComponentValue readValue(BinaryReader& in, int depth)
{
    if (depth > kMaxDepth)
        invalidFormat();
    ComponentValue v;
    const uint8_t t = in.u8();
    if (t > uint8_t(ValueType::vaDouble))
        invalidValue();
    v.type = static_cast<ValueType>(t);
    switch (v.type) {
    case ValueType::vaNull:
    case ValueType::vaNil:
    case ValueType::vaFalse:
    case ValueType::vaTrue: break;
    case ValueType::vaList:
        for (;;) {
            in.require(1);
            if (uint8_t(in.data().at(in.pos())) == uint8_t(ValueType::vaNull)) {
                in.skip(1);
                break;
            }
            v.list.push_back(readValue(in, depth + 1));
        }
        break;
    case ValueType::vaInt8: v.integer = in.i8(); break;
    case ValueType::vaInt16: v.integer = in.i16(); break;
    case ValueType::vaInt32: v.integer = in.i32(); break;
    case ValueType::vaInt64: v.integer = in.i64(); break;
    case ValueType::vaExtended:
        v.raw = in.bytes(10);
        v.real = extendedToDouble(v.raw);
        break;
    case ValueType::vaSingle: {
        v.raw = in.bytes(4);
        BinaryReader r(v.raw);
        v.real = r.f32();
        break;
    }
    case ValueType::vaDate:
    case ValueType::vaDouble: {
        v.raw = in.bytes(8);
        BinaryReader r(v.raw);
        v.real = r.f64();
        break;
    }
    case ValueType::vaCurrency: v.integer = in.i64(); break;
    case ValueType::vaString:
    case ValueType::vaIdent: v.raw = readShortString(in); break;
    case ValueType::vaLString:
    case ValueType::vaUTF8String:
    case ValueType::vaBinary: v.raw = readLongBytes(in); break;
    case ValueType::vaWString: {
        const int32_t chars = in.i32();
        if (chars < 0 || chars > in.remaining() / 2)
            throw EReadError(QString::fromLatin1(kStreamReadError));
        v.raw = in.bytes(qsizetype(chars) * 2);
        break;
    }
    case ValueType::vaSet:
        for (;;) {
            QByteArray item = readShortString(in);
            if (item.isEmpty())
                break;
            v.setItems.append(item);
        }
        break;
    case ValueType::vaCollection:
        for (;;) {
            const uint8_t marker = in.u8();
            if (marker == uint8_t(ValueType::vaNull))
                break;
            CollectionItem item;
            if (isIntegerType(marker)) {
                in.seek(in.pos() - 1);
                item.hasIndex = true;
                item.index = readValue(in, depth + 1);
                if (in.u8() != uint8_t(ValueType::vaList))
                    invalidValue();
            } else if (marker != uint8_t(ValueType::vaList)) {
                invalidValue();
            }
            item.properties = readProperties(in, depth + 1);
            v.collection.push_back(std::move(item));
        }
        break;
    }
    return v;
}

ComponentNode readNode(BinaryReader& in, int depth)
{
    if (depth > kMaxDepth)
        invalidFormat();
    ComponentNode node;
    in.require(1);
    const uint8_t first = uint8_t(in.data().at(in.pos()));
    if ((first & 0xF0) == 0xF0) {
        in.skip(1);
        node.prefixed = true;
        node.flags = first & 0x0F;
        if (node.flags & ComponentNode::ffChildPos) {
            node.childPos = readValue(in, depth + 1);
            if (!node.childPos.isInteger())
                invalidValue();
        }
    }
    node.className = readShortString(in);
    node.name = readShortString(in);
    node.properties = readProperties(in, depth);
    for (;;) {
        in.require(1);
        if (in.data().at(in.pos()) == 0) {
            in.skip(1);
            break;
        }
        node.children.push_back(readNode(in, depth + 1));
    }
    return node;
}

void writeProperties(BinaryWriter& out, const std::vector<ComponentProperty>& props)
{
    for (const ComponentProperty& p : props) {
        writeShortString(out, p.name);
        writeComponentValue(out, p.value);
    }
    out.u8(0);
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

}  // namespace

ComponentValue ComponentValue::integer32(int32_t v)
{
    ComponentValue r;
    r.integer = v;
    if (v >= INT8_MIN && v <= INT8_MAX)
        r.type = ValueType::vaInt8;
    else if (v >= INT16_MIN && v <= INT16_MAX)
        r.type = ValueType::vaInt16;
    else
        r.type = ValueType::vaInt32;
    return r;
}

ComponentValue ComponentValue::integer64(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return integer32(static_cast<int32_t>(v));
    ComponentValue r;
    r.type = ValueType::vaInt64;
    r.integer = v;
    return r;
}

ComponentValue ComponentValue::boolean(bool v)
{
    ComponentValue r;
    r.type = v ? ValueType::vaTrue : ValueType::vaFalse;
    return r;
}

ComponentValue ComponentValue::string(const QString& text)
{
    ComponentValue r;
    if (isAscii(text)) {
        r.raw = text.toLatin1();
        r.type = r.raw.size() <= 255 ? ValueType::vaString : ValueType::vaLString;
    } else {
        r.raw = text.toUtf8();
        r.type = ValueType::vaUTF8String;
    }
    return r;
}

ComponentValue ComponentValue::ident(const QByteArray& name)
{
    ComponentValue r;
    r.type = ValueType::vaIdent;
    r.raw = name;
    return r;
}

ComponentValue ComponentValue::binary(const QByteArray& data)
{
    ComponentValue r;
    r.type = ValueType::vaBinary;
    r.raw = data;
    return r;
}

ComponentValue ComponentValue::doubleValue(double v)
{
    ComponentValue r;
    r.type = ValueType::vaExtended;
    r.raw = doubleToExtended(v);
    r.real = v;
    return r;
}

bool ComponentValue::isInteger() const
{
    return type == ValueType::vaInt8 || type == ValueType::vaInt16 || type == ValueType::vaInt32 ||
           type == ValueType::vaInt64;
}

bool ComponentValue::isString() const
{
    return type == ValueType::vaString || type == ValueType::vaLString || type == ValueType::vaUTF8String ||
           type == ValueType::vaWString;
}

int64_t ComponentValue::toInteger() const
{
    if (!isInteger())
        invalidValue();
    return integer;
}

int32_t ComponentValue::toInt32() const
{
    const int64_t v = toInteger();
    if (v < INT32_MIN || v > INT32_MAX)
        invalidValue();
    return static_cast<int32_t>(v);
}

bool ComponentValue::toBool() const
{
    if (type == ValueType::vaTrue)
        return true;
    if (type == ValueType::vaFalse)
        return false;
    invalidValue();
}

QString ComponentValue::toText() const
{
    switch (type) {
    case ValueType::vaString:
    case ValueType::vaLString: return fromCp1251(raw);
    case ValueType::vaUTF8String: return QString::fromUtf8(raw);
    case ValueType::vaWString: return QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2);
    default: invalidValue();
    }
}

QByteArray ComponentValue::toBinary() const
{
    if (type != ValueType::vaBinary)
        invalidValue();
    return raw;
}

double ComponentValue::toDouble() const
{
    switch (type) {
    case ValueType::vaExtended:
    case ValueType::vaSingle:
    case ValueType::vaDate:
    case ValueType::vaDouble: return real;
    case ValueType::vaCurrency: return double(integer) / 10000.0;
    default: return double(toInteger());
    }
}

const ComponentProperty* ComponentNode::findProperty(const QByteArray& name) const
{
    for (const ComponentProperty& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void ComponentNode::addProperty(const QByteArray& name, ComponentValue value)
{
    properties.push_back(ComponentProperty{name, std::move(value)});
}

ComponentNode readComponentStream(BinaryReader& in)
{
    in.require(4);
    if (in.bytes(4) != QByteArrayLiteral("TPF0"))
        invalidFormat();
    return readNode(in, 0);
}

ComponentNode readComponentStream(const QByteArray& data)
{
    BinaryReader in(data);
    return readComponentStream(in);
}

ComponentNode readComponent(BinaryReader& in)
{
    return readNode(in, 0);
}

ComponentValue readComponentValue(BinaryReader& in)
{
    return readValue(in, 0);
}

void writeComponentValue(BinaryWriter& out, const ComponentValue& v)
{
    out.u8(uint8_t(v.type));
    switch (v.type) {
    case ValueType::vaNull:
    case ValueType::vaNil:
    case ValueType::vaFalse:
    case ValueType::vaTrue: break;
    case ValueType::vaList:
        for (const ComponentValue& item : v.list)
            writeComponentValue(out, item);
        out.u8(uint8_t(ValueType::vaNull));
        break;
    case ValueType::vaInt8: out.i8(static_cast<int8_t>(v.integer)); break;
    case ValueType::vaInt16: out.i16(static_cast<int16_t>(v.integer)); break;
    case ValueType::vaInt32: out.i32(static_cast<int32_t>(v.integer)); break;
    case ValueType::vaInt64:
    case ValueType::vaCurrency: out.i64(v.integer); break;
    case ValueType::vaExtended: out.bytes(v.raw.size() == 10 ? v.raw : doubleToExtended(v.real)); break;
    case ValueType::vaSingle:
        if (v.raw.size() == 4)
            out.bytes(v.raw);
        else
            out.f32(static_cast<float>(v.real));
        break;
    case ValueType::vaDate:
    case ValueType::vaDouble:
        if (v.raw.size() == 8)
            out.bytes(v.raw);
        else
            out.f64(v.real);
        break;
    case ValueType::vaString:
    case ValueType::vaIdent: writeShortString(out, v.raw); break;
    case ValueType::vaLString:
    case ValueType::vaUTF8String:
    case ValueType::vaBinary:
        out.i32(static_cast<int32_t>(v.raw.size()));
        out.bytes(v.raw);
        break;
    case ValueType::vaWString:
        out.i32(static_cast<int32_t>(v.raw.size() / 2));
        out.bytes(v.raw.constData(), v.raw.size() / 2 * 2);
        break;
    case ValueType::vaSet:
        for (const QByteArray& item : v.setItems)
            writeShortString(out, item);
        out.u8(0);
        break;
    case ValueType::vaCollection:
        for (const CollectionItem& item : v.collection) {
            if (item.hasIndex)
                writeComponentValue(out, item.index);
            out.u8(uint8_t(ValueType::vaList));
            writeProperties(out, item.properties);
        }
        out.u8(uint8_t(ValueType::vaNull));
        break;
    }
}

void writeComponent(BinaryWriter& out, const ComponentNode& node)
{
    if (node.flags != 0 || node.prefixed) {
        out.u8(uint8_t(0xF0 | (node.flags & 0x0F)));
        if (node.flags & ComponentNode::ffChildPos)
            writeComponentValue(out, node.childPos);
    }
    writeShortString(out, node.className);
    writeShortString(out, node.name);
    writeProperties(out, node.properties);
    for (const ComponentNode& child : node.children)
        writeComponent(out, child);
    out.u8(0);
}

void writeComponentStream(BinaryWriter& out, const ComponentNode& node)
{
    out.bytes("TPF0", 4);
    writeComponent(out, node);
}

QByteArray writeComponentStream(const ComponentNode& node)
{
    QByteArray data;
    BinaryWriter out(data);
    writeComponentStream(out, node);
    return data;
}

double extendedToDouble(const QByteArray& b)
{
    if (b.size() != 10)
        invalidValue();
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | uint8_t(b[i]);
    const uint16_t se = uint16_t(uint8_t(b[8]) | (uint8_t(b[9]) << 8));
    const bool negative = se & 0x8000;
    const int exponent = se & 0x7FFF;
    double v;
    if (exponent == 0x7FFF)
        v = (mantissa << 1) == 0 ? INFINITY : NAN;
    else if (exponent == 0 && mantissa == 0)
        v = 0.0;
    else
        v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -v : v;
}

QByteArray doubleToExtended(double v)
{
    QByteArray b(10, '\0');
    uint16_t se = std::signbit(v) ? 0x8000 : 0;
    uint64_t mantissa = 0;
    if (std::isnan(v)) {
        se |= 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        se |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (v != 0.0) {
        int e = 0;
        const double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
        mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
        se |= static_cast<uint16_t>(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        b[i] = char((mantissa >> (8 * i)) & 0xFF);
    b[8] = char(se & 0xFF);
    b[9] = char(se >> 8);
    return b;
}
