// What the tests of the hosted controls share: the GUI's AppKit start-up,
// the bus, and a shown window to place controls in.
#pragma once

#include "app/core/services/NotificationCenter.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "tests/support/GuiFixture.h"

#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <memory>

namespace kxtest {

class HostedTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        bus = twNotificationCenter::installBus();
    }
    void TearDown() override
    {
        AppKit::registerServices(nullptr);
        twNotificationCenter::setBus(nullptr);
        GuiTest::TearDown();
    }

    std::shared_ptr<kx::ui::Window> window(int width = 300, int height = 200)
    {
        auto made = std::make_shared<kx::ui::Window>();
        made->setBounds(100, 100, width, height);
        return made;
    }

    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
};

} // namespace kxtest
