#pragma once
// The database login of a server object: which provider the settings name, the
// connection string the system builds from its pattern (kept for the clients that
// open their own connection with the server's login, RequestUserInfo), and the
// parameters our database layer opens the connection with.
#include "core/users/user_directory.h"
#include "platform/db/connection.h"

#include <QString>

class Kem3Settings;
class RegistryFile;

// The provider part of the settings as a login uses it.
struct DatabaseProvider {
    QString providerName;  // "IBMDADB2.1" or "SQLOLEDB.1"
    bool msSql = false;
    bool osAuthentication = false;  // SQL Server with the operating system's authentication
    QString datasource;             // SQL Server: Connection/Datasource
};

DatabaseProvider DatabaseProviderFromSettings(const Kem3Settings& settings);

// The connection string of the provider's pattern, filled with the login.
// Operating-system authentication on SQL Server leaves login and password out.
QString ConnectionStringFor(const DatabaseProvider& provider, const DatabaseLogin& login);

// The local mode's database login: alias, login and password of kem3.ini, replaced by
// the registry subkey named exactly like the user when it exists; empty login and
// password with SQL Server's operating-system authentication.
DatabaseLogin LocalDatabaseLogin(const Kem3Settings& settings, const RegistryFile& registry,
                                 const DatabaseProvider& provider, const QString& userName);

// The parameters of our database layer for a database login:
// - SQLite (the embedded default): the files of the one embedded database of the
//   server in DATA/ of its home folder; the alias names no file.
// - PostgreSQL: Database/PgConnection, completed with dbname (the alias), user and
//   password of the login where the setting does not give them.
ConnectionParams DatabaseParamsFor(const Kem3Settings& settings, const QString& homeDir, const DatabaseLogin& login);

// The embedded database's folder under the home folder ("<home>DATA/").
QString EmbeddedDatabaseDir(const QString& homeDir);

// The address of a remote-data server (the user directory of GrivonServer/IP, a
// peer's row): a host (port 211, the port of remote-data servers), "host:port", or a
// full ws:// address.
QUrl DirectoryUrl(const QString& address);
