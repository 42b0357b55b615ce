// What the control tests' fixtures do alike: start the GUI's kit at an
// emulated system version (the start-up flags read from the sandbox, without
// an application bundle around the test), and make the white window they
// place controls in.
#pragma once

#include "tests/support/Sandbox.h"

#include "shared/kit/KitStartup.h"

#include "platform/ui/windows/Window.h"

#include <QString>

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

} // namespace kxtest
