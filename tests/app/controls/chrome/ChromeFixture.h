// What the chrome tests share: the GUI's AppKit start-up, the bus, the
// emulated system's version flags and Reduce Motion setting, and windows to
// place controls in.
#pragma once

#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "tests/support/GuiFixture.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <memory>

namespace kxtest {

class ChromeTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        bus = twNotificationCenter::installBus();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        m_mojave = Tarnkit::operatingSystemisAtLeastMojave;
        system("14.5");
    }
    void TearDown() override
    {
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        Tarnkit::operatingSystemisAtLeastMojave = m_mojave;
        AppKit::registerServices(nullptr);
        twNotificationCenter::setBus(nullptr);
        GuiTest::TearDown();
    }

    // The emulated system and the start-up flags that follow it.
    void system(const char* version)
    {
        m_sandbox.setMacOSVersion(QString::fromLatin1(version));
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
        Tarnkit::operatingSystemisAtLeastMojave = Tarnkit::operatingSystemIsAtLeastVersion(10, 14, 0);
    }

    // The system's Reduce Motion setting, as the accessibility preferences
    // keep it; the theme reads it anew.
    static void setReduceMotion(bool on)
    {
        auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
        access->setBool(on, QStringLiteral("reduceMotion"));
        kx::ui::Theme::instance().refresh();
    }

    std::shared_ptr<kx::ui::Window> window(int width = 400, int height = 240)
    {
        auto made = std::make_shared<kx::ui::Window>();
        made->setBounds(100, 100, width, height);
        return made;
    }

    std::shared_ptr<twNotificationCenter::DispatchBus> bus;

private:
    bool m_bigSur = false;
    bool m_mojave = false;
};

} // namespace kxtest
