#pragma once
// A blocking SOAP 1.1 client (document/literal, UTF-8, an empty SOAPAction unless one is
// set, HTTP basic credentials when set): one call
// posts one request envelope to the bound address and reads the response element of
// the given class. The HTTP exchange runs on a private I/O thread that owns the
// QNetworkAccessManager, so the calling thread (a document's thread, or any other)
// blocks on the answer without running an event loop of its own: nothing queued for
// the caller runs in the middle of a call.
//
// Safety: only http:// and https:// addresses are posted to; https verifies the peer
// against the system's certificates and, when given, those of a PEM file; redirects are
// not followed (a service that answers 3xx is an error, so a request never travels on
// to another host or from https to http); the whole call has a time-out, and a response
// larger than its limit is abandoned as soon as it grows past it: the body is taken
// from the connection a bounded piece at a time, also when it comes in chunks without a
// length, and never unpacked by the transport (no compressed encodings are accepted).
// The response is read within limits of depth and of elements, and without a DTD.
#include "platform/net/soap_message.h"

#include <QUrl>
#include <memory>

class QThread;
class SoapClientIo;

ZUVO_DECLARE_EXCEPTION(ESoapFault, ESoapError)

inline constexpr int kDefaultSoapTimeoutSeconds = 60;
inline constexpr qint64 kDefaultSoapMaxResponseBytes = qint64(16) * 1024 * 1024;

struct SoapClientOptions {
    int timeoutSeconds = kDefaultSoapTimeoutSeconds;         // the whole call, from sending to the last byte
    qint64 maxResponseBytes = kDefaultSoapMaxResponseBytes;  // bytes of one response body, counted as they arrive
    SoapReadLimits reading;                                  // the depth and elements of the response
    QString caCertificatesFile;  // PEM certificates trusted for https besides the system's; empty: none
};

// Sees the texts of every call: the envelope before it is posted, the response body as
// it arrived (also of a fault or an HTTP error).
class SoapCallObserver {
public:
    virtual ~SoapCallObserver() = default;
    virtual void beforeExecute(const QString& operation, const QByteArray& envelope) = 0;
    virtual void afterExecute(const QString& operation, const QByteArray& response) = 0;
};

// The envelope of a request: its body holds one element, named after the request's
// class (its wire name) in that class's namespace, whose children are its fields.
QByteArray soapRequestEnvelope(const SoapObject& request);
// The response element of ResponseClass in Envelope, read by its fields' names while the
// envelope is read, within Limits (its depth and its elements), without a DTD (SOAP 1.1
// forbids one). A fault raises ESoapFault with its code and text; anything that is not
// such an envelope, or goes past the limits, raises ESoapError. Address names the
// service in the messages.
std::unique_ptr<SoapObject> soapResponseOf(const QByteArray& envelope, const SoapClass& responseClass,
                                           const QString& address, const SoapReadLimits& limits = {});

// The address with the user information of its authority (the "user:password@" before
// the host) left out, as messages, logs and clients may show it; anything else as given.
// An address that does not parse loses everything from "//" to the last "@" before the
// path.
QString addressWithoutCredentials(const QString& address);
// Text (an error message of the network layer) with the user information of `address`
// left out wherever it appears.
QString textWithoutCredentials(const QString& text, const QString& address);

class SoapClient {
public:
    explicit SoapClient(SoapClientOptions options = {});
    ~SoapClient();
    SoapClient(const SoapClient&) = delete;
    SoapClient& operator=(const SoapClient&) = delete;

    // The service's address as configured; the messages quote it without the user name
    // and password an address may carry (user:password@host).
    void setAddress(const QString& address)
    {
        address_ = addressWithoutCredentials(address);
        url_ = QUrl(address, QUrl::StrictMode);
    }
    const QString& address() const { return address_; }
    const SoapClientOptions& options() const { return options_; }
    // HTTP basic credentials sent with every call (none while the user name is empty).
    // The password is kept only here and in the request's header; no message, observer
    // or log ever sees it.
    void setCredentials(const QString& userName, const QString& password)
    {
        userName_ = userName;
        password_ = password;
    }
    // The SOAPAction header's value (without its quotes); empty: "".
    void setSoapAction(const QString& action) { soapAction_ = action; }
    // Not owned; null for none.
    void setObserver(SoapCallObserver* observer) { observer_ = observer; }

    // Posts Request to the bound address and waits for the answer. Raises ESoapError
    // with the system's text when the address is not http(s), the service cannot be
    // reached, does not answer in time, answers too much, answers with an HTTP error
    // or with something that is not a response of ResponseClass; ESoapFault for a fault.
    // A refusal of the credentials (HTTP 401) has a text of its own.
    std::unique_ptr<SoapObject> call(const QString& operation, const SoapObject& request,
                                     const SoapClass& responseClass);

private:
    SoapClientOptions options_;
    QString address_;
    QUrl url_;
    QString userName_;
    QString password_;
    QString soapAction_;
    SoapCallObserver* observer_ = nullptr;
    QThread* thread_ = nullptr;
    SoapClientIo* io_ = nullptr;
};
