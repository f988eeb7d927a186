/*
 * Builds the last-statement text on its first read and caches it, and keeps a current date whose
 * zero is resolved to today when read.
 */
#include "core/sql/sql_context.h"

#include "core/sql/query_prep.h"

#include "platform/clock.h"
#include "platform/datetime.h"

SqlContext::SqlContext(TDateTime initialDate) : date_(initialDate)
{
}

const QString& SqlContext::lastSqlInfo() const
{
    if (queryPending_) {
        lastSqlInfo_ = LastSqlInfoText(lastQueryName_, lastQueryText_);
        queryPending_ = false;
    }
    return lastSqlInfo_;
}

CurrentDateProperty::CurrentDateProperty(TDateTime initial) : value_(initial)
{
}

TDateTime CurrentDateProperty::get()
{
    // Going through set() stores today and notifies the listener, so a read can run listener code.
    if (value_ == 0)
        set(DateOf(Clock::today()));
    return value_;
}

void CurrentDateProperty::set(TDateTime value)
{
    value_ = value;
    if (onChange_)
        onChange_(value);
}
