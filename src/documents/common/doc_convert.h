#pragma once
// The conversion of a finished document (its compressed record set) into the format a
// client asked for. Only the Excel workbook is made: each "XLGrid" record becomes one
// .xls workbook, written in memory by the workbook writer and captioned with the
// record's DocName.
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <vector>

enum TDocumentFormat {
    dfXLGrid = 0,
    dfQuickReport = 1,
    dfWordDocument = 2,
    dfExcelWorkbook = 3,
    dfWindowsMetafile = 4,
    dfJPEGPicture = 5,
    dfEmpty = 6,
};

enum TConvertResult { crOk = 0, crUnsupportedFormat = 1, crNoData = 2, crUnknownError = 3 };

struct TDocDataElementData {
    QString caption;
    QByteArray data;
};

struct TDocConversion {
    TConvertResult result = crUnsupportedFormat;
    std::vector<TDocDataElementData> elements;  // the workbooks made before any stop
    QString error;                              // the message of a failure, for the report
    QString notices;                            // what the workbooks could not hold (one per line), empty when none
};

// binaryResult: the job's result. A result that holds no record set (the no-data text,
// an error text, Empty) gives crNoData; a format other than dfExcelWorkbook, a record of
// another kind (conversion stops there) or a damaged record gives crUnsupportedFormat.
// What a workbook leaves out of its sheet (page breaks past its limits) is collected in
// notices, so that the document can say so.
TDocConversion ConvertDocument(const Variant& binaryResult, int format);
