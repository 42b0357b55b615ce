// The help viewer's keyword search over an index of 2,000 pages and 10,000
// keywords: one three-word search makes its results page text. The index is
// built by the site indexer from generated pages, as the help book builder
// makes it; keyword popularity is skewed, so the searched words (the three
// most common) list hundreds of pages each. search_ms is the figure to read;
// target: under 10 ms a search. Recorded, not asserted. Release, a loaded
// 15-core machine: 7.2-8.0 ms a search (1.4-1.6 ms of it the three lookups,
// 1,002 results); 10-12 ms while the index reader asked the file's length at
// every step of a lookup.
//   help_search_bench <work folder> [benchmark options]
#include "app/tools/help-viewer/TWHelpViewer.h"
#include "app/tools/help/HTMLIndexer.h"
#include "app/tools/help/TWLexiconReader.h"

#include <benchmark/benchmark.h>
#include "Smallest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <random>

namespace {

const int kPages = kxbench::sized(2000, 20);
const int kKeywords = kxbench::sized(10000, 100);
const int kOwnKeywords = kKeywords / kPages; // every keyword is on some page
constexpr int kSharedKeywords = 10;
QString g_work;
std::unique_ptr<TWLexiconReader> g_reader;

QString keyword(int index)
{
    return QStringLiteral("word%1").arg(index, 5, 10, QLatin1Char('0'));
}

// Pages with keywords of their own plus ones drawn with a skew towards the
// low numbers, so the first keywords are on many pages.
bool buildIndex(QString& error)
{
    QDir(g_work).removeRecursively();
    QDir().mkpath(g_work);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int i = 0; i < kPages; ++i) {
        QStringList words;
        for (int k = 0; k < kOwnKeywords; ++k)
            words << keyword(i * kOwnKeywords + k);
        for (int k = 0; k < kSharedKeywords; ++k) {
            const double u = uniform(random);
            words << keyword(int(u * u * u * kKeywords));
        }
        QFile page(QDir(g_work).filePath(QStringLiteral("page%1.html").arg(i)));
        if (!page.open(QIODevice::WriteOnly))
            return false;
        page.write(QStringLiteral("<html><head><title>Page %1</title><meta name=\"keywords\" content=\"%2\">"
                                  "<meta name=\"description\" content=\"About the subject of page %1.\"></head>"
                                  "<body><p>Text.</p></body></html>")
                       .arg(i)
                       .arg(words.join(QStringLiteral(", ")))
                       .toUtf8());
    }
    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(g_work);
    indexer.processSite();
    const kx::FileItem index(QDir(g_work).filePath(QStringLiteral("TWHelpViewer.tlex")));
    if (!indexer.writeIndexAsTWLexicon(index, error))
        return false;
    g_reader = TWLexiconReader::createReaderWithFile(index, error);
    return g_reader != nullptr;
}

void ThreeWordSearch(benchmark::State& state)
{
    const QString search = keyword(0) + QLatin1Char(' ') + keyword(1) + QLatin1Char(' ') + keyword(2);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString page = TWHelpViewer::searchPageText(*g_reader, search);
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    const QString page = TWHelpViewer::searchPageText(*g_reader, search);
    state.counters["results"] = double(page.count(QStringLiteral("class=\"searchResult\"")));
    state.counters["page_chars"] = double(bytes);
    state.counters["entries"] = double(g_reader->entryCount);
    state.counters["search_ms"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ThreeWordSearch)->Unit(benchmark::kMillisecond);

// The index lookups of the same three words alone, for what the page adds.
void ThreeWordLookup(benchmark::State& state)
{
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const QString value = g_reader->value(keyword(k));
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(ThreeWordLookup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: help_search_bench <work folder> [benchmark options]\n");
        return 2;
    }
    g_work = QString::fromLocal8Bit(argv[1]);
    --argc;
    ++argv;
    argv[0] = argv[-1];
    QString error;
    if (!buildIndex(error)) {
        std::fprintf(stderr, "help_search_bench: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(g_work).removeRecursively();
    return 0;
}
