#include "passport/qel/qel_send.h"

#include "core/process/settings.h"
#include "passport/qel/texts.h"
#include "platform/format.h"
#include "platform/net/xml_cut.h"
#include "platform/texts.h"

#include <QXmlStreamWriter>
#include <limits>

TMyHookObject::TMyHookObject(SoapClientOptions options) : client_(std::move(options))
{
    client_.setObserver(this);
}

TMyHookObject::~TMyHookObject()
{
    client_.setObserver(nullptr);
}

void TMyHookObject::beforeExecute(const QString&, const QByteArray& envelope)
{
    RequestText = QString::fromUtf8(envelope);
}

void TMyHookObject::afterExecute(const QString&, const QByteArray& response)
{
    // The service answers in UTF-8; read as such, its Cyrillic stays readable in the
    // message that quotes it.
    ResponseText = QString::fromUtf8(response);
}

SoapClientOptions QelClientOptions(const Kem3Settings& settings)
{
    SoapClientOptions o;
    o.timeoutSeconds = settings.qelTimeoutSeconds();
    o.maxResponseBytes = settings.qelMaxResponseSize();
    o.caCertificatesFile = settings.qelCaCertificates();
    o.reading.maxDepth = settings.soapMaxDepth();
    o.reading.maxElements = settings.soapMaxElements();
    return o;
}

QString QelServiceRoot(const QString& preference, const QString& configuredRoot)
{
    if (!preference.trimmed().isEmpty())
        return preference.trimmed();
    if (!configuredRoot.trimmed().isEmpty())
        return configuredRoot.trimmed();
    throw EQelError(textOf(QelText::NoServiceAddress));
}

QString CutText(const QString& s, int maxLen)
{
    const QString trimmed = Trim(s);
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (c == QLatin1Char(' ') && !out.isEmpty() && out.back() == QLatin1Char(' '))
            continue;
        out.append(c);
    }
    if (maxLen <= 0)
        return QString();
    if (out.size() > maxLen)
        out.truncate(maxLen);
    return out;
}

QString QelServiceUrl(const QString& base, const QString& form)
{
    return base + QLatin1String("/WAS/QEL/") + form + QLatin1String("/services");
}

QString RequestToXmlText(const SoapObject& request)
{
    QString body;
    QXmlStreamWriter w(&body);
    w.writeStartElement(QStringLiteral("NS1:") + request.soapClass().name());
    w.writeNamespace(QStringLiteral("NS1"), QStringLiteral("NS1"));
    w.writeStartElement(QStringLiteral("NS2:test"));
    w.writeNamespace(QStringLiteral("test"), QStringLiteral("NS2"));
    writeSoapFields(w, request);
    w.writeEndElement();
    w.writeEndElement();
    // Lines joined by CR LF: a line feed inside a value becomes CR LF too, which an XML
    // reader reads back as the line feed it was.
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n") + body;
    xml.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return cutXmlText(CutText(xml, std::numeric_limits<int>::max()), kQelXmlTextLimit);
}

void QelAddLine(SoapObject& request, const QString& text)
{
    const QString cls = request.soapClass().name();
    const char* field = nullptr;
    if (cls == QLatin1String("PU12_22docRequest") || cls == QLatin1String("PU13_22docRequest"))
        field = "sod";
    else if (cls == QLatin1String("PU12a_22Request"))
        field = "P_11_str254";
    if (field == nullptr)
        throw EQelError(textOf(PlatformText::SoapNoField).arg(cls, QStringLiteral("table1")));
    request.append(u"table1").setText(QString::fromLatin1(field), text.left(254));
}

const std::vector<QelOneStageForm>& QelOneStageForms()
{
    // The order in which a request is matched (a request matches the first form whose
    // class it is or derives from).
    static const std::vector<QelOneStageForm> forms = {
        {"PU15docRequest", "pu15", "PU15doc", "ПУ-15"},
        {"PU15adocRequest", "pu15a", "PU15adoc", "ПУ-15а"},
        {"PU15bdocRequest", "pu15b", "PU15bdoc", "ПУ-15б"},
        {"PU15gRequest", "pu15g", "PU15g", "ПУ-15г"},
        {"PU17docRequest", "pu17", "PU17doc", "ПУ-17"},
        {"PU17VdocRequest", "pu17v", "PU17Vdoc", "ПУ-17в"},
        {"PU17BdocRequest", "pu17b", "PU17Bdoc", "ПУ-17б"},
        {"PU15vdocRequest", "pu15v", "PU15vdoc", "ПУ-15в"},
        {"PU17AdocRequest", "pu17a", "PU17Adoc", "ПУ-17a"},
        {"PU17GdocRequest", "pu17g", "PU17Gdoc", "ПУ-17г"},
        {"PU12docRequest", "pu12", "PU12doc", "ПУ-12"},
        {"PU12_1Request", "pu12_1", "PU12_1", "ПУ-12.1"},
        {"PU12_19docRequest", "pu12_19", "PU12_19doc", "ПУ-12.19"},
        {"PU12_20docRequest", "pu12_20", "PU12_20doc", "ПУ-12.20"},
        {"PU12_22docRequest", "pu12_22", "PU12_22doc", "ПУ-12.22"},
        {"PU12a_22Request", "pu12a_22", "PU12a_22", "ПУ-12a.22"},
        {"PU13_22docRequest", "pu13_22", "PU13_22doc", "ПУ-13.22"},
        {"PU12_18Request", "pu12_18", "PU12_18", "ПУ-12.18"},
        {"PU13_18docRequest", "pu13_18", "PU13_18doc", "ПУ-13.18"},
        {"PU12a_1docRequest", "pu12a_1", "PU12a_1doc", "ПУ-12a.1-2"},
        {"PU12a_12docRequest", "pu12a_12", "PU12a_12doc", "ПУ-12a.12"},
        {"PU16Request", "pu16", "PU16", "ПУ-16"},
        {"PU16aRequest", "pu16a", "PU16a", "ПУ-16a"},
        {"PU16bRequest", "pu16b", "PU16b", "ПУ-16б"},
        {"PU16vRequest", "pu16v", "PU16v", "ПУ-16в"},
        {"PU13_7Request", "pu13_7", "PU13_7", "ПУ-13.7"},
        {"PU13_19docRequest", "pu13_19", "PU13_19doc", "ПУ-13.19"},
        {"PU13_21docRequest", "pu13_21", "PU13_21doc", "ПУ-13.21"},
        {"PU12_21docRequest", "pu12_21", "PU12_21doc", "ПУ-12.21"},
        {"PU12a_21Request", "pu12a_21", "PU12a_21", "ПУ-12a.21"},
        {"PU30Request", "pu30", "PU30", "ПУ-30"},
        {"PU30_1Request", "pu30", "PU30_1", "ПУ-30 обновление"},
    };
    return forms;
}

const QelOneStageForm* QelOneStageFormOf(const SoapClass& request)
{
    for (const QelOneStageForm& f : QelOneStageForms())
        if (request.inherits(QelMessageClass(QString::fromLatin1(f.requestClass))))
            return &f;
    return nullptr;
}

namespace {

const QelOperation& operationOf(const QelPort& port, const QString& name)
{
    for (const QelOperation& op : port.operations)
        if (op.name == name)
            return op;
    throw EQelError(textOf(QelText::UnknownMessage).arg(port.portType + QLatin1Char('.') + name));
}

std::unique_ptr<SoapObject> callOperation(const QString& base, const QelPort& port, const QelOperation& op,
                                          const SoapObject& request, TMyHookObject& hook)
{
    if (!request.soapClass().inherits(*op.request))
        throw EQelError(
            textOf(QelText::WrongRequest).arg(op.name, port.portType, op.request->name(), request.soapClass().name()));
    hook.client().setAddress(QelServiceUrl(base, port.path));
    return hook.client().call(op.wireName, request, *op.response);
}

}  // namespace

QelFormAnswer SendQelForm(const QString& base, const SoapObject& request, TMyHookObject& hook)
{
    const QelOneStageForm* form = QelOneStageFormOf(request.soapClass());
    if (form == nullptr)
        throw EQelError(textOf(QelText::CannotBuildRequest) + request.soapClass().name());
    const QelPort& port = QelPortOf(QString::fromLatin1(form->portType));
    QelFormAnswer answer;
    answer.response = callOperation(base, port, operationOf(port, QLatin1String(form->operation)), request, hook);
    answer.message = QelRefusalMessage(*answer.response, hook);
    return answer;
}

QString QelRefusalMessage(const SoapObject& response, const TMyHookObject& hook)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString texts = crlf + textOf(QelText::ResponseLabel) + crlf + hook.ResponseText + crlf +
                          textOf(QelText::RequestLabel) + crlf + hook.RequestText;
    // An answer that does not say it accepted the document is no acceptance: a value the
    // service left out is not read as 0.
    if (!response.isPresent(u"code"))
        return textOf(QelText::NoAnswerCode) + texts;
    const qint64 code = response.intValue(u"code");
    if (code != 0)
        return response.text(u"description") + crlf + textOf(QelText::ErrorCodeLabel) + QString::number(code) + texts;
    if (!response.isPresent(u"docid"))
        return textOf(QelText::NoDocumentId) + texts;
    if (const qint64 docId = response.intValue(u"docid"); docId <= 0)
        return textOf(QelText::BadDocumentId).arg(docId) + texts;
    return QString();
}

std::unique_ptr<SoapObject> CallQelOperation(const QString& base, const SoapObject& request, TMyHookObject& hook)
{
    const QelPort& port = QelPortOfClass(request.soapClass());
    const QelOperation* op = port.operationFor(request.soapClass());
    if (op == nullptr)
        throw EQelError(textOf(QelText::CannotBuildRequest) + request.soapClass().name());
    return callOperation(base, port, *op, request, hook);
}
