#include "helper/App.h"

#include "helper/HelperDocumentReader.h"
#include "helper/HelperKit.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/SourceApplicationReader.h"
#include "helper/localizedLogging.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"

#include <QFile>

namespace {

std::unique_ptr<App>& instanceSlot()
{
    static std::unique_ptr<App> app;
    return app;
}

const QString kDebug = QStringLiteral("debug");
const QString kDeploy = QStringLiteral("deploy");
const QString kScan = QStringLiteral("scan");
const QString kPack = QStringLiteral("pack");

// Options that take the next argument as their value, as written in help texts.
const QStringList kValueOptions = {
    QStringLiteral("-s"),   QStringLiteral("-o"),       QStringLiteral("--entitlement"), QStringLiteral("-doc"),
    QStringLiteral("-channel"), QStringLiteral("-log"), QStringLiteral("-disable"),      QStringLiteral("-pack"),
    QStringLiteral("-permissions"), QStringLiteral("-signNE"),
};
const QStringList kPlistOptions = {
    QStringLiteral("-CFBundleIdentifier"),      QStringLiteral("-CFBundleVersion"),
    QStringLiteral("-CFBundleShortVersionString"), QStringLiteral("-RadoVer"),
    QStringLiteral("-CFBundleDevelopmentRegion"), QStringLiteral("-NSHumanReadableCopyright"),
    QStringLiteral("-LSMinimumSystemVersion"),
};

// The option's spelling from the list, or empty: names match whole, in any letter case.
QString optionNamed(const QStringList& options, const QString& argument)
{
    for (const QString& option : options) {
        if (Tarnkit::sameText(option, argument))
            return option;
    }
    return {};
}

bool isOneOf(const QString& value, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (Tarnkit::sameText(value, QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

App& App::instance()
{
    std::unique_ptr<App>& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<App>();
    return *slot;
}

void App::resetInstance()
{
    instanceSlot() = std::make_unique<App>();
}

void App::endInstance()
{
    instanceSlot().reset();
}

App::App()
    : log(std::make_shared<kxhelper::localizedLogging>())
{
    actionTimer = kx::Clock::current().ticks();
}

App::~App() = default;

int App::normalEndStatus() const
{
    return (!fromIDE && kxErrorObject::reportedErrors) ? kExitReportedErrors : kExitNormal;
}

// ---- Output -------------------------------------------------------------

void App::printMessage(const QString& key, const QString& message)
{
    const QString text = kxhelper::messageLine(kxhelper::escapeLineValue(key), kxhelper::escapeLineValue(message));
    log->append(text);
    if (runOptionLogToConsole)
        kx::SystemLog::write(text);
}

void App::printError(const QString& key, const QString& text)
{
    const QString line = kxhelper::taggedLine(QStringLiteral("!E:"), {key, text});
    log->append(line);
    kxhelper::writeLine(line);
}

void App::appendToLog(const QString& line)
{
    log->append(line);
}

void App::printHelp()
{
    printPlain(QStringLiteral("Kestrix Helper ") + Tarnkit::application().version);
}

void App::printPlain(const QString& text)
{
    kxhelper::writeLine(kxhelper::escapeLineValue(text));
}

void App::printTagged(const QString& tag, const QStringList& values)
{
    kxhelper::writeLine(kxhelper::taggedLine(tag, values));
}

kxhelper::HelperRun App::helperRun()
{
    kxhelper::HelperRun run;
    run.output = this;
    run.options.action = action;
    run.options.listCodeSigning = listCodeSigning;
    run.options.stripOnCopy = stripOnCopy;
    run.options.fromIDE = fromIDE;
    run.document = document;
    run.appToProcess = appToProcess;
    return run;
}

void App::writeToLog()
{
    if (logFile.isNull())
        throw kx::NilObjectException(QStringLiteral("App.writeToLog has no log file"));
    const QString text = log->allData();
    if (appendTextToFile(logFile, text + QLatin1Char('\n')))
        mlogTextInLogFile = text;
    else
        kx::SystemLog::write(QStringLiteral("App.writeToLog unable to write the log as an error occured ")
                             + mlastWriteError);
}

bool App::appendTextToFile(const kx::FileItem& file, const QString& text)
{
    QFile out(file.nativePath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        mlastWriteError = out.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        mlastWriteError = out.errorString();
        return false;
    }
    out.close();
    return true;
}

// ---- The entry ------------------------------------------------------------

int App::Event_Run(const QStringList& arguments)
{
    // The log and the start time were taken when the object was made; the
    // shared code's hooks were installed by the program's start-up.
    QStringList paths;
    readArguments(arguments, paths);
    return afterArguments(arguments, paths);
}

void App::readArguments(const QStringList& arguments, QStringList& paths)
{
    QString pending;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!pending.isEmpty()) {
            optionValue(pending, argument);
            pending.clear();
            continue;
        }
        if (const QString option = optionNamed(kValueOptions, argument); !option.isEmpty()) {
            pending = option;
        } else if (const QString plistOption = optionNamed(kPlistOptions, argument); !plistOption.isEmpty()) {
            if (passedPlistValues.data() == nullptr)
                passedPlistValues = kx::Dictionary();
            pending = plistOption;
        } else if (flagOption(argument, arguments)) {
            // Took effect.
        } else if (argument.startsWith(QLatin1Char('/'))) {
            paths.append(argument);
        }
        // Anything else (unknown options, relative paths) is ignored.
    }
    // A value option standing last is dropped.
}

bool App::flagOption(const QString& argument, const QStringList& arguments)
{
    if (Tarnkit::sameText(argument, QStringLiteral("-v"))) {
        log->passthrough = true;
    } else if (Tarnkit::sameText(argument, QStringLiteral("--timestamp=none"))) {
        codesignTimeStamp = false;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-debug"))) {
        action = kDebug;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-deploy"))) {
        action = kDeploy;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-scan"))) {
        action = kScan;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-dumpdb"))) {
        dumpDatabase = true;
        printMessage(QStringLiteral("run"), QStringLiteral("Dumping database once we're done"));
    } else if (Tarnkit::sameText(argument, QStringLiteral("-NoStripOnCopy"))) {
        stripOnCopy = false;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-IDE"))) {
        fromIDE = true;
    } else if (Tarnkit::sameText(argument, QStringLiteral("-LSC"))) {
        listCodeSigning = true;
        printMessage(QStringLiteral("run"), arguments.join(QLatin1Char(' ')));
    } else if (Tarnkit::sameText(argument, QStringLiteral("-console"))) {
        runOptionLogToConsole = true;
    } else {
        return false;
    }
    return true;
}

void App::optionValue(const QString& option, const QString& value)
{
    if (option == QStringLiteral("-s")) {
        codesignIdentity = value;
    } else if (option == QStringLiteral("-o")) {
        if (Tarnkit::sameText(value, QStringLiteral("runtime")))
            codesignHardenRuntime = true;
    } else if (option == QStringLiteral("--entitlement")) {
        codesignEntitlementsFile = value;
    } else if (option == QStringLiteral("-doc")) {
        documentPath = value;
        printMessage(QStringLiteral("document"), QStringLiteral("Explicitly told to use ") + value);
    } else if (option == QStringLiteral("-log")) {
        const QString path = value.contains(QLatin1Char('~')) ? Tarnkit::expandTildeInPath(value) : value;
        logFile = kx::FileItem(path);
    } else if (option == QStringLiteral("-channel")) {
        if (isOneOf(value, {"1", "web", "website"})) {
            channelOverride = 1;
            printMessage(QStringLiteral("channelset"), QStringLiteral("For Website Deployment"));
        } else if (isOneOf(value, {"2", "ass", "appstore"})) {
            channelOverride = 2;
            printMessage(QStringLiteral("channelset"), QStringLiteral("For App Store Submission"));
        } else if (isOneOf(value, {"3", "int", "interal"})) {
            channelOverride = 8;
            printMessage(QStringLiteral("channelset"), QStringLiteral("For Internal Release"));
        } else {
            printPlain(QStringLiteral("Unknown Channel ") + value);
        }
    } else if (option == QStringLiteral("-disable")) {
        if (Tarnkit::sameText(value, QStringLiteral("overrides"))) {
            disableOverrides = true;
            printMessage(QStringLiteral("disabled"), QStringLiteral("bundle modifications"));
        } else if (Tarnkit::sameText(value, QStringLiteral("stripping"))) {
            stripOnCopy = false;
            printMessage(QStringLiteral("disabled"), QStringLiteral("architecture stripping"));
        } else if (Tarnkit::sameText(value, QStringLiteral("timestamp"))) {
            codesignTimeStamp = false;
            printMessage(QStringLiteral("disabled"), QStringLiteral("time stamping"));
        } else if (Tarnkit::sameText(value, QStringLiteral("permissions"))) {
            permissionsReset = 2;
            printMessage(QStringLiteral("permissions"), QStringLiteral("Resetting disabled"));
        } else {
            printPlain(QStringLiteral("-disable unknown option \"") + value + QStringLiteral("\"."));
        }
    } else if (option == QStringLiteral("-pack")) {
        packValue = value;
        if (Tarnkit::sameText(value, QStringLiteral("only"))) {
            action = kPack;
            printMessage(QStringLiteral("packPack"), QStringLiteral("Only"));
        } else {
            printPlain(QStringLiteral("Unknown pack option ") + value);
        }
    } else if (option == QStringLiteral("-permissions")) {
        if (Tarnkit::sameText(value, QStringLiteral("reset"))) {
            permissionsReset = 1;
            printMessage(QStringLiteral("permissions"), QStringLiteral("Force Reset"));
        } else if (Tarnkit::sameText(value, QStringLiteral("ignore"))) {
            permissionsReset = 2;
            printMessage(QStringLiteral("permissions"), QStringLiteral("Resetting disabled"));
        } else {
            printPlain(QStringLiteral("Unknown permissions option ") + value);
        }
    } else if (option == QStringLiteral("-signNE")) {
        if (Tarnkit::sameText(value, QStringLiteral("MacOS"))) {
            signNonExecutables |= 2;
            printMessage(QStringLiteral("codesign"), QStringLiteral("Non-Executable files in the MacOS folder."));
        } else {
            printPlain(QStringLiteral("Unknown -signNE option \"") + value + QStringLiteral("\"."));
        }
    } else if (kPlistOptions.contains(option)) {
        passedPlistValues.setValue(option.mid(1), value);
    }
}

int App::afterArguments(const QStringList& arguments, const QStringList& paths)
{
    Q_UNUSED(arguments);
    if (paths.isEmpty()) {
        printError(QStringLiteral("No files to process"), QString());
        printHelp();
        return kExitStartFailed;
    }
    const QString& firstPath = paths.first();
    if (Tarnkit::containsText(firstPath, QStringLiteral(".debug")) && !fromIDE)
        action = kDebug;

    QString reason;
    const std::shared_ptr<TWSourceApplication> application = kxhelper::sourceApplicationWithPath(firstPath, reason);
    if (!application) {
        printError(reason, firstPath);
        return kExitStartFailed;
    }

    printMessage(QStringLiteral("application"), Tarnkit::shortpath(application->file().nativePath()));
    printMessage(QStringLiteral("wrapping mode"), action == kDebug ? QStringLiteral("Debugging") : QStringLiteral("Deployment"));
    printMessage(QStringLiteral("bundle identifier"), application->identifier());
    printMessage(QStringLiteral("minimum macOS"), application->minimumOSVersion());
    printMessage(QStringLiteral("architecture"), application->CPUArchitectures());
    appToProcess = application;
    mapplicationFileName = application->file().name();

    kx::FileItem documentFile;
    QString lookupReason;
    if (!documentPath.isEmpty()) {
        documentFile = kx::FileItem(documentPath);
    } else {
        documentFile = documentForApplication(*application, lookupReason);
        printMessage(QStringLiteral("datafile"), QStringLiteral("Looked up data file from bundle identifier in the Aliases folder."));
    }
    if (documentFile.isNull() || !documentFile.exists()) {
        printError(QStringLiteral("Data file couldn't be found for \"") + application->identifier()
                       + QStringLiteral("\", with error \"") + lookupReason
                       + QStringLiteral("\". Please Specify an Kestrix file with \"-doc\"."),
                   QString());
        return kExitStartFailed;
    }

    if (!openDocument(documentFile))
        return kExitStartFailed;
    document->sourceApp = application;

    chooseChannel();
    printMessage(QStringLiteral("datafile"), document->file().nativePath());
    if (action != kPack)
        printMessage(QStringLiteral("distribution"), kestrixDocument::channelDisplayName(qint64(document->channel())));

    if (codesignIdentity.isEmpty() && action.isEmpty())
        action = kDeploy;

    takeDocumentLogFile();
    computeCopyArguments();
    return dispatch();
}

bool App::openDocument(const kx::FileItem& file)
{
    QString reason;
    const QString refusal = QStringLiteral("Unable to open the document \"") + file.displayName() + QStringLiteral("\".");
    try {
        document = kxhelper::documentWithFile(file, reason);
    } catch (const kx::TypeMismatchException& exception) {
        // A section of the wrong kind in the settings file is a document that
        // cannot be read, not a fault of the helper.
        printError(refusal, exception.message());
        document.reset();
        return false;
    }
    // A document that comes back with a reason holds defaults only (its
    // settings could not be read): working with it would sign and ship the
    // application with settings nobody chose.
    if (!document || !reason.isEmpty()) {
        printError(refusal, reason);
        document.reset();
        return false;
    }
    return true;
}

void App::chooseChannel()
{
    if (channelOverride == 0) {
        const std::shared_ptr<kxdCodeSigning> codesigning = document->codesigning();
        const quint64 options = codesigning ? quint64(codesigning->generalOptions()) : 0;
        if (document->channel() == 2 && (options & 32) == 32 && action == kDebug) {
            document->setChannel(8);
            printMessage(QStringLiteral("datafile"), QStringLiteral("Channel flipped to ")
                                                         + kestrixDocument::channelDisplayName(8)
                                                         + QStringLiteral(" because useAppleDeveloperForAppStoreDebug is enabled."));
        }
    } else {
        document->setChannel(channelOverride);
        printMessage(QStringLiteral("datafile"), QStringLiteral("Channel forced by external script to ")
                                                     + kestrixDocument::channelDisplayName(qint64(channelOverride)));
    }
}

void App::takeDocumentLogFile()
{
    const std::shared_ptr<Foundation::NSMutableDictionary> settings = document->scriptGeneratorSettings;
    if (!settings || settings->value(QStringLiteral("debugDontLog")).toBool())
        return;
    const QString path = settings->value(QStringLiteral("debugLogPath")).toString().trimmed();
    if (!path.isEmpty())
        logFile = kx::FileItem(path);
}

void App::computeCopyArguments()
{
    QStringList items = {QStringLiteral("--norsrc"), QStringLiteral("--noacl"), QStringLiteral("--noqtn"),
                         QStringLiteral("--noextattr")};
    if (stripOnCopy) {
        const std::shared_ptr<kxdCleaning> cleaning = document->cleaning();
        QString allowed;
        if (cleaning)
            allowed = document->channel() == 1 ? cleaning->allowedArchitecturesWeb() : cleaning->allowedArchitecturesAppStore();
        for (const char* architecture : {"i386", "x86_64", "arm64", "ppc64", "ppc7400"}) {
            if (Tarnkit::containsText(allowed, QLatin1String(architecture)))
                items.append(QStringLiteral("--arch ") + QLatin1String(architecture));
        }
        if (allowed.isEmpty())
            stripOnCopy = false;
    }
    sessionCopyArguments = items.join(QLatin1Char(' '));
}

int App::dispatch()
{
    if (action == kDebug || action == kDeploy || action == kScan) {
        const int status = wrapApplication();
        return status == kExitNormal ? normalEndStatus() : status;
    }
    if (action == kPack)
        return packHandBack();
    printError(QStringLiteral("Unrecognized command"), action);
    printHelp();
    return normalEndStatus();
}

int App::packHandBack()
{
    qint64 channel = 0;
    if (appToProcess->signingSecCertificate()) {
        channel = appToProcess->channelID();
        printMessage(QStringLiteral("Run"), QStringLiteral("Application is for ") + kestrixDocument::channelDisplayName(channel));
    } else if (channelOverride == 0) {
        printError(QStringLiteral("Unable to read the applications code signature, is it signed?"),
                   appToProcess->file().nativePath());
        return kExitStartFailed;
    }
    if (channelOverride > 0) {
        channel = qint64(channelOverride);
        printMessage(QStringLiteral("Run"), QStringLiteral("Overridden channel ") + kestrixDocument::channelDisplayName(channel));
    }
    printMessage(QStringLiteral("Run"), QStringLiteral("Passing to the KX4 GUI to handle the packing for us."));
    showURL(handBackURL({{QStringLiteral("continue"), appToProcess->file().nativePath()},
                         {QStringLiteral("channel"), QString::number(channel)},
                         {QStringLiteral("log"), log->allData()},
                         {QStringLiteral("packPack"), packValue}}));
    return normalEndStatus();
}

// ---- Unhandled exceptions ---------------------------------------------------

int App::Event_UnhandledException(const QString& className, qint64 errorNumber, const QString& reason,
                                  const QString& message, const QStringList& stack)
{
    QString report = className + QStringLiteral(": ") + QString::number(errorNumber);
    if (!reason.isEmpty())
        report += QStringLiteral(" reason:") + reason;
    if (!message.isEmpty())
        report += QStringLiteral(" message:") + message;
    report += QLatin1Char('\n') + stack.join(QLatin1Char('\n'));

    const QString entry = QStringLiteral("EXCEPTION ") + report;
    log->append(kxhelper::escapeLineValue(entry));
    printPlain(entry);
    if (!logFile.isNull() && !appendTextToFile(logFile, log->allData() + QLatin1Char('\n')))
        kx::SystemLog::write(QStringLiteral("App.UnhandledException unable to write the log as an error occured ")
                             + mlastWriteError);
    return kExitException;
}
