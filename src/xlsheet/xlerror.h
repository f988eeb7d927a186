#pragma once
// The spreadsheet engine's exception class: every failure of the engine that is not a
// failure of the platform layers below it carries its message in an EXLGridError.
#include "platform/exception.h"
#include "xlsheet/xltexts.h"

ZUVO_DECLARE_EXCEPTION(EXLGridError, Exception)

// A stored sheet block that ends early or holds impossible values.
ZUVO_DECLARE_EXCEPTION(EXLReadError, EXLGridError)
