/*
 * Hands a written workbook to outside programs and brings back what they read. xls_dump.py runs
 * under a Python interpreter that can import xlrd and answers in JSON, in which dumpedCell then
 * looks up single cells. LibreOffice converts the workbook inside a temporary folder, to CSV lines
 * or to a PDF that pdfinfo and pdftotext read. Failures are returned, not thrown: an object with
 * "error", an empty result, or the error field of PrintedWorkbook, so callers have to look at
 * them.
 */
#include "test_workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// ZUVO_SOURCE_DIR must name the source root; when it is unset the path starts at "/tests" and the
// script is not found.
QString scriptPath()
{
    return qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/tests/xlsheet/data/xls_dump.py");
}

QJsonObject runDump(const QStringList& args)
{
    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        return {{"error", "python3 with xlrd not found"}};
    QProcess p;
    p.start(python, QStringList{scriptPath()} + args);
    // waitForFinished is also false when the interpreter could not be started, so that case ends
    // here too, not only the two-minute limit.
    if (!p.waitForFinished(120000))
        return {{"error", "xls_dump.py did not finish"}};
    const QByteArray out = p.readAllStandardOutput();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &err);
    // The exit code is not looked at: a script that dies prints no JSON object, and the start of
    // its error output is carried in the message.
    if (!doc.isObject())
        return {{"error", QString::fromUtf8("bad output: " + out.left(300) + p.readAllStandardError().left(300))}};
    return doc.object();
}

}  // namespace

QString pythonWithXlrd()
{
    // The static is filled on the first call and kept for the process, an empty result included,
    // so the interpreters are tried once and not for each dump.
    static const QString found = [] {
        // The distribution's interpreter first: that is where python3-xlrd installs.
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QJsonObject dumpWorkbook(const QString& file)
{
    return runDump({QStringLiteral("workbook"), file});
}

QJsonObject dumpStream(const QString& file, const QString& name)
{
    return runDump({QStringLiteral("stream"), file, name});
}

QString libreOffice()
{
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QStringList libreOfficeCsv(const QString& xlsFile)
{
    const QString office = libreOffice();
    if (office.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    QProcess p;
    // Filter options: comma, double quote, UTF-8 (76), first line 1.
    p.start(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                     QStringLiteral("--outdir"), dir.path(), xlsFile});
    if (!p.waitForFinished(180000))
        return {};
    // LibreOffice names its output after the input: s1.xls becomes s1.csv, and a.b.xls becomes
    // a.b.csv, hence completeBaseName.
    QFile csv(dir.filePath(QFileInfo(xlsFile).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(csv.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty string after the split: "a\nb\n" gives "a", "b", "". Just
    // that one is dropped, so empty rows before it still count.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

// Gives the program's standard output. On failure it returns an empty string and overwrites error;
// on success error keeps what it held.
QString runTool(const QString& program, const QStringList& args, QString& error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError().left(500));
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

PrintedWorkbook libreOfficePdf(const QString& xlsFile)
{
    PrintedWorkbook r;
    const QString office = libreOffice();
    if (office.isEmpty()) {
        r.error = QStringLiteral("LibreOffice (soffice) not found");
        return r;
    }
    QTemporaryDir dir;
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    runTool(office,
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), xlsFile},
            r.error);
    const QString pdf = dir.filePath(QFileInfo(xlsFile).completeBaseName() + QStringLiteral(".pdf"));
    // Whether the PDF exists decides, not the result of runTool above, whose message stays in
    // r.error.
    if (!QFileInfo::exists(pdf)) {
        r.error += QStringLiteral(" no PDF written");
        return r;
    }
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf}, r.error);
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            r.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QLatin1String("Page size:"))) {
            // "Page size:      841.89 x 595.28 pts (A4)"
            const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
            // The example splits into "841.89", "x", "595.28", "pts", "(A4)", so the height is
            // part 2.
            if (parts.size() >= 3) {
                r.pageWidth = parts[0].toDouble();
                r.pageHeight = parts[2].toDouble();
            }
        }
    }
    r.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, r.error);
    return r;
}

QJsonObject dumpedCell(const QJsonObject& sheet, int row, int col)
{
    for (const QJsonValue& v : sheet.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        if (c.at(0).toInt() == row && c.at(1).toInt() == col)
            return {{"ctype", c.at(2)}, {"value", c.at(3)}, {"xf", c.at(4)}};
    }
    return {};
}
