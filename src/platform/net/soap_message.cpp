/*
 * Turns tables of fields into SOAP messages, writes them as XML and reads them back. A SoapObject
 * keeps one slot per field of its SoapClass, at the same index, so the value accessors look the
 * name up in the class, check the kind and then use the slot. writeSoapFields walks the fields in
 * declared order; the two readSoapObject functions, over a DOM tree or a token stream, look up
 * each element instead and pass its text to the same assign. SoapStreamReader hands out the tokens
 * and enforces the limits. A class needs all its fields before its first object is built.
 */
#include "platform/net/soap_message.h"

#include "platform/texts.h"

#include <QDomElement>
#include <QLocale>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <limits>

SoapClass::SoapClass(QString name, QString wireName, QString ns, const SoapClass* base)
    : name_(std::move(name)), wireName_(std::move(wireName)), ns_(std::move(ns)), base_(base)
{
    // The base's fields are copied here, once: a field added to the base afterwards does not reach
    // this class.
    if (base_ != nullptr)
        fields_ = base_->fields_;
}

bool SoapClass::inherits(const SoapClass& other) const
{
    // Classes are compared by address, so two classes with equal names remain different ones.
    for (const SoapClass* c = this; c != nullptr; c = c->base_)
        if (c == &other)
            return true;
    return false;
}

int SoapClass::fieldIndex(QStringView name) const
{
    // The first match in declared order wins, and a code name counts as much as a wire name. A
    // name shared by two fields would always lead to the earlier one.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name || fields_[i].wireName == name)
            return int(i);
    return -1;
}

void SoapClass::addField(SoapField field)
{
    fields_.push_back(std::move(field));
}

namespace {

const char* kindWord(SoapKind kind, bool repeated)
{
    if (repeated)
        return "list";
    switch (kind) {
    case SoapKind::Int32: return "int";
    case SoapKind::Int64: return "long";
    case SoapKind::Double: return "double";
    case SoapKind::Text: return "string";
    case SoapKind::HexBinary: return "hexBinary";
    case SoapKind::Object: return "object";
    case SoapKind::Value: return "value";
    }
    return "";
}

// Widening goes one way: asking for Int64 accepts an Int32 field, but asking for Int32 does not
// accept an Int64 field. A list never passes for a single value, nor the reverse.
bool kindAccepts(const SoapField& f, SoapKind kind, bool repeated)
{
    if (f.repeated != repeated)
        return false;
    // The integer accessors serve 32-bit and 64-bit fields alike.
    return f.kind == kind || (kind == SoapKind::Int64 && f.kind == SoapKind::Int32);
}

}  // namespace

// The number of slots is fixed here, and the class is kept by pointer. The class must outlive the
// object, and a field added to it later would have an index past the end of slots_.
SoapObject::SoapObject(const SoapClass& cls) : class_(&cls), slots_(cls.fields().size())
{
}

std::unique_ptr<SoapObject> SoapObject::clone() const
{
    // The copy shares the class and gets its own items, cloned in turn down to the deepest level.
    // It is a plain SoapObject, so whatever a derived C++ type keeps beside its fields is not
    // carried over.
    auto copy = std::make_unique<SoapObject>(*class_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& from = slots_[i];
        Slot& to = copy->slots_[i];
        to.present = from.present;
        to.integer = from.integer;
        to.number = from.number;
        to.text = from.text;
        to.bytes = from.bytes;
        to.value = from.value;
        for (const auto& item : from.items)
            to.items.push_back(item->clone());
    }
    return copy;
}

const SoapField& SoapObject::fieldOf(QStringView name, int* index) const
{
    const int i = class_->fieldIndex(name);
    // An unknown name raises before the index is written, so callers can use the index unchecked.
    if (i < 0)
        throw ESoapError(textOf(PlatformText::SoapNoField).arg(class_->name(), name.toString()));
    *index = i;
    return class_->fields()[std::size_t(i)];
}

SoapObject::Slot& SoapObject::slotFor(QStringView name, SoapKind kind, bool repeated)
{
    int i = 0;
    const SoapField& f = fieldOf(name, &i);
    if (!kindAccepts(f, kind, repeated))
        throw ESoapError(
            textOf(PlatformText::SoapFieldType).arg(f.name, class_->name(), QLatin1String(kindWord(kind, repeated))));
    return slots_[std::size_t(i)];
}

const SoapObject::Slot& SoapObject::slotOf(QStringView name, SoapKind kind, bool repeated) const
{
    // The cast only shares the lookup and its checks; slotFor changes nothing itself, and the slot
    // goes back out as const.
    return const_cast<SoapObject*>(this)->slotFor(name, kind, repeated);
}

void SoapObject::setInt(QStringView field, qint64 value)
{
    int i = 0;
    const SoapField& f = fieldOf(field, &i);
    // This has to come before slotFor, which would refuse an integer for a Double field. A
    // repeated Double field is left to slotFor, which raises.
    if (f.kind == SoapKind::Double && !f.repeated) {
        // A whole number fills a floating field as the number it is.
        setDouble(field, double(value));
        return;
    }
    Slot& s = slotFor(field, SoapKind::Int64, false);
    // The range is checked before anything is stored, so a refused value leaves the slot and its
    // presence flag as they were. For example, 2147483647 fits a 32-bit field and 2147483648
    // raises.
    if (f.kind == SoapKind::Int32 &&
        (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()))
        throw ESoapError(textOf(PlatformText::SoapIntegerRange).arg(value).arg(f.name, class_->name()));
    s.integer = value;
    s.present = true;
}

void SoapObject::setDouble(QStringView field, double value)
{
    Slot& s = slotFor(field, SoapKind::Double, false);
    s.number = value;
    s.present = true;
}

void SoapObject::setText(QStringView field, const QString& value)
{
    Slot& s = slotFor(field, SoapKind::Text, false);
    s.text = value;
    s.present = true;
}

void SoapObject::setBytes(QStringView field, const QByteArray& value)
{
    Slot& s = slotFor(field, SoapKind::HexBinary, false);
    s.bytes = value;
    s.present = true;
}

void SoapObject::setValue(QStringView field, const Variant& value)
{
    Slot& s = slotFor(field, SoapKind::Value, false);
    s.value = value;
    s.present = true;
}

SoapObject& SoapObject::append(QStringView field)
{
    int i = 0;
    const SoapField& f = fieldOf(field, &i);
    Slot& s = slotFor(field, SoapKind::Object, true);
    // The list holds pointers, so the returned reference stays good when later appends make the
    // vector grow. It ends when setItems replaces the list.
    s.items.push_back(std::make_unique<SoapObject>(*f.itemClass));
    s.present = true;
    return *s.items.back();
}

void SoapObject::setItems(QStringView field, Items items)
{
    int i = 0;
    const SoapField& f = fieldOf(field, &i);
    Slot& s = slotFor(field, SoapKind::Object, true);
    // Every item is checked before the list is moved in, so one bad item leaves the old list in
    // place. Items of a class derived from the item class are accepted; a null one raises with an
    // empty class name in the message.
    for (const auto& item : items)
        if (item == nullptr || !item->soapClass().inherits(*f.itemClass))
            throw ESoapError(textOf(PlatformText::SoapFieldType)
                                 .arg(f.name, class_->name(), item ? item->soapClass().name() : QString()));
    s.items = std::move(items);
    s.present = true;
}

bool SoapObject::isPresent(QStringView field) const
{
    int i = 0;
    fieldOf(field, &i);
    return slots_[std::size_t(i)].present;
}

qint64 SoapObject::intValue(QStringView field) const
{
    // A field that was never assigned gives 0 here, and the other getters give their own empty
    // values; only isPresent tells that apart from an assigned zero.
    return slotOf(field, SoapKind::Int64, false).integer;
}

double SoapObject::doubleValue(QStringView field) const
{
    return slotOf(field, SoapKind::Double, false).number;
}

QString SoapObject::text(QStringView field) const
{
    return slotOf(field, SoapKind::Text, false).text;
}

QByteArray SoapObject::bytes(QStringView field) const
{
    return slotOf(field, SoapKind::HexBinary, false).bytes;
}

Variant SoapObject::value(QStringView field) const
{
    return slotOf(field, SoapKind::Value, false).value;
}

const SoapObject::Items& SoapObject::items(QStringView field) const
{
    return slotOf(field, SoapKind::Object, true).items;
}

QString soapDoubleText(double value)
{
    // NaN and the infinities are handled first because QString::number spells them differently
    // from the forms parseDouble looks for.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString soapXmlSafeText(const QString& text)
{
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
               (c >= 0x10000 && c <= 0x10FFFF);
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A proper pair is copied whole and its second half skipped, since each half alone would
        // fail the test below. An unpaired half is dropped.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(i + 1));
            ++i;
        } else if (!c.isSurrogate() && allowed(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

namespace {

// A carriage return written as such would come back as a line feed (XML folds line
// ends); as a character reference it comes back as itself.
void writeTextContent(QXmlStreamWriter& w, const QString& text)
{
    const QString safe = soapXmlSafeText(text);
    // An empty value is written as a start and an end tag, as every other value.
    w.writeCharacters(QString());
    qsizetype from = 0;
    // Cuts the text at each carriage return. "a\rb" is written as "a", then the reference, then
    // "b"; two returns in a row give two references with nothing between them.
    for (qsizetype cr = safe.indexOf(QLatin1Char('\r')); cr >= 0; cr = safe.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            w.writeCharacters(safe.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < safe.size())
        w.writeCharacters(safe.mid(from));
}

}  // namespace

// The caller opens and closes the surrounding element. Each item is written by its own class's
// fields, which may be a class derived from the field's item class.
void writeSoapFields(QXmlStreamWriter& w, const SoapObject& object)
{
    const auto& fields = object.soapClass().fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SoapField& f = fields[i];
        const SoapObject::Slot& s = object.slots_[i];
        // Only optional fields depend on the presence flag; a required one goes on to be written
        // with its slot's initial value.
        if (f.local || (f.optional && !s.present))
            continue;
        if (f.repeated) {
            for (const auto& item : s.items) {
                w.writeStartElement(f.wireName);
                writeSoapFields(w, *item);
                w.writeEndElement();
            }
            continue;
        }
        w.writeStartElement(f.wireName);
        switch (f.kind) {
        case SoapKind::Int32:
        case SoapKind::Int64: w.writeCharacters(QString::number(s.integer)); break;
        case SoapKind::Double: w.writeCharacters(soapDoubleText(s.number)); break;
        case SoapKind::Text: writeTextContent(w, s.text); break;
        case SoapKind::HexBinary: w.writeCharacters(QString::fromLatin1(s.bytes.toHex().toUpper())); break;
        case SoapKind::Object: break;  // an item field is always repeated
        case SoapKind::Value: break;   // local only
        }
        w.writeEndElement();
    }
}

namespace {

// Accepts ASCII digits only, unlike Unicode digit tests, so text that passes converts to Latin-1
// without loss.
bool isxdigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

[[noreturn]] void badValue(const SoapClass& cls, const SoapField& f, const QString& text)
{
    // Only the first 64 characters are quoted, so a huge value cannot swell the message.
    throw ESoapError(textOf(PlatformText::SoapFieldType).arg(f.wireName, cls.wireName(), text.left(64)));
}

double parseDouble(const QString& t, bool* ok)
{
    if (t == QLatin1String("INF")) {
        *ok = true;
        return std::numeric_limits<double>::infinity();
    }
    if (t == QLatin1String("-INF")) {
        *ok = true;
        return -std::numeric_limits<double>::infinity();
    }
    if (t == QLatin1String("NaN")) {
        *ok = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return QLocale::c().toDouble(t, ok);
}

}  // namespace

// Numbers and hex are trimmed first, while text keeps its white space. An empty element is an
// error for a number, but a valid empty value for text and hexBinary.
void SoapObject::assign(Slot& s, const SoapField& f, const SoapClass& cls, const QString& t)
{
    bool ok = true;
    switch (f.kind) {
    case SoapKind::Int32: s.integer = t.trimmed().toInt(&ok); break;
    case SoapKind::Int64: s.integer = t.trimmed().toLongLong(&ok); break;
    case SoapKind::Double: s.number = parseDouble(t.trimmed(), &ok); break;
    case SoapKind::Text: s.text = t; break;
    case SoapKind::HexBinary: {
        const QString hex = t.trimmed();
        // fromHex skips characters that are not hex digits, so the text is checked beforehand.
        // "0AFF" gives two bytes; "ABC" has an odd length and raises.
        ok = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](QChar c) { return isxdigit(c); });
        s.bytes = QByteArray::fromHex(hex.toLatin1());
        break;
    }
    case SoapKind::Object:
    case SoapKind::Value: break;
    }
    if (!ok)
        badValue(cls, f, t);
    s.present = true;
}

namespace {

const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

bool isNil(const QString& value)
{
    const QString v = value.trimmed();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

}  // namespace

std::unique_ptr<SoapObject> readSoapObject(const QDomElement& element, const SoapClass& cls)
{
    auto object = std::make_unique<SoapObject>(cls);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Nodes made without namespace processing have no local name, so the tag name stands in
        // for it.
        const QString local = child.localName().isEmpty() ? child.tagName() : child.localName();
        const int i = cls.fieldIndex(local);
        // A local field can match by name too, so it must be refused here or an answer could fill
        // it. A nil item of a repeated field adds nothing to the list.
        if (i < 0 || cls.fields()[std::size_t(i)].local || isNil(child.attributeNS(kXsiNs, QStringLiteral("nil"))))
            continue;
        const SoapField& f = cls.fields()[std::size_t(i)];
        SoapObject::Slot& s = object->slots_[std::size_t(i)];
        if (f.repeated) {
            s.items.push_back(readSoapObject(child, *f.itemClass));
            s.present = true;
            continue;
        }
        // When a single field's element occurs twice, the later value replaces the earlier one.
        SoapObject::assign(s, f, cls, child.text());
    }
    return object;
}

SoapStreamReader::SoapStreamReader(const QByteArray& document, const SoapReadLimits& limits, const QString& address)
    : xml_(document), limits_(limits), address_(address)
{
    // Matching fields by local name and finding the nil attribute by its namespace both rest on
    // this setting.
    xml_.setNamespaceProcessing(true);
}

void SoapStreamReader::fail(const QString& reason) const
{
    throw ESoapError(textOf(PlatformText::SoapBadResponse).arg(address_, reason));
}

QXmlStreamReader::TokenType SoapStreamReader::next()
{
    const QXmlStreamReader::TokenType token = xml_.readNext();
    switch (token) {
    case QXmlStreamReader::DTD: throw ESoapError(textOf(PlatformText::SoapDoctypeRefused).arg(address_));
    case QXmlStreamReader::StartElement:
        // Depth falls again at each end tag, while the element count only grows. With a maxDepth
        // of 64, the 65th nested level raises.
        if (++depth_ > limits_.maxDepth)
            throw ESoapError(textOf(PlatformText::SoapTooDeep).arg(address_).arg(limits_.maxDepth));
        if (++elements_ > limits_.maxElements)
            throw ESoapError(textOf(PlatformText::SoapTooManyElements).arg(address_).arg(limits_.maxElements));
        break;
    case QXmlStreamReader::EndElement: --depth_; break;
    case QXmlStreamReader::Invalid:
        fail(QStringLiteral("%1 (%2:%3)")
                 .arg(xml_.errorString(), QString::number(xml_.lineNumber()), QString::number(xml_.columnNumber())));
    default: break;
    }
    return token;
}

void SoapStreamReader::skipElement()
{
    // The start tag has already been counted, so the element is over once depth drops below its
    // present value. Standing at depth 3, the loop runs until depth is 2; a child goes to 4 and
    // back to 3 without ending it.
    const int end = depth_ - 1;
    while (depth_ > end)
        if (next() == QXmlStreamReader::EndDocument)
            fail(QStringLiteral("EndDocument"));
}

QString SoapStreamReader::elementText()
{
    const int end = depth_ - 1;
    QString text;
    while (depth_ > end) {
        const QXmlStreamReader::TokenType token = next();
        // The text view is valid only until the next token, so it is copied at once.
        if (token == QXmlStreamReader::Characters)
            text += xml_.text();
        else if (token == QXmlStreamReader::EndDocument)
            fail(QStringLiteral("EndDocument"));
    }
    return text;
}

void SoapStreamReader::finish()
{
    // Reading on matters even when the wanted object is complete: a broken tail or an element past
    // the limits still raises. An invalid token throws in next, which also ends the loop.
    while (next() != QXmlStreamReader::EndDocument) { }
}

std::unique_ptr<SoapObject> readSoapObject(SoapStreamReader& reader, const SoapClass& cls)
{
    auto object = std::make_unique<SoapObject>(cls);
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.next();
        // Every branch below consumes its child up to and including the end tag, so an end tag
        // seen here is the object's own. Nested items recurse, to a depth bounded by maxDepth.
        if (token == QXmlStreamReader::EndElement)
            return object;
        if (token == QXmlStreamReader::EndDocument)
            reader.fail(QStringLiteral("EndDocument"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamReader& xml = reader.xml();
        const int i = cls.fieldIndex(xml.name());
        if (i < 0 || cls.fields()[std::size_t(i)].local ||
            isNil(xml.attributes().value(kXsiNs, QLatin1StringView("nil")).toString())) {
            // Without this skip, the children of an ignored element would be taken for fields of
            // this object, and its end tag would finish the object early.
            reader.skipElement();
            continue;
        }
        const SoapField& f = cls.fields()[std::size_t(i)];
        SoapObject::Slot& s = object->slots_[std::size_t(i)];
        if (f.repeated) {
            s.items.push_back(readSoapObject(reader, *f.itemClass));
            s.present = true;
            continue;
        }
        SoapObject::assign(s, f, cls, reader.elementText());
    }
}
