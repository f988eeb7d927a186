// The condition assessment of a structure version at a date, whole and by parts.
#include "remote/operation_registry.h"
#include "remote/ops/structures/structure_modules.h"
#include "remote/server_application.h"
#include "structures/assessment.h"

namespace {

const char* const kResultNames[] = {"Ks",  "Km",  "Qs",  "Qm",  "Kbs", "Kbm",  "Kgs",
                                    "Kgm", "Kds", "Kdm", "Krs", "Krm", "def3", "def3m"};

}  // namespace

void registerAssessmentOperations(OperationRegistry& r)
{
    // The fourteen results are in/out arguments (their values in are not read);
    // left out, they start as nothing.
    std::vector<ArgSpec> args = {{"i_zuvo", ArgType::Integer},
                                 {"h_i_zuvo", ArgType::Any},
                                 {"aDate", ArgType::Date},
                                 {"Method", ArgType::Integer}};
    for (const char* name : kResultNames)
        args.emplace_back(name, ArgType::Any, ArgMode::Var, Variant());
    r.procedure("Assess", SessionNeed::Admitted, args, [](TZuvoServerApplication& s, std::vector<Variant>& a) {
        const Variant scores =
            s.module<TAssessmentModule>().Assess(a[0].toInt(), a[1], a[2].toDate(), a[3].toInt()).toArray();
        for (int i = 0; i < 14; ++i)
            a[size_t(4 + i)] = scores.at(i);
        return Variant();
    });
    r.procedure("AssessBL", SessionNeed::Admitted,
                {{"i_zuvo", ArgType::Integer},
                 {"h_i_zuvo", ArgType::Any},
                 {"aDate", ArgType::Date},
                 {"Method", ArgType::Integer},
                 {"PartsData", ArgType::Any, ArgMode::Var, Variant()}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    a[4] = s.module<TAssessmentModule>().AssessParts(a[0].toInt(), a[1], a[2].toDate(), a[3].toInt());
                    return Variant();
                });
}
