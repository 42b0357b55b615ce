#include "platform/system/MetadataQuery.h"

#include "platform/core/EventBoundary.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UniformTypes.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace kx::system {

namespace {

void skipBlanks(const QString& text, qsizetype& at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
}

bool consume(const QString& text, qsizetype& at, QLatin1String word)
{
    skipBlanks(text, at);
    if (!QStringView(text).mid(at).startsWith(word))
        return false;
    at += word.size();
    return true;
}

[[noreturn]] void unsupported(const QString& text, const QString& why)
{
    throw kx::UnsupportedFormatException(QStringLiteral("Unsupported metadata query (%1): %2").arg(why, text));
}

QString readQuoted(const QString& text, qsizetype& at)
{
    skipBlanks(text, at);
    if (at >= text.size() || text.at(at) != u'"')
        unsupported(text, QStringLiteral("a value must be double-quoted"));
    QString value;
    for (++at; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == u'"') {
            ++at;
            return value;
        }
        if (c == u'\\') {
            if (++at >= text.size())
                break;
            value += text.at(at);
            continue;
        }
        value += c;
    }
    unsupported(text, QStringLiteral("an unterminated value"));
}

QString identityKey(std::uint64_t device, std::uint64_t inode)
{
    return QString::number(device) + u':' + QString::number(inode);
}

qint64 infoPlistModified(const QByteArray& bundle)
{
    struct stat info {};
    if (::lstat((bundle + "/Contents/Info.plist").constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool isTrashFolder(const char* name)
{
    return std::strcmp(name, ".Trash") == 0 || std::strcmp(name, ".Trashes") == 0;
}

} // namespace

MetadataQuery::Predicate MetadataQuery::parse(const QString& text)
{
    Predicate predicate;
    qsizetype at = 0;
    bool any = false;
    while (true) {
        skipBlanks(text, at);
        if (at >= text.size())
            break;
        if (any && !consume(text, at, QLatin1String("&&")))
            unsupported(text, QStringLiteral("only && joins terms"));
        QString* target = nullptr;
        if (consume(text, at, QLatin1String("kMDItemFSName")))
            target = &predicate.name;
        else if (consume(text, at, QLatin1String("kMDItemContentType")))
            target = &predicate.contentType;
        else
            unsupported(text, QStringLiteral("only kMDItemFSName and kMDItemContentType are searched"));
        if (!consume(text, at, QLatin1String("==")))
            unsupported(text, QStringLiteral("only == compares"));
        *target = readQuoted(text, at);
        // A comparison modifier ("Sample"cd) is another shape.
        if (at < text.size() && text.at(at).isLetter())
            unsupported(text, QStringLiteral("no comparison modifiers"));
        any = true;
    }
    if (!any)
        unsupported(text, QStringLiteral("an empty predicate"));
    return predicate;
}

MetadataQuery::MetadataQuery(QObject* parent) : QObject(parent) {}

MetadataQuery::~MetadataQuery()
{
    stop();
}

QList<MetadataQuery::Found> MetadataQuery::gather(const Predicate& predicate, const std::function<bool()>& keepGoing)
{
    QList<Found> found;
    QSet<QString> seen;
    // A name that cannot be a file name matches nothing.
    if (predicate.name.isEmpty() || predicate.name.contains(u'/'))
        return found;
    const QByteArray wanted = QFile::encodeName(predicate.name);
    QList<QByteArray> pending;
    for (const QString& start : {folders::systemRoot(), folders::home()})
        pending << QFile::encodeName(QDir::cleanPath(start));
    QSet<QString> walked;
    while (!pending.isEmpty()) {
        if (keepGoing && !keepGoing())
            return {};
        const QByteArray folder = pending.takeFirst();
        struct stat folderInfo {};
        if (::lstat(folder.constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
            continue;
        // The home folder may lie inside the root: each folder is walked once.
        const QString folderKey = identityKey(folderInfo.st_dev, folderInfo.st_ino);
        if (walked.contains(folderKey))
            continue;
        walked.insert(folderKey);
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        QList<QByteArray> children;
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || isTrashFolder(name))
                continue;
            // Only folders are bundles and links are not followed: the entry's
            // type, where the file system gives it, spares a stat per file.
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
                continue;
            const QByteArray path = (folder == "/" ? QByteArray() : folder) + '/' + name;
            struct stat info {};
            if (entry->d_type == DT_UNKNOWN && (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)))
                continue;
            children << path;
            if (wanted != name)
                continue;
            if (entry->d_type != DT_UNKNOWN && ::lstat(path.constData(), &info) != 0)
                continue;
            const QString systemPath = QFile::decodeName(path);
            if (!predicate.contentType.isEmpty() && uti::typeOfFile(systemPath) != predicate.contentType)
                continue;
            const QString key = identityKey(info.st_dev, info.st_ino);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            found.append({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), systemPath, infoPlistModified(path)});
        }
        ::closedir(dir);
        std::sort(children.begin(), children.end());
        pending = children + pending; // depth first, in name order
    }
    return found;
}

void MetadataQuery::start()
{
    stop();
    m_predicate = parse(m_text);
    m_started = true;
    m_gathering = true;
    const std::uint64_t generation = ++m_generation;
    m_worker = std::make_unique<kx::Thread>();
    const Predicate predicate = m_predicate;
    auto result = std::make_shared<QList<Found>>();
    kx::Thread* worker = m_worker.get();
    m_worker->setRun([predicate, result, worker](kx::Thread&) {
        *result = gather(predicate, [worker] { return !worker->stopRequested(); });
    });
    QPointer<MetadataQuery> self(this);
    connect(m_worker.get(), &kx::Thread::finished, this, [self, generation, result] {
        kx::atEventBoundary([&] {
            if (self && self->m_generation == generation && self->m_started)
                self->firstGatheringDone(*result);
        });
    });
    m_worker->start();
}

void MetadataQuery::stop()
{
    ++m_generation;
    m_started = false;
    m_gathering = false;
    m_timer.reset();
    if (m_worker) {
        m_worker->requestStop();
        m_worker->wait();
        m_worker.reset();
    }
    m_results.clear();
}

std::int64_t MetadataQuery::handleOf(const Found& found)
{
    const QString key = identityKey(found.device, found.inode);
    auto it = m_handles.find(key);
    if (it == m_handles.end())
        it = m_handles.insert(key, m_nextHandle++);
    return it.value();
}

MetadataItem MetadataQuery::itemOf(const Found& found, std::int64_t handle) const
{
    return {handle, folders::macPath(found.systemPath), kx::FileItem(found.systemPath)};
}

MetadataItem MetadataQuery::result(int index) const
{
    if (index < 0 || index >= m_results.size())
        throw kx::OutOfBoundsException(QStringLiteral("MetadataQuery.result: %1 of %2").arg(index).arg(m_results.size()));
    return itemOf(m_results[index].first, m_results[index].second);
}

void MetadataQuery::firstGatheringDone(const QList<Found>& found)
{
    m_results.clear();
    QList<MetadataItem> added;
    for (const Found& item : found) {
        const std::int64_t handle = handleOf(item);
        m_results.append({item, handle});
        added << itemOf(item, handle);
    }
    m_gathering = false;
    if (!added.isEmpty() && changed)
        changed(added, {}, {});
    if (!m_started)
        return;
    if (completed)
        completed();
    if (!m_started)
        return;
    m_timer = std::make_unique<kx::Timer>();
    m_timer->setPeriod(kUpdateIntervalMilliseconds);
    m_timer->setAction([this] { updateNow(); });
    m_timer->setMode(kx::Timer::Mode::Multiple);
}

void MetadataQuery::enableUpdates()
{
    if (m_disabled > 0)
        --m_disabled;
}

void MetadataQuery::updateNow()
{
    if (!m_started || m_gathering || m_disabled > 0)
        return;
    const QList<Found> now = gather(m_predicate);
    QHash<QString, Found> current;
    for (const Found& item : now)
        current.insert(identityKey(item.device, item.inode), item);
    QList<MetadataItem> added, changedItems, removed;
    QList<std::pair<Found, std::int64_t>> kept;
    QSet<QString> known;
    for (const auto& [before, handle] : m_results) {
        const QString key = identityKey(before.device, before.inode);
        known.insert(key);
        const auto it = current.constFind(key);
        if (it == current.constEnd()) {
            removed << itemOf(before, handle);
            continue;
        }
        if (it->systemPath != before.systemPath || it->infoModified != before.infoModified)
            changedItems << itemOf(*it, handle);
        kept.append({*it, handle});
    }
    for (const Found& item : now) {
        if (known.contains(identityKey(item.device, item.inode)))
            continue;
        const std::int64_t handle = handleOf(item);
        kept.append({item, handle});
        added << itemOf(item, handle);
    }
    m_results = kept;
    if ((added.isEmpty() && changedItems.isEmpty() && removed.isEmpty()) || !changed)
        return;
    changed(added, changedItems, removed);
}

} // namespace kx::system
