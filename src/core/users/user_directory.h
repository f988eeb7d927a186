#pragma once
// The user directory (Grivon Server): authenticates users and hands out their
// database login. It is an outside JSON-RPC server over WebSocket; the server object
// opens one directory session per login and closes it at the end of the login.
#include "platform/variant.h"

#include <QString>
#include <QUrl>
#include <memory>

class RpcClient;

struct DirectoryCredentials {
    QString userName;
    QString password;
    QString ip;  // the client's IP, a blank and its host
    QString progName;
    Currency progVersion;
    int progId = 13;
};

struct DatabaseLogin {
    QString alias;
    QString login;
    QString password;
};

class IUserDirectory {
public:
    virtual ~IUserDirectory() = default;
    virtual QString address() const = 0;
    // Opens the directory session; raises ENetError when the directory cannot be reached.
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // Authenticates; raises with the directory's own message ("Пароль неверный",
    // "Пользователь не найден", ...).
    virtual void connect(const DirectoryCredentials& c) = 0;
    virtual DatabaseLogin databaseLogin() = 0;
    virtual Variant userInfo() = 0;
    // Ends the directory session ("DisConnect") and closes the connection.
    virtual void disconnect() = 0;
};

// The directory spoken to over our JSON-RPC (calls named as the directory's
// automation interface; properties as "Name" / "set_Name").
class GrivonDirectory : public IUserDirectory {
public:
    explicit GrivonDirectory(QUrl url, int timeoutMs = 30000);
    ~GrivonDirectory() override;
    QString address() const override { return url_.toString(); }
    void open() override;
    bool isOpen() const override;
    void connect(const DirectoryCredentials& c) override;
    DatabaseLogin databaseLogin() override;
    Variant userInfo() override;
    void disconnect() override;

private:
    QUrl url_;
    int timeoutMs_;
    std::unique_ptr<RpcClient> client_;
};
