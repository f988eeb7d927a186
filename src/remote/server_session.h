#pragma once
// One client connection's dispatcher: owns the connection's TZuvoServerApplication
// and turns each JSON-RPC request into a call of the registered operation, with the
// arguments converted, the session state checked, failures reported, and var/out
// arguments returned. This is the one error boundary of a request.
#include "platform/net/ws_server.h"

#include <memory>

class TZuvoServerApplication;
struct ServerEnvironment;

class ServerSession : public RpcSession {
public:
    ServerSession(ServerEnvironment& env, const RpcPeer& peer);
    ~ServerSession() override;

    QJsonValue call(const RpcRequest& request) override;
    // An admitted login (status 2).
    bool loggedIn() const override;
    void idle() override;
    void longIdle() override;

    TZuvoServerApplication& application() { return *app_; }

    // A factory for WsRpcServer that creates ServerSession objects.
    static RpcSessionFactory factory(ServerEnvironment& env);

private:
    std::unique_ptr<TZuvoServerApplication> app_;
};
