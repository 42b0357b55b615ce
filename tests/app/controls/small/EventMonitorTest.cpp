// Event monitors and system cursors: a local monitor sees the events of its
// mask as native events with the platform's type and modifier flags, and
// swallows what it answers 0 for; releaseAll and destruction remove each
// native monitor once; a global monitor installs nothing; each cursor
// function answers one object, drawn from the system's cursor.
#include "app/controls/small/TWEventMonitor.h"
#include "app/controls/small/macOSCursors.h"

#include "tests/support/GuiFixture.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/MouseCursor.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/kernel/NativeEventMonitors.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kx::ui::NativeEvent;

// Holds one shown and focused line edit as the target of synthetic key clicks. A test reads the
// field's text to tell a swallowed key, which leaves the text alone, from one that passed.
class EventMonitorTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        kx::ui::appkit::install();
        m_field.show();
        m_field.setFocus();
    }
    void TearDown() override
    {
        // The input script is shared by the whole process, so it is reset here; otherwise key
        // state from one test could reach the next.
        kx::ui::InputState::resetScript();
        GuiTest::TearDown();
    }
    QLineEdit m_field;
};

TEST_F(EventMonitorTest, LocalMonitorSeesItsEventsAndSwallowsWhatItAnswersZeroFor)
{
    // The count covers the whole process, so the tests compare it with a baseline instead of
    // expecting 0.
    const int installedBefore = kx::ui::installedEventMonitorCount();
    QList<std::pair<qulonglong, qulonglong>> seen;   // (type, modifier flags) as the event answers them
    bool swallow = true;
    // Masks combine with a bitwise or. Key-up is left out, so the release of a key adds nothing to
    // the list.
    const std::uint64_t keys = NativeEvent::maskFor(NativeEvent::KeyDown) | NativeEvent::maskFor(NativeEvent::FlagsChanged);
    // The action holds references to seen and swallow. Both are declared before the monitor and so
    // outlive it.
    std::shared_ptr<TWEventMonitor> monitor = TWEventMonitor::addLocalMonitor(keys, [&](std::int64_t event) -> std::int64_t {
        const auto handle = kx::ns::Handle(event);
        seen.append({kx::ns::sendMessage(handle, "type").toULongLong(), kx::ns::sendMessage(handle, "modifierFlags").toULongLong()});
        // Returning the same handle passes the event on unchanged.
        return swallow ? 0 : event;
    });
    ASSERT_NE(monitor->mNSEventMonitorObject(), 0);
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore + 1);

    // With Shift, QTest sends four key events: Shift down, A down, A up, Shift up. The expected
    // types are therefore flags changed, key down, flags changed.
    QTest::keyClick(&m_field, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(m_field.text().isEmpty()) << "swallowed before the field saw it";
    // Shift going down and up (flags changed) around the key, with Shift held.
    const auto keyDown = std::find_if(seen.cbegin(), seen.cend(), [](const auto& e) { return e.first == NativeEvent::KeyDown; });
    ASSERT_NE(keyDown, seen.cend());
    // The flags may carry other bits as well, so only the Shift bit is compared.
    EXPECT_EQ(keyDown->second & NativeEvent::ShiftKeyMask, qulonglong(NativeEvent::ShiftKeyMask));
    EXPECT_EQ(seen.first().first, qulonglong(NativeEvent::FlagsChanged));
    EXPECT_EQ(seen.last().first, qulonglong(NativeEvent::FlagsChanged));

    // Any answer but 0 lets the original pass.
    swallow = false;
    QTest::keyClick(&m_field, Qt::Key_B);
    // The text is "b" and not "Ab", because the first key was swallowed.
    EXPECT_EQ(m_field.text(), QStringLiteral("b"));

    // Released: the action is never called again.
    monitor->release();
    // Releasing clears the native handle, while the wrapper itself lives on through the shared
    // pointer.
    EXPECT_EQ(monitor->mNSEventMonitorObject(), 0);
    const qsizetype heard = seen.size();
    // Swallowing is switched on again so that a surviving monitor would show twice: in the number
    // of events heard and as a missing "c" in the field.
    swallow = true;
    QTest::keyClick(&m_field, Qt::Key_C);
    EXPECT_EQ(seen.size(), heard);
    EXPECT_EQ(m_field.text(), QStringLiteral("bc"));
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
}

TEST_F(EventMonitorTest, ReleaseAllThenDestructionRemovesEachNativeMonitorOnce)
{
    TWEventMonitor::releaseAll();
    // Entries can outlast releaseAll, so the list needs a baseline of its own beside the count of
    // native monitors.
    const qsizetype entriesBefore = TWEventMonitor::objects().size();
    const int installedBefore = kx::ui::installedEventMonitorCount();
    int firstCalls = 0;
    int secondCalls = 0;
    auto first = TWEventMonitor::addLocalMonitor(NativeEvent::maskFor(NativeEvent::KeyDown), [&](std::int64_t e) {
        ++firstCalls;
        return e;
    });
    auto second = TWEventMonitor::addLocalMonitor(NativeEvent::maskFor(NativeEvent::KeyDown), [&](std::int64_t e) {
        ++secondCalls;
        return e;
    });
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore + 2);
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore + 2);

    // Destroying one leaves the other installed and registered.
    std::weak_ptr<TWEventMonitor> watch = second;
    first.reset();
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore + 1);
    // The list holds weak references, so it keeps no monitor alive and an entry must be locked
    // before it is compared.
    EXPECT_EQ(TWEventMonitor::objects().last().lock(), second);
    QTest::keyClick(&m_field, Qt::Key_X);
    EXPECT_EQ(firstCalls, 0);
    // The mask holds key-down only, so one click makes exactly one call.
    EXPECT_EQ(secondCalls, 1);

    TWEventMonitor::releaseAll();
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore + 1) << "entries stay";
    EXPECT_FALSE(watch.expired()) << "and so do the monitors";
    QTest::keyClick(&m_field, Qt::Key_Y);
    EXPECT_EQ(secondCalls, 1);
    // The native monitor is already gone at this point. Destruction takes out the list entry and
    // must leave the installed count at the baseline.
    second.reset();
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
    EXPECT_EQ(TWEventMonitor::objects().size(), entriesBefore);
}

TEST_F(EventMonitorTest, GlobalMonitorInstallsNothing)
{
    int calls = 0;
    const int installedBefore = kx::ui::installedEventMonitorCount();
    auto monitor = TWEventMonitor::addGlobalMonitor(4096, [&](std::int64_t e) {
        ++calls;
        return e;
    });
    // The caller still gets an object it can use; only its native handle is 0.
    EXPECT_EQ(monitor->mNSEventMonitorObject(), 0);
    EXPECT_EQ(kx::ui::installedEventMonitorCount(), installedBefore);
    QTest::keyClick(&m_field, Qt::Key_Shift);
    EXPECT_EQ(calls, 0);
    monitor->release();   // nothing to remove
}

TEST_F(EventMonitorTest, EachCursorIsOneObjectDrawnFromTheSystemCursor)
{
    struct Case {
        std::shared_ptr<kx::ui::MouseCursor> (*function)();
        const char* selector;
    };
    const Case cases[] = {
        {macOSCursors::arrowCursor, "arrowCursor"},
        {macOSCursors::contextualMenuCursor, "contextualMenuCursor"},
        {macOSCursors::operationNotAllowedCursor, "operationNotAllowedCursor"},
        {macOSCursors::dragCopyCursor, "dragCopyCursor"},
    };
    // Bare pointers, kept only to compare identity and not dereferenced.
    QList<kx::ui::MouseCursor*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const std::shared_ptr<kx::ui::MouseCursor> cursor = c.function();
        ASSERT_TRUE(cursor);
        // The second call is made while the first result is still held, so equal addresses mean
        // the same object.
        EXPECT_EQ(c.function().get(), cursor.get());
        EXPECT_FALSE(made.contains(cursor.get()));
        made << cursor.get();
        // The hot spot is the system cursor's.
        const QVariant native = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSCursor")), c.selector);
        // The native hot spot is a floating-point pair and the cursor's is whole numbers, so the
        // fraction is cut off before comparing: 4.5 would count as 4.
        const QPointF hotSpot = kx::ns::sendMessage(kx::ns::objectFromValue(native), "hotSpot").toPointF();
        EXPECT_EQ(QPoint(cursor->hotX(), cursor->hotY()), QPoint(int(hotSpot.x()), int(hotSpot.y())));
    }
}

} // namespace
