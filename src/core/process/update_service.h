#pragma once
// Commands to the update service that runs beside the server: after every save of
// the settings the server window tells it the update address, the period of its
// checks and the addresses of the user directory and of the AGO-1 server. Each
// command is one line, "NAME<TAB>value"; the service answers 200 when it accepts.
#include <QString>
#include <QStringList>

// The rows of the server window the commands are made of (taken as the rows hold
// them, untrimmed).
struct UpdateServiceSettings {
    QString updatesAddress;      // "Адрес для ЗУВО"
    QString serverUpdatePeriod;  // "Период проверки обновлений серверов, мин"
    QString grivonServer;        // "Grivon Server"
    QString ago1Server;          // "Сервер АГО-1"
};

struct UpdateServiceEndpoint {
    QString host;  // the server computer's own IPv4 address
    quint16 port = 19208;
    int connectTimeoutMs = 1000;
    int readTimeoutMs = 5000;
};

// The service on this computer: ownIPv4Address(), port 19208.
UpdateServiceEndpoint DefaultUpdateServiceEndpoint();

// The command lines for the settings, in the order they are sent:
// UPD_SET_FTP (when the address is not blank), UPD_SET_PERIOD (when the period is an
// integer: an optional "-" and digits), UPD_SET_PUNITS with 0 (always), SRV_SET_GRIVON
// and SRV_SET_AGO1 (when not blank, every blank removed).
QStringList UpdateServiceCommands(const UpdateServiceSettings& settings);

// Connects and sends the commands, stopping at the first failure (no connection, no
// reply, a reply other than 200). Failures are silent: the service is optional.
// Returns how many commands were accepted.
int SendUpdateServiceSettings(const UpdateServiceSettings& settings, const UpdateServiceEndpoint& endpoint);
