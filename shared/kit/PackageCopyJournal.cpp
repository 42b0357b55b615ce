#include "shared/kit/PackageCopyJournal.h"

#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/Identifiers.h"

#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/WriteFully.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace PackageCopyJournal {

namespace {

const QString kKind = QStringLiteral("copies");
// A document package: a folder "<name>.kx4" holding its settings file.
const QString kPackageExtension = QStringLiteral("kx4");
const QString kSettingsFile = QStringLiteral("mainData.plist");
const QString kFormerFolderName = QStringLiteral("Unfinished Copies");
const QString kRecordSuffix = QStringLiteral(".record");
constexpr qint64 kLargestRecord = 1 << 16;

// The lock each step of this process holds on its record until it ends.
QMutex locksGuard;
QHash<QString, int>& locks()
{
    static QHash<QString, int> held;
    return held;
}

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString hiddenBeside(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + suffix);
}

bool exists(const QString& path)
{
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

bool isDocument(const QString& package)
{
    return QFileInfo(package).isDir() && QFileInfo::exists(package + QLatin1Char('/') + kSettingsFile);
}

// What the seal covers besides the bytes: the kind and the record's own
// name, so that a record passes neither as another kind's nor under another
// name.
QByteArray sealKind(const QString& name)
{
    return (kKind + QLatin1Char('/') + name).toUtf8();
}

// The records' folder by descriptor, with the owner and closed checks on the
// whole way; records are kept nowhere else.
kx::Expected<int> openFolder(const QString& folder)
{
    if (folder.isEmpty() || folder != defaultFolder())
        return kx::unexpected(QStringLiteral("records of unfinished copies are kept only in %1").arg(quoted(defaultFolder())));
    return kx::system::openRecordFolder(kKind);
}

QByteArray readRecord(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() <= kLargestRecord) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// A path whose last name is a document package's: a name with the
// document's extension.
bool isPackagePlace(const QString& path)
{
    const QFileInfo info(path);
    return !info.completeBaseName().isEmpty()
           && info.suffix().compare(kPackageExtension, Qt::CaseInsensitive) == 0;
}

// Why the record names what no step of its kind makes, or empty. The
// original is an open document, so it has the document's extension; the new
// place is whatever name the user typed, and nothing is ever moved to or
// from it here, so only its hidden copy's name beside it is checked.
QString outOfBounds(const Record& record)
{
    if (!QFileInfo(record.to).isAbsolute() || QFileInfo(record.to).fileName().isEmpty()
        || (!record.from.isEmpty() && !isPackagePlace(record.from)))
        return QStringLiteral("names a place that is no document package");
    if (record.step == Step::SaveAs)
        return {}; // it changes nothing
    if (record.from.isEmpty() || record.copying != copyingNameFor(record.to) || record.setAside != setAsideNameFor(record.from))
        return QStringLiteral("names hidden copies other than those beside the document's places");
    return {};
}

// Puts the set-aside original back at `from`, in the one folder both names
// stand in, only while it is a document package of this user's own (a
// folder, not a link, holding its settings) and nothing took its place.
// 0, or the errno; EPERM: the set-aside is no document package of this
// user's.
int putBack(const Record& record)
{
    const QByteArray parentPath = QFile::encodeName(QFileInfo(record.from).path());
    const QByteArray fromName = QFile::encodeName(QFileInfo(record.from).fileName());
    const QByteArray asideName = QFile::encodeName(QFileInfo(record.setAside).fileName());
    const int parent = kx::openReadOnly(AT_FDCWD, parentPath.constData(), O_DIRECTORY);
    if (parent < 0)
        return errno;
    int failed = 0;
    const int aside = kx::openReadOnly(parent, asideName.constData(), O_DIRECTORY | O_NOFOLLOW);
    struct stat status {};
    struct stat settings {};
    if (aside < 0 || ::fstat(aside, &status) != 0 || status.st_uid != ::geteuid()
        || ::fstatat(aside, QFile::encodeName(kSettingsFile).constData(), &settings, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(settings.st_mode))
        failed = EPERM;
    else if (::fstatat(parent, fromName.constData(), &settings, AT_SYMLINK_NOFOLLOW) == 0)
        failed = EEXIST;
    else
        failed = kx::system::renameWithoutReplacingAt(parent, asideName, parent, fromName);
    if (aside >= 0)
        ::close(aside);
    ::close(parent);
    return failed;
}

QStringList sweptSaveAs(const Record& record)
{
    // A package with its settings is a document, whatever else the save
    // still meant to write into it.
    if (!exists(record.to) || isDocument(record.to))
        return {};
    QString sentence = QStringLiteral("A Save As that did not finish left %1 without its settings: it is no document.")
                           .arg(quoted(record.to));
    if (!record.from.isEmpty())
        sentence += QStringLiteral(" The document is still at %1.").arg(quoted(record.from));
    return {sentence};
}

// What the Move To left, told; empty `refusal` unless the set-aside it would
// put back is no document package of this user's, when nothing is told or
// changed.
QStringList sweptMoveTo(const Record& record, QString& refusal)
{
    QStringList told;
    QString documentAt = record.to;
    if (!exists(record.to)) {
        documentAt = record.from;
        // The original was set aside, but the copy never got its name: the
        // original goes back to where it was, unless something took its place.
        if (exists(record.setAside) && !exists(record.from)) {
            const int failed = putBack(record);
            if (failed == EPERM) {
                refusal = QStringLiteral("names %1 as the set-aside original, which is no document package of this user's")
                              .arg(quoted(record.setAside));
                return {};
            }
            if (failed == 0)
                told << QStringLiteral("A Move To that did not finish had set %1 aside; it is back in its place.")
                            .arg(quoted(record.from));
            else
                told << QStringLiteral("A Move To that did not finish set the document %1 aside as %2.")
                            .arg(quoted(record.from), quoted(record.setAside));
        }
    }
    if (exists(record.copying))
        told << QStringLiteral("A Move To that did not finish left an unfinished copy at %1: it is no document. "
                               "The document is at %2.")
                    .arg(quoted(record.copying), quoted(documentAt));
    if (documentAt == record.to && exists(record.setAside))
        told << QStringLiteral("A Move To that did not finish left what remains of the original at %1. "
                               "The document is at %2.")
                    .arg(quoted(record.setAside), quoted(record.to));
    return told;
}

QString leftAsItIs(const QString& file, const QString& why)
{
    return QStringLiteral("The record %1 %2: it is left as it is, and nothing it names is touched.").arg(quoted(file), why);
}

// The record's file as it stands in the folder, locked: its descriptor, -1
// when a live step holds it or it went meanwhile, or -2 with `refusal` set
// when it is no file of this user's own.
int lockedRecord(int folder, const QByteArray& name, QString& refusal)
{
    auto own = kx::system::openOwnFile(folder, name);
    if (!own) {
        refusal = QStringLiteral("is no file of this user's own");
        return -2;
    }
    const struct stat status = own->status;
    const int fd = own->descriptor.release();
    struct stat now {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
        || now.st_dev != status.st_dev || now.st_ino != status.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString defaultFolder()
{
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::RunRecords, kKind);
}

QString formerFolder()
{
    // The GUI's own folder by its identifier, as the hand-back tokens name
    // theirs, whichever bundle runs.
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ProgramSupport, kFormerFolderName);
}

QString copyingNameFor(const QString& to)
{
    return hiddenBeside(to, QStringLiteral("-copying"));
}

QString setAsideNameFor(const QString& from)
{
    return hiddenBeside(from, QStringLiteral("-set-aside"));
}

QString begin(const QString& folder, const Record& record, QString& error)
{
    const kx::Expected<int> at = openFolder(folder);
    if (!at) {
        error = QStringLiteral("The folder for unfinished copies cannot be made at %1: %2").arg(quoted(folder), at.error());
        return {};
    }
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    if (!seal) {
        ::close(*at);
        error = QStringLiteral("The step cannot be recorded: %1").arg(seal.error());
        return {};
    }
    const QJsonObject object{
        {QStringLiteral("step"), record.step == Step::SaveAs ? QStringLiteral("Save As") : QStringLiteral("Move To")},
        {QStringLiteral("from"), record.from},
        {QStringLiteral("to"), record.to},
        {QStringLiteral("copying"), record.copying},
        {QStringLiteral("setAside"), record.setAside},
    };
    const QString name = Tarnkit::UUIDCreate() + kRecordSuffix;
    const QByteArray bytes = seal->sealed(sealKind(name), QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    // Written whole and locked under a hidden name, then named: the sweep
    // never sees a record half written, nor one whose lock is not yet held.
    const QString draft = QLatin1Char('.') + name + QStringLiteral(".draft");
    auto made = kx::system::createNewFileIn(*at, draft, 0600);
    QString failure = made ? QString() : made.error();
    if (made) {
        int failed = ::flock(made->get(), LOCK_EX) == 0 ? kx::writeFully(made->get(), bytes) : errno;
        if (failed == 0 && ::fsync(made->get()) != 0)
            failed = errno;
        if (failed == 0)
            failed = kx::system::renameOwnName(*at, draft, name, false);
        if (failed == 0)
            ::fsync(*at);
        else
            failure = kx::systemErrorText(failed);
    }
    if (made && !failure.isEmpty())
        (void)kx::system::removeOwnName(*at, draft);
    ::close(*at);
    if (!failure.isEmpty()) {
        error = QStringLiteral("The step cannot be recorded in %1: %2").arg(quoted(folder), failure);
        return {};
    }
    const int fd = made->release();
    const QString file = QDir(folder).filePath(name);
    const QMutexLocker guard(&locksGuard);
    locks().insert(file, fd);
    return file;
}

void end(const QString& recordFile)
{
    if (recordFile.isEmpty())
        return;
    // Removed before its lock goes: a sweep that waited for the lock finds
    // the name gone and leaves the record alone.
    if (const kx::Expected<int> at = openFolder(QFileInfo(recordFile).path())) {
        (void)kx::system::removeOwnName(*at, QFileInfo(recordFile).fileName());
        ::close(*at);
    }
    leave(recordFile);
}

void leave(const QString& recordFile)
{
    const QMutexLocker guard(&locksGuard);
    if (locks().contains(recordFile))
        ::close(locks().take(recordFile));
}

// The rule for what is read back here: a record is acted on only when this
// user's key seals it as it stands, under its own name; when what it names
// is what a step of its kind makes (document packages, and for a Move To the
// hidden copy and set-aside names beside them); when the set-aside original
// it would put back is a document package of this user's own; and when no
// live step holds its lock. Anything else is left as it is and named in one
// sentence; another user, or an archive the user unpacked, can write a file
// of the right form anywhere the user may, but cannot seal it.
QStringList sweep(const QString& folder)
{
    QStringList told;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return told;
    const kx::Expected<int> at = openFolder(folder);
    if (!at)
        return {QStringLiteral("The records of unfinished copies in %1 are not looked at: %2.").arg(quoted(folder), at.error())};
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();

    // Oldest first, as the steps were made.
    std::vector<std::pair<qint64, QByteArray>> names;
    if (DIR* listing = ::fdopendir(::dup(*at))) {
        while (const dirent* entry = ::readdir(listing)) {
            struct stat status {};
            if (entry->d_name[0] == '.')
                continue; // ".", "..", and a record still being written
            const qint64 made = ::fstatat(*at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_mtime : 0;
            names.emplace_back(made, QByteArray(entry->d_name));
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());

    for (const auto& [made, name] : names) {
        const QString file = QDir(folder).filePath(QFile::decodeName(name));
        QString refusal;
        const int fd = lockedRecord(*at, name, refusal);
        if (fd == -1)
            continue; // its step still runs
        Record record;
        if (fd >= 0) {
            const QByteArray bytes = readRecord(fd);
            const kx::Expected<QByteArray> body =
                !seal ? kx::Expected<QByteArray>(kx::unexpected(seal.error())) : seal->opened(sealKind(QFile::decodeName(name)), bytes);
            const QJsonObject object = body ? QJsonDocument::fromJson(*body).object() : QJsonObject();
            record.step = object.value(QStringLiteral("step")).toString() == QLatin1String("Move To") ? Step::MoveTo : Step::SaveAs;
            record.from = object.value(QStringLiteral("from")).toString();
            record.to = object.value(QStringLiteral("to")).toString();
            record.copying = object.value(QStringLiteral("copying")).toString();
            record.setAside = object.value(QStringLiteral("setAside")).toString();
            if (!body)
                refusal = QStringLiteral("carries no seal of this user's (%1)").arg(body.error());
            else
                refusal = outOfBounds(record);
        }
        if (refusal.isEmpty()) {
            const QStringList outcome = record.step == Step::SaveAs ? sweptSaveAs(record) : sweptMoveTo(record, refusal);
            if (refusal.isEmpty()) {
                told << outcome;
                (void)kx::system::removeOwnName(*at, QFile::decodeName(name));
            }
        }
        if (!refusal.isEmpty())
            told << leftAsItIs(file, refusal);
        if (fd >= 0)
            ::close(fd);
    }
    ::close(*at);
    return told;
}

QStringList formerRecords()
{
    QStringList told;
    // Listed beneath the held program folder: a link at the folder's name
    // is refused (the state root says so, naming it), never listed through.
    using kx::system::StateRoot;
    const auto folder = StateRoot::openBeneath(StateRoot::Place::ProgramSupport, kFormerFolderName, false);
    if (!folder && folder.error().refused())
        return {QStringLiteral("The records earlier versions left are not looked at: %1").arg(folder.error().line)};
    if (!folder)
        return told;
    QStringList names = folder->entryNames().value_or(QStringList());
    names.sort();
    for (const QString& name : names) {
        const mode_t kind = folder->kindOf(name);
        if (name.endsWith(QLatin1String(".json")) && !name.startsWith(u'.') && (kind == S_IFREG || kind == S_IFLNK))
            told << leftAsItIs(folder->path() + u'/' + name, QStringLiteral("was written by an earlier version, without a seal"));
    }
    return told;
}

} // namespace PackageCopyJournal
