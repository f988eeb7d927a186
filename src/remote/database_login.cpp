#include "remote/database_login.h"

#include "core/process/settings.h"
#include "platform/registry.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kDb2Pattern =
    QStringLiteral("Provider=%1;Password=%2;User ID=%3;Data Source=%4;Persist Security Info=true;");
const QString kMsOsPattern =
    QStringLiteral("Provider=%1;%2%3Integrated Security=SSPI;Persist Security Info=true;Initial Catalog=%4");
const QString kMsDbPattern =
    QStringLiteral("Provider=%1;Password=%2;User ID=%3;Initial Catalog=%4;Persist Security Info=true;");

// A value of a libpq connection string, quoted so that blanks and quotes in it
// cannot add keywords of their own.
QString conninfoValue(const QString& v)
{
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool conninfoHas(const QString& conninfo, const char* keyword)
{
    const QRegularExpression re(QStringLiteral("(^|\\s)%1\\s*=").arg(QLatin1String(keyword)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(conninfo).hasMatch() || conninfo.contains(QStringLiteral("://"));
}

}  // namespace

DatabaseProvider DatabaseProviderFromSettings(const Kem3Settings& settings)
{
    DatabaseProvider p;
    p.msSql = settings.providerIsMicrosoft();
    if (!p.msSql) {
        p.providerName = QStringLiteral("IBMDADB2.1");
        return p;
    }
    p.providerName = QStringLiteral("SQLOLEDB.1");
    p.osAuthentication = settings.authOperatingSystem();
    p.datasource = settings.datasource();
    return p;
}

QString ConnectionStringFor(const DatabaseProvider& provider, const DatabaseLogin& login)
{
    if (!provider.msSql)
        return kDb2Pattern.arg(provider.providerName, login.password, login.login, login.alias);
    const QString s = provider.osAuthentication
                          ? kMsOsPattern.arg(provider.providerName, QString(), QString(), login.alias)
                          : kMsDbPattern.arg(provider.providerName, login.password, login.login, login.alias);
    return s + QStringLiteral(";Data Source=") + provider.datasource;
}

DatabaseLogin LocalDatabaseLogin(const Kem3Settings& settings, const RegistryFile& registry,
                                 const DatabaseProvider& provider, const QString& userName)
{
    DatabaseLogin l;
    l.alias = settings.databaseAlias();
    l.login = settings.databaseLogin();
    l.password = settings.databasePassword();
    if (const auto own = registry.userLogin(userName)) {
        l.alias = own->alias;
        l.login = own->login;
        l.password = own->password;
    }
    if (provider.msSql && provider.osAuthentication) {
        l.login.clear();
        l.password.clear();
    }
    return l;
}

QString EmbeddedDatabaseDir(const QString& homeDir)
{
    QString home = homeDir;
    if (!home.isEmpty() && !home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home + QStringLiteral("DATA/");
}

ConnectionParams DatabaseParamsFor(const Kem3Settings& settings, const QString& homeDir, const DatabaseLogin& login)
{
    ConnectionParams p;
    p.statementTimeoutMs = settings.statementTimeoutSeconds() * 1000;
    p.keptResultBytes = size_t(settings.keptResultBytes());
    p.statementCacheSize = settings.statementCache();
    p.pageCacheKiB = settings.pageCacheKiB();
    p.clientSqlRole = settings.clientSqlRole();
    p.adminSqlRole = settings.adminSqlRole();
    if (settings.databaseEngine() == DatabaseEngine::PostgreSQL) {
        p.engine = DbEngine::PostgreSQL;
        QString c = settings.pgConnection().trimmed();
        auto add = [&c](const char* key, const QString& value) {
            if (value.isEmpty() || conninfoHas(c, key))
                return;
            if (!c.isEmpty())
                c += QLatin1Char(' ');
            c += QLatin1String(key) + QLatin1Char('=') + conninfoValue(value);
        };
        add("dbname", login.alias);
        add("user", login.login);
        add("password", login.password);
        p.conninfo = c;
        return p;
    }
    p.engine = DbEngine::SQLite;
    p.dataDir = EmbeddedDatabaseDir(homeDir);
    return p;
}

QUrl DirectoryUrl(const QString& address)
{
    const QString a = address.trimmed();
    if (a.contains(QStringLiteral("://")))
        return QUrl(a);
    QUrl url(QStringLiteral("ws://") + a + QLatin1Char('/'));
    if (url.port() < 0)
        url.setPort(211);
    return url;
}
