#pragma once
// DocumentContext: what a module is made with: the session's connection, user, current
// date and engine, and the two facts of its login that some kinds need. It is made in
// one place, DocumentContextOf, from the session as the table-data services see it;
// a module hands its own on to the modules it makes (TDocDataModule::Context).
#include "core/sql/sql_context.h"
#include "platform/net/soap_client.h"
#include "platform/variant.h"

#include <QString>

#include <map>
#include <optional>

class Connection;
class TableDataHost;

struct DocumentContext {
    Connection* database = nullptr;
    int32_t userId = 0;
    TDateTime currentDate = 0;
    SqlEngine engine{};              // the session's: its dialect and date literals
    bool guide1991 = false;          // the database has the 1991 guide's category column
    bool ballTableDeclared = false;  // the session's score table was declared at its login
    int32_t userStatusId = 0;        // the user's status: 10 views, 20 also edits, 30 administers
    // The profile strings a document reads (DocumentProfileKeys) as they stood when the
    // context was made, in the session's thread: a build in its own thread does not read
    // the profile while the session writes it. A key the profile lacks is not in the map.
    std::map<QString, QString> profileStrings{};
    // The technical-documentation service of the server's settings, read when the
    // context was made: [QEL] ServiceUrl (the root when the profile names none) and the
    // limits of one call ([Limits] QelTimeout and QelMaxResponseSize, [QEL] CaCertificates).
    QString qelConfiguredRoot{};
    SoapClientOptions qelOptions{};
};

// The keys of the user's (or the common) profile that the documents read.
const QStringList& DocumentProfileKeys();

// The context of the session behind `host`: its connection, user, engine and current
// date (or `date` in its place).
DocumentContext DocumentContextOf(TableDataHost& host, std::optional<TDateTime> date = std::nullopt);
