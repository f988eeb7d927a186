// The check of one record before the client stores it.
#include "core/data/client_dataset.h"
#include "platform/format.h"
#include "remote/operation_registry.h"
#include "remote/server_application.h"
#include "structures/checks.h"
#include "structures/texts.h"

namespace {

// CheckData never raises: a failure is reported and answered with the system's text.
QString checkData(TZuvoServerApplication& s, const QString& tableName, const Variant& delta, int recNo)
{
    // The try takes in the loading of the delta as well as the check, so a std::exception from
    // either becomes the answer text.
    try {
        TClientDataSet record(s.database());
        record.setName(QStringLiteral("DataSet_check"));
        record.setData(delta);
        record.first();
        // recNo counts from 1: record 1 moves by 0 and stays on the first row, record 3 moves by
        // 2.
        record.moveBy(recNo - 1);
        CheckRequest request;
        request.date = s.sql().currentDate();
        // The text is made from the date just read, so both fields of the request name the same
        // day.
        request.dateText = FormatDateTime(regionalSettings().shortDateFormat, request.date);
        request.stopAtFirst = true;
        return CheckTableRecord(tableName, record, s.database(), request);
    } catch (const std::exception& e) {
        s.reportServerError(&e, QStringLiteral("CheckData"), s.lastSqlInfo());
        return textOf(StructText::CheckDataFailed);
    }
}

}  // namespace

void registerCheckOperations(OperationRegistry& r)
{
    // No reportedByHandler() here: checkData answers a std::exception with text instead of passing
    // it on.
    r.method("CheckData", SessionNeed::Admitted,
             {{"TableName", ArgType::Text}, {"Delta", ArgType::Any}, {"recNo", ArgType::Integer}},
             [](TZuvoServerApplication& s, const QString& tableName, const Variant& delta, int recNo) {
                 return checkData(s, tableName, delta, recNo);
             });
}
