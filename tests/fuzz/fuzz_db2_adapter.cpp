// A DB2-dialect text as clients and modules send it, adapted for both engines, as
// one statement and as a script. Any failure must be the adapter's EDatabaseError.
#include "platform/db/dialect.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const std::vector<TableFunction> functions = {
        {QStringLiteral("IPI0.F_DEFS"),
         {QStringLiteral("D"), QStringLiteral("U")},
         QStringLiteral("SELECT I_ZUVO, KAT FROM IPI0.I_DEF WHERE D_VP <= :D AND KAT >= :U")}};
    for (DbEngine engine : {DbEngine::SQLite, DbEngine::PostgreSQL}) {
        for (bool single : {false, true}) {
            DialectContext ctx;
            ctx.engine = engine;
            ctx.now = 45000.5;
            ctx.tableFunctions = &functions;
            ctx.singleStatement = single;
            try {
                adaptDb2Sql(text, ctx);
            } catch (const EDatabaseError&) {
            }
        }
    }
    return 0;
}
