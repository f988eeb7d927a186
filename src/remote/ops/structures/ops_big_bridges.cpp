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
    r.method("BigBridgeData", SessionNeed::Admitted, {{"Zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 if (a[0].isEmpty() || a[0].isNull())
                     return Variant::null();
                 return reported(s, "BigBridgeData",
                                 [&a](TBigBridgeDataModule& m) { return m.GetBigBridgeData(a[0]); });
             });
    r.setReportsOwnErrors(QStringLiteral("BigBridgeData"));

    r.method("BigBridgeParts", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return reported(s, "BigBridgeParts",
                                 [&a](TBigBridgeDataModule& m) { return m.GetBridgeParts(a[0].toInt(), a[1]); });
             });
    r.setReportsOwnErrors(QStringLiteral("BigBridgeParts"));

    r.procedure("BigBridgeSetSplitData", SessionNeed::Admitted,
                {{"i_zuvo", ArgType::Integer},
                 {"h_i_zuvo", ArgType::Any},
                 {"elKind", ArgType::Integer},
                 {"elNom", ArgType::Integer},
                 {"partNom", ArgType::Integer},
                 {"elDlina", ArgType::Double, ArgMode::In, Variant(0.0)}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    return reported(s, "BigBridgeSplitData", [&a](TBigBridgeDataModule& m) {
                        m.SetSplitData(a[0].toInt(), a[1], a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toDouble());
                        return Variant();
                    });
                });
    r.setReportsOwnErrors(QStringLiteral("BigBridgeSetSplitData"));

    // The bridge's current division goes and a new one is made, in one transaction.
    r.method("BigBridgeAutoSplit", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return reported(s, "BigBridgeAutoSplit", [&a, &s](TBigBridgeDataModule& m) {
                     Transaction tx(s.database());
                     m.DeleteDivision(a[0].toInt(), a[1]);
                     Variant selection = Variant::createArray(varVariant, {{0, 0}, {1, 2}});
                     selection.set(0, 1, a[0]);
                     selection.set(0, 2, a[1]);
                     Variant result = m.AutoSplit(selection);
                     tx.commit();
                     return result;
                 });
             });
    r.setReportsOwnErrors(QStringLiteral("BigBridgeAutoSplit"));
}
