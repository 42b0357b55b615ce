// A flush of a volume started ahead of the one that counts. The deploy copy
// writes a whole bundle without a flush per file, and the move into place
// syncs the volume before it publishes the copy; started right after the
// copy, this one writes the copy's data out while the scan and the signing
// run, and started again once the signing has rewritten the code, it writes
// that out while the verification reads, so that the sync before the move
// finds little left to write. Its own outcome is not looked at: the sync
// before the move is the one that decides.
#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace kxhelper {

class EarlyVolumeFlush {
public:
    EarlyVolumeFlush() = default;
    EarlyVolumeFlush(const EarlyVolumeFlush&) = delete;
    EarlyVolumeFlush& operator=(const EarlyVolumeFlush&) = delete;
    // Waits for a flush still under way.
    ~EarlyVolumeFlush();

    // Starts flushing the volume that holds `path`, unless a flush runs.
    void start(const QString& path);
    // Starts flushing the last volume started on once more, unless a flush
    // runs or none was started.
    void again();
    // Returns once no flush runs.
    void wait();

private:
    QString m_path;
    std::thread m_flush;
    std::atomic<bool> m_running{false};
};

} // namespace kxhelper
