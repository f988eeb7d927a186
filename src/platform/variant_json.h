#pragma once
// The JSON form of a Variant, used on the wire of the client protocol. It is
// lossless: every Variant converts to JSON and back to an equal Variant of the same
// type. Common kinds are plain JSON (integers, non-integral doubles, texts, Booleans,
// Null, 0-based one-dimensional variant arrays); the others are objects tagged with
// "$type". docs/protocol.md, section "Values", describes the mapping for client
// authors.
#include "platform/variant.h"

#include <QJsonValue>

#include <memory>

// Object references travel as ids; the session's object table gives them out.
class ObjectRegistry {
public:
    virtual ~ObjectRegistry();
    // The id under which the client refers to obj (registering it when it is new).
    virtual int64_t idOf(const std::shared_ptr<AutomationObject>& obj) = 0;
    // The object of an id; raises (any Exception) for an id the session does not know.
    virtual std::shared_ptr<AutomationObject> objectOf(int64_t id) = 0;
};

// Raises EVariantError for an object reference when no registry is given.
QJsonValue variantToJson(const Variant& value, ObjectRegistry* objects = nullptr);
// Raises EVariantError with a description of the fault for malformed input.
Variant variantFromJson(const QJsonValue& json, ObjectRegistry* objects = nullptr);
