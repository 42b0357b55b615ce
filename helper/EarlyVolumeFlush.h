// A flush of a volume started ahead of the one that counts. The deploy copy
// writes a whole bundle without a flush per file, and the move into place
// syncs the volume before it publishes the copy; started once the scan has
// read the copy, this one writes the copy's data out while the checks, the
// cleaning and the signing run, and started again once the signing has
// rewritten the code, it writes that out while the verification reads, so
// that the sync before the move finds little left to write. Not earlier: a
// look-up the kernel has not cached, as of a name that is not there, waits
// while a block of its folder is being written, and the scan makes many; a
// flush under way then cost it about as much as its own work. Its own
// outcome is not looked at: the sync before the move is the one that decides.
#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <thread>

namespace kxhelper {

class EarlyVolumeFlush {
public:
    using Flush = std::function<void(const QString& path)>;

    // Flushes by syncing the volume.
    EarlyVolumeFlush();
    // Flushes with `flush` instead.
    explicit EarlyVolumeFlush(Flush flush);
    EarlyVolumeFlush(const EarlyVolumeFlush&) = delete;
    EarlyVolumeFlush& operator=(const EarlyVolumeFlush&) = delete;
    // Waits for a flush still under way.
    ~EarlyVolumeFlush();

    // The volume that holds `path` is the one to flush; nothing starts yet.
    void choose(const QString& path);
    // Starts flushing the chosen volume, unless none was chosen; while a
    // flush runs, has it run once more when it ends.
    void start();
    // Returns once no flush runs.
    void wait();

private:
    Flush m_do;
    QString m_path;
    std::mutex m_lock;
    std::thread m_flush;
    bool m_running = false;   // under m_lock, as m_again
    bool m_again = false;
};

} // namespace kxhelper
