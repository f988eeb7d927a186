#include "modules/document_context.h"

#include "core/data/table_data_host.h"
#include "core/process/settings.h"

const QStringList& DocumentProfileKeys()
{
    // The track kinds of the summary statement 2; the root of the technical-documentation
    // service that the exports send to; the period of the structure books.
    static const QStringList keys{QStringLiteral("UXML_COMMON2_MAIN"),   QStringLiteral("UXML_COMMON2_APPROACH"),
                                  QStringLiteral("UXML_COMMON2_OTHERS"), QStringLiteral("UXML_QEL_URL"),
                                  QStringLiteral("UXML_BOOK_PERIOD"),    QStringLiteral("UXML_DATE_BOOKSTART"),
                                  QStringLiteral("UXML_DATE_BOOKEND")};
    return keys;
}

DocumentContext DocumentContextOf(TableDataHost& host, std::optional<TDateTime> date)
{
    DocumentContext c;
    c.database = &host.database();
    c.userId = host.userId();
    c.userStatusId = host.userStatusId();
    c.currentDate = date.value_or(host.sql().currentDate());
    c.engine = host.sql().engine();
    c.guide1991 = host.assessmentByGuide1991Available();
    c.ballTableDeclared = host.ballTableDeclared();
    // A value no profile element can hold tells a missing key from an empty value.
    const QString missing(QChar(0x1));
    for (const QString& key : DocumentProfileKeys()) {
        const QString value = host.userPrefString(key, missing);
        if (value != missing)
            c.profileStrings[key] = value;
    }
    if (const Kem3Settings* s = host.kem3Settings()) {
        c.qelConfiguredRoot = s->qelServiceUrl();
        c.qelOptions.timeoutSeconds = s->qelTimeoutSeconds();
        c.qelOptions.maxResponseBytes = s->qelMaxResponseSize();
        c.qelOptions.caCertificatesFile = s->qelCaCertificates();
        c.qelOptions.reading.maxDepth = s->soapMaxDepth();
        c.qelOptions.reading.maxElements = s->soapMaxElements();
    }
    return c;
}
