// What the stack view tests share: the GUI fixture with the AppKit layer and
// the kit started, the manual clock, a shown window holding one stack view,
// rows of given heights, and helpers that run the deferred layout (by letting
// the content canvas paint) and read native boxes.
#pragma once

#include "tests/support/GuiFixture.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/views/LayerOpacityTrack.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputState.h"
#include "platform/ui/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace kxtest {

class StackViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        m_sandbox.setMacOSVersion(QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        Tarnkit::setConsoleProgram(true);
        Tarnkit::initWithArguments();
        bus = twNotificationCenter::installBus();
        TWControlAnimator::defaultTimingFunction = QStringLiteral("linear");
        TWControlAnimator::defaultAnimationDuration = 0.3;
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 400, 500);
        window->setBackgroundColor(kx::Color{255, 255, 255, 0});
    }
    void TearDown() override
    {
        // Lets animations a test started finish on its own clock.
        run(1000);
        LayerOpacityTrack::removeAll();
        kx::ui::InputState::resetScript();
        if (window && window->isOpen())
            window->Close();
        window.reset();
        QApplication::processEvents();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        Tarnkit::setConsoleProgram(false);
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // A view at 0, 0 of the given size, not yet shown; with its border, so
    // the content lies at 1, 1 as in the design.
    TWStackView* makeView(int width = 300, int height = 400)
    {
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, width, height);
        made->setDrawsBorder(true);
        view = window->addControl(std::move(made));
        return view;
    }
    // Shows the window and lets the first layout run.
    void show()
    {
        window->Show();
        settle();
    }
    // Lets queued paints (and so the deferred layout) run.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Runs the clock in steps, processing events between them.
    void run(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 4) {
            clock.advanceMilliseconds(4);
            QApplication::processEvents();
        }
    }

    static TWStackViewItem* makeRow(int height, const QString& identifier = {})
    {
        auto* row = new TWStackViewItem();
        row->setFrame(0, 0, 100, height);
        row->identifier = identifier;
        return row;
    }
    std::vector<TWStackViewItem*> appendRows(std::initializer_list<int> heights, bool animated = false)
    {
        std::vector<TWStackViewItem*> rows;
        for (int h : heights) {
            rows.push_back(makeRow(h));
            view->append(rows.back(), animated);
        }
        return rows;
    }
    std::vector<int> tops() const
    {
        std::vector<int> result;
        for (TWStackViewItem* row : view->items)
            result.push_back(row->top());
        return result;
    }

    static QList<kx::ns::Handle> subviews(kx::ns::Handle nativeView)
    {
        QList<kx::ns::Handle> handles;
        for (const QVariant& value : kx::ns::sendMessage(nativeView, "subviews").toList())
            handles << kx::ns::handleFromValue(value);
        return handles;
    }
    static QColor colourOf(kx::ns::Object* colour)
    {
        auto* native = dynamic_cast<kx::ui::appkit::NSColor*>(colour);
        return native ? native->resolved() : QColor();
    }
    static QColor fillOf(kx::ns::Handle box)
    {
        return colourOf(kx::ns::objectFromValue(kx::ns::sendMessage(box, "fillColor")));
    }
    static kx::ns::Object* alternating(int index)
    {
        return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSColor_alternatingContentBackgroundColors(), "objectAtIndex:", {index}));
    }
    static bool near(const QColor& a, const QColor& b, int tolerance = 3)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
    TWStackView* view = nullptr;
};

} // namespace kxtest
