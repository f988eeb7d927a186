// File descriptors: the soft limit is raised to the hard one, and a new connection
// has room only while the open ones, reckoned at their share, leave the margin free.
#include "platform/net/descriptors.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Sets the soft limit for one test and puts the old one back.
struct SoftLimit {
    rlimit old{};
    explicit SoftLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &old);
        rlimit l = old;
        l.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    ~SoftLimit() { ::setrlimit(RLIMIT_NOFILE, &old); }
};

}  // namespace

TEST(Descriptors, SoftLimitIsRaisedToTheHardOne)
{
    rlimit l{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &l), 0);
    const SoftLimit lowered(std::min<rlim_t>(l.rlim_max, rlim_t(descriptorsInUse() + 50)));
    EXPECT_EQ(descriptorLimit(), descriptorsInUse() + 50);
    const int raised = raiseDescriptorLimit();
    EXPECT_EQ(rlim_t(raised), std::min<rlim_t>(l.rlim_max, rlim_t(1) << 30));
    EXPECT_EQ(descriptorLimit(), raised);
}

TEST(Descriptors, InUseCountsWhatTheProcessOpens)
{
    const int before = descriptorsInUse();
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    EXPECT_EQ(descriptorsInUse(), before + 2);
    ::close(pipes[0]);
    ::close(pipes[1]);
    EXPECT_EQ(descriptorsInUse(), before);
}

// With room for three connections above the margin: the fourth is refused, and once
// the connections have ended one is taken again.
TEST(Descriptors, ConnectionsHaveRoomWhileTheMarginStaysFree)
{
    const int margin = 30;
    const SoftLimit lowered(rlim_t(descriptorsInUse() + margin + 3 * kDescriptorsPerConnection + 5));
    DescriptorBudget budget(margin);
    EXPECT_TRUE(budget.roomForConnection(0));
    EXPECT_TRUE(budget.roomForConnection(1));
    EXPECT_TRUE(budget.roomForConnection(2));
    EXPECT_FALSE(budget.roomForConnection(3));
    EXPECT_FALSE(budget.roomForConnection(10));
    EXPECT_TRUE(budget.fits(margin));
    EXPECT_FALSE(budget.fits(margin + 3 * kDescriptorsPerConnection + 6));
    EXPECT_TRUE(budget.roomForConnection(0));

    // Descriptors held by something else count too, once the connections fill the
    // upper half of the limit: here so many that the margin is gone.
    std::vector<int> held;
    for (int i = 0; i < margin + kDescriptorsPerConnection; ++i)
        held.push_back(::dup(0));
    EXPECT_FALSE(budget.roomForConnection(2));
    for (int fd : held)
        ::close(fd);
    EXPECT_TRUE(budget.roomForConnection(2));
}
