// The preferences window, on the manual clock:
// - PageSwitch: one animated page switch (the snapshot of the page panel,
//   the resize started, the animator set up and let go). Target: 16 ms.
// - OpenWith50Copies: the window built and opened while 50 installed copies
//   of the program are listed in the helper popup (each copy's Info.plist
//   and icon read). Target: 200 ms.
// Recorded, not asserted.
//   preferences_bench [benchmark options]
#include "app/tools/preferences/Preferences.h"
#include "app/tools/preferences/helperSelectorMenu.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/AppServices.h"
#include "app/core/services/NotificationCenter.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/windows/WindowPrivate.h"

#include "GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

namespace {

// QString::arg fills both %1 places with the same number, so copy 7 has the short version 4.7 and
// the version 47. The identifier is the same in all copies.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4RG2</string>
<key>CFBundleExecutable</key><string>Kestrix</string>
<key>CFBundleShortVersionString</key><string>4.%1</string>
<key>CFBundleVersion</key><string>4%1</string>
</dict></plist>
)";

QString makeCopy(const QString& path, int number)
{
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(path + QStringLiteral("/Contents/Helpers"));
    // Opening for writing is enough to create the empty file; the temporary closes it at the end
    // of the statement.
    QFile(path + QStringLiteral("/Contents/MacOS/Kestrix")).open(QIODevice::WriteOnly);
    QFile(path + QStringLiteral("/Contents/Helpers/kxhelper")).open(QIODevice::WriteOnly);
    QFile info(path + QStringLiteral("/Contents/Info.plist"));
    info.open(QIODevice::WriteOnly);
    info.write(QString::fromLatin1(kInfo).arg(number).toUtf8());
    return path;
}

// Calls the close handler by hand and looks at no result, then closes through the window's private
// side, so a refusal cannot keep the window open between iterations.
void closeNow(Preferences& window)
{
    window.Event_CancelClose(true);
    kx::ui::Window::Private::of(window).closeNow();
    kxbench::flush();
}

void PageSwitch(benchmark::State& state)
{
    auto window = Preferences::shared();
    window->Show();
    kxbench::flush();
    int page = 0;
    for (auto _ : state) {
        // Goes 1, 2, 0, 1 and so on, so no iteration asks for the page the one before it chose.
        page = (page + 1) % 3;
        window->toolie_Action(page);
        state.PauseTiming();
        // The manual clock moves only when told to, so the animation gets its 400 ms here, outside
        // the measured time.
        kxbench::manualClock().advanceMilliseconds(400);
        kxbench::flush();
        state.ResumeTiming();
    }
    closeNow(*window);
}
BENCHMARK(PageSwitch)->Unit(benchmark::kMillisecond);

void OpenWith50Copies(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = Preferences::shared();
        state.PauseTiming();
        // The 50 copies and at least two further rows.
        if (window->helperSelectorMenu1().RowCount() < 52)
            state.SkipWithError("the copies were not listed");
        closeNow(*window);
        // Comes after closeNow, which still uses the window. Letting go of this reference allows
        // the next shared() to build a new window instead of returning the old one.
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenWith50Copies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        kxbench::manualClock();
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        RadoCanvasDelegates::init();
        twNotificationCenter::installBus();
        // KX_ROOT must be set by now: an unset variable reads as empty, and the copies would go
        // into /Applications itself.
        const QString applications = qEnvironmentVariable("KX_ROOT") + QStringLiteral("/Applications");
        QString own;
        // Names are padded to two digits, as in "Kestrix 07.app", while the version gets the plain
        // number. After the loop own holds the last copy, number 49, which then passes for the
        // running program.
        for (int i = 0; i < 50; ++i)
            own = makeCopy(applications + QStringLiteral("/Kestrix %1.app").arg(i, 2, 10, QLatin1Char('0')), i);
        Foundation::Bundle::setMainExecutablePath(own + QStringLiteral("/Contents/MacOS/Kestrix"));
        Foundation::init();
    });
}
