// What the visual-effect view and sidebar tests share: the GUI fixture with
// the AppKit layer and the kit started at an emulated system version, the
// notification bus on a manual clock, and a window with a white background.
#pragma once

#include "tests/app/controls/ControlsKit.h"
#include "tests/support/GuiFixture.h"

#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSColor.h"

#include <QCoreApplication>
#include <QWidget>

namespace kxtest {

class EffectViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        startAt(QString::fromLatin1(Sandbox::kDefaultMacOSVersion));
        bus = twNotificationCenter::installBus();
        window = whiteWindow(400, 300);
    }
    void TearDown() override
    {
        window.reset();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        kx::ui::appkit::setCurrentDrawingAppearanceName({});
        Tarnkit::setConsoleProgram(false);
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // The kit's start-up flags and separator colour at that system version.
    void startAt(const QString& version)
    {
        startKitAt(m_sandbox, version);
    }

    // Lets the bus deliver what was posted.
    void deliver()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advanceMilliseconds(1);
        }
    }

    QList<kx::ns::Handle> subviews(kx::ns::Handle view)
    {
        QList<kx::ns::Handle> handles;
        for (const QVariant& value : kx::ns::sendMessage(view, "subviews").toList())
            handles << kx::ns::handleFromValue(value);
        return handles;
    }

    // The window's content as drawn, in content coordinates.
    QImage content() { return window->contentWidget()->grab().toImage(); }

    static QColor over(const QColor& top, const QColor& below)
    {
        const double a = top.alphaF();
        auto mix = [&](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
        return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
    }
    // The separator colour as it lands on white.
    static QColor separatorOnWhite()
    {
        auto* color = dynamic_cast<kx::ui::appkit::NSColor*>(AppKit::NSColor_seperatorColorToUse());
        return color ? over(color->resolved(), Qt::white) : QColor();
    }
    static bool near(const QColor& a, const QColor& b, int tolerance = 2)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
};

} // namespace kxtest
