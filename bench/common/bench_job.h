#pragma once
// A document as a session's job makes it: the request (RequestDocument) on a session of
// the benchmark's own (BenchHost: user 1 of status 30, the date given, the schema's table
// functions registered on the connection as the server registers them), the job in its
// own thread (the selection written, the module's build with its sheets packed ahead as
// they are stored, the record set packed on the pack threads), polled as a client polls
// until it has ended, and its result taken. What a client waits for, and what the
// documents' goals are measured on.
//
//     zuvo_bench::JobSession session(conn, EncodeDate(2025, 6, 20));
//     zuvo_bench::documentLoop(state, session, "Отчет об осмотре 2", ids, check, structures);
//
// With ZUVO_BENCH_RESULTS naming a folder, the first result of each document a session
// makes is written there (<engine>-<document>.bin, the packed record set as a client
// takes it; zuvo-doc-workbooks turns it into workbooks), so that the documents of two
// builds can be compared. A document made again over a selection of another size (the
// laying statements over the register and over one distance) is written as well, as
// <engine>-<document>-<structures>.bin.
#include "common/bench_host.h"
#include "core/process/error_report.h"
#include "core/schema/table_functions.h"
#include "documents/common/document_jobs.h"
#include "documents/common/record_set.h"
#include "platform/compress.h"
#include "remote/document_kinds.h"
#include "xlsheet/xlsheet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace zuvo_bench {

class JobSession {
public:
    explicit JobSession(Connection& conn, TDateTime date = 45366)
        : host_(conn, date),
          jobs_(host_, documentKindRegistry(), errors_, [](const std::exception&, const QString&, const QString&) {})
    {
        RegisterSchemaTableFunctions(conn);
    }

    // The document once, as a client requests it and polls until the job has ended: its
    // result (the packed record set, or the job's message). The statements the job ran
    // and compiled on the connection are kept in `statements` and `prepared`.
    Variant request(const QString& name, const Variant& ids)
    {
        Connection& c = host_.database();
        const uint64_t sent0 = c.statementsSent(), prepared0 = c.statementsPrepared();
        jobs_.RequestDocument(name, ids);
        while (jobs_.ThreadProgress() != DocumentJobs::kIdle)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        Variant result = jobs_.TakeThreadResult();
        statements = c.statementsSent() - sent0;
        prepared = c.statementsPrepared() - prepared0;
        keep(name, ids, result);
        return result;
    }

    BenchHost& host() { return host_; }

    uint64_t statements = 0, prepared = 0;

private:
    // The first result of the document into ZUVO_BENCH_RESULTS, when it names a folder.
    void keep(const QString& name, const Variant& ids, const Variant& result)
    {
        const QString folder = qEnvironmentVariable("ZUVO_BENCH_RESULTS");
        if (folder.isEmpty() || !result.isByteArray())
            return;
        const int structures = ids.isArray() ? ids.highBound(1) - ids.lowBound(1) + 1 : 0;
        const bool first = !keptNames_.contains(name);
        if (!kept_.insert({name, structures}).second)
            return;
        keptNames_.insert(name);
        QDir().mkpath(folder);
        const QString engine =
            host_.database().engine() == DbEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        const QString suffix = first ? QString() : u'-' + QString::number(structures);
        QFile file(QDir(folder).filePath(engine + u'-' + name + suffix + QStringLiteral(".bin")));
        if (file.open(QIODevice::WriteOnly))
            file.write(result.toBytes());
    }

    BenchHost host_;
    SessionErrors errors_;
    DocumentJobs jobs_;
    std::set<std::pair<QString, int>> kept_;
    std::set<QString> keptNames_;
};

// The record set a job's result packs (the packet bzip2 -9 is measured on in the
// reference); empty when the result is a message.
inline QByteArray packetOf(const Variant& result)
{
    return result.isByteArray() ? bzipUnpack(result.toBytes()) : QByteArray();
}

// The sheet of the record `index` of a packet; null when the record holds none.
inline std::unique_ptr<TXLSheet> sheetOf(const QByteArray& packet, int index = 0)
{
    if (packet.isEmpty())
        return nullptr;
    const TDocRecordSet set = TDocRecordSet::FromPacket(packet);
    if (index >= set.RecordCount() || !set.Records()[size_t(index)].DocData)
        return nullptr;
    QByteArray data = *set.Records()[size_t(index)].DocData;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    auto sheet = std::make_unique<TXLSheet>();
    sheet->LoadFromStream(stream);
    return sheet;
}

// What documentLoop checks of the last result: the fault it finds (the benchmark fails
// with it), or nullptr.
using ResultCheck = std::function<const char*(const Variant& result)>;

// The document's loop: each iteration the document once as a session's job makes it.
// After the loop: the statements of the last one as the counters "statements" and
// "prepared", its packed bytes as "packed"; the benchmark fails when the result is no
// record set or `check` finds a fault in it. `items`: the structures of one document.
// The last result.
inline Variant documentLoop(benchmark::State& state, JobSession& session, const QString& name, const Variant& ids,
                            const ResultCheck& check = {}, int64_t items = 0)
{
    Variant result;
    for (auto _ : state)
        result = session.request(name, ids);
    state.counters["statements"] = double(session.statements);
    state.counters["prepared"] = double(session.prepared);
    if (items > 0)
        state.SetItemsProcessed(state.iterations() * items);
    if (!result.isByteArray()) {
        state.SkipWithError(("the job made no record set: " + result.toString().toStdString()).c_str());
        return result;
    }
    state.counters["packed"] = double(result.toBytes().size());
    if (check)
        if (const char* fault = check(result))
            state.SkipWithError(fault);
    return result;
}

}  // namespace zuvo_bench
