#include "platform/tools/ditto/Copier.h"

#include "platform/core/AtOnce.h"
#include "platform/core/ByPath.h"
#include "platform/core/CLocale.h"
#include "platform/core/CreationMask.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/Workers.h"
#include "platform/core/WriteFully.h"
#include "platform/tools/common/Slicing.h"
#include "platform/tools/common/UniversalFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <optional>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kx::tools {

namespace {

constexpr const char* kAclNames[] = {"system.posix_acl_access", "system.posix_acl_default"};

QString systemError(int error = errno) { return kx::systemErrorText(error); }

// A failure met while copying files on a worker thread is kept in that file's
// slot and reported after the copy, so the one line shown is the failure the
// walk meets first, as when every file is copied in turn.
thread_local Copier::Failure* t_failure = nullptr;

void fail(const QString& path, const QString& reason)
{
    if (t_failure) {
        if (t_failure->reason.isEmpty())
            *t_failure = {path, reason};
        return;
    }
    reportDittoFailure(path, reason);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool makeFolders(const QString& path)
{
    if (QDir().mkpath(path))
        return true;
    fail(path, systemError());
    return false;
}

// An open file's bytes for the Mach-O test: the first read takes in the head
// of the file, where the header and the slice table lie, so the test costs one
// read of a file the copy has opened anyway.
class OpenFileSource final : public macho::ByteSource {
public:
    OpenFileSource(int fd, quint64 length) : m_fd(fd), m_length(length) {}

    QByteArray readAt(quint64 position, quint64 count) const override
    {
        if (position >= m_length || count == 0)
            return {};
        count = std::min(count, m_length - position);
        if (m_head.isNull())
            m_head = read(0, std::min(kHead, m_length));
        if (position + count <= quint64(m_head.size()))
            return m_head.mid(qsizetype(position), qsizetype(count));
        return read(position, count);
    }
    quint64 length() const override { return m_length; }

private:
    // The header and a slice table of the most slices a universal file may
    // have (19 of 32 bytes) fit; any other file needs only its first bytes.
    static constexpr quint64 kHead = 1024;

    QByteArray read(quint64 position, quint64 count) const
    {
        QByteArray bytes(qsizetype(count), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done), off_t(position) + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.truncate(done);
        return bytes;
    }

    int m_fd;
    quint64 m_length;
    mutable QByteArray m_head;
};

bool inside(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QString canonicalPath = QFileInfo(existing).canonicalFilePath();
    return !canonicalFolder.isEmpty()
        && (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + '/'));
}

} // namespace

// A folder's entries in name order, each with what lstat says of it, asked
// beside the open folder rather than by the whole path. The folder is closed
// again before its entries are copied, so a deep tree holds no descriptor per
// level.
std::vector<Copier::Entry> Copier::entries(const QString& folder)
{
    std::vector<Entry> found;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        Entry item;
        item.name = QFile::decodeName(entry->d_name);
        item.info = {};
        if (entry->d_type == DT_REG) {
            // The copier opens it anyway and asks the open file.
            item.info.st_mode = S_IFREG;
            item.statted = false;
        } else if (::fstatat(::dirfd(dir), entry->d_name, &item.info, AT_SYMLINK_NOFOLLOW) != 0) {
            item.error = errno;
        }
        found.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return found;
}

namespace {
std::function<void()>& beforeWalkHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void Copier::setBeforeWalkHook(std::function<void()> hook)
{
    beforeWalkHook() = std::move(hook);
}

namespace {
std::function<void(const QString&)>& beforeFileHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void Copier::setBeforeFileHook(std::function<void(const QString&)> hook)
{
    beforeFileHook() = std::move(hook);
}

Copier::Copier(const DittoOptions& options)
    : m_options(options), m_asRoot(::geteuid() == 0), m_user(::geteuid()), m_group(::getegid())
{
    m_umask = creationMask();
}

bool Copier::run(const QStringList& sources, const QString& destination)
{
    m_severalSources = sources.size() > 1;
    m_stateFolders = archive::StateFolderGuard::find();
    if (const QString state = m_stateFolders.aroundCopyTo(destination); !state.isEmpty()) {
        reportDittoFailure(destination, archive::StateFolderGuard::refusal(state));
        return false;
    }
    // Judged before anything is written, so that a refused merge leaves the
    // folders above it as they were.
    for (const QString& source : sources) {
        QString met;
        if (const QString state = stateFolderMergedInto(source, destination, met); !state.isEmpty()) {
            reportDittoFailure(met, archive::StateFolderGuard::refusal(state));
            return false;
        }
    }
    if (beforeWalkHook())
        beforeWalkHook()();
    // The walk makes the folders, links and pipes; the files' bytes are copied
    // meanwhile, spread over the cores, and each folder gets its attributes,
    // mode and times last, once nothing more is written into it.
    startCopiers();
    const bool walked = walk(sources, destination);
    stopCopiers();
    if (m_firstFileFailure) {
        // A file copied before the walk stopped comes first in walk order.
        reportDittoFailure(m_firstFileFailure->second.path, m_firstFileFailure->second.reason);
        return false;
    }
    if (!walked) {
        reportDittoFailure(m_walkFailure.path, m_walkFailure.reason);
        return false;
    }
    return finishFolders();
}

// Each folder's attributes, mode and times, a folder only once every folder
// beneath it is finished: its mode may close it to the walk down to them.
// The deepest folders go first, each depth spread over the cores, since the
// path lookups of a few hundred folders on one thread left the others idle.
// The failure reported is the first in walk order, as when they are finished
// in turn, and a folder after it in walk order is not begun once it is met.
bool Copier::finishFolders()
{
    const auto finishOne = [this](const Folder& folder) {
        return copyAttributes(folder.source, folder.destination) && finish(folder.destination, folder.info);
    };
    // Two sources merged into one folder list it twice: the later must win.
    if (m_severalSources) {
        for (const Folder& folder : m_folders)
            if (!finishOne(folder))
                return false;
        return true;
    }
    std::vector<std::vector<std::size_t>> byDepth;
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        const auto depth = std::size_t(m_folders[i].destination.count(QLatin1Char('/')));
        if (byDepth.size() <= depth)
            byDepth.resize(depth + 1);
        byDepth[depth].push_back(i);
    }
    std::vector<Failure> failures(m_folders.size());
    std::atomic<std::size_t> firstFailed{m_folders.size()};
    // Fewer folders than this are finished on this thread: a thread's start
    // costs about as much as finishing a few folders.
    constexpr std::size_t kSpread = 16;
    for (auto level = byDepth.rbegin(); level != byDepth.rend(); ++level) {
        const std::vector<std::size_t>& folders = *level;
        forEachAtOnce(
            qsizetype(folders.size()),
            [&](qsizetype at) {
                const std::size_t index = folders[std::size_t(at)];
                if (index > firstFailed.load())
                    return;
                t_failure = &failures[index];
                const bool finished = finishOne(m_folders[index]);
                t_failure = nullptr;
                if (finished)
                    return;
                std::size_t known = firstFailed.load();
                while (index < known && !firstFailed.compare_exchange_weak(known, index)) {
                }
            },
            folders.size() < kSpread ? 1 : kx::workerCount(8));
    }
    if (const std::size_t failed = firstFailed.load(); failed < m_folders.size()) {
        reportDittoFailure(failures[failed].path, failures[failed].reason);
        return false;
    }
    return true;
}

// The folders a merge of `source` into `destination` meets are those the
// destination holds where the source has a folder: walked down only there.
QString Copier::stateFolderMergedInto(const QString& source, const QString& destination, QString& met) const
{
    std::vector<std::pair<QString, QString>> pending{{source, destination}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        struct stat in {}, there {};
        if (::lstat(native(from).constData(), &in) != 0 || !S_ISDIR(in.st_mode)
            || ::lstat(native(to).constData(), &there) != 0 || !S_ISDIR(there.st_mode))
            continue;
        if (const QString state = m_stateFolders.which({there.st_dev, there.st_ino}); !state.isEmpty()) {
            met = to;
            return state;
        }
        for (const Entry& entry : entries(from))
            if (entry.error == 0 && S_ISDIR(entry.info.st_mode))
                pending.emplace_back(from + '/' + entry.name, to + '/' + entry.name);
    }
    return {};
}

bool Copier::walk(const QStringList& sources, const QString& destination)
{
    t_failure = &m_walkFailure;
    struct Reset {
        ~Reset() { t_failure = nullptr; }
    } reset;
    for (const QString& source : sources) {
        struct stat info {};
        if (::lstat(native(source).constData(), &info) != 0) {
            fail(source, systemError());
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            if (inside(destination, source)) {
                fail(destination, QStringLiteral("Destination is inside the source folder ") + source);
                return false;
            }
            if (!copyFolder(source, destination, info))
                return false;
            continue;
        }
        QString target = destination;
        if (sources.size() > 1 || QFileInfo(destination).isDir())
            target = destination + '/' + QFileInfo(source).fileName();
        if (!makeFolders(QFileInfo(target).absolutePath()) || !copyItem(source, target))
            return false;
    }
    return true;
}

void Copier::startCopiers()
{
    // As many copiers as the processors this run may use (the walking
    // thread is one of them and copies too once the walk has ended): more
    // would only wait on each other's folders and for a processor.
    const unsigned copiers = kx::workerCount(8) - 1;
    for (unsigned i = 0; i < copiers; ++i)
        m_copiers.emplace_back([this] { copyListedFiles(); });
}

void Copier::copyListedFiles()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_listed.wait(guard, [this] { return m_firstUntaken < m_batches.size() || m_walkEnded; });
        if (m_firstUntaken >= m_batches.size())
            return;
        copyNextBatch(guard);
    }
}

void Copier::copyNextBatch(std::unique_lock<std::mutex>& guard)
{
    // The first batch listed whose folder no other copier is in, looking a
    // little way ahead; else the first listed.
    constexpr std::size_t kLookAhead = 32;
    std::size_t chosen = m_firstUntaken;
    const std::size_t last = std::min(m_batches.size(), m_firstUntaken + kLookAhead);
    for (std::size_t i = m_firstUntaken; i < last; ++i) {
        if (!m_batches[i].taken && m_busy[m_batches[i].folder] == 0) {
            chosen = i;
            break;
        }
    }
    Batch& batch = m_batches[chosen];
    batch.taken = true;
    while (m_firstUntaken < m_batches.size() && m_batches[m_firstUntaken].taken)
        ++m_firstUntaken;
    ++m_busy[batch.folder];
    guard.unlock();

    // The folders are opened once for the batch; a file is opened beside
    // them unless its whole path is too long to be opened as before.
    const auto open = [](const QString& folder) {
        return folder.isEmpty() ? -1 : ::open(native(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    };
    const int sourceFolder = open(batch.sourceFolder);
    const int destinationFolder = open(batch.destinationFolder);
    Failure* const walking = t_failure;
    std::optional<std::pair<std::size_t, Failure>> firstFailure;
    for (const std::unique_ptr<File>& file : batch.files) {
        // The file's failure is its own, whichever thread copies it.
        t_failure = &file->failure;
        copyFile(*file, sourceFolder, destinationFolder, batch.plain);
        if (!firstFailure && !file->failure.reason.isEmpty())
            firstFailure.emplace(file->order, std::move(file->failure));
    }
    t_failure = walking;
    for (const int fd : {sourceFolder, destinationFolder})
        if (fd >= 0)
            ::close(fd);
    // Only a failure is read from here on: a big tree's files would
    // otherwise stay until the whole copy ends.
    const std::size_t copied = batch.files.size();
    std::vector<std::unique_ptr<File>>().swap(batch.files);
    batch.sourceFolder = QString();
    batch.destinationFolder = QString();

    guard.lock();
    if (firstFailure && (!m_firstFileFailure || firstFailure->first < m_firstFileFailure->first))
        m_firstFileFailure = std::move(firstFailure);
    --m_busy[batch.folder];
    m_done += copied;
    m_copied.notify_all();
}

void Copier::list(File file)
{
    file.order = m_filesMet++;
    if (m_open.empty()) {
        // A file named as a source: a batch of its own, opened by its path.
        Batch single;
        single.folder = m_foldersSeen++;
        single.files.push_back(std::make_unique<File>(std::move(file)));
        publish(single);
        return;
    }
    // Copiers are woken for a batch of files, not for each: waking a thread
    // costs about as much as copying a small file.
    constexpr std::size_t kBatch = 32;
    Batch& batch = m_open.back();
    batch.files.push_back(std::make_unique<File>(std::move(file)));
    if (batch.files.size() < kBatch)
        return;
    publish(batch);
    // A walk lists far faster than bytes are copied, and every file waiting
    // holds its two whole paths: past a bound the walk copies beside the
    // copiers (or waits for them) until it is back within it, so what waits
    // stays the same whatever the tree's size.
    constexpr std::size_t kMostWaiting = 4096;
    std::unique_lock<std::mutex> guard(m_lock);
    while (m_listedFiles - m_done > kMostWaiting) {
        if (m_firstUntaken < m_batches.size())
            copyNextBatch(guard);
        else
            m_copied.wait(guard);
    }
}

void Copier::publish(Batch& batch)
{
    if (batch.files.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_listedFiles += batch.files.size();
        if (m_busy.size() <= batch.folder)
            m_busy.resize(batch.folder + 1, 0);
        Batch& listed = m_batches.emplace_back();
        listed.files = std::move(batch.files);
        listed.folder = batch.folder;
        listed.sourceFolder = batch.sourceFolder;
        listed.destinationFolder = batch.destinationFolder;
        listed.plain = batch.plain;
    }
    batch.files.clear();
    m_listed.notify_one();
}

void Copier::waitForListedFiles()
{
    for (Batch& batch : m_open)
        publish(batch);
    std::unique_lock<std::mutex> guard(m_lock);
    m_queued.clear();
    if (m_copiers.empty()) {
        // No copier beside this thread: it copies what is listed itself.
        while (m_firstUntaken < m_batches.size())
            copyNextBatch(guard);
        return;
    }
    m_copied.wait(guard, [this] { return m_done == m_listedFiles; });
}

void Copier::stopCopiers()
{
    for (Batch& batch : m_open)
        publish(batch);
    m_open.clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_walkEnded = true;
    }
    m_listed.notify_all();
    copyListedFiles();
    for (std::thread& copier : m_copiers)
        copier.join();
    m_copiers.clear();
}

bool Copier::copyItem(const QString& source, const QString& destination, bool inNewFolder, const Entry* entry,
                      const struct stat* folder)
{
    // Two sources merged into one folder can name one destination twice: the
    // later one must replace what the earlier one copied, as in turn.
    if (m_severalSources && m_queued.contains(destination)) {
        waitForListedFiles();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_firstFileFailure)
            return false;
    }
    // What the folder's listing said, unless the whole path is too long for
    // the system to take: then lstat is asked, to fail as it does.
    const QByteArray path = native(source);
    struct stat info {};
    if (entry && path.size() < PATH_MAX) {
        if (entry->error != 0) {
            fail(source, systemError(entry->error));
            return false;
        }
        info = entry->info;
    } else if (::lstat(path.constData(), &info) != 0) {
        fail(source, systemError());
        return false;
    }
    // A place the program keeps by its name (its settings file) is not
    // written by a copy, whatever way leads to its folder. A folder this run
    // made holds none; one that was there is the one its items share.
    struct stat asked {};
    if (!inNewFolder && !folder && ::stat(native(QFileInfo(destination).path()).constData(), &asked) == 0)
        folder = &asked;
    if (!inNewFolder && folder) {
        if (const QString state = m_stateFolders.whichEntry({folder->st_dev, folder->st_ino}, QFileInfo(destination).fileName());
            !state.isEmpty()) {
            fail(destination, archive::StateFolderGuard::refusal(state));
            return false;
        }
    }
    const bool statted = !entry || entry->statted || path.size() >= PATH_MAX;
    if (S_ISDIR(info.st_mode))
        return copyFolder(source, destination, info);
    if (S_ISLNK(info.st_mode))
        return copyLink(source, destination, statted ? &info : nullptr);
    if (S_ISREG(info.st_mode)) {
        list({source, destination, native(entry ? entry->name : QFileInfo(destination).fileName()), info, {}, inNewFolder,
              statted});
        if (m_severalSources)
            m_queued.insert(destination);
        return true;
    }
    if (S_ISFIFO(info.st_mode)) {
        if (!makeRoom(destination))
            return false;
        if (::mkfifo(native(destination).constData(), info.st_mode & 07777) != 0) {
            fail(destination, systemError());
            return false;
        }
        return finish(destination, info);
    }
    fail(source, QStringLiteral("Unsupported file type"));
    return false;
}

bool Copier::copyFolder(const QString& source, const QString& destination, const struct stat& info)
{
    // Made straight away where its folder stands (the usual case), closed to
    // others while it is filled; only one that is there already, or whose
    // folders are missing, is looked at first.
    const QByteArray path = native(destination);
    struct stat existing {};
    bool made = ::mkdir(path.constData(), 0700) == 0;
    const bool closed = made && !(m_umask & 0700);
    if (!made && (errno != EEXIST || ::lstat(path.constData(), &existing) != 0)) {
        if (!makeFolders(destination))
            return false;
        made = true;
    }
    if (!made) {
        if (!S_ISDIR(existing.st_mode)) {
            fail(destination, systemError(ENOTDIR));
            return false;
        }
        // A merge into a folder above them meets them by identity: the
        // check before the walk does so too, this one holds for a source
        // that gained the folder since.
        if (const QString state = m_stateFolders.which({existing.st_dev, existing.st_ino}); !state.isEmpty()) {
            fail(destination, archive::StateFolderGuard::refusal(state));
            return false;
        }
    }
    // Writable while it is filled; its own mode comes last.
    if (!closed)
        ::chmod(path.constData(), 0700);
    Batch batch;
    // A folder made in a plain one this run made is plain too: it inherits
    // no default ACL and, from a folder of the process's group, that group.
    batch.plain = made && ((!m_open.empty() && m_open.back().plain) || plainMadeFolder(path));
    batch.folder = m_foldersSeen++;
    batch.sourceFolder = source;
    batch.destinationFolder = destination;
    m_open.push_back(std::move(batch));
    bool ok = true;
    for (const Entry& entry : entries(source)) {
        if (!copyItem(source + '/' + entry.name, destination + '/' + entry.name, made, &entry, made ? nullptr : &existing)) {
            ok = false;
            break;
        }
    }
    // The files listed before a failure are copied all the same, as in turn.
    publish(m_open.back());
    m_open.pop_back();
    if (!ok)
        return false;
    m_folders.push_back({source, destination, info});
    return true;
}

bool Copier::plainMadeFolder(const QByteArray& path) const
{
    // It stands as it was made (ours, the owner's alone): a file system that
    // keeps owners and modes of its own, or maps them, says otherwise.
    struct stat made {};
    if (::stat(path.constData(), &made) != 0 || made.st_uid != m_user || (made.st_mode & 07777) != 0700
        || (m_asRoot && made.st_gid != m_group))
        return false;
    return ::getxattr(path.constData(), kAclNames[1], nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP);
}

bool Copier::makeRoom(const QString& destination)
{
    struct stat existing {};
    if (::lstat(native(destination).constData(), &existing) != 0)
        return true;
    if (S_ISDIR(existing.st_mode)) {
        fail(destination, systemError(EISDIR));
        return false;
    }
    // Replacing, never writing through: the old item may be a link or read-only.
    if (::unlink(native(destination).constData()) != 0) {
        fail(destination, systemError());
        return false;
    }
    return true;
}

bool Copier::copyLink(const QString& source, const QString& destination, const struct stat* listed)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native(source).constData(), target.data(), size_t(target.size()));
    if (length < 0) {
        fail(source, systemError());
        return false;
    }
    target.truncate(length);
    if (!makeRoom(destination))
        return false;
    if (::symlink(target.constData(), native(destination).constData()) != 0) {
        fail(destination, systemError());
        return false;
    }
    struct stat info {};
    if (listed)
        info = *listed;
    else
        ::lstat(native(source).constData(), &info);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, native(destination).constData(), times, AT_SYMLINK_NOFOLLOW);
    if (m_asRoot)
        ::lchown(native(destination).constData(), info.st_uid, info.st_gid);
    return true;
}

bool Copier::copyFile(const File& file, int sourceFolder, int destinationFolder, bool plainFolder)
{
    const QString& source = file.source;
    const QString& destination = file.destination;
    struct stat info = file.info;
    if (!file.inNewFolder && !makeRoom(destination))
        return false;

    // Beside the batch's open folders, where the whole path would be taken too.
    const QByteArray sourcePath = native(source);
    const QByteArray destinationPath = native(destination);
    const bool besideSource = sourceFolder >= 0 && sourcePath.size() < PATH_MAX;
    const bool besideDestination = destinationFolder >= 0 && destinationPath.size() < PATH_MAX;
    // What the walk saw as a file may be something else by now: a link is
    // not followed, and a pipe does not hold the open up.
    if (beforeFileHook())
        beforeFileHook()(source);
    constexpr int kRead = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int in = besideSource ? ::openat(sourceFolder, file.name.constData(), kRead) : ::open(sourcePath.constData(), kRead);
    if (in < 0) {
        fail(source, systemError());
        return false;
    }
    if (!file.statted && ::fstat(in, &info) != 0) {
        fail(source, systemError());
        ::close(in);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        fail(source, QStringLiteral("Unsupported file type"));
        ::close(in);
        return false;
    }
    if (!m_options.architectures.isEmpty()) {
        const std::optional<MachOKind> kind = inspectMachO(OpenFileSource(in, quint64(info.st_size)));
        if (kind && kind->universal) {
            QStringList kept;
            for (const QString& architecture : kind->architectures) {
                if (m_options.architectures.contains(architecture))
                    kept << architecture;
            }
            // A file with none of the wanted slices is copied whole rather than lost.
            if (!kept.isEmpty() && kept.size() < kind->architectures.size()) {
                ::close(in);
                const Expected<bool> thinned = keepSlices(source, kept, destination, SliceForm::ThinWhenOne);
                if (!thinned) {
                    fail(source, thinned.error());
                    return false;
                }
                return copyAttributes(source, destination) && finish(destination, info);
            }
        }
    }

    // In a folder this run made, which is closed to others while it is
    // filled, the file is made with the permissions it is to have (where the
    // creation mask lets them through), so finish() has no mode left to set;
    // elsewhere it is the owner's alone until it is complete. A file its
    // owner may not write starts writable too: an ordinary user may not set
    // the attributes of a file closed to writing.
    const bool finalMode = file.inNewFolder && (info.st_mode & S_IWUSR);
    const mode_t made = finalMode ? (info.st_mode & 0777) : 0600;
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int out = besideDestination ? ::openat(destinationFolder, file.name.constData(), kCreate, made)
                                      : ::open(destinationPath.constData(), kCreate, made);
    if (out < 0) {
        fail(destination, systemError());
        ::close(in);
        return false;
    }
    bool ok = copyBytes(in, out, source, destination, info.st_size);
    // A file with no attribute at all (ACLs are attributes too) has none to
    // copy: one question on the open file answers for the three by path.
    const bool hasAttributes = (m_options.extendedAttributes || m_options.resourceForks || m_options.acls)
                               && ::flistxattr(in, nullptr, 0) != 0;
    ::close(in);
    // Made in a plain folder, with no attribute given it since, the file has
    // the mode asked less the creation mask, and the process's owner: where
    // those are the source's, asking the file would only confirm them.
    const bool asMade = finalMode && plainFolder && !hasAttributes && (info.st_mode & 07777) == (made & ~m_umask)
                        && (!m_asRoot || (info.st_uid == m_user && info.st_gid == m_group));
    ok = ok && (!hasAttributes || copyAttributes(source, destination)) && finish(destination, info, out, asMade);
    ::close(out);
    return ok;
}

bool Copier::copyBytes(int in, int out, const QString& source, const QString& destination, off_t size)
{
    // In the kernel where the file system can (no trip through this process),
    // else through a buffer. A file of a known size is asked for one byte
    // more than it holds: a copy that stops short of what was asked at that
    // size has met the end, without a last call to say so; one that gets
    // the byte more goes on to the end of a file that grew.
    constexpr std::size_t kMost = std::size_t(1) << 30;
    off_t copiedSoFar = 0;
    for (;;) {
        const std::size_t asked = size >= 0 && copiedSoFar <= size && std::size_t(size - copiedSoFar) < kMost
                                      ? std::size_t(size - copiedSoFar) + 1
                                      : kMost;
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, asked, 0);
        if (copied > 0) {
            copiedSoFar += copied;
            if (copiedSoFar == size && std::size_t(copied) < asked)
                return true;
            continue;
        }
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            fail(source, systemError());
            return false;
        }
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(source, systemError());
            return false;
        }
        if (const int error = writeFully(out, QByteArrayView(buffer, got))) {
            fail(destination, systemError(error));
            return false;
        }
    }
}

bool Copier::wantsAttribute(const QString& name) const
{
    if (name == QLatin1String("com.apple.quarantine"))
        return m_options.extendedAttributes && m_options.quarantine;
    if (name == QLatin1String("com.apple.ResourceFork") || name == QLatin1String("com.apple.FinderInfo"))
        return m_options.resourceForks;
    return m_options.extendedAttributes;
}

bool Copier::copyAttributes(const QString& source, const QString& destination)
{
    // With attributes and resource forks both dropped no name can be wanted:
    // the source's names need not be read at all.
    const auto names = m_options.extendedAttributes || m_options.resourceForks
                           ? xattr::list(source)
                           : Expected<QStringList, xattr::Failure>(QStringList());
    if (names) {
        for (const QString& name : *names) {
            if (!wantsAttribute(name))
                continue;
            const auto value = xattr::get(source, name);
            if (!value && value.error().error == ENODATA)
                continue; // removed meanwhile
            if (!value) {
                // A value that cannot be read (one whose stored copy is gone)
                // would be lost silently from the copy.
                fail(source, value.error().message);
                return false;
            }
            KX_BY_PATH("the stand-in tool copies attributes onto the paths its command line names")
            const auto written = xattr::set(destination, name, *value);
            KX_BY_PATH_END
            if (!written) {
                fail(destination, written.error().message);
                return false;
            }
        }
    }
    if (!m_options.acls)
        return true;
    for (const char* acl : kAclNames) {
        char value[4096];
        const ssize_t size = ::getxattr(native(source).constData(), acl, value, sizeof value);
        if (size > 0 && ::setxattr(native(destination).constData(), acl, value, size_t(size), 0) != 0
            && errno != ENOTSUP) {
            fail(destination, systemError());
            return false;
        }
    }
    return true;
}

bool Copier::finish(const QString& destination, const struct stat& info, int fd, bool asMade)
{
    const QByteArray path = native(destination);
    // A new file open here may have its owner and mode already: each change
    // that changes nothing would still rewrite the file's record on disk.
    struct stat made {};
    if (asMade && fd >= 0) {
        made.st_uid = info.st_uid;
        made.st_gid = info.st_gid;
        made.st_mode = info.st_mode;
    }
    const bool known = fd >= 0 && (asMade || ::fstat(fd, &made) == 0);
    if (m_asRoot && !(known && made.st_uid == info.st_uid && made.st_gid == info.st_gid))
        fd >= 0 ? ::fchown(fd, info.st_uid, info.st_gid) : ::chown(path.constData(), info.st_uid, info.st_gid);
    const bool sameMode = known && (made.st_mode & 07777) == (info.st_mode & 07777);
    const int modeResult = sameMode ? 0
                           : fd >= 0 ? ::fchmod(fd, info.st_mode & 07777)
                                     : ::chmod(path.constData(), info.st_mode & 07777);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    const int timeResult = fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, path.constData(), times, 0);
    if (modeResult != 0 || timeResult != 0) {
        fail(destination, systemError());
        return false;
    }
    return true;
}

} // namespace kx::tools
