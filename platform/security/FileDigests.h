// The digests of many files at once, for a resource seal and for checking
// one. Reading and hashing every byte is most of what sealing costs, and
// the files are independent, so they are spread over the machine's cores;
// the results come back in the order asked, so what is built from them does
// not depend on which file finished first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/security/CodeSignatureDigest.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kx::codesign {

struct FileDigestRequest {
    QString path;
    bool sha1 = false;
    bool sha256 = false;
    // A folder the caller holds open and the file's name in it, to open the
    // file by one look-up rather than by the whole path again. The path
    // still words a failure.
    int folder = -1;
    QByteArray nameInFolder = {};
};

struct FileDigest {
    bool read = false;
    QString error;          // why the file could not be read
    QByteArray sha1;        // when asked
    QByteArray sha256;      // when asked
};

// The whole of a regular file in one read where it can be had so: an open,
// a status and a read, without the buffering of a QFile. False sends the
// caller to QFile, which reads it in every other case and words any failure.
bool readWholeRegularFile(const QString& path, QByteArray& bytes);
// The same for the file `name` in the folder open as `folder`, opened with
// the extra open `flags` (O_NOFOLLOW, O_NONBLOCK…) a caller may want.
bool readWholeRegularFileAt(int folder, const QByteArray& name, QByteArray& bytes, int flags = 0);

// One file's digests, on the calling thread.
FileDigest digestFile(const FileDigestRequest& request);
// One digest of the file `name` in the folder open as `folder`, opened with
// the extra `flags`; nothing when it cannot be read whole. Unlike
// digestFile, a failure is not retried by the path: a caller holding the
// folder means that folder.
std::optional<QByteArray> digestFileAt(int folder, const QByteArray& name, HashType type, int flags);

// One result per request, at the request's index.
QList<FileDigest> digestFiles(const QList<FileDigestRequest>& requests);

// The same for requests made one by one while a walk goes on: hashing starts
// with the first request, so the reading of the files overlaps the walk that
// finds them.
class FileDigestQueue {
public:
    FileDigestQueue();
    ~FileDigestQueue();
    FileDigestQueue(const FileDigestQueue&) = delete;
    FileDigestQueue& operator=(const FileDigestQueue&) = delete;

    void add(FileDigestRequest request);
    qsizetype size() const;
    // Waits for every digest; one result per request, in the order added.
    QList<FileDigest> results();

private:
    struct Slot {
        FileDigestRequest request;
        FileDigest digest;
    };
    void work();
    void finish();

    std::deque<Slot> m_slots;   // grows at its end only: a worker's slot stays where it is
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_taken = 0;
    bool m_closed = false;
    std::vector<std::thread> m_workers;
};

} // namespace kx::codesign
