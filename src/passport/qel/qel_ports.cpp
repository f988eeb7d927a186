/*
 * Turns the families' declaration tables into linked SOAP classes and operations, and answers
 * lookups by port type, message name or class. The first lookup runs registry(), which gathers the
 * tables, builds the ports one after another with buildPort and then indexes their classes; later
 * lookups share that result. The order of the ports matters, because a derived class finds its
 * base only in its own port or in one built before it. A table that breaks a rule raises EQelError
 * out of the lookup that started the build.
 */
#include "passport/qel/qel_ports.h"

#include "passport/qel/texts.h"

#include <QHash>

// The tests are case-sensitive except the one for hexbinary. Sized names are matched by prefix, so
// an item class whose name begins with int, float, string or hexbinary would be taken for a plain
// value.
QelWireType QelWireKind(const QString& typeName)
{
    if (typeName == QLatin1String("Int64"))
        return {SoapKind::Int64, typeName};
    if (typeName == QLatin1String("Integer") || typeName.startsWith(QLatin1String("int")))
        return {SoapKind::Int32, typeName};
    if (typeName.startsWith(QLatin1String("float"))) {
        // Registered under an external name in which the underscore is a point.
        QString registered = typeName;
        // replace() edits the string in place, so it works on a copy: float5_2 comes back as
        // float5.2.
        return {SoapKind::Double, registered.replace(QLatin1Char('_'), QLatin1Char('.'))};
    }
    if (typeName.startsWith(QLatin1String("string")) || typeName == QLatin1String("WideString") ||
        typeName == QLatin1String("date"))
        return {SoapKind::Text, typeName};
    if (typeName.startsWith(QLatin1String("hexbinary"), Qt::CaseInsensitive))
        return {SoapKind::HexBinary, typeName};
    if (typeName == QLatin1String("Variant"))
        return {SoapKind::Value, typeName};
    return {SoapKind::Object, typeName};
}

const SoapClass* QelPort::classOf(QStringView name) const
{
    for (const auto& c : classes)
        if (c->name() == name || c->wireName() == name)
            return c.get();
    return nullptr;
}

// Tries all operations at one level before going up to the base, so an operation declared for the
// derived class wins over one for its base. Classes are compared by address: a class of the same
// name in another port does not match.
const QelOperation* QelPort::operationFor(const SoapClass& request) const
{
    for (const SoapClass* c = &request; c != nullptr; c = c->base())
        for (const QelOperation& op : operations)
            if (op.request == c)
                return &op;
    return nullptr;
}

namespace {

struct Registry {
    std::vector<QelPort> ports;
    // The pointers lead to classes that the ports own through unique_ptr, so they stay valid when
    // a vector moves.
    QHash<QString, const SoapClass*> messages;  // request and response classes by code name
    QHash<const SoapClass*, const QelPort*> portOfClass;
};

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

[[noreturn]] void declarationError(const QString& what)
{
    throw EQelError(textOf(QelText::BadDeclaration).arg(what));
}

// Builds one port's classes: first every class without a base, then their fields (an
// item class may be declared after the class that lists it), then the derived classes,
// which copy the fields of a base declared in this or an earlier port.
void buildPort(const QelPortDecl& decl, QelPort& port, const QHash<QString, const SoapClass*>& earlier)
{
    port.portType = latin(decl.portType);
    port.path = latin(decl.path != nullptr ? decl.path : decl.portType);
    port.nsSuffix = latin(decl.nsSuffix);
    port.portTypeName = latin(decl.portTypeName != nullptr ? decl.portTypeName : decl.portType);
    port.deployment = decl.deployment;
    // serviceNamespace() reads nsSuffix, which therefore has to be set first.
    const QString ns = port.serviceNamespace();

    QHash<QString, SoapClass*> own;
    for (const QelClassDecl& c : decl.classes) {
        if (c.base != nullptr)
            continue;
        const QString name = latin(c.name);
        port.classes.push_back(std::make_unique<SoapClass>(name, c.wireName != nullptr ? latin(c.wireName) : name, ns));
        own.insert(name, port.classes.back().get());
    }
    for (const QelClassDecl& c : decl.classes) {
        if (c.base != nullptr)
            continue;
        SoapClass* cls = own.value(latin(c.name));
        for (const QelFieldDecl& f : c.fields) {
            SoapField field;
            field.name = latin(f.name);
            field.wireName = f.wireName != nullptr ? latin(f.wireName) : field.name;
            const QelWireType type = QelWireKind(latin(f.type));
            field.kind = type.kind;
            field.typeName = type.registeredName;
            field.optional = (f.flags & kQelOptional) != 0;
            field.repeated = (f.flags & kQelRepeated) != 0;
            field.local = (f.flags & kQelLocal) != 0;
            // Variant names no wire format, so it is accepted only for fields that are never sent.
            if (field.kind == SoapKind::Value && !field.local)
                declarationError(port.portType + QLatin1Char('.') + cls->name() + QLatin1Char('.') + field.name);
            if (field.kind == SoapKind::Object) {
                // The lookup needs the code name, the key of own; afterwards typeName is replaced
                // by the wire name. The item class must be one without a base in this port, and
                // its field must be repeated.
                field.itemClass = own.value(field.typeName);
                if (field.itemClass == nullptr || !field.repeated)
                    declarationError(port.portType + QLatin1Char('.') + cls->name() + QLatin1Char('.') + field.name);
                field.typeName = field.itemClass->wireName();
            } else if (field.repeated) {
                // Only fields of an item class may repeat; a plain value with kQelRepeated stops
                // the build.
                declarationError(port.portType + QLatin1Char('.') + cls->name() + QLatin1Char('.') + field.name);
            }
            cls->addField(std::move(field));
        }
    }
    // The field list of a derived class is not read here, so fields declared there would have no
    // effect.
    for (const QelClassDecl& c : decl.classes) {
        if (c.base == nullptr)
            continue;
        const QString base = latin(c.base);
        const SoapClass* baseClass = own.contains(base) ? own.value(base) : earlier.value(base);
        // own lacks derived classes, so this scan finds a base that itself derives from another,
        // provided it stands earlier in the table. A match in this port also replaces one from an
        // earlier port.
        for (const auto& done : port.classes)
            if (done->name() == base)
                baseClass = done.get();
        if (baseClass == nullptr)
            declarationError(port.portType + QLatin1Char('.') + latin(c.name));
        const QString name = latin(c.name);
        port.classes.push_back(
            std::make_unique<SoapClass>(name, c.wireName != nullptr ? latin(c.wireName) : name, ns, baseClass));
    }
    for (const QelOperationDecl& o : decl.operations) {
        QelOperation op;
        op.name = latin(o.name);
        op.wireName = o.wireName != nullptr ? latin(o.wireName) : op.name;
        // Resolved after the derived classes exist, because an operation may name one of them.
        // Both names must belong to this port.
        op.request = port.classOf(latin(o.request));
        op.response = port.classOf(latin(o.response));
        if (op.request == nullptr || op.response == nullptr)
            declarationError(port.portType + QLatin1Char('.') + op.name);
        port.operations.push_back(std::move(op));
    }
}

const Registry& registry()
{
    // The language runs this initialiser once even if several threads arrive together. If it
    // throws, r stays unbuilt and the next call starts over.
    static const Registry r = [] {
        Registry reg;
        std::vector<QelPortDecl> decls;
        for (auto family :
             {QelCardPorts, QelBridgeBookPorts, QelTunnelBookPorts, QelSmallBookPorts, QelInspectionBookPorts})
            for (auto& d : family())
                decls.push_back(std::move(d));
        reg.ports.resize(decls.size());
        for (std::size_t i = 0; i < decls.size(); ++i) {
            // At this point reg.messages holds only the messages of the ports before i, so a base
            // declared in a later port is reported as an error.
            buildPort(decls[i], reg.ports[i], reg.messages);
            // Request and response classes are known by name across ports (bases of
            // later ports); item classes repeat their names from port to port.
            for (const QelClassDecl& c : decls[i].classes) {
                const QString name = latin(c.name);
                const SoapClass* cls = reg.ports[i].classOf(name);
                if (name.endsWith(QLatin1String("Request")) || name.endsWith(QLatin1String("Response")) ||
                    name.endsWith(QLatin1String("Request_my")) || name == QLatin1String("ResponseData")) {
                    // Messages are looked up by name alone, without a port, so a second class of
                    // the same name would be ambiguous.
                    if (reg.messages.contains(name))
                        declarationError(name);
                    reg.messages.insert(name, cls);
                }
            }
        }
        // Runs once ports has its final size, because it stores the addresses of the elements.
        // Returning reg does not relocate them: a moved vector hands over its buffer.
        for (const QelPort& p : reg.ports)
            for (const auto& c : p.classes)
                reg.portOfClass.insert(c.get(), &p);
        return reg;
    }();
    return r;
}

}  // namespace

const std::vector<QelPort>& QelPorts()
{
    return registry().ports;
}

// Compares the port type exactly, not the path or the external name.
const QelPort& QelPortOf(QAnyStringView portType)
{
    const QString name = portType.toString();
    for (const QelPort& p : registry().ports)
        if (p.portType == name)
            return p;
    throw EQelError(textOf(QelText::UnknownPort).arg(name));
}

// The keys are code names, so a differing wire name is not found here, unlike in classOf.
const SoapClass& QelMessageClass(QAnyStringView name)
{
    const SoapClass* cls = registry().messages.value(name.toString());
    if (cls == nullptr)
        throw EQelError(textOf(QelText::UnknownMessage).arg(name.toString()));
    return *cls;
}

// Searches by address: a SoapClass built outside the registry raises even when its name is a known
// one.
const QelPort& QelPortOfClass(const SoapClass& cls)
{
    const QelPort* port = registry().portOfClass.value(&cls);
    if (port == nullptr)
        throw EQelError(textOf(QelText::UnknownMessage).arg(cls.name()));
    return *port;
}

std::unique_ptr<SoapObject> NewQelMessage(QAnyStringView className)
{
    return std::make_unique<SoapObject>(QelMessageClass(className));
}

QString QelDefaultAddress(const QelPort& port, const QString& testRoot, const QString& productionRoot)
{
    const QString root = port.deployment == QelDeployment::Production ? productionRoot : testRoot;
    // Trimming serves only this check, so that a root of blanks counts as empty; the address is
    // joined from the root as given.
    if (root.trimmed().isEmpty())
        throw EQelError(textOf(QelText::NoServiceAddress));
    return root + QLatin1String("/WAS/QEL/") + port.path + QLatin1String("/services");
}
