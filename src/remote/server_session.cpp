/*
 * Ties one RPC connection to one server object: the factory makes a session per peer, calls go to
 * the dispatcher, and the two idle hooks release database resources in stages.
 */
#include "remote/server_session.h"

#include "remote/object_dispatch.h"
#include "remote/server_application.h"

ServerSession::ServerSession(ServerEnvironment& env, const RpcPeer& peer)
    : app_(std::make_unique<TZuvoServerApplication>(env, peer.address))
{
}

ServerSession::~ServerSession() = default;

RpcSessionFactory ServerSession::factory(ServerEnvironment& env)
{
    // The environment is captured by reference and must outlive the factory.
    return [&env](const RpcPeer& peer) -> std::unique_ptr<RpcSession> {
        return std::make_unique<ServerSession>(env, peer);
    };
}

QJsonValue ServerSession::call(const RpcRequest& request)
{
    return dispatchSessionCall(*app_, request.method, request.params);
}

void ServerSession::idle()
{
    app_->releaseIdleMemory();
}

void ServerSession::longIdle()
{
    app_->releaseIdleFiles();
}

bool ServerSession::loggedIn() const
{
    return app_->isAdmitted();
}
