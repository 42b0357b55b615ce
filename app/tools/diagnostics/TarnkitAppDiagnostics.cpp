#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "app/tools/diagnostics/ReportPasswords.h"

#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"
#include "shared/kit/SupportReports.h"

#include "app/core/services/ShellSettings.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/TextInputStream.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/PowerManagement.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QCryptographicHash>

#include <algorithm>

using kx::ns::Dictionary;
using kx::ns::Ref;

namespace powerManagement {

Ref<Dictionary> IORegCopyPowerManagement()
{
    const QString boot = kx::system::powerManagement::bootSessionUUID();
    if (boot.isEmpty())
        return nullptr;
    return Dictionary::make({{QStringLiteral("BootSessionUUID"), kx::ns::String::make(boot)}});
}

} // namespace powerManagement

namespace {

const QString kFunctionName = QStringLiteral("functionName");
const QString kCheckPoint = QStringLiteral("checkPoint");
const QString kLastUpdate = QStringLiteral("lastUpdateTotalSeconds");
const QString kBootSession = QStringLiteral("BootSessionUUID");
const QString kMacAsleep = QStringLiteral("macAsleep");

kx::ns::UserDefaults& defaults()
{
    return kx::ns::UserDefaults::standard();
}

QString textOf(const Dictionary& d, const QString& key)
{
    kx::ns::Object* value = d.borrowObjectForKey(key);
    if (auto* text = kx::ns::objectCast<kx::ns::String>(value))
        return text->value();
    if (auto* number = kx::ns::objectCast<kx::ns::Number>(value))
        return number->stringValue();
    return {};
}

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
    const Ref<Dictionary> stored = defaults().dictionaryForKey(kRecordKey);
    if (!stored)
        return;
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
        kx::ns::Object* previousBoot = previous->borrowObjectForKey(kBootSession);
        const bool sameBoot = bootSession && bootSession->isEqual(previousBoot);
        LastTotalSecondsBeforeCrash = doubleOf(*previous, kLastUpdate);
        handleCrashDetected(reference, QString(), !sameBoot);
        if (reference.isEmpty())
            reference = QStringLiteral("not available");

        Ref<Dictionary> info = kx::ns::refCast<Dictionary>(previous->mutableCopy());
        info->setObject(kx::ns::Number::withBool(true), kFromDetectorKey);
        info->setObject(kx::ns::Number::withBool(!sameBoot), kRestartedKey);

        const QString appName = Tarnkit::infoLocalizedAppName();
        userNotifications::userNotification notification;
        notification.setTitle(QStringLiteral("Possible ") + appName + QStringLiteral(" crash"));
        notification.setInformativeText(appName + QStringLiteral(" unexpectedly quit. Please report this to Tarnwell. ")
                                        + QStringLiteral("Ref: ") + reference);
        notification.setUserInfoNSDictionary(info.get());
        notification.setActionButtonTitle(QStringLiteral("Report"));
        notification.deliverNotification();
        if (!userNotifications::notificationsReachTheScreen)
            offerReportInAlert(notification.title(), notification.informativeText(), info);
        // Its Report button mails the crash report of that run.
        userNotifications::setActivationHandler([weak = weak_from_this()](kx::ns::Object* activated) {
            const std::shared_ptr<TarnkitAppDiagnostics> self = weak.lock();
            userNotifications::userNotification chosen(activated);
            kx::ns::Dictionary* record = chosen.userInfoNSDictionary();
            if (!self || !record || !boolOf(*record, kFromDetectorKey)
                || chosen.activationType() != userNotifications::NSUserNotificationActivationTypeActionButtonClicked)
                return;
            self->reportCrashes(*record);
        });
    }

    Ref<Dictionary> record = Dictionary::makeMutable();
    if (bootSession)
        record->setObject(bootSession, kBootSession);
    record->setObject(kx::ns::Number::withDouble(kx::DateTime::now().totalSeconds()), kLastUpdate);
    defaults().setObject(record, kRecordKey);
}

void TarnkitAppDiagnostics::offerReportInAlert(const QString& title, const QString& text, Ref<Dictionary> record)
{
    const auto interaction = kx::ui::Interaction::current();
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
        const std::shared_ptr<TarnkitAppDiagnostics> self = weak.lock();
        if (self && record && answer.response == kx::ui::ModalResponse::FirstButton)
            self->reportCrashes(*record);
    });
}

TarnkitAppDiagnostics::~TarnkitAppDiagnostics()
{
    defaults().removeObjectForKey(kRecordKey);
}

std::shared_ptr<TarnkitMethodTracker> TarnkitAppDiagnostics::startWithMethodName(const QString& methodName,
                                                                                 const QString& checkPoint)
{
    changeRecord([&](Dictionary& record) {
        record.setObject(kx::ns::String::make(methodName), kFunctionName);
        if (checkPoint.isEmpty())
            record.removeObjectForKey(kCheckPoint);
        else
            record.setObject(kx::ns::String::make(checkPoint), kCheckPoint);
    });
    auto tracker = std::make_shared<TarnkitMethodTracker>(methodName, checkPoint);
    tracker->controller = shared_from_this();
    stack.append(tracker);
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
    const double milliseconds = (double(kx::Clock::current().microseconds()) - startTime) / 1000.0;
    return Tarnkit::formatGroupedCount(qRound64(milliseconds), QLocale().groupSeparator());
}

void TarnkitMethodTracker::setCheckpoint(const QString& checkPoint)
{
    controller->changeRecord([&](Dictionary& record) {
        record.setObject(kx::ns::String::make(checkPoint), kCheckPoint);
    });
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
            record.removeObjectForKey(kFunctionName);
            record.removeObjectForKey(kCheckPoint);
        }
    });
}

// ---- crash reports of earlier runs

QList<kx::FileItem> TarnkitAppDiagnostics::findCrashReports(double threshold)
{
    static const QStringList extensions = {QStringLiteral("ips"), QStringLiteral("crash"), QStringLiteral("spindump"),
                                           QStringLiteral("spin"), QStringLiteral("diag"), QStringLiteral("error")};
    const QString executable = Tarnkit::application().executableFile.name();
    const QString home = kx::system::folders::home();
    const QStringList folders = {
        home + QStringLiteral("/Library/Logs/CrashReporter"),
        home + QStringLiteral("/Library/Logs/DiagnosticReports"),
        home + QStringLiteral("/Library/Logs/DiagnosticReports/Retired"),
        kx::system::folders::systemPath(QStringLiteral("/Library/Logs/CrashReporter")),
        kx::system::folders::systemPath(QStringLiteral("/Library/Logs/DiagnosticReports")),
        kx::system::folders::systemPath(QStringLiteral("/Library/Logs/DiagnosticReports/Retired")),
    };

    QList<std::pair<double, kx::FileItem>> found;
    for (const QString& path : folders) {
        const kx::FileItem folder = kx::FileItem::resolvingAlias(path);
        if (folder.isNull() || !folder.exists() || !folder.isFolder()) {
            Tarnkit::log(QStringLiteral("TarnkitAppDiagnostics.findCrashReports path invalid: \"") + path
                         + QStringLiteral("\"."));
            continue;
        }
        // The folder read once: asking for each entry by index lists it again.
        for (const kx::FileItem& entry : folder.children()) {
            const kx::FileItem item = entry.isAlias() ? kx::FileItem::resolvingAlias(entry.nativePath()) : entry;
            if (item.isNull())
                continue;
            const QString name = entry.name();
            if (name.left(executable.size()).compare(executable, Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString extension = dot < 0 ? name : name.mid(dot + 1);
            if (!extensions.contains(extension, Qt::CaseInsensitive))
                continue;
            const std::optional<kx::DateTime> created = item.creationDate();
            found.append({created ? created->totalSeconds() : 0.0, item});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<kx::FileItem> result;
    for (const auto& [time, item] : found) {
        if (threshold > 0 && time < threshold)
            continue;
        result.append(item);
    }
    return result;
}

namespace {

// What one argument of a child program may hold on Linux: the mail address
// goes to the desktop's opener as one.
constexpr qsizetype kLongestMailAddress = 128 * 1024 - 512;

// The crash text cut so that the mail's address stays below what the opener
// takes, ending with where the whole report is.
QString crashTextThatFits(const QString& crashText, const kx::FileItem& report,
                          const std::function<QString(const QString&)>& mailFor)
{
    const QString subjectWhole = mailFor(crashText);
    if (subjectWhole.size() < kLongestMailAddress)
        return crashText;
    const QString tail = QStringLiteral("\n[Cut here; the whole report is ") + report.nativePath() + QStringLiteral(".]");
    qsizetype low = 0;
    qsizetype high = crashText.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (mailFor(crashText.left(middle) + tail).size() < kLongestMailAddress)
            low = middle;
        else
            high = middle - 1;
    }
    return crashText.left(low) + tail;
}

} // namespace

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
        try {
            kx::TextInputStream stream = kx::TextInputStream::open(reports.first());
            crashText = stream.readAll();
        } catch (const kx::IOException& error) {
            crashText = QStringLiteral("Unable to read crash report: ")
                        + Tarnkit::IOExceptionMessageMake(error, reports.first());
        }
    }
    // Nothing mailed carries a password the program holds.
    crashText = ReportPasswords::mask(crashText);

    QStringList lines;
    lines << QStringLiteral("ReferencePoint: ") + (reference.isEmpty() ? QStringLiteral("None set") : reference);
    lines << QStringLiteral("MacRestarted: ") + (restarted ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (record.containsKey(kMacAsleep)) {
        const qint64 sleep = qRound64(doubleOf(record, kMacAsleep));
        if (sleep == preparingToSleep)
            lines << QStringLiteral("Mac Sleep: Preparing");
        else if (sleep == asleep)
            lines << QStringLiteral("Mac Sleep: Should have been");
    }
    lines << QString();
    lines << QStringLiteral("CrashInformation: ") + (crashText.isEmpty() ? QStringLiteral("None found") : crashText);
    const QString body = lines.join(QLatin1Char('\n'));
    return QStringLiteral("\n\nerrorID: ") + md5Hex(crashText) + QLatin1Char('\n') + body.trimmed();
}

void TarnkitAppDiagnostics::reportCrashes(const Dictionary& record)
{
    kx::FileItem newest;
    const QString text = crashReportText(record, &newest);
    const QString subject = Tarnkit::infoLocalizedAppName() + QStringLiteral(" Crash Report");
    const QString& address = shell::settings::kSupportAddress;
    const QString fitted = crashTextThatFits(text, newest, [&](const QString& candidate) {
        return Tarnkit::emailURL(subject, candidate, address, true, true);
    });
    Tarnkit::createEmailToVendor(subject, fitted, address, true, true);
}
