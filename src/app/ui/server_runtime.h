#pragma once
// The running server process: the start-up in its fixed order on the Qt application
// whose main thread runs the event loop, the window and the tray icon, the Unix
// signals (SIGUSR1: the user-list file; SIGTERM, SIGINT: a clean stop, as closing
// the window) and the shared objects that live until the loop ends.
#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ServerWindow;
class ServerWindowModel;
class TSmallDataModule;
class UnixSignalWatcher;
struct ConnectionChecks;

struct ServerOptions {
    QString home;             // --home DIR: the server's home folder (default: the executable's)
    int port = -1;            // --port N: port of the client connections (-1: Connection/Port)
    int exportsPort = -1;     // --exports-port N: port of the exports FTP server (-1: Connection/ExportsFtpPort)
    bool showWindow = false;  // --show: show the window at start (no tray needed)
    bool help = false;        // --help
    bool describe = false;    // --describe: print the OpenRPC description of the operations
};

// Parses the command line (argv[0] first). On a mistake returns nothing and sets
// error to a text for the user.
std::optional<ServerOptions> ParseServerArguments(const QStringList& arguments, QString& error);
// The usage text.
QString ServerUsage();

// Without a display (DISPLAY and WAYLAND_DISPLAY unset) and no platform chosen, the
// server runs on the offscreen platform. Call before the application object exists.
void ChooseHeadlessPlatform();

// The application object: exceptions that reach the event loop are reported to the
// message service instead of ending the process.
class ServerApplication : public QApplication {
public:
    ServerApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class ServerRuntime {
public:
    explicit ServerRuntime(ServerOptions options);
    ~ServerRuntime();

    // Start-up after the application object exists: the window (and its model), the
    // shared card data module, the signal handlers.
    void start();
    // The port the client connections are to use.
    int clientPort() const;

    ServerWindowModel& model() { return *model_; }
    ServerWindow* window() { return window_.get(); }

    // The window's connection tests as the server runs them.
    static ConnectionChecks defaultChecks();

private:
    ServerOptions options_;
    std::unique_ptr<ServerWindowModel> model_;
    std::unique_ptr<ServerWindow> window_;
    std::unique_ptr<TSmallDataModule> smallDataModule_;
    std::unique_ptr<UnixSignalWatcher> signals_;
};
