#include "shared/kit/SupportReports.h"

#include "shared/bridge/ByteCountFormatter.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/FoundationBundles.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/bridge/ProcessInfo.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NativeRunningApplication.h"
#include "shared/kit/ProcessorArchitecture.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/UserInput.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Shell.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/system/MachineFacts.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/URLDelivery.h"
#include "platform/system/Workspace.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <cstring>

namespace Tarnkit {

namespace {

// Decimal units: 17179869184 bytes, which is 16 GiB, reads as 17.18 GB.
QString byteCountText(std::int64_t bytes)
{
    return Foundation::NSByteCountFormatter_stringFromByteCount(bytes, Foundation::kByteCountStyleDecimal);
}

QString uptimeOutput()
{
    // A fixed command; nothing of the user's reaches the shell.
    // The line end is not part of the last field.
    QString output = kx::Shell().run(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("uptime")}).output;
    while (output.endsWith(u'\n') || output.endsWith(u'\r'))
        output.chop(1);
    return output;
}

} // namespace

QString reportApplicationInfo()
{
    const kx::DateTime now = kx::DateTime::now();
    const kx::Variant launch =
        RadoValue(AppKit::RunningApplication::currentApplication()->launchDate().get());
    QStringList parts;
    parts.append(infoVersionString());
    // The launch date can be absent; the line then says so in the same position, so the later
    // parts keep their order.
    if (const auto launchDate = launch.toDate()) {
        const double seconds = double(now.msecsSinceEpoch() - launchDate->msecsSinceEpoch()) / 1000.0;
        parts.append(Foundation::NSDateComponentsFormatter_localizedStringFromSeconds(seconds, 1, false, false));
    } else {
        parts.append(QStringLiteral("unknown launchdate"));
    }
    parts.append(byteCountText(std::int64_t(Foundation::ProcessInfo::processInfo()->residentMemory())));
    // Only a result of exactly 1 adds the mark; any other value leaves it out.
    if (macOSSystem::processIsTranslated() == 1)
        parts.append(QStringLiteral("*X86*"));
    // Shortens the known certificate prefixes, so "Developer ID Application: Example (TEAM123456)"
    // becomes "Dev.ID: Example (TEAM123456)"; any other identity passes unchanged. U+F8FF is a
    // private-use character that Apple's fonts draw as the Apple logo.
    parts.append(replaceMultiple(infoSigningIdentity(),
                                 kx::Pair{QStringLiteral("Developer ID Application: "), QStringLiteral("Dev.ID: ")},
                                 kx::Pair{QStringLiteral("Apple Mac OS Application Signing"),
                                          QString(QChar(0xF8FF)) + QStringLiteral(" Mac App Store")}));
    if (isTranslocated())
        parts.append(QString::fromUtf8("\u26A0\uFE0F Translocated"));
    return parts.join(QStringLiteral(", "));
}

// Cuts the running time out of the text of the uptime command. "14:02  up 3 days,  4:12, 2 users"
// leaves "3 days,   4:12" behind "up", and the first comma ends it at "3 days". With less than a
// day, "up 4:12, 2 users" gives "4:12".
QString reportOSInformation()
{
    // value() returns empty text for a field that is not there, so empty command output does no
    // harm here. Splitting eats the commas, which is why one is put back between the two fields.
    const QStringList fields = uptimeOutput().split(u',');
    const QByteArray joined = (fields.value(0) + QStringLiteral(", ") + fields.value(1)).toUtf8();
    // Everything after "up" and the one character behind it (byte positions).
    const qsizetype up = joined.indexOf("up");
    const qsizetype p = up < 0 ? 0 : up + 1;
    // May be zero or negative when the output is very short; the next line then uses empty text.
    const qsizetype keep = joined.size() - p - 2;
    const QString afterUp = QString::fromUtf8(keep > 0 ? joined.right(keep) : QByteArray());
    const qsizetype comma = afterUp.indexOf(QStringLiteral(", "));
    const QString uptime = comma < 0 ? afterUp : afterUp.left(comma);

    // The user's language in English ("English (United States)" gives "English").
    QString language = QLocale::languageToString(QLocale().language());
    const qsizetype bracket = language.indexOf(QStringLiteral(" ("));
    if (bracket >= 0)
        language = language.left(bracket);

    QString version = Foundation::ProcessInfo::processInfo()->operatingSystemVersionString();
    // The 7 below is the length of "Version": "Version 14.5 (Build 23F79)" becomes "macOS 14.5
    // (Build 23F79)". Text without that word is left as it is.
    const qsizetype at = indexOfText(version, QStringLiteral("Version"));
    if (at >= 0)
        version.replace(at, 7, QStringLiteral("macOS"));
    return version + QStringLiteral(", ") + uptime + QStringLiteral(", ") + language;
}

// Prefers the model name from the profiler's cache and falls back to the hw.model identifier. Each
// source may be missing: an unread frequency shows as 0.0, and an unread model or processor as
// empty text.
QString reportHardwareInformation()
{
    const QString serial = kx::system::machine::serialNumber();

    // The system profiler's cache names the model by the serial number's last four characters.
    QString model;
    const QString cache = kx::system::folders::home() + QStringLiteral("/Library/Preferences/com.apple.SystemProfiler.plist");
    if (auto profile = kx::ns::PropertyListFile::readDictionary(cache)) {
        const auto names = kx::ns::refCast<kx::ns::Dictionary>((*profile)->objectForKey(QStringLiteral("CPU Names")));
        if (names) {
            const kx::ns::Ref<kx::ns::Array> keys = names->allKeys();
            for (const kx::ns::Ref<kx::ns::Object>& key : keys->objects()) {
                const QString name = key->description();
                // The loop does not stop at a match, so if several keys share these four
                // characters the last one decides.
                if (sameText(name.left(4), serial.right(4)))
                    model = RadoValue(names->objectForKey(name).get()).toString();
            }
        }
    }

    QString ignored;
    const kx::MemoryBlock frequencyBytes = macOSSystem::sysctl(QStringLiteral("hw.cpufrequency"), ignored);
    double gigahertz = 0;
    // The value is read as a 64-bit count of hertz in the machine's byte order, so fewer than
    // eight bytes cannot be used. 2600000000 gives 2.6.
    if (frequencyBytes && frequencyBytes.size() >= 8) {
        quint64 hertz = 0;
        const QByteArray raw = frequencyBytes.bytes(0, 8);
        std::memcpy(&hertz, raw.constData(), sizeof hertz);
        gigahertz = double(hertz) / 1000000000.0;
    }

    if (model.isEmpty()) {
        const kx::MemoryBlock modelBytes = macOSSystem::sysctl(QStringLiteral("hw.model"), ignored);
        if (modelBytes) {
            const QByteArray raw = modelBytes.toByteArray();
            // The value is a C string: what follows the first zero byte is dropped, and without a
            // zero byte all of it is used.
            model = QString::fromUtf8(raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0')));
        }
    }

    QString processor;
    if (const auto brand = kx::system::machine::sysctl(QStringLiteral("machdep.cpu.brand_string"))) {
        const QByteArray raw = *brand;
        const QByteArray text = raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0'));
        processor = QString::fromUtf8(text);
        // Reduces a brand such as "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz" to "i7". A brand that
        // contains none of these names is reported whole.
        for (const char* family : {"i9", "i7", "i5", "i3"}) {
            if (text.contains(family)) {
                processor = QLatin1String(family);
                break;
            }
        }
    }

    const QString memory = byteCountText(std::int64_t(Foundation::ProcessInfo::processInfo()->physicalMemory()));
    return model + u' ' + processor + QStringLiteral(" @ ") + QString::number(gigahertz, 'f', 1) + QStringLiteral(" Ghz, ")
        + memory;
}

quint64 tickCount()
{
    // The program's clock counts from the system's start, as the system's own
    // tick count does; reading it (not /proc/uptime) lets tests hold it still.
    return quint64(kx::Clock::current().ticks());
}

// Eight hexadecimal characters cover four decimal digits: 1234567 gives "31323334", and so does
// every other count that starts with 1234. Counts below 1000 give a shorter tag, as 7 gives "37".
QString emailReferenceTag(quint64 ticks)
{
    // Each decimal digit as the two hexadecimal digits of its character code.
    return QString::fromLatin1(QByteArray::number(ticks).toHex()).left(8);
}

namespace {

// Both texts are kept unencoded, because the copy box shows and copies them as they are; only
// mailtoURL encodes.
struct VendorMail {
    QString subject;
    QString body;
};

// Reads the tick count on each call, so two calls with the same arguments can give different
// subjects. With includeReports it also runs the uptime command and reads the machine's facts.
VendorMail vendorMail(const QString& subject, const QString& body, bool includeReports, bool reportsAfterBody)
{
    QString mailBody = body;
    if (includeReports) {
        const QString application = reportApplicationInfo();
        const QString system = reportOSInformation();
        const QString hardware = reportHardwareInformation();
        const QString reports = application + u'\n' + system + u'\n' + hardware + u'\n';
        // The reports already end in a line feed, so one more makes the blank line before the
        // body; a body that comes first needs two.
        mailBody = reportsAfterBody ? body + QStringLiteral("\n\n") + reports : reports + u'\n' + body;
    }
    const QString fullSubject = replaceAllText(subject, QStringLiteral("<appName>"), infoLocalizedAppName())
        + QStringLiteral(" [") + emailReferenceTag(tickCount()) + u']';
    return {fullSubject, mailBody};
}

// Encoding the subject and body keeps an "&" or a line feed in them from breaking the link. The
// address goes in as given, so it must already be fit for a URL.
QString mailtoURL(const VendorMail& mail, const QString& address)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(mail.subject)) + QStringLiteral("&body=")
        + QString::fromLatin1(QUrl::toPercentEncoding(mail.body));
}

// Without a mail application the mailto link would open nothing at all: the
// user is told so and can take the address, or the whole message, to any
// mail of their own.
void offerMailToCopy(const VendorMail& mail, const QString& address)
{
    MessageDialog dialog;
    dialog.message = QStringLiteral("No mail application is set up to send this message.");
    dialog.explanation = QStringLiteral("Please write to ") + address + QStringLiteral(" with the subject \"")
        + mail.subject + QStringLiteral("\". Copy the address, or the whole message with its reports, and paste it "
                                         "into a mail of your own.");
    dialog.icon = MessageDialog::Icon::Caution;
    dialog.actionButton = {QStringLiteral("Copy Message"), true};
    dialog.alternateButton = {QStringLiteral("Copy Address"), true};
    dialog.cancelButton = {QStringLiteral("Close"), true};
    // Closing the box leaves the clipboard alone. The copied message starts with To and Subject
    // lines, since the pasted text has to carry what the link would have held.
    switch (showMessageDialog(dialog)) {
    case MessageDialog::Button::Action:
        userInput().setClipboardText(QStringLiteral("To: ") + address + QStringLiteral("\nSubject: ") + mail.subject
                                     + QStringLiteral("\n\n") + mail.body);
        break;
    case MessageDialog::Button::Alternate:
        userInput().setClipboardText(address);
        break;
    default:
        break;
    }
}

} // namespace

// Composes a fresh mail without opening or copying anything.
QString emailURL(const QString& subject, const QString& body, const QString& address, bool includeReports,
                 bool reportsAfterBody)
{
    return mailtoURL(vendorMail(subject, body, includeReports, reportsAfterBody), address);
}

void createEmailToVendor(const QString& subject, const QString& body, const QString& address, bool includeReports,
                         bool reportsAfterBody)
{
    // Composed once and used for both the link and the copy box, so the user sees the same
    // reference tag in either.
    const VendorMail mail = vendorMail(subject, body, includeReports, reportsAfterBody);
    const QString url = mailtoURL(mail, address);
    // Tested before the mail handler is looked up, so the link can be copied even where no mail
    // application exists.
    if (userInput().optionKeyDown()) {
        userInput().setClipboardText(url);
        return;
    }
    if (kx::system::delivery::handlerForScheme(QStringLiteral("mailto")).isEmpty()) {
        offerMailToCopy(mail, address);
        return;
    }
    kx::system::workspace::open(url);
}

} // namespace Tarnkit
