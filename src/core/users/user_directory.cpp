/*
 * Carries out a directory login as JSON-RPC calls on one client, each with the same timeout. open
 * creates the client and must come before the calls that use it; connect then authenticates,
 * databaseLogin and userInfo fetch the results, and disconnect releases the client.
 */
#include "core/users/user_directory.h"

#include "platform/net/rpc_client.h"
#include "platform/variant_json.h"

GrivonDirectory::GrivonDirectory(QUrl url, int timeoutMs) : url_(std::move(url)), timeoutMs_(timeoutMs)
{
}

// Defined here because destroying the unique_ptr needs the full RpcClient type, which the header
// only declares.
GrivonDirectory::~GrivonDirectory() = default;

void GrivonDirectory::open()
{
    client_ = std::make_unique<RpcClient>();
    client_->connectTo(url_, timeoutMs_);
}

bool GrivonDirectory::isOpen() const
{
    return client_ && client_->isConnected();
}

void GrivonDirectory::connect(const DirectoryCredentials& c)
{
    auto set = [&](const char* name, const Variant& v) {
        client_->call(QStringLiteral("set_") + QLatin1String(name), {variantToJson(v)}, timeoutMs_);
    };
    set("UserName", c.userName);
    set("Password", c.password);
    set("IP", c.ip);
    set("ProgName", c.progName);
    set("ProgVersion", c.progVersion);
    set("ProgID", c.progId);
    // Takes no arguments: the directory works from the properties set above, so they must be sent
    // first.
    client_->call(QStringLiteral("Connect"), {}, timeoutMs_);
}

DatabaseLogin GrivonDirectory::databaseLogin()
{
    auto get = [&](const char* name) {
        return VarToStr(variantFromJson(client_->call(QLatin1String(name), {}, timeoutMs_)));
    };
    DatabaseLogin l;
    l.alias = get("AliasName");
    l.login = get("UserName");
    l.password = get("Password");
    return l;
}

Variant GrivonDirectory::userInfo()
{
    return variantFromJson(client_->call(QStringLiteral("UserInfo"), {}, timeoutMs_));
}

void GrivonDirectory::disconnect()
{
    if (!client_)
        return;
    try {
        if (client_->isConnected())
            client_->call(QStringLiteral("DisConnect"), {}, timeoutMs_);
    } catch (...) {
        // The client is released even when the farewell call fails, so isOpen turns false, and the
        // caller still gets the error.
        client_->close();
        client_.reset();
        throw;
    }
    client_->close();
    client_.reset();
}
