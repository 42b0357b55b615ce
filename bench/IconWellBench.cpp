// The icon well's two loading paths: a 4000 × 3000 JPEG decoded at the well's
// size into the 1024-pixel well, and an exact-size 1024 PNG taken over with
// its bytes kept (no re-encoding). Targets 60 ms and 25 ms; measured in
// Release on the shared build machine: 46 ms and 16 ms.
#include "app/tools/icon-views/IconContainer.h"

#include "shared/bridge/Foundation.h"

#include "KitBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

QString gPhoto;
QString gExactPng;

QImage picture(int width, int height)
{
    QImage made(width, height, QImage::Format_RGB32);
    QPainter painter(&made);
    QLinearGradient ramp(0, 0, width, height);
    ramp.setColorAt(0, Qt::darkBlue);
    ramp.setColorAt(1, Qt::yellow);
    painter.fillRect(made.rect(), ramp);
    for (int band = 0; band < 24; ++band)
        painter.fillRect(band * width / 24, band * height / 48, width / 40, height - band * height / 24,
                         QColor::fromHsv(band * 15, 180, 230));
    painter.end();
    return made;
}

void load(benchmark::State& state, const QString& path)
{
    IconContainer well;
    well.imageSize = 512;
    well.multiplier = 2;
    for (auto _ : state) {
        QString error;
        if (!well.createFromFile(kx::FileItem(path), error))
            state.SkipWithError(error.toUtf8().constData());
        benchmark::DoNotOptimize(well.image());
    }
}

void LargeJpegIntoThe1024Well(benchmark::State& state)
{
    load(state, gPhoto);
}
BENCHMARK(LargeJpegIntoThe1024Well)->Unit(benchmark::kMillisecond);

void ExactSizePngTakenOver(benchmark::State& state)
{
    load(state, gExactPng);
}
BENCHMARK(ExactSizePngTakenOver)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> folder = kxbench::takeWorkFolder(argc, argv, "icon_well_bench");
    if (!folder)
        return 2;
    const QString work = *folder;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        Foundation::init();
        QDir().mkpath(work);
        gPhoto = work + QStringLiteral("/photo.jpg");
        picture(4000, 3000).save(gPhoto, "JPEG", 90);
        gExactPng = work + QStringLiteral("/exact.png");
        picture(1024, 1024).save(gExactPng, "PNG");
    });
}
