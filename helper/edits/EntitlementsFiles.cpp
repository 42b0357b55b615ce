/*
 * Prepares one set of entitlements for signing and keeps it as an XML file in the cache.
 * entitlementsPrepare has completeEntitlements adjust the dictionary to the channel, build and
 * scanned contents, replaces the document's tokens in its XML text, and rewrites the file unless
 * hash and content both show it is current. In "inheritance plus" mode the main entitlements have
 * to be prepared before the inherited ones, as they fill the run's list of exceptions that the
 * others copy. Folders are passed around as descriptors, which the receiving function must close.
 */
#include "helper/edits/EntitlementsFiles.h"

#include "helper/edits/EditSupport.h"

#include "shared/bundle/HardenedRuntimeItems.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileAttributes.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/SafePathComponent.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Number.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/system/OwnFile.h"
#include "platform/system/StateRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxhelper::edits {

namespace {

const QString kSandbox = QStringLiteral("com.apple.security.app-sandbox");
const QString kInherit = QStringLiteral("com.apple.security.inherit");
const QString kNetworkClient = QStringLiteral("com.apple.security.network.client");
const QString kUnsignedMemory = QStringLiteral("com.apple.security.cs.allow-unsigned-executable-memory");
const QString kPageProtection = QStringLiteral("com.apple.security.cs.disable-executable-page-protection");
const QString kAllowJIT = QStringLiteral("com.apple.security.cs.allow-jit");
const QString kLibraryValidation = QStringLiteral("com.apple.security.cs.disable-library-validation");
const QString kDyldVariables = QStringLiteral("com.apple.security.cs.allow-dyld-environment-variables");
const QString kGetTaskAllow = QStringLiteral("com.apple.security.get-task-allow");
const QString kICloudEnvironment = QStringLiteral("com.apple.developer.icloud-container-environment");

// These names go as one block when iCloud is not kept. This list and the next one are built from
// the constants above and must stay below them: within one source file such objects are
// initialised in order of definition.
const QStringList kICloudKeys = {
    QStringLiteral("com.apple.developer.icloud-container-identifiers"),
    QStringLiteral("com.apple.developer.icloud-container-development-container-identifiers"),
    kICloudEnvironment,
    QStringLiteral("com.apple.developer.icloud-services"),
    QStringLiteral("com.apple.developer.ubiquity-container-identifiers"),
    QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier"),
};
// The exceptions that "inheritance plus" hands to nested code.
const QStringList kInheritedExceptions = {kAllowJIT, kUnsignedMemory, kDyldVariables, kLibraryValidation,
                                          kPageProtection};

// A key to set to true and what needs it, for the log. The same key may be queued twice under
// different reasons; setting it again changes nothing.
struct Addition {
    QString key;
    QString reason;
};

kx::ns::Ref<kx::ns::Object> yes()
{
    return kx::ns::Number::withBool(true);
}

// Whether the scan recorded an item of this name; no database or a failed
// query counts as absent.
bool bundleHolds(const EditRun& run, const QString& name)
{
    if (!run.scanData)
        return false;
    const auto rows = run.scanData->select(QStringLiteral("SELECT name FROM files WHERE files.name = ?"), {name});
    return rows && rows->rowCount() > 0;
}

void printFailure(const QString& message, const QString& resolution, const QString& filePath)
{
    kxErrorObject::printError(-1, kHelpCodeSigning, message, resolution, filePath);
}

// The folder holding `file`, by descriptor: the entitlements cache's
// folders beneath the user's held state root, any other folder as the
// caller names it (only tests name one: a run's files all lie in the
// cache). -1 with the reason in `error` otherwise.
int openFolderOf(const kx::FileItem& file, QString& error)
{
    const QString folder = file.parent().nativePath();
    const QString cache = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::EntitlementsCache);
    // Matches files exactly one folder below the cache, the layout that entitlementsCacheFolder
    // produces; a file deeper down or directly in the cache takes the plain open below.
    if (file.parent().parent().nativePath() == cache) {
        const auto held = kx::system::StateRoot::openBeneath(kx::system::StateRoot::Place::EntitlementsCache,
                                                             file.parent().name());
        if (!held) {
            error = held.error();
            return -1;
        }
        // The duplicate is independent of held, so the descriptor stays open after held is gone;
        // the caller closes it.
        return ::fcntl(held->descriptor(), F_DUPFD_CLOEXEC, 0);
    }
    const int fd = kx::openReadOnly(AT_FDCWD, QFile::encodeName(folder).constData(), O_DIRECTORY);
    if (fd < 0)
        error = QStringLiteral("\"%1\": %2").arg(folder, kx::systemErrorText(errno));
    return fd;
}

QByteArray xmlBytes(const Foundation::NSMutableDictionary& dictionary)
{
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock text = Foundation::NSDictionaryToString(dictionary.Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    return text ? text.toByteArray() : QByteArray();
}

// Sets in `working` (the dictionary being prepared, not yet edited) the keys
// that the document's settings and the bundle's contents call for and takes
// out those the channel and build do not allow; what changed, in words for
// the log.
QStringList completeEntitlements(const EditRun& run, Foundation::NSMutableDictionary& working, const QString& label)
{
    const kestrixDocument& document = *run.document;
    const auto codesigning = document.codesigning();
    const quint64 channel = document.channel();
    const bool debugging = run.isDebug();
    const bool sandbox = Tarnkit::hasBitSet(codesigning->appSandbox(), channel);
    const bool hardened = Tarnkit::hasBitSet(codesigning->hardenRuntime(), channel);
    const quint64 generalOptions = quint64(codesigning->generalOptions());

    // Changes are gathered instead of printed, because the caller logs them only once the file has
    // really been rewritten.
    QStringList messages;
    QStringList removals;
    QList<Addition> additions;

    // The environment key decides for the whole iCloud group, and it is read before debugging
    // entitlements are merged in, so one that those bring does not count. On channel 1 the
    // document's iCloud setting must also have 4 set.
    bool keepICloud = working.hasKey(kICloudEnvironment);
    if (channel == 1 && !Tarnkit::hasBitSet(quint64(codesigning->iCloud()), 4))
        keepICloud = false;

    const auto mainEntitlements = document.entitlements();
    // Identity and not content tells the main entitlements apart: the dictionary being prepared is
    // the document's own object. This holds because entitlementsPrepare wraps the given handle
    // instead of a copy.
    const bool mainCall = mainEntitlements && mainEntitlements->Handle() == working.Handle();
    if (!mainCall) {
        // Nested code gets the sandbox key in either state, true or false, plus inherit; the main
        // entitlements below lose the key altogether when there is no sandbox.
        working.value(kSandbox, kx::ns::Number::withBool(sandbox).get());
        working.value(kInherit, yes().get());
    } else {
        const auto debuggingEntitlements = document.entitlementsDebugging();
        if (debugging && debuggingEntitlements && debuggingEntitlements->count() > 0) {
            messages << QStringLiteral("Merge in debugging entitlements");
            working.mergeIn(debuggingEntitlements.get());
        }
        // Set after the merge, so the channel's sandbox choice wins over whatever the debugging
        // entitlements say.
        if (sandbox) {
            working.value(kSandbox, yes().get());
            if (debugging)
                working.value(kNetworkClient, yes().get());
        } else {
            removals << kSandbox;
        }

        // An entitlement is queued when the protection it relaxes is on for this channel, the
        // document has not opted out and the scan found the item that needs it. Without a scan
        // database bundleHolds answers false and nothing is queued.
        if (hardened && !Tarnkit::hasBitSet(generalOptions, kxdCodeSigning::kGeneralOptionNoScriptEngineEntitlements)
            && bundleHolds(run, bundleItems::kScriptEngineLibrary))
            additions.append({kUnsignedMemory, QStringLiteral("RadoScript")});
        if (hardened && !Tarnkit::hasBitSet(generalOptions, kxdCodeSigning::kGeneralOptionNoElectronEntitlements)
            && bundleHolds(run, bundleItems::kElectronFramework)) {
            for (const QString& key : {kUnsignedMemory, kPageProtection, kAllowJIT, kLibraryValidation})
                if (!working.hasKey(key))
                    additions.append({key, QStringLiteral("Electron")});
        }
        if (sandbox && !Tarnkit::hasBitSet(generalOptions, kxdCodeSigning::kGeneralOptionNoHTMLViewerEntitlements)
            && bundleHolds(run, QStringLiteral("HTMLViewerCocoa.dylib")))
            additions.append({kNetworkClient, QStringLiteral("Rado HTMLViewer (WKWebView)")});

        for (const Addition& addition : additions) {
            working.value(addition.key, yes().get());
            messages << QStringLiteral("Added ") + quoted(addition.key) + QStringLiteral(" for ") + addition.reason;
        }
        additions.clear();
    }

    if (!keepICloud)
        removals << kICloudKeys;
    // Without the hardened runtime its five exceptions and get-task-allow go. A hardened deploy
    // run keeps allow-jit but loses get-task-allow, while a hardened debug run keeps both.
    if (!hardened)
        removals << kAllowJIT << kUnsignedMemory << kDyldVariables << kLibraryValidation << kPageProtection
                 << kGetTaskAllow;
    else if (!debugging)
        removals << kGetTaskAllow;
    // Removal comes after the merge and the additions, so a disallowed key is taken out wherever
    // it came from.
    for (const QString& key : removals) {
        if (!working.hasKey(key))
            continue;
        working.remove(key);
        messages << QStringLiteral("Removed ") + quoted(key) + QLatin1Char('.');
    }

    // This follows the removals, so exceptions the channel does not allow are not handed on.
    if (codesigning->inheritedEntitlements() == kxdCodeSigning::inheritancePlus
        && run.inheritHardenRuntimeKeys) {
        // The call labelled "entitlements" fills the list, any other label reads from it. The list
        // is not emptied in between, so preparing the main entitlements twice appends the same
        // keys again, and on copying the later value wins.
        if (Tarnkit::sameText(label, QStringLiteral("entitlements"))) {
            for (const QString& key : kInheritedExceptions)
                if (working.hasKey(key))
                    run.inheritHardenRuntimeKeys->append({key, kx::ns::Ref<kx::ns::Object>(working.objectForKey(key))});
        } else {
            for (const auto& [key, value] : *run.inheritHardenRuntimeKeys) {
                working.value(key, value.get());
                messages << QStringLiteral("Copied ") + quoted(key) + QStringLiteral(" from main entitlements.");
            }
        }
    }
    return messages;
}

} // namespace

// Whether `file` is this user's own plain file holding exactly what writing
// `dictionary` would, read beneath its held folder without following a link.
// The hash attribute alone proves nothing: it travels with the file, and an
// archive unpacked into the caches keeps it, so a file whose attribute
// matches may still hold other entitlements, which would then be signed into
// the application.
bool entitlementsFileHolds(const kx::FileItem& file, const QByteArray& wanted)
{
    QString error;
    const int folder = wanted.isEmpty() ? -1 : openFolderOf(file, error);
    if (folder < 0)
        return false;
    auto own = kx::system::openOwnFile(folder, QFile::encodeName(file.name()));
    ::close(folder);
    if (!own || own->status.st_size != qint64(wanted.size()))
        return false;
    QFile held;
    if (!held.open(own->descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    // Asking for one byte more than the recorded size makes a file that has grown since then
    // compare unequal.
    return held.read(own->status.st_size + 1) == wanted;
}

// Opens the folder that entitlementsCacheFolder names for this identifier, so paths and
// descriptors lead to the same place. On success the caller owns the descriptor and closes it.
kx::Expected<int> openEntitlementsCacheFolder(const QString& bundleIdentifier)
{
    const auto held = kx::system::StateRoot::openBeneath(kx::system::StateRoot::Place::EntitlementsCache,
                                                         entitlementsCacheFolder(bundleIdentifier).name());
    if (!held)
        return kx::unexpected(held.error().line);
    const int fd = ::fcntl(held->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return kx::unexpected(held->path() + QStringLiteral(": ") + kx::systemErrorText(errno));
    return fd;
}

// The sixteen digest bytes become 24 characters of text. The digest serves to notice changed
// input; entitlementsFileHolds checks the content itself.
QByteArray entitlementsHash(const QByteArray& xmlText)
{
    return QCryptographicHash::hash(xmlText, QCryptographicHash::Md5).toBase64();
}

kx::FileItem entitlementsCacheFolder(const QString& bundleIdentifier)
{
    QString component = kx::safePathComponent(bundleIdentifier, QStringLiteral("_"));
    // An empty component would name the cache itself instead of a folder in it, and openFolderOf
    // counts on exactly one level between cache and file.
    if (component.isEmpty())
        component = QStringLiteral("_");
    return kx::FileItem(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::EntitlementsCache, component));
}

// Returns the bytes the file holds afterwards, empty after a failure to serialise or write. The
// given dictionary keeps the keys set or removed by completeEntitlements but not the replaced
// tokens, since those are parsed into a new dictionary that working then holds.
QByteArray entitlementsPrepare(const EditRun& run, const kx::FileItem& file, Foundation::NSMutableDictionary& dictionary,
                               const QString& label)
{
    const QString shortPath = Tarnkit::shortpath(file.nativePath());
    run.printMessage(label, shortPath);

    // Edits up to the token replacement land in the given dictionary itself.
    Foundation::NSMutableDictionary working(dictionary.Handle(), true);
    const QStringList messages = completeEntitlements(run, working, label);
    const kestrixDocument& document = *run.document;

    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock serialised =
        Foundation::NSDictionaryToString(working.Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (!serialised) {
        printFailure(QStringLiteral("Failed to dynamically replace Entitlements ")
                         + (error ? error->localizedDescription() : QString()),
                     file.nativePath(), QString());
        return {};
    }
    // Tokens are replaced in the XML text, and with XML encoding, so that a value containing an
    // ampersand still parses.
    const QString replaced = document.textReplacer->replaceWithXMLEncoding(QString::fromUtf8(serialised.toByteArray()));
    error = nullptr;
    const auto parsed = Foundation::NSDictionaryFromString(replaced, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (parsed && dynamic_cast<kx::ns::Dictionary*>(parsed.get()))
        working.setHandle(parsed.get());
    else
        printFailure(QStringLiteral("Failed to dynamically replace Entitlements ")
                         + (error ? error->localizedDescription() : QStringLiteral("the text is no dictionary")),
                     file.nativePath(), QString());

    // The hash is taken from the replaced text, whereas bytes is that text parsed and written out
    // again; the stored attribute must therefore be compared with the one and the file with the
    // other.
    const QByteArray hash = entitlementsHash(replaced.toUtf8());
    const kx::MemoryBlock stored = Tarnkit::xattrGet(file.nativePath(), kEntitlementsHashAttribute);
    const QByteArray bytes = xmlBytes(working);
    if (stored && stored.toByteArray() == hash && entitlementsFileHolds(file, bytes))
        return bytes;

    QString writeError;
    // Empty bytes skip the open and with it the write, so a file already there is not replaced by
    // an empty one.
    const int folder = bytes.isEmpty() ? -1 : openFolderOf(file, writeError);
    // Renamed over the name from a new file beside it, so a link or file
    // someone put there is replaced as itself, never written through.
    bool written = false;
    if (folder >= 0) {
        const kx::Expected<void> renamedOver = kx::BeneathRoot::replaceFileIn(folder, file.name(), bytes, 0644, false);
        written = renamedOver.has_value();
        if (!renamedOver)
            writeError = renamedOver.error();
    }
    // The hash goes on the file just renamed in, beneath the same folder.
    if (written)
        Tarnkit::xattrSetIn(folder, file.name(), kEntitlementsHashAttribute, kx::MemoryBlock::fromBytes(hash));
    if (folder >= 0)
        ::close(folder);
    if (!written) {
        printFailure(QStringLiteral("Failed to create entitlement ") + writeError, QString(), file.nativePath());
        return {};
    }
    for (const QString& message : messages)
        run.printMessage(label, message);
    run.printMessage(label, QStringLiteral("Updated: ") + shortPath);
    return bytes;
}

} // namespace kxhelper::edits
