#pragma once
// The lowest layer of sending to the technical-documentation service: the XML copy of a
// request (for test documents and the stored copy of a sent one), the text fitting of
// every request filler, the address of a form's service, the hook that keeps the texts
// of a call for messages, and the sending of one request of a one-stage form.
//
// Sending blocks the calling thread (a document's thread) for the call; the HTTP
// exchange runs on the SOAP client's own I/O thread, so no event loop runs inside the
// caller. Transport failures, faults and HTTP errors raise ESoapError with the system's
// text; a response with a non-zero code is no failure of the call but the message of
// the answer. Only code 0 with a document id above 0 accepts a document: an answer
// without its code or its document id (left out, or nil) accepts nothing.
#include "passport/qel/qel_ports.h"
#include "platform/net/soap_client.h"

#include <QString>
#include <memory>

class Kem3Settings;

// Texts longer than this are cut when a request's XML is stored or shown.
inline constexpr int kQelXmlTextLimit = 0xA0000;  // 655360 characters

// Listens to one SOAP client, which it owns, and keeps the texts of its last call.
class TMyHookObject final : public SoapCallObserver {
public:
    explicit TMyHookObject(SoapClientOptions options = {});
    ~TMyHookObject() override;

    SoapClient& client() { return client_; }

    // The request envelope of the last call as it was posted.
    QString RequestText;
    // The body of the last response as it arrived (UTF-8, read as such); empty when the
    // last call failed before an answer.
    QString ResponseText;

    void beforeExecute(const QString& operation, const QByteArray& envelope) override;
    void afterExecute(const QString& operation, const QByteArray& response) override;

private:
    SoapClient client_;
};

// The options of a call from kem3.ini: [Limits] QelTimeout, QelMaxResponseSize,
// SoapMaxDepth and SoapMaxElements, [QEL] CaCertificates.
SoapClientOptions QelClientOptions(const Kem3Settings& settings);
// The service root: the preference UXML_QEL_URL when it is set, else [QEL] ServiceUrl of
// kem3.ini. No address is built in: with neither set this raises EQelError.
QString QelServiceRoot(const QString& preference, const QString& configuredRoot);

// S without the characters of code 32 or less at either end, every run of blanks inside
// reduced to one blank (tabs and line breaks inside stay), then at most MaxLen characters.
QString CutText(const QString& s, int maxLen);
// Base + "/WAS/QEL/" + Form + "/services", nothing inserted or removed between them.
QString QelServiceUrl(const QString& base, const QString& form);
// The XML copy of a request: a document whose element, named after the request's class
// in the namespace "NS1", holds one element "test" in the namespace "test" with the
// request's fields as the SOAP body carries them; lines joined by CR LF, fitted by
// CutText to 655360 characters. A longer copy is cut before an element that would not
// fit and its open elements are closed, so that the stored text stays a document.
QString RequestToXmlText(const SoapObject& request);

// Appends one line to table1 of PU12_22docRequest, PU12a_22Request or PU13_22docRequest:
// a new item whose only field holds the first 254 characters of Text.
void QelAddLine(SoapObject& request, const QString& text);

// One of the 32 forms that go in one sending, in the order in which a request is matched.
struct QelOneStageForm {
    const char* requestClass;
    const char* portType;   // its path is the form word of the address
    const char* operation;  // the port's operation that takes the request
    const char* caption;    // the form as the messages name it
};
const std::vector<QelOneStageForm>& QelOneStageForms();
// The first form whose request class Request's class is or derives from; null when none.
const QelOneStageForm* QelOneStageFormOf(const SoapClass& request);

struct QelFormAnswer {
    std::unique_ptr<SoapObject> response;  // the service's response (code, description, docid)
    // Empty when the service accepted the request (code 0 and a document id above 0).
    // Otherwise, for a code other than 0, the description, CR LF, "Код ошибки:" and the
    // code; for an answer without its code or without a document id above 0, the
    // system's text that says so; then CR LF, "ASQELResponse:", CR LF, the response
    // body, CR LF, "KemZuvoRequest:", CR LF, the request envelope.
    QString message;
};

// The message of a response that accepts nothing (see QelFormAnswer); empty for one
// that accepts the request.
QString QelRefusalMessage(const SoapObject& response, const TMyHookObject& hook);

// Sends Request over the port of its one-stage form to QelServiceUrl(Base, form word)
// through the hook's client. A request of no one-stage form raises EQelError
// ("Невозможно сформировать запрос для " and its class name); the transport's failures
// raise ESoapError.
QelFormAnswer SendQelForm(const QString& base, const SoapObject& request, TMyHookObject& hook);
// The same for any request of any port (the two-stage forms' messages too): the port
// that declares its class, the operation that takes it. Returns the response.
std::unique_ptr<SoapObject> CallQelOperation(const QString& base, const SoapObject& request, TMyHookObject& hook);
