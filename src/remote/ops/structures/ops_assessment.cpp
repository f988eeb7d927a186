// The condition assessment of a structure version at a date, whole and by parts.
#include "remote/operation_registry.h"
#include "remote/ops/structures/structure_modules.h"
#include "remote/server_application.h"
#include "structures/assessment.h"

// Both operations pass the structure, version key, date and method to TAssessmentModule. Assess
// spreads the returned array over separate arguments, whereas AssessBL hands its result back whole
// in PartsData.
void registerAssessmentOperations(OperationRegistry& r)
{
    // The fourteen results are in/out arguments (their values in are not read); left
    // out, they start as nothing.
    auto result = [](const char* name) { return ArgSpec(name, ArgType::Any, ArgMode::Var, Variant()); };
    // The result names here, the lambda's parameters and `outs` must keep one order. All of them
    // are Variant references, so the compiler would not notice two that were swapped.
    r.procedure(
        "Assess", SessionNeed::Admitted,
        {{"i_zuvo", ArgType::Integer},
         {"h_i_zuvo", ArgType::Any},
         {"aDate", ArgType::Date},
         {"Method", ArgType::Integer},
         result("Ks"),
         result("Km"),
         result("Qs"),
         result("Qm"),
         result("Kbs"),
         result("Kbm"),
         result("Kgs"),
         result("Kgm"),
         result("Kds"),
         result("Kdm"),
         result("Krs"),
         result("Krm"),
         result("def3"),
         result("def3m")},
        [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, TDateTime date, int method, Variant& ks,
           Variant& km, Variant& qs, Variant& qm, Variant& kbs, Variant& kbm, Variant& kgs, Variant& kgm, Variant& kds,
           Variant& kdm, Variant& krs, Variant& krm, Variant& def3, Variant& def3m) {
            const Variant scores = s.module<TAssessmentModule>().Assess(zuvoId, versionKey, date, method).toArray();
            // Pairs each position of the scores with its argument: scores.at(0) goes to ks, at(1)
            // to km, at(12) to def3 and at(13) to def3m.
            Variant* const outs[] = {&ks, &km, &qs, &qm, &kbs, &kbm, &kgs, &kgm, &kds, &kdm, &krs, &krm, &def3, &def3m};
            // The bound is the length of `outs`; a result added there needs it raised, and Assess
            // must return at least that many values.
            for (int i = 0; i < 14; ++i)
                *outs[i] = scores.at(i);
        });
    // PartsData is replaced as a whole, so a value the client sends in it has no effect.
    r.procedure(
        "AssessBL", SessionNeed::Admitted,
        {{"i_zuvo", ArgType::Integer},
         {"h_i_zuvo", ArgType::Any},
         {"aDate", ArgType::Date},
         {"Method", ArgType::Integer},
         {"PartsData", ArgType::Any, ArgMode::Var, Variant()}},
        [](TZuvoServerApplication& s, int zuvoId, const Variant& versionKey, TDateTime date, int method,
           Variant& parts) { parts = s.module<TAssessmentModule>().AssessParts(zuvoId, versionKey, date, method); });
}
