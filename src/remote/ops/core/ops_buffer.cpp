// Structure-id buffers and the version number.
#include "core/data/zuvo_buffer.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

void registerBufferOperations(OperationRegistry& r)
{
    r.property("VersionNumber", SessionNeed::Any, ArgType::Double,
               [](TZuvoServerApplication&) { return Variant(kZuvoVersionNumber); });
    r.method("CreateZuvoBuffer", SessionNeed::Admitted, {{"Zuvo", ArgType::Any, ArgMode::Var}},
             [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                 return Variant(s.module<TableDataSession>().zuvoBuffers().create(a[0]));
             });
    r.procedure("FreeZuvoBuffer", SessionNeed::Admitted, {{"BufferNum", ArgType::Integer}},
                [](TZuvoServerApplication& s, std::vector<Variant>& a) {
                    // Never fails towards the client: a failure is reported and dropped.
                    try {
                        s.module<TableDataSession>().zuvoBuffers().free(a[0].toInt());
                    } catch (const std::exception& e) {
                        s.reportServerError(&e, QStringLiteral("FreeZuvoBuffer"), QString());
                    }
                    return Variant();
                });
}
