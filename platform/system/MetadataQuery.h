// A live query of the emulated Mac's metadata index, in the one shape this
// program asks: a name equality, optionally with a content-type equality,
//   kMDItemFSName == "Sample.app" && kMDItemContentType == "com.apple.application-bundle"
// Values are double-quoted with backslash escapes. Any other predicate is
// refused with UnsupportedFormatException when the query starts.
//
// There is no index here: the first gathering walks the startup volume (the
// emulated root and the home folder, each once; the volumes under
// <root>/Volumes lie inside the root) on a worker thread, follows no link and
// skips the Trash folders, and hands its batch to the main thread queued.
// Live updates are a new walk every 2 s on the clock (on the main thread),
// diffed by device and inode: added, removed (gone, or moved into a Trash)
// and changed (renamed, or its Contents/Info.plist modified). A result's
// handle stays the same for the same item while the query lives. While
// updates are disabled, no batch is delivered; the next walk after they are
// enabled again reports everything that changed meanwhile.
#pragma once

#include "platform/core/FileItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {
class Thread;
class Timer;
} // namespace kx

namespace kx::system {

struct MetadataItem {
    std::int64_t handle = 0;
    // The macOS form ("/Volumes/Backup/Sample.app"; home paths as they are).
    QString path;
    // The item as it lies on this machine.
    kx::FileItem item;
};

class MetadataQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMilliseconds = 2000;

    struct Predicate {
        QString name;
        QString contentType; // empty: any
    };
    // Raises kx::UnsupportedFormatException for any other shape.
    static Predicate parse(const QString& text);

    explicit MetadataQuery(QObject* parent = nullptr);
    ~MetadataQuery() override;

    QString queryText() const { return m_text; }
    void setQueryText(const QString& text) { m_text = text; }

    // Parses the text (raising for an unsupported one) and starts the first
    // gathering; a running query is stopped first.
    void start();
    void stop();
    bool isStarted() const { return m_started; }
    bool isGathering() const { return m_gathering; }

    void disableUpdates() { ++m_disabled; }
    void enableUpdates();

    int resultCount() const { return int(m_results.size()); }
    MetadataItem result(int index) const;

    // Raised on the main thread. changed(added, changed, removed): a batch of
    // the first gathering (only added), or a later change.
    std::function<void(const QList<MetadataItem>&, const QList<MetadataItem>&, const QList<MetadataItem>&)> changed;
    std::function<void()> completed;

    // One live update now, as the clock's tick does it (for tests and benchmarks).
    void updateNow();

    // The identity and state the diff compares; exposed for the benchmarks.
    struct Found {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        QString systemPath;
        qint64 infoModified = 0;
    };
    static QList<Found> gather(const Predicate& predicate, const std::function<bool()>& keepGoing = {});

private:
    void firstGatheringDone(const QList<Found>& found);
    std::int64_t handleOf(const Found& found);
    MetadataItem itemOf(const Found& found, std::int64_t handle) const;

    QString m_text;
    Predicate m_predicate;
    bool m_started = false;
    bool m_gathering = false;
    int m_disabled = 0;
    std::uint64_t m_generation = 0;
    std::int64_t m_nextHandle = 1;
    QHash<QString, std::int64_t> m_handles; // "device:inode"
    QList<std::pair<Found, std::int64_t>> m_results;
    std::unique_ptr<kx::Thread> m_worker;
    std::unique_ptr<kx::Timer> m_timer;
};


} // namespace kx::system
