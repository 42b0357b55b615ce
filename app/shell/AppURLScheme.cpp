// Acting on kx4:// URLs.
#include "app/shell/AppURLScheme.h"

#include "shared/kit/HandBackTokens.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/VisibleText.h"

#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QFileInfo>
#include <QRegularExpression>

AppURLScheme::AppURLScheme(std::shared_ptr<AppURLSchemeServices> services, const kx::Clock* clock)
    : m_services(std::move(services)), m_clock(clock)
{
}

bool AppURLScheme::isHelpBookPage(const QString& page)
{
    if (page.isEmpty() || page.startsWith(QLatin1Char('/')) || page.startsWith(QLatin1Char('\\')))
        return false;
    const QString path = page.section(QLatin1Char('#'), 0, 0);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(path).hasMatch())
        return false;
    for (const QString& component : path.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (component == QStringLiteral(".."))
            return false;
    return !path.contains(QChar(0));
}

AppURLScheme::HandBack AppURLScheme::handBackAllowed(const QByteArray& url, URLValueTable& values)
{
    const kx::Clock& clock = m_clock ? *m_clock : kx::Clock::current();
    // The helper's log travels in its sealed token file, never in the URL: a
    // "log" any program put there is not shown as the run's.
    QString log;
    const bool redeemed = HandBackTokens::redeem(url, clock, &log);
    values.set(QStringLiteral("log"), log);
    if (redeemed)
        return HandBack::fromHelperRun;
    // Any local program can open a kx4:// URL; without the helper's token the
    // user decides whether this run is theirs, told what Continue would do
    // with the user's settings, identities and account. The prompt names the
    // whole path (a file name alone looks like the user's own app wherever it
    // lies) and the document the run would go to, and Return answers Cancel.
    // Names read from the bundle are the sender's too. Each value from
    // outside stands on a line of its own, as visibleValue shows it, so no
    // value can seem to be one of the prompt's own lines.
    const QString path = values.value(QStringLiteral("continue"));
    const HandBackPlan plan = m_services ? m_services->handBackPlan(values) : HandBackPlan();
    const auto quoted = [](const QString& text) { return u'"' + Tarnkit::visibleValue(text) + u'"'; };
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Continue processing the application at this path?\n") + quoted(path);
    const QString destination =
        plan.document.isEmpty()
            ? QStringLiteral("It would make a new document for this application.")
            : QStringLiteral("It would show this run in the document:\n") + quoted(plan.document)
                  + QStringLiteral("\nThe document's source application stays as it is.");
    QStringList would;
    would << (plan.application.isEmpty() ? QStringLiteral("Application: none can be read at this path.")
                                         : QStringLiteral("Application:\n") + quoted(plan.application));
    if (plan.formats.isEmpty()) {
        would << QStringLiteral("Packing: none (") + plan.nothingPacked + QStringLiteral(").");
    } else {
        would << QStringLiteral("Packing: ") + plan.formats.join(QStringLiteral(", "))
                     + (plan.startsNow ? QStringLiteral(", started at once.") : QStringLiteral(", made but not started."));
        if (plan.formats.contains(QStringLiteral("installer package")))
            would << QStringLiteral("Installer package signed by: ")
                         + (plan.installerIdentity.isEmpty() ? QStringLiteral("none (left unsigned)") : quoted(plan.installerIdentity));
        if (plan.formats.contains(QStringLiteral("disk image")))
            would << QStringLiteral("Disk image signed by: ")
                         + (plan.diskImageIdentity.isEmpty() ? QStringLiteral("none (left unsigned)") : quoted(plan.diskImageIdentity));
        would << (plan.submissionAccount.isEmpty()
                      ? QStringLiteral("Submitted to Apple: no (Auto-Submit is off or no account is set).")
                      : QStringLiteral("Submitted to Apple under the account ") + quoted(plan.submissionAccount)
                            + QStringLiteral(" (Auto-Submit is on)."));
    }
    alert.informativeText = QStringLiteral("This request did not come from a Kestrix helper run on this Mac.\n\n") + destination
                            + QStringLiteral("\n\n") + would.join(u'\n')
                            + QStringLiteral("\n\nContinue only if you started it.");
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Continue")}};
    const auto interaction = kx::ui::Interaction::current();
    const bool allowed =
        interaction && interaction->runAlert(alert, nullptr).response == kx::ui::ModalResponse::SecondButton;
    return allowed ? HandBack::allowedByUser : HandBack::refused;
}

bool AppURLScheme::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID, const QByteArray& url)
{
    Q_UNUSED(eventClass)
    if (!Tarnkit::sameText(eventID, QStringLiteral("GURL")))
        return false;

    URLValueTable values;
    const URLValueTable parsed = URLValueTable::parse(url);
    for (const URLValueTable::Item& item : parsed.items()) {
        values.set(item.key, item.value);
        if (Tarnkit::sameText(item.key, QStringLiteral("continue"))) {
            values.set(QStringLiteral("action"), QStringLiteral("continue"));
        } else if (Tarnkit::sameText(item.key, QStringLiteral("showHelp"))) {
            // Only pages of the help book: a URL from anywhere must not make
            // the viewer load another file or a remote page.
            if (isHelpBookPage(item.value) && m_services)
                m_services->showHelpPage(item.value);
        } else if (Tarnkit::sameText(item.key, QStringLiteral("getHelp"))) {
            if (m_services)
                m_services->openSupportRequest();
        }
    }

    if (Tarnkit::sameText(values.find(QStringLiteral("action")).value_or(QStringLiteral("none")), QStringLiteral("continue"))) {
        // A helper run hands back the paths it was given, none of them with
        // a line feed or a direction mark: such a path only serves to make
        // the prompt or the log say what the sender wants.
        for (const QString& key : {QStringLiteral("continue"), QStringLiteral("useDocument"), QStringLiteral("originalApp")}) {
            const QString value = values.value(key);
            if (Tarnkit::holdsControlOrDirection(value)) {
                Tarnkit::msgBoxError(kContinueFailed,
                                     QStringLiteral("The path \"") + Tarnkit::visibleControls(value)
                                         + QStringLiteral("\" holds control or text-direction characters; no Kestrix "
                                                          "helper run hands back such a path."),
                                     QStringLiteral("app.continueProcessingFromHelper"));
                return false;
            }
        }
        const HandBack allowed = handBackAllowed(url, values);
        if (allowed == HandBack::refused || !m_services)
            return false;
        QString errorText;
        if (!m_services->continueProcessingFromHelper(values, errorText, allowed == HandBack::fromHelperRun))
            Tarnkit::msgBoxError(kContinueFailed, errorText, QStringLiteral("app.continueProcessingFromHelper"));
        return false;
    }

    const QString logID = values.value(QStringLiteral("logID"));
    if (!logID.isEmpty() && m_services)
        m_services->appendToLogWindow(logID, values.value(QStringLiteral("log")));
    return false;
}
