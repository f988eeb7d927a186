#pragma once
// The texts of the works synchronisation with the works-management service, looked up
// by name.
#include "platform/text_table.h"

enum class VexaText {
    Done,
    NoWorks,
    NotConfirmed,
    NoAddress,
    NoCredentials,
    BadWork,
    BadWorkField,
    Running,
    DumpFailed,
    FileFailed,
    Started,
    Finished,
    Count
};

QString textOf(VexaText name);
