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
std::atomic<bool> g_useMsSql{false};
std::atomic<bool> g_guide1991{false};
std::atomic<int> g_localeNumber{0};  // 0: not read yet

std::mutex& sqlDateFormatMutex()
{
    static std::mutex m;
    return m;
}

QString& sqlDateFormatValue()
{
    // ISO until the first login says otherwise: what both engines accept.
    static QString format = QStringLiteral("yyyy-mm-dd");
    return format;
}

}  // namespace

std::recursive_mutex& csOnline()
{
    static std::recursive_mutex cs;
    return cs;
}

void InitProcessGlobals()
{
    g_localeNumber = ReadLocaleNumber(LocalizationFileName());
    const Kem3Settings settings;
    setDefaultMaxDecompressedSize(settings.maxDecompressedSize());
    setDecompressionBudget(settings.decompressionBudget());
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
bool UseMsSql()
{
    return g_useMsSql;
}
void setUseMsSql(bool on)
{
    g_useMsSql = on;
}
bool AssessmentByGuide1991Available()
{
    return g_guide1991;
}
void setAssessmentByGuide1991Available(bool on)
{
    g_guide1991 = on;
}

QString SqlDateFormat()
{
    std::lock_guard guard(sqlDateFormatMutex());
    return sqlDateFormatValue();
}

void setSqlDateFormat(const QString& format)
{
    std::lock_guard guard(sqlDateFormatMutex());
    sqlDateFormatValue() = format;
}
