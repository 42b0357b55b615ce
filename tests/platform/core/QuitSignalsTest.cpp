#include "platform/core/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>

namespace kx {
namespace {

void (*handlerOf(int signal))(int)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// A program started under nohup (SIGHUP ignored) stays deaf to the hang-up:
// only the signals it was left to hear become quits, and the ignored one is
// still ignored when the handlers go.
TEST(QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    const auto restore = qScopeGuard([] { std::signal(SIGHUP, SIG_DFL); });
    const auto termBefore = handlerOf(SIGTERM);
    QList<int> quits;
    {
        QuitSignals handlers([&quits](int signal) { quits.append(signal); });
        ASSERT_TRUE(handlers.installed());
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), termBefore);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        QElapsedTimer patience;
        patience.start();
        while (quits.isEmpty() && patience.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, QList<int>{SIGTERM});
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), termBefore);
}

} // namespace
} // namespace kx
