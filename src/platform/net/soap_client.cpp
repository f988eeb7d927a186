#include "platform/net/soap_client.h"

#include "platform/system_threads.h"
#include "platform/texts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QXmlStreamWriter>
#include <chrono>
#include <future>

namespace {

const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Bytes of a response the transport holds before they are taken.
constexpr qint64 kReadPiece = 64 * 1024;

}  // namespace

QString addressWithoutCredentials(const QString& address)
{
    const qsizetype start = address.indexOf(QLatin1String("//"));
    if (start < 0)
        return address;
    qsizetype end = address.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(c, start + 2);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start + 2)
        return address;
    return address.left(start + 2) + address.mid(at + 1);
}

QString textWithoutCredentials(const QString& text, const QString& address)
{
    if (addressWithoutCredentials(address) == address)
        return text;
    // The address as given and as Qt writes it (percent-encoded or decoded), whole and as
    // its user information alone (user[:password]@).
    const QUrl url(address);
    QStringList forms = {address};
    if (url.isValid())
        forms << url.toString(QUrl::FullyEncoded) << url.toString(QUrl::PrettyDecoded);
    QString out = text;
    for (const QString& form : forms) {
        const QString clean = addressWithoutCredentials(form);
        const qsizetype start = form.indexOf(QLatin1String("//"));
        if (start < 0 || clean == form)
            continue;
        out.replace(form, clean);
        out.replace(form.mid(start + 2, form.size() - clean.size()), QString());
    }
    if (url.isValid() && !url.userName().isEmpty()) {
        const QString password = url.password(QUrl::FullyDecoded);
        out.replace(url.userName(QUrl::FullyDecoded) + (password.isEmpty() ? QString() : QLatin1Char(':') + password) +
                        QLatin1Char('@'),
                    QString());
    }
    return out;
}

QByteArray soapRequestEnvelope(const SoapObject& request)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kEnvelopeNs, QStringLiteral("SOAP-ENV"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    const SoapClass& cls = request.soapClass();
    // Declared on the request's element itself (declared before it, the namespace would
    // go on Body).
    w.writeStartElement(QStringLiteral("NS1:") + cls.wireName());
    w.writeNamespace(cls.namespaceUri(), QStringLiteral("NS1"));
    writeSoapFields(w, request);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

std::unique_ptr<SoapObject> soapResponseOf(const QByteArray& envelope, const SoapClass& responseClass,
                                           const QString& address, const SoapReadLimits& limits)
{
    // Read as a stream under the limits, no tree built: the first element of the first
    // Body of the envelope is the answer (or its fault); the rest of the document is
    // read to its end under the same rules, so that an answer that is not well formed
    // is refused whole.
    SoapStreamReader reader(envelope, limits, address);
    auto noBody = [&] {
        throw ESoapError(textOf(PlatformText::SoapBadResponse).arg(address, QStringLiteral("Envelope/Body")));
    };
    auto nextElement = [&](bool orEnd) {
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndDocument || (orEnd && token == QXmlStreamReader::EndElement))
                return false;
        }
    };
    if (!nextElement(false))
        reader.fail(QStringLiteral("EndDocument"));
    if (reader.xml().name() != QLatin1String("Envelope") || reader.xml().namespaceUri() != kEnvelopeNs) {
        reader.finish();
        noBody();
    }
    // The children of the envelope up to its Body.
    for (;;) {
        if (!nextElement(true)) {
            reader.finish();
            noBody();
        }
        if (reader.xml().name() == QLatin1String("Body") && reader.xml().namespaceUri() == kEnvelopeNs)
            break;
        reader.skipElement();
    }
    if (!nextElement(true)) {
        reader.finish();
        noBody();
    }
    const QString name = reader.xml().name().toString();
    if (name == QLatin1String("Fault") && reader.xml().namespaceUri() == kEnvelopeNs) {
        // SOAP 1.1 leaves faultcode and faultstring unqualified; the first of each counts.
        QString code;
        QString text;
        bool haveCode = false;
        bool haveText = false;
        while (nextElement(true)) {
            const QStringView child = reader.xml().name();
            const bool isCode = child == QLatin1String("faultcode") && reader.xml().namespaceUri().isEmpty();
            const bool isText = child == QLatin1String("faultstring") && reader.xml().namespaceUri().isEmpty();
            if (isCode && !haveCode) {
                code = reader.elementText().trimmed();
                haveCode = true;
            } else if (isText && !haveText) {
                text = reader.elementText().trimmed();
                haveText = true;
            } else {
                reader.skipElement();
            }
        }
        reader.finish();
        throw ESoapFault(textOf(PlatformText::SoapFault).arg(address, code, text));
    }
    if (name != responseClass.wireName()) {
        reader.finish();
        throw ESoapError(textOf(PlatformText::SoapUnexpectedResponse).arg(address, name, responseClass.wireName()));
    }
    std::unique_ptr<SoapObject> response = readSoapObject(reader, responseClass);
    reader.finish();
    return response;
}

namespace {

struct HttpAnswer {
    int status = 0;
    QString reason;
    QByteArray body;
};

}  // namespace

// Lives in the client's I/O thread; everything it holds is touched only there, except
// the promise of the call in progress, which the calling thread waits on.
class SoapClientIo : public QObject {
public:
    QNetworkAccessManager* manager = nullptr;

    void post(const QUrl& url, const QString& address, const QByteArray& envelope, const SoapClientOptions& options,
              const QList<QSslCertificate>& extraCa, const QByteArray& authorization, const QByteArray& soapAction,
              std::shared_ptr<std::promise<HttpAnswer>> promise)
    {
        if (manager == nullptr) {
            manager = new QNetworkAccessManager(this);
            manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        request.setRawHeader(QByteArrayLiteral("SOAPAction"), '"' + soapAction + '"');
        if (!authorization.isEmpty())
            request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!extraCa.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(extraCa);
            request.setSslConfiguration(ssl);
        }
        // The body as it is sent: a compressed one would grow past its limit only once
        // the transport had unpacked it.
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
        QNetworkReply* reply = manager->post(request, envelope);
        // The transport takes no more from the connection than this before the body read
        // so far is taken here: a body without a length (chunked) is counted against its
        // limit as it arrives, not once it has all come. The transport's thread learns the
        // size only once the request has started there, so it is told after that (the
        // start is queued by the post, this after it), and again with the headers.
        QTimer::singleShot(0, reply, [reply] { reply->setReadBufferSize(kReadPiece); });
        struct State {
            std::shared_ptr<std::promise<HttpAnswer>> promise;
            QByteArray body;
            bool timedOut = false;
            bool tooLarge = false;
        };
        auto state = std::make_shared<State>();
        state->promise = std::move(promise);
        const qint64 limit = options.maxResponseBytes;
        connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limit] {
            if (state->tooLarge)
                return;
            state->body += reply->readAll();
            if (state->body.size() > limit) {
                state->tooLarge = true;
                state->body.clear();
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, limit] {
            reply->setReadBufferSize(kReadPiece);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limit && !state->tooLarge) {
                state->tooLarge = true;
                reply->abort();
            }
        });
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply, state] {
            state->timedOut = true;
            reply->abort();
        });
        timer->start(std::chrono::seconds(options.timeoutSeconds));
        connect(reply, &QNetworkReply::finished, reply, [reply, state, address, options] {
            reply->deleteLater();
            if (state->timedOut) {
                state->promise->set_exception(std::make_exception_ptr(ESoapError(
                    textOf(PlatformText::SoapTimeout).arg(address, QString::number(options.timeoutSeconds)))));
                return;
            }
            if (state->tooLarge) {
                state->promise->set_exception(
                    std::make_exception_ptr(ESoapError(textOf(PlatformText::SoapResponseTooLarge)
                                                           .arg(address, QString::number(options.maxResponseBytes)))));
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) {
                state->promise->set_exception(std::make_exception_ptr(
                    ESoapError(textOf(PlatformText::SoapConnectionFailed)
                                   .arg(address, textWithoutCredentials(reply->errorString(),
                                                                        reply->url().toString(QUrl::FullyEncoded))))));
                return;
            }
            state->body += reply->readAll();
            if (state->body.size() > options.maxResponseBytes) {
                state->promise->set_exception(
                    std::make_exception_ptr(ESoapError(textOf(PlatformText::SoapResponseTooLarge)
                                                           .arg(address, QString::number(options.maxResponseBytes)))));
                return;
            }
            HttpAnswer answer;
            answer.status = status.toInt();
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            answer.body = std::move(state->body);
            state->promise->set_value(std::move(answer));
        });
    }
};

SoapClient::SoapClient(SoapClientOptions options) : options_(std::move(options))
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("SoapClientIo"));
    thread_->start();
    io_ = new SoapClientIo;
    io_->moveToThread(thread_);
}

SoapClient::~SoapClient()
{
    DeleteInThreadAndEnd(io_, *thread_);
    delete thread_;
}

std::unique_ptr<SoapObject> SoapClient::call(const QString& operation, const SoapObject& request,
                                             const SoapClass& responseClass)
{
    const QString& address = address_;
    const QString scheme = url_.scheme().toLower();
    if (!url_.isValid() || url_.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ESoapError(textOf(PlatformText::SoapUnsupportedAddress).arg(address));
    QList<QSslCertificate> extraCa;
    if (!options_.caCertificatesFile.isEmpty()) {
        extraCa = QSslCertificate::fromPath(options_.caCertificatesFile, QSsl::Pem);
        if (extraCa.isEmpty())
            throw ESoapError(textOf(PlatformText::SoapCaCertificates).arg(options_.caCertificatesFile));
    }

    const QByteArray envelope = soapRequestEnvelope(request);
    if (observer_ != nullptr)
        observer_->beforeExecute(operation, envelope);

    auto promise = std::make_shared<std::promise<HttpAnswer>>();
    std::future<HttpAnswer> answer = promise->get_future();
    SoapClientIo* io = io_;
    const QUrl url = url_;
    const QString addressCopy = address_;
    const SoapClientOptions options = options_;
    // Preemptive basic authentication: the credentials go with the request itself, so
    // that a service that answers 401 is not asked twice.
    QByteArray authorization;
    if (!userName_.isEmpty())
        authorization = QByteArrayLiteral("Basic ") + (userName_ + QLatin1Char(':') + password_).toUtf8().toBase64();
    QByteArray soapAction = soapAction_.toUtf8();
    soapAction.replace('"', QByteArray());
    QMetaObject::invokeMethod(
        io, [io, url, addressCopy, envelope, options, extraCa, authorization, soapAction, promise] {
            io->post(url, addressCopy, envelope, options, extraCa, authorization, soapAction, promise);
        });
    // The I/O thread's own timer ends the call; the margin only guards against a lost
    // answer, so that a caller never waits for ever.
    if (answer.wait_for(std::chrono::seconds(options_.timeoutSeconds) + std::chrono::seconds(30)) !=
        std::future_status::ready)
        throw ESoapError(textOf(PlatformText::SoapTimeout).arg(address, QString::number(options_.timeoutSeconds)));
    const HttpAnswer http = answer.get();
    if (observer_ != nullptr)
        observer_->afterExecute(operation, http.body);

    if (http.status == 200)
        return soapResponseOf(http.body, responseClass, address, options_.reading);
    // SOAP 1.1 answers a fault with status 500; any other 500 is the web server's own.
    if (http.status == 500) {
        try {
            soapResponseOf(http.body, responseClass, address, options_.reading);
        } catch (const ESoapFault&) {
            throw;
        } catch (const ESoapError&) {
        }
    }
    if (http.status == 401)
        throw ESoapError(textOf(PlatformText::SoapUnauthorized).arg(address));
    throw ESoapError(textOf(PlatformText::SoapHttpStatus).arg(address, QString::number(http.status), http.reason));
}
