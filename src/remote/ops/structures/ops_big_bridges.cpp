// The division of big bridges into parts: the big bridges of a selection, the parts of
// one bridge, one element put into a part by hand, and a bridge divided anew by length.
// Each call makes its module with the session's user and current date. A failure is
// reported with the module's last statement and reaches the client; the writing
// operations run in a transaction of their own, or join the client's open one under a
// savepoint, so that a failure leaves nothing of their work and the client's own
// changes as they were.
#include "platform/db/connection.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/big_bridges.h"

#include <functional>

namespace {

// Runs `work` on a new module; a failure goes into the server's error reports under
// `method`, with the module's last statement, and on to the client.
Variant reported(TZuvoServerApplication& s, const char* method,
                 const std::function<Variant(TBigBridgeDataModule&)>& work)
{
    TBigBridgeDataModule module(s.documentContext());
    try {
        return work(module);
    } catch (const std::exception& e) {
        s.reportServerError(&e, QString::fromLatin1(method), module.LastSqlInfo);
        throw;
    }
}

}  // namespace

void registerBigBridgeOperations(OperationRegistry& r)
{
    r.method(
        "BigBridgeData", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, const Variant& zuvo) {
            if (zuvo.isEmpty() || zuvo.isNull())
                return Variant::null();
            return reported(s, "BigBridgeData", [&zuvo](TBigBridgeDataModule& m) { return m.GetBigBridgeData(zuvo); });
        },
        reportedByHandler());

    r.method(
        "BigBridgeParts", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey) {
            return reported(s, "BigBridgeParts",
                            [&](TBigBridgeDataModule& m) { return m.GetBridgeParts(zuvoId, versionKey); });
        },
        reportedByHandler());

    r.procedure(
        "BigBridgeSetSplitData", SessionNeed::Editor,
        {{"i_zuvo", ArgType::Integer},
         {"h_i_zuvo", ArgType::Any},
         {"elKind", ArgType::Integer},
         {"elNom", ArgType::Integer},
         {"partNom", ArgType::Integer},
         {"elDlina", ArgType::Double, ArgMode::In, Variant(0.0)}},
        [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, int elKind, int elNom, int partNom,
           double elLength) {
            reported(s, "BigBridgeSplitData", [&](TBigBridgeDataModule& m) {
                m.SetSplitData(zuvoId, versionKey, elKind, elNom, partNom, elLength);
                return Variant();
            });
        },
        reportedByHandler());

    // The bridge's current division goes and a new one is made, in one transaction.
    r.method(
        "BigBridgeAutoSplit", SessionNeed::Editor, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey) {
            return reported(s, "BigBridgeAutoSplit", [&](TBigBridgeDataModule& m) {
                Transaction tx(s.database());
                m.DeleteDivision(zuvoId, versionKey);
                Variant selection = Variant::createArray(varVariant, {{0, 0}, {1, 2}});
                selection.set(0, 1, Variant(zuvoId));
                selection.set(0, 2, versionKey);
                Variant result = m.AutoSplit(selection);
                tx.commit();
                return result;
            });
        },
        reportedByHandler());
}
