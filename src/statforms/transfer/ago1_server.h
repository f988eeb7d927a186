#pragma once
// The AGO-1 statistics server of the statistics office: an outside application server
// that receives the statistical tables. It is reached over JSON-RPC on WebSocket at
// ws://<[PELNO] IP>:<[PELNO] Port>/<server name>?class=<class id> (docs/ago1-server.md
// describes every call, so that the office can serve them). Two servers answer there:
// - the older one (mode 0) takes the figures record by record after a login with the
//   client's own credentials;
// - the newer one (mode 1) takes them as data blocks after a login with the access code
//   agreed with the office ([PELNO] AccessCode; none is built into the program).
// Every connection and every call has the time-out [Limits] Ago1Timeout, every answer
// the size limit [Limits] Ago1MaxResponseSize.
#include "platform/variant.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class RpcClient;

// Where the statistics server is and what its calls may take.
struct Ago1ServerOptions {
    QString address = QStringLiteral("127.0.0.1");
    int port = 211;
    QString accessCode;  // the newer server's; empty: not agreed, the newer server cannot be used
    int timeoutSeconds = 60;
    qint64 maxResponseBytes = qint64(16) * 1024 * 1024;
};

// The class id and registered name of a server by mode (0 older, 1 newer; any other
// mode: empty texts).
struct Ago1ServerName {
    QString classId;
    QString name;
};
Ago1ServerName Ago1ServerNameOf(int mode);

// The end of a transfer's calls from another thread (its session closing): Abort
// closes the connections open under it at once, so that a call or an opening in
// progress stops waiting, and from then on no connection under it opens. A call so
// ended, and every later one, raises EJobCancelled.
class Ago1Abort {
public:
    void Abort();
    bool Aborted() const;

private:
    friend class TAgo1Connection;
    // False (and nothing kept) when aborted already.
    bool attach(RpcClient* client);
    void detach(RpcClient* client);

    mutable std::mutex lock_;
    bool aborted_ = false;
    std::vector<RpcClient*> clients_;
};

// One connection to the statistics server (the socket connection of a transfer part):
// the server it names is chosen by ServerName before it opens. `abort` (may be null)
// ends its calls from another thread.
class TAgo1Connection {
public:
    explicit TAgo1Connection(Ago1ServerOptions options, Ago1Abort* abort = nullptr);
    ~TAgo1Connection();
    TAgo1Connection(const TAgo1Connection&) = delete;
    TAgo1Connection& operator=(const TAgo1Connection&) = delete;

    Ago1ServerName ServerName;
    const Ago1ServerOptions& Options() const { return options_; }
    QString Address() const { return options_.address; }

    // Opens the connection (nothing when it is open). Raises ENetError when it does
    // not open (refused, closed by the server, nothing answered within the time-out:
    // said so of the statistics server at its address), EJobCancelled when aborted.
    void Open();
    void Close();
    bool Connected() const;

    // ---- the calls ---------------------------------------------------------------
    // The newer server's version, "a.b.c.d".
    QString Version();
    // The older server's login with the client's credentials: empty when accepted, else
    // the server's reason of the refusal.
    QString Login(const QString& userName, const QString& password, const QString& ip);
    // The older server: the decimal separator of the figures that follow.
    void SetDecimalSeparator(QChar separator);
    // The older server: one record; true when the server stored it. `record` becomes the
    // record as the server gives it back (the same when it gives none).
    bool SaveOldSysRec(QString& record);
    // The newer server: the login with the access code.
    void LoginWithCode(const QString& accessCode);
    void StartRestore();
    // The newer server: one data block (rows of 8 columns); its answer as a variant
    // array (a one-element array of -1 or -2, or row indices of the block). An answer
    // of more indices than the block has rows raises Exception and is not converted.
    Variant RestoreDigExt(const Variant& block);
    void EndRestore();

    // A block's rows as the wire carries them (dates as "yyyy-mm-dd", numbers as numbers).
    static QJsonArray BlockToJson(const Variant& block);
    // An answer of the wire as a variant array from 0 (a non-array answer: the value).
    static Variant AnswerToVariant(const QJsonValue& answer);

private:
    QJsonValue call(const QString& method, const QJsonArray& params = {});
    [[noreturn]] void raiseCancelled() const;

    Ago1ServerOptions options_;
    Ago1Abort* abort_ = nullptr;
    std::unique_ptr<RpcClient> client_;
};
