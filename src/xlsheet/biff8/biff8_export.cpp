/*
 * Turns the cells of a TXLSheet into a TBIFF8Stream and has that stream give out the workbook as a
 * file or as bytes. Each save function creates the stream with the first sheet's column and row
 * counts and base font, has fillWorkbook copy cells, merged areas, sizes and page settings into
 * it, and saves last. A cell goes out as a number with a format code where its type or its
 * displayed text allows, else as text. The two caches live for one pass over the cells and spare
 * converting a font or format again for neighbouring cells.
 */
#include "xlsheet/biff8/biff8_export.h"

#include "platform/regional.h"
#include "platform/variant.h"
#include "xlsheet/biff8/biff8_formats.h"
#include "xlsheet/biff8/biff8_workbook.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlmeasure.h"
#include "xlsheet/xlsheet.h"

#include <algorithm>
#include <cmath>
#include <optional>

// The minus sign is accepted only in front, so "5-" is a text, and so is a lone "-" because it has
// no digit. A thousands separator also makes the text non-numeric: with "," as decimal separator,
// "1.234,5" fails at the point. When the character test fails, value is left as it was.
bool XLNumericText(const QString& text, QChar decimalSeparator, double& value)
{
    int digits = 0, separators = 0;
    // A minus sign may stand first, as the sheets write negative numbers ("-21,10").
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (QChar ch : QStringView(text).mid(first)) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ++digits;
        else if (ch == decimalSeparator)
            ++separators;
        else
            return false;
    }
    // The separator alone passes the character test but is no number: it stays a text
    // instead of failing the conversion and with it the whole export.
    if (digits == 0 || separators > 1)
        return false;
    QString latin = text;
    latin.replace(decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    value = latin.toDouble(&ok);
    return ok;
}

namespace {

// The default font and the cell fonts both pass through here, so equal sheet fonts give equal
// workbook fonts.
TBIFF8Font workbookFont(const TXLFont& f)
{
    TBIFF8Font r;
    r.Name = f.GetName();
    r.Size = f.GetSize();
    r.Bold = f.GetStyle().Contains(fsBold);
    r.Italic = f.GetStyle().Contains(fsItalic);
    r.Underline = f.GetStyle().Contains(fsUnderline);
    r.StrikeOut = f.GetStyle().Contains(fsStrikeOut);
    r.Charset = f.GetCharset();
    return r;
}

// Only the presence of a border counts: GetBorder needs b to write into, but its contents are
// dropped and a nonzero return sets the side's flag.
uint8_t borderFlags(const TXLCell& cell)
{
    TXLBorder b;
    uint8_t flags = 0;
    if (cell.GetBorder(sLeft, b) != 0)
        flags |= xlBorderLeft;
    if (cell.GetBorder(sRight, b) != 0)
        flags |= xlBorderRight;
    if (cell.GetBorder(sTop, b) != 0)
        flags |= xlBorderTop;
    if (cell.GetBorder(sBottom, b) != 0)
        flags |= xlBorderBottom;
    return flags;
}

uint8_t alignFlags(const TXLCell& cell)
{
    const TXLLayout layout = cell.GetLayout();
    // Wrapping is set for every cell because Excel shows the line breaks inside a text only when
    // the cell wraps.
    uint8_t flags = xlAlignWrap;
    switch (layout.HorzAlign) {
    case haLeft: flags |= xlAlignLeft; break;
    case haRight: flags |= xlAlignRight; break;
    case haCenter: flags |= xlAlignCenter; break;
    }
    switch (layout.VertAlign) {
    case vaTop: flags |= xlAlignTop; break;
    case vaBottom: flags |= xlAlignBottom; break;
    case vaCenter: flags |= xlAlignVCenter; break;
    }
    return flags;
}

// Excel counts days as the platform does from 1 March 1900 on (serial 61); earlier dates
// differ by Excel's leap day of 1900 and stay texts.
constexpr double kFirstExcelDate = 61;

// A number or date cell keeps its value and shows it through its format. Formatting a
// number cannot fail, so its display text is not built; a date cell's is (a format the
// platform cannot apply fails the export as it fails the sheet, and a date shown as
// nothing stays an empty text). Text holds the display text when it was built.
// Formats are shared strings (XLInternFormat): a run of cells with one format converts
// it once.
class NumberFormatCache {
public:
    const QString& of(const QString& format)
    {
        // The test compares addresses, not texts. It holds only while the format strings stay
        // alive and unchanged during the export; an equal text at another address is merely
        // converted again.
        if (&format != last_) {
            converted_ = XLExcelNumberFormat(format);
            last_ = &format;
        }
        return converted_;
    }

private:
    const QString* last_ = nullptr;
    QString converted_;
};

// Returns true with value and numberFormat set, or false when the caller must write the cell by
// its display text. On false, text is filled only if that display text was already built here.
bool typedValue(const TXLCell& cell, NumberFormatCache& formats, std::optional<QString>& text, TBIFF8Value& value,
                QString& numberFormat)
{
    if (dynamic_cast<const TXLCNumber*>(&cell)) {
        const double v = cell.GetAsFloat();
        // A workbook number cell cannot hold infinity or NaN, so such a value falls back to its
        // display text.
        if (!std::isfinite(v))
            return false;
        value = TBIFF8Value::fromNumber(v);
        numberFormat = formats.of(cell.GetFormat());
        return true;
    }
    if (dynamic_cast<const TXLCDateTime*>(&cell)) {
        // Built before the checks so that a format that fails does so for every date cell,
        // including those that end up as texts.
        text = cell.GetDisplayText();
        const double v = cell.GetAsDateTime();
        // A value of 60.5 is below 61 and stays a text, as does a bare time such as 0.5; 61
        // itself, 1 March 1900, is the first one written as a number.
        if (!std::isfinite(v) || v < kFirstExcelDate || text->isEmpty())
            return false;
        value = TBIFF8Value::fromNumber(v);
        numberFormat = XLExcelDateFormat(cell.GetFormat(), v);
        return true;
    }
    return false;
}

// The workbook font of the cells' fonts: neighbouring cells mostly share one font object
// (their style's), whose conversion is kept.
class FontCache {
public:
    const TBIFF8Font& of(const TXLFont& font)
    {
        // As with the formats, identity is the address. The returned reference is to converted_,
        // which the next different font overwrites, so a caller may not keep it beyond that.
        if (&font != last_) {
            converted_ = workbookFont(font);
            last_ = &font;
        }
        return converted_;
    }

private:
    const TXLFont* last_ = nullptr;
    TBIFF8Font converted_;
};

}  // namespace

// The loops run over the stream's counts, so the stream must be on the worksheet that belongs to
// this sheet, with the same counts, before the call.
void ExportCellsToBIFF8(TXLSheet& sheet, TBIFF8Stream& wb)
{
    const QChar separator = regionalSettings().decimalSeparator;
    FontCache fonts;
    NumberFormatCache formats;
    for (int r = 0; r < wb.RowCount(); ++r) {
        for (int c = 0; c < wb.ColCount(); ++c) {
            TXLCell* cell = sheet.GetCell(c, r);
            std::optional<QString> shown;
            TBIFF8Value value;
            QString numberFormat;
            if (!typedValue(*cell, formats, shown, value, numberFormat)) {
                // A date cell refused by typedValue has its display text already, which is taken
                // over instead of being formatted a second time.
                QString text = shown ? std::move(*shown) : cell->GetDisplayText();
                if (text.contains(QLatin1Char('\r'))) {
                    // The pairs must go first: replacing single CRs first would turn each CR LF
                    // into two line breaks. "A\r\nB\rC" becomes "A\nB\nC".
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                }
                double number = 0;
                // With "," as separator a text cell showing "12,50" is written as the number 12.5
                // with an empty number format. A text with a line break fails the numeric test and
                // stays a text.
                value = !text.isEmpty() && XLNumericText(text, separator, number) ? TBIFF8Value::fromNumber(number)
                                                                                  : TBIFF8Value::fromText(text);
            }
            wb.SetCell(c, r, borderFlags(*cell), alignFlags(*cell), &fonts.of(cell->EffectiveFont()), value,
                       numberFormat);
        }
    }
}

// The division is an integer one and comes first, so widths move in steps of 7 pixels: 63 to 69
// pixels all give 9 x 290 = 2610, and fewer than 7 pixels give 0.
int XLColumnWidthUnits(int pixels)
{
    return (pixels / 7) * 290;
}

// The measured font must be the one XLWorkbookDefaultFont returns, since the recorded widths count
// zero digits of that font.
double XLColumnWidthPoints(TXLSheet& sheet, IXLTextMeasurer& measurer, int pixels)
{
    const TXLFont& font = sheet.GetBaseStyle(0)->GetFont();
    return XLColumnWidthPoints(pixels, measurer.TextWidthPoints(font, QStringLiteral("0")));
}

double XLColumnWidthPoints(int pixels, double zeroPoints)
{
    // Dividing by 256.0 keeps the fraction: 64 pixels give 2610 units, about 10.2 digits, and with
    // a zero 5 points wide about 51 points.
    return XLColumnWidthUnits(pixels) / 256.0 * zeroPoints;
}

void ExportSizesToBIFF8(TXLSheet& sheet, TBIFF8Stream& wb)
{
    const int rows = wb.RowCount(), cols = wb.ColCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TXLCell* cell = sheet.GetCell(c, r);
            const int w = cell->GetWidth(), h = cell->GetHeight();
            // A plain cell is 1 x 1, so a sum above 2 means it spans several columns or rows. With
            // 10 rows, an area of 3 rows starting at row 8 ends at min(8 + 3 - 1, 9) = 9.
            if (w + h > 2) {
                // An area reaching past the counts is cut at the sheet's edge.
                wb.AddMergedCells(TMergedRange{uint16_t(r), uint16_t(std::min(r + h - 1, rows - 1)), uint16_t(c),
                                               uint16_t(std::min(c + w - 1, cols - 1))});
            }
        }
    }
    // A column's width is taken from its first cell that is one column wide, because the left edge
    // of a wider cell may belong to another column. The size is looked up by the cell's sheet
    // coordinate but stored under the client column c. A column without such a cell gets no width
    // of its own.
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            TXLCell* cell = sheet.GetCell(c, r);
            if (cell->GetWidth() == 1) {
                const int pixels = sheet.GetSize(cell->GetSheetRect().Left, 0);
                wb.SetColWidth(c, XLColumnWidthUnits(pixels));
                break;
            }
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TXLCell* cell = sheet.GetCell(c, r);
            if (cell->GetHeight() == 1) {
                const int pixels = sheet.GetSize(cell->GetSheetRect().Top, 1);
                // A twip is a twentieth of a point, so 20 pixels become 320 twips, or 16 points.
                wb.SetRowHeight(r, pixels * 16);
                break;
            }
        }
    }
}

namespace {

// Shared by the save functions so that file, bytes and multi-sheet workbooks get the same content.
// Null page setup and break pointers are handed on as they are.
void fillWorkbook(TXLSheet& sheet, TBIFF8Stream& wb, const TPageSetup* pageSetup, const THorizontalPageBreaks* hBreaks,
                  const TVerticalPageBreaks* vBreaks, TXLNotices* notices)
{
    ExportCellsToBIFF8(sheet, wb);
    ExportSizesToBIFF8(sheet, wb);
    wb.SetDefColWidth(XLColumnWidthUnits(sheet.GetDefSize(0)));
    wb.SetPageSetup(pageSetup);
    wb.SetPageBreaks(hBreaks, vBreaks, notices);
}

}  // namespace

TBIFF8Font XLWorkbookDefaultFont(TXLSheet& sheet)
{
    return workbookFont(sheet.GetBaseStyle(0)->GetFont());
}

// The file name is not used until the workbook is complete, so an exception while filling leaves
// an existing file untouched.
void SaveSheetToXLS(TXLSheet& sheet, const QString& fileName, const TPageSetup* pageSetup,
                    const THorizontalPageBreaks* hBreaks, const TVerticalPageBreaks* vBreaks, TXLNotices* notices)
{
    TBIFF8Stream wb(sheet.ColCount(), sheet.RowCount(), XLWorkbookDefaultFont(sheet));
    fillWorkbook(sheet, wb, pageSetup, hBreaks, vBreaks, notices);
    wb.SaveToFile(fileName);
}

QByteArray SaveSheetToXLSBytes(TXLSheet& sheet, const TPageSetup* pageSetup, const THorizontalPageBreaks* hBreaks,
                               const TVerticalPageBreaks* vBreaks, TXLNotices* notices)
{
    TBIFF8Stream wb(sheet.ColCount(), sheet.RowCount(), XLWorkbookDefaultFont(sheet));
    fillWorkbook(sheet, wb, pageSetup, hBreaks, vBreaks, notices);
    return wb.SaveToCompoundFile();
}

QByteArray SaveSheetsToXLSBytes(const std::vector<std::pair<QString, TXLSheet*>>& sheets, TXLNotices* notices)
{
    // Needed before front(), which is undefined on an empty vector. The sheet pointers themselves
    // must not be null, as they are dereferenced without a test.
    if (sheets.empty())
        return TBIFF8Stream(0, 0).SaveToCompoundFile();
    TXLSheet& first = *sheets.front().second;
    TBIFF8Stream wb(first.ColCount(), first.RowCount(), XLWorkbookDefaultFont(first));
    for (size_t i = 0; i < sheets.size(); ++i) {
        const auto& [name, sheet] = sheets[i];
        // The constructor has already made the first worksheet, so it is only renamed; the later
        // ones are added. Each must be named or added before fillWorkbook, which is told no sheet
        // index and writes to the stream's current worksheet.
        if (i == 0)
            wb.SetSheetName(name);
        else
            wb.AddSheet(sheet->ColCount(), sheet->RowCount(), name);
        fillWorkbook(*sheet, wb, nullptr, nullptr, nullptr, notices);
    }
    return wb.SaveToCompoundFile();
}

// An empty field leaves its optional unset and passes nullptr, which keeps "none stored" apart
// from a record of default values. A page setup of any length but the stored record's makes
// fromBytes throw, and no workbook results.
QByteArray XLRecordToWorkbook(const QByteArray& docData, const QByteArray& pageSetup, const QByteArray& hPageBreaks,
                              const QByteArray& vPageBreaks, TXLNotices* notices)
{
    TXLSheet sheet;
    XLLoadSheet(sheet, docData);
    std::optional<TPageSetup> setup;
    if (!pageSetup.isEmpty()) {
        setup.emplace();
        setup->AssignData(TDocumentPageSetup::fromBytes(pageSetup));
    }
    std::optional<THorizontalPageBreaks> h;
    std::optional<TVerticalPageBreaks> v;
    if (!hPageBreaks.isEmpty()) {
        h.emplace();
        h->LoadFromBytes(hPageBreaks);
    }
    if (!vPageBreaks.isEmpty()) {
        v.emplace();
        v->LoadFromBytes(vPageBreaks);
    }
    return SaveSheetToXLSBytes(sheet, setup ? &*setup : nullptr, h ? &*h : nullptr, v ? &*v : nullptr, notices);
}

void TBIFF8Stream::SetCell(int col, int row, uint8_t borderFlags, uint8_t alignFlags, const TBIFF8Font* font,
                           const Variant& value, const QString& numberFormat)
{
    if (value.isEmpty() || value.isNull())
        SetCell(col, row, borderFlags, alignFlags, font, TBIFF8Value::empty(), numberFormat);
    else if (value.isString())
        SetCell(col, row, borderFlags, alignFlags, font, TBIFF8Value::fromText(value.toString()), numberFormat);
    else
        SetCell(col, row, borderFlags, alignFlags, font, TBIFF8Value::fromNumber(value.toDouble()), numberFormat);
}
