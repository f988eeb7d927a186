#include "platform/net/descriptors.h"

#include <QtGlobal>

#include <dirent.h>
#include <sys/resource.h>

int raiseDescriptorLimit()
{
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0)
        return descriptorLimit();
    if (l.rlim_cur < l.rlim_max) {
        l.rlim_cur = l.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    return descriptorLimit();
}

int descriptorLimit()
{
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur == RLIM_INFINITY || l.rlim_cur > rlim_t(1) << 30)
        return 1 << 30;
    return int(l.rlim_cur);
}

int descriptorsInUse()
{
    DIR* d = ::opendir("/proc/self/fd");
    if (!d)
        return descriptorLimit();
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    return n - 1;  // the folder's own descriptor
}

bool DescriptorBudget::roomForConnection(int open)
{
    std::lock_guard<std::mutex> g(mutex_);
    const int limit = descriptorLimit();
    if (baseline_ < 0 || open == 0)
        baseline_ = descriptorsInUse();
    const qint64 reckoned = qint64(baseline_) + qint64(open + 1) * kDescriptorsPerConnection;
    if (reckoned + keepFree_ > limit)
        return false;
    if (reckoned > limit / 2 && descriptorsInUse() + kDescriptorsPerConnection + keepFree_ > limit)
        return false;
    return true;
}

bool DescriptorBudget::fits(int need)
{
    std::lock_guard<std::mutex> g(mutex_);
    return descriptorsInUse() + need <= descriptorLimit();
}
