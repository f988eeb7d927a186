#pragma once
// The texts of the report layer and of the pictures it prints, looked up by name.
#include "platform/text_table.h"

enum class ReportText {
    BadPageFile,
    BandTooTall,
    DamagedPicture,
    PictureTooLarge,
    UnsupportedPicture,
    StoredPictureTooLarge,
    DamagedWrapper,
    PictureTimedOut,
    Count
};

QString textOf(ReportText name);
