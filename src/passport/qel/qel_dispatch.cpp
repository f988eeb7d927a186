#include "passport/qel/qel_dispatch.h"

#include "core/process/error_report.h"
#include "modules/data_module.h"
#include "passport/qel/qel_stages.h"
#include "passport/qel/texts.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

QelServer::QelServer(Connection& database, PrefReader prefs, QString configuredRoot, SoapClientOptions options,
                     std::function<void(Query&)> prepare)
    : database_(database),
      prefs_(std::move(prefs)),
      configuredRoot_(std::move(configuredRoot)),
      options_(std::move(options)),
      prepare_(std::move(prepare))
{
}

QString QelServer::GetUserPrefString(const QString& name, const QString& defaultValue) const
{
    return prefs_ ? prefs_(name, defaultValue) : defaultValue;
}

QString QelServer::ServiceRoot() const
{
    return QelServiceRoot(GetUserPrefString(QStringLiteral("UXML_QEL_URL"), QString()), configuredRoot_);
}

QelServer QelServerOf(TDocDataModule& module)
{
    const DocumentContext context = module.Context();
    const auto it = context.profileStrings.find(QStringLiteral("UXML_QEL_URL"));
    const QString preferred = it != context.profileStrings.end() ? it->second : QString();
    return QelServer(
        module.Database(),
        [preferred](const QString& name, const QString& defaultValue) {
            return name == u"UXML_QEL_URL" && !preferred.isEmpty() ? preferred : defaultValue;
        },
        context.qelConfiguredRoot, context.qelOptions,
        [&module](Query& query) {
            // The module's statements: its date, its dialect, its last query text.
            module.HookQuery(query);
            query.callBeforeOpen();
        });
}

namespace {

bool isRequestOf(const SoapObject& request, const char* className)
{
    return request.soapClass().inherits(QelMessageClass(QString::fromLatin1(className)));
}

// Keeps what the service accepted, all in one transaction: the defect rows of a
// two-stage blank, then the document row and its source rows (or the inspection book's
// rows). A store that fails leaves nothing of this request in the tables.
void keepResults(QelServer& server, SoapObject& request, const SoapObject& response, int izuvo, const Variant& hzuvo,
                 QString& message)
{
    const QelStoreTarget target = server.StoreTarget();
    const SoapClass& cls = request.soapClass();
    const bool book = isRequestOf(request, "PU30Request");
    Transaction t(target.database);
    if (const int stageForm = QelStageFormIndex(cls); stageForm >= 0)
        StoreDefectResults(target, izuvo, hzuvo, message, stageForm, response, request);
    if (message.isEmpty()) {
        if (book || isRequestOf(request, "PU30_1Request"))
            StorePu30Results(target, request, response, message);
        else
            StoreQelResult(target, izuvo, hzuvo, message, QelRequestDocKind(cls), response, request);
    }
    if (!message.isEmpty())
        return;  // the guard rolls the transaction back
    t.commit();
    if (book)
        server.InspectionBookDocId = QelResponseDocId(response);
}

// The message of a call that failed: the form, the error, and the texts of the exchange
// as far as it went.
QString failureMessage(const QString& caption, const QString& error, const TMyHookObject* hook)
{
    const QString crlf = QStringLiteral("\r\n");
    return textOf(QelText::CallFailed).arg(caption) + crlf + error + QStringLiteral(" ") + crlf +
           textOf(QelText::ResponseLabel) + crlf + (hook ? hook->ResponseText : QString()) + crlf +
           textOf(QelText::RequestLabel) + crlf + (hook ? hook->RequestText : QString());
}

}  // namespace

QString SendQelRequest(SoapObject* request, QelServer& server, int izuvo, const Variant& hzuvo)
{
    QString message;
    QString caption = textOf(QelText::UnknownCaption);
    std::unique_ptr<TMyHookObject> hook;
    try {
        hook = std::make_unique<TMyHookObject>(server.Options());
        if (request == nullptr)
            return textOf(QelText::EmptyRequest);
        const SoapClass& cls = request->soapClass();
        QelFormAnswer answer;
        // A request whose results could not be kept is not sent: the service would hold
        // a document that every later export sent again.
        if (const QelOneStageForm* form = QelOneStageFormOf(cls)) {
            caption = QString::fromUtf8(form->caption);
            if (isRequestOf(*request, "PU30Request"))
                server.InspectionBookDocId.reset();  // a new book: its updates wait for its own id
            if (isRequestOf(*request, "PU30_1Request"))
                FillPu30UpdateDocId(*request, server.InspectionBookDocId);
            if (const QString why = QelUnstorableReason(server.StoreTarget(), *request); !why.isEmpty())
                return why;
            answer = SendQelForm(server.ServiceRoot(), *request, *hook);
        } else if (IsQelStage1Request(cls) || IsQelStage2Request(cls)) {
            caption = QelRequestCaption(*request, caption);
            if (const QString why = QelUnstorableReason(server.StoreTarget(), *request); !why.isEmpty())
                return why;
            answer = IsQelStage1Request(cls)
                         ? SendQelStage1(server.ServiceRoot(), *request, QelStageFormIndex(cls), *hook)
                         : SendQelStage2(server.ServiceRoot(), *request, QelStageFormIndex(cls), *hook);
        } else {
            return textOf(QelText::CannotBuildRequest) + cls.name();
        }
        message = answer.message;
        if (message.isEmpty())
            keepResults(server, *request, *answer.response, izuvo, hzuvo, message);
    } catch (const std::exception& e) {
        message = failureMessage(caption, ExceptionMessage(e), hook.get());
    } catch (...) {
        message = failureMessage(caption, QString(), hook.get());
    }
    return message;
}
