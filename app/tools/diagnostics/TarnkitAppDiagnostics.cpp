/*
 * Keeps a small record in the user defaults while the program runs and removes it in the
 * destructor, so a record found at launch means that the earlier run did not end normally. Method
 * trackers keep the innermost tracked method and its checkpoint in that record. launchCheck reads
 * the old record before replacing it, then offers a report through a notification or an alert. An
 * accepted offer looks up the crash files, masks passwords in the newest, cuts the text to what a
 * mail address may hold and opens the mail.
 */
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "app/tools/diagnostics/ReportPasswords.h"

#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/Log.h"
#include "shared/kit/SupportReports.h"

#include "app/core/services/ShellSettings.h"

#include "platform/core/Clock.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/DateTime.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/CLocale.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/PowerManagement.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kx::ns::Dictionary;
using kx::ns::Ref;

namespace powerManagement {

// Null means that no boot session is known; launchCheck then stores none, and the next launch
// cannot match it.
Ref<Dictionary> IORegCopyPowerManagement()
{
    const QString boot = kx::system::powerManagement::bootSessionUUID();
    if (boot.isEmpty())
        return nullptr;
    return Dictionary::make({{QStringLiteral("BootSessionUUID"), kx::ns::String::make(boot)}});
}

} // namespace powerManagement

namespace {

// One run writes these keys and a later one reads them, so a renamed key makes the record left by
// an earlier run unreadable. kBootSession must also equal the key used in
// IORegCopyPowerManagement.
const QString kFunctionName = QStringLiteral("functionName");
const QString kCheckPoint = QStringLiteral("checkPoint");
const QString kLastUpdate = QStringLiteral("lastUpdateTotalSeconds");
const QString kBootSession = QStringLiteral("BootSessionUUID");
const QString kMacAsleep = QStringLiteral("macAsleep");

kx::ns::UserDefaults& defaults()
{
    return kx::ns::UserDefaults::standard();
}

// Accepts a string or a number; a missing key or a value of another class gives an empty text,
// which callers treat as not set.
QString textOf(const Dictionary& d, const QString& key)
{
    kx::ns::Object* value = d.borrowObjectForKey(key);
    if (auto* text = kx::ns::objectCast<kx::ns::String>(value))
        return text->value();
    if (auto* number = kx::ns::objectCast<kx::ns::Number>(value))
        return number->stringValue();
    return {};
}

// A missing or non-numeric value gives 0, which findCrashReports takes as no time limit.
double doubleOf(const Dictionary& d, const QString& key)
{
    if (auto* number = kx::ns::objectCast<kx::ns::Number>(d.borrowObjectForKey(key)))
        return number->doubleValue();
    return 0;
}

bool boolOf(const Dictionary& d, const QString& key)
{
    if (auto* number = kx::ns::objectCast<kx::ns::Number>(d.borrowObjectForKey(key)))
        return number->boolValue();
    return false;
}

// "upload" with checkpoint "3" gives "upload.3"; without a checkpoint the method name stands
// alone.
QString referenceOf(const Dictionary& d)
{
    const QString checkPoint = textOf(d, kCheckPoint);
    return checkPoint.isEmpty() ? textOf(d, kFunctionName) : textOf(d, kFunctionName) + QLatin1Char('.') + checkPoint;
}

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace

// ---- the record

template <class Change>
void TarnkitAppDiagnostics::changeRecord(Change&& change)
{
    // Without a stored record the change is dropped. A tracker or a sleep change therefore cannot
    // create a record before launchCheck or after the destructor, which the next launch would take
    // for a crash.
    const Ref<Dictionary> stored = defaults().dictionaryForKey(kRecordKey);
    if (!stored)
        return;
    // The change is made on a mutable copy and the whole dictionary is written back, so keys that
    // the change does not touch keep their values.
    Ref<Dictionary> copy = kx::ns::refCast<Dictionary>(stored->mutableCopy());
    change(*copy);
    defaults().setObject(copy, kRecordKey);
}

void TarnkitAppDiagnostics::launchCheck()
{
    Ref<kx::ns::Object> bootSession;
    if (const Ref<Dictionary> properties = powerManagement::IORegCopyPowerManagement())
        bootSession = properties->objectForKey(kBootSession);

    if (const Ref<Dictionary> previous = defaults().dictionaryForKey(kRecordKey)) {
        QString reference = referenceOf(*previous);
        // Remembered before the placeholder text is put in, because the alert further down must
        // still know whether there was a real reference.
        const bool referenced = !reference.isEmpty();
        kx::ns::Object* previousBoot = previous->borrowObjectForKey(kBootSession);
        // An unknown current boot session counts as a different one, so the crash is then reported
        // as followed by a restart.
        const bool sameBoot = bootSession && bootSession->isEqual(previousBoot);
        // Set before handleCrashDetected is called, so that the handler can already read it.
        LastTotalSecondsBeforeCrash = doubleOf(*previous, kLastUpdate);
        handleCrashDetected(reference, QString(), !sameBoot);
        if (!referenced)
            reference = QStringLiteral("not available");

        // The offer carries its own copy of the old record, since the stored one is replaced at
        // the end of this method, long before the user may answer.
        Ref<Dictionary> info = kx::ns::refCast<Dictionary>(previous->mutableCopy());
        // This mark lets the activation handler tell its own notification from others that the
        // program delivers.
        info->setObject(kx::ns::Number::withBool(true), kFromDetectorKey);
        info->setObject(kx::ns::Number::withBool(!sameBoot), kRestartedKey);

        const QString appName = Tarnkit::infoLocalizedAppName();
        userNotifications::userNotification notification;
        notification.setTitle(QStringLiteral("Possible ") + appName + QStringLiteral(" crash"));
        const QString quitText = appName + QStringLiteral(" unexpectedly quit. Please report this to Tarnwell.");
        notification.setInformativeText(quitText + QStringLiteral(" Ref: ") + reference);
        notification.setUserInfoNSDictionary(info.get());
        notification.setActionButtonTitle(QStringLiteral("Report"));
        notification.deliverNotification();
        if (!userNotifications::notificationsReachTheScreen)
            // The alert standing in for it names a reference only when there
            // is one: "not available" tells the user nothing.
            offerReportInAlert(notification.title(), referenced ? notification.informativeText() : quitText, info);
        // Its Report button mails the crash report of that run.
        userNotifications::setActivationHandler([weak = weak_from_this()](kx::ns::Object* activated) {
            // The handler holds only a weak pointer. A strong one would keep this object alive,
            // and its destructor is what removes the record at a normal end.
            const std::shared_ptr<TarnkitAppDiagnostics> self = weak.lock();
            userNotifications::userNotification chosen(activated);
            kx::ns::Dictionary* record = chosen.userInfoNSDictionary();
            if (!self || !record || !boolOf(*record, kFromDetectorKey)
                || chosen.activationType() != userNotifications::NSUserNotificationActivationTypeActionButtonClicked)
                return;
            self->reportCrashes(*record);
        });
    }

    // The new record starts without a method, checkpoint or sleep state, so nothing of the earlier
    // run is carried over.
    Ref<Dictionary> record = Dictionary::makeMutable();
    if (bootSession)
        record->setObject(bootSession, kBootSession);
    // The time starts as that of the launch and is renewed by setSleepStatus, not by the trackers.
    // It later serves as the lower limit for the age of crash reports.
    record->setObject(kx::ns::Number::withDouble(kx::DateTime::now().totalSeconds()), kLastUpdate);
    defaults().setObject(record, kRecordKey);
}

void TarnkitAppDiagnostics::offerReportInAlert(const QString& title, const QString& text, Ref<Dictionary> record)
{
    const auto interaction = kx::ui::Interaction::current();
    // Without an interaction the offer is dropped, and launchCheck goes on to write the new
    // record.
    if (!interaction)
        return;
    kx::ui::Alert alert;
    alert.messageText = title;
    alert.informativeText = text;
    alert.style = kx::ui::Alert::Style::Warning;
    // Escape answers Not Now, as closing the notification would.
    alert.buttons = {{QStringLiteral("Report")}, {QStringLiteral("Not Now"), false, QStringLiteral("Escape")}};
    // Not waited for: start-up goes on while the offer stands.
    interaction->beginAlert(alert, nullptr, [weak = weak_from_this(), record](const kx::ui::AlertResult& answer) {
        // The captured reference keeps the record alive until the answer comes, while the
        // diagnostics object may be gone by then; in that case the answer does nothing.
        const std::shared_ptr<TarnkitAppDiagnostics> self = weak.lock();
        if (self && record && answer.response == kx::ui::ModalResponse::FirstButton)
            self->reportCrashes(*record);
    });
}

TarnkitAppDiagnostics::~TarnkitAppDiagnostics()
{
    // Marks a normal end: with no record left, the next launch offers no report.
    defaults().removeObjectForKey(kRecordKey);
}

// Makes the named method the current one in the record. The caller must keep the returned pointer
// for as long as the method runs, because the stack holds trackers weakly and dropping the last
// owner ends the tracking.
std::shared_ptr<TarnkitMethodTracker> TarnkitAppDiagnostics::startWithMethodName(const QString& methodName,
                                                                                 const QString& checkPoint)
{
    changeRecord([&](Dictionary& record) {
        record.setObject(kx::ns::String::make(methodName), kFunctionName);
        // The key is removed for an empty checkpoint, or the outer method's checkpoint would
        // appear beside the new method's name.
        if (checkPoint.isEmpty())
            record.removeObjectForKey(kCheckPoint);
        else
            record.setObject(kx::ns::String::make(checkPoint), kCheckPoint);
    });
    auto tracker = std::make_shared<TarnkitMethodTracker>(methodName, checkPoint);
    // The tracker shares ownership of this object, so the record is not removed while a tracker
    // lives. shared_from_this requires that this object is itself held by a shared pointer.
    tracker->controller = shared_from_this();
    stack.append(tracker);
    // One bar for each entry below this one: the third nested tracker gets "||" and logs its start
    // as "||+ " and its name.
    tracker->spacer = QString(stack.size() - 1, QLatin1Char('|'));
    if (logMessages) {
        Tarnkit::log(tracker->spacer + QStringLiteral("+ ") + methodName);
        Tarnkit::log(tracker->spacer + QStringLiteral("├0 ") + checkPoint);
    }
    return tracker;
}

QString TarnkitAppDiagnostics::checkPointWithMethodName() const
{
    const Ref<Dictionary> record = defaults().dictionaryForKey(kRecordKey);
    return record ? referenceOf(*record) : QString();
}

void TarnkitAppDiagnostics::setSleepStatus(macSleepStatus status)
{
    // The awake state is stored as the absence of the key, which crashReportText relies on to
    // leave out the sleep line.
    changeRecord([&](Dictionary& record) {
        if (status != awake)
            record.setObject(kx::ns::Number::withInteger(status), kMacAsleep);
        else
            record.removeObjectForKey(kMacAsleep);
        record.setObject(kx::ns::Number::withDouble(kx::DateTime::now().totalSeconds()), kLastUpdate);
    });
}

// ---- trackers

TarnkitMethodTracker::TarnkitMethodTracker(const QString& methodName, const QString& checkPoint)
    : startTime(double(kx::Clock::current().microseconds())), mmethodName(methodName), mcheckPoint(checkPoint)
{
}

QString TarnkitMethodTracker::elapsed() const
{
    // The clock counts microseconds: 1,234,567 of them are 1234.567 milliseconds and print as
    // 1235, grouped by the locale's separator.
    const double milliseconds = (double(kx::Clock::current().microseconds()) - startTime) / 1000.0;
    return Tarnkit::formatGroupedCount(qRound64(milliseconds), QLocale().groupSeparator());
}

void TarnkitMethodTracker::setCheckpoint(const QString& checkPoint)
{
    controller->changeRecord([&](Dictionary& record) {
        record.setObject(kx::ns::String::make(checkPoint), kCheckPoint);
    });
    // The tracker keeps its own copy, so that the checkpoint can be put back in the record when an
    // inner tracker ends.
    mcheckPoint = checkPoint;
    if (TarnkitAppDiagnostics::logMessages)
        Tarnkit::log(spacer + QStringLiteral("├") + elapsed() + QLatin1Char(' ') + checkPoint);
}

TarnkitMethodTracker::~TarnkitMethodTracker()
{
    if (TarnkitAppDiagnostics::logMessages)
        Tarnkit::log(spacer + QLatin1Char('-') + elapsed() + QLatin1Char(' ') + mmethodName);
    // This tracker's own entry no longer holds it (its last owner is gone), so
    // every entry that holds nothing goes, this one with the others.
    auto& stack = controller->stack;
    stack.erase(std::remove_if(stack.begin(), stack.end(),
                               [](const std::weak_ptr<TarnkitMethodTracker>& entry) { return entry.expired(); }),
                stack.end());
    // Searches from the end for the most recent tracker still alive and holds it while the record
    // is written. With A, B and C nested, the end of C brings back B and its latest checkpoint; if
    // A ends before B, B stays current.
    std::shared_ptr<TarnkitMethodTracker> innermost;
    for (auto it = stack.crbegin(); it != stack.crend() && !innermost; ++it)
        innermost = it->lock();
    controller->changeRecord([&](Dictionary& record) {
        if (innermost) {
            record.setObject(kx::ns::String::make(innermost->methodName()), kFunctionName);
            if (innermost->checkPoint().isEmpty())
                record.removeObjectForKey(kCheckPoint);
            else
                record.setObject(kx::ns::String::make(innermost->checkPoint()), kCheckPoint);
        } else {
            // With no tracker left the record itself stays, only without a reference, so a crash
            // outside tracked methods is still detected.
            record.removeObjectForKey(kFunctionName);
            record.removeObjectForKey(kCheckPoint);
        }
    });
}

// ---- crash reports of earlier runs

namespace {

// The folder `relative` beneath the open folder `top`, each part opened
// without following a link; -1 when any part is missing, a link or no folder.
int openBeneath(int top, const QString& relative)
{
    // Works on a duplicate, so the loop can close each step's descriptor while the caller's `top`
    // stays open for the next folder. The caller owns the descriptor returned.
    int here = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (here < 0)
            break;
        // O_NOFOLLOW applies only to the last part of a path, which is why
        // "DiagnosticReports/Retired" is opened in two steps and not as one path.
        const int next = kx::openReadOnly(here, QFile::encodeName(part).constData(), O_DIRECTORY | O_NOFOLLOW);
        ::close(here);
        // A failed open puts -1 here; the test at the top of the loop then stops the walk, and -1
        // is returned.
        here = next;
    }
    return here;
}

// A report the program may read and mail: a regular file with one name (no
// link, no second name of another file), the user's own or, in the system's
// folders, root's.
bool readableReport(const struct stat& status, bool systemFolder)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1
           && (status.st_uid == ::geteuid() || (systemFolder && status.st_uid == 0));
}

// Where the reports are: the user's Logs (held as a state place) and the
// system's, with the folders beneath each.
struct ReportFolders {
    // Selects which Logs folder is opened and whether readableReport accepts files owned by root.
    bool system;
    QStringList folders;
};

const QList<ReportFolders>& reportFolders()
{
    static const QList<ReportFolders> places = {
        {false, {QStringLiteral("CrashReporter"), QStringLiteral("DiagnosticReports"), QStringLiteral("DiagnosticReports/Retired")}},
        {true, {QStringLiteral("CrashReporter"), QStringLiteral("DiagnosticReports"), QStringLiteral("DiagnosticReports/Retired")}},
    };
    return places;
}

// The open Logs folder of the user's (held) or of the system's; -1 when none.
int openLogsTop(bool system, QString& path)
{
    // `path` is set whether or not the open succeeds, because the caller names it in its log line.
    if (system) {
        path = kx::system::folders::systemPath(QStringLiteral("/Library/Logs"));
        return kx::openReadOnly(AT_FDCWD, QFile::encodeName(path).constData(), O_DIRECTORY);
    }
    path = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Logs);
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::Logs, false);
    // The caller receives a duplicate that it must close, independent of the descriptor that
    // `held` keeps.
    return held ? ::fcntl(held->descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
}

} // namespace

// Collects the reports whose names begin with the executable's name, ignoring case, and have one
// of the listed extensions, newest first. A threshold of 0 or less returns them all.
QList<kx::FileItem> TarnkitAppDiagnostics::findCrashReports(double threshold)
{
    static const QStringList extensions = {QStringLiteral("ips"), QStringLiteral("crash"), QStringLiteral("spindump"),
                                           QStringLiteral("spin"), QStringLiteral("diag"), QStringLiteral("error")};
    const QString executable = Tarnkit::application().executableFile.name();

    QList<std::pair<double, kx::FileItem>> found;
    for (const ReportFolders& place : reportFolders()) {
        QString top;
        // If this is -1, the folders beneath it are each logged as invalid and skipped, and the
        // search goes on with the other place.
        const int topFd = openLogsTop(place.system, top);
        for (const QString& relative : place.folders) {
            const QString path = top + QLatin1Char('/') + relative;
            // Reached beneath the Logs folder without following a link or an
            // alias: a report is read only where it lies.
            const int fd = topFd < 0 ? -1 : openBeneath(topFd, relative);
            if (fd < 0) {
                Tarnkit::log(QStringLiteral("TarnkitAppDiagnostics.findCrashReports path invalid: \"") + path
                             + QStringLiteral("\"."));
                continue;
            }
            const kx::FileItem folder(path);
            for (const kx::FileItem& entry : folder.children()) {
                const QString name = entry.name();
                if (name.left(executable.size()).compare(executable, Qt::CaseInsensitive) != 0)
                    continue;
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                const QString extension = dot < 0 ? name : name.mid(dot + 1);
                if (!extensions.contains(extension, Qt::CaseInsensitive))
                    continue;
                struct statx status {};
                // Looks the name up relative to the folder's descriptor and does not follow a
                // link, so a link is seen as a link and refused by readableReport.
                if (::statx(fd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                            &status) != 0)
                    continue;
                // Only the three fields that readableReport uses are copied from the statx result;
                // a further field tested there must be filled in here too.
                struct stat basic {};
                basic.st_mode = status.stx_mode;
                basic.st_nlink = status.stx_nlink;
                basic.st_uid = status.stx_uid;
                if (!readableReport(basic, place.system))
                    continue;
                const std::optional<kx::DateTime> created = entry.creationDate();
                // A report without a creation date counts as time 0: it sorts last, and a positive
                // threshold drops it.
                found.append({created ? created->totalSeconds() : 0.0, entry});
            }
            ::close(fd);
        }
        if (topFd >= 0)
            ::close(topFd);
    }
    // The order matters to crashReportText, which reads only the first. Reports of the same time
    // stay in the order found, the user's before the system's.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<kx::FileItem> result;
    for (const auto& [time, item] : found) {
        // A report created exactly at the threshold is kept: with 1000, a time of 1000 stays and
        // 999 goes.
        if (threshold > 0 && time < threshold)
            continue;
        result.append(item);
    }
    return result;
}

namespace {

// The report's text, read from the file at its name in its folder without
// following a link there, and only while it is still a report the program
// may read (readableReport); the reason otherwise.
kx::Expected<QString> readCrashReport(const kx::FileItem& report)
{
    // Reading stops once this much has been gathered; the text of a longer report is cut there
    // without an error.
    constexpr qint64 kMostBytes = 16 * 1024 * 1024;
    const QString path = report.nativePath();
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("read"), path); fault != 0)
        return kx::unexpected(u'"' + path + QStringLiteral("\": ") + kx::systemErrorText(fault));
    // Everything outside the user's Logs folder counts as the system's, where root may own the
    // report. The slash at the end keeps a folder whose name merely begins the same way from
    // matching.
    const bool system = !path.startsWith(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Logs) + QLatin1Char('/'));
    const int folder = kx::openReadOnly(AT_FDCWD, QFile::encodeName(report.parent().nativePath()).constData(), O_DIRECTORY);
    const int fd = folder < 0 ? -1 : kx::openReadOnly(folder, QFile::encodeName(report.name()).constData(), O_NOFOLLOW);
    // Saved at once, because the close that follows may overwrite errno before the message is
    // built.
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (fd < 0)
        return kx::unexpected(u'"' + path + QStringLiteral("\": ") + kx::systemErrorText(error));
    struct stat status {};
    QByteArray bytes;
    // The check is repeated on the open descriptor, since the file at that name may have been
    // replaced after findCrashReports looked at it. What is checked here is the very file read
    // below.
    bool ok = ::fstat(fd, &status) == 0 && readableReport(status, system);
    while (ok && bytes.size() < kMostBytes) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a success; a negative count clears `ok`, and the bytes
        // read so far are discarded.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (!ok)
        return kx::unexpected(u'"' + path + QStringLiteral("\" is no report of yours to read"));
    return QString::fromUtf8(bytes);
}

} // namespace

namespace {

// What one argument of a child program may hold on Linux: the mail address
// goes to the desktop's opener as one.
constexpr qsizetype kLongestMailAddress = 128 * 1024 - 512;

// The crash text cut so that the mail's address stays below what the opener
// takes, ending with where the whole report is.
QString crashTextThatFits(const QString& crashText, const kx::FileItem& report,
                          const std::function<QString(const QString&)>& mailFor)
{
    // The finished address is measured and not the text, because URL encoding can turn one
    // character into several.
    const QString subjectWhole = mailFor(crashText);
    if (subjectWhole.size() < kLongestMailAddress)
        return crashText;
    const QString tail = QStringLiteral("\n[Cut here; the whole report is ") + report.nativePath() + QStringLiteral(".]");
    // Binary search for the longest beginning that fits together with the tail: `low` is the
    // longest known to fit and lengths above `high` are known not to. With 10 characters of which
    // 6 fit, the lengths tried are 5, 8, 6 and 7, ending at 6.
    qsizetype low = 0;
    qsizetype high = crashText.size();
    while (low < high) {
        // Rounding up is needed for the loop to end: with 4 and 5 it tries 5, whereas rounding
        // down would try 4 again and again.
        const qsizetype middle = (low + high + 1) / 2;
        if (mailFor(crashText.left(middle) + tail).size() < kLongestMailAddress)
            low = middle;
        else
            high = middle - 1;
    }
    return crashText.left(low) + tail;
}

} // namespace

// Builds the body of the mail from a record left by an earlier run. `newest` may be null and is
// written only when a report was found.
QString TarnkitAppDiagnostics::crashReportText(const Dictionary& record, kx::FileItem* newest)
{
    QString reference = textOf(record, kFunctionName);
    const QString checkPoint = textOf(record, kCheckPoint);
    if (!checkPoint.isEmpty())
        reference += QLatin1Char('.') + checkPoint;
    const bool restarted = boolOf(record, kRestartedKey);
    const double since = doubleOf(record, kLastUpdate);

    const QList<kx::FileItem> reports = findCrashReports(since);
    QString crashText;
    if (!reports.isEmpty()) {
        if (newest)
            *newest = reports.first();
        // A report that cannot be read does not stop the mail; the reason takes the place of its
        // text.
        const kx::Expected<QString> read = readCrashReport(reports.first());
        crashText = read ? *read : QStringLiteral("Unable to read crash report: ") + read.error();
    }
    // Nothing mailed carries a password the program holds.
    crashText = ReportPasswords::mask(crashText);

    QStringList lines;
    lines << QStringLiteral("ReferencePoint: ") + (reference.isEmpty() ? QStringLiteral("None set") : reference);
    lines << QStringLiteral("MacRestarted: ") + (restarted ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (record.containsKey(kMacAsleep)) {
        // The state was stored as an integer and is read back as a double, so it is rounded before
        // being compared with the enumeration.
        const qint64 sleep = qRound64(doubleOf(record, kMacAsleep));
        if (sleep == preparingToSleep)
            lines << QStringLiteral("Mac Sleep: Preparing");
        else if (sleep == asleep)
            lines << QStringLiteral("Mac Sleep: Should have been");
    }
    lines << QString();
    lines << QStringLiteral("CrashInformation: ") + (crashText.isEmpty() ? QStringLiteral("None found") : crashText);
    const QString body = lines.join(QLatin1Char('\n'));
    // The identifier and the reference lines stand before the crash text, so they are kept when
    // crashTextThatFits shortens the end.
    return QStringLiteral("\n\nerrorID: ") + md5Hex(crashText) + QLatin1Char('\n') + body.trimmed();
}

void TarnkitAppDiagnostics::reportCrashes(const Dictionary& record)
{
    kx::FileItem newest;
    const QString text = crashReportText(record, &newest);
    const QString subject = Tarnkit::infoLocalizedAppName() + QStringLiteral(" Crash Report");
    const QString& address = shell::settings::kSupportAddress;
    // The subject, address and flags must match those passed to createEmailToVendor below;
    // otherwise the length measured is not that of the mail opened.
    const QString fitted = crashTextThatFits(text, newest, [&](const QString& candidate) {
        return Tarnkit::emailURL(subject, candidate, address, true, true);
    });
    Tarnkit::createEmailToVendor(subject, fitted, address, true, true);
}
