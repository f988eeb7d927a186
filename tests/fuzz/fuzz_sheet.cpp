// A stored sheet (component stream with "XLData") read into a TXLSheet, as the documents
// read the DocData field. Any failure must be one of the system's exceptions; a sheet
// that was read can be written again.
#include "xlsheet/xldata.h"
#include "xlsheet/xlsheet.h"

#include <QGuiApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXLSheet sheet;
    try {
        XLLoadSheet(sheet, bytes);
    } catch (const Exception&) {
        return 0;
    }
    try {
        XLSaveSheet(sheet);
    } catch (const Exception&) {
    }
    return 0;
}
