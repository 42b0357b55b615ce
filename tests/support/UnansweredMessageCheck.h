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

#include <QMutex>
#include <QStringList>

#include <memory>

namespace kxtest {

class UnansweredMessageCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

    // The messages whose empty answer is meant ("-[NSSavePanel URLs]").
    static const QStringList& allowList();
    // Whether the list holds the message (its class or a superclass).
    static bool allowed(const kx::ns::UnansweredMessage& message, const QStringList& list);
};

// For a test whose point is that a kind of object answers nothing: while it
// lives, unanswered messages are collected instead of failing the test, and
// the check in force before comes back when it goes.
class ExpectUnansweredMessages {
public:
    ExpectUnansweredMessages();
    ~ExpectUnansweredMessages();
    ExpectUnansweredMessages(const ExpectUnansweredMessages&) = delete;
    ExpectUnansweredMessages& operator=(const ExpectUnansweredMessages&) = delete;

    // "-[NSSavePanel URLs]", in the order they were sent.
    QStringList methods() const;

private:
    struct Seen {
        QMutex mutex;
        QStringList methods;
    };
    std::shared_ptr<Seen> m_seen = std::make_shared<Seen>();
    kx::ns::UnansweredMessageHook m_previous;
};

} // namespace kxtest
