/*
 * Builds the server's OpenRPC description as a tree of Qt JSON objects, from the operation table
 * and a set of fixed schemas. DescribeOperations joins the info block, the method list of
 * DescribeMethods and the shared schemas of components(). For each operation DescribeMethods calls
 * param() per argument and resultOf() for the answer, and both take their value schemas from
 * schemaOf(). No state is kept between calls, so each description follows the table as it then
 * stands. The shapes are written by hand and have to agree with what prepareArguments and reply in
 * dispatcher.cpp accept and send.
 */
#include "remote/describe.h"

#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "platform/variant_json.h"

#include <QJsonArray>

namespace {

// The name must be a key of the "schemas" object that components() returns. Nothing checks this
// here, and a misspelt name gives a reference that resolves to nothing. ref("Date") yields
// {"$ref": "#/components/schemas/Date"}.
QJsonObject ref(const char* schema)
{
    return {{QStringLiteral("$ref"), QStringLiteral("#/components/schemas/") + QLatin1String(schema)}};
}

// The JSON a value of the argument type travels as (see "Values" of the protocol).
QJsonObject schemaOf(ArgType type)
{
    // Without a default label, a compiler that checks enum switches can report an ArgType added
    // later and not handled here. Such a type would meanwhile fall through to the last return and
    // be described as Variant, the widest schema.
    switch (type) {
    case ArgType::Any: return ref("Variant");
    case ArgType::Text: return {{QStringLiteral("type"), QStringLiteral("string")}};
    case ArgType::Integer:
        // "integer" alone sets no width in JSON Schema; the format tells a client that the value
        // has to fit 32 bits.
        return {{QStringLiteral("type"), QStringLiteral("integer")},
                {QStringLiteral("format"), QStringLiteral("int32")}};
    case ArgType::Boolean: return {{QStringLiteral("type"), QStringLiteral("boolean")}};
    case ArgType::Double: return ref("Double");
    case ArgType::Date: return ref("Date");
    case ArgType::UserInfo: return ref("TUserInfoCut");
    }
    return ref("Variant");
}

QString modeName(ArgMode m)
{
    switch (m) {
    case ArgMode::In: return QStringLiteral("in");
    case ArgMode::Var: return QStringLiteral("var");
    case ArgMode::Out: return QStringLiteral("out");
    }
    // Reached only by a value that is none of the enumerators; x-mode is then an empty string.
    return QString();
}

QString kindName(OperationKind k)
{
    switch (k) {
    case OperationKind::Method: return QStringLiteral("method");
    case OperationKind::PropertyGet: return QStringLiteral("property-get");
    case OperationKind::PropertyPut: return QStringLiteral("property-put");
    }
    return QString();
}

// Whether the argument is required comes from the caller, because it depends on the argument's
// position in the operation and not on its own specification.
QJsonObject param(const ArgSpec& a, bool required)
{
    QJsonObject schema = schemaOf(a.type);
    // The default is added to this parameter's own copy of the schema, in the JSON form values
    // travel in. An optional argument without a default gets no "default" key; prepareArguments
    // then passes an empty Variant for it.
    if (a.defaultValue)
        schema.insert(QStringLiteral("default"), variantToJson(*a.defaultValue));
    QJsonObject p{{QStringLiteral("name"), a.name},
                  {QStringLiteral("required"), required},
                  {QStringLiteral("schema"), schema},
                  {QStringLiteral("x-mode"), modeName(a.mode)}};
    // An out argument keeps its place in the parameter list even though its value is ignored.
    // Arguments are matched by index, so a client that sends a later argument must send some
    // placeholder here.
    if (a.mode == ArgMode::Out)
        p.insert(QStringLiteral("description"), QStringLiteral("out: its value is not read; it comes back in \"out\""));
    else if (a.mode == ArgMode::Var)
        p.insert(QStringLiteral("description"), QStringLiteral("var: sent in, and comes back in \"out\""));
    return p;
}

// Mirrors the two answer shapes of dispatch::reply: the bare value, or an object with "result" and
// "out" when arguments come back. A change to one needs the same change to the other, or clients
// built from the description misread the answers.
QJsonObject resultOf(const OperationSpec& op)
{
    // An operation without a result is described as null, not left out, since reply still sends a
    // null in that place.
    const QJsonObject value =
        op.hasResult ? schemaOf(op.resultType) : QJsonObject{{QStringLiteral("type"), QStringLiteral("null")}};
    if (!op.returnsArguments())
        return {{QStringLiteral("name"), QStringLiteral("result")}, {QStringLiteral("schema"), value}};
    QJsonObject outProps;
    QJsonArray outNames;
    // For arguments a (in), b (var) and c (out), "out" gets the properties b and c, and both are
    // listed as required, because reply writes every argument that is not an in argument.
    for (const ArgSpec& a : op.args)
        if (a.mode != ArgMode::In) {
            outProps.insert(a.name, schemaOf(a.type));
            outNames.append(a.name);
        }
    const QJsonObject out{{QStringLiteral("type"), QStringLiteral("object")},
                          {QStringLiteral("properties"), outProps},
                          {QStringLiteral("required"), outNames}};
    return {{QStringLiteral("name"), QStringLiteral("result")},
            {QStringLiteral("schema"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                         {QStringLiteral("properties"),
                          QJsonObject{{QStringLiteral("result"), value}, {QStringLiteral("out"), out}}},
                         {QStringLiteral("required"), QJsonArray{QStringLiteral("result"), QStringLiteral("out")}}}}};
}

// The keys of the returned "schemas" object are the targets of ref(), so renaming one means
// changing its callers too.
QJsonObject components()
{
    // The closed list of "$type" values. A tag missing here makes a value that carries it invalid
    // for a client that validates against the schema, so the list has to keep up with
    // variant_json.
    const QJsonArray tags{"empty", "int64",    "uint64",  "smallint", "shortint", "byte",
                          "word",  "longword", "double",  "single",   "currency", "date",
                          "error", "object",   "unknown", "bytes",    "array"};
    // Only "$type" is required and no other field is named, since one schema serves all the tags.
    const QJsonObject tagged{{QStringLiteral("type"), QStringLiteral("object")},
                             {QStringLiteral("required"), QJsonArray{QStringLiteral("$type")}},
                             {QStringLiteral("properties"),
                              QJsonObject{{QStringLiteral("$type"), QJsonObject{{QStringLiteral("enum"), tags}}}}}};
    // The array branch refers back to Variant itself, which lets arrays nest to any depth.
    const QJsonObject variant{
        {QStringLiteral("description"),
         QStringLiteral("A value of the automation kind: plain JSON for null, Booleans, numbers, texts and "
                        "zero-based arrays, a tagged object for the other kinds (docs/protocol.md, \"Values\")")},
        {QStringLiteral("oneOf"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("null")}},
                                             QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}},
                                             QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}},
                                             QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}},
                                             QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                                                         {QStringLiteral("items"), ref("Variant")}},
                                             ref("TaggedValue")}}};
    // In the object form "value" and "days" are both optional; only the tag "date" must be
    // present. The text and number branches cover the untagged ways to send a date.
    const QJsonObject date{
        {QStringLiteral("description"),
         QStringLiteral("A date: sent as the tagged date, an ISO or \"dd.mm.yyyy\" text or a day number; "
                        "answered tagged")},
        {QStringLiteral("oneOf"),
         QJsonArray{
             QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                         {QStringLiteral("required"), QJsonArray{QStringLiteral("$type")}},
                         {QStringLiteral("properties"),
                          QJsonObject{{QStringLiteral("$type"), QJsonObject{{QStringLiteral("const"), "date"}}},
                                      {QStringLiteral("value"), QJsonObject{{QStringLiteral("type"), "string"}}},
                                      {QStringLiteral("days"), QJsonObject{{QStringLiteral("type"), "number"}}}}}},
             QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}},
             QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}}}}};
    const QJsonObject dbl{
        {QStringLiteral("description"),
         QStringLiteral("A double: a plain number, or tagged when its value is integral")},
        {QStringLiteral("oneOf"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}}, ref("TaggedValue")}}};
    const QJsonObject intField{{QStringLiteral("type"), QStringLiteral("integer")}};
    // There is no "required" list: userInfoFromJson reads a missing number as 0 and a missing name
    // as empty text.
    const QJsonObject userInfo{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("LevelID"), intField},
                     {QStringLiteral("StatusID"), intField},
                     {QStringLiteral("UserID"), intField},
                     {QStringLiteral("Name"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}}};
    return {{QStringLiteral("schemas"), QJsonObject{{QStringLiteral("Variant"), variant},
                                                    {QStringLiteral("TaggedValue"), tagged},
                                                    {QStringLiteral("Date"), date},
                                                    {QStringLiteral("Double"), dbl},
                                                    {QStringLiteral("TUserInfoCut"), userInfo}}}};
}

}  // namespace

// The order of the methods is that of registry.specs(), and each method's params keep the argument
// order, which clients depend on because they call by position.
QJsonArray DescribeMethods(const OperationTable& registry)
{
    // Titles are collected once, so that each operation finds its family by key instead of
    // searching the list. If a family name occurs twice, the later title replaces the earlier one.
    QHash<QString, QString> titles;
    for (const auto& [name, title] : registry.families())
        titles.insert(name, title);
    QJsonArray methods;
    for (const OperationSpec* op : registry.specs()) {
        QJsonArray params;
        // The required arguments are the leading ones. With three arguments and a required count
        // of 2, indexes 0 and 1 are marked required and index 2 optional, the same split
        // prepareArguments applies to a call.
        const int required = op->requiredCount();
        for (size_t i = 0; i < op->args.size(); ++i)
            params.append(param(op->args[i], int(i) < required));
        QJsonObject m{{QStringLiteral("name"), op->name},
                      {QStringLiteral("paramStructure"), QStringLiteral("by-position")},
                      {QStringLiteral("params"), params},
                      {QStringLiteral("result"), resultOf(*op)},
                      {QStringLiteral("x-kind"), kindName(op->kind)},
                      {QStringLiteral("x-session"), sessionNeedName(op->need)}};
        // An operation without a family gets no "tags" key at all. A family that has no title in
        // the table still gets its tag, with an empty description.
        if (!op->family.isEmpty())
            m.insert(QStringLiteral("tags"),
                     QJsonArray{QJsonObject{{QStringLiteral("name"), op->family},
                                            {QStringLiteral("description"), titles.value(op->family)}}});
        methods.append(m);
    }
    return methods;
}

// The info text explains the x- fields in words, status ids 20 and 30 included. These are
// literals, so a change to the session needs or their thresholds must be repeated in the text.
QJsonObject DescribeOperations(const OperationTable& registry)
{
    const QJsonArray methods = DescribeMethods(registry);
    return {{QStringLiteral("openrpc"), QStringLiteral("1.2.6")},
            {QStringLiteral("info"),
             QJsonObject{
                 {QStringLiteral("title"), QStringLiteral("IZuvoServerApplication")},
                 {QStringLiteral("version"), TZuvoServerApplication::versionText()},
                 {QStringLiteral("description"),
                  QStringLiteral(
                      "The operations of a ZUVO server session over WebSocket + JSON-RPC 2.0. "
                      "x-session: \"any\" may be called before a login, \"admitted\" only after "
                      "a login with status 2, \"editor\" (it writes the register) only by a user "
                      "whose status id is 20 or more, \"administrator\" (it changes the server for "
                      "every session) only by a user whose status id is 30. x-mode of a parameter: \"var\" and \"out\" "
                      "arguments come back in the answer {\"result\", \"out\"}. x-objects: the classes of the "
                      "objects a session hands out, with their members, called as "
                      "\"#<reference>.<member>\".")}}},
            {QStringLiteral("methods"), methods},
            {QStringLiteral("components"), components()}};
}
