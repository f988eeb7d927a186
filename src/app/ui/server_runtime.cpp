#include "app/ui/server_runtime.h"

#include "app/ui/server_window.h"
#include "app/ui/sheet_services.h"
#include "app/texts.h"
#include "app/ui/unix_signals.h"
#include "core/process/debug_log.h"
#include "core/process/globals.h"
#include "remote/database_login.h"
#include "core/process/error_report.h"
#include "core/process/server_window_model.h"
#include "core/process/small_data_module.h"
#include "platform/db/connection.h"
#include "platform/net/ftp_server.h"
#include "platform/net/rpc_client.h"
#include "platform/paths.h"

#include <QLoggingCategory>
#include <QUrl>

#include <csignal>

Q_LOGGING_CATEGORY(lcServer, "zuvo.server")

namespace {

void checkPeer(const QString& address)
{
    if (address.trimmed().isEmpty())
        throw Exception(textOf(AppText::NoAddress));
    RpcClient client;
    client.connectTo(DirectoryUrl(address), 10000);  // a peer's row holds its address like GrivonServer/IP
    client.close();
}

// The database the server objects connect to on this server: the engine of
// Database/Engine, the embedded files in DATA/ or the PostgreSQL connection string.
void checkDatabase(const ServerSettingsModel& settings)
{
    const Kem3Settings file(settings.fileName());
    ConnectionParams params;
    params.engine = file.databaseEngine() == DatabaseEngine::PostgreSQL ? DbEngine::PostgreSQL : DbEngine::SQLite;
    params.dataDir = GetDataDir();
    params.conninfo = file.pgConnection();
    Connection connection;
    connection.open(params);
    connection.close();
}

}  // namespace

std::optional<ServerOptions> ParseServerArguments(const QStringList& arguments, QString& error)
{
    ServerOptions o;
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        const int eq = arg.indexOf(QLatin1Char('='));
        const bool inlineValue = arg.startsWith(QLatin1String("--")) && eq > 0;
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= arguments.size()) {
                error = textOf(AppText::OptionNeedsValue).arg(arg);
                return false;
            }
            value = arguments[++i];
            return true;
        };
        if (arg == QLatin1String("--home")) {
            if (!takeValue())
                return std::nullopt;
            if (value.isEmpty()) {
                error = textOf(AppText::NoServerFolder);
                return std::nullopt;
            }
            o.home = value;
        } else if (arg == QLatin1String("--port") || arg == QLatin1String("--exports-port")) {
            if (!takeValue())
                return std::nullopt;
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                error = textOf(AppText::BadPort).arg(value);
                return std::nullopt;
            }
            (arg == QLatin1String("--port") ? o.port : o.exportsPort) = port;
        } else if (arg == QLatin1String("--show")) {
            o.showWindow = true;
        } else if (arg == QLatin1String("--describe")) {
            o.describe = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
        } else {
            error = textOf(AppText::UnknownOption).arg(arguments[i]);
            return std::nullopt;
        }
    }
    return o;
}

QString ServerUsage()
{
    return textOf(AppText::ServerUsage);
}

void ChooseHeadlessPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

ServerApplication::ServerApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);  // the window hides to the tray
    setApplicationName(QStringLiteral("zuvo-server"));
}

bool ServerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageServiceEndpoint endpoint;
        endpoint.host = MessageServiceHost(SettingsFileName());
        ApplicationEventsException(ServerIdentity::local(), e, endpoint);
        qCWarning(lcServer).noquote() << "exception in the event loop:" << ExceptionMessage(e);
    } catch (...) {
        qCWarning(lcServer) << "unknown exception in the event loop";
    }
    return false;
}

ServerRuntime::ServerRuntime(ServerOptions options) : options_(std::move(options))
{
}

ServerRuntime::~ServerRuntime()
{
    // The card data module goes with the end of the loop; then the window.
    smallDataModule_.reset();
    window_.reset();
    model_.reset();
}

ConnectionChecks ServerRuntime::defaultChecks()
{
    ConnectionChecks checks;
    checks.database = checkDatabase;
    checks.ago1 = checkPeer;
    checks.grivon = checkPeer;
    return checks;
}

int ServerRuntime::clientPort() const
{
    if (options_.port > 0)
        return options_.port;
    return Kem3Settings().portText().trimmed().toInt();
}

void ServerRuntime::start()
{
    // Signals in place of window messages: whoever on the computer asks for the user
    // list sends SIGUSR1; SIGTERM and SIGINT stop the server as closing the window does.
    // They are caught from the first moment; the event loop answers them once it runs.
    signals_ = std::make_unique<UnixSignalWatcher>();
    signals_->watch(SIGUSR1, [this] {
        try {
            if (model_)
                model_->answerUserListRequest();
        } catch (const std::exception& e) {
            qCWarning(lcServer).noquote() << ExceptionMessage(e);
        }
    });
    auto stop = [this] {
        if (window_)
            window_->close();
        else
            QCoreApplication::quit();
    };
    signals_->watch(SIGTERM, stop);
    signals_->watch(SIGINT, stop);
    ::signal(SIGPIPE, SIG_IGN);

    // The spreadsheet engine's chart packets and notices, before any sheet is read.
    RegisterSheetServices();

    // The server window: its model first (settings, flags, FTP server), then the
    // widgets and the tray icon. It shows nothing at start.
    ServerWindowModel::Options windowOptions = ServerWindowModel::defaultOptions();
    windowOptions.exportsFtpPort = options_.exportsPort;
    model_ = std::make_unique<ServerWindowModel>(windowOptions);
    model_->create();
    window_ = std::make_unique<ServerWindow>(*model_, defaultChecks());
    QObject::connect(window_.get(), &ServerWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    // The shared card data module, owned until the loop ends.
    smallDataModule_ = std::make_unique<TSmallDataModule>();

    if (options_.showWindow)
        window_->showFromTray();

    const FtpServer* ftp = model_->exportsServer();
    qCInfo(lcServer).noquote() << QStringLiteral("home %1; exports FTP %2; clients port %3")
                                      .arg(GetExeDir(), ftp ? QString::number(ftp->port()) : QStringLiteral("off"))
                                      .arg(clientPort());
}
