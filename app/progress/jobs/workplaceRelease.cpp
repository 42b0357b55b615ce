// The end of a run the helper held back from its release. The new application
// waits in a folder of its own, and the archives are made beside it; only a
// run whose every archive is complete (made, and notarized and stapled where
// it was submitted) puts them in the place of the last release. A run that
// failed on the way leaves the last release as it was, and says where the new
// application and archives stay.
#include "app/progress/jobs/workplace.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/WaitingChecks.h"

#include "shared/kit/LineLog.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/ReleaseFolder.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/HeldMove.h"
#include "platform/system/KeptCopyRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

namespace workplace {

namespace {

const QString kMoveHeader = QStringLiteral("move");

// The run's first job: the wrap an archive was made from, or the job itself.
std::shared_ptr<kxdProgressItem> runSource(const std::shared_ptr<kxdProgressItem>& job)
{
    return job->sourceFile ? job->sourceFile : job;
}

// The archives of the run, in the order they were made.
QList<std::shared_ptr<kxdProgressArchive>> runArchives(const kxdProgressItem& source)
{
    QList<std::shared_ptr<kxdProgressArchive>> archives;
    for (auto job = source.nextJob; job; job = job->nextJob) {
        if (auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job); archive && !archives.contains(archive))
            archives.append(archive);
        else if (archive)
            break; // a chain that comes round again ends here
    }
    return archives;
}

QString quoted(const QString& path)
{
    return u'"' + Tarnkit::shortpath(path) + u'"';
}

void logLine(const kxdProgressItem& source, const QString& text)
{
    if (const auto host = source.window())
        if (LineLog* log = host->log())
            log->append(kMoveHeader, text, -1);
}

// A path inside `from` named again inside `to`; others stay as they are.
QString movedPath(const QString& path, const kx::FileItem& from, const kx::FileItem& to)
{
    if (!Tarnkit::liesInside(path, from.nativePath()))
        return path;
    return to.nativePath() + path.mid(from.nativePath().size());
}

void keepLastRelease(kxdProgressItem& source)
{
    const kx::FileItem waiting = source.file.parent();
    const kx::FileItem destination = source.releaseTarget.parent();
    const bool hadRelease = !source.releaseFolder.isNull() || source.releaseTarget.exists();
    const QString outcome = source.releaseWithheld
                                ? QStringLiteral("The release was not renewed, as its run did not pass every step before Kestrix last ended")
                                : QStringLiteral("The run did not pass every step");
    const QString where = (hadRelease ? quoted(destination.nativePath()) + QStringLiteral(" keeps the last release as it was")
                                      : quoted(destination.nativePath()) + QStringLiteral(" gets nothing of this run"))
                          + QStringLiteral(", and the new \"") + source.file.name()
                          + QStringLiteral("\" and its archives stay in ") + quoted(waiting.nativePath()) + u'.';
    logLine(source, outcome + QStringLiteral(": ") + where);
    // The rows show each step's own error; what became of the release and
    // where the new items are is the run's, said once on the results.
    if (const auto host = source.window())
        host->setRunCaution(source, outcome + u'.', where);
}

void renewRelease(kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives)
{
    const kx::FileItem waiting = source.file.parent();
    const kx::FileItem destination = source.releaseTarget.parent();
    // The new items were written without a flush per file; their data must
    // be on disk before the earlier release goes and the renames publish them.
    if (const auto synced = kx::system::syncVolumeOf(waiting.nativePath()); !synced) {
        source.warningAdd(QStringLiteral("The new release could not be written out: ") + synced.error());
        keepLastRelease(source);
        return;
    }
    // The places are opened once here, checked there, and the earlier
    // result goes and the new items come only through what is held
    // (platform/system/HeldFolder.h): a release sub-folder is reached
    // without a link, and each item is one rename between held folders,
    // what it replaces going to the Trash.
    using kx::system::HeldFolder;
    QString refusal;
    auto from = HeldFolder::open(waiting.nativePath());
    std::optional<HeldFolder> above;
    std::optional<HeldFolder> release;
    const bool renews = !source.releaseFolder.isNull() && source.releaseFolder.exists();
    if (!from) {
        refusal = from.error();
    } else if (renews || !destination.exists()) {
        auto parent = HeldFolder::open(destination.parent().nativePath());
        auto sub = parent ? HeldFolder::openSubFolder(*parent, destination.name(), true) : kx::unexpected(parent.error());
        if (sub) {
            above = std::move(*parent);
            release = std::move(*sub);
        } else {
            refusal = sub.error();
        }
    } else if (auto named = HeldFolder::open(destination.nativePath())) {
        release = std::move(*named);
    } else {
        refusal = named.error();
    }
    if (release && refusal.isEmpty())
        refusal = release->whyOthersCouldChangeIt();
    if (!refusal.isEmpty()) {
        source.warningAdd(QStringLiteral("The release folder ") + refusal);
        keepLastRelease(source);
        return;
    }
    if (renews) {
        logLine(source, QStringLiteral("The run has passed every step: the earlier result in ")
                            + quoted(source.releaseFolder.nativePath()) + QStringLiteral(" goes to the Trash."));
        QString stayed;
        QStringList keptBeside;
        const auto there = release->stillInPlace();
        const auto renewed = there ? kx::system::renewReleaseFolder(*above, *release, *from, stayed, &keptBeside) : there;
        for (const QString& kept : keptBeside)
            source.warningAdd(QStringLiteral("The Trash could not be used: the earlier result stays beside the new one, at ")
                              + quoted(kept) + u'.');
        if (!renewed) {
            source.warningAdd(QStringLiteral("Failed to move the old destination sub-folder to the Trash \"")
                              + (stayed.isEmpty() ? source.releaseFolder.nativePath() : stayed) + u'"');
            keepLastRelease(source);
            return;
        }
    }
    bool allMoved = true;
    for (const QString& name : from->entryNames().value_or(QStringList{})) {
        logLine(source, u'"' + name + QStringLiteral("\" to ") + Tarnkit::shortpath(destination.nativePath()));
        QString trashError;
        // Each item is moved only into the folder still in place: another
        // user may swap it between two items as well as before the first.
        kx::system::heldPlaceStep("before-move");
        auto there = release->stillInPlace();
        const auto moved = there ? kx::system::moveInto(*from, name, *release, nullptr, &trashError) : there;
        if (!moved) {
            allMoved = false;
            source.warningAdd(QStringLiteral("Failed to move \"") + name + QStringLiteral("\" to the final destination: ")
                              + moved.error() + QStringLiteral(" It stays in ") + quoted(waiting.nativePath()) + u'.');
        } else if (!trashError.isEmpty()) {
            source.warningAdd(trashError);
        }
    }
    const auto follow = [&](kxdProgressItem& record) {
        const QString moved = movedPath(record.file.nativePath(), waiting, destination);
        if (moved == record.file.nativePath() || !kx::FileItem(moved).exists())
            return;
        record.setFilePath(moved);
        record.updateFileInfo();
    };
    follow(source);
    for (const auto& archive : archives) {
        follow(*archive);
        if (!archive->stapledApplication.isNull())
            archive->stapledApplication = kx::FileItem(movedPath(archive->stapledApplication.nativePath(), waiting, destination));
    }
    if (allMoved && from->entryNames().value_or(QStringList{QStringLiteral("?")}).isEmpty())
        (void)from->removeIfEmpty();
}

} // namespace

bool runSubmitsArchives(const kxdProgressItem& source)
{
    for (const auto& archive : runArchives(source))
        if (archive->suitableForSubmission && archive->submissionAccount && archive->autoSubmit)
            return true;
    return false;
}

void settleHeldRelease(kxdProgressItem& source)
{
    if (source.releaseTarget.isNull() || source.releaseSettled)
        return;
    const auto archives = runArchives(source);
    bool passed = !source.releaseWithheld && !source.file.isNull() && source.file.exists();
    for (const auto& archive : archives)
        passed = passed && archive->completedWithoutError();
    // A run that kept the last release may still pass later (Check Again,
    // Retry Submission): the end of that job settles it again.
    if (passed) {
        source.releaseSettled = true;
        // What an earlier end of the run said (that it did not pass, where
        // the new items stayed) no longer holds; a renewal that fails says
        // so anew.
        if (const auto host = source.window())
            host->withdrawRunCaution(source);
        renewRelease(source, archives);
    } else
        keepLastRelease(source);
    heldRunSettled(source, archives, passed);
    // Settled either way: the copy went into the release, or it is the
    // person's now and they were told where it stays.
    if (source.keptCopy) {
        source.keptCopy->forget();
        source.keptCopy.reset();
    }
    if (!passed)
        return;
    // Only now is each archive where it stays; the actions run after the
    // records are settled, so a kill during a script never runs it twice.
    const QString destination = source.releaseTarget.parent().nativePath();
    for (const auto& archive : archives)
        if (Tarnkit::liesInside(archive->file.nativePath(), destination) && archive->file.exists())
            archive->releaseRenewed();
}

bool JobQueue::runIsWorking(const kxdProgressItem& source) const
{
    const auto works = [this](const kxdProgressItem* job) {
        for (const auto& queued : m_items)
            if (queued.get() == job)
                return true;
        for (const auto& employee : m_employees)
            if (employee->job().get() == job)
                return true;
        return false;
    };
    if (works(&source))
        return true;
    for (const auto& archive : runArchives(source))
        if (works(archive.get()))
            return true;
    return false;
}

void JobQueue::releaseCheck(const std::shared_ptr<kxdProgressItem>& job)
{
    const auto source = runSource(job);
    if (!source || source->releaseTarget.isNull() || source->releaseSettled || source->releaseCheckPending)
        return;
    source->releaseCheckPending = true;
    const auto window = source->window();
    if (window)
        window->jobIsBusy(*source);
    const std::weak_ptr<kxdProgressItem> held = source;
    const std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, held, alive, window] {
            const auto source = held.lock();
            if (source && !alive.expired()) {
                source->releaseCheckPending = false;
                if (!runIsWorking(*source))
                    settleHeldRelease(*source);
            }
            if (window && source)
                window->jobIsNoLongerBusy(*source);
        },
        Qt::QueuedConnection);
}

} // namespace workplace
