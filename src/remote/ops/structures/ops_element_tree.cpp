// The element tree of one structure version, built or read back from its saved copy.
#include "core/data/table_data_session.h"
#include "core/process/settings.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/element_tree.h"

namespace {

// Serves both tree requests. `reports` decides only whether an exception that leaves
// BuildDefectTree is reported here; the builder gets the report callback either way.
Variant defectTree(TZuvoServerApplication& s, int zuvoId, bool rebuild, const Variant& key, bool reports)
{
    // Lets the builder report a failure under a method name it supplies; the SQL info is read when
    // the callback runs, not when it is made.
    auto report = [&s](const std::exception& e, const QString& method) {
        s.reportServerError(&e, method, s.lastSqlInfo());
    };
    ElementTreeOptions options;
    options.maxNodes = s.settings().maxTreeNodes();
    if (!reports)
        return BuildDefectTree(s.module<TableDataSession>(), zuvoId, rebuild, key, report, options);
    try {
        return BuildDefectTree(s.module<TableDataSession>(), zuvoId, rebuild, key, report, options);
    } catch (const std::exception& e) {
        // For zuvoId 15 the text is the label, 15, a blank and then the last SQL info.
        s.reportServerError(&e, QStringLiteral("DefectTreeRequest"),
                            QStringLiteral("ЗУВО: ") + QString::number(zuvoId) + QLatin1Char(' ') + s.lastSqlInfo());
        throw;
    }
}

}  // namespace

void registerElementTreeOperations(OperationRegistry& r)
{
    r.method(
        "DefectTreeRequest", SessionNeed::Admitted,
        {{"i_zuvo", ArgType::Integer}, {"Rebuild", ArgType::Boolean}, {"h_i_zuvo", ArgType::Any}},
        [](TZuvoServerApplication& s, int zuvoId, bool rebuild, const Variant& versionKey) {
            return defectTree(s, zuvoId, rebuild, versionKey, true);
        },
        reportedByHandler());
    // Here the version key comes before Rebuild, the reverse of DefectTreeRequest; the lambda
    // follows this list and puts the two in defectTree's order. With false, defectTree lets an
    // exception pass without a report of its own.
    r.method("DefectTreeRequest2", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}, {"Rebuild", ArgType::Boolean}},
             [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, bool rebuild) {
                 return defectTree(s, zuvoId, rebuild, versionKey, false);
             });
}
