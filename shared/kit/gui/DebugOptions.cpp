/*
 * Asks whether to reset the preferences or record the log, and carries out the answer.
 * debugOptionsPresent uses the prompt set by setDebugOptionsPrompt, or askDebugOptions when none
 * is set, and acts on the returned choice. Logging goes in a strict order: hold the Desktop,
 * create the file, start the log tool with its output going there, then turn on detailed logging.
 * Unless an exception is thrown, the run ends by synchronising the user defaults, even after
 * Cancel.
 */
#include "shared/kit/gui/DebugOptions.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NativeRunningApplication.h"

#include "platform/core/DateTime.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StandardFolders.h"

#include "platform/ui/interaction/Interaction.h"

#include <QFileInfo>

#include <mutex>

namespace Tarnkit {

namespace {

// Guards the prompt in promptSlot, which is set and copied under it.
std::mutex gMutex;
DebugOptionsPrompt& promptSlot()
{
    static DebugOptionsPrompt prompt;
    return prompt;
}

// Lives for the run, so the recording goes on after the dialog has closed.
kx::Shell* recordingProcess()
{
    static kx::Shell* const process = new kx::Shell();
    return process;
}


} // namespace

DebugOptionsChoice askDebugOptions(const QString& title, const QString& message, const QString& explanation)
{
    MessageDialog dialog;
    dialog.title = title;
    dialog.message = message;
    dialog.explanation = explanation;
    dialog.actionButton = {QStringLiteral("Enable logging"), true};
    dialog.alternateButton = {QStringLiteral("Reset Preferences"), true};
    dialog.cancelButton = {QStringLiteral("Cancel"), true};
    switch (kx::ui::Interaction::current()->showMessageDialog(dialog, nullptr)) {
    case MessageDialog::Button::Action:
        return DebugOptionsChoice::EnableLogging;
    case MessageDialog::Button::Alternate:
        return DebugOptionsChoice::ResetPreferences;
    case MessageDialog::Button::Cancel:
    case MessageDialog::Button::None:
        break;
    }
    return DebugOptionsChoice::Cancel;
}

void setDebugOptionsPrompt(DebugOptionsPrompt prompt)
{
    std::lock_guard lock(gMutex);
    promptSlot() = std::move(prompt);
}

// The name holds the day but no time, so two recordings on one day ask for the same name.
QString debugLogFileName(const QString& applicationName)
{
    return applicationName + u'_' + kx::DateTime::now().sqlDate() + QStringLiteral(".log");
}

void debugOptionsPresent()
{
    const QString name = infoLocalizedAppName();
    DebugOptionsPrompt prompt;
    {
        // The prompt is copied and the lock released before the call, so the mutex is not held
        // while a dialog waits, and a prompt may itself call setDebugOptionsPrompt without
        // deadlock.
        std::lock_guard lock(gMutex);
        prompt = promptSlot();
    }
    const QString message = name + QStringLiteral(" debug options");
    const QString explanation = QStringLiteral("These options can help to figure out the causes of some difficult to diagnose issues.");
    const DebugOptionsChoice choice = prompt ? prompt(name, message, explanation) : askDebugOptions(name, message, explanation);

    switch (choice) {
    case DebugOptionsChoice::ResetPreferences: {
        const QString identifier = Foundation::Bundle::mainBundle()->bundleIdentifier();
        // Without a bundle identifier there is no domain to name, and nothing is removed.
        if (!identifier.isEmpty())
            kx::ns::UserDefaults::removePersistentDomainForName(identifier);
        break;
    }
    case DebugOptionsChoice::EnableLogging: {
        const QString fileName = debugLogFileName(name);
        const std::int64_t pid = AppKit::RunningApplication::currentApplication()->processIdentifier();
        // A missing Desktop raises an exception before any file is made, which also skips the
        // synchronising at the end.
        const QString desktop = kx::system::folders::desktop();
        // A link in the Desktop's place is no missing Desktop: holding it
        // refuses it below, naming it.
        if (desktop.isEmpty() || (!QFileInfo(desktop).isDir() && !QFileInfo(desktop).isSymLink()))
            throw kx::NilObjectException(QStringLiteral("The Desktop folder is nil."));
        // The recording is a new file of its own beneath the held Desktop
        // (reached beneath the home without following a link): a link or
        // another user's file at its name is passed over, never truncated or
        // written through.
        const auto held = kx::system::openDesktop();
        // A failure to hold the Desktop is passed on as the same result type, so the check below
        // covers both failures. Mode 0644 lets the owner write and others only read.
        auto made = held ? kx::system::writeOwnFile(held->descriptor(), fileName, {}, 0644, true)
                         : kx::Expected<kx::system::OwnWriteFile>(kx::unexpected(held.error()));
        // Without a file nothing is started and useDetailedLogging keeps its value, but the
        // defaults are still synchronised.
        if (!made) {
            kx::SystemLog::write(QStringLiteral("The debug log could not be made: ")
                                 + (held ? held->path() + u'/' + made.error() : made.error()));
            break;
        }
        const QStringList& passedOver = made->passedOver;
        // The name logged is made->name rather than fileName, as the two can differ when a name
        // was passed over.
        kx::SystemLog::write(QStringLiteral("Debug logging records into ") + held->path() + u'/' + made->name
                             + (passedOver.isEmpty() ? QString()
                                                     : QStringLiteral(" (passed over ") + passedOver.join(QStringLiteral("; ")) + u')'));
        kx::Shell* process = recordingProcess();
        // The log stream command runs until it is stopped, so waiting for it would block the
        // program here.
        process->setMode(kx::Shell::Mode::Asynchronous);
        // The same Shell serves each call, so an earlier recording is closed before its output is
        // replaced.
        process->close();
        process->setStandardOutputDescriptor(made->descriptor.get());
        process->execute({{QStringLiteral("/usr/bin/log"),
                           {QStringLiteral("stream"), QStringLiteral("--process"), QString::number(pid),
                            QStringLiteral("--style"), QStringLiteral("compact")}}});
        useDetailedLogging = true;
        break;
    }
    case DebugOptionsChoice::Cancel:
        break;
    }
    // Before the kit has started there is no standard object yet; like a
    // message to nil, that synchronises nothing.
    if (kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard())
        defaults->synchronize();
}

} // namespace Tarnkit
