#pragma once
// The spreadsheet engine's texts: every message its exceptions carry, looked up by name.
#include "platform/text_table.h"

enum class XlText {
    DuplicateStyle,
    DetachedStyle,
    UnknownFormat,
    OutOfRange,
    ReadError,
    ListIndexError,
    PictureNotSaved,
    StreamWriteError,
    CellClassUnavailable,
    TextMeasureUnavailable,
    CellOutsideSheet,
    BadRowOrColumnCount,
    BadSize,
    ChartNeedsGui,
    FontNotDefined,
    TooManyMergedRanges,
    BadRecordSize,
    TooManyRecords,
    RowBlockOffsetTooLarge,
    TooManyOf,
    OfColumns,
    OfRows,
    BadCellRange,
    BadStreamName,
    StreamExists,
    StreamTooLarge,
    FileNotDeleted,
    FileNotCreated,
    CharsNotStored,
    HBreaksDropped,
    VBreaksDropped,
    Count
};

QString textOf(XlText name);
