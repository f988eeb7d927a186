#include "core/data/param_pairs.h"

#include "core/data/table_data_host.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"

void SetQueryParamPairs(TableDataHost& host, Query& q, const Variant& pairs)
{
    q.close();
    q.setSql(q.sql().lines());
    TableDataHost* h = &host;
    q.setBeforeOpen([h](DataSet& ds) { h->queryBeforeOpen(ds); });
    if (!pairs.isArray())
        return;
    const int lo = pairs.lowBound();
    const int hi = pairs.highBound();
    for (int i = lo; i < hi; i += 2) {
        const int index = (i + 1) / 2;
        if (index >= q.paramCount())
            break;
        const int type = pairs.at(i).toInt();
        if (type < 0 || type > kLastFieldType)
            throw EDatabaseError(QStringLiteral("Неизвестный тип параметра: %1").arg(type));
        Param& p = q.param(index);
        p.setDataType(FieldType(type));
        const Variant v = pairs.at(i + 1);
        if (!v.isNull())
            p.setValue(v);
    }
}
