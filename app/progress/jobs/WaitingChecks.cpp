#include "app/progress/jobs/WaitingChecks.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/kit/ReleaseFolder.h"

#include "platform/core/Clock.h"
#include "platform/system/OwnFile.h"
#include "platform/system/RecordSeal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace workplace {

namespace {

const QString kFolder = QStringLiteral("Submissions");
constexpr QByteArrayView kKind = "submission";
const QString kSuffix = QStringLiteral(".submission");
constexpr qint64 kMostBytes = 64 * 1024;

QString folderText()
{
    return QStringLiteral("~/Library/Caches/RunRecords/") + kFolder;
}

bool isRecordName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}\\.submission$"));
    return form.match(name).hasMatch();
}

// One archive, one record: a new submission of the same archive replaces
// the record of the one before.
QString recordNameOf(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32))
        + kSuffix;
}

QByteArray bodyOf(const WaitingCheck& check)
{
    const QJsonObject object{{QStringLiteral("path"), check.path},
                             {QStringLiteral("receipt"), check.receipt},
                             {QStringLiteral("account"), check.accountID},
                             {QStringLiteral("team"), check.teamID},
                             {QStringLiteral("notarytool"), check.notaryTool},
                             {QStringLiteral("channel"), qint64(check.channel)},
                             {QStringLiteral("document"), check.document},
                             {QStringLiteral("kept"), check.kept},
                             {QStringLiteral("application"), check.application},
                             {QStringLiteral("release"), check.release},
                             {QStringLiteral("releaseFolder"), check.releaseFolder},
                             {QStringLiteral("renew"), check.renew},
                             {QStringLiteral("completionScript"), check.completionScript},
                             {QStringLiteral("completionOptions"), qint64(check.completionOptions)},
                             {QStringLiteral("submitted"), check.submittedAt}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

kx::Expected<WaitingCheck> checkOf(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kx::unexpected(QStringLiteral("it is not a record of a submission"));
    const QJsonObject o = document.object();
    const auto text = [&](const char* key) { return o.value(QLatin1String(key)).toString(); };
    WaitingCheck check;
    check.path = text("path");
    check.receipt = text("receipt");
    check.accountID = text("account");
    check.teamID = text("team");
    check.notaryTool = o.value(QStringLiteral("notarytool")).toBool(true);
    check.channel = quint64(o.value(QStringLiteral("channel")).toInteger(1));
    check.document = text("document");
    check.kept = text("kept");
    check.application = text("application");
    check.release = text("release");
    check.releaseFolder = text("releaseFolder");
    check.renew = o.value(QStringLiteral("renew")).toBool(false);
    check.completionScript = text("completionScript");
    check.completionOptions = quint64(o.value(QStringLiteral("completionOptions")).toInteger(0));
    check.submittedAt = std::max<qint64>(0, o.value(QStringLiteral("submitted")).toInteger(0));
    if (check.path.isEmpty() || check.receipt.isEmpty())
        return kx::unexpected(QStringLiteral("it names no archive or no receipt"));
    return check;
}

// A full path written as such: absolute, and with no "." or ".." step
// that could lead it elsewhere than it reads.
bool isPlainPath(const QString& path)
{
    return path.startsWith(u'/') && path.size() > 1 && QDir::cleanPath(path) == path;
}

// Strictly below `folder`, `folder` itself being a plain path other than "/".
bool below(const QString& path, const QString& folder)
{
    return isPlainPath(folder) && path != folder && Tarnkit::liesInside(path, folder);
}

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The record file `name` in the open folder, read only while it is a file of
// its own of this user's, of a record's size.
kx::Expected<QByteArray> readRecord(int folder, const QByteArray& name)
{
    const auto file = kx::system::openOwnFile(folder, name);
    if (!file)
        return kx::unexpected(file.error().text);
    if (file->status.st_size > kMostBytes)
        return kx::unexpected(QStringLiteral("too large for a record"));
    return file->readWhole(file->status.st_size);
}

// Records of a held run, other than the one named `except`.
QList<WaitingCheck> othersOfRun(const QString& kept, const QString& except)
{
    QList<WaitingCheck> others;
    if (kept.isEmpty())
        return others;
    for (const WaitingCheck& check : readWaitingChecks().checks)
        if (check.kept == kept && check.name != except)
            others.append(check);
    return others;
}

} // namespace

WaitingCheck waitingCheckOf(const kxdProgressArchive& archive)
{
    WaitingCheck check;
    check.name = archive.submissionRecord;
    check.path = archive.file.nativePath();
    check.receipt = archive.submissionReceipt;
    if (archive.submissionAccount) {
        check.accountID = archive.submissionAccount->ID;
        check.teamID = archive.submissionAccount->notary_TEAM_ID;
    }
    check.notaryTool = archive.submittedViaNotaryTool;
    check.channel = archive.channel;
    check.completionScript = archive.completionShellScriptPath;
    check.completionOptions = archive.completionOptions;
    // The submit job's start, on the wall clock a later start can read; a
    // resumed archive keeps the time its record gave it.
    const kx::Clock& clock = kx::Clock::current();
    check.submittedAt = archive.submittedAt > 0
                            ? archive.submittedAt
                            : clock.wallMilliseconds() - qint64((clock.ticks() - archive.startedTime) * 1000.0 / 60.0);
    if (const auto host = archive.window())
        check.document = host->documentPath();
    const auto& source = archive.sourceFile;
    if (source && !source->releaseTarget.isNull()) {
        check.kept = source->file.parent().nativePath();
        check.application = source->file.nativePath();
        check.release = source->releaseTarget.nativePath();
        check.releaseFolder = source->releaseFolder.isNull() ? QString() : source->releaseFolder.nativePath();
        check.renew = !source->releaseWithheld;
    } else {
        check.release = archive.file.parent().nativePath();
    }
    return check;
}

QString waitingCheckRefusal(const WaitingCheck& check)
{
    if (!isPlainPath(check.path))
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" is not named by a full path");
    if (check.kept.isEmpty()) {
        if (check.application.isEmpty() && check.releaseFolder.isEmpty() && below(check.path, check.release))
            return {};
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" does not lie in the folder \"")
            + check.release + QStringLiteral("\" it was made in");
    }
    if (!below(check.path, check.kept))
        return QStringLiteral("the archive \"") + check.path + QStringLiteral("\" does not lie in the run's folder \"")
            + check.kept + u'"';
    if (!below(check.application, check.kept) || QFileInfo(check.application).path() != check.kept)
        return QStringLiteral("the application \"") + check.application
            + QStringLiteral("\" does not lie in the run's folder \"") + check.kept + u'"';
    const QString destination = QFileInfo(check.release).path();
    if (!isPlainPath(check.release) || !below(check.release, destination)
        || QFileInfo(check.release).fileName() != QFileInfo(check.application).fileName())
        return QStringLiteral("the release \"") + check.release + QStringLiteral("\" is not where the run's application goes");
    if (!check.releaseFolder.isEmpty() && check.releaseFolder != destination)
        return QStringLiteral("the folder \"") + check.releaseFolder + QStringLiteral("\" is not the release's own");
    if (below(check.kept, destination) || below(destination, check.kept) || check.kept == destination)
        return QStringLiteral("the run's folder \"") + check.kept + QStringLiteral("\" and the release's overlap");
    return {};
}

kx::Expected<void> storeWaitingCheck(WaitingCheck& check)
{
    const auto seal = kx::system::RecordSeal::open();
    if (!seal)
        return kx::unexpected(seal.error());
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder)
        return kx::unexpected(folder.error());
    const QString name = recordNameOf(check.path);
    const QByteArray record = seal->sealed(kKind, bodyOf(check));
    // Written whole under a name of its own, then renamed over the record:
    // a kill leaves the record before or after, never half of one.
    const QByteArray draft = QByteArrayLiteral(".draft-") + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    QString failure;
    const int fd = ::openat(*folder, draft.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        failure = reasonOf(errno);
    else {
        const bool written = ::write(fd, record.constData(), record.size()) == record.size() && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!written)
            failure = reasonOf(error);
        else if (::renameat(*folder, draft.constData(), *folder, QFile::encodeName(name).constData()) != 0)
            failure = reasonOf(errno);
        else
            ::fsync(*folder);
        if (!failure.isEmpty())
            ::unlinkat(*folder, draft.constData(), 0);
    }
    ::close(*folder);
    if (!failure.isEmpty())
        return kx::unexpected(folderText() + u'/' + name + QStringLiteral(": ") + failure);
    check.name = name;
    return {};
}

void forgetWaitingCheck(const QString& name)
{
    if (!isRecordName(name))
        return;
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder)
        return;
    ::unlinkat(*folder, QFile::encodeName(name).constData(), 0);
    ::fsync(*folder);
    ::close(*folder);
}

WaitingChecks readWaitingChecks()
{
    WaitingChecks read;
    const auto folder = kx::system::openRecordFolder(kFolder);
    if (!folder) {
        read.passedOver.append(QStringLiteral("Submissions waiting for a verdict are not read: ") + folder.error());
        return read;
    }
    const auto seal = kx::system::RecordSeal::open();
    const int listed = ::dup(*folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    QStringList names;
    while (entries) {
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    if (entries)
        ::closedir(entries);
    else if (listed >= 0)
        ::close(listed);
    names.sort();
    for (const QString& name : names) {
        const QString shown = folderText() + u'/' + name;
        const auto passOver = [&](const QString& why) {
            read.passedOver.append(u'"' + shown + QStringLiteral("\" is left as it is and not acted on: ") + why + u'.');
        };
        if (!isRecordName(name)) {
            if (!name.startsWith(QLatin1String(".draft-")))
                passOver(QStringLiteral("it is not named as a record of a submission"));
            continue;
        }
        if (!seal) {
            passOver(seal.error());
            continue;
        }
        const auto bytes = readRecord(*folder, QFile::encodeName(name));
        if (!bytes) {
            passOver(bytes.error());
            continue;
        }
        const auto body = seal->opened(kKind, *bytes);
        if (!body) {
            passOver(body.error());
            continue;
        }
        auto check = checkOf(*body);
        if (!check) {
            passOver(check.error());
            continue;
        }
        check->name = name;
        if (recordNameOf(check->path) != name) {
            passOver(QStringLiteral("its name is not that of the archive it names"));
            continue;
        }
        if (const QString refusal = waitingCheckRefusal(*check); !refusal.isEmpty()) {
            passOver(refusal);
            continue;
        }
        read.checks.append(*check);
    }
    ::close(*folder);
    return read;
}

std::shared_ptr<kxdProgressArchive> resumedCheck(const WaitingCheck& check)
{
    auto record = std::make_shared<kxdProgressArchive>();
    const kx::FileItem file(check.path);
    record->identifier = file.name();
    record->setFilePath(check.path);
    record->file = file;
    record->channel = check.channel;
    record->submissionReceipt = check.receipt;
    record->submissionRecord = check.name;
    record->submittedViaNotaryTool = check.notaryTool;
    record->completionShellScriptPath = check.completionScript;
    record->completionOptions = check.completionOptions;
    record->resumedFromRecord = true;
    record->submittedAt = check.submittedAt;
    // The account is the user's own of that ID; the team is the one the
    // archive was sent for, as this user's run recorded it, else the
    // account's own. Neither comes from a document.
    if (const auto account = check.accountID.isEmpty() ? nullptr : ASAccount::findAccountViaID(check.accountID)) {
        auto copy = std::make_shared<ASAccount>();
        account->cloneTo(*copy);
        if (!check.teamID.isEmpty())
            copy->notary_TEAM_ID = check.teamID;
        record->submissionAccount = copy;
    }
    record->suitableForSubmission = true;
    record->setSubmissionStatus(kxdProgressArchive::submitted);
    record->setCurrentJob(kxdProgressItem::checkStatus);
    return record;
}

void joinHeldRun(const QList<std::shared_ptr<kxdProgressArchive>>& archives, const WaitingCheck& check)
{
    if (archives.isEmpty() || check.kept.isEmpty())
        return;
    auto source = std::make_shared<kxdProgressItem>();
    source->identifier = QFileInfo(check.application).fileName();
    source->setFilePath(check.application);
    source->file = kx::FileItem(check.application);
    source->releaseTarget = kx::FileItem(check.release);
    if (!check.releaseFolder.isEmpty())
        source->releaseFolder = kx::FileItem(check.releaseFolder);
    source->releaseWithheld = !check.renew;
    source->setCurrentJob(kxdProgressItem::wrap);
    source->setCurrentTask(kxdProgressItem::completed);
    // The stand-in speaks in the first archive's row.
    source->setRow(archives.first()->row());
    std::shared_ptr<kxdProgressItem> tail = source;
    for (const auto& archive : archives) {
        archive->sourceFile = source;
        tail->nextJob = archive;
        tail = archive;
    }
}

bool windowHasWaitingChecks(const JobQueue& queue, const kxdProgressWindow* window)
{
    for (const auto& job : queue.items()) {
        const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->submissionReceipt.isEmpty())
            continue;
        const auto host = archive->window();
        const qint64 task = archive->currentTask();
        if (host && host.get() == window
            && (task == kxdProgressItem::waiting || task == kxdProgressItem::checking || task == kxdProgressItem::stapling))
            return true;
    }
    return false;
}

namespace {
QSet<QString>& resumedNames()
{
    static QSet<QString> names;
    return names;
}
} // namespace

bool waitingCheckResumed(const QString& name)
{
    return resumedNames().contains(name);
}

QList<std::shared_ptr<kxdProgressArchive>> resumeWaitingChecks(
    JobQueue& queue, const std::function<bool(const WaitingCheck&)>& wanted,
    const std::function<void(const std::shared_ptr<kxdProgressArchive>&)>& show)
{
    QList<std::shared_ptr<kxdProgressArchive>> resumed;
    QList<WaitingCheck> taken;
    for (const WaitingCheck& check : readWaitingChecks().checks) {
        bool queued = false;
        for (const auto& job : queue.items())
            if (const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job))
                queued = queued || archive->submissionRecord == check.name;
        if (queued || waitingCheckResumed(check.name) || !wanted(check))
            continue;
        resumedNames().insert(check.name);
        const auto record = resumedCheck(check);
        if (show)
            show(record);
        resumed.append(record);
        taken.append(check);
    }
    // The archives of one held run are joined behind one stand-in of its wrap.
    QSet<QString> joined;
    for (const WaitingCheck& check : taken) {
        if (check.kept.isEmpty() || joined.contains(check.kept))
            continue;
        joined.insert(check.kept);
        QList<std::shared_ptr<kxdProgressArchive>> run;
        for (qsizetype i = 0; i < taken.size(); ++i)
            if (taken[i].kept == check.kept)
                run.append(resumed[i]);
        joinHeldRun(run, check);
    }
    for (const auto& record : resumed) {
        record->printMessage(QStringLiteral("Submitted before the last close: checking its status again."));
        queue.addItem(record);
    }
    return resumed;
}

void waitingCheckEnded(kxdProgressArchive& archive)
{
    if (archive.submissionRecord.isEmpty())
        return;
    // No verdict (a check that failed for good, a job ended by a close):
    // the record stays, and the next start asks again.
    const qint64 task = archive.currentTask();
    if (!(task == kxdProgressItem::completed || (task == kxdProgressItem::error && !archive.checkFailedForGood)))
        return;
    archive.submissionVerdictHandled = true;
    const auto& source = archive.sourceFile;
    if (source && !source->releaseTarget.isNull())
        return; // the run's settling ends it
    forgetWaitingCheck(archive.submissionRecord);
    archive.submissionRecord.clear();
}

namespace {
// A run that did not pass may still pass later while each archive that did
// not pass is only waiting for a verdict (a check that failed for good, a
// close): one that was refused or never sent fails the run for good, and a
// later start, which resumes only the waiting ones, cannot know of it.
bool runMayStillPass(const kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives)
{
    if (source.releaseWithheld || source.file.isNull() || !source.file.exists())
        return false;
    for (const auto& archive : archives)
        if (!archive->completedWithoutError() && (archive->submissionRecord.isEmpty() || archive->submissionVerdictHandled))
            return false;
    return true;
}
} // namespace

void heldRunSettled(const kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives,
                    bool renewed)
{
    // Those still waiting are told first, so that a kill between the two
    // steps never leaves them free to renew the release.
    if (!renewed && !runMayStillPass(source, archives)) {
        for (WaitingCheck check : othersOfRun(source.file.parent().nativePath(), QString())) {
            bool handled = false;
            for (const auto& archive : archives)
                handled = handled || (archive->submissionRecord == check.name && archive->submissionVerdictHandled);
            if (handled || !check.renew)
                continue;
            check.renew = false;
            (void)storeWaitingCheck(check);
        }
    }
    for (const auto& archive : archives) {
        if (!archive->submissionVerdictHandled || archive->submissionRecord.isEmpty())
            continue;
        forgetWaitingCheck(archive->submissionRecord);
        archive->submissionRecord.clear();
    }
}

} // namespace workplace
