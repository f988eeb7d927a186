// The application server's entry point.
#include "app/ui/server_runtime.h"
#include "app/texts.h"
#include "core/process/globals.h"
#include "core/process/settings.h"
#include "passport/report/pictures.h"
#include "remote/client_service.h"
#include "remote/describe.h"
#include "remote/object_dispatch.h"
#include "remote/operation_registry.h"
#include "platform/paths.h"

#include <QDir>
#include <QJsonDocument>

#include <cstdio>

// Runs in a fixed order: arguments, server folder, process settings, application object, runtime,
// client connections, event loop. Exit code 2 means bad arguments and 1 a failed start; otherwise
// the event loop's code is returned.
int main(int argc, char** argv)
{
    QStringList arguments;
    // The arguments are decoded by hand, because no application object exists yet to supply them.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<ServerOptions> options = ParseServerArguments(arguments, error);
    if (!options) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(ServerUsage()));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(ServerUsage()), stdout);
        return 0;
    }
    // Answers and leaves before the folder, settings or window are touched, so it needs none of
    // them.
    if (options->describe) {
        const QByteArray text = QJsonDocument(DescribeServer()).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    // Must come before the settings are read, since this folder is where kem3.ini is expected.
    if (!options->home.isEmpty()) {
        if (!QDir().mkpath(options->home)) {
            std::fprintf(stderr, "%s\n", qPrintable(textOf(AppText::HomeNotCreated).arg(options->home)));
            return 1;
        }
        setExeDir(options->home);
    }

    // Process-wide state before any window exists: the locale, the limits of
    // kem3.ini; csOnline and the number format of SQL texts are ready statically.
    InitProcessGlobals();
    {
        // The stored pictures' limits (kem3.ini [Limits]).
        const Kem3Settings settings(SettingsFileName());
        pictures::PictureLimits limits;
        limits.maxStoredBytes = settings.maxPictureSize();
        limits.maxUnpackedBytes = settings.maxPictureUnpacked();
        limits.maxPixels = settings.maxPicturePixels();
        limits.timeoutMs = settings.pictureTimeoutMs();
        pictures::SetDefaultPictureLimits(limits);
    }

    // Qt picks its platform plugin when the application object is constructed, so the choice has
    // to be made before the next line.
    ChooseHeadlessPlatform();
    ServerApplication app(argc, argv);

    int rc = 0;
    {
        // The inner block makes the runtime and the client service end while app still exists.
        // Being declared later, clients is destroyed before runtime.
        ServerRuntime runtime(*options);
        runtime.start();
        // The client connections, after the window: their server objects use its
        // online list and settings; they end before it.
        const WsServerOptions connections = ClientConnectionOptions(Kem3Settings(SettingsFileName()));
        // A returned text is only printed; the start goes on with it.
        const QString descriptors = RaiseDescriptorLimit(connections);
        if (!descriptors.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(descriptors));
        ClientService clients(ServerEnvironmentFor(runtime.model()), connections);
        // A database that can't be prepared is reported but doesn't stop the server, whereas
        // failing to accept clients below ends it with code 1.
        try {
            std::fprintf(stderr, "%s\n", qPrintable(PrepareServerDatabase(clients.environment())));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s%s\n", qPrintable(textOf(AppText::DatabaseNotPrepared)), e.what());
        }
        try {
            clients.start(QHostAddress::Any, quint16(runtime.clientPort()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s%s\n", qPrintable(textOf(AppText::ClientsNotAccepted)), e.what());
            return 1;
        }
        rc = app.exec();
        // Connections are shut down as soon as the event loop ends, while the runtime they depend
        // on is still there.
        clients.shutdown();
    }
    return rc;
}
