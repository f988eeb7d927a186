#pragma once
// The client connections of a running server: the WebSocket server on the
// application-server port (Connection/Port, or the command line's), whose every
// connection gets its own TZuvoServerApplication in its own thread, and the
// environment those server objects share.
#include "remote/server_environment.h"
#include "platform/net/ws_server.h"

#include <QHostAddress>

#include <memory>

class Connection;
class Kem3Settings;
class ServerWindowModel;

class ClientService {
public:
    explicit ClientService(ServerEnvironment env, WsServerOptions options = {});
    // Closes every connection and waits for their server objects to be destroyed.
    ~ClientService();
    ClientService(const ClientService&) = delete;
    ClientService& operator=(const ClientService&) = delete;

    ServerEnvironment& environment() { return env_; }

    // Starts listening; raises ENetError when the port cannot be used.
    void start(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // Connections whose server object is alive.
    int sessionCount() const;
    // Stops listening and ends every connection; true when all ended within waitMs.
    bool shutdown(int waitMs = 30000);

private:
    ServerEnvironment env_;
    std::unique_ptr<WsRpcServer> server_;
};

// The limits of client connections from kem3.ini [Limits]: the largest message, the
// number of sessions at once, the time to log in and the connections waiting for it,
// the keep-alive and the descriptors kept free.
WsServerOptions ClientConnectionOptions(const Kem3Settings& settings);

// Raises the process's soft limit of file descriptors to its hard limit (at start);
// returns a warning when MaxSessions is more than the descriptors left allow, else an
// empty text.
QString RaiseDescriptorLimit(const WsServerOptions& options);

// The environment of the running server: its home folder, settings and registry
// files, the modes the window read at its creation, its online list, the systemd
// monitor service and the user directory over our JSON-RPC.
ServerEnvironment ServerEnvironmentFor(ServerWindowModel& window);

// The start of a server, on either engine (Database/Engine): the schema is installed
// (an empty database gets every table, an older one the tables it lacks) and, in local
// mode, a database without a register is filled with the demo data, whose
// administrator ("admin") gets the local mode's password of kem3.ini
// (Connection/Password). The database is the one the server objects log in to
// (DATA/ of the home folder, or Database/PgConnection completed with the local
// mode's database name and login). Returns a text for the log; raises when the
// database cannot be opened or filled.
// On PostgreSQL the text begins with a warning when the server's login is too
// powerful (PowerfulPgLogin). Sessions a killed run of the server left open
// (env.openSessions) are closed here, before any client.
QString PrepareServerDatabase(const ServerEnvironment& env);

// The PostgreSQL role of the connection when it is a superuser, may create roles or
// reaches the database server's files or programs (pg_read_server_files,
// pg_write_server_files, pg_execute_server_program); empty otherwise.
QString PowerfulPgLogin(Connection& c);
// The database login meant for clients ([Database] ClientLogin, RequestUserInfo) may
// read the register and nothing more: the server, owner of its schemas, lets that role
// use them and read their tables, all but the users' table (its password hashes). Run
// at every start on PostgreSQL; answers a warning line when the setting names no role.
QString GrantClientReads(Connection& c, const QString& role);
