// The main of the benchmarks of the GUI's own controls, rows and windows: the
// GUI bench main with the AppKit bridge, the GUI services and the kit started
// as a console program starts them, then the bench's own set-up.
#pragma once

#include "GuiBenchMain.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include <QString>

#include <cstdio>
#include <optional>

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

// The work folder named by the first argument, taken off the arguments so
// that the benchmark library reads only its own; none, and the usage line,
// when it is missing.
inline std::optional<QString> takeWorkFolder(int& argc, char**& argv, const char* program)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR [benchmark options]\n", program);
        return std::nullopt;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    --argc;
    ++argv;
    argv[0] = argv[-1];
    return work;
}

} // namespace kxbench
