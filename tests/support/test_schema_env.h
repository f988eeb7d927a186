#pragma once
// Databases for the core tests: an embedded SQLite database in a temporary folder,
// and, when ZUVO_TEST_PG names a PostgreSQL server, a database of its own on it
// (created for the test and dropped after), so that tests running in parallel never
// share tables.
//
// A database that starts with the installed schema is a copy of a template: a folder
// of SQLite files in the build folder, a template database on the PostgreSQL server.
// Each is made once per build of the test program (the program's path, size and time
// name it; an older build's template is dropped) by the first of the cases that run
// side by side, the others waiting for it, and each case copies it in milliseconds
// instead of running the schema's scripts again.
#include "core/schema/schema_install.h"
#include "platform/db/connection.h"
#include "support/pg_test_db.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testenv {

using zuvo_test::havePg;

// What a test database holds when the test gets it.
enum class Start {
    Empty,   // nothing: the test installs what it needs
    Schema,  // the installed schema (InstallSchema), copied from the template
};

namespace detail {

inline QString shortHash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

// The names of this program's templates: "<path key>_<build key>".
struct ProgramKeys {
    QString path;   // the program's path
    QString build;  // its path, size and modification time
};
inline ProgramKeys programKeys()
{
    const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return {shortHash(exe.absoluteFilePath()), shortHash(exe.absoluteFilePath() + QString::number(exe.size()) +
                                                         QString::number(exe.lastModified().toMSecsSinceEpoch()))};
}

// The template database with the installed schema on the PostgreSQL server.
inline QString pgSchemaTemplate()
{
    static std::once_flag once;
    static QString name;
    std::call_once(once, [] {
        const ProgramKeys keys = programKeys();
        const QString prefix = QStringLiteral("zuvo_tpl_%1_").arg(keys.path);
        const QString tpl = prefix + keys.build;
        zuvo_test::PgAdminSession admin;
        admin.values(QStringLiteral("SELECT pg_advisory_lock(hashtext($1))"), {prefix});
        if (admin.values(QStringLiteral("SELECT datname FROM pg_database WHERE datname = $1"), {tpl}).isEmpty()) {
            const QStringList older =
                admin.values(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, $2::int) = $1"),
                             {prefix, QString::number(prefix.size())});
            for (const QString& old : older)
                admin.values(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(old));
            const QString building = prefix + QStringLiteral("new");
            admin.values(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            zuvo_test::ensurePgServerRole();
            admin.values(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(building, zuvo_test::pgServerRole()));
            {
                ConnectionParams p;
                p.engine = DbEngine::PostgreSQL;
                p.conninfo = zuvo_test::pgAsServerRole(zuvo_test::pgServer() + QStringLiteral(" dbname=") + building);
                Connection c;
                c.open(p);
                InstallSchema(c);
                c.close();
            }
            admin.values(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, tpl));
        }
        admin.values(QStringLiteral("SELECT pg_advisory_unlock(hashtext($1))"), {prefix});
        name = tpl;
    });
    return name;
}

// The folder of SQLite files with the installed schema, in the build folder
// (ZUVO_BINARY_DIR); empty when the program runs outside the build's tests.
inline QString sqliteSchemaTemplate()
{
    static std::once_flag once;
    static QString folder;
    std::call_once(once, [] {
        const QString root = qEnvironmentVariable("ZUVO_BINARY_DIR");
        if (root.isEmpty())
            return;
        const QString base = root + QStringLiteral("/test-templates");
        QDir().mkpath(base);
        const ProgramKeys keys = programKeys();
        const QString prefix = QStringLiteral("sqlite_%1_").arg(keys.path);
        const QString tpl = base + QLatin1Char('/') + prefix + keys.build;
        const int lock =
            ::open(QFile::encodeName(base + QLatin1Char('/') + prefix + QStringLiteral("lock")).constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock the SQLite template folder in " + base.toStdString());
        if (!QFileInfo::exists(tpl)) {
            for (const QString& old : QDir(base).entryList({prefix + QLatin1Char('*')}, QDir::Dirs))
                QDir(base + QLatin1Char('/') + old).removeRecursively();
            const QString building = base + QLatin1Char('/') + prefix + QStringLiteral("new");
            QDir(building).removeRecursively();
            {
                ConnectionParams p;
                p.dataDir = building;
                Connection c;
                c.open(p);
                InstallSchema(c);
                c.close();
            }
            QDir().rename(building, tpl);
        }
        ::close(lock);
        folder = tpl;
    });
    return folder;
}

}  // namespace detail

// One database on one engine, opened.
class TestDatabase {
public:
    explicit TestDatabase(DbEngine engine, Start start = Start::Empty) : engine_(engine)
    {
        ConnectionParams p;
        p.engine = engine;
        bool install = false;
        if (engine == DbEngine::SQLite) {
            dir_ = std::make_unique<QTemporaryDir>();
            p.dataDir = dir_->path();
            if (start == Start::Schema) {
                const QString tpl = detail::sqliteSchemaTemplate();
                if (tpl.isEmpty())
                    install = true;
                else
                    for (const QString& file : QDir(tpl).entryList(QDir::Files))
                        QFile::copy(tpl + QLatin1Char('/') + file, p.dataDir + QLatin1Char('/') + file);
            }
        } else {
            pg_.emplace(QStringLiteral("zuvo_core"), start == Start::Schema ? detail::pgSchemaTemplate() : QString());
            p.conninfo = pg_->conninfo();
        }
        params_ = p;
        connection.open(p);
        if (install)
            InstallSchema(connection);
    }
    ~TestDatabase() { connection.close(); }  // before its PostgreSQL database goes
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    DbEngine engine() const { return engine_; }
    const ConnectionParams& params() const { return params_; }
    QString name() const { return dbEngineName(engine_); }

    Connection connection;

private:
    DbEngine engine_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::optional<zuvo_test::PgScratchDatabase> pg_;
    ConnectionParams params_;
};

// The engines a suite is instantiated on: both, wherever it runs, so that every test
// program lists the same cases; without a PostgreSQL server (ZUVO_TEST_PG) the test
// main reports the ".../PostgreSQL" cases as skipped (tests/support/test_main.cpp).
inline std::vector<DbEngine> engines()
{
    return {DbEngine::SQLite, DbEngine::PostgreSQL};
}

// The engines one test can use here and now: SQLite always, PostgreSQL when configured.
inline std::vector<DbEngine> configuredEngines()
{
    std::vector<DbEngine> e{DbEngine::SQLite};
    if (havePg())
        e.push_back(DbEngine::PostgreSQL);
    return e;
}

inline std::string engineLabel(const testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace testenv
