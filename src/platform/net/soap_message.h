#pragma once
// The messages of a SOAP 1.1 document/literal service, declared as data: a `SoapClass`
// lists its fields in wire order (each with its wire name, its registered type name, the
// kind of value it holds and two flags), and a `SoapObject` holds the values of one
// message or item of such a class. One writer and one reader serve every class, so a
// service's messages are tables, not hand-written serializers.
//
// The rules every class follows on the wire:
// - the fields are written in their declared order, each as an unqualified element (no
//   namespace, whatever the namespace of its parent);
// - an optional field has a presence flag, off at first and turned on by every
//   assignment; it is written only when on, even with an empty text or a zero;
// - a field that is not optional is always written, with 0 or an empty text when
//   nothing was assigned;
// - a repeated field is written as one element per item, directly inside the parent
//   and named after the field, without a wrapping element; no items write nothing;
// - hexBinary bytes are written as upper-case hexadecimal digits.
// The reader takes the fields by their local names in any order, so that a response
// whose fields come in another order than declared reads the same; a field written as
// nil (xsi:nil="true") has no value, as one left out.
//
// A class may also declare local fields: values its sender keeps with the message (the
// key of the row a request was built from, say) that are never written nor read.
#include "platform/exception.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

class QDomElement;
class QXmlStreamWriter;

ZUVO_DECLARE_EXCEPTION(ESoapError, Exception)

enum class SoapKind {
    Int32,      // a 32-bit signed integer
    Int64,      // a 64-bit signed integer
    Double,     // a 64-bit floating value, written with "." as its separator
    Text,       // a text (dates too, as the filler writes them)
    HexBinary,  // bytes as hexadecimal text
    Object,     // an item of another class
    Value,      // any value (local fields only)
};

class SoapClass;
class SoapStreamReader;

struct SoapField {
    QString name;      // the name the code uses: an identifier
    QString wireName;  // the element's name on the wire (differs where that is no identifier)
    QString typeName;  // the type's registered name ("integer2", "float5.2", "string50", ...)
    SoapKind kind = SoapKind::Text;
    bool optional = false;
    bool repeated = false;
    const SoapClass* itemClass = nullptr;  // the item class of an Object field
    bool local = false;                    // kept with the message, never on the wire
};

class SoapClass {
public:
    // Name is what the code calls the class; WireName the element or type name on the
    // wire; Namespace the service's namespace. A derived class keeps the fields of its
    // base and adds none (the services' derived messages differ only in their names).
    SoapClass(QString name, QString wireName, QString ns, const SoapClass* base = nullptr);

    const QString& name() const { return name_; }
    const QString& wireName() const { return wireName_; }
    const QString& namespaceUri() const { return ns_; }
    const SoapClass* base() const { return base_; }
    // This class or one derived from it, at any depth.
    bool inherits(const SoapClass& other) const;

    const std::vector<SoapField>& fields() const { return fields_; }
    // The field called Name (its code name or its wire name); -1 when there is none.
    int fieldIndex(QStringView name) const;
    void addField(SoapField field);

private:
    QString name_;
    QString wireName_;
    QString ns_;
    const SoapClass* base_ = nullptr;
    std::vector<SoapField> fields_;
};

class SoapObject {
public:
    using Items = std::vector<std::unique_ptr<SoapObject>>;

    explicit SoapObject(const SoapClass& cls);
    // Virtual: a sender's object may keep more than its fields (an adaptor its message).
    virtual ~SoapObject() = default;
    SoapObject(const SoapObject&) = delete;
    SoapObject& operator=(const SoapObject&) = delete;

    const SoapClass& soapClass() const { return *class_; }
    std::unique_ptr<SoapObject> clone() const;

    // Each setter stores the value and turns the field's presence flag on. A field that
    // does not exist, or holds another kind of value, raises ESoapError; so does an
    // integer out of a 32-bit field's range. setInt serves Double fields as well.
    void setInt(QStringView field, qint64 value);
    void setDouble(QStringView field, double value);
    void setText(QStringView field, const QString& value);
    void setBytes(QStringView field, const QByteArray& value);
    void setValue(QStringView field, const Variant& value);
    // A new item of the repeated field's item class, appended to its list (which owns it).
    SoapObject& append(QStringView field);
    // The whole list at once (the presence flag on, also for an empty list).
    void setItems(QStringView field, Items items);

    bool isPresent(QStringView field) const;
    qint64 intValue(QStringView field) const;
    double doubleValue(QStringView field) const;
    QString text(QStringView field) const;
    QByteArray bytes(QStringView field) const;
    Variant value(QStringView field) const;
    const Items& items(QStringView field) const;

private:
    struct Slot {
        bool present = false;
        qint64 integer = 0;
        double number = 0;
        QString text;
        QByteArray bytes;
        Variant value;
        Items items;
    };
    friend std::unique_ptr<SoapObject> readSoapObject(const QDomElement& element, const SoapClass& cls);
    friend std::unique_ptr<SoapObject> readSoapObject(SoapStreamReader& reader, const SoapClass& cls);
    // A value read as the text of its field's element; raises ESoapError for one that is
    // not of the field's kind.
    static void assign(Slot& slot, const SoapField& field, const SoapClass& cls, const QString& text);
    friend void writeSoapFields(QXmlStreamWriter& w, const SoapObject& object);

    const SoapField& fieldOf(QStringView name, int* index) const;
    Slot& slotFor(QStringView name, SoapKind kind, bool repeated);
    const Slot& slotOf(QStringView name, SoapKind kind, bool repeated) const;

    const SoapClass* class_;
    std::vector<Slot> slots_;
};

// The fields of Object as children of the element that W has open, by the rules above.
void writeSoapFields(QXmlStreamWriter& w, const SoapObject& object);
// Object read from the children of Element by their local names (in any order, unknown
// ones skipped). A value that is not of its field's kind raises ESoapError.
std::unique_ptr<SoapObject> readSoapObject(const QDomElement& element, const SoapClass& cls);

// The limits of an answer while it is read: how deep its elements may nest and how many
// elements it may hold in all (kem3.ini [Limits] SoapMaxDepth and SoapMaxElements).
inline constexpr int kDefaultSoapMaxDepth = 64;
inline constexpr qint64 kDefaultSoapMaxElements = 100000;
struct SoapReadLimits {
    int maxDepth = kDefaultSoapMaxDepth;
    qint64 maxElements = kDefaultSoapMaxElements;
};

// The tokens of one answer as its readers take them, under its limits: every element
// counts as it is met, a DTD is refused (SOAP 1.1 forbids one, and with it go the
// entities that could expand to gigabytes), and a document that is not well formed
// raises. No tree of the document is built. Address names the service in the messages.
class SoapStreamReader {
public:
    SoapStreamReader(const QByteArray& document, const SoapReadLimits& limits, const QString& address);

    // The next token; raises ESoapError for a DTD, an element past the limits or a
    // document that is not well formed (the end of the document is EndDocument).
    QXmlStreamReader::TokenType next();
    const QXmlStreamReader& xml() const { return xml_; }
    // Passes over the rest of the element whose start the reader stands at.
    void skipElement();
    // The text of the element whose start the reader stands at, its descendants'
    // included; the reader ends at the element's end.
    QString elementText();
    // Reads the rest of the document (to its end, under the same rules).
    void finish();
    // Raises ESoapError: the answer is not read, for Reason.
    [[noreturn]] void fail(const QString& reason) const;

private:
    QXmlStreamReader xml_;
    SoapReadLimits limits_;
    QString address_;
    int depth_ = 0;
    qint64 elements_ = 0;
};

// Object read from the element whose start Reader stands at, by the rules of the tree
// reader above; the reader ends at the element's end.
std::unique_ptr<SoapObject> readSoapObject(SoapStreamReader& reader, const SoapClass& cls);

// The text of a floating value on the wire: the shortest form that reads back exactly,
// with "." as its separator; "INF", "-INF" and "NaN" for the values without digits.
QString soapDoubleText(double value);
// Text with the characters that XML 1.0 cannot carry (control characters other than tab,
// line feed and carriage return; unpaired surrogates) left out: one such character
// coming from the register must not make the whole message unreadable.
QString soapXmlSafeText(const QString& text);
