// What the editor window tests share: the kit's defaults and the program's
// menu bar, the reduce-motion switch, menu commands by name and panel
// answers, the bus on the manual clock. Windows a test leaves with changes
// close without asking.
#pragma once

#include "app/core/services/MainMenuBar.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "shared/bridge/Foundation.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/interaction/FilePanel.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

namespace kxtest {

class EditorWindowTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        // The kit's standard defaults (the honeycomb switch, column widths).
        Foundation::init();
        MainMenuBar::resetForTesting();
    }
    void TearDown() override
    {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        setReduceMotion(false);
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    static bool command(kx::ui::Window& window, const QString& name)
    {
        kx::ui::MenuItem item(name);
        item.setName(name);
        return window.menuHandlers().invoke(item);
    }
    static kx::ui::PanelResult chosen(const QString& path)
    {
        kx::ui::PanelResult answer;
        answer.response = kx::ui::ModalResponse::OK;
        answer.paths = {path};
        return answer;
    }
    // Delivers what was posted on the bus.
    void deliver() { clock.advanceMilliseconds(2); }

    kx::ManualClock clock;
};

} // namespace kxtest
