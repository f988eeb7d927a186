#pragma once
// The PostgreSQL server of the benchmarks: ZUVO_BENCH_PG, or else ZUVO_TEST_PG, names
// it (a libpq connection string); without either the PostgreSQL cases skip. Each
// benchmark gets a database of its own for the run, dropped at the end.
#include "platform/db/connection.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <memory>
#include <utility>
#include <libpq-fe.h>
#include <unistd.h>

namespace zuvo_bench {

inline QString pgBase()
{
    const QString b = qEnvironmentVariable("ZUVO_BENCH_PG");
    return b.isEmpty() ? qEnvironmentVariable("ZUVO_TEST_PG") : b;
}

// Runs one statement on the server's maintenance connection; false when it failed.
inline bool pgAdmin(const QString& sql)
{
    PGconn* c = PQconnectdb(pgBase().toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    PQfinish(c);
    return ok;
}

// A database "zuvo_bench_<stem>_<pid>" for the run; params() is empty (SQLite) when
// there is no server.
class PgBenchDatabase {
public:
    explicit PgBenchDatabase(const char* stem)
        : name_(QStringLiteral("zuvo_bench_%1_%2").arg(QLatin1String(stem)).arg(getpid()))
    {
        if (pgBase().isEmpty() || !pgAdmin(QStringLiteral("CREATE DATABASE %1").arg(name_)))
            return;
        params_.engine = DbEngine::PostgreSQL;
        params_.conninfo = pgBase() + QStringLiteral(" dbname=") + name_;
        ok_ = true;
    }
    ~PgBenchDatabase()
    {
        if (ok_ && !qEnvironmentVariableIsSet("ZUVO_BENCH_KEEP_PG"))
            pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    PgBenchDatabase(const PgBenchDatabase&) = delete;
    PgBenchDatabase& operator=(const PgBenchDatabase&) = delete;

    bool ok() const { return ok_; }
    const ConnectionParams& params() const { return params_; }

private:
    QString name_;
    ConnectionParams params_;
    bool ok_ = false;
};

// True where the benchmark has its fixture on PostgreSQL; without a server the
// benchmark is skipped.
inline bool haveServer(benchmark::State& state, const void* fixture)
{
    if (fixture)
        return true;
    state.SkipWithError("no PostgreSQL (set ZUVO_TEST_PG or ZUVO_BENCH_PG)");
    return false;
}

// A benchmark's fixture F on the PostgreSQL database of the run: f is null when there
// is no server. F is made from the database's parameters and the arguments given.
template <class F> struct PgFixtureOf {
    PgBenchDatabase db;
    std::unique_ptr<F> f;

    template <class... Args> explicit PgFixtureOf(const char* stem, Args&&... args) : db(stem)
    {
        if (db.ok())
            f = std::make_unique<F>(db.params(), std::forward<Args>(args)...);
    }
};

// A benchmark's fixture F on each engine, each made when first asked for (after the
// program's start, outside the timings): on SQLite a file of the run's own, on
// PostgreSQL the database named by `stem` (null F when there is no server).
template <class F> class FixturesOf {
public:
    explicit FixturesOf(const char* stem) : stem_(stem) { }
    F& sqlite()
    {
        static F f{ConnectionParams()};
        return f;
    }
    PgFixtureOf<F>& pg()
    {
        static PgFixtureOf<F> f(stem_);
        return f;
    }

private:
    const char* stem_;
};

}  // namespace zuvo_bench
