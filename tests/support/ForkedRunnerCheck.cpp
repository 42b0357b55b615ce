#include "tests/support/ForkedRunnerCheck.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace kxtest {

ForkedRunnerCheck::ForkedRunnerCheck()
    : m_runner(::getpid())
{
}

void ForkedRunnerCheck::OnTestStart(const ::testing::TestInfo& test)
{
    if (::getpid() != m_runner)
        endAForkedChild(test.name());
}

// The case that forked ends in the child too when the child returned from it.
void ForkedRunnerCheck::OnTestEnd(const ::testing::TestInfo& test)
{
    if (::getpid() != m_runner)
        endAForkedChild(test.name());
}

// End events reach the listeners appended last first: this one comes before
// the record's writer.
void ForkedRunnerCheck::OnTestIterationEnd(const ::testing::UnitTest&, int)
{
    if (::getpid() != m_runner)
        endAForkedChild("the end of the run");
}

void ForkedRunnerCheck::endAForkedChild(const char* where)
{
    const std::string pid = std::to_string(::getpid());
    std::fprintf(stderr, "\nA child process (%s) that a case forked fell back into the test runner at %s; it ends here.\n",
                 pid.c_str(), where);
    std::fflush(stderr);
    const std::string output = GTEST_FLAG_GET(output);
    if (output.rfind("json:", 0) == 0 && !output.empty() && output.back() == '/') {
        const std::string mark = output.substr(5) + "forked-child-" + pid;
        const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    ::_exit(1);
}

} // namespace kxtest
