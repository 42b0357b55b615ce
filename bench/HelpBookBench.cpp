// The help book builder on a book of 1,000 pages in each of two languages,
// both indexes wanted: every build copies both folders, runs the index tool
// twice per language (index, then its anchor listing) and writes the help
// viewer's index. build_ms is the figure to read; target: under 3 s a build.
// Recorded, not asserted. Release, a loaded 15-core machine: 0.91 s a build
// (0.74 s without the viewer's index); 5.8 s while the viewer's indexer
// listed each folder once per child.
//   KX_TOOLBOX=<build>/toolbox help_book_bench <work folder> [benchmark options]
#include "app/pages/helpbook/helpBookMaker.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "platform/ui/appkit/AppKitRuntime.h"

#include "GuiBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const int kPages = kxbench::sized(1000, 10);
QString g_work;

void writePages(const QString& folder, const QString& language)
{
    QDir().mkpath(folder);
    for (int i = 0; i < kPages; ++i) {
        QFile page(QDir(folder).filePath(i == 0 ? QStringLiteral("index.html") : QStringLiteral("page%1.html").arg(i)));
        if (!page.open(QIODevice::WriteOnly))
            continue;
        QString html = QStringLiteral("<html><head><title>%1 page %2</title>"
                                      "<meta name=\"keywords\" content=\"topic%2, shared, %1\">"
                                      "<meta name=\"description\" content=\"Page %2 of the %1 help.\"></head><body>")
                           .arg(language)
                           .arg(i);
        for (int a = 0; a < 3; ++a)
            html += QStringLiteral("<a name=\"p%1a%2\"></a><p>Some text of section %2 about topic %1.</p>").arg(i).arg(a);
        page.write((html + QStringLiteral("</body></html>")).toUtf8());
    }
}

void buildBook(benchmark::State& state, bool viewerIndex)
{
    const QString pages = QDir(g_work).filePath(QStringLiteral("pages"));
    QDir(g_work).removeRecursively();
    writePages(pages + QStringLiteral("/en"), QStringLiteral("en"));
    writePages(pages + QStringLiteral("/de"), QStringLiteral("de"));
    QImage icon(256, 256, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    icon.save(QDir(g_work).filePath(QStringLiteral("icon.png")));
    const QString package = QDir(g_work).filePath(QStringLiteral("Bench.kestrix"));
    QDir().mkpath(package);

    auto manifest = std::make_shared<kxdAppleHelpManifest>();
    manifest->setIdentifier(QStringLiteral("com.example.bench.help"));
    manifest->setTitle(QStringLiteral("Bench Help"));
    manifest->setTitlePagePath(QStringLiteral("index.html"));
    manifest->setIconPath(QDir(g_work).filePath(QStringLiteral("icon.png")));
    manifest->setIndexMakeTWHelpViewer(viewerIndex);
    manifest->setFile(kx::FileItem(package + QStringLiteral("/helpManifest.plist")));
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
        auto folder = std::make_shared<kxdAppleHelpManifestFolder>();
        folder->setPath(pages + QLatin1Char('/') + language);
        folder->setLanguageCode(language);
        manifest->addFolder(folder);
    }

    double worst = 0;
    for (auto _ : state) {
        helpBookMaker maker;
        maker.manifest = manifest;
        maker.destination = kx::FileItem(package + QStringLiteral("/benchHelp.help"));
        QElapsedTimer timer;
        timer.start();
        const bool built = maker.validate() && maker.make();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        if (!built) {
            state.SkipWithError(maker.errorMessage.toUtf8().constData());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["build_ms_worst"] = worst;
    state.counters["pages"] = 2 * kPages;
}
void BM_BuildTwoLanguageBook(benchmark::State& state)
{
    buildBook(state, true);
}
// The same book without the help viewer's index: what hiutil, the copies and
// the icon cost alone.
void BM_BuildWithoutViewerIndex(benchmark::State& state)
{
    buildBook(state, false);
}
BENCHMARK(BM_BuildTwoLanguageBook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));
BENCHMARK(BM_BuildWithoutViewerIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: help_book_bench <work folder> [benchmark options]\n");
        return 2;
    }
    g_work = QString::fromLocal8Bit(argv[1]);
    QDir(g_work).removeRecursively();
    QDir().mkpath(g_work);
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without,
                                     [] { kx::ui::appkit::install(); });
}
