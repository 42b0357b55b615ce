/*
 * Takes one row of work through its job. setCurrentJob loads the job's task list, incrementTask
 * steps along it, and the last step turns into a finished caption with the time taken.
 * progressLabel and progressValue derive what the row shows from the current task, displayStatus
 * and the warnings. The row and its window are looked up at each use and may be absent: the state
 * then still changes, but nothing is drawn or logged.
 */
#include "app/progress/jobs/kxdProgressItem.h"

#include "app/progress/jobs/kxdProgressArchive.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/DateTimeCaption.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LineLog.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"

#include <QLocale>
#include <algorithm>

#include <limits>

namespace {

const QString kWarningSign = QStringLiteral("\u26A0\uFE0F ");

QString nowDateTimeText(bool relative)
{
    const kx::DateTime now = kx::DateTime::now();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds());
    const QString time = QLocale().toString(local.time(), QLocale::LongFormat);
    const QString date = relative ? Tarnkit::relativeDate(now) : Tarnkit::abbreviatedDate(now);
    return Tarnkit::replaceMultiple(sharedStrings::kDateTime(), kx::Pair(QStringLiteral("<date>"), date),
                                    kx::Pair(QStringLiteral("<time>"), time));
}

} // namespace

kxdProgressItem::kxdProgressItem()
    : creationDate(QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds()))
{
}

// A job without a case here, such as staple, keeps the list the item already has. Stapling joins a
// submission only when the source file exists as a folder, as an application bundle does.
QList<qint64> kxdProgressItem::tasksForJob(qint64 job) const
{
    switch (job) {
    case wrap:
        return {modify, sign, verify};
    case zip:
    case pkg:
        return {make};
    case dmg:
        return {make, doubleCheck};
    case checkStatus:
        return {waiting, stapling};
    case submit: {
        QList<qint64> list{queued, uploading, waiting};
        if (sourceFile && sourceFile->file.exists() && sourceFile->file.isFolder())
            list.append(stapling);
        return list;
    }
    default:
        return tasks;
    }
}

void kxdProgressItem::setCurrentJob(qint64 job)
{
    m_currentJob = job;
    // Must go before the task changes: setCurrentTask redraws the row, and progressLabel prefers a
    // leftover displayStatus to the task's own text.
    displayStatus.clear();
    setCurrentTask(notStarted);
    tasks = tasksForJob(job);
}

void kxdProgressItem::setCurrentTask(qint64 task)
{
    takeTask(task);
    if (const auto link = row())
        link->updateProgress();
}

// Sets the task without drawing, for callers that change more before one update. Cancelled is
// final here: a step, an error or a new job arriving late cannot bring the item back to life.
void kxdProgressItem::takeTask(qint64 task)
{
    if (m_currentTask != cancelled)
        m_currentTask = task;
}

void kxdProgressItem::updateFileInfo()
{
    // Built anew from m_filePath, so anything set directly on the old file item is lost.
    file = kx::FileItem(m_filePath);
    if (const auto link = row())
        link->updateFileInformation();
}

// Adds to the errors already there and shows them all, one per line. Throws on a null record
// before anything is changed. On a cancelled item the lines still appear, though the task stays
// cancelled.
void kxdProgressItem::setError(const std::shared_ptr<kxErrorObject>& error, const QString& source)
{
    Q_UNUSED(source);
    if (!error)
        throw kx::NilObjectException(QStringLiteral("kxdProgressItem.setError: no error record"));
    printMessage(error->stringValue());
    errors.append(error);
    // The qualifier is needed: the parameter named error hides the task of that name.
    setCurrentTask(taskIDs::error);
    QStringList lines;
    for (const auto& each : errors)
        lines.append((kWarningSign + each->typeName() + QStringLiteral(" failed ") + each->message).trimmed());
    displayStatus = lines.join(u'\n');
    update();
}

void kxdProgressItem::update()
{
    if (const auto link = row())
        link->updateProgress();
}

// What the row says of the job just completed, with "<time>" where the
// duration goes; a check resumed from its record times its wait in `elapsed`
// from the submission.
QString kxdProgressItem::finishedCaption(const kxdProgressArchive* archive, double& elapsed)
{
    QString text;
    // Draws the row before throwing, so it does not stay on its last task. The cases that call
    // this may then use archive without a null test; the others must test it themselves.
    const auto requireArchive = [&] {
        if (!archive) {
            update();
            throw kx::TypeMismatchException(QStringLiteral("an archive job's record is not an archive record"));
        }
    };
    const QString check = QStringLiteral("\u2713 ");
    switch (m_currentJob) {
    case wrap:
        text = check + kCaptionWrappedMessage();
        break;
    case zip:
        requireArchive();
        text = check + QStringLiteral("Zipped app in <time>");
        break;
    case submit:
        // Any other channel leaves the text empty, and incrementTask falls back to "Completed in
        // <time>".
        if (channel == 1)
            text = check + kCaptionNotarizedMessage();
        else if (channel == 2)
            text = check + QStringLiteral("Uploaded to the \uF8FF App Store in <time>");
        break;
    case checkStatus:
        text = kCaptionNotarizedMessage();
        // A check resumed from its record at start: the wait is timed from
        // the submission as the record keeps it, or, for a record that
        // does not, said to count from the resume; a stapled one is done.
        if (archive && archive->resumedFromRecord) {
            // Wall-clock milliseconds become seconds: submitted at 1,000,000 and now 1,090,000
            // gives 90.0. The wall clock can be set back during the wait, hence the floor of zero.
            if (archive->submittedAt > 0)
                elapsed = std::max(0.0, double(kx::Clock::current().wallMilliseconds() - archive->submittedAt) / 1000.0);
            else
                text += QStringLiteral(" since the check resumed");
            if (archive->stapled)
                text = check + text;
        }
        break;
    case staple:
        text = check + QStringLiteral("Stapled ") + identifier + QStringLiteral(" in <time>");
        break;
    case pkg:
        requireArchive();
        text = QStringLiteral("\u2713  Made ") + (archive->signingIdentifier.isEmpty() ? QString() : QStringLiteral("signed "))
               + QStringLiteral("Apple installer in <time>");
        break;
    case dmg:
        requireArchive();
        text = QStringLiteral("\u2713 Made ") + (archive->signingIdentifier.isEmpty() ? QString() : QStringLiteral("signed "))
               + QStringLiteral("DMG file in <time>");
        break;
    default:
        break;
    }
    return text;
}

// Moves one step along tasks. A wrap job goes from notStarted to modify, sign, verify and then
// completed, in four calls. Error and completed are end points, where a call only redraws.
void kxdProgressItem::incrementTask()
{
    const qint64 t = m_currentTask;
    if (t == taskIDs::error || t == completed) {
        update();
        return;
    }
    if (t == notStarted || t == queued) {
        // Without this test a job that was never given its tasks would fail inside first().
        if (tasks.isEmpty())
            throw kx::OutOfBoundsException(QStringLiteral("kxdProgressItem.incrementTask: the task list is empty"));
        // One layout of the row per step: the task and the cleared status
        // are drawn together.
        takeTask(tasks.first());
        displayStatus.clear();
        update();
        return;
    }
    // A task outside the list has index -1 and leads to the first entry; takeTask still ignores
    // that step for a cancelled item. With an empty list both sides are -1 and the item goes on to
    // completion.
    const qsizetype index = tasks.indexOf(t);
    if (index != tasks.size() - 1) {
        takeTask(tasks.at(index + 1));
        update();
        return;
    }
    takeTask(completed);
    // Ticks are sixtieths of a second, so 5400 of them give 90.0, the same unit finishedCaption
    // uses when it replaces this value.
    double elapsed = (kx::Clock::current().ticks() - startedTime) / 60.0;
    printMessage(QStringLiteral("Completed ") + identifier + u' ' + nowDateTimeText(false));
    // No finished caption after an error: it would overwrite the lines setError put in
    // displayStatus.
    if (!errors.isEmpty()) {
        update();
        return;
    }
    // Null for an item that is no archive, such as a wrap job's, which is fine here;
    // finishedCaption throws only for jobs that need one.
    const auto* archive = dynamic_cast<const kxdProgressArchive*>(this);
    QString text = finishedCaption(archive, elapsed);
    if (archive && (m_currentJob == zip || m_currentJob == pkg || m_currentJob == dmg)
        && archive->suitableForSubmission && archive->submissionAccount) {
        // The finished look first (the file's menu and buttons), which the
        // ready row keeps.
        update();
        // Not drawn yet: the last update shows it together with the caption. As displayStatus is
        // then filled, the label reads as the caption, not "Ready to submit to Apple".
        takeTask(readyToSubmit);
    }
    if (text.isEmpty())
        text = QStringLiteral("Completed in <time>");
    // A notarized archive says where its ticket went: the archive, and the
    // processed application on disk when that was stapled too.
    if (archive && archive->stapled && (m_currentJob == submit || m_currentJob == checkStatus)) {
        // For identifier "Demo.zip" and a stapled "Demo.app" this adds ". Stapled Demo.zip and
        // Demo.app."
        text += QStringLiteral(". Stapled ") + identifier;
        if (!archive->stapledApplication.isNull())
            text += QStringLiteral(" and ") + archive->stapledApplication.name();
        text += u'.';
    }
    const QString duration = Tarnkit::formatTimeDuration(elapsed, Tarnkit::kTimeClockWithDays);
    const qsizetype at = text.indexOf(QLatin1String("<time>"));
    // The 6 is the length of "<time>". A caption without the mark is shown as it is.
    if (at >= 0)
        text.replace(at, 6, duration);
    displayStatus = text;
    update();
}

void kxdProgressItem::writeToLog(const QString& line)
{
    if (const auto host = window())
        if (LineLog* log = host->log())
            log->append(line);
}

// A set displayStatus wins over the task's text; warnings follow below in either case.
QString kxdProgressItem::progressLabel() const
{
    QString label = displayStatus;
    if (label.isEmpty()) {
        switch (m_currentTask) {
        case notStarted: label = kCaptionNotStarted(); break;
        case modify: label = QStringLiteral("Modifying application..."); break;
        case sign:
        case signing: label = QStringLiteral("Code signing..."); break;
        case verify:
        case verifying: label = QStringLiteral("Verifying..."); break;
        case stapleTask:
        case stapling: label = QStringLiteral("Stapling Notarization ticket..."); break;
        case make:
            label = QStringLiteral("Creating ") + Tarnkit::nameExtension(identifier) + QStringLiteral(" file...");
            break;
        case queued: label = QStringLiteral("Queued for submission."); break;
        case uploading: label = QStringLiteral("Uploading archive to Apple..."); break;
        case waiting: label = QStringLiteral("Waiting for Apple's analysis..."); break;
        case checking: label = QStringLiteral("Checking in for analysis results..."); break;
        case validating: label = QStringLiteral("Validating package with Apple..."); break;
        case doubleCheck: label = QStringLiteral("Double checking DMG file..."); break;
        case completed: label = kCaptionCompleted(); break;
        case taskIDs::error: label = kCaptionError(); break;
        case readyToSubmit: label = QStringLiteral("Ready to submit to Apple"); break;
        case readyToCheck: label = QStringLiteral("Ready to check results"); break;
        case cancelled: label = QStringLiteral("\u24E7 Task Cancelled"); break;
        default: break;
        }
    }
    // The sign is part of the separator, so each warning starts its own line with it.
    if (!m_warnings.isEmpty())
        label += u'\n' + kWarningSign + m_warnings.join(u'\n' + kWarningSign);
    return label;
}

// The share of the list reached, counting the current task as done: sign in a wrap job gives 2/3,
// and the last task gives 1.0 while it still runs. Tasks outside the list, such as notStarted or
// completed, give 0. Without tasks the result is NaN, which equals nothing, so callers must test
// for it with isnan.
double kxdProgressItem::progressValue() const
{
    const qsizetype n = tasks.size();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const qsizetype index = tasks.indexOf(m_currentTask);
    return double(index + 1) / double(n);
}

std::shared_ptr<kxdProgressWindow> kxdProgressItem::window() const
{
    if (const auto link = row())
        return link->window();
    return nullptr;
}

void kxdProgressItem::printMessage(const QString& message)
{
    // Fixed at the first message, so later lines keep the same header even if identifier changes.
    // Taking the right end keeps the extension: "Example Installer.pkg" becomes "mple
    // Installer.pkg".
    if (msgHeader.isEmpty())
        msgHeader = identifier.right(18);
    // The shared pointer keeps the window alive while its log is written to. Without a window or
    // log the message is dropped silently.
    if (const auto host = window())
        if (LineLog* log = host->log())
            log->append(msgHeader, message, -1);
}

// A warning leaves the task alone. It also outlasts a change of job, which clears displayStatus
// but not this list, until warningsReset.
void kxdProgressItem::warningAdd(const QString& warning)
{
    m_warnings.append(warning);
    printMessage(QStringLiteral("Warning: ") + warning);
    update();
}

void kxdProgressItem::errorsReset()
{
    errors.clear();
    // The error lines live here as text, so emptying the list alone would leave them on the row.
    // The task is not touched: an item in error stays there until a new job or task is set.
    displayStatus.clear();
    update();
}

void kxdProgressItem::warningsReset()
{
    m_warnings.clear();
    update();
}
