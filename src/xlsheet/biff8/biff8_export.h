#pragma once
// The workbook writer of a sheet: the client area of a TXLSheet as an Excel 97 workbook
// with one worksheet "Sheet1", or of several sheets with one worksheet each (texts and
// numbers as displayed, with their number formats, fonts, alignment, the presence of
// borders, merged areas, column widths, row heights, page setup, margins and page
// breaks; not headers, colours, pictures or charts).
#include "xlsheet/biff8/biff8_records.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

struct FormatSettings;
class IXLTextMeasurer;
class TBIFF8Stream;
class THorizontalPageBreaks;
class TPageSetup;
class TVerticalPageBreaks;
class TXLNotices;
class TXLSheet;

// Writes the workbook file. PageSetup and the break lists may be nullptr. What the
// workbook cannot hold (page breaks past its limits) is reported into Notices (when
// given) and to the engine's notice sink.
void SaveSheetToXLS(TXLSheet& Sheet, const QString& FileName, const TPageSetup* PageSetup,
                    const THorizontalPageBreaks* HBreaks, const TVerticalPageBreaks* VBreaks,
                    TXLNotices* Notices = nullptr);
// The same workbook as the bytes of the compound file.
QByteArray SaveSheetToXLSBytes(TXLSheet& Sheet, const TPageSetup* PageSetup, const THorizontalPageBreaks* HBreaks,
                               const TVerticalPageBreaks* VBreaks, TXLNotices* Notices = nullptr);

// A workbook of several sheets, each a worksheet of the given tab name, in their order
// (font 0 is the first sheet's base font; no page setup or breaks). No sheet: one empty
// worksheet.
QByteArray SaveSheetsToXLSBytes(const std::vector<std::pair<QString, TXLSheet*>>& Sheets,
                                TXLNotices* Notices = nullptr);

// The workbook of a document record ("XLGrid"): its DocData (the stored sheet), PageSetup
// (42 bytes; empty for none) and HPageBreaks / VPageBreaks (empty for none) fields, as a
// compound file. The fields are checked as untrusted input.
QByteArray XLRecordToWorkbook(const QByteArray& DocData, const QByteArray& PageSetup, const QByteArray& HPageBreaks,
                              const QByteArray& VPageBreaks, TXLNotices* Notices = nullptr);

// Font 0 of a sheet's workbook: the font of the client base style.
TBIFF8Font XLWorkbookDefaultFont(TXLSheet& Sheet);

// Every client cell, row by row, with its font, alignment and border flags. A number
// cell (integer, floating-point, currency) gives its value with its Format as a number
// format, a date-time cell its date with its Format as a date format (dates before
// 1 March 1900 as texts); any other cell its display text (line breaks as LF), as a
// number when the text is numeric. Every client position gets a cell (GetCell).
void ExportCellsToBIFF8(TXLSheet& Sheet, TBIFF8Stream& Workbook);
// Merged areas, column widths (XLColumnWidthUnits) and row heights (pixels x 16 twips).
void ExportSizesToBIFF8(TXLSheet& Sheet, TBIFF8Stream& Workbook);

// The width the workbook records for a column of Pixels: (pixels div 7) x 290, in 1/256 of
// the width of the digit zero of the workbook's font 0.
int XLColumnWidthUnits(int pixels);
// The width in points that a reader of the workbook (LibreOffice, Excel) gives that
// column: the recorded width in zero digits of Sheet's workbook font, measured by
// Measurer.
double XLColumnWidthPoints(TXLSheet& Sheet, IXLTextMeasurer& Measurer, int pixels);
// The same for a zero digit ZeroPoints wide (the font's, measured once for many columns).
double XLColumnWidthPoints(int pixels, double zeroPoints);

// Numeric text: digits and at most one decimal separator, with at least one digit
// (a text that is only the separator stays a text). Sets Value when numeric.
bool XLNumericText(const QString& text, QChar decimalSeparator, double& value);
