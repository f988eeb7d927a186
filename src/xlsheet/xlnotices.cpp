#include "xlsheet/xlnotices.h"

#include <mutex>

Q_LOGGING_CATEGORY(lcXLSheet, "zuvo.xlsheet")

namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

TXLNoticeSink& sink()
{
    static TXLNoticeSink s;
    return s;
}

}  // namespace

void XLSetNoticeSink(TXLNoticeSink s)
{
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

namespace {
thread_local constinit TXLNoticesHeld* held = nullptr;
}  // namespace

TXLNoticesHeld::TXLNoticesHeld() : previous_(held)
{
    held = this;
}

TXLNoticesHeld::~TXLNoticesHeld()
{
    held = previous_;
}

void XLNotify(TXLNotices* notices, const QString& text)
{
    if (held) {
        ++held->count_;
        return;
    }
    if (notices)
        notices->Add(text);
    qCWarning(lcXLSheet).noquote() << text;
    TXLNoticeSink current;
    {
        std::lock_guard lock(sinkMutex());
        current = sink();
    }
    // The sink runs outside the lock: it may take locks of its own (the debug log's).
    if (current)
        current(text);
}
