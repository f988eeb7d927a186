#include "modules/document_context.h"

#include "core/data/table_data_host.h"

const QStringList& DocumentProfileKeys()
{
    // The track kinds of the summary statement 2.
    static const QStringList keys{QStringLiteral("UXML_COMMON2_MAIN"), QStringLiteral("UXML_COMMON2_APPROACH"),
                                  QStringLiteral("UXML_COMMON2_OTHERS")};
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
    return c;
}
