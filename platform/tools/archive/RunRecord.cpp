#include "platform/tools/archive/RunRecord.h"
#include "platform/core/CLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kx::archive {

namespace {

QString reasonOf(int error) { return kx::systemErrorText(error); }

// `name` in `parent`, made (0700) when missing, reached without a link and
// this user's own; with `closed`, also shut to everyone else.
int openOwnFolder(int parent, const char* name, bool closed)
{
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (closed && (status.st_mode & 077) != 0)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// "~/Library/Caches/RunRecords/<kind>": the home is the user's choice (HOME
// decides), everything below it must be the user's own, and the last two
// folders closed to everyone else.
Expected<int> openRecords(const QString& kind)
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    const int homeFolder = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFolder < 0)
        return unexpected(QStringLiteral("%1: %2").arg(home, reasonOf(errno)));
    int at = homeFolder;
    const QByteArray way[] = {"Library", "Caches", "RunRecords", QFile::encodeName(kind)};
    for (int i = 0; i < 4; ++i) {
        const int next = openOwnFolder(at, way[i].constData(), i >= 2);
        const int error = errno;
        ::close(at);
        if (next < 0)
            return unexpected(QStringLiteral("%1/Library/Caches/RunRecords/%2: %3").arg(home, kind, reasonOf(error)));
        at = next;
    }
    return at;
}

QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

QByteArray identityText(const BeneathRoot::Identity& identity)
{
    return QByteArray::number(quint64(identity.device)) + ' ' + QByteArray::number(quint64(identity.inode));
}

BeneathRoot::Identity identityFrom(const QByteArray& device, const QByteArray& inode)
{
    return {dev_t(device.toULongLong()), ino_t(inode.toULongLong())};
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[16384];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(got));
        if (bytes.size() > (64 << 20))
            break;
    }
    return bytes;
}

} // namespace

const QString& RunRecord::tokenFileName()
{
    static const QString name = QStringLiteral("token");
    return name;
}

Expected<RunRecord> RunRecord::begin(const QString& kind, const BeneathRoot& destination, BeneathRoot& folder,
                                     const QString& name)
{
    const auto records = openRecords(kind);
    if (!records)
        return unexpected(records.error());
    const QByteArray token = newToken();
    // The token is in the folder before the record names it: a record never
    // names a folder that could lack it.
    if (auto written = folder.writeFile(tokenFileName(), token, 0600); !written) {
        ::close(*records);
        return unexpected(written.error());
    }
    const int fd = ::openat(*records, token.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::close(*records);
        return unexpected(QStringLiteral("the record of the run cannot be made: %1").arg(reasonOf(error)));
    }
    RunRecord record(*records, fd, token);
    const QByteArray first = "run " + identityText(destination.identity()) + ' ' + name.toUtf8().toPercentEncoding() + ' '
        + identityText(folder.identity());
    if (auto written = record.write(first); !written) {
        record.end();
        return unexpected(written.error());
    }
    return record;
}

RunRecord::RunRecord(RunRecord&& other) noexcept
    : m_records(std::exchange(other.m_records, -1)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_fileName(std::move(other.m_fileName))
{
}

RunRecord& RunRecord::operator=(RunRecord&& other) noexcept
{
    if (this != &other) {
        close();
        m_records = std::exchange(other.m_records, -1);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_fileName = std::move(other.m_fileName);
    }
    return *this;
}

RunRecord::~RunRecord() { close(); }

void RunRecord::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_records >= 0)
        ::close(m_records);
    m_descriptor = m_records = -1;
}

Expected<void> RunRecord::write(const QByteArray& line)
{
    if (m_descriptor < 0)
        return unexpected(QStringLiteral("the record of the run is closed"));
    const QByteArray bytes = line + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(m_descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return unexpected(QStringLiteral("the record of the run cannot be written: %1").arg(reasonOf(errno)));
        done += wrote;
    }
    return {};
}

void RunRecord::end()
{
    if (m_records >= 0 && !m_fileName.isEmpty())
        ::unlinkat(m_records, m_fileName.constData(), 0);
    close();
}

RunRecord::Dead::Dead(Dead&& other) noexcept
    : m_records(std::exchange(other.m_records, -1)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_fileName(std::move(other.m_fileName)), m_token(std::move(other.m_token)),
      m_folderName(std::move(other.m_folderName)), m_folder(other.m_folder), m_lines(std::move(other.m_lines))
{
}

RunRecord::Dead& RunRecord::Dead::operator=(Dead&& other) noexcept
{
    if (this != &other) {
        std::swap(m_records, other.m_records);
        std::swap(m_descriptor, other.m_descriptor);
        std::swap(m_fileName, other.m_fileName);
        std::swap(m_token, other.m_token);
        std::swap(m_folderName, other.m_folderName);
        std::swap(m_folder, other.m_folder);
        std::swap(m_lines, other.m_lines);
    }
    return *this;
}

RunRecord::Dead::~Dead()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_records >= 0)
        ::close(m_records);
}

void RunRecord::Dead::forget()
{
    if (m_records >= 0)
        ::unlinkat(m_records, m_fileName.constData(), 0);
}

Expected<BeneathRoot> RunRecord::Dead::openFolder(const BeneathRoot& destination, const QStringList& names) const
{
    const auto status = destination.statusOf(m_folderName);
    if (!status || status->kind == BeneathRoot::Kind::None)
        return unexpected(QStringLiteral("%1: it is gone").arg(m_folderName));
    if (status->kind != BeneathRoot::Kind::Folder || status->owner != ::geteuid())
        return unexpected(QStringLiteral("%1: it is not the folder the run made").arg(m_folderName));
    auto folder = destination.openFolder(m_folderName);
    if (!folder || !(folder->identity() == m_folder) || !folder->tryLock())
        return unexpected(QStringLiteral("%1: it is not the folder the run made").arg(m_folderName));
    QFile token(folder->heldPath() + QLatin1Char('/') + tokenFileName());
    if (folder->kindOf(tokenFileName()) != BeneathRoot::Kind::File || !token.open(QIODevice::ReadOnly)
        || token.read(64) != m_token)
        return unexpected(QStringLiteral("%1: it does not hold the run's token").arg(m_folderName));
    const auto held = folder->entryNames();
    if (!held)
        return unexpected(held.error());
    for (const QString& name : *held) {
        if (name != tokenFileName() && !names.contains(name))
            return unexpected(QStringLiteral("%1: it holds %2, which the run did not put there").arg(m_folderName, name));
    }
    return std::move(*folder);
}

std::vector<RunRecord::Dead> RunRecord::deadRunsInto(const QString& kind, const BeneathRoot& destination)
{
    std::vector<Dead> dead;
    // Nothing is made for a look: no record folder means no record.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    if (!QFileInfo::exists(home + QStringLiteral("/Library/Caches/RunRecords/") + kind))
        return dead;
    const auto records = openRecords(kind);
    if (!records)
        return dead;
    std::vector<QByteArray> names;
    if (const int listed = ::fcntl(*records, F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray name(entry->d_name);
                if (name.size() == 32 && name.toLower() == name && !name.contains('.'))
                    names.push_back(name);
            }
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    for (const QByteArray& name : names) {
        const int fd = ::openat(*records, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QList<QByteArray> lines = readAll(fd).split('\n');
        // The last piece is what followed the last line end: empty, or a
        // line the kill cut short, which was never acted on.
        lines.removeLast();
        const QList<QByteArray> first = lines.isEmpty() ? QList<QByteArray>() : lines.first().split(' ');
        if (first.size() != 6 || first[0] != "run" || !(identityFrom(first[1], first[2]) == destination.identity())) {
            ::close(fd);
            continue;
        }
        Dead run;
        run.m_records = ::fcntl(*records, F_DUPFD_CLOEXEC, 0);
        run.m_descriptor = fd;
        run.m_fileName = name;
        run.m_token = name;
        run.m_folderName = QString::fromUtf8(QByteArray::fromPercentEncoding(first[3]));
        run.m_folder = identityFrom(first[4], first[5]);
        lines.removeFirst();
        run.m_lines = std::move(lines);
        dead.push_back(std::move(run));
    }
    ::close(*records);
    return dead;
}

bool RunRecord::othersMayWrite(const BeneathRoot& folder)
{
    struct stat status {};
    return ::stat(QFile::encodeName(folder.heldPath()).constData(), &status) != 0 || (status.st_mode & 022) != 0;
}

} // namespace kx::archive
