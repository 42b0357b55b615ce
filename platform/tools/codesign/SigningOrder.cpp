#include "platform/tools/codesign/SigningOrder.h"

#include "platform/core/Workers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace kx::tools::codesign {

namespace {

QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The same for many items, most of them in a few folders: each folder is
// resolved once, and an item that is no link is its folder's resolved path
// and its name. An item that is a link, is missing, or is named with ".",
// ".." or a trailing "/" is resolved whole.
class Resolver {
public:
    QString operator()(const QString& path)
    {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // A "." or ".." anywhere is left to the resolution of the whole path,
        // which takes ".." after a link where the link leads.
        const QStringList parts = path.split(QLatin1Char('/'));
        struct stat status {};
        if (name.isEmpty() || parts.contains(QLatin1String(".")) || parts.contains(QLatin1String(".."))
            || ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &status) != 0 || S_ISLNK(status.st_mode))
            return resolved(path);
        const QString folder = info.absolutePath();
        auto known = m_folders.constFind(folder);
        if (known == m_folders.cend())
            known = m_folders.insert(folder, QFileInfo(folder).canonicalFilePath());
        if (known->isEmpty())
            return resolved(path);
        return *known == QLatin1String("/") ? QLatin1Char('/') + name : *known + QLatin1Char('/') + name;
    }

private:
    QHash<QString, QString> m_folders;   // absolute folder, its canonical path
};

bool holds(const QString& outer, const QString& inner)
{
    return inner.size() > outer.size() && inner.startsWith(outer) && inner.at(outer.size()) == QLatin1Char('/');
}

} // namespace

std::vector<ItemOutcome> signInOrder(const QStringList& paths, const std::function<ItemOutcome(const QString&, std::size_t)>& signOne,
                                     bool stopAtFailure)
{
    const std::size_t count = std::size_t(paths.size());
    std::vector<ItemOutcome> outcomes(count);
    if (count == 0)
        return outcomes;

    // The earlier items each one waits for.
    QStringList where;
    Resolver resolve;
    for (const QString& path : paths)
        where << resolve(path);
    std::vector<std::vector<std::size_t>> after(count);
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (where[qsizetype(i)] == where[qsizetype(j)] || holds(where[qsizetype(i)], where[qsizetype(j)])
                || holds(where[qsizetype(j)], where[qsizetype(i)]))
                after[j].push_back(i);

    std::mutex lock;
    std::condition_variable ended;
    std::vector<char> done(count, 0);
    std::size_t next = 0;
    std::size_t firstFailure = count;

    const auto work = [&] {
        for (;;) {
            std::size_t item = 0;
            {
                std::unique_lock<std::mutex> guard(lock);
                if (next >= count || (stopAtFailure && next > firstFailure))
                    return;
                item = next++;
                // Items are taken in order, so what this one waits for is
                // under way or done: the wait always ends.
                ended.wait(guard, [&] {
                    return std::all_of(after[item].begin(), after[item].end(), [&](std::size_t i) { return done[i] != 0; });
                });
                if (stopAtFailure && item > firstFailure) {
                    done[item] = 1;
                    ended.notify_all();
                    return;
                }
            }
            ItemOutcome outcome = signOne(paths[qsizetype(item)], item);
            std::lock_guard<std::mutex> guard(lock);
            if (outcome.failed)
                firstFailure = std::min(firstFailure, item);
            outcomes[item] = std::move(outcome);
            done[item] = 1;
            ended.notify_all();
        }
    };

    const std::size_t threads = std::min<std::size_t>(workerCount(8), count);
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();

    if (stopAtFailure && firstFailure < count)
        outcomes.resize(firstFailure + 1);
    return outcomes;
}

} // namespace kx::tools::codesign
