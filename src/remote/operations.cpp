/*
 * Builds the server's one dispatch table on the first call and hands out the same constant table
 * on every later one. Families are added one after another: a family is named first, then its
 * registration function adds operations, which take the name set last. dispatchOperation() then
 * looks up a request's operation in this table, or passes the whole table on when the client asks
 * for its description.
 */
#include "remote/operation_registry.h"

// Every family of operations of the interface, in the order the description lists
// them. A family added later registers here.
const OperationRegistry& operationRegistry()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together. If add() raises ERegistryError, for a name taken twice or a handler that does not
    // fit its declaration, the table stays unbuilt, the caller gets the exception and the next
    // call tries again.
    static const OperationRegistry registry = [] {
        OperationRegistry r;
        r.beginFamily(QStringLiteral("object"), QStringLiteral("Object life and small properties"));
        registerObjectOperations(r);
        r.beginFamily(QStringLiteral("login"), QStringLiteral("Connection and authentication"));
        registerLoginOperations(r);
        r.beginFamily(QStringLiteral("log"), QStringLiteral("Debug log, error texts, log switches"));
        registerLogOperations(r);
        r.beginFamily(QStringLiteral("events"), QStringLiteral("Events and the change log"));
        registerEventOperations(r);
        r.beginFamily(QStringLiteral("query_prep"), QStringLiteral("The session's date and regional settings"));
        registerQueryPrepOperations(r);
        r.beginFamily(QStringLiteral("providers"), QStringLiteral("Data providers and their calls"));
        registerProviderOperations(r);
        r.beginFamily(QStringLiteral("queries"), QStringLiteral("Query execution and SQL values"));
        registerQueryOperations(r);
        r.beginFamily(QStringLiteral("metadata"), QStringLiteral("Catalogue questions of the editors"));
        registerMetadataOperations(r);
        r.beginFamily(QStringLiteral("preferences"), QStringLiteral("User preferences"));
        registerPreferenceOperations(r);
        // beginFamily() has to come before the registration call, because add() copies the current
        // family into each spec that names none. With these two lines swapped, VersionNumber would
        // be listed under "preferences".
        r.beginFamily(QStringLiteral("buffer"), QStringLiteral("Structure-id buffers, version number"));
        registerBufferOperations(r);
        r.beginFamily(QStringLiteral("jobs"), QStringLiteral("Background jobs and their polling"));
        registerJobOperations(r);
        r.beginFamily(QStringLiteral("transfer"), QStringLiteral("Document transfer in packets"));
        registerTransferOperations(r);
        r.beginFamily(QStringLiteral("ago1_transfer"),
                      QStringLiteral("Statistical tables sent to the AGO-1 statistics server"));
        registerAgo1TransferOperations(r);
        r.beginFamily(QStringLiteral("object_table"), QStringLiteral("Automation objects of the session"));
        registerObjectTableOperations(r);
        r.beginFamily(QStringLiteral("works_sync"),
                      QStringLiteral("Works synchronisation with the works-management service"));
        registerWorksSyncOperations(r);
        r.beginFamily(QStringLiteral("exports"), QStringLiteral("Exports of the register"));
        registerExportOperations(r);
        r.beginFamily(QStringLiteral("client_updates"), QStringLiteral("Client updates and the server's own update"));
        registerClientUpdateOperations(r);
        r.beginFamily(QStringLiteral("query_designer"), QStringLiteral("The query designer"));
        registerQueryDesignerOperations(r);
        r.beginFamily(QStringLiteral("transactions"), QStringLiteral("The client's own transaction"));
        registerTransactionOperations(r);
        // No beginFamily() here: the function begins its own families. An operation it added
        // before doing so would fall under "transactions".
        registerStructureFamilies(r);
        return r;
    }();
    return registry;
}
