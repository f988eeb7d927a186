// The client's own transaction on its session's connection: begun, committed or
// rolled back on request, answered as (done, text) and never raised. Each session
// has its own connection, so a client's transaction never touches another's; an
// operation that keeps a transaction of its own (a Transaction guard) joins an open
// client transaction under a savepoint and undoes only its own work when it fails.
#include "platform/db/connection.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"

#include <exception>
#include <functional>

namespace {

Variant reply(bool done, const QString& text)
{
    return Variant::arrayOf({Variant(done), Variant(text)});
}

// Runs one step; any failure becomes the false reply with its message.
Variant guarded(const std::function<Variant()>& step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        return reply(false, ClientErrorText(e));
    } catch (...) {
        return reply(false, QString());
    }
}

}  // namespace

void registerTransactionOperations(OperationRegistry& r)
{
    // A session without a database answers with the failure's text, as every other
    // failure of these three: they never raise.
    r.method("StartTransaction", SessionNeed::Any, {}, [](TZuvoServerApplication& s) {
        return guarded([&s] {
            Connection& c = s.database();
            std::lock_guard lock(c.lock());
            if (c.inTransaction())
                return reply(false, textOf(RemoteText::TransactionAlreadyOpen));
            c.beginTransaction();
            if (!c.inTransaction())
                throw Exception(textOf(RemoteText::TransactionNotBegun));
            return reply(true, textOf(RemoteText::TransactionStartedReply));
        });
    });
    r.method("CommitTransaction", SessionNeed::Any, {}, [](TZuvoServerApplication& s) {
        return guarded([&s] {
            Connection& c = s.database();
            std::lock_guard lock(c.lock());
            if (!c.inTransaction())
                return reply(false, textOf(RemoteText::TransactionNotOpen));
            c.commit();
            if (c.inTransaction())
                throw Exception(textOf(RemoteText::TransactionNotEnded));
            return reply(true, textOf(RemoteText::TransactionEndedReply));
        });
    });
    r.method("RollBackTransaction", SessionNeed::Any, {}, [](TZuvoServerApplication& s) {
        return guarded([&s] {
            Connection& c = s.database();
            std::lock_guard lock(c.lock());
            if (!c.inTransaction())
                return reply(false, textOf(RemoteText::TransactionNotOpen));
            c.rollback();
            return reply(true, textOf(RemoteText::TransactionEndedReply));
        });
    });
    r.method("CheckTransaction", SessionNeed::Any, {},
             [](TZuvoServerApplication& s) { return Variant(s.database().inTransaction()); });
}
