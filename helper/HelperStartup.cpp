#include "helper/HelperStartup.h"

#include "helper/App.h"
#include "helper/HelperFileTypes.h"
#include "helper/HelperKeychain.h"
#include "helper/HelperKit.h"
#include "helper/HelperOutput.h"
#include "helper/HelperTextReplacement.h"
#include "helper/run/MessageLog.h"
#include "helper/localizedLogging.h"
#include "helper/ProfileInstallation.h"
#include "helper/checks/ScanChecks.h"

#include "shared/document/kxErrorObject.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/protocol/HelperLineFormat.h"

#include "platform/core/InProcessTools.h"
#include "platform/core/Pair.h"
#include "platform/system/PlatformHooks.h"
#include "platform/tools/chmod/ChmodTool.h"
#include "platform/tools/codesign/CodesignTool.h"
#include "platform/tools/file/FileTool.h"
#include "platform/tools/lipo/LipoTool.h"
#include "platform/tools/spctl/SpctlTool.h"
#include "platform/tools/xattr/XattrTool.h"

namespace kxhelper {

void installHelperVariants()
{
    Tarnkit::setConsoleProgram(true);
    // The pair has no effect in the console program; it is passed as the GUI does.
    Tarnkit::initWithArguments(
        QList<kx::Pair>{kx::Pair{kx::Variant(QStringLiteral("NSApplicationCrashOnExceptions")), kx::Variant(true)}});
    kx::system::installPlatformHooks();
    FileTypes1::start();

    setPrintMessageHandler([](const QString& key, const QString& text) { App::instance().printMessage(key, text); });
    // Error records go into the session log, and to standard output as well
    // in a debug run; message records go straight to standard output. Without
    // -v the log keeps its lines to itself, so a build script would learn
    // only the exit status: each record's message goes to standard error, one
    // line each. Under -v (the GUI's way) the log prints the record and
    // standard error stays free of a second copy.
    kxMessageObject::setLineWriter([](const QString& line) {
        App& app = App::instance();
        if (helperline::hasTag(line, kxErrorObject::kLineTag)) {
            app.appendToLog(line);
            if (Tarnkit::sameText(app.action, QStringLiteral("debug")))
                writeLine(line);
            if (!app.log->passthrough) {
                QString unreadable;
                if (const auto record = kxErrorObject::fromString(line, unreadable))
                    writeErrorLine(escapeLineValue(record->message));
            }
        } else {
            writeLine(line);
        }
    });
    installDictionaryWriter();
    installKeychainVariants();
    installTextReplacementHook([](const QString& line) {
        App::instance().appendToLog(line);
        writeLine(line);
    });
    checks::installScanChecks();
}

void installInProcessTools()
{
    kx::tools::registerInProcessTool(QStringLiteral("/bin/chmod"), kx::tools::chmodTool);
    kx::tools::registerInProcessTool(QStringLiteral("/usr/bin/xattr"), kx::tools::xattrTool);
    kx::tools::registerInProcessTool(QStringLiteral("/usr/bin/file"), kx::tools::fileTool);
    kx::tools::registerInProcessTool(QStringLiteral("/usr/bin/lipo"), kx::tools::lipoTool);
    kx::tools::registerInProcessTool(QStringLiteral("/usr/bin/codesign"), kx::tools::codesignTool);
    kx::tools::registerInProcessTool(QStringLiteral("/usr/sbin/spctl"), kx::tools::spctlTool);
}

void startHelper()
{
    installHelperVariants();
    installProfileFailureReporting();
    installInProcessTools();
}

} // namespace kxhelper
