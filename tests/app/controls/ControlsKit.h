// What the control tests' fixtures do alike: start the GUI's kit at an
// emulated system version (the start-up flags read from the sandbox, without
// an application bundle around the test), make the white window they place
// controls in, and, for the fixtures that need no more, the whole set-up
// around both (KitWindowTest).
#pragma once

#include "tests/support/GuiFixture.h"
#include "tests/support/Sandbox.h"

#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Window.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace kxtest {

inline void startKitAt(Sandbox& sandbox, const QString& version)
{
    sandbox.setMacOSVersion(version);
    Tarnkit::setConsoleProgram(true);
    Tarnkit::initWithArguments();
}

// Not shown; a white background behind the controls.
inline std::shared_ptr<kx::ui::Window> whiteWindow(int width, int height)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, width, height);
    window->setBackgroundColor(kx::Color{255, 255, 255, 0});
    return window;
}

// The GUI fixture with the AppKit layer and the kit started at the sandbox's
// system version, the notification bus and every timer on a manual clock,
// and a white window of the size given, not shown.
class KitWindowTest : public GuiTest {
protected:
    KitWindowTest(int width, int height) : m_windowWidth(width), m_windowHeight(height) {}

    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        startAt(QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        bus = twNotificationCenter::installBus();
        window = whiteWindow(m_windowWidth, m_windowHeight);
    }
    void TearDown() override
    {
        window.reset();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        forgetKitState();
        Tarnkit::setConsoleProgram(false);
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // The kit's start-up flags at that system version.
    virtual void startAt(const QString& version) { startKitAt(m_sandbox, version); }
    // State of the kit's own that a fixture's tests change, reset for the next test.
    virtual void forgetKitState() {}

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

private:
    int m_windowWidth;
    int m_windowHeight;
};

} // namespace kxtest
