#pragma once
// The reference the document benchmarks measure themselves against: the engine's own C
// interface (SQLite's, or libpq) running the raw SQL texts of the same rows and taking
// every value of every row they return, and, beside it, the same read followed by bzip2
// -9 of the document's packet on the calling thread (what one core spends to read the
// rows and pack them as the clients take them). One pass runs a list of statements in
// order and keeps the rows each read and the first failure; one loop (referenceLoop)
// times the passes of either engine and reports the rows and the failure after it.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace zuvo_bench {

// The texts with the schema's prefix ("IPI0.", "ipi0.", or none where the schema file
// is the main database) put for %1 and the date for %2.
template <size_t N> std::vector<QByteArray> rawTexts(const char* const (&sql)[N], const char* prefix, const char* date)
{
    std::vector<QByteArray> out;
    for (const char* text : sql)
        out.push_back(QString::fromLatin1(text).arg(QLatin1String(prefix), QLatin1String(date)).toUtf8());
    return out;
}

// Reads the statement from its start to its end, taking every column of every row as
// text; the rows read.
inline int readRows(sqlite3_stmt* st)
{
    sqlite3_reset(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    return rows;
}

// Takes every value of the result; its rows.
inline int readResult(const PGresult* r)
{
    const int rows = PQntuples(r);
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < PQnfields(r); ++c)
            benchmark::DoNotOptimize(PQgetvalue(r, k, c));
    return rows;
}

// The rows each statement of the last pass read, and the first failure (empty when
// every statement ran). pass() runs the statements the reference was given.
struct RawPass {
    std::vector<int> rows;
    std::string error;

    virtual ~RawPass() = default;
    int total() const { return std::accumulate(rows.begin(), rows.end(), 0); }
    // One pass over the reference's statements.
    virtual const std::vector<int>& pass() = 0;

protected:
    RawPass() = default;
    RawPass(RawPass&&) = default;
    void start(size_t statements) { rows.assign(statements, 0); }
    void fail(const char* message)
    {
        if (error.empty())
            error = message && *message ? message : "a statement failed";
    }
};

// After the timed loop: the rows of the last pass as the benchmark's counter "rows",
// and the benchmark failed with the first failure; false when there was one.
inline bool finishPass(benchmark::State& state, const RawPass& pass)
{
    state.counters["rows"] = double(pass.total());
    if (pass.error.empty())
        return true;
    state.SkipWithError(pass.error.c_str());
    return false;
}

// SQLite's C interface on the schema files of a data folder.
class RawSqlite : public RawPass {
public:
    // One schema's file ("IPI0.sqlite") opened read-only: its tables go without the
    // schema's name.
    static RawSqlite schemaFile(const QString& dataDir, const char* schema = "IPI0")
    {
        RawSqlite raw;
        const QByteArray path = QDir(dataDir).filePath(QLatin1String(schema) + QStringLiteral(".sqlite")).toUtf8();
        if (sqlite3_open_v2(path.constData(), &raw.db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            raw.fail(sqlite3_errmsg(raw.db_));
        return raw;
    }

    // A database in memory with the schema files attached under their schemas' names, as
    // the server attaches them: the schemas named, or every schema file of the folder.
    static RawSqlite attached(const QString& dataDir, QStringList schemas = {})
    {
        RawSqlite raw;
        sqlite3_open_v2(":memory:", &raw.db_, SQLITE_OPEN_READWRITE, nullptr);
        if (schemas.isEmpty())
            for (const QString& file : QDir(dataDir).entryList({QStringLiteral("*.sqlite")}, QDir::Files))
                schemas << file.section(QLatin1Char('.'), 0, 0);
        for (const QString& schema : schemas) {
            const QByteArray sql = QStringLiteral("ATTACH DATABASE '%1' AS %2")
                                       .arg(QDir(dataDir).filePath(schema + QStringLiteral(".sqlite")), schema)
                                       .toUtf8();
            if (sqlite3_exec(raw.db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                raw.fail(sqlite3_errmsg(raw.db_));
        }
        return raw;
    }

    RawSqlite(RawSqlite&& o) noexcept
        : RawPass(std::move(o)),
          db_(std::exchange(o.db_, nullptr)),
          prepared_(std::move(o.prepared_)),
          texts_(std::move(o.texts_))
    {
    }
    RawSqlite& operator=(RawSqlite&&) = delete;
    ~RawSqlite() override
    {
        for (sqlite3_stmt* st : prepared_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    // The texts compiled once for readPrepared(); a text the engine refuses fails the
    // pass and is passed over.
    void prepare(const std::vector<QByteArray>& texts)
    {
        for (const QByteArray& text : texts) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, text.constData(), -1, &st, nullptr) != SQLITE_OK)
                fail(sqlite3_errmsg(db_));
            prepared_.push_back(st);
        }
    }

    // One pass over the prepared statements.
    const std::vector<int>& readPrepared()
    {
        start(prepared_.size());
        for (size_t i = 0; i < prepared_.size(); ++i)
            if (prepared_[i])
                rows[i] = readRows(prepared_[i]);
        return rows;
    }

    // The texts pass() runs, each compiled, read and finalized every time (as a document
    // compiles the statements it does not keep); without them pass() runs the prepared ones.
    void compileEachTime(std::vector<QByteArray> texts) { texts_ = std::move(texts); }

    const std::vector<int>& pass() override { return texts_.empty() ? readPrepared() : readTexts(texts_); }

    // One pass over the texts, each compiled, read and finalized.
    const std::vector<int>& readTexts(const std::vector<QByteArray>& texts)
    {
        start(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, texts[i].constData(), -1, &st, nullptr) != SQLITE_OK) {
                fail(sqlite3_errmsg(db_));
                continue;
            }
            rows[i] = readRows(st);
            sqlite3_finalize(st);
        }
        return rows;
    }

private:
    RawSqlite() = default;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> prepared_;
    std::vector<QByteArray> texts_;
};

// libpq on a connection of its own; pass() runs the texts it was made with.
class RawPg : public RawPass {
public:
    explicit RawPg(const QString& conninfo, std::vector<QByteArray> texts = {})
        : conn_(PQconnectdb(conninfo.toUtf8().constData())), texts_(std::move(texts))
    {
        if (PQstatus(conn_) != CONNECTION_OK)
            fail(PQerrorMessage(conn_));
    }
    RawPg(const RawPg&) = delete;
    RawPg& operator=(const RawPg&) = delete;
    ~RawPg() override { PQfinish(conn_); }

    const std::vector<int>& pass() override { return readTexts(texts_); }

    // One pass over the texts, each run (PQexec) and its result read.
    const std::vector<int>& readTexts(const std::vector<QByteArray>& texts)
    {
        start(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            PGresult* r = PQexec(conn_, texts[i].constData());
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                fail(PQresultErrorMessage(r));
            rows[i] = readResult(r);
            PQclear(r);
        }
        return rows;
    }

private:
    PGconn* conn_;
    std::vector<QByteArray> texts_;
};

// The bytes packed as the `bzip2 -9` command packs them (libbz2, block size 9, its
// default work factor) on the calling thread, into `out`; the size of the stream, 0 when
// libbz2 failed.
inline unsigned bzip2Nine(const QByteArray& bytes, std::vector<char>& out)
{
    unsigned size = unsigned(bytes.size() + bytes.size() / 100 + 600);
    out.resize(size);
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(bytes.constData()),
                                            unsigned(bytes.size()), 9, 0, 0);
    return rc == BZ_OK ? size : 0;
}

// What referenceLoop checks of the rows of the last pass: the fault it finds (the
// benchmark fails with it), or nullptr.
using RowsCheck = std::function<const char*(const RawPass&)>;

// The reference of a document, on either engine: each iteration one pass of the raw
// statements and, given the document's packet (its record set as the job packs it),
// bzip2 -9 of it on the calling thread. After the loop: the rows of the last pass as the
// counter "rows", the packet's bytes as "packet" and the stream's as "bzip2"; the
// benchmark fails with the engine's message, with libbz2's failure, or with what `check`
// finds wrong in the rows read. `items`: the structures of one pass. False when it failed.
inline bool referenceLoop(benchmark::State& state, RawPass& raw, const QByteArray* packet = nullptr,
                          const RowsCheck& check = {}, int64_t items = 0)
{
    std::vector<char> out;
    unsigned packed = 0;
    for (auto _ : state) {
        raw.pass();
        if (packet)
            packed = bzip2Nine(*packet, out);
    }
    if (items > 0)
        state.SetItemsProcessed(state.iterations() * items);
    if (!finishPass(state, raw))
        return false;
    if (packet) {
        state.counters["packet"] = double(packet->size());
        state.counters["bzip2"] = double(packed);
        if (packet->isEmpty() || packed == 0) {
            state.SkipWithError("the document's packet was not packed by bzip2");
            return false;
        }
    }
    if (check)
        if (const char* fault = check(raw)) {
            state.SkipWithError(fault);
            return false;
        }
    return true;
}

}  // namespace zuvo_bench
