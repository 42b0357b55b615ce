#include "platform/tools/file/Listing.h"

#include "platform/core/Workers.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/file/MagicDatabase.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kx::tools::filekind {

namespace {

constexpr const char* kSystemFile = "/usr/bin/file";

// Fewer items than this per thread are not worth a thread.
constexpr qsizetype kItemsPerThread = 32;
constexpr qsizetype kItemsPerClaim = 16;

// The machine's descriptions of `paths`, one per path, in the platform's words.
QStringList systemDescriptions(const QStringList& paths, bool followLinks)
{
    QStringList arguments{followLinks ? QStringLiteral("-L") : QStringLiteral("-h"), QStringLiteral("-b"),
                          QStringLiteral("--")};
    arguments += paths;
    const SystemToolRun run = runSystemTool(QString::fromLatin1(kSystemFile), arguments);
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (run.started && lines.size() == paths.size()) {
        for (QString& line : lines)
            line = platformWording(line);
        return lines;
    }
    // One line per item is what the tool promises; should that ever fail, ask
    // item by item rather than pair names with the wrong descriptions.
    QStringList one;
    for (const QString& path : paths) {
        const SystemToolRun single = runSystemTool(QString::fromLatin1(kSystemFile),
                                                   {arguments[0], arguments[1], arguments[2], path});
        const QString text = QString::fromUtf8(single.out).section(QLatin1Char('\n'), 0, 0);
        one.append(text.isEmpty() ? QStringLiteral("data") : platformWording(text));
    }
    return one;
}

} // namespace

QList<Described> describeAll(const QStringList& paths, bool followLinks, Delegation delegation)
{
    const qsizetype count = paths.size();
    QList<Described> described(count);
    const bool inProcess = delegation == Delegation::InProcess;
    // Detached once here: the threads write to their own elements only.
    Described* const results = described.data();
    std::atomic<qsizetype> next{0};
    auto work = [&]() {
        std::unique_ptr<MagicDatabase> magic; // opened on this thread's first need
        auto describeOne = [&](qsizetype i) {
            Described& item = results[i];
            item = describe(paths[i], followLinks, inProcess);
            if (!item.delegated || !inProcess)
                return;
            if (!magic)
                magic = std::make_unique<MagicDatabase>(followLinks);
            if (const auto text = magic->describe(paths[i])) {
                item.description = platformWording(*text);
                item.delegated = false;
            }
        };
        // Runs of neighbouring items, which mostly share a folder.
        for (qsizetype start = next.fetch_add(kItemsPerClaim); start < count; start = next.fetch_add(kItemsPerClaim))
            for (qsizetype i = start; i < std::min(count, start + kItemsPerClaim); ++i)
                describeOne(i);
    };
    // As many threads as the run may use: a scan waits for its listing.
    const unsigned threads = unsigned(std::clamp<qsizetype>(count / kItemsPerThread, 1, kx::workerCount()));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();

    // What is left goes to the machine's tool in one run.
    QStringList delegatedPaths;
    QList<qsizetype> delegatedIndexes;
    for (qsizetype i = 0; i < count; ++i) {
        if (described[i].delegated) {
            delegatedPaths.append(paths[i]);
            delegatedIndexes.append(i);
        }
    }
    if (!delegatedPaths.isEmpty()) {
        const QStringList texts = systemDescriptions(delegatedPaths, followLinks);
        for (qsizetype i = 0; i < delegatedIndexes.size(); ++i) {
            described[delegatedIndexes[i]].description = texts.value(i, QStringLiteral("data"));
            described[delegatedIndexes[i]].delegated = false;
        }
    }
    return described;
}

} // namespace kx::tools::filekind
