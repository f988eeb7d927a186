/*
 * Fetches a document's record set from the server and turns record sets into .xls files. The
 * request half looks up a version key for each structure id, starts the job, polls until no job
 * runs and decodes the result. The writing half needs no connection: it takes only the bytes, so
 * it serves a fresh answer and a saved file alike. The two share no state, and both report failure
 * by raising Exception with a text meant for the user.
 */
#include "app/client_workbooks.h"

#include "app/texts.h"
#include "documents/common/doc_convert.h"
#include "platform/exception.h"
#include "platform/net/rpc_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

#include <cstdio>

namespace {

// What ThreadProgress answers when no job runs: the result is in place.
constexpr int kNoJob = -9999;

// A sheet's name as a file name: no folder separators, no control characters.
QString fileNameOf(const QString& caption)
{
    // "A/B" becomes "A_B". An empty caption becomes "_", and a leading dot gets "_" in front, so
    // the name is neither hidden nor a folder reference such as "..".
    QString name = caption.trimmed();
    for (QChar& ch : name)
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 32)
            ch = u'_';
    return name.isEmpty() || name.startsWith(u'.') ? QStringLiteral("_") + name : name;
}

}  // namespace

QByteArray RequestDocumentRecordSet(RpcClient& client, const QStringList& arguments, int timeoutMs)
{
    // At least two words are needed: the document name and one structure id.
    if (arguments.size() < 2)
        throw Exception(textOf(AppText::ClientWorkbooksNeedDocument));
    const QString name = arguments.first();

    // The structure ids as the documents take them: rows of (I_ZUVO, H_I_ZUVO), each
    // with the key of its current version.
    QJsonArray rows;
    for (const QString& text : arguments.mid(1)) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        // Accepts 1 to 2147483647, the positive range of a 32-bit integer. The SQL text below is
        // built from the parsed number, not from the typed word.
        if (!ok || id <= 0 || id > 0x7fffffff)
            throw Exception(textOf(AppText::ClientBadStructureId).arg(text));
        const QJsonValue key = client.call(QStringLiteral("GetSQLValue"),
                                           {QStringLiteral("SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %1 AND "
                                                           "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE")
                                                .arg(id)},
                                           timeoutMs);
        // A reply that isn't an object turns into an empty one here, so a null answer ends in the
        // same message as a wrong type.
        if (key.toObject().value(QLatin1String("$type")).toString() != QLatin1String("bytes"))
            throw Exception(textOf(AppText::ClientNoCurrentVersion).arg(id));
        // The key goes back in the tagged form it arrived in. The id fits a double exactly, being
        // below 2^31.
        rows.append(QJsonArray{double(id), key});
    }
    // A two-dimensional array with both bounds starting at 1: three structures give the bounds
    // [[1,3],[1,2]], a row per structure with id and key.
    const QJsonObject structures{{QStringLiteral("$type"), QStringLiteral("array")},
                                 {QStringLiteral("elem"), QStringLiteral("variant")},
                                 {QStringLiteral("bounds"), QJsonArray{QJsonArray{1, rows.size()}, QJsonArray{1, 2}}},
                                 {QStringLiteral("items"), rows}};

    client.call(QStringLiteral("RequestDocument"), {name, structures, 0}, timeoutMs);
    QElapsedTimer waited;
    waited.start();
    // timeoutMs limits each call and also the whole wait. The elapsed time is checked between
    // answers, so the total can run past it by the length of one call.
    while (client.call(QStringLiteral("ThreadProgress"), {}, timeoutMs).toInt() != kNoJob) {
        if (waited.elapsed() > timeoutMs)
            throw Exception(textOf(AppText::ClientDocumentTimedOut).arg(name).arg(timeoutMs / 1000));
        // The pause keeps the polling to at most five questions a second.
        QThread::msleep(200);
    }
    // The record set, or the text of a job that failed or found no data.
    const QJsonValue result = client.call(QStringLiteral("ThreadResult"), {}, timeoutMs);
    if (result.toObject().value(QLatin1String("$type")).toString() != QLatin1String("bytes"))
        throw Exception(textOf(AppText::ClientDocumentNotBuilt).arg(name, result.toString()));
    return QByteArray::fromBase64(result.toObject().value(QLatin1String("base64")).toString().toLatin1());
}

QStringList WriteDocumentWorkbooks(const QByteArray& recordSet, const QString& folder)
{
    const TDocConversion done = ConvertDocument(Variant::fromBytes(recordSet), dfExcelWorkbook);
    if (done.result != crOk || done.elements.empty())
        throw Exception(textOf(AppText::ClientNoSheets).arg(done.error.isEmpty() ? QString() : ": " + done.error));
    // Notices go to stderr, since the caller prints the written paths to stdout.
    if (!done.notices.isEmpty())
        std::fprintf(stderr, "%s\n", done.notices.toUtf8().constData());
    // The result isn't checked here; a folder that couldn't be made shows up when the first file
    // fails to open.
    QDir().mkpath(folder);
    QStringList written;
    for (const TDocDataElementData& element : done.elements) {
        const QString name = fileNameOf(element.caption);
        QString path = QDir(folder).filePath(name + QStringLiteral(".xls"));
        // Only files of this run count as taken: two sheets named "List" give "List.xls" and "List
        // (2).xls", while a file left by an earlier run is replaced.
        for (int n = 2; written.contains(QFileInfo(path).absoluteFilePath()); ++n)
            path = QDir(folder).filePath(QStringLiteral("%1 (%2).xls").arg(name).arg(n));
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an existing workbook as it was. Workbooks finished before the failure remain in
        // the folder.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(element.data) != element.data.size() || !file.commit())
            throw Exception(textOf(AppText::ClientFileNotWritten).arg(path, file.errorString()));
        written << QFileInfo(path).absoluteFilePath();
    }
    return written;
}
