// What the list tests share: the GUI fixture with the AppKit layer and the kit
// started at an emulated system version, the notification bus and every
// timer on a manual clock, and a white window to place the lists in.
#pragma once

#include "tests/app/controls/ControlsKit.h"
#include "tests/support/GuiFixture.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kxtest {

class ListsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        startAt(QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        bus = twNotificationCenter::installBus();
        window = whiteWindow(300, 400);
    }
    void TearDown() override
    {
        window.reset();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        Tarnkit::setConsoleProgram(false);
        macOSThemeColors::needsUpdating = true;
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // The kit's start-up flags at that system version.
    void startAt(const QString& version)
    {
        startKitAt(m_sandbox, version);
        macOSThemeColors::needsUpdating = true;
    }

    // Lets queued work run (bus deliveries, deferred deletes) without moving time.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Lets the bus deliver what was posted.
    void deliver()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advanceMilliseconds(1);
        }
    }

    // The window's content as drawn, in content coordinates.
    QImage content() { return window->contentWidget()->grab().toImage(); }

    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
};

} // namespace kxtest
