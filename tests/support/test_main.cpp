// The main of every test program: GoogleTest's own, except for the PostgreSQL cases
// of the suites instantiated on both engines (named ".../PostgreSQL"). Every program
// lists the same cases wherever it runs, so that CTest's list of cases does not depend
// on the environment it was made in; when no PostgreSQL server is configured
// (ZUVO_TEST_PG), those cases are reported as skipped (a line CTest counts as a skip)
// and left out of the run, never counted as passed.
//
// Each PostgreSQL case skipped so is also written, one line each, to
// Testing/Temporary/pg-skipped.list of the build folder, which the end of a ctest run
// counts (scripts/lib/after-ctest.sh).
//
// The environment the tests expect, unless the caller set it: the source and build
// folders (ZUVO_SOURCE_DIR, ZUVO_BINARY_DIR) and Qt's platform without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// GoogleTest's filter patterns: '*' any run of characters, '?' any one.
bool globMatches(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool anyMatches(std::string_view patterns, std::string_view name)
{
    while (true) {
        const size_t end = patterns.find(':');
        if (globMatches(patterns.substr(0, end), name))
            return true;
        if (end == std::string_view::npos)
            return false;
        patterns.remove_prefix(end + 1);
    }
}

// Whether --gtest_filter ("positive[-negative]") selects the case.
bool filterSelects(std::string_view filter, std::string_view name)
{
    const size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    const bool excluded = dash != std::string_view::npos && anyMatches(filter.substr(dash + 1), name);
    return anyMatches(positive, name) && !excluded;
}

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// One line for each PostgreSQL case skipped, appended at once (entries run side by side).
void noteSkipped(const std::string& name)
{
    const char* dir = std::getenv("ZUVO_BINARY_DIR");
    if (dir == nullptr)
        return;
    const std::string path = std::string(dir) + "/Testing/Temporary/pg-skipped.list";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);  // made by the run's start only
    if (fd < 0)
        return;
    const std::string line = name + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// The cases that skip themselves for want of a PostgreSQL server.
class SkipNotes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& t) override
    {
        const ::testing::TestResult& r = *t.result();
        if (!r.Skipped())
            return;
        for (int i = 0; i < r.total_part_count(); ++i) {
            if (std::string_view(r.GetTestPartResult(i).message()).find("ZUVO_TEST_PG") != std::string_view::npos) {
                noteSkipped(std::string(t.test_suite_name()) + "." + t.name());
                return;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("ZUVO_SOURCE_DIR", ZUVO_SOURCE_DIR, 0);
    ::setenv("ZUVO_BINARY_DIR", ZUVO_BINARY_DIR, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const char* pg = std::getenv("ZUVO_TEST_PG");
    if ((pg == nullptr || *pg == '\0') && !GTEST_FLAG_GET(list_tests)) {
        std::string filter = GTEST_FLAG_GET(filter);
        std::vector<std::string> skipped;
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
                if (endsWith(name, "/PostgreSQL") && filterSelects(filter, name))
                    skipped.push_back(name);
            }
        }
        if (!skipped.empty()) {
            for (const std::string& name : skipped) {
                std::printf("[  SKIPPED ] %s (ZUVO_TEST_PG is not set: no PostgreSQL server)\n", name.c_str());
                noteSkipped(name);
            }
            std::fflush(stdout);
            filter += filter.find('-') == std::string::npos ? "-*/PostgreSQL" : ":*/PostgreSQL";
            GTEST_FLAG_SET(filter, filter);
        }
    }
    if ((pg == nullptr || *pg == '\0') && !GTEST_FLAG_GET(list_tests))
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNotes);
    return RUN_ALL_TESTS();
}
