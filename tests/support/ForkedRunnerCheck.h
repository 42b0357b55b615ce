// Ends a forked child that fell back into the test runner (a case forked and
// its child returned from the case instead of ending): that child would run
// the cases after it a second time and write the run's record over its
// parent's. Both test mains append this listener. The child leaves a mark
// beside the record GoogleTest writes (--gtest_output=json:<folder>/), so
// the suite's runner (cmake/GoogleTestCaseRun.cmake) fails the suite, and
// ends with status 1 before it runs or records anything more.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

namespace kxtest {

class ForkedRunnerCheck : public ::testing::EmptyTestEventListener {
public:
    ForkedRunnerCheck();

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestIterationEnd(const ::testing::UnitTest& unitTest, int iteration) override;

private:
    void endAForkedChild(const char* where);

    pid_t m_runner;
};

} // namespace kxtest
