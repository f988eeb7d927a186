#pragma once
// The demo register a benchmark reads: the schema installed and the demo data set of
// the given number of structures generated on an open connection.
#include "core/schema/demo_data.h"
#include "core/schema/schema_install.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QTemporaryDir>
#include <algorithm>
#include <climits>

namespace zuvo_bench {

inline void fillDemoDatabase(Connection& connection, int structures)
{
    InstallSchema(connection);
    DemoDataOptions o;
    o.structures = structures;
    o.adminPassword = QStringLiteral("bench");
    GenerateDemoData(connection, o);
    // A register in use has its planner statistics from PostgreSQL's autovacuum, which
    // looks at freshly filled tables only after its next pause (a minute): without them
    // the first documents are planned for the empty tables the generation began with
    // (the score statement's bulk defect read joined in a nested loop, 4-7 s a month
    // instead of 0.2-0.3 s), which is not what a server's users see. The same pass takes
    // away the dead rows the generation left (a quarter of the structures' rows, nearly
    // all of some small tables'), which autovacuum would have taken too: planning the
    // bridge lists' structure rows over them took about twice as long.
    if (connection.engine() == DbEngine::PostgreSQL)
        connection.execute(QStringLiteral("VACUUM ANALYZE"));
}

// A demo register of the benchmark's own: on SQLite in a temporary data folder, on
// PostgreSQL in the database the parameters name.
struct DemoDatabase {
    QTemporaryDir dir;
    Connection conn;
    ConnectionParams params;

    DemoDatabase(const ConnectionParams& p, int structures) : params(p)
    {
        if (params.engine == DbEngine::SQLite)
            params.dataDir = dir.path() + QStringLiteral("/DATA");
        conn.open(params);
        fillDemoDatabase(conn, structures);
    }
};

// A document's selection: a row of id and version key for each structure.
struct DemoSelection {
    Variant ids;
    int count = 0;
    int lastId = 0;  // the id of its last structure
};

// The structures current on `date` ("2024-03-15") in the order of their ids, the first
// `limit` of them.
inline DemoSelection currentStructures(Connection& connection, const char* date, int limit = INT_MAX)
{
    Query q(connection);
    q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= '%1' AND DATE_KD > '%1' "
                            "ORDER BY I_ZUVO")
                 .arg(QLatin1String(date)));
    q.open();
    DemoSelection s;
    s.count = std::min(limit, q.recordCount());
    s.ids = Variant::createArray(varVariant, {{1, s.count}, {1, 2}});
    int row = 1;
    for (q.first(); !q.eof() && row <= s.count; q.next(), ++row) {
        s.ids.set(row, 1, q.field(0).value());
        s.ids.set(row, 2, q.field(1).value());
        s.lastId = q.field(0).asInteger();
    }
    return s;
}

}  // namespace zuvo_bench
