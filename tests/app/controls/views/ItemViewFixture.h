// What the item view tests share: the GUI fixture with the AppKit layer and
// the kit started, the manual clock, the notification bus, an unshown window,
// a clock runner, and readers of native boxes and their colours.
#pragma once

#include "tests/app/controls/ControlsKit.h"
#include "tests/support/GuiFixture.h"

#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSColor.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace kxtest {

class ItemViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        startKitAt(m_sandbox, QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        bus = twNotificationCenter::installBus();
        TWControlAnimator::defaultTimingFunction = QStringLiteral("linear");
        TWControlAnimator::defaultAnimationDuration = 0.3;
        window = whiteWindow(400, 500);
    }
    void TearDown() override
    {
        // Lets animations a test started finish on its own clock.
        run(1000);
        afterAnimations();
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
    // Clean-up of a view's own that must wait until its animations ended.
    virtual void afterAnimations() {}

    // Runs the clock in steps, processing events between them.
    void run(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 4) {
            clock.advanceMilliseconds(4);
            QApplication::processEvents();
        }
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

    // Delivers one wheel event to the widget, which makes it the current event.
    static void send(QWidget* target, QPoint pixel, Qt::ScrollPhase phase, QPoint angle = {})
    {
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(local, target->mapToGlobal(local), pixel, angle.isNull() ? pixel : angle, Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QApplication::sendEvent(target, &event);
    }
    // Makes one wheel event of a scripted sequence current through a
    // bystander widget, for a view's handler called next to read.
    void makeWheelCurrent(QPoint pixel, Qt::ScrollPhase phase, QPoint angle = {})
    {
        if (!m_bystander)
            m_bystander = std::make_unique<QWidget>();
        send(m_bystander.get(), pixel, phase, angle);
    }

    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
    std::unique_ptr<QWidget> m_bystander;
};

} // namespace kxtest
