#pragma once
// The stored sheet form "XLData" (TXLSheet::WriteXLData / ReadXLData, defined in
// xldata.cpp) and the component stream of a sheet (TXLSheet::SaveToStream /
// LoadFromStream, defined in xl_stream_sheet.cpp), with helpers on byte arrays.
#include <QByteArray>

class TXLSheet;

// The bytes of the binary property "XLData".
QByteArray XLSaveXLData(TXLSheet& sheet);
// Reads "XLData" bytes into a sheet (EXLGridError "Неизвестный формат!" for a wrong magic,
// EXLReadError for a broken form).
void XLLoadXLData(TXLSheet& sheet, const QByteArray& data);

// The sheet's component stream ("TPF0", class TXLSheet, its properties, "XLData") as
// stored in the DocData field of a document record and in ".xlf" files.
QByteArray XLSaveSheet(TXLSheet& sheet);
void XLLoadSheet(TXLSheet& sheet, const QByteArray& bytes);
