// Every document kind that builds over a selection on this server without an outside
// peer, each as a session's job makes it (bench/common/bench_job.h) over the demo
// register of 10,000 structures, on SQLite and on PostgreSQL (named by ZUVO_BENCH_PG or
// ZUVO_TEST_PG; skipped without one), next to one reference made the same way for all
// of them: the statements the document itself sent to the engine (the connection's
// statement observer), replayed in the same order by the engine alone on one raw
// connection (SQLite's C interface, libpq; every row stepped or fetched, every value
// taken), followed by bzip2 -9 of the document's packet on the calling thread.
//
// The reference measures the server's overhead over its own SQL, not the quality of
// that SQL: a document whose statements are slow is slow in its reference too. (The
// hand-written references of the other document benchmarks read each document's rows
// as a plain query would, and stay as they are.) The replay:
//   - runs the statements of the kind's second build (the first one of a session
//     prepares what a session keeps), each compiled at each pass (the server keeps
//     some of them prepared) and sent alone (PostgreSQL: unnamed, the values as the
//     server sent them; the server sends a read with its transaction in one pipeline);
//   - runs in one transaction rolled back at the end of each pass, the document's own
//     transactions made savepoints in it, so that what the document writes (its
//     selection, the session's tables) is undone and every pass starts where the
//     first did (a VACUUM the document sent is left out: it runs in no transaction);
//   - finds the session's tables as the document found them: the statements that made
//     (and dropped) them in the builds before, run once before it is timed;
//   - sets its connection up as the server's (the observer's statements of the open:
//     SQLite's pragmas and the session's databases, PostgreSQL's session settings),
//     with the adapter's SQL functions registered on SQLite, which the statements call.
//
// Left out: the documentation service's books and cards ("Книга ... КЭЛ, бланк N",
// "Книга записи осмотров ЗУВО КЭЛ", "Карточка КЭЛ"), which need its SOAP peer and write
// the register, and the score calculation ("Подсчет балльности"), which writes the
// register for everyone.
//
// Each repetition of a document is paired with one pass of its reference run right
// next to it, in the same benchmark: before the document in every other repetition and
// after it in the rest. The repetitions of all the kinds' benchmarks are interleaved in
// random order, and with some 180 of them a repetition of a document and the same
// repetition of a benchmark of its own reference ran minutes apart: on this machine,
// whose speed swings by half from one minute to the next, such a pair compared two
// different machines (a kind whose engine work was the same statement for statement
// came out at 1.8 in a run of every kind and at 1.0 built alone). The benchmark of the
// replay ("Replay") runs once, for its rows, its packet and its failures.
//
// Prints for each kind the document's time, its statements run and prepared, its
// packet, the reference and the median ratios of paired repetitions: document /
// (replay + bzip2) on each engine (the goal: at most 1.5) and PostgreSQL / SQLite (the
// goal: at most 2). The engines are paired the same way: each repetition of a document
// on PostgreSQL has one build of it on SQLite timed right next to it (before it in every
// other repetition, after it in the rest), and the ratio is the median of those pairs.
// ZUVO_BENCH_KINDS (a part of the names, "|" between several) keeps the kinds whose
// names have one.
#include "common/bench_fonts.h"
#include "common/bench_demo.h"
#include "common/bench_job.h"
#include "common/bench_pg.h"
#include "common/bench_raw.h"
#include "common/bench_report.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_functions.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kStructures = 10000;
const char* const kToday = "2025-06-20";

// A kind, the selection it is built over ("all": the current structures; "distance":
// those of the first one's distance; "few": the first 12 of each railway; "-": one
// structure, for the lists per railway, which read no selection), and at most how many
// of them (0: no limit).
struct Kind {
    const char* name;
    const char* selection;
    int limit;
};

const Kind kKinds[] = {
    {"Перечень", "all", 0},
    {"Ведомость мостов, опор и пролетных строений", "all", 0},
    {"Ведомость а.д. путепроводов, опор и пролетных строений", "all", 0},
    {"Ведомость пеш. мостов, опор и пролетных строений", "all", 0},
    {"Ведомость дефектных мостов", "all", 0},
    {"Ведомость дефектных труб", "all", 0},
    {"Перечень слабых и дефектных сооружений", "all", 0},
    {"Мосты с ПС 1907 г.", "-", 0},
    {"Мосты с ПС под Н7 и ниже", "-", 0},
    {"Мосты со сталежелезобетонными ПС", "-", 0},
    {"Мосты со преднапряженными плитными ПС", "-", 0},
    {"Перечень а.д. путепроводов на балансе дороги", "-", 0},
    {"Перечень пешеходных мостов", "-", 0},
    {"Перечень слабых и дефектных мостов", "-", 0},
    {"Перечень слабых и дефектных труб", "-", 0},
    {"Перечень слабых и дефектных ЗУВО", "-", 0},
    {"АГУ4_12", "all", 0},
    {"АГУ4_13", "all", 1000},
    {"АГО-1", "all", 1000},
    {"АГО-1, 26", "all", 0},
    {"Сводная ведомость 1", "all", 0},
    {"Сводная ведомость 2", "all", 0},
    {"Сводная ведомость 3", "all", 0},
    {"Ведомость окраски", "all", 0},
    {"Ведомость укладки охранных приспособлений", "all", 0},
    {"Ведомость укладки мостового бруса", "all", 0},
    {"Ведомость укладки мостового настила", "all", 0},
    {"Ведомость окраски", "distance", 0},
    {"Ведомость укладки охранных приспособлений", "distance", 0},
    {"Ведомость укладки мостового бруса", "distance", 0},
    {"Ведомость укладки мостового настила", "distance", 0},
    {"Акт осмотра", "all", 0},
    {"Отчет об осмотре 2", "all", 0},
    {"Отчет об осмотре 1", "all", 0},
    {"Проверка целостности данных", "all", 1000},
    {"Ведомость балльных оценок", "all", 0},
    {"Ведомость оценок краткая", "all", 0},
    {"Ведомость оценок текущих", "all", 0},
    {"Ведомость универсальных балловых оценок", "all", 0},
    {"СДС", "all", 0},
    {"ПланРекРабот", "all", 0},
    {"Оценка километра пути", "all", 0},
    {"Книга ЗУВО", "few", 0},
    {"Карточка", "few", 0},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

bool kindWanted(const Kind& k)
{
    const QString wanted = qEnvironmentVariable("ZUVO_BENCH_KINDS");
    if (wanted.isEmpty())
        return true;
    for (const QString& part : wanted.split(u'|', Qt::SkipEmptyParts))
        if (QString::fromUtf8(k.name).contains(part))
            return true;
    return false;
}

std::string label(const Kind& k)
{
    std::string s = std::string("\"") + k.name + "\"";
    if (std::string(k.selection) == "distance")
        s += ", one distance";
    else if (std::string(k.selection) == "few")
        s += ", 12 of each railway";
    else if (std::string(k.selection) == "-")
        s += ", per railway";
    if (k.limit > 0)
        s += ", " + std::to_string(k.limit);
    return s;
}

// What a replayed statement does to the replay's transaction: the document's own
// transactions become savepoints inside it. A VACUUM, which runs in no transaction, is
// left out: its time is the document's alone.
QList<QByteArray> replayTexts(const QByteArray& sql)
{
    const QByteArray t = sql.trimmed().toUpper();
    if (t.startsWith("VACUUM"))
        return {};
    if (t.startsWith("BEGIN") || t == "START TRANSACTION")
        return {QByteArrayLiteral("SAVEPOINT zuvo_replay")};
    if (t == "COMMIT" || t == "END")
        return {QByteArrayLiteral("RELEASE SAVEPOINT zuvo_replay")};
    if (t == "ROLLBACK")
        return {QByteArrayLiteral("ROLLBACK TO SAVEPOINT zuvo_replay"),
                QByteArrayLiteral("RELEASE SAVEPOINT zuvo_replay")};
    return {sql};
}

std::vector<SentStatement> replayed(const std::vector<SentStatement>& sent)
{
    std::vector<SentStatement> out;
    for (const SentStatement& s : sent)
        for (const QByteArray& text : replayTexts(s.sql)) {
            SentStatement r = s;
            r.sql = text;
            out.push_back(std::move(r));
        }
    return out;
}

// A replay of a document's statements on the engine alone: one pass in a transaction
// rolled back at its end; the rows read, the first failure.
class Replay : public zuvo_bench::RawPass {
public:
    size_t statements() const { return statements_.size(); }

    // One pass with the time of each statement: the texts that took longest, those that
    // differ only in their numbers taken together (a statement run once per structure),
    // as lines "ms, runs, rows: text".
    std::vector<std::string> slowest(size_t count)
    {
        timeEach_ = true;
        spent_.assign(statements_.size(), 0);
        pass();
        timeEach_ = false;
        std::map<QByteArray, std::tuple<double, int, long>> byText;
        for (size_t i = 0; i < statements_.size(); ++i) {
            QByteArray text;
            for (const char c : statements_[i].sql)
                if (!(c >= '0' && c <= '9') || text.isEmpty() || text.back() != '#')
                    text += c >= '0' && c <= '9' ? '#' : c;
            auto& [ms, runs, read] = byText[text.simplified()];
            ms += spent_[i];
            ++runs;
            read += rows[i];
        }
        // ZUVO_BENCH_DUMP=<file>: every statement of the pass, whole, with its values and time.
        if (const QString dump = qEnvironmentVariable("ZUVO_BENCH_DUMP"); !dump.isEmpty())
            if (FILE* f = std::fopen(dump.toLocal8Bit().constData(), "a")) {
                for (size_t i = 0; i < statements_.size(); ++i) {
                    std::string values;
                    for (const BindValue& v : statements_[i].values)
                        values += (values.empty() ? "" : ", ") + (v.kind == BindValue::Null  ? std::string("NULL")
                                                                  : v.kind == BindValue::Int ? std::to_string(v.i)
                                                                                             : v.data.toStdString());
                    std::fprintf(f, "-- %zu: %.3f ms, values: %s\n%s;\n\n", i + 1, spent_[i], values.c_str(),
                                 statements_[i].sql.toStdString().c_str());
                }
                std::fclose(f);
            }
        std::vector<std::pair<double, std::string>> all;
        for (const auto& [text, t] : byText)
            all.emplace_back(std::get<0>(t), std::to_string(std::get<0>(t)) + " ms, " + std::to_string(std::get<1>(t)) +
                                                 " runs, " + std::to_string(std::get<2>(t)) +
                                                 " rows: " + text.left(400).toStdString());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> out;
        for (size_t i = 0; i < std::min(count, all.size()); ++i)
            out.push_back(all[i].second);
        // The single statement that took longest, whole, with its values.
        const size_t longest = size_t(std::max_element(spent_.begin(), spent_.end()) - spent_.begin());
        if (longest < statements_.size()) {
            std::string values;
            for (const BindValue& v : statements_[longest].values)
                values += (values.empty() ? "" : ", ") + (v.kind == BindValue::Null  ? std::string("NULL")
                                                          : v.kind == BindValue::Int ? std::to_string(v.i)
                                                                                     : v.data.toStdString());
            out.push_back("the longest, " + std::to_string(spent_[longest]) +
                          " ms: " + statements_[longest].sql.toStdString() + " -- values: " + values);
        }
        return out;
    }

protected:
    std::string where(size_t i, const char* message) const
    {
        return "statement " + std::to_string(i + 1) + " of the replay: " + message + " [" +
               statements_[i].sql.left(300).toStdString() + "]";
    }
    // The time of statement i, when slowest() asks for it.
    struct Timed {
        Replay& r;
        size_t i;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~Timed()
        {
            if (r.timeEach_)
                r.spent_[i] =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    };

    std::vector<SentStatement> statements_;
    bool timeEach_ = false;
    std::vector<double> spent_;
};

class SqliteReplay : public Replay {
public:
    SqliteReplay(const ConnectionParams& params, const std::vector<SentStatement>& setup,
                 const std::vector<SentStatement>& tables, const std::vector<SentStatement>& sent)
    {
        statements_ = replayed(sent);
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr);
        registerDb2Functions(db_);
        for (const QString& schema : params.schemas) {
            const QByteArray sql =
                QStringLiteral("ATTACH DATABASE '%1' AS %2")
                    .arg(QDir(params.dataDir).filePath(schema.toUpper() + QStringLiteral(".sqlite")), schema.toUpper())
                    .toUtf8();
            exec(sql.constData());
        }
        for (const SentStatement& s : setup)
            exec(s.sql.constData());
        setupError_ = error;
        // The session's tables as the document found them (a drop of one not made fails
        // harmlessly).
        for (const SentStatement& s : tables)
            sqlite3_exec(db_, s.sql.constData(), nullptr, nullptr, nullptr);
    }
    ~SqliteReplay() override { sqlite3_close(db_); }

    const std::vector<int>& pass() override
    {
        start(statements_.size());
        error = setupError_;
        exec("BEGIN");
        for (size_t i = 0; i < statements_.size(); ++i) {
            const Timed timed{*this, i};
            const SentStatement& s = statements_[i];
            const char* p = s.sql.constData();
            const char* end = p + s.sql.size();
            bool first = true;
            while (p < end) {
                sqlite3_stmt* st = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(db_, p, int(end - p), &st, &tail) != SQLITE_OK) {
                    fail(where(i, sqlite3_errmsg(db_)).c_str());
                    break;
                }
                if (!st)
                    break;
                if (first)
                    bind(st, s.values);
                first = false;
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    ++rows[i];
                }
                if (rc != SQLITE_DONE)
                    fail(where(i, sqlite3_errmsg(db_)).c_str());
                sqlite3_finalize(st);
                p = tail;
            }
        }
        exec("ROLLBACK");
        return rows;
    }

private:
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK)
            fail((std::string(err ? err : "failed") + " [" + sql + "]").c_str());
        sqlite3_free(err);
    }

    static void bind(sqlite3_stmt* st, const std::vector<BindValue>& values)
    {
        for (size_t k = 0; k < values.size(); ++k) {
            const BindValue& b = values[k];
            const int i = int(k + 1);
            switch (b.kind) {
            case BindValue::Null: sqlite3_bind_null(st, i); break;
            case BindValue::Int: sqlite3_bind_int64(st, i, b.i); break;
            case BindValue::Double: sqlite3_bind_double(st, i, b.d); break;
            case BindValue::Text:
                sqlite3_bind_text(st, i, b.data.constData(), int(b.data.size()), SQLITE_STATIC);
                break;
            case BindValue::Bytes:
                sqlite3_bind_blob(st, i, b.data.constData(), int(b.data.size()), SQLITE_STATIC);
                break;
            }
        }
    }

    sqlite3* db_ = nullptr;
    std::string setupError_;
};

class PgReplay : public Replay {
public:
    PgReplay(const QString& conninfo, const std::vector<SentStatement>& setup, const std::vector<SentStatement>& tables,
             const std::vector<SentStatement>& sent)
        : conn_(PQconnectdb(conninfo.toUtf8().constData()))
    {
        statements_ = replayed(sent);
        if (PQstatus(conn_) != CONNECTION_OK)
            fail(PQerrorMessage(conn_));
        // The session's settings of the server's connection.
        for (const SentStatement& s : setup)
            if (s.sql.startsWith("SET "))
                command(s.sql.constData());
        setupError_ = error;
        for (const SentStatement& s : tables)
            PQclear(PQexec(conn_, s.sql.constData()));
    }
    ~PgReplay() override { PQfinish(conn_); }

    const std::vector<int>& pass() override
    {
        start(statements_.size());
        error = setupError_;
        command("BEGIN");
        for (size_t i = 0; i < statements_.size() && error.empty(); ++i) {
            const Timed timed{*this, i};
            const SentStatement& s = statements_[i];
            PGresult* r = nullptr;
            if (!s.copyData.isEmpty()) {
                r = PQexec(conn_, s.sql.constData());
                if (PQresultStatus(r) == PGRES_COPY_IN) {
                    PQclear(r);
                    PQputCopyData(conn_, s.copyData.constData(), int(s.copyData.size()));
                    PQputCopyEnd(conn_, nullptr);
                    r = PQgetResult(conn_);
                    while (PGresult* more = PQgetResult(conn_))
                        PQclear(more);
                }
            } else if (s.values.empty()) {
                r = PQexec(conn_, s.sql.constData());
            } else {
                const int n = int(s.values.size());
                std::vector<const char*> values(size_t(n), nullptr);
                std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
                std::vector<Oid> types(size_t(n), 0);
                for (int k = 0; k < n; ++k) {
                    const BindValue& b = s.values[size_t(k)];
                    types[size_t(k)] = size_t(k) < s.pgTypes.size() ? s.pgTypes[size_t(k)] : 0;
                    if (b.kind == BindValue::Null)
                        continue;
                    values[size_t(k)] = b.data.constData();
                    lengths[size_t(k)] = int(b.data.size());
                    formats[size_t(k)] = b.kind == BindValue::Bytes ? 1 : 0;
                }
                r = PQexecParams(conn_, s.sql.constData(), n, types.data(), values.data(), lengths.data(),
                                 formats.data(), 0);
            }
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_TUPLES_OK)
                rows[i] = zuvo_bench::readResult(r);
            else if (st != PGRES_COMMAND_OK && !undoneNext(i))
                fail(where(i, PQresultErrorMessage(r)).c_str());
            PQclear(r);
        }
        command("ROLLBACK");
        return rows;
    }

private:
    // A failure the document met too, and undid: the statement after it goes back to
    // the savepoint it ran under.
    bool undoneNext(size_t i) const
    {
        return i + 1 < statements_.size() && statements_[i + 1].sql.startsWith("ROLLBACK TO SAVEPOINT");
    }

    void command(const char* sql)
    {
        PGresult* r = PQexec(conn_, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail((std::string(PQresultErrorMessage(r)) + " [" + sql + "]").c_str());
        PQclear(r);
    }

    PGconn* conn_;
    std::string setupError_;
};

// A kind as one engine built it before the timings: its selection, its packet, the
// statements of its second build, and their replay.
struct Built {
    Variant ids;
    int structures = 0;
    QByteArray packet;
    std::string error;  // the job's message when it made no record set
    std::unique_ptr<Replay> replay;
    // The reference's time (ms) beside each repetition of the document, in their order.
    std::vector<double> references;
    // PostgreSQL's only: the time (ms) of the build on SQLite beside each repetition.
    std::vector<double> sqliteBeside;
};

// One pass of a kind's reference: its replay and bzip2 -9 of its packet; the time in ms.
double referenceOnce(Built& b)
{
    std::vector<char> out;
    const auto start = std::chrono::steady_clock::now();
    b.replay->pass();
    zuvo_bench::bzip2Nine(b.packet, out);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The demo register on one engine, every wanted kind built on it twice.
struct Engine {
    QTemporaryDir dir;
    ConnectionParams params;
    Connection conn;
    std::vector<SentStatement> setup;          // what the connection's open sent
    std::vector<SentStatement> sessionTables;  // see noteSessionTable
    std::unique_ptr<zuvo_bench::JobSession> session;
    std::map<std::string, std::vector<std::pair<Variant, int>>> selections;
    std::vector<Built> kinds;

    explicit Engine(const ConnectionParams& p) : params(p)
    {
        if (params.engine == DbEngine::SQLite) {
            params.dataDir = dir.path() + QStringLiteral("/DATA");
            // ZUVO_BENCH_KEEP_SQLITE=1 keeps the embedded register's files for the sqlite3 shell.
            if (qEnvironmentVariableIsSet("ZUVO_BENCH_KEEP_SQLITE")) {
                dir.setAutoRemove(false);
                std::fprintf(stderr, "SQLite register kept in %s\n", qPrintable(params.dataDir));
            }
        }
        conn.setStatementObserver([this](const SentStatement& s) { setup.push_back(s); });
        conn.open(params);
        conn.setStatementObserver(nullptr);
        zuvo_bench::fillDemoDatabase(conn, kStructures);
        conn.setStatementObserver([this](const SentStatement& s) { noteSessionTable(s); });
        session = std::make_unique<zuvo_bench::JobSession>(conn, EncodeDate(2025, 6, 20));
        readSelections();
        kinds.resize(size_t(kKindCount));
        for (int k = 0; k < kKindCount; ++k)
            if (kindWanted(kKinds[k]))
                build(k);
    }

    void readSelections()
    {
        Query q(conn);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, PRED_ID, DOR_KOD FROM IPI0.I_ZUVO WHERE DATE_ND <= '%1' "
                                "AND DATE_KD > '%1' ORDER BY I_ZUVO")
                     .arg(QLatin1String(kToday)));
        q.open();
        struct Row {
            Variant id, key;
            int pred, railway;
        };
        std::vector<Row> rows;
        for (q.first(); !q.eof(); q.next())
            rows.push_back({q.field(0).value(), q.field(1).value(), q.field(2).asInteger(), q.field(3).asInteger()});
        std::map<int, int> perRailway;
        std::vector<Row> all, distance, few;
        for (const Row& r : rows) {
            all.push_back(r);
            if (r.pred == rows.front().pred)
                distance.push_back(r);
            if (++perRailway[r.railway] <= 12)
                few.push_back(r);
        }
        auto array = [](const std::vector<Row>& of) {
            std::vector<std::pair<Variant, int>> byLimit;
            for (int limit : {0, 1000}) {
                const int n = limit > 0 ? std::min(limit, int(of.size())) : int(of.size());
                Variant ids = Variant::createArray(varVariant, {{1, n}, {1, 2}});
                for (int i = 0; i < n; ++i) {
                    ids.set(i + 1, 1, of[size_t(i)].id);
                    ids.set(i + 1, 2, of[size_t(i)].key);
                }
                byLimit.emplace_back(ids, n);
            }
            return byLimit;
        };
        selections["all"] = array(all);
        selections["distance"] = array(distance);
        selections["few"] = array(few);
        selections["-"] = array({rows.front()});
    }

    void build(int k)
    {
        const Kind& kind = kKinds[k];
        Built& b = kinds[size_t(k)];
        const auto& pair = selections[kind.selection][kind.limit > 0 ? 1 : 0];
        b.ids = pair.first;
        b.structures = pair.second;
        const QString name = QString::fromUtf8(kind.name);
        QElapsedTimer timer;
        timer.start();
        session->request(name, b.ids);  // the first build of a session
        std::vector<SentStatement> sent;
        const std::vector<SentStatement> tables = sessionTables;  // as the second build finds them
        conn.setStatementObserver([&](const SentStatement& s) {
            sent.push_back(s);
            noteSessionTable(s);
        });
        const Variant result = session->request(name, b.ids);
        conn.setStatementObserver([this](const SentStatement& s) { noteSessionTable(s); });
        if (!result.isByteArray()) {
            b.error = "the job made no record set: " + result.toString().toStdString();
            return;
        }
        b.packet = zuvo_bench::packetOf(result);
        std::fprintf(stderr, "%s, %s: built twice in %.1f s, %zu statements seen\n", label(kind).c_str(),
                     params.engine == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite", timer.elapsed() / 1000.0,
                     sent.size());
        if (params.engine == DbEngine::PostgreSQL)
            b.replay = std::make_unique<PgReplay>(params.conninfo, setup, tables, sent);
        else
            b.replay = std::make_unique<SqliteReplay>(params, setup, tables, sent);
    }

    // A statement that makes or drops a table of the session (or its index) is kept for
    // the replays: the session's tables a document finds made by the builds before it.
    void noteSessionTable(const SentStatement& s)
    {
        const QByteArray t = s.sql.trimmed().toUpper();
        if ((t.startsWith("CREATE") || t.startsWith("DROP")) &&
            (t.contains("SESSION.") || t.contains("PG_TEMP") || t.contains(" TEMP ") || t.contains(" TEMPORARY ")))
            sessionTables.push_back(s);
    }
};

zuvo_bench::FixturesOf<Engine> fixtures("kinds");

Engine* engineOf(bool pg)
{
    return pg ? fixtures.pg().f.get() : &fixtures.sqlite();
}

// One build of a kind on SQLite, timed as a repetition of its document is (ms); 0 when
// it made no record set.
double sqliteOnce(int k)
{
    Engine& lite = fixtures.sqlite();
    const Built& b = lite.kinds[size_t(k)];
    if (!b.error.empty())
        return 0;
    const auto start = std::chrono::steady_clock::now();
    const Variant result = lite.session->request(QString::fromUtf8(kKinds[k].name), b.ids);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result.isByteArray() ? ms : 0;
}

void runDocument(benchmark::State& state, bool pg, int k)
{
    Engine* e = engineOf(pg);
    if (!zuvo_bench::haveServer(state, e))
        return;
    Built& b = e->kinds[size_t(k)];
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    // The reference beside the document, outside its timed loop; kept only for a
    // repetition the reporter keeps (one that made its record set). On PostgreSQL the
    // build on SQLite beside it too, on the other side of the document from the reference.
    const bool referenceFirst = b.replay && b.references.size() % 2 == 1;
    const double before = referenceFirst ? referenceOnce(b) : 0;
    const bool besideFirst = pg && !referenceFirst;
    const double liteBefore = besideFirst ? sqliteOnce(k) : 0;
    const Variant result =
        zuvo_bench::documentLoop(state, *e->session, QString::fromUtf8(kKinds[k].name), b.ids, {}, b.structures);
    if (!result.isByteArray() || !b.replay)
        return;
    b.references.push_back(referenceFirst ? before : referenceOnce(b));
    if (pg)
        b.sqliteBeside.push_back(besideFirst ? liteBefore : sqliteOnce(k));
}

void runReplay(benchmark::State& state, bool pg, int k)
{
    Engine* e = engineOf(pg);
    if (!zuvo_bench::haveServer(state, e))
        return;
    Built& b = e->kinds[size_t(k)];
    if (!b.replay) {
        state.SkipWithError(b.error.empty() ? "not built" : b.error.c_str());
        return;
    }
    zuvo_bench::referenceLoop(state, *b.replay, &b.packet, {}, b.structures);
    state.counters["replayed"] = double(b.replay->statements());
}

std::string caseName(const char* what, int k, bool pg)
{
    char n[64];
    std::snprintf(n, sizeof n, "BM_%s_%02d_%s", what, k, pg ? "PostgreSQL" : "SQLite");
    return n;
}

void registerCases()
{
    for (int k = 0; k < kKindCount; ++k) {
        if (!kindWanted(kKinds[k]))
            continue;
        for (bool pg : {false, true}) {
            benchmark::RegisterBenchmark(caseName("Document", k, pg).c_str(),
                                         [pg, k](benchmark::State& s) { runDocument(s, pg, k); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
            benchmark::RegisterBenchmark(caseName("Replay", k, pg).c_str(),
                                         [pg, k](benchmark::State& s) { runReplay(s, pg, k); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(1)
                ->UseRealTime();
        }
    }
}

// A kind's document against the reference timed beside each of its repetitions; none
// when the replay failed (its benchmark kept no time) or the document made no record set.
zuvo_bench::Comparison paired(const zuvo_bench::RecordingReporter& r, bool pg, int k)
{
    const Engine* e = engineOf(pg);
    if (!e || r.timesOf(caseName("Replay", k, pg)).empty())
        return {};
    return zuvo_bench::comparePaired(r.timesOf(caseName("Document", k, pg)), e->kinds[size_t(k)].references);
}

// A kind's document on PostgreSQL against its build on SQLite timed beside each of its
// repetitions.
zuvo_bench::Comparison enginesPaired(const zuvo_bench::RecordingReporter& r, int k)
{
    const Engine* e = engineOf(true);
    if (!e)
        return {};
    return zuvo_bench::comparePaired(r.timesOf(caseName("Document", k, true)), e->kinds[size_t(k)].sqliteBeside);
}

std::string ratioText(const zuvo_bench::Comparison& c)
{
    char t[32];
    if (!c)
        return "-";
    std::snprintf(t, sizeof t, "%.2f", c.ratio());
    return t;
}

// The table: one line per kind and engine, and the ratio PostgreSQL / SQLite.
void printTable(const zuvo_bench::RecordingReporter& r)
{
    std::printf("\n| kind | structures | SQLite | PostgreSQL | statements run / prepared (SQLite; PostgreSQL) | "
                "replayed | packet | replay + bzip2 -9 (SQLite; PostgreSQL) | document / (replay + bzip2) (SQLite; "
                "PostgreSQL) | PostgreSQL / SQLite |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (int k = 0; k < kKindCount; ++k) {
        if (!kindWanted(kKinds[k]))
            continue;
        const std::string dl = caseName("Document", k, false), dp = caseName("Document", k, true);
        const std::string rl = caseName("Replay", k, false), rp = caseName("Replay", k, true);
        const zuvo_bench::Comparison lite = paired(r, false, k), pg = paired(r, true, k);
        const zuvo_bench::Comparison engines = enginesPaired(r, k);
        std::printf(
            "| %s | %d | %.1f ms | %.1f ms | %.0f / %.0f; %.0f / %.0f | %.0f; %.0f | %.0f B | %.1f ms; %.1f ms | "
            "%s; %s | %s |\n",
            label(kKinds[k]).c_str(), fixtures.sqlite().kinds[size_t(k)].structures, r.timeOf(dl), r.timeOf(dp),
            r.counterOf(dl, "statements"), r.counterOf(dl, "prepared"), r.counterOf(dp, "statements"),
            r.counterOf(dp, "prepared"), r.counterOf(rl, "replayed"), r.counterOf(rp, "replayed"),
            r.counterOf(rl, "packet"), lite.ref, pg.ref, ratioText(lite).c_str(), ratioText(pg).c_str(),
            ratioText(engines).c_str());
    }
    std::printf("\nGoals: document / (replay + bzip2 -9 of its packet) at most 1.5 on each engine; PostgreSQL / "
                "SQLite at most 2.\n");
    for (int k = 0; k < kKindCount; ++k) {
        if (!kindWanted(kKinds[k]))
            continue;
        const zuvo_bench::Comparison lite = paired(r, false, k), pg = paired(r, true, k);
        const zuvo_bench::Comparison engines = enginesPaired(r, k);
        if ((lite && lite.ratio() > 1.5) || (pg && pg.ratio() > 1.5))
            std::printf("  misses (a): %s: ratio document/(replay + bzip2) %s on SQLite, %s on PostgreSQL\n",
                        label(kKinds[k]).c_str(), ratioText(lite).c_str(), ratioText(pg).c_str());
        if (engines && engines.ratio() > 2)
            std::printf("  misses (b): %s: ratio PostgreSQL/SQLite %s\n", label(kKinds[k]).c_str(),
                        ratioText(engines).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The row heights are measured in the fonts: a GUI application, without a display.
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        fixtures.sqlite();  // the databases and the kinds' first builds outside the timings
        fixtures.pg();
        registerCases();
    });
    printTable(reporter);
    // ZUVO_BENCH_SLOWEST=N: the N statements of each kind's replay that took longest.
    if (const int n = qEnvironmentVariableIntValue("ZUVO_BENCH_SLOWEST"); n > 0)
        for (int k = 0; k < kKindCount; ++k)
            for (bool pg : {false, true})
                if (Engine* e = engineOf(pg); e && e->kinds[size_t(k)].replay) {
                    std::printf("\n%s, %s, the statements that took longest:\n", label(kKinds[k]).c_str(),
                                pg ? "PostgreSQL" : "SQLite");
                    for (const std::string& line : e->kinds[size_t(k)].replay->slowest(size_t(n)))
                        std::printf("  %s\n", line.c_str());
                }
    return 0;
}
