#include "support/fake_directory.h"

#include "platform/variant_json.h"

#include <QCoreApplication>
#include <mutex>

namespace {

class DirectorySession : public RpcSession {
public:
    explicit DirectorySession(FakeDirectory& d) : d_(d) { ++d_.sessions; }
    ~DirectorySession() override { --d_.sessions; }

    QJsonValue call(const RpcRequest& r) override
    {
        const QString m = r.method;
        auto arg = [&] { return variantFromJson(r.params.at(0)); };
        if (m.startsWith(QLatin1String("set_"))) {
            props_[m.mid(4)] = arg();
            return QJsonValue::Null;
        }
        if (m == QLatin1String("Connect")) {
            const QString name = props_[QStringLiteral("UserName")].toString();
            auto it = d_.users.find(name);
            if (it == d_.users.end())
                throw ERpcError(RpcCode::OperationFailed, QStringLiteral("Пользователь не найден: ") + name);
            if (it->second.password != props_[QStringLiteral("Password")].toString())
                throw ERpcError(RpcCode::OperationFailed, QStringLiteral("Пароль неверный"));
            user_ = &it->second;
            d_.lastIp = props_[QStringLiteral("IP")].toString();
            d_.lastProgName = props_[QStringLiteral("ProgName")].toString();
            d_.lastProgId = props_[QStringLiteral("ProgID")].toInt();
            return QJsonValue::Null;
        }
        if (m == QLatin1String("DisConnect")) {
            ++d_.disconnects;
            user_ = nullptr;
            return QJsonValue::Null;
        }
        if (!user_)
            throw ERpcError(RpcCode::OperationFailed, QStringLiteral("Пользователь не аутентифицирован"));
        if (m == QLatin1String("AliasName"))
            return variantToJson(user_->alias);
        if (m == QLatin1String("UserName"))
            return variantToJson(user_->dbLogin);
        if (m == QLatin1String("Password"))
            return variantToJson(user_->dbPassword);
        if (m == QLatin1String("UserInfo")) {
            const FakeDirectoryUser& u = *user_;
            return variantToJson(
                Variant::arrayOf({u.railway, u.level, u.rights, QString(), u.userNumber, u.lastName, u.firstName,
                                  u.middleName, QString(), QString(), 0, u.extraId, 0, QString::number(u.roleCode)}));
        }
        throw ERpcError(RpcCode::MethodNotFound, QStringLiteral("Неизвестная операция: ") + m);
    }

private:
    FakeDirectory& d_;
    std::map<QString, Variant> props_;
    const FakeDirectoryUser* user_ = nullptr;
};

void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    });
}

}  // namespace

FakeDirectory::FakeDirectory()
{
    ensureApp();
    thread_.start();
    QObject ctx;
    ctx.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &ctx,
        [this] {
            server_ = new WsRpcServer([this](const RpcPeer&) { return std::make_unique<DirectorySession>(*this); });
            server_->start(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FakeDirectory::~FakeDirectory()
{
    QMetaObject::invokeMethod(
        server_,
        [this] {
            server_->shutdown(10000);
            delete server_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QUrl FakeDirectory::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_));
}
