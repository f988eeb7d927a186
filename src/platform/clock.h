#pragma once
// The one source of "now" and "today" of the whole server. Tests fix it to a moment;
// production code never asks the system clock itself.
#include "platform/variant.h"

class Clock {
public:
    // The local date and time.
    static TDateTime now();
    // Midnight of now()'s day.
    static TDateTime today();
    // Test hook: now() answers the given moment until reset().
    static void setFixed(TDateTime moment);
    static void reset();
    static bool isFixed();
};
