#pragma once
// The stored queries of the structure book module (its builders' files share them).
#include "passport/books/book_module.h"
#include "platform/db/query.h"

#include <vector>

struct TBookBigAndMidReport::Queries {
    explicit Queries(Connection& c)
        : defectGroups(c),
          readXml(c),
          qelDocs(c),
          works(c),
          defects(c),
          defectsQel(c),
          track(c),
          worksDone(c),
          worksMaterials(c),
          inspectorsRemarks(c),
          query19(c)
    {
    }
    Query defectGroups, readXml, qelDocs, works, defects, defectsQel, track, worksDone, worksMaterials,
        inspectorsRemarks, query19;
    std::vector<Query*> all()
    {
        return {&defectGroups, &readXml,        &qelDocs,           &works,  &defects, &defectsQel, &track,
                &worksDone,    &worksMaterials, &inspectorsRemarks, &query19};
    }
};

// Sets every parameter of that name the query has (none: nothing).
inline void SetBookParam(Query& q, const char* name, const Variant& v)
{
    const QString n = QString::fromLatin1(name);
    if (q.findParam(n))
        q.paramByName(n).setValue(v);
}
