#pragma once
// The transfer of the statistical tables of a set of track distances to the AGO-1
// statistics server (ago1_server.h), in a thread of the session's own: TAGO1Thread.
// The start operations (CreatePELNOData, CreatePELNOData1, CreateAGO1Data) make the
// thread, prepare it (InitAgo1Transfer: the modules) in the session's thread and start
// it as the session's job, which first asks the server's version; they return at once,
// and the client follows the job as a document job (ThreadProgress, ThreadPending,
// ThreadResult). No call to the statistics server waits in the session's thread: its
// closing ends every one (Cancel).
//
// Its two parts: the tables А to И of form AGU-4 table 13 (TAGU13Datamodule on the AGO-1
// sheets, sent by SendAgu13Tables) and table 26 of form AGO-1 (TAGO1_26Module, sent by
// SendAgo1Table26). For each distance and track gauge (1 to 4) the selection is rebuilt
// from the distance's structures of that gauge; the older server takes each figure as a
// record, the newer one all figures of a part as one data block sent at the end.
//
// The result: [Answer13, Answer26], each a one-element array (-2: the part did not run or
// sent nothing; -1 or -2 as the newer server answered; 0: the older server stored every
// record) or the rows of the block that the newer server named; or the text of the error
// that ended the run. The selections the transfer made are gone when it ends, whatever
// happened.
#include "documents/common/background_job.h"
#include "modules/data_module.h"
#include "modules/document_context.h"
#include "statforms/transfer/ago1_server.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TAGU13Datamodule;
class TAGO1_26Module;

// What a transfer takes from its session.
struct Ago1Session {
    DocumentContext context;
    QString userName, password, ip;  // the client's login (the older server's login)
    Ago1ServerOptions server;
    int maxDistances = 1000;
    QString additionalErrorInfo;  // the session's, kept through the run
    QString pending, lastThread;  // the session's status texts at the start
    // The session's server error report (the preparation's failures, in its thread).
    std::function<void(const std::exception& e, const QString& method, const QString& extra)> report;
};

class TAGO1Thread : public IDocumentOwnerThread, public TBackgroundJob {
public:
    TAGO1Thread();
    ~TAGO1Thread() override;  // cancels and waits
    TAGO1Thread(const TAGO1Thread&) = delete;
    TAGO1Thread& operator=(const TAGO1Thread&) = delete;

    int ProgressBase = 0;
    int PartWeight = 0;
    Variant Ids;
    std::unique_ptr<TAGU13Datamodule> Agu13;
    std::unique_ptr<TAGO1_26Module> Ago26;
    QString ConnectionInfo;
    QString TableList;
    uint8_t ServerMode = 0;  // 0 the older server, 1 the newer
    int LastStep = 0;

    void SetSession(Ago1Session session);
    const Ago1Session& Session() const { return session_; }

    // IDocumentOwnerThread: a module's step (0..100 within its pass) and its status text.
    void SetProgress(int step) override;
    bool Cancelled() const override { return cancelled_.load(); }
    void SetStatusText(const QString& text) override;

    // TBackgroundJob.
    QString DocumentName() const override;
    void Start() override;
    // Also ends the call in progress at once (its connection closed): a closing
    // session does not wait for the statistics server's answer or its time-out.
    void Cancel() override;
    bool Wait(int ms = -1) override;
    int GetProgress() const override { return progress_.load(); }
    bool Finished() const override { return finished_.load(); }
    Outcome TakeOutcome() override;
    bool StatusTexts(QString& pending, QString& last) const override;

    // The run (the thread's body; tests call it directly).
    void Execute();

private:
    Ago1Session session_;
    std::atomic<int> progress_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    Ago1Abort abort_;          // the connections of the run
    mutable std::mutex lock_;  // the status texts and the outcome
    bool statusSet_ = false;
    QString pending_, last_;
    Outcome outcome_;
    std::thread thread_;
};

// The preparation, in the thread of the start request: the modules of the parts the
// table list names. A failure to make a module is reported (its method
// CreatePELNOData.AGU13 or CreatePELNOData.AGO1-26) and raised.
void InitAgo1Transfer(TAGO1Thread& thread, const Variant& ids);
// The first step of the run: ServerMode 1 when the newer server answers a version whose
// fourth number is above 88, else 0 (also when the check fails, which is added to
// `reports` under "Ошибка проверки версии сервера АГО-1."). Its connection is under
// `abort` (may be null): aborted, it raises EJobCancelled.
void CheckAgo1ServerVersion(TAGO1Thread& thread, const Ago1ServerOptions& server, Ago1Abort* abort,
                            std::vector<TBackgroundJob::Report>& reports);
// "a.b.c.d" into four numbers (0 where missing); a piece that is no number raises.
void ParseVersionText(const QString& text, int& a, int& b, int& c, int& d);
// The part's answer from the newer server's answer to a block: [-1] and [-2] as they
// are, else the rows of the block the answer names, in its order. An answer of more
// indices than the block has rows, or one naming a row it has not, raises before any
// row is built (Result is then Empty).
void SelectAnsweredRows(const Variant& answer, const Variant& block, Variant& result);
// The digits, the decimal separator and a leading minus of a cell's display text ("0"
// when none is left): "1 234,5" with "," gives "1234,5", "-7" gives "-7".
QString KeepNumberChars(const QString& text, QChar decimalSeparator);
// The table list of report ids (CreateAGO1Data): each table's letter once, in the order
// met; Null: all ten tables. Raises for a value that is no array or an id that is no integer.
QString Ago1TableListOfReportIds(const Variant& reportIds);
// The ids of a client's array as integers (an element that is no integer raises).
std::vector<int> Ago1DistanceIds(const Variant& ids);

// The two parts (ago1_agu13_transfer.cpp, ago1_26_transfer.cpp). Each opens and closes
// its own connection; Answer as the header tells. A failure passes on (SendAgu13Tables
// adds its report to `reports`).
void SendAgu13Tables(TAGU13Datamodule& module, TAgo1Connection& connection, const Ago1Session& session,
                     const Variant& ids, uint8_t mode, Variant& answer, std::vector<TBackgroundJob::Report>& reports);
void SendAgo1Table26(TAGO1_26Module& module, TAgo1Connection& connection, const Ago1Session& session,
                     const Variant& ids, uint8_t mode, Variant& answer);
