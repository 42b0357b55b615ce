#include "platform/security/FileDigests.h"

#include "platform/core/ReadingOpen.h"
#include "platform/core/Workers.h"
#include "platform/security/CodeSignatureDigest.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <numeric>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::codesign {

namespace {

// Reads from `fd` into `bytes` from `done` on until the end or until
// `bytes` is full; false on a read error.
bool readOn(int fd, QByteArray& bytes, qsizetype& done)
{
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    return true;
}

// Each thread reads into one buffer of its own, kept between files up to a
// size most files of a bundle fit in: a fresh one for each file costs an
// allocation and fresh pages from the kernel.
struct ThreadBuffer {
    static constexpr qsizetype kKept = 1024 * 1024;
    ~ThreadBuffer()
    {
        if (bytes.capacity() > kKept)
            bytes = QByteArray();
    }
    QByteArray& bytes = storage();
    static QByteArray& storage()
    {
        thread_local QByteArray buffer;
        return buffer;
    }
};

} // namespace

bool readWholeRegularFile(const QString& path, QByteArray& bytes)
{
    return readWholeRegularFileAt(AT_FDCWD, QFile::encodeName(path), bytes);
}

bool readWholeRegularFileAt(int folder, const QByteArray& name, QByteArray& bytes, int flags)
{
    const int fd = openToRead(folder, name.constData(), flags);
    if (fd < 0)
        return false;
    // Most files of a bundle are small: a first read with room for more than
    // they hold and a second that meets the end give the whole without a
    // status read. What fills that room is read to the size its status gives.
    constexpr qsizetype kFirstRoom = 64 * 1024;
    bool whole = false;
    qsizetype done = 0;
    bytes.resize(kFirstRoom);
    if (readOn(fd, bytes, done)) {
        if (done < kFirstRoom) {
            whole = true;
        } else {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= done && info.st_size < (qint64(1) << 30)) {
                // One byte more than the size: a file that grew meanwhile is read whole by QFile.
                // Reserved first, since growing would round the room up to a
                // power of two: twice a large file's size at worst.
                bytes.reserve(qsizetype(info.st_size) + 1);
                bytes.resize(qsizetype(info.st_size) + 1);
                whole = readOn(fd, bytes, done) && done == qsizetype(info.st_size);
            }
        }
    }
    bytes.truncate(done);
    ::close(fd);
    return whole;
}

FileDigest digestFile(const FileDigestRequest& request)
{
    FileDigest result;
    // A worker must not throw into the pool; a digest that cannot be made
    // fails this file as unreadable instead.
    const auto digestOf = [&](const QByteArray& bytes) {
        try {
            if (request.sha1)
                result.sha1 = sha1(bytes);
            if (request.sha256)
                result.sha256 = sha256(bytes);
        } catch (const std::exception& error) {
            result.error = QString::fromLocal8Bit(error.what());
            return result;
        }
        result.read = true;
        return result;
    };
    ThreadBuffer held;
    QByteArray& buffer = held.bytes;
    if (request.folder >= 0 ? readWholeRegularFileAt(request.folder, request.nameInFolder, buffer)
                            : readWholeRegularFile(request.path, buffer))
        return digestOf(buffer);
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    return digestOf(bytes);
}

std::optional<QByteArray> digestFileAt(int folder, const QByteArray& name, HashType type, int flags)
{
    ThreadBuffer held;
    if (!readWholeRegularFileAt(folder, name, held.bytes, flags))
        return std::nullopt;
    // A worker must not throw into the pool: a digest that cannot be made
    // leaves the file unread.
    try {
        return digest(type, held.bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QList<FileDigest> digestFiles(const QList<FileDigestRequest>& requests)
{
    QList<FileDigest> results(requests.size());
    if (requests.size() < 2) {
        for (qsizetype i = 0; i < requests.size(); ++i)
            results[i] = digestFile(requests[i]);
        return results;
    }
    std::vector<qsizetype> indices(size_t(requests.size()));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    // Each index writes only its own slot, so the results need no lock.
    FileDigest* slots = results.data();
    const FileDigestRequest* asked = requests.constData();
    QtConcurrent::blockingMap(indices, [slots, asked](qsizetype index) { slots[index] = digestFile(asked[index]); });
    return results;
}

FileDigestQueue::FileDigestQueue()
{
    const unsigned workers = workerCount(8);
    for (unsigned i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

FileDigestQueue::~FileDigestQueue()
{
    finish();
}

void FileDigestQueue::add(FileDigestRequest request)
{
    // Workers are woken for a batch of files, not for each: waking a thread
    // costs about as much as hashing a small file.
    constexpr std::size_t kBatch = 32;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_slots.push_back({std::move(request), {}});
        wake = m_slots.size() % kBatch == 0;
    }
    if (wake)
        m_changed.notify_all();
}

qsizetype FileDigestQueue::size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return qsizetype(m_slots.size());
}

void FileDigestQueue::work()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_taken < m_slots.size() || m_closed; });
        if (m_taken >= m_slots.size())
            return;
        Slot& slot = m_slots[m_taken++];
        guard.unlock();
        slot.digest = digestFile(slot.request);
        guard.lock();
    }
}

void FileDigestQueue::finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

QList<FileDigest> FileDigestQueue::results()
{
    finish();
    QList<FileDigest> results;
    results.reserve(qsizetype(m_slots.size()));
    for (Slot& slot : m_slots)
        results.append(std::move(slot.digest));
    return results;
}

} // namespace kx::codesign
