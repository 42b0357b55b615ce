// Fails the GUI test that sends a message no class answers. The run-time
// answers such a message with an empty value and goes on, so a selector our
// platform layer lacks would otherwise pass unseen while the code that sent it
// works with nothing. The GUI test main appends this listener: the check is on
// from the start of each test to its end, on every thread, and each class and
// selector fails a test once. Messages to nil and to destroyed handles are
// never reported (see platform/foundation/UnansweredMessages.h).
//
// Where nothing is the answer the code means to get, the pair is in the
// allow-list of UnansweredMessageCheck.cpp with its reason.
#pragma once

#include "platform/foundation/UnansweredMessages.h"

#include <gtest/gtest.h>

namespace kxtest {

class UnansweredMessageCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

    // Whether the allow-list holds the message (its class or a superclass).
    static bool allowed(const kx::ns::UnansweredMessage& message);
};

} // namespace kxtest
