#pragma once
// Independent readers for the files the tests write: python3-xlrd (its own compound-file
// and BIFF8 readers) through tests/xlsheet/data/xls_dump.py, and LibreOffice converting a
// workbook to CSV.
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The python interpreter that has xlrd ("" when none; the caller fails the test).
QString pythonWithXlrd();
// xls_dump.py workbook FILE: sheets, cells, merges, widths, heights, fonts, formats.
QJsonObject dumpWorkbook(const QString& file);
// xls_dump.py stream FILE NAME: {found, size, md5, warnings}.
QJsonObject dumpStream(const QString& file, const QString& name);
// The soffice program ("" when LibreOffice is not installed).
QString libreOffice();
// The workbook converted to CSV by LibreOffice (UTF-8), one line per row.
QStringList libreOfficeCsv(const QString& xlsFile);

// The workbook printed to PDF by LibreOffice (its own profile per call), read back with
// poppler's pdfinfo and pdftotext. pages is 0 when the conversion failed.
struct PrintedWorkbook {
    int pages = 0;
    double pageWidth = 0;  // points, of the first page
    double pageHeight = 0;
    QString text;  // pdftotext -layout
    QString error;
};
PrintedWorkbook libreOfficePdf(const QString& xlsFile);

// A cell of a dumped sheet: {ctype, value, xf}; an empty object when outside the sheet.
QJsonObject dumpedCell(const QJsonObject& sheet, int row, int col);
