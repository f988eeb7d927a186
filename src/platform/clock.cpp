#include "platform/clock.h"

#include "platform/datetime.h"

#include <QDateTime>

#include <atomic>
#include <cmath>

namespace {
// The fixed moment, NaN while the clock runs free. One atomic word: tests may set it
// while session threads read it.
std::atomic<double> g_fixed{std::nan("")};
}  // namespace

TDateTime Clock::now()
{
    const double fixed = g_fixed.load(std::memory_order_acquire);
    if (!std::isnan(fixed))
        return fixed;
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Clock::today()
{
    return DateOf(now());
}

void Clock::setFixed(TDateTime moment)
{
    g_fixed.store(moment, std::memory_order_release);
}

void Clock::reset()
{
    g_fixed.store(std::nan(""), std::memory_order_release);
}

bool Clock::isFixed()
{
    return !std::isnan(g_fixed.load(std::memory_order_acquire));
}
