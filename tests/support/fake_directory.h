#pragma once
// A fake user directory (Grivon Server) for tests: a JSON-RPC server over WebSocket
// that knows a few users, refuses wrong passwords and unknown users with the
// directory's texts, and describes each user with a role from 4711 to 4715.
#include "platform/net/ws_server.h"
#include "platform/variant.h"

#include <QThread>
#include <QUrl>
#include <atomic>
#include <map>

struct FakeDirectoryUser {
    QString password;
    int userNumber = 0;
    int roleCode = 4711;
    int railway = 0;
    int level = 0;
    QString extraId;  // element [11]
    QString rights;   // element [2]
    QString alias = QStringLiteral("ZUVO"), dbLogin = QStringLiteral("zuvo_db"),
            dbPassword = QStringLiteral("db-secret");
    QString lastName = QStringLiteral("Петров"), firstName = QStringLiteral("Петр"),
            middleName = QStringLiteral("Петрович");
};

class FakeDirectory {
public:
    std::map<QString, FakeDirectoryUser> users;
    std::atomic<int> sessions{0};     // directory sessions open now
    std::atomic<int> disconnects{0};  // DisConnect calls
    QString lastIp, lastProgName;
    int lastProgId = 0;

    FakeDirectory();
    ~FakeDirectory();
    QUrl url() const;

private:
    QThread thread_;
    WsRpcServer* server_ = nullptr;
    quint16 port_ = 0;
};
