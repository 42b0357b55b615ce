// What the scroll view tests share: the lists fixture (AppKit layer, kit at
// an emulated system, manual clock, a white window), a shown window with a
// scroll view placed in it, documents made as canvases of the window, and
// wheel events given to the handler as the native event they would be.
#pragma once

#include "tests/app/controls/lists/ListsFixture.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/wrappers/TWControlAnimator.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <QApplication>

#include <memory>

namespace kxtest {

class ScrollViewTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        window->setBounds(100, 100, 500, 500);
    }
    void TearDown() override
    {
        // The animators are the process's: a spring-back a test set going
        // ends here, on its clock and with its views, not in the next test.
        clock.advanceMilliseconds(1000);
        EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
        EXPECT_EQ(TWControlAnimator::runningCount(), 0);
        kx::ui::InputState::resetScript();
        ListsTest::TearDown();
    }

    // A scroll view at (left, top) of the window's content; the window is shown.
    TWScrollView* addScrollView(int left = 0, int top = 0, int width = 300, int height = 300)
    {
        auto made = std::make_unique<TWScrollView>();
        made->setFrame(left, top, width, height);
        TWScrollView* view = window->addControl(std::move(made));
        window->Show();
        QApplication::processEvents();
        return view;
    }
    // A canvas of the window, as an owner's design places a document.
    kx::ui::Canvas* addDocument(int width, int height)
    {
        auto canvas = std::make_unique<kx::ui::Canvas>();
        canvas->setFrame(400, 400, width, height);
        return window->addControl(std::move(canvas));
    }

    // The native event a wheel or trackpad gives, made current.
    static void currentWheel(double dy, bool precise, int phase = 0, int momentum = 0, double dx = 0)
    {
        kx::ui::NativeEvent::Fields f;
        f.type = kx::ui::NativeEvent::ScrollWheel;
        f.scrollingDeltaY = dy;
        f.scrollingDeltaX = dx;
        f.hasPreciseScrollingDeltas = precise;
        f.subtype = phase != 0 || momentum != 0 ? 1 : 0;
        f.phase = phase;
        f.momentumPhase = momentum;
        kx::ui::InputState::scriptCurrentEvent(kx::ui::NativeEvent::make(f));
    }
    // One wheel event through the handler the scroll view attached.
    static bool wheel(TWScrollView* view, double dy, bool precise, int phase = 0, int momentum = 0, double dx = 0)
    {
        currentWheel(dy, precise, phase, momentum, dx);
        return view->handleMouseWheel(*view->document(), 0, 0, 0, 0);
    }
};

} // namespace kxtest
