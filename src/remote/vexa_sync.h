#pragma once
// Works synchronisation with the railway's works-management service: the planned works
// a client collects on its session (VexaWorksPrepareSync, VexaWorksSynchronize) are sent
// by VexaWorksProceedSync from a thread of their own (TVEXAWorksSynchronizer) as one SOAP
// request of port IF_81_017_OUT_SYNC, one ITEM per work of the enterprises the common
// profile lists.
//
// What this server does beyond the bare transfer:
// - the service's password comes only from the common profile (no built-in one;
//   without it nothing is sent), the login from the profile too, "TWXNUSER" unless it
//   names another; both travel only in the request's basic authentication header, never
//   into a log, a file or a message;
// - the answer is read: the service answers the JOBID of every work it registered, and
//   a work whose JOBID does not come back counts as refused, so that such a run ends as
//   a failure, never as "Синхронизация выполнена";
// - the session keeps its works after every run, so that a failed run is sent again by
//   the next VexaWorksProceedSync;
// - the request and the response are kept in the data folder under the session's own
//   names (vexa_request_<session>.xml, vexa_response_<session>.xml).
#include "platform/datetime.h"
#include "platform/net/soap_client.h"
#include "platform/variant.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
class TZuvoServerApplication;

enum TVEXAOperation { topAppend = 0, topUpdate = 1, topDelete = 2 };

// One planned work as the client hands it over.
struct TVEXAWork {
    QString DefectName;
    int32_t ZuvoId = 0;
    Variant ZuvoHid;  // the 13-byte version key
    int32_t WorkId = 0;
    TDateTime DateScheduled = 0;
    int32_t WorkCode = 0;
    double WorkVolume = 0;
    int32_t WorkOperation = topAppend;
    QString WorkIdString;
    int32_t PredId = 0;
};

// The work of a variant array of ten elements, indexes 0 to 9, in the record's order.
// Raises with the system's text when it is no such array or a value does not fit.
TVEXAWork VexaWorkFromArray(const Variant& work);

// Whether PredId is one of the ";"-separated (or line-separated) ids of List.
bool PredIdInList(int32_t predId, QString list);
// The texts of an ITEM.
QString VexaVolumeText(double volume);              // "0#.######" with "."
QString VexaJobId(int32_t zuvoId, int32_t workId);  // ZuvoId × 1000 + WorkId, wrapped in 32 bits
QString VexaPlaceText(int km, int pkt, double m);   // "0123ПК04+056"
QString VexaOperationCode(int32_t operation);       // "I", "U", "D" or ""
QString VexaOperationName(int32_t operation);       // "topAppend", ... (the dump)
QString VexaDateText(TDateTime date);               // "dd.mm.yyyy"

// The messages of the service (namespace urn:vmk-ru:integration:TWX-N:ERP:WorkPlan).
const SoapClass& VexaItemClass();
const SoapClass& VexaRequestClass();
const SoapClass& VexaResponseClass();
extern const char* const kVexaOperation;  // IF_81_017_OUT_SYNC
extern const char* const kVexaSoapAction;

// The location codes of a structure version.
struct VexaLocation {
    QString extSysCode;
    QString plan;
    QString placeB;
};

// The database as the synchronizer reads it: the session's serialised query path.
using VexaQuery = std::function<Variant(const QString& sql, const Variant& pairs)>;

class TVEXAWorksSynchronizer {
public:
    struct Files {
        QString request;   // empty: not kept
        QString response;  // empty: not kept
    };

    // Stores address, login and password, keeps a copy of the works of the enterprises
    // of PredList, in their order. The database is read through Query with CurrentDate.
    void Prepare(VexaQuery query, TDateTime currentDate, const QString& predList, const QString& url,
                 const QString& login, const QString& password, const std::vector<TVEXAWork>& works,
                 SoapClientOptions options, Files files);

    // The thread body: sends the kept works; SyncStatus and Succeeded tell the outcome.
    void Execute();
    // The request of the kept works.
    std::unique_ptr<SoapObject> BuildSyncRequest();
    VexaLocation BuildLocationCodes(int32_t zuvoId, const Variant& zuvoHid);
    QString WorkTechCardCode(int32_t workCode);

    int keptCount() const { return int(works_.size()); }
    QString SyncStatus;
    bool Succeeded = false;

private:
    VexaQuery query_;
    TDateTime currentDate_ = 0;
    QString url_, login_, password_;
    std::vector<TVEXAWork> works_;
    SoapClientOptions options_;
    Files files_;
    bool techCardsLoaded_ = false;
    std::vector<std::pair<int32_t, QString>> techCards_;
};

// The session's works and its synchronisation: a module of the server object.
class VexaWorksSync {
public:
    explicit VexaWorksSync(TZuvoServerApplication& session);
    ~VexaWorksSync();  // waits for a running send
    VexaWorksSync(const VexaWorksSync&) = delete;
    VexaWorksSync& operator=(const VexaWorksSync&) = delete;

    void PrepareSync() { works_.clear(); }
    void Synchronize(const Variant& work) { works_.push_back(VexaWorkFromArray(work)); }
    void ProceedSync();

    const std::vector<TVEXAWork>& works() const { return works_; }
    // The outcome of the last finished run ("" before any).
    QString lastStatus() const;
    bool running() const { return running_.load(); }
    // Waits for the running send (at most ms milliseconds; -1 without limit).
    bool wait(int ms = -1);

private:
    void writeDump();
    void finish(const QString& status, bool succeeded);

    TZuvoServerApplication& session_;
    std::unique_ptr<QObject> notifier_;  // lives in the session's thread
    std::vector<TVEXAWork> works_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex statusLock_;
    QString lastStatus_;
};
