/*
 * Exercises event slots that belong to an owner object and hold at most one handler each. Code
 * attaches a handler to a slot, raises the slot with the sender as first argument, and can ask the
 * owner by name whether a slot is implemented. Sealing a slot closes it to handlers, while
 * detaching frees it for a new one.
 */
#include "platform/ui/kernel/Event.h"

#include <gtest/gtest.h>

namespace {

using kx::ui::Event;
using kx::ui::EventHandlerException;
using kx::ui::EventSource;

struct Sample : EventSource {
    Event<void(Sample&)> Open{this, "Open"};
    Event<bool(Sample&, int)> KeyDown{this, "KeyDown"};
    Event<void(Sample&)> TextChange{this, "TextChange"};
};

TEST(Event, AttachSealDetachAndAliases)
{
    Sample sample;
    EXPECT_FALSE(sample.isEventImplemented(QStringLiteral("open")));
    EXPECT_FALSE(sample.KeyDown.raise(sample, 13)) << "an unhandled event answers the default value";

    int opened = 0;
    sample.Open.attach([&](Sample&) { ++opened; });
    sample.Open.raise(sample);
    EXPECT_EQ(opened, 1);
    // Both names and any letter case find the slot.
    for (const char* name : {"Open", "OPEN", "opening"})
        EXPECT_TRUE(sample.isEventImplemented(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(sample.isEventImplemented(QStringLiteral("TextChanged")) == sample.TextChange.isImplemented());
    EXPECT_THROW(sample.Open.attach([](Sample&) {}), EventHandlerException) << "one handler per slot";

    sample.Open.detach();
    EXPECT_FALSE(sample.isEventImplemented(QStringLiteral("Open")));
    sample.Open.attach([&](Sample&) { opened += 10; });
    sample.Open.raise(sample);
    // The first handler left 1 and the new one adds 10. A result of 12 would mean that the
    // detached handler had run as well.
    EXPECT_EQ(opened, 11);

    // A sealed slot counts as implemented although no handler was attached, and it refuses one
    // from then on.
    sample.KeyDown.seal();
    EXPECT_TRUE(sample.isEventImplemented(QStringLiteral("keydown")));
    EXPECT_THROW(sample.KeyDown.attach([](Sample&, int) { return true; }), EventHandlerException);
    EXPECT_FALSE(sample.isEventImplemented(QStringLiteral("MouseDown"))) << "no such event";
}

TEST(Event, HandlerMayDetachItselfWhileRunning)
{
    Sample sample;
    int calls = 0;
    sample.Open.attach([&](Sample& s) {
        ++calls;
        s.Open.detach();
    });
    sample.Open.raise(sample);
    // The slot is empty by now, so this second raise reaches no handler and the count stays at 1.
    sample.Open.raise(sample);
    EXPECT_EQ(calls, 1);
}

} // namespace
