// The template icon maker's off-screen render, offscreen, on the staged
// artwork:
// - AppTemplate: the application template (both artworks, a solid fill) at
//   renderAsCGImage(512, 2). Target 40 ms.
// - LinearGradient: the same template filled with a linear gradient. Target 40 ms.
// - ImageLayer: a 1024 × 1024 image-file layer alone. Target 40 ms.
// - MakeIcon: the ten renders an icon file asks for in a row (16 to 512
//   points at scales 1 and 2) of the template, a radial gradient and the
//   image clamped above it. Target 150 ms.
// - HundredRenders: 100 renders at 512 × 2; the counter rss_growth_kb is the
//   resident memory they leave behind (flat: every bitmap is released).
// - MakeIconButton: the icon editor's Make Icon button with all ten sizes
//   ticked, the App template in a linear gradient and the 1024-pixel image
//   clamped to it: the ten renders into a new icon and the icon's listing
//   (grid wells and list rows). Target 150 ms.
// Release, 15 shared cores at a load of about 11 (wall, then CPU): 28 ms
// (15 ms), 30 ms (16 ms), 14 ms (10 ms), 105 ms (45 ms), growth 0 kB.
// MakeIconButton, Release, load about 5, median of 7 runs: 58 ms (21 ms);
// MakeIcon beside it 65 ms (39 ms).
//   template_render_bench WORKDIR [benchmark options]
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/AppKit.h"

#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/PopupMenu.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

QString gImage;

std::shared_ptr<appIconSettings> settings(int mode)
{
    auto made = std::make_shared<appIconSettings>();
    made->setForeColor(CoreGraphics::CGColorCreateGenericRGB(1.0, 0.8, 0.2, 1));
    made->setBackColor(CoreGraphics::CGColorCreateGenericRGB(0.8, 0.2, 0.1, 1));
    made->angle = 120;
    made->setMode(mode);
    return made;
}

std::shared_ptr<LRLBigSurApplication2> appTemplate(int mode)
{
    auto layer = std::make_shared<LRLBigSurApplication2>();
    layer->settings = settings(mode);
    return layer;
}

std::shared_ptr<LRLCGImage> imageLayer(std::int64_t blending)
{
    auto layer = std::make_shared<LRLCGImage>();
    layer->loadImage(kx::FileItem(gImage));
    layer->blending = blending;
    return layer;
}

void renderOnce(benchmark::State& state, layerRenderer& renderer)
{
    for (auto _ : state) {
        auto image = renderer.renderAsCGImage(512, 2);
        benchmark::DoNotOptimize(image);
    }
}

void AppTemplate(benchmark::State& state)
{
    layerRenderer renderer;
    auto layer = appTemplate(0);
    renderer.item = {layer};
    renderOnce(state, renderer);
    // 1 when the staged artwork was found (nothing is drawn without it).
    state.counters["artwork"] = layer->bigSurIconWithShadow && layer->bigSurMask ? 1 : 0;
}

void LinearGradient(benchmark::State& state)
{
    layerRenderer renderer;
    renderer.item = {appTemplate(1)};
    renderOnce(state, renderer);
}

void ImageLayer(benchmark::State& state)
{
    layerRenderer renderer;
    renderer.item = {imageLayer(2)};
    renderOnce(state, renderer);
}

void MakeIcon(benchmark::State& state)
{
    layerRenderer renderer;
    renderer.item = {appTemplate(2), imageLayer(5)};
    for (auto _ : state) {
        for (const std::int64_t size : {16, 32, 128, 256, 512})
            for (const double scale : {1.0, 2.0}) {
                auto image = renderer.renderAsCGImage(size, scale);
                benchmark::DoNotOptimize(image);
            }
    }
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

void HundredRenders(benchmark::State& state)
{
    layerRenderer renderer;
    renderer.item = {appTemplate(2), imageLayer(5)};
    // One render first, so caches that fill once do not count as growth.
    renderer.renderAsCGImage(512, 2);
    const long before = residentKilobytes();
    for (auto _ : state) {
        for (int i = 0; i < kxbench::sized(100, 2); ++i) {
            auto image = renderer.renderAsCGImage(512, 2);
            benchmark::DoNotOptimize(image);
        }
    }
    state.counters["rss_growth_kb"] = double(residentKilobytes() - before);
}

void MakeIconButton(benchmark::State& state)
{
    auto window = iconEditor::make();
    QString error;
    if (!window->makeIconWell().createFromFile(kx::FileItem(gImage), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    window->appTemplateSettings->setClampingDisabled(false);
    window->templateApply(QStringLiteral("macOSBS/applicationIcon.icns"), QStringLiteral("App"));
    window->BSAppIconColorMode().setSelectedRowIndex(1);
    for (auto _ : state) {
        window->makeIconButton_Action();
        benchmark::DoNotOptimize(window->icns());
    }
    // 10 elements listed in 10 rows when every size was made.
    state.counters["elements"] = window->icns() ? double(window->icns()->elements.size()) : 0;
    state.counters["rows"] = window->Listbox1().rowCount();
    window->setContentsChanged(false);
    window->Close();
    kxbench::flush();
}

BENCHMARK(AppTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(LinearGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(MakeIcon)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredRenders)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(1));
BENCHMARK(MakeIconButton)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> folder = kxbench::takeWorkFolder(argc, argv, "template_render_bench");
    if (!folder)
        return 2;
    const QString work = *folder;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        Foundation::init();
        AppKit::init();
        IcnsImageReader::registerReader();
        // A program bundle whose Resources are the staged artwork.
        const QString contents = work + QStringLiteral("/Kestrix.app/Contents");
        QDir().mkpath(contents + QStringLiteral("/MacOS"));
        QFile plist(contents + QStringLiteral("/Info.plist"));
        if (plist.open(QIODevice::WriteOnly))
            plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleIdentifier</key><string>bench.kestrix</string></dict></plist>\n");
        plist.close();
        QFile::remove(contents + QStringLiteral("/Resources"));
        QFile::link(QStringLiteral(KX_TEMPLATE_ARTWORK_DIR), contents + QStringLiteral("/Resources"));
        Foundation::Bundle::setMainExecutablePath(contents + QStringLiteral("/MacOS/Kestrix"));
        // A 1024-pixel photograph-like image: bands and a gradient, no flat runs.
        gImage = work + QStringLiteral("/photo.png");
        QImage picture(1024, 1024, QImage::Format_ARGB32);
        QPainter painter(&picture);
        QLinearGradient ramp(0, 0, 1024, 1024);
        ramp.setColorAt(0, Qt::darkBlue);
        ramp.setColorAt(1, Qt::yellow);
        painter.fillRect(picture.rect(), ramp);
        for (int band = 0; band < 16; ++band)
            painter.fillRect(band * 64, band * 32, 40, 1024 - band * 64, QColor::fromHsv(band * 22, 180, 230, 160));
        painter.end();
        picture.save(gImage, "PNG");
    });
}
