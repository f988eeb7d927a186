#pragma once
// The ports of the technical-documentation service: one SOAP port per passport card
// form, per blank of the three passport books and for the inspection book PU-30, 42 in
// all. Each port is declared once, as data: its path, its namespace, its operations and
// one table of its messages (request, response and item classes with their fields in
// wire order). The registry builds the message classes of every port from these tables
// once, at first use, and only reads them afterwards, from any thread.
//
// To add a port: declare it in the table of its family (qel_ports_<family>.cpp) with its
// operations and its classes; a class that derives from another names its base (it
// keeps the base's fields and goes on the wire under its own name in its own port's
// namespace). Field types are the service's type names (see QelWireKind).
#include "platform/net/soap_message.h"

#include <QAnyStringView>
#include <QString>
#include <memory>
#include <vector>

// Which installation of the service a port's default address names.
enum class QelDeployment { Test, Production };

// The failures of the documentation-service client that are not the transport's.
ZUVO_DECLARE_EXCEPTION(EQelError, ESoapError)

// Field flags of the tables.
inline constexpr unsigned kQelOptional = 1;  // written only once assigned
inline constexpr unsigned kQelRepeated = 2;  // one element per item, no wrapper
// Kept with the request for the stores (the key of the row it was built from), never
// sent; type "Variant" holds any value.
inline constexpr unsigned kQelLocal = 4;

struct QelFieldDecl {
    const char* name;                // the code's name
    const char* type;                // a type name of the service, or an item class of the same port
    unsigned flags = 0;              // kQelOptional, kQelRepeated
    const char* wireName = nullptr;  // where the wire's name is no identifier
};

struct QelClassDecl {
    const char* name;
    std::vector<QelFieldDecl> fields;  // empty for a derived class
    const char* base = nullptr;        // the class it derives from (in this or an earlier port)
    const char* wireName = nullptr;    // where the wire's name is no identifier
};

struct QelOperationDecl {
    const char* name;
    const char* wireName;  // nullptr: the same as the name
    const char* request;
    const char* response;
};

struct QelPortDecl {
    const char* portType;      // also the address path, except where the table gives one
    const char* nsSuffix;      // the last part of the service namespace, used exactly as given
    const char* portTypeName;  // the external name of the port type; nullptr when none
    QelDeployment deployment;  // where the default address points
    std::vector<QelOperationDecl> operations;
    std::vector<QelClassDecl> classes;
    const char* path = nullptr;  // the address path when it is not the port type
};

// The tables of the families, in the order of the port list.
std::vector<QelPortDecl> QelCardPorts();
std::vector<QelPortDecl> QelBridgeBookPorts();
std::vector<QelPortDecl> QelTunnelBookPorts();
std::vector<QelPortDecl> QelSmallBookPorts();
std::vector<QelPortDecl> QelInspectionBookPorts();

// The root of every service namespace: the production installation's host with port
// 8888. A namespace is the name of the service's schema, not an address the client
// connects to; the addresses come from the settings and preferences.
inline constexpr const char* kQelNamespaceRoot = "http://asqel:8888/WAS/QEL/";

// The kind of value and the registered name of one of the service's type names: the
// integer types (int2..int7, integer2..integer6, Integer), Int64, the floating types
// (float2_1.. float7_2, registered with a point: "float5.2"), the texts (string7..
// string640, WideString, date) and the hex-binary types (hexbinary, hexBinary512,
// hexbinary512), and "Variant" (any value, for local fields). Any other name is an item
// class: kind Object.
struct QelWireType {
    SoapKind kind;
    QString registeredName;
};
QelWireType QelWireKind(const QString& typeName);

struct QelOperation {
    QString name;
    QString wireName;
    const SoapClass* request = nullptr;
    const SoapClass* response = nullptr;
};

class QelPort {
public:
    QString portType;
    QString path;  // the address path: "/WAS/QEL/" + path + "/services"
    QString nsSuffix;
    QString portTypeName;  // the external name, or the port type when it has none
    QelDeployment deployment = QelDeployment::Test;
    std::vector<QelOperation> operations;
    std::vector<std::unique_ptr<SoapClass>> classes;  // in the table's order

    QString serviceNamespace() const { return QLatin1String(kQelNamespaceRoot) + nsSuffix; }
    // The class of this port called Name (its code name or its wire name); null when none.
    const SoapClass* classOf(QStringView name) const;
    // The operation that takes requests of Request's class (or a class it derives from,
    // nearest first); null when none.
    const QelOperation* operationFor(const SoapClass& request) const;
};

// The 42 ports in the order of the list: cards, bridge book, tunnel book, small-structure
// book, PU-30.
const std::vector<QelPort>& QelPorts();
// The port of that port type; raises EQelError when there is none.
const QelPort& QelPortOf(QAnyStringView portType);
// The request or response class of that name (unique among the messages of all ports);
// raises EQelError when there is none. Item classes are found through their port.
const SoapClass& QelMessageClass(QAnyStringView name);
// The port that declares Cls (a message or an item class).
const QelPort& QelPortOfClass(const SoapClass& cls);
// A new, empty request (or any message) of that class.
std::unique_ptr<SoapObject> NewQelMessage(QAnyStringView className);

// The address a port's getter binds to when it is given none: the root of the port's
// installation + "/WAS/QEL/" + path + "/services". The roots come from the settings;
// an empty root raises EQelError, so that no call goes to an address nobody configured.
QString QelDefaultAddress(const QelPort& port, const QString& testRoot, const QString& productionRoot);
