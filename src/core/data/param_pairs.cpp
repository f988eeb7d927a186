#include "core/data/param_pairs.h"

#include "core/data/table_data_host.h"
#include "core/sql/params.h"
#include "platform/db/query.h"

void SetQueryParamPairs(TableDataHost& host, Query& q, const Variant& pairs)
{
    // The parameters are read afresh from the text, without the types and values a
    // statement run before left in them.
    q.close();
    q.setSql(q.sql().lines());
    for (Param& p : q.params()) {
        p.setDataType(ftUnknown);
        p.clear();
    }
    TableDataHost* h = &host;
    q.setBeforeOpen([h](DataSet& ds) { h->queryBeforeOpen(ds); });
    ApplyParamPairs(q, pairs);
}
