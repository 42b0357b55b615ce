/*
 * Runs a queue of developer-tool commands through one shell and turns each answer into findings.
 * nextCommand starts the next entry, handleResult reads the shell's answer, and keep records it;
 * check drives this as a loop in synchronous mode, while shellCompleted drives it from the shell's
 * signal in asynchronous mode. currentCommand says which question the answer belongs to, so a
 * result has to be read before the next command starts. A found tool can need a second run, otool
 * for its source version, and a non-empty m_awaitedTool marks that detour.
 */
#include "app/document/preflight/XcodeToolsProbe.h"

#include "shared/bundle/XcodeToolVersion.h"
#include "shared/signing/URLResourceValues.h"

#include "platform/core/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Url.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

namespace Xcodecheck {

ToolsProbe::ToolsProbe(kx::FileItem helperLink) : m_helperLink(std::move(helperLink))
{
    // The framework's shell: standard error joins the output.
    m_shell.setOutput(kx::Shell::Output::Merged);
    QObject::connect(&m_shell, &kx::Shell::completed, this, &ToolsProbe::shellCompleted);
}

ToolsProbe::~ToolsProbe() = default;

void ToolsProbe::setShellMode(int mode)
{
    Probe::setShellMode(mode);
    // Any mode other than kShellAsynchronous is run synchronously.
    m_shell.setMode(mode == kShellAsynchronous ? kx::Shell::Mode::Asynchronous : kx::Shell::Mode::Synchronous);
}

QList<cmdIDs> ToolsProbe::standardQueue()
{
    using C = cmdIDs;
    return {C::xcodeSelectPath, C::xcodebuildVersion, C::findCodesign, C::findCodesignAllocate,
            C::findProductbuild, C::findSpctl,         C::findStapler,  C::findAltool,
            C::findNotarytool,   C::findITMSTransporter, C::helperLink, C::userFolder};
}

void ToolsProbe::check()
{
    starttime = kx::Clock::current().ticks();
    Q_EMIT started();
    m_messages.clear();
    hasError = false;
    commands = standardQueue();
    (void)nextCommand();
    if (shellMode() == kShellAsynchronous)
        return;
    // The body reads a result before asking for the next command, which holds because the standard
    // queue opens with a shell command. The checks without a command run inside nextCommand, so
    // the loop can end with their findings already kept.
    do {
        handleResult();
    } while (nextCommand());
    Q_EMIT completed();
}

void ToolsProbe::shellCompleted()
{
    // In synchronous mode check reads each result itself; handling the signal as well would keep a
    // finding twice.
    if (shellMode() != kShellAsynchronous)
        return;
    if (!m_awaitedTool.isEmpty())
        versionCompleted();
    else
        handleResult();
    // handleResult may have started otool through keepTool. The shell is then busy, so the queue
    // waits until otool's own completion leads back here.
    if (!m_awaitedTool.isEmpty())
        return;
    if (!nextCommand())
        Q_EMIT completed();
}

void ToolsProbe::keepTool(const QString& prefix, const kx::FileItem& tool)
{
    if (shellMode() != kShellAsynchronous || tool.isNull()) {
        keep(0, prefix + toolVersion(tool));
        return;
    }
    m_awaitedTool = prefix;
    // Only standard output is to be searched for the version, so error text is kept apart while
    // otool runs.
    m_shell.setOutput(kx::Shell::Output::Separate);
    m_shell.execute(QStringLiteral("/usr/bin/otool"), {QStringLiteral("-l"), tool.nativePath()});
}

void ToolsProbe::versionCompleted()
{
    const QString prefix = m_awaitedTool;
    // Cleared before returning to shellCompleted, which would otherwise take the version as still
    // awaited and never go on with the queue.
    m_awaitedTool.clear();
    // When otool fails the tool is still reported, with its path and an empty version.
    const QString version = m_shell.exitCode() == 0 ? sourceVersionInOtoolOutput(m_shell.result()) : QString();
    // The framework's shell again for the probe's own commands.
    m_shell.setOutput(kx::Shell::Output::Merged);
    keep(0, prefix + version);
}

bool ToolsProbe::nextCommand()
{
    if (commands.isEmpty())
        return false;
    // Removed from the queue before it runs, so the recursive calls below move on to the following
    // entry.
    currentCommand = commands.takeFirst();
    // Argument lists: no shell reads a path or a tool's name.
    const auto find = [this](const char* tool) {
        m_shell.execute(QStringLiteral("xcrun"), {QStringLiteral("-find"), QString::fromLatin1(tool)});
        return true;
    };
    switch (currentCommand) {
    case cmdIDs::xcodeSelectPath:
        m_shell.execute(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")});
        return true;
    case cmdIDs::xcodebuildVersion:
        m_shell.execute(QStringLiteral("/usr/bin/xcodebuild"), {QStringLiteral("-version")});
        return true;
    case cmdIDs::findCodesign: return find("codesign");
    case cmdIDs::findCodesignAllocate: return find("codesign_allocate");
    case cmdIDs::findProductbuild: return find("productbuild");
    case cmdIDs::findSpctl: return find("spctl");
    case cmdIDs::findStapler: return find("stapler");
    case cmdIDs::findAltool: return find("altool");
    case cmdIDs::findITMSTransporter: return find("iTMSTransporter");
    case cmdIDs::findLipo: return find("lipo");
    case cmdIDs::findNotarytool: return find("notarytool");
    case cmdIDs::helperLink:
        // True means that a command is running: otool for the link, or a later entry of the queue.
        // In synchronous mode nothing is ever awaited, so the queue goes straight on.
        checkHelperLink();
        // Its version may be on its way; the queue goes on once it is kept.
        return !m_awaitedTool.isEmpty() || nextCommand();
    case cmdIDs::userFolder:
        checkUserFolder();
        return nextCommand();
    }
    return false;
}

void ToolsProbe::keep(qint64 level, const QString& text)
{
    Q_EMIT response(currentCommand, level, text);
    m_messages.append(kx::Pair{level, text});
}

void ToolsProbe::checkHelperLink()
{
    if (m_helperLink.isNull())
        keep(-2, kHelperMissing);
    else
        keepTool(m_helperLink.nativePath() + QLatin1Char('\t'), m_helperLink);
}

void ToolsProbe::checkUserFolder()
{
    const QString home = kx::system::folders::home();
    const QString name = QDir(home).dirName();
    // A space in the name does not end the check; the volume is asked about as well, so one home
    // folder can give two findings.
    if (name.contains(QLatin1Char(' ')))
        keep(-1, QStringLiteral("User folder name includes a space \"") + name
                     + QStringLiteral("\" which can confuse the Notarization process."));

    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(home, true);
    if (!signingTools::URLResourceValues::current()->getResourceValue(*url, QStringLiteral("NSURLVolumeIsRootFileSystemKey"),
                                                                        value, error)) {
        keep(error ? error->code() : 0, QStringLiteral("Error: Getting volume information \"")
                                            + (error ? error->localizedDescription() : QString())
                                            + QStringLiteral("\"."));
        return;
    }
    // A home folder on the root file system adds no finding. A value that is no number, or no
    // value at all, falls through to the last message, which names its class or "nil".
    if (const auto* number = dynamic_cast<const kx::ns::Number*>(value.get())) {
        if (!number->boolValue())
            keep(-1, QStringLiteral("User folder is not on the boot drive, which might confuse the Notarization process."));
        return;
    }
    keep(-2, QStringLiteral("Error checking userfolder: Not a boolean, \"")
                 + (value ? value->className() : QStringLiteral("nil")) + QStringLiteral("\"."));
}

} // namespace Xcodecheck
