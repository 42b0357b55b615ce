// The symbol image sheet's two renderings: one preview re-render (a change of
// a control with the smallest size checked) and Save with every size box
// checked (12 distinct sizes: seven boxes and their doubles, 32 and 64
// repeated; resampled and colourised) into a TIFF in a document package. Targets 5 ms and 60 ms; measured in Release on the shared build
// machine: 0.02 ms and 5.5 ms.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWCheckBox.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/windows/Window.h"

#include "KitBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <cstdio>

namespace {

QString gWork;

struct Sheet {
    std::shared_ptr<kx::ui::Window> parent = std::make_shared<kx::ui::Window>();
    std::shared_ptr<kestrixDocument> document = kestrixDocument::create();
    std::shared_ptr<kx::ui::Window> keep;
    addSFSymbolWindow* window = nullptr;

    Sheet()
    {
        parent->setBounds(100, 100, 900, 600);
        parent->Show();
        const QString package = gWork + QStringLiteral("/Doc.kx4");
        QDir().mkpath(package);
        document->setFile(kx::FileItem(package));
        window = addSFSymbolWindow::sheetFor(*parent, {[this] { return document; }, [](const kx::FileItem&) {}});
        keep = window->shared_from_this();
        window->symbolName().setText(QStringLiteral("star"));
    }
    ~Sheet() { window->Close(); }
};

void PreviewRerender(benchmark::State& state)
{
    Sheet sheet;
    sheet.window->sizeCheckbox(5).setValue(true);
    if (!sheet.window->currentPreview())
        state.SkipWithError("no preview");
    int step = 0;
    for (auto _ : state) {
        // One change of an offset: one preview at the smallest size.
        sheet.window->offsetHorizontal().setText(QString::number(step++ % 20) + QLatin1Char('%'));
        benchmark::DoNotOptimize(sheet.window->currentPreview());
    }
}
BENCHMARK(PreviewRerender)->Unit(benchmark::kMillisecond);

void SaveEverySizeResampledAndColourised(benchmark::State& state)
{
    Sheet sheet;
    for (int index = 0; index < 7; ++index)
        sheet.window->sizeCheckbox(index).setValue(true);
    sheet.window->resampleImage().setValue(true);
    sheet.window->colorizeImage().setValue(true);
    sheet.window->NSColorWell1().radoColor(kx::Color{200, 40, 40, 0});
    if (sheet.window->iconSizesToMake.size() != 12 || !sheet.window->currentImage())
        state.SkipWithError(("sizes: " + std::to_string(sheet.window->iconSizesToMake.size()) + " symbol: "
                             + std::to_string(sheet.window->currentImage() != nullptr)).c_str());
    const kx::FileItem target(gWork + QStringLiteral("/Doc.kx4/starColorized.tiff"));
    for (auto _ : state) {
        QString error;
        if (!sheet.window->saveToFile(target, error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(SaveEverySizeResampledAndColourised)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: symbol_bench WORKDIR [benchmark options]\n");
        return 2;
    }
    gWork = QString::fromLocal8Bit(argv[1]);
    --argc;
    ++argv;
    argv[0] = argv[-1];
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        Foundation::init();
        AppKit::init();
        RadoCanvasDelegates::init();
        QDir().mkpath(gWork);
    });
}
