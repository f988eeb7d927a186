#pragma once
// The session's read-only lists of structures and of the units they belong to, served
// to clients by provider name:
//   QueryZuvoDISTProvider - the structures of one distance (parameter PRED_ID);
//   DataSetNAPRProvider   - of one operating unit (UP_ID);
//   DataSetDOROGProvider  - of one railway (DOR_KOD); in the second deployment of one
//                           railway unit, the enterprises subordinate to it;
//   DataSetALLProvider    - all of them;
//   QueryDOR_ListProvider, QueryPRED_ListProvider - the railways (railway units in the
//                           second deployment) and enterprises that have structures.
// The four structure lists answer a data request: every parameter but CURR_DATE takes
// the request's input, and the rows come back as a compressed data packet.
#include "platform/variant.h"

#include <QString>

#include <memory>
#include <vector>

class Query;
class TableDataSession;
class TDataSetProvider;

class StructureLists {
public:
    // Creates the queries of the deployment `locale` (1 or 2) and registers their
    // providers in the session.
    StructureLists(TableDataSession& session, int locale);
    // Unregisters them.
    ~StructureLists();
    StructureLists(const StructureLists&) = delete;
    StructureLists& operator=(const StructureLists&) = delete;

    // The shared data request of the structure lists.
    static Variant dataRequest(TDataSetProvider& provider, const Variant& input);

private:
    TableDataSession& s_;
    std::vector<std::unique_ptr<Query>> queries_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};
