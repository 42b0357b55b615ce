// The main of the benchmarks of the GUI's own controls, rows and windows: the
// GUI bench main with the AppKit bridge, the GUI services and the kit started
// as a console program starts them, then the bench's own set-up.
#pragma once

#include "GuiBenchMain.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

namespace kxbench {

template <typename SetUp>
int runKitBenchmarks(int argc, char** argv, FrameworkApplication framework, SetUp&& setUp)
{
    return runGuiBenchmarks(argc, argv, framework, [&] {
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        Tarnkit::setConsoleProgram(true);
        Tarnkit::initWithArguments();
        setUp();
    });
}

inline int runKitBenchmarks(int argc, char** argv, FrameworkApplication framework)
{
    return runKitBenchmarks(argc, argv, framework, [] {});
}

} // namespace kxbench
