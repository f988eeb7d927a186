#include "modules/document_context.h"

#include "core/data/table_data_host.h"

DocumentContext DocumentContextOf(TableDataHost& host, std::optional<TDateTime> date)
{
    DocumentContext c;
    c.database = &host.database();
    c.userId = host.userId();
    c.userStatusId = host.userStatusId();
    c.currentDate = date.value_or(host.sql().currentDate());
    c.engine = host.sql().engine();
    c.guide1991 = host.assessmentByGuide1991Available();
    c.ballTableDeclared = host.ballTableDeclared();
    return c;
}
