#pragma once
// The one entry through which a document module sends a filled request to the
// documentation service: SendQelRequest recognises the request by its class (the 32
// one-stage forms in their order, then the two stages of the eleven two-stage blanks),
// sends it through the matching sender, and when the service accepted it keeps its
// results (qel_results.h) in one transaction. It never raises: the outcome is an empty
// text (sent, accepted and kept) or the message that the document record carries.
//
// It runs in the document's thread and blocks it for the call; the HTTP exchange runs on
// the SOAP client's own thread. The stores take the connection (and its lock) only after
// the answer came, for the short time of their statements.
#include "passport/qel/qel_results.h"
#include "passport/qel/qel_send.h"

#include <QString>
#include <functional>
#include <optional>

class Connection;
class Query;
class TDocDataModule;

// What sending needs of the server object of the client whose document it sends, and
// what one sending of a build tells the next. One per document build.
class QelServer {
public:
    // A text preference of the user's or the common profile (GetUserPrefString).
    using PrefReader = std::function<QString(const QString& name, const QString& defaultValue)>;

    // ConfiguredRoot is the service root the server's settings name ([QEL] ServiceUrl),
    // used when the preference UXML_QEL_URL is not set; Prepare is the hook of the
    // stores' statements.
    QelServer(Connection& database, PrefReader prefs, QString configuredRoot, SoapClientOptions options = {},
              std::function<void(Query&)> prepare = {});

    Connection& Database() const { return database_; }
    QString GetUserPrefString(const QString& name, const QString& defaultValue) const;
    // The root the next request goes to: the preference, read anew on every call, else
    // the configured root; neither raises EQelError.
    QString ServiceRoot() const;
    const SoapClientOptions& Options() const { return options_; }
    QelStoreTarget StoreTarget() const { return {database_, prepare_}; }

    // The id the service gave the inspection book accepted (and kept) last in this
    // build: the document that the book's first update, whose DocId is -1, updates.
    std::optional<qint64> InspectionBookDocId;

private:
    Connection& database_;
    PrefReader prefs_;
    QString configuredRoot_;
    SoapClientOptions options_;
    std::function<void(Query&)> prepare_;
};

// The server of a document module's sending: its connection and the hook of its
// statements, the documentation service its context names (the profile's UXML_QEL_URL
// as it stood when the document was requested, else the server's [QEL] ServiceUrl) and
// the limits of a call. The module outlives it.
QelServer QelServerOf(TDocDataModule& module);

// Sends Request (null: none) for structure IZuvo, version HZuvo (13 bytes). Empty when
// it was sent, accepted and its results kept; otherwise the message: "Невозможно
// отправить пустой запрос.", "Невозможно сформировать запрос для " and the class, the
// service's refusal, a store's failure, or for any failure of the call "При вызове
// веб-службы "<form>" возникла ошибка:" with the error and both texts of the exchange.
// An inspection-book update whose DocId is -1 gets the id of the book accepted before it
// in the same build (the request is changed); without one it is not sent.
QString SendQelRequest(SoapObject* request, QelServer& server, int izuvo, const Variant& hzuvo);
