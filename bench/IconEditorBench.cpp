// The icon editor window, offscreen:
// - OpenGridPng: an icon file of the Grid's ten types as PNG elements read,
//   set on a new editor and first painted on the Grid page. Target 150 ms.
// - OpenGridJpeg2000: the same from png2icns's JPEG 2000 elements. Recorded only.
// - CompareTwenty: the Compare page built with 20 compared files. Target 100 ms.
// Recorded, not asserted. Measured only in a Debug build (-g0), 15 shared
// cores under load: 397 ms, 432 ms, 83 ms (CPU 384 ms, 421 ms, 69 ms); the
// Release figures are still to be taken.
//   icon_editor_bench WORKDIR [benchmark options]
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/Foundation.h"

#include "platform/ui/controls/Canvas.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <cstdio>

namespace {

// These three are filled by the set-up in main, which runs before the benchmarks read them.
QString gPngIcon;
QString gJpeg2000Icon;
QStringList gCompared;

// The ramp covers the whole rectangle in opaque colours, so no uninitialised pixel of the new
// image is left.
QImage picture(int size)
{
    QImage made(size, size, QImage::Format_ARGB32);
    QPainter painter(&made);
    QLinearGradient ramp(0, 0, size, size);
    ramp.setColorAt(0, Qt::darkBlue);
    ramp.setColorAt(1, Qt::yellow);
    painter.fillRect(made.rect(), ramp);
    // Ended before the return, so the image is handed over with no painter still active on it.
    painter.end();
    return made;
}

// The file is opened afresh in each iteration, so reading it, making the editor, showing it and
// the first paint are all timed.
void openOnGrid(benchmark::State& state, const QString& path)
{
    const kx::FileItem file(path);
    for (auto _ : state) {
        QString error;
        auto window = iconEditor::open(file, error);
        if (!window) {
            state.SkipWithError(error.toUtf8().constData());
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        window->Show();
        window->editView_Pressed(1);
        // grab() renders the widget at once, so the paint falls inside the timed part without
        // waiting for the event loop.
        benchmark::DoNotOptimize(window->iconGrid().widget()->grab());
        // Closing and its deferred deletions stay off the clock, and are delivered here so they
        // don't run into the next iteration's time.
        state.PauseTiming();
        window->Close();
        kxbench::flush();
        state.ResumeTiming();
    }
}

void OpenGridPng(benchmark::State& state)
{
    openOnGrid(state, gPngIcon);
}

void OpenGridJpeg2000(benchmark::State& state)
{
    openOnGrid(state, gJpeg2000Icon);
}

void CompareTwenty(benchmark::State& state)
{
    QString error;
    auto window = iconEditor::open(kx::FileItem(gPngIcon), error);
    if (!window) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    window->Show();
    // One window serves all iterations; it gets its paths before the Compare page is first asked
    // for.
    window->comparePaths = gCompared;
    for (auto _ : state) {
        window->editView_Pressed(3);
        // Inside the timed part, so work the page switch queued is counted too.
        kxbench::flush();
        state.PauseTiming();
        // Back to the Grid page untimed, so the next iteration again has a switch to Compare to
        // measure.
        window->editView_Pressed(1);
        state.ResumeTiming();
    }
    window->Close();
    kxbench::flush();
}

BENCHMARK(OpenGridPng)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(OpenGridJpeg2000)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(CompareTwenty)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> folder = kxbench::takeWorkFolder(argc, argv, "icon_editor_bench");
    if (!folder)
        return 2;
    const QString work = *folder;
    // The lambda captures by reference; work is a local of main and outlives the call.
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        Foundation::init();
        IcnsImageReader::registerReader();
        QDir().mkpath(work);
        // Pixel sizes repeat between types: ic11 and il32 both get a 32-pixel picture, ic08 and
        // ic13 one of 256.
        const struct {
            const char* type;
            int pixels;
        } grid[] = {{"is32", 16}, {"ic11", 32}, {"il32", 32}, {"ic12", 64}, {"ic07", 128},
                    {"ic08", 256}, {"ic14", 512}, {"ic13", 256}, {"ic09", 512}, {"ic10", 1024}};
        icnsObject icon;
        for (const auto& g : grid) {
            auto element = std::make_shared<icnsElement>();
            element->setIdentifier(QString::fromLatin1(g.type));
            element->setImage(picture(g.pixels));
            // Encoded from the image set just before, so the order matters; is32 and il32 get PNG
            // data like the rest.
            element->data = element->imageToPNGData();
            icon.elements.append(element);
        }
        gPngIcon = work + QStringLiteral("/grid-png.icns");
        QString error;
        if (!icon.writeToICNSFile(kx::FileItem(gPngIcon), error, QStringLiteral("bench")))
            std::fprintf(stderr, "the PNG icon could not be written: %s\n", error.toUtf8().constData());
        // png2icns takes its output file first, then the pictures. Five go in, against ten
        // elements in the PNG icon, so the two opening times cover different amounts of content.
        QStringList pngs{work + QStringLiteral("/grid-j2k.icns")};
        for (int size : {16, 32, 128, 256, 512}) {
            const QString path = work + QStringLiteral("/in%1.png").arg(size);
            picture(size).save(path, "PNG");
            pngs << path;
        }
        gJpeg2000Icon = pngs.first();
        // execute() waits for the tool to end, so the icon is written before any benchmark opens
        // it. A tool that can't be started or crashes gives a negative result, which also counts
        // as failed.
        if (QProcess::execute(QStringLiteral("png2icns"), pngs) != 0)
            std::fprintf(stderr, "png2icns failed\n");
        // Twenty separate files, compare0.png to compare19.png, with the same picture in each.
        for (int i = 0; i < 20; ++i) {
            const QString path = work + QStringLiteral("/compare%1.png").arg(i);
            picture(256).save(path, "PNG");
            gCompared << path;
        }
    });
}
