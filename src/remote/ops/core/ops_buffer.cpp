// Structure-id buffers and the version number.
#include "core/data/zuvo_buffer.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "core/data/table_data_session.h"

void registerBufferOperations(OperationRegistry& r)
{
    // Registered with a getter only, so the table gets no "set_VersionNumber" and a write finds no
    // operation.
    r.property("VersionNumber", SessionNeed::Any, ArgType::Double,
               [](TZuvoServerApplication&) { return kZuvoVersionNumber; });
    // The handler gets the converted argument by reference, so whatever create() leaves in it goes
    // back to the client beside the result.
    r.method("CreateZuvoBuffer", SessionNeed::Admitted, {{"Zuvo", ArgType::Any, ArgMode::Var}},
             [](TZuvoServerApplication& s, Variant& zuvo) {
                 return s.module<TableDataSession>().zuvoBuffers().create(zuvo);
             });
    r.procedure("FreeZuvoBuffer", SessionNeed::Admitted, {{"BufferNum", ArgType::Integer}},
                [](TZuvoServerApplication& s, int bufferNum) {
                    // Never fails towards the client: a failure is reported and dropped.
                    try {
                        s.module<TableDataSession>().zuvoBuffers().free(bufferNum);
                    } catch (const std::exception& e) {
                        // Catching the exception hides it from dispatch::runReported(), which
                        // would otherwise write the report, so it is written here under the
                        // operation's name. The client then gets the normal answer of a procedure.
                        s.reportServerError(&e, QStringLiteral("FreeZuvoBuffer"), QString());
                    }
                });
}
