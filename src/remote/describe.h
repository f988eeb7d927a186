#pragma once
// The server describes itself: an OpenRPC 1.2 document built from the operation
// table, the JSON-RPC counterpart of the type library that clients of the interface
// were written against. It lists every registered operation with its arguments in
// order (name, type, whether it may be left out and its default, and whether it
// comes back in the answer as a var or out argument), the session state it needs and
// what it answers. A client asks for it with `rpc.discover`; `zuvo-server --describe`
// prints it, and the operation reference of docs/protocol.md is rendered from it.
#include <QJsonArray>
#include <QJsonObject>

class OperationTable;

// The wire name of the description.
inline constexpr const char* kDiscoverMethod = "rpc.discover";

QJsonObject DescribeOperations(const OperationTable& registry);
// The "methods" of a description: one per operation of the table, in its order.
QJsonArray DescribeMethods(const OperationTable& registry);
