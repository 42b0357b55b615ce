#include "helper/App.h"

#include "helper/HelperDocumentReader.h"
#include "helper/HelperKit.h"
#include "helper/HelperOutput.h"
#include "helper/run/InfoPlistOptions.h"
#include "helper/run/MessageLog.h"
#include "helper/SourceApplicationReader.h"
#include "helper/localizedLogging.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"
#include "shared/protocol/HelperLineFormat.h"

#include "platform/core/CLocale.h"
#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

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

// One command-line option: its name as help texts write it (an argument names
// it whole, in any letter case) and what it does. A value option takes the
// next argument as its value, whatever that looks like; one standing last is
// dropped. An Info.plist option's value goes into passedPlistValues under its
// name without "-", and the dictionary exists from the first such option on.
struct CommandLineOption {
    enum Kind { Flag, Value, InfoPlistValue };
    QString name;
    Kind kind;
    std::function<void(App& app, const QString& value, const QStringList& arguments)> apply;
};

CommandLineOption flag(const char* name, std::function<void(App&)> apply)
{
    return {QLatin1String(name), CommandLineOption::Flag,
            [apply = std::move(apply)](App& app, const QString&, const QStringList&) { apply(app); }};
}

CommandLineOption valued(const char* name, std::function<void(App&, const QString&)> apply)
{
    return {QLatin1String(name), CommandLineOption::Value,
            [apply = std::move(apply)](App& app, const QString& value, const QStringList&) { apply(app, value); }};
}

// One word a value option knows, in any of its spellings and any letter case:
// what it sets, and the log line it leaves (none without a key).
struct Word {
    std::vector<const char*> spellings;
    void (*apply)(App&);
    const char* key = nullptr;
    const char* message = nullptr;
};

// A value option that takes one of `known`. Any other value prints `unknown`
// (the value in place of %1) on standard output, or nothing when that is
// empty, and is handed to `other`. `first` sees every value before the words
// are looked at.
CommandLineOption words(const char* name, std::vector<Word> known, const char* unknown,
                        std::function<void(App&, const QString&)> first = {},
                        std::function<void(App&, const QString&)> other = {})
{
    return valued(name, [known = std::move(known), unknown = QString::fromUtf8(unknown), first = std::move(first),
                         other = std::move(other)](App& app, const QString& value) {
        if (first)
            first(app, value);
        for (const Word& word : known) {
            const auto spelled = [&value](const char* spelling) { return Tarnkit::sameText(value, QLatin1String(spelling)); };
            if (std::none_of(word.spellings.begin(), word.spellings.end(), spelled))
                continue;
            word.apply(app);
            if (word.key)
                app.printMessage(QString::fromUtf8(word.key), QString::fromUtf8(word.message));
            return;
        }
        if (!unknown.isEmpty())
            app.printPlain(unknown.arg(value));
        if (other)
            other(app, value);
    });
}

CommandLineOption infoPlistValue(const QString& key)
{
    return {QLatin1Char('-') + key, CommandLineOption::InfoPlistValue,
            [key](App& app, const QString& value, const QStringList&) { app.passedPlistValues.setValue(key, value); }};
}

const QList<CommandLineOption>& commandLineOptions()
{
    static const QList<CommandLineOption> options = {
        flag("-v", [](App& app) { app.log->passthrough = true; }),
        flag("--timestamp=none", [](App& app) { app.codesignTimeStamp = false; }),
        flag("-debug", [](App& app) { app.action = kDebug; }),
        flag("-deploy", [](App& app) { app.action = kDeploy; }),
        flag("-scan", [](App& app) { app.action = kScan; }),
        flag("-dumpdb",
             [](App& app) {
                 app.dumpDatabase = true;
                 app.printMessage(QStringLiteral("run"), QStringLiteral("Dumping database once we're done"));
             }),
        flag("-NoStripOnCopy", [](App& app) { app.stripOnCopy = false; }),
        flag("-IDE", [](App& app) { app.fromIDE = true; }),
        flag("-holdRelease", [](App& app) { app.holdRelease = true; }),
        {QStringLiteral("-LSC"), CommandLineOption::Flag,
         [](App& app, const QString&, const QStringList& arguments) {
             app.listCodeSigning = true;
             app.printMessage(QStringLiteral("run"), arguments.join(QLatin1Char(' ')));
         }},
        flag("-console", [](App& app) { app.runOptionLogToConsole = true; }),

        valued("-s", [](App& app, const QString& value) { app.codesignIdentity = value; }),
        words("-o", {{{"runtime"}, [](App& app) { app.codesignHardenRuntime = true; }}}, ""),
        valued("--entitlement", [](App& app, const QString& value) { app.codesignEntitlementsFile = value; }),
        valued("-doc",
               [](App& app, const QString& value) {
                   app.documentPath = value;
                   app.printMessage(QStringLiteral("document"), QStringLiteral("Explicitly told to use ") + value);
               }),
        // The numbers are the channel values documents store, and 3, which
        // build scripts have long passed for the internal channel. A value
        // that names none is refused: a build script that asked for a channel
        // must not get the document's own one signed and released.
        words("-channel",
              {{{"1", "web", "website"}, [](App& app) { app.channelOverride = 1; }, "channelset", "For Website Deployment"},
               {{"2", "ass", "appstore"}, [](App& app) { app.channelOverride = 2; }, "channelset", "For App Store Submission"},
               {{"8", "3", "int", "interal"}, [](App& app) { app.channelOverride = 8; }, "channelset", "For Internal Release"}},
              "", [](App& app, const QString&) { app.refusedChannel.reset(); },
              [](App& app, const QString& value) { app.refusedChannel = value; }),
        valued("-log",
               [](App& app, const QString& value) {
                   app.nameLogFile(value.contains(QLatin1Char('~')) ? Tarnkit::expandTildeInPath(value) : value);
               }),
        words("-disable",
              {{{"overrides"}, [](App& app) { app.disableOverrides = true; }, "disabled", "bundle modifications"},
               {{"stripping"}, [](App& app) { app.stripOnCopy = false; }, "disabled", "architecture stripping"},
               {{"timestamp"}, [](App& app) { app.codesignTimeStamp = false; }, "disabled", "time stamping"},
               {{"permissions"}, [](App& app) { app.permissionsReset = 2; }, "permissions", "Resetting disabled"}},
              "-disable unknown option \"%1\"."),
        words("-pack", {{{"only"}, [](App& app) { app.action = kPack; }, "packPack", "Only"}}, "Unknown pack option %1",
              [](App& app, const QString& value) { app.packValue = value; }),
        words("-permissions",
              {{{"reset"}, [](App& app) { app.permissionsReset = 1; }, "permissions", "Force Reset"},
               {{"ignore"}, [](App& app) { app.permissionsReset = 2; }, "permissions", "Resetting disabled"}},
              "Unknown permissions option %1"),
        words("-signNE",
              {{{"MacOS"}, [](App& app) { app.signNonExecutables |= 2; }, "codesign",
                "Non-Executable files in the MacOS folder."}},
              "Unknown -signNE option \"%1\"."),

        infoPlistValue(kxhelper::infoPlistOption::kBundleIdentifier),
        infoPlistValue(kxhelper::infoPlistOption::kBundleVersion),
        infoPlistValue(kxhelper::infoPlistOption::kShortVersion),
        infoPlistValue(kxhelper::infoPlistOption::kFrameworkVersion),
        infoPlistValue(kxhelper::infoPlistOption::kDevelopmentRegion),
        infoPlistValue(kxhelper::infoPlistOption::kCopyright),
        infoPlistValue(kxhelper::infoPlistOption::kMinimumSystem),
    };
    return options;
}

const CommandLineOption* optionNamed(const QString& argument)
{
    for (const CommandLineOption& option : commandLineOptions()) {
        if (Tarnkit::sameText(option.name, argument))
            return &option;
    }
    return nullptr;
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
    const QString line = helperline::errorLine(key, text);
    // Under -v (the GUI's way) the session log passes the line to standard
    // output itself: written again, the reader would count the error twice.
    log->append(line);
    if (log->passthrough)
        return;
    kxhelper::writeLine(line);
    // A build script that keeps only standard error learns why the run
    // stopped, as it does for error records.
    // A key that is a whole sentence is followed by its reason as the next one.
    const QString joined = text.isEmpty()                   ? key
                           : key.endsWith(QLatin1Char('.')) ? key + QLatin1Char(' ') + text
                                                            : key + QStringLiteral(": ") + text;
    kxhelper::writeErrorLine(kxhelper::escapeLineValue(joined));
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
    run.writes = heldApplication;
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
        kx::SystemLog::write(QStringLiteral("App.writeToLog unable to write the log as an error occurred ")
                             + mlastWriteError);
}

bool App::appendTextToFile(const kx::FileItem& file, const QString& text)
{
    // A log on the Desktop is one this program names itself: the Desktop is
    // held beneath the home without following a link (an unpacked archive
    // can leave one in its place), and the reason names it when it is not.
    // Only the user's own file of one name is appended to; a link, another
    // user's file or a file with other names at the name is passed over for
    // the next free name, and the run says which file it wrote.
    std::shared_ptr<const kx::system::HeldFolder> folder;
    QString name = file.name();
    if (mlogFolder && file.nativePath() == mlogFolderHolds) {
        folder = mlogFolder;
    } else {
        kx::Expected<kx::system::HeldFolder> held = kx::system::openFolderOf(file.nativePath(), name);
        if (!held) {
            mlastWriteError = held.error();
            return false;
        }
        folder = std::make_shared<const kx::system::HeldFolder>(std::move(*held));
    }
    const auto opened = kx::system::openOwnFileToAppend(folder->descriptor(), name, 0644);
    if (!opened) {
        mlastWriteError = folder->path() + QLatin1Char('/') + opened.error();
        return false;
    }
    mlastWrittenFile = folder->path() + QLatin1Char('/') + opened->name;
    if (const QString note = kx::system::passedOverNote(folder->path(), *opened); !note.isEmpty()) {
        std::fprintf(stderr, "kxhelper: %s\n", note.toUtf8().constData());
        std::fflush(stderr);
    }
    if (const int error = kx::writeFully(opened->descriptor.get(), text.toUtf8()); error != 0) {
        mlastWriteError = kx::systemErrorText(error);
        return false;
    }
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
    const CommandLineOption* pending = nullptr;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (pending) {
            pending->apply(*this, argument, arguments);
            pending = nullptr;
        } else if (const CommandLineOption* option = optionNamed(argument)) {
            if (option->kind == CommandLineOption::Flag) {
                option->apply(*this, QString(), arguments);
                continue;
            }
            if (option->kind == CommandLineOption::InfoPlistValue && passedPlistValues.data() == nullptr)
                passedPlistValues = kx::Dictionary();
            pending = option;
        } else if (argument.startsWith(QLatin1Char('/'))) {
            paths.append(argument);
        }
        // Anything else (unknown options, relative paths) is ignored.
    }
    // Other value options standing last are dropped; a channel the build
    // script meant to choose and did not must not become the document's own.
    if (pending && Tarnkit::sameText(pending->name, QStringLiteral("-channel")))
        channelWithoutValue = true;
}

int App::afterArguments(const QStringList& arguments, const QStringList& paths)
{
    Q_UNUSED(arguments);
    const QString channelsTaken =
        QStringLiteral("-channel takes 1, web or website (Website Deployment), 2, ass or appstore (App Store "
                       "Submission), or 8, 3, int or interal (Internal Release).");
    if (channelWithoutValue) {
        printError(QStringLiteral("-channel has no value"), channelsTaken);
        return kExitStartFailed;
    }
    if (refusedChannel) {
        printError(QStringLiteral("Unknown Channel ") + *refusedChannel, channelsTaken);
        return kExitStartFailed;
    }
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
    printMessage(QStringLiteral("architecture"), application->architecturesUnreadable()
                                                     ? TWSourceApplication::kArchitecturesUnreadable()
                                                     : application->CPUArchitectures());
    appToProcess = application;
    mapplicationFileName = application->file().name();

    kx::FileItem documentFile;
    QString lookupReason;
    if (!documentPath.isEmpty()) {
        documentFile = kx::FileItem(documentPath);
    } else {
        documentFile = documentForApplication(*application, lookupReason);
        // Which document the run takes and why, whichever way it was found.
        printMessage(QStringLiteral("datafile"), documentFoundHow().isEmpty()
                                                     ? QStringLiteral("Looked up data file from bundle identifier in the Aliases folder.")
                                                     : documentFoundHow());
    }
    if (documentFile.isNull() || !documentFile.exists()) {
        // The path tried is named, as the lookup names the places it tried.
        if (!documentPath.isEmpty())
            lookupReason = QStringLiteral("No file at \"") + documentPath + u'"';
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
    // A value of the wrong kind in the settings file comes back as a reason
    // naming the file and the value, with no document.
    document = kxhelper::documentWithFile(file, reason);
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
        if (document->channel() == 2 && Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionDeveloperChannelForDebugging)
            && action == kDebug) {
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
        nameLogFile(path);
}

void App::nameLogFile(const QString& path)
{
    logFile = kx::FileItem(path);
    QString name;
    kx::Expected<kx::system::HeldFolder> folder = kx::system::openFolderOf(logFile.nativePath(), name);
    mlogFolder = folder ? std::make_shared<const kx::system::HeldFolder>(std::move(*folder)) : nullptr;
    mlogFolderHolds = logFile.nativePath();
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
                         {QStringLiteral("packPack"), packValue}}),
            log->allData());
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
        kx::SystemLog::write(QStringLiteral("App.UnhandledException unable to write the log as an error occurred ")
                             + mlastWriteError);
    return kExitException;
}
