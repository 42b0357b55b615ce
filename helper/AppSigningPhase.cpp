// The signing phase of a wrap run: profile, code-sign options, entitlements
// files, the code-sign run and its report. Nothing here ends the run: every
// failure becomes a log line or an error record and the finishing steps follow.

#include "helper/App.h"
#include "helper/ProfileInstallation.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/codesign/halvaneResponseCleaner.h"
#include "helper/AppBundleEdits.h"
#include "helper/edits/EntitlementsFiles.h"
#include "helper/helperProgress.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include <QDir>
#include <QList>
#include <QPair>

#include <unistd.h>

namespace {

const QString kCodesignKey = QStringLiteral("codesign");
// Each error record carries one of these two pages as its type: a failed profile installation uses
// kModifyingHelp, while refused identities, entitlements and codesign failures use
// kCodesigningHelp.
const QString kCodesigningHelp = QStringLiteral("troubleshooting/issuesCodeSigning.html");
const QString kModifyingHelp = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
// Must match the text codesign prints to the letter, trailing space included: runCodesign cuts
// exactly this many characters off and takes the rest of the line as a path.
const QString kSubcomponent = QStringLiteral("In subcomponent: ");

// The headline record of a failed code-sign run, in words the user can act
// on. codesign itself only says that the bundle's format is not what it
// expects; a main executable that cannot be read is the usual cause, and is
// named the way the pre-flight check names it. The option mask of the run's
// summary stays in the log, where it helps support.
QString signingFailureHeadline(TWSourceApplication& application, const halvaneResponseCleaner& reader)
{
    // The executable is parsed afresh here, after the failure. A null or missing one proves
    // nothing about the cause, so it falls through to the texts built from the exit status.
    const kx::FileItem executable = application.executableFile();
    if (!executable.isNull() && executable.exists()) {
        QString readError;
        if (!MachO2020::createWithFile(executable, readError))
            return QStringLiteral("Unable to read \"") + executable.name() + QStringLiteral("\" ") + readError;
    }
    const QString name = QLatin1Char('"') + application.file().name() + QLatin1Char('"');
    // This status has a meaning of its own and gets a sentence. Any other is quoted as a number,
    // so status 1 for Foo.app reads: Unable to code sign "Foo.app": codesign ended with status 1.
    if (reader.errorCode == -24)
        return QStringLiteral("Unable to code sign ") + name + QStringLiteral(": no main file was found to sign.");
    return QStringLiteral("Unable to code sign ") + name + QStringLiteral(": codesign ended with status ")
        + QString::number(reader.errorCode) + QLatin1Char('.');
}

// Why the run's identity cannot sign, naming it and its team; empty when it
// can. codesign is never started with an empty identity: it would read the
// next argument as the identity and answer in words that say nothing of the
// certificate.
QString identityRefusal(const certificateProxy& identity, const codesigningTeam* team, const QString& applicationName,
                        bool byName)
{
    // The second test looks at the very value signApplication will hand over: the subject summary
    // when signing by name, the fingerprint otherwise. An empty fingerprint is therefore no reason
    // to refuse a run that signs by name.
    QString status;
    if (!identity.canSign())
        status = identity.statusMessage;
    else if (byName ? identity.subjectSummary.isEmpty() : identity.sha1FingerPrint().isEmpty())
        status = certificateProxy::kCaptionStatusNotInstalled();   // gone from the keychain since the team was filled
    else
        return QString();
    // The summary can be the empty value that caused the refusal, so the display name stands in
    // for it.
    const QString name = identity.subjectSummary.isEmpty() ? identity.displayName : identity.subjectSummary;
    QString message = QStringLiteral("Unable to code sign \"") + applicationName + QStringLiteral("\" with the identity \"")
        + name + u'"';
    if (team)
        message += QStringLiteral(" of the team \"") + team->name + QStringLiteral("\" (") + team->ID + u')';
    // Never empty, even if the status text is: the caller takes an empty answer to mean that the
    // identity can sign.
    return message + QStringLiteral(": ") + status;
}

} // namespace

// Works in a fixed order: profile, identity, options, entitlements, then runCodesign. Objects the
// phase cannot work without raise an exception; ordinary failures are reported and the method
// returns, leaving the verification and the move to finishWrapRun.
void App::signApplication(WrapRun& run)
{
    // writeSigningEntitlements and runCodesign use the document, the application and the scan
    // without testing them again, so this check has to stay ahead of both calls.
    if (!document || !appToProcess || !hv || !hv->codesign || !document->profiles)
        throw kx::NilObjectException(QStringLiteral("App.signApplication needs the document, the application and the scan"));
    kestrixDocument& doc = *document;
    halvaneCodesigningOptions& options = *hv->codesign;
    const std::shared_ptr<kxdCodeSigning> signing = doc.codesigning();
    if (!signing)
        throw kx::NilObjectException(QStringLiteral("App.signApplication: the document has no code-signing section"));
    // The channel is also the bit looked up in the hardened runtime and sandbox masks, which is
    // how one document keeps separate settings per channel.
    const quint64 channel = doc.channel();

    // A single executable brings helpers no earlier step claimed.
    if (!appToProcess->isAppBundle()) {
        printMessage(kCodesignKey, QStringLiteral("Checking Executables..."));
        options.inheritIgnoredExecutables();
    }

    bool installedProfile = false;
    QString profileError;
    // Comes before the identity test, so a run that signs nothing still gets its profile, and
    // before codesign, because a file added to a signed bundle breaks its seal. A failure is
    // reported but does not stop the signing; installedProfile then stays false and the time stamp
    // is chosen as if there were no profile.
    switch (kxhelper::installProfileForChannelIntoApplication(*doc.profiles, qint64(channel), appToProcess->file(),
                                                               profileError)) {
    case 0:
        printMessage(QStringLiteral("profiles"), QStringLiteral("Not configured"));
        break;
    case 1:
        installedProfile = true;
        break;
    default:
        printMessage(QStringLiteral("profiles"), QStringLiteral("Error installing Profile: ") + profileError);
        kxErrorObject::printError(-1, kModifyingHelp, profileError, QString(), QString());
        break;
    }

    // No identity means the run is not to be signed. That is not an error, so nothing is reported,
    // and finishWrapRun skips the verification for the same reason.
    if (!run.identity)
        return;
    const certificateProxy& identity = *run.identity;
    const bool byName = Tarnkit::hasBitSet(quint64(signing->generalOptions()), kxdCodeSigning::kGeneralOptionUseCertificateName);
    if (const QString refusal = identityRefusal(identity, run.team.get(), appToProcess->file().name(), byName);
        !refusal.isEmpty()) {
        kxErrorObject::printError(-1, kCodesigningHelp, refusal, QString(), QString());
        // Nothing was signed, so there is nothing to verify.
        run.identity.reset();
        // The reference named identity points at what run.identity held, so it must not be used
        // after the reset. The refusal text was completed before it.
        return;
    }

    // A fingerprint picks exactly one certificate, whereas codesign matches a name against the
    // keychain, where several certificates can share it. The name is therefore used only when the
    // document asks for it.
    if (byName) {
        options.setIdentity(identity.subjectSummary);
    } else {
        const QString fingerprint = identity.sha1FingerPrint();
        printMessage(kCodesignKey, QStringLiteral("Send \"") + fingerprint + QStringLiteral("\" for \"")
                                       + identity.subjectSummary + QStringLiteral("\"."));
        options.addArgument(QStringLiteral("-s ") + fingerprint);
    }

    // One mask holds both the channel bits and the debug exception. The exception is tested first
    // and wins: a debug run with that bit set goes without the hardened runtime even if its
    // channel's bit is on.
    const quint64 hardenRuntime = signing->hardenRuntime();
    if (Tarnkit::hasBitSet(hardenRuntime, kxdCodeSigning::kHardenRuntimeOffWhenDebugging)
        && action == QStringLiteral("debug")) {
        options.setHardenRuntime(false);
        printMessage(kCodesignKey, QStringLiteral("Hardened Runtime disabled for debug builds"));
    } else {
        options.setHardenRuntime(Tarnkit::hasBitSet(hardenRuntime, channel));
    }

    // A profile needs a secure time stamp; without one, a time stamp is only
    // worth its network round trip when the hardened runtime asks for it.
    const bool hardened = options.hardenRuntime();
    // Hardened is read back from the options, so the debug exception above counts here too. With a
    // profile the stamp is forced, hardened or not; with neither, it is switched off; hardened
    // without a profile matches no branch and adds no time stamp argument.
    if (installedProfile) {
        options.addArgument(QStringLiteral("--timestamp"));
        printMessage(kCodesignKey, QStringLiteral("Forcing Time Stamping because of the provision profile"));
    } else if (!hardened) {
        options.addArgument(QStringLiteral("--timestamp=none"));
        printMessage(kCodesignKey, QStringLiteral("Time stamp disabled: hardenedRuntime: ")
                                       + Tarnkit::stringValue(kx::Variant(hardened))
                                       + QStringLiteral(" installedProvisionProfile: ")
                                       + Tarnkit::stringValue(kx::Variant(installedProfile)));
    }

    const QString additional = signing->additional();
    if (!additional.isEmpty()) {
        printMessage(kCodesignKey, QStringLiteral("additional \"") + additional + QStringLiteral("\"."));
        options.addArgument(additional);
    }

    // On false the reason has already been reported, so leaving quietly is enough. Codesign must
    // not start with entitlements that could not be confirmed.
    if (!writeSigningEntitlements(*signing, options, channel))
        return;
    runCodesign(options);
}

// Fills in the action and the entitlements paths of the options. True means codesign may run with
// them; false means an error record was printed and nothing may be signed. The bytes of each file
// written are kept until the end, where they are compared with what is on disk.
bool App::writeSigningEntitlements(kxdCodeSigning& signing, halvaneCodesigningOptions& options, quint64 channel)
{
    kestrixDocument& doc = *document;
    if (!doc.usesEntitlements()) {
        options.action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
        return true;
    }
    QList<QPair<kx::FileItem, QByteArray>> writtenEntitlements;

    const bool sandboxed = Tarnkit::hasBitSet(signing.appSandbox(), channel);
    // Automatic is settled before the switch below reads the mode. A sandboxed channel gets
    // inheritancePlus and so a second file; any other channel reuses the main entitlements for
    // nested code.
    if (signing.inheritedEntitlements() == kxdCodeSigning::automatic)
        signing.setInheritedEntitlements(sandboxed ? kxdCodeSigning::inheritancePlus : kxdCodeSigning::mainEntitlements);

    const kx::FileItem cache = kxhelper::edits::entitlementsCacheFolder(appToProcess->identifier());
    // Made closed beneath the held state root: nobody else may swap a
    // file in it between its writing and codesign's reading.
    const kx::Expected<int> cacheFolder = kxhelper::edits::openEntitlementsCacheFolder(appToProcess->identifier());
    // A successful call hands over an open descriptor that must be closed. Only the folder's
    // creation matters here, as the files below are addressed by path.
    if (!cacheFolder) {
        kxErrorObject::printError(-1, kCodesigningHelp,
                                  QStringLiteral("The entitlements cannot be written: ") + cacheFolder.error(),
                                  QString(), cache.nativePath());
        return false;
    }
    ::close(*cacheFolder);

    // Channel 1 has its own file name and all other channels share the second, so website and App
    // Store entitlements for one application do not overwrite each other.
    mainEntitlementsFile = cache.child(channel == 1 ? QStringLiteral("mainEntitlementsWebsite.entitlements")
                                                    : QStringLiteral("mainEntitlementsAppStore.entitlements"));
    if (!doc.entitlements())
        throw kx::NilObjectException(QStringLiteral("App.signApplication: the document has no entitlements"));
    // Empty bytes are not handled here; the loop at the end turns them into a refusal.
    writtenEntitlements.append(qMakePair(mainEntitlementsFile,
                                kxhelper::edits::entitlementsPrepare(*this, mainEntitlementsFile, *doc.entitlements(),
                                                                     QStringLiteral("entitlements"))));
    options.entitlementsMainPath = mainEntitlementsFile.shellPath();
    options.action = halvaneCodesigningOptions::actionInheritedPass;

    inheritedEntitlementsFile = cache.child(QStringLiteral("inherited.entitlements"));
    const qint64 mode = signing.inheritedEntitlements();
    // Starts from a separate inherited file and ends in one of three states: that file, the main
    // file, or a null item for no inherited entitlements. Mode 4 keeps the separate file only when
    // sandboxed. An unknown mode is logged and keeps it too.
    switch (mode) {
    case kxdCodeSigning::inheritancePlus:
    case kxdCodeSigning::inheritance:
        break;
    case kxdCodeSigning::mainEntitlements:
        inheritedEntitlementsFile = mainEntitlementsFile;
        break;
    case 4:
        if (!sandboxed)
            inheritedEntitlementsFile = kx::FileItem();
        break;
    case kxdCodeSigning::none:
        inheritedEntitlementsFile = kx::FileItem();
        break;
    default:
        printMessage(kCodesignKey,
                     QStringLiteral("invalid option for inherited.entitlements: ") + QString::number(mode));
        break;
    }

    if (!inheritedEntitlementsFile.isNull()) {
        // When both names lead to the main file, preparing it again would replace the main
        // entitlements with the inherited ones. It is then neither rewritten nor listed twice, and
        // only its path is passed on.
        if (inheritedEntitlementsFile.nativePath() != mainEntitlementsFile.nativePath()) {
            if (!doc.entitlementsInherited)
                throw kx::NilObjectException(
                    QStringLiteral("App.signApplication: the document has no inherited entitlements"));
            writtenEntitlements.append(qMakePair(inheritedEntitlementsFile,
                                        kxhelper::edits::entitlementsPrepare(*this, inheritedEntitlementsFile,
                                                                             *doc.entitlementsInherited,
                                                                             QStringLiteral("inherited ents"))));
        }
        options.entitlementsInheritedPath = inheritedEntitlementsFile.shellPath();
        printMessage(kCodesignKey, QStringLiteral("inherited entitlements mode ") + QString::number(mode)
                                       + u' ' + options.entitlementsInheritedPath);
    }

    // What codesign reads must be what was written: read back beneath the
    // held folder just before the call. A test changes the files at this
    // step ("entitlements-written"); nothing does in a real run.
    kx::system::heldPlaceStep("entitlements-written");
    // Holds one entry when nested code shares the main file or has none, two when it has a file of
    // its own. A single mismatch refuses the whole signing.
    for (const auto& [file, bytes] : writtenEntitlements) {
        if (bytes.isEmpty() || !kxhelper::edits::entitlementsFileHolds(file, bytes)) {
            kxErrorObject::printError(-1, kCodesigningHelp,
                                      QStringLiteral("The entitlements file \"") + file.nativePath()
                                          + QStringLiteral("\" does not hold what was written for this run, so nothing is signed with it."),
                                      QString(), file.nativePath());
            return false;
        }
    }
    return true;
}

void App::runCodesign(halvaneCodesigningOptions& options)
{
    halvaneResponseCleaner reader(options.codesignFiles());
    reader.keepWhole(options.itemsGiven);
    printMessage(QStringLiteral("hv.codesign"), reader.summary(actionTimer));
    // A failure does not return from here. The output is still read below, because its lines name
    // the items concerned, and the error code decides how they are reported.
    if (reader.errorCode != 0) {
        printMessage(QStringLiteral("hv.codesign"), options.codesigningCommand);
        // A bundle the scan found without its parts: codesign only calls its
        // format unrecognized.
        reportScanFindings(kCodesigningHelp, {QStringLiteral("Missing key "), QStringLiteral("Missing \"Contents\" folder")});
        kxErrorObject::printError(reader.errorCode, kCodesigningHelp, signingFailureHeadline(*appToProcess, reader),
                                  QString(), QString());
        printMessage(QStringLiteral("file count"), Tarnkit::formatGroupedCount(hv->itemCount));
        if (listCodeSigning)
            hv->exportDataToFile(kx::system::openDesktop(), QStringLiteral("failed scan.sqlite"));
    }

    // Collected first and printed after the loop, since signedReportOrder needs the full list to
    // arrange it.
    QStringList signedItems;
    const QString contentsPath = hv->contentsPath;
    while (!reader.eof()) {
        QString line = reader.readLine();
        if (line.isEmpty() || Tarnkit::containsText(line, QStringLiteral(": replacing existing signature")))
            continue;
        // With a contents path of /t/Foo.app/Contents/, the line
        // "/t/Foo.app/Contents/Frameworks/A.framework: signed bundle" is kept as
        // Frameworks/A.framework. The bundle's own line does not start with that path and stays
        // whole up to the colon.
        if (Tarnkit::containsText(line, QStringLiteral(": signed"))) {
            if (!contentsPath.isEmpty() && Tarnkit::startsWithText(line, contentsPath))
                line.remove(0, contentsPath.size());
            signedItems << line.section(u':', 0, 0);
        } else if (Tarnkit::startsWithText(line, QStringLiteral("/usr/bin/codesign "))) {
            // The runner's own command lines.
        } else if (Tarnkit::startsWithText(line, kSubcomponent)) {
            const kx::FileItem item(line.mid(kSubcomponent.size()));
            QString description;
            if (item.exists())
                description = Tarnkit::UTIDescription(item);
            else
                printMessage(kCodesignKey, QStringLiteral("failed to resolve the path to ") + item.nativePath());
            // The text is shortened by the root path for reading, while the record keeps the full
            // path of the item. It is printed even if the item cannot be found, then without a
            // description.
            kxErrorObject::printError(reader.errorCode, kCodesigningHelp,
                                      Tarnkit::removeFirstText(line, hv->rootPath) + u' ' + description, QString(),
                                      item.nativePath());
        } else if (reader.errorCode == 0) {
            // After a successful run leftover lines are mere information; after a failed one each
            // becomes an error record of its own.
            printMessage(QString(), line);
        } else {
            kxErrorObject::printError(reader.errorCode, kCodesigningHelp, Tarnkit::removeFirstText(line, hv->rootPath), QString(),
                                      QString());
        }
    }

    // Also reached after a failure, so the items signed before codesign stopped are still listed.
    for (const QString& item : halvaneResponseCleaner::signedReportOrder(signedItems, hv->rootPath, hv->rootName))
        printMessage(QStringLiteral("signed"), item);
}
