#include "core/sql/sql_context.h"

#include "platform/clock.h"
#include "platform/datetime.h"

SqlContext::SqlContext(TDateTime initialDate) : date_(initialDate)
{
}

CurrentDateProperty::CurrentDateProperty(TDateTime initial) : value_(initial)
{
}

TDateTime CurrentDateProperty::get()
{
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
