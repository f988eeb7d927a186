// Structure-id buffers and the version number.
#include "core/data/zuvo_buffer.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

namespace {

TZuvoServerApplication& app(DispatchTarget& t)
{
    return static_cast<TZuvoServerApplication&>(t);
}

}  // namespace

void registerBufferOperations(OperationRegistry& r)
{
    r.property("VersionNumber", SessionNeed::Any, ArgType::Double,
               [](DispatchTarget&) { return Variant(kZuvoVersionNumber); });
    r.method("CreateZuvoBuffer", SessionNeed::Admitted, {{"Zuvo", ArgType::Any, ArgMode::Var}},
             [](DispatchTarget& t, std::vector<Variant>& a) {
                 return Variant(app(t).tableData().zuvoBuffers().create(a[0]));
             });
    r.procedure("FreeZuvoBuffer", SessionNeed::Admitted, {{"BufferNum", ArgType::Integer}},
                [](DispatchTarget& t, std::vector<Variant>& a) {
                    // Never fails towards the client: a failure is reported and dropped.
                    try {
                        app(t).tableData().zuvoBuffers().free(a[0].toInt());
                    } catch (const std::exception& e) {
                        app(t).reportServerError(&e, QStringLiteral("FreeZuvoBuffer"), QString());
                    }
                    return Variant();
                });
}
