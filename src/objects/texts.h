#pragma once
// The automation objects' texts: every message their replies carry, looked up by name.
#include "platform/text_table.h"

enum class ObjectText {
    NoObjectInSlot,     // Objects / ReleaseObject with an id whose slot holds nothing; %1 the id
    UnknownReference,   // a reference that names no living object of the session; %1 the reference
    TooManyReferences,  // the session refers to as many objects as Limits/MaxObjectReferences allows; %1 the limit
    Count
};

QString textOf(ObjectText name);
