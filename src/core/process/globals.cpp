/*
 * Holds the process-wide flags and the locale number in atomics, and at start-up passes the limits
 * from the settings on to the code that applies them.
 */
#include "core/process/globals.h"

#include "core/data/data_packet.h"
#include "core/process/locale.h"
#include "core/process/settings.h"
#include "platform/compress.h"
#include "platform/paths.h"

#include <atomic>

namespace {

std::atomic<bool> g_localMode{false};
std::atomic<bool> g_xuqEdition{false};
std::atomic<int> g_localeNumber{0};  // 0: not read yet

}  // namespace

std::recursive_mutex& csOnline()
{
    // Built on the first call, which C++ makes thread-safe, so the mutex exists however early a
    // caller needs it.
    static std::recursive_mutex cs;
    return cs;
}

void InitProcessGlobals()
{
    g_localeNumber = ReadLocaleNumber(LocalizationFileName());
    const Kem3Settings settings;
    setDefaultMaxDecompressedSize(settings.maxDecompressedSize());
    setDecompressionBudget(settings.decompressionBudget());
    setPackThreads(settings.packThreads());
    setMaxDeltaSize(settings.maxDeltaSize());
}

QString SettingsFileName()
{
    return GetExeDir() + QStringLiteral("kem3.ini");
}

QString LocalizationFileName()
{
    return GetExeDir() + QStringLiteral("localization.ini");
}

int LocaleNumber()
{
    int n = g_localeNumber.load();
    // ReadLocaleNumber returns only 1 or 2, so a stored result is never mistaken for the unread
    // state and later calls skip the file.
    if (n == 0) {
        // Two threads may both read the file here; they read the same value.
        n = ReadLocaleNumber(LocalizationFileName());
        g_localeNumber = n;
    }
    return n;
}

bool LocalMode()
{
    return g_localMode;
}
void setLocalMode(bool on)
{
    g_localMode = on;
}
bool XuqEdition()
{
    return g_xuqEdition;
}
void setXuqEdition(bool on)
{
    g_xuqEdition = on;
}
