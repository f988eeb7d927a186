// zuvo-doc-workbooks RESULT_FILE OUT_DIR: the workbooks of a document job's result (the
// compressed record set a client reads from ThreadResult), made by the server's own
// conversion, written as OUT_DIR/<n>.xls; prints one line per workbook: its file and
// its caption. For the end-to-end tests of document kinds that have no document object.
#include "documents/common/doc_convert.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zuvo-doc-workbooks RESULT_FILE OUT_DIR\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const TDocConversion done = ConvertDocument(Variant::fromBytes(in.readAll()), dfExcelWorkbook);
    if (done.result != crOk) {
        std::fprintf(stderr, "conversion failed (%d): %s\n", int(done.result), done.error.toUtf8().constData());
        return 1;
    }
    for (size_t i = 0; i < done.elements.size(); ++i) {
        const QString path = QStringLiteral("%1/%2.xls").arg(QString::fromLocal8Bit(argv[2])).arg(i);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(done.elements[i].data) != done.elements[i].data.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
            return 1;
        }
        std::printf("%s\t%s\n", path.toUtf8().constData(), done.elements[i].caption.toUtf8().constData());
    }
    return 0;
}
