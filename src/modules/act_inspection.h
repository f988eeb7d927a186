#pragma once
// What the act of an inspection reads of the inspection object: its period and its
// structures. The object is the automation model's (objects/inspections.h), the act a
// document's (documents/acts/act_module2.h); the interface stands in the module layer
// under both, so that neither includes the other. The act reads it once, while it is
// set up, and never during the build.
#include "platform/datetime.h"
#include "platform/variant.h"

class ActInspection {
public:
    virtual ~ActInspection() = default;
    virtual TDateTime DateStart() const = 0;
    virtual TDateTime DateEnd() const = 0;
    // Rows [1..n, 1..2] of I_ZUVO and H_I_ZUVO; Null without structures.
    virtual Variant ZuvoArray() const = 0;
};
