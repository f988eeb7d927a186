// zuvo-client: a small command-line client of the application server. It connects
// over WebSocket, optionally logs in with ConnectAs, calls operations with JSON
// arguments and prints each result as JSON. See docs/protocol.md.
#include "app/client_workbooks.h"
#include "app/texts.h"
#include "platform/net/rpc_client.h"
#include "platform/variant_json.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Turns a command-line word into a JSON value. The brackets let a bare scalar parse as a document:
// 5 becomes [5] and yields the number 5. Text that doesn't parse stays a string, and so does
// "1,2", which would give two elements, or an empty argument, which gives none.
QJsonValue parseArg(const QString& text)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &e);
    if (e.error == QJsonParseError::NoError && d.array().size() == 1)
        return d.array().at(0);
    return text;
}

// Arrays and objects are printed indented. A scalar can't be a document by itself, so it is
// wrapped in an array and the brackets are cut off again: true becomes [true] and then true.
void print(const QJsonValue& v)
{
    QByteArray out;
    if (v.isArray())
        out = QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
    else if (v.isObject())
        out = QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
    else
        out = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    // Flushed after each result, so a reader on a pipe sees it before the next call is answered.
    std::fflush(stdout);
}

// Returns the code it was given, so a caller can report and leave main in one statement. The codes
// in use are 64 for wrong usage, 2 for a refused login and 1 for other failures.
int fail(const QString& text, int code)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QUrl url(QStringLiteral("ws://127.0.0.1:211/"));
    QString user;
    bool passwordStdin = false;
    bool notATask = false;
    QString workbooks;  // --workbooks: the folder the document's workbooks go to
    QString recordSet;  // --record-set: a saved record set to write them from
    int timeoutMs = 120000;
    // Options are taken only from the front. The first word without "--" ends them, and whatever
    // follows belongs to the operations, even if it starts with "--".
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        // Takes the word after the option. When there is none it throws, and the catch below turns
        // that into a message naming the option and exit code 64.
        auto value = [&]() -> QString {
            if (args.isEmpty())
                throw std::runtime_error("missing value");
            return args.takeFirst();
        };
        try {
            if (opt == QLatin1String("--url"))
                url = QUrl(value());
            else if (opt == QLatin1String("--user"))
                user = value();
            else if (opt == QLatin1String("--password-stdin"))
                passwordStdin = true;
            else if (opt == QLatin1String("--not-a-task"))
                notATask = true;
            else if (opt == QLatin1String("--workbooks"))
                workbooks = value();
            else if (opt == QLatin1String("--record-set"))
                recordSet = value();
            else if (opt == QLatin1String("--timeout"))
                timeoutMs = value().toInt() * 1000;
            else if (opt == QLatin1String("--help"))
                return std::fputs(textOf(AppText::ClientUsage).toUtf8().constData(), stdout), 0;
            else
                return fail(textOf(AppText::ClientUnknownOption).arg(opt) + textOf(AppText::ClientUsage), 64);
        } catch (const std::exception&) {
            return fail(textOf(AppText::ClientOptionNeedsValue).arg(opt), 64);
        }
    }
    // A user name alone is enough to go on: the client then logs in, prints the login result and
    // makes no further calls.
    if (args.isEmpty() && user.isEmpty() && recordSet.isEmpty())
        return fail(textOf(AppText::ClientUsage), 64);
    // This branch returns before an RpcClient exists, so the address and login options have no
    // effect on it. It still needs --workbooks to know where to write.
    if (!recordSet.isEmpty()) {
        // A record set the client saved: converted here, no server asked.
        if (workbooks.isEmpty())
            return fail(textOf(AppText::ClientUsage), 64);
        QFile file(recordSet);
        if (!file.open(QIODevice::ReadOnly))
            return fail(textOf(AppText::ClientRecordSetNotRead).arg(recordSet), 1);
        try {
            for (const QString& path : WriteDocumentWorkbooks(file.readAll(), workbooks))
                std::printf("%s\n", path.toUtf8().constData());
        } catch (const Exception& e) {
            return fail(e.message(), 1);
        }
        return 0;
    }

    // The calls, split at ";".
    QList<QStringList> calls;
    // Groups the words into calls: "Version ; UserID" gives two lists of one word each. Empty
    // groups are dropped, so a doubled or trailing ";" makes no call and call.first() below has a
    // word to return.
    QStringList current;
    for (const QString& a : args) {
        if (a == QLatin1String(";")) {
            if (!current.isEmpty())
                calls.append(current);
            current.clear();
        } else {
            current.append(a);
        }
    }
    // The last call has no ";" after it and is added here.
    if (!current.isEmpty())
        calls.append(current);

    RpcClient client;
    try {
        client.connectTo(url, 10000);
        // Sent ahead of ConnectAs, because it has to reach the session before the login does.
        if (notATask)
            client.call(QStringLiteral("IAmNotATask"), {}, timeoutMs);
        if (!user.isEmpty()) {
            // The environment supplies the password unless --password-stdin is given; then the
            // first line of standard input replaces it.
            QString password = qEnvironmentVariable("ZUVO_PASSWORD");
            if (passwordStdin) {
                std::string line;
                std::getline(std::cin, line);
                password = QString::fromStdString(line);
            }
            const QJsonValue r =
                client.call(QStringLiteral("ConnectAs"),
                            {user, password, QStringLiteral("127.0.0.1"), QHostInfo::localHostName()}, timeoutMs);
            if (workbooks.isEmpty())  // with --workbooks the output is the files written
                print(r);
            // The login result: an array 1..5 whose first element is the status.
            int status = -1;
            // The status stays -1 when the reply can't be converted or isn't a filled array, so an
            // unexpected reply counts as a failed login. The first element is found through
            // lowBound, not a fixed index.
            try {
                const Variant v = variantFromJson(r);
                if (v.isArray() && v.elementCount() > 0)
                    status = v.at(v.lowBound()).toInt();
            } catch (const Exception&) {
            }
            // Status 2 is the only one that lets the run continue.
            if (status != 2)
                return fail(textOf(AppText::ClientLoginFailed).arg(status), 2);
        }
        // Here the words are a document name and structure ids, passed on whole. The login above
        // has to come first, as the job runs on the same connection.
        if (!workbooks.isEmpty()) {
            for (const QString& path :
                 WriteDocumentWorkbooks(RequestDocumentRecordSet(client, args, timeoutMs), workbooks))
                std::printf("%s\n", path.toUtf8().constData());
            // The same words were also grouped as calls above; without this the document name
            // would be sent as an operation.
            calls.clear();
        }
        // The first word is the operation and the rest are its parameters. Calls run one after
        // another, and an exception from one skips those still waiting.
        for (const QStringList& call : calls) {
            QJsonArray params;
            for (int i = 1; i < call.size(); ++i)
                params.append(parseArg(call.at(i)));
            print(client.call(call.first(), params, timeoutMs));
        }
    } catch (const ERpcError& e) {
        return fail(textOf(AppText::ClientCallFailed).arg(e.code()).arg(e.message()), 1);
    } catch (const Exception& e) {
        return fail(e.message(), 1);
    }
    client.close();
    return 0;
}
