// The document object: new-document settings, the change tracking on the
// eight hooked containers, the save-state and channel announcements, the
// package reference and the channel names.

#include "shared/document/kestrixDocument.h"

#include "shared/document/channelDisplayInfo.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/folderitemReference.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/DataFolderSetting.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>

#include <type_traits>

namespace {

std::shared_ptr<Foundation::NSMutableDictionary> newDictionary()
{
    return Foundation::NSMutableDictionary::createWithCapacity(1);
}

// The data folder the user chose, as the GUI keeps it in its defaults, which
// the helper shares. Empty when none was chosen, the value names no file, or
// the program did not store it (its seal does not hold).
QString chosenDataFolderPath()
{
    return DataFolderSetting::path(DataFolderSetting::sealedStored());
}

// Whether `path` is `folder` or lies below it, compared by whole path
// components: "/data/Docs2/x" is not inside "/data/Docs".
bool liesInFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Cleaning drops a closing slash and resolves "." and ".." by text alone, so "/data/Docs/"
    // equals "/data/Docs". Symbolic links are not followed.
    const QString item = QDir::cleanPath(path);
    const QString container = QDir::cleanPath(folder);
    // The root needs its own case: adding a slash to it would give "//", and a cleaned path such
    // as "/data" does not start with that.
    if (container == QStringLiteral("/"))
        return item.startsWith(QLatin1Char('/'));
    return item == container || item.startsWith(container + QLatin1Char('/'));
}

} // namespace

kestrixDocument::kestrixDocument() = default;

std::shared_ptr<kestrixDocument> kestrixDocument::create()
{
    // Filling the document needs shared_from_this(), which works only once a shared_ptr owns the
    // object. That is why the work is in construct() and not in the constructor.
    std::shared_ptr<kestrixDocument> document(new kestrixDocument());
    document->construct();
    return document;
}

void kestrixDocument::construct()
{
    // Keeps the container handlers from recording undo entries and marking the document while the
    // defaults go in; a new document would otherwise start out as changed. Setters such as
    // setChannel() do not look at this flag and still announce.
    updating = true;
    versionNumberCustomFormat = {QStringLiteral("$1.$2.$3"), QStringLiteral("$1.$2.$3")};

    // The setters are used instead of the plain fields because they also attach the change
    // handlers.
    setEntitlements(std::make_shared<DocumentDictionary>());
    setInfoPlist(std::make_shared<DocumentDictionary>());
    setCodesigning(std::make_shared<kxdCodeSigning>());
    setCleaning(std::make_shared<kxdCleaning>());
    setPacking(std::make_shared<kxdPacking>());
    setSubmission(std::make_shared<kxdSubmission>());

    setChannel(1);

    setBundleContents(std::make_shared<kxdBundleContents>());
    bundleModifications = Foundation::NSMutableArray::createWithCapacity(1);

    textReplacer = std::make_shared<dynamicTextReplacement>();
    textReplacer->setDocument(shared_from_this(), false);

    setEntitlementsDebugging(std::make_shared<DocumentDictionary>());
    debuggingOptions = newDictionary();
    UUID = Tarnkit::UUIDCreate();
    destination = newDictionary();
    bundleContentsCollapsed = kx::JSONItem::newObject();

    setSingleFileOptions(std::make_shared<kxdSingleFileOptions>());

    profiles = std::make_shared<kxdProvisionProfiles>();
    profiles->setDocument(shared_from_this());

    // A plain dictionary without handlers, like debuggingOptions and destination: changing an
    // entry in it neither marks the document nor reaches the undo stack.
    entitlementsInherited = newDictionary();
    // The two entries belong together: a child process that takes over its parent's sandbox is
    // signed with both.
    entitlementsInherited->value(QStringLiteral("com.apple.security.app-sandbox"), kx::ns::Number::withBool(true).get());
    entitlementsInherited->value(QStringLiteral("com.apple.security.inherit"), kx::ns::Number::withBool(true).get());

    // Stored with its tokens; they are filled when the text is used, so a later change of
    // publisher or year needs no edit here.
    minfoPlist->value(QStringLiteral("NSHumanReadableCopyright"),
                      kx::ns::String::make(QStringLiteral("©$(dateYear) $(publisher)\nAll rights reserved")).get());

    const std::pair<const char*, const char*> publisherKeys[] = {
        {"defaultPublisherInformation.name", "TWKXPublisherName"},
        {"defaultPublisherInformation.url", "TWKXPublisherURL"},
        {"defaultPublisherInformation.supportSite", "TWKXPublisherSupportURL"},
        {"defaultPublisherInformation.supportEmail", "TWKXPublisherSupportEmail"},
    };
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    for (const auto& [defaultsKey, infoKey] : publisherKeys) {
        const QString key = QString::fromLatin1(defaultsKey);
        // An empty default leaves the key out altogether. The replacer decides by the presence of
        // the publisher key, so an empty entry would count as a given value.
        if (defaults.stringForKey(key).isEmpty())
            continue;
        minfoPlist->value(QString::fromLatin1(infoKey), defaults.objectForKey(key).get());
    }
    // Has to follow the loop, which may already have set a name. The token put in here is resolved
    // by the replacer after its publisher step, so the signing team's name appears as publisher.
    if (minfoPlist->textValue(QStringLiteral("TWKXPublisherName")).isEmpty())
        minfoPlist->value(QStringLiteral("TWKXPublisherName"), kx::ns::String::make(QStringLiteral("$(certDeveloperName)")).get());

    destination->value(DocumentSettingsKeys::Destination::kOptions.key,
                       kx::ns::Number::withInteger(qint64(DocumentSettingsKeys::Destination::kUseSubfolder)).get());
    // For a source named "Sample" on channel 1 that keeps two architectures, the folder name
    // becomes "Sample - Website (UB)".
    destination->value(DocumentSettingsKeys::Destination::kSubFolderName.key,
                       kx::ns::String::make(QStringLiteral("$(bundleName) - $(channel) ($(bundleArch))")).get());
    // From here on, changes in the hooked containers are tracked.
    updating = false;
}

kestrixDocument::~kestrixDocument()
{
    // Containers can outlive the document (a page may still hold one); they
    // must not call back into it.
    for (DocumentDictionary* container : {static_cast<DocumentDictionary*>(mentitlements.get()),
                                          static_cast<DocumentDictionary*>(minfoPlist.get()),
                                          static_cast<DocumentDictionary*>(mcodesigning.get()),
                                          static_cast<DocumentDictionary*>(mcleaning.get()),
                                          static_cast<DocumentDictionary*>(mpacking.get()),
                                          static_cast<DocumentDictionary*>(msubmission.get()),
                                          static_cast<DocumentDictionary*>(mentitlementsDebugging.get()),
                                          static_cast<DocumentDictionary*>(msingleFileOptions.get())}) {
        // A slot can be null, since the setters accept null. Detaching touches only the container,
        // which matters because shared_from_this() can no longer be used while the document is
        // being destroyed.
        if (container)
            unhook(*container);
    }
}

// --- Change tracking -----------------------------------------------------

void kestrixDocument::markAsDirty(qint64)
{
    // Can be called for each edit: after the first one the value is already 1, and
    // setNeedsSaving() returns without a new announcement.
    setNeedsSaving(1);
}

void kestrixDocument::setNeedsSaving(qint64 value)
{
    // Only real changes of state are announced. Two edits after a save give one notice, and the
    // save that sets the value back gives the next.
    if (value == mneedsSaving)
        return;
    // Stored before the notices go out, so that an observer asking the document reads the new
    // state.
    mneedsSaving = value;
    // Unheard here (the window takes the listener below, at once); kept as the document's notice to observers.
    twNotificationCenter::send(DocumentSettingsKeys::kSaveStateChanged, kx::Variant(value),
                               kx::Variant::fromObject(shared_from_this()));
    // A copy: the listener may replace itself.
    if (const auto listener = msaveStateListener)
        listener();
}

void kestrixDocument::setChannel(quint64 value)
{
    // Choosing the current channel again sends no notice. A real change is stored and announced,
    // but this method itself neither marks the document as changed nor records an undo entry.
    if (value == mchannel)
        return;
    mchannel = value;
    // The window subscribes but follows the channel through its sidebar; kept as the document's notice to observers.
    twNotificationCenter::send(DocumentSettingsKeys::kChannelChanged, kx::Variant(value),
                               kx::Variant::fromObject(shared_from_this()));
}

void kestrixDocument::hook(DocumentDictionary& container, const QString& containerKey)
{
    // The document holds the container and the container holds these handlers, so a strong pointer
    // here would close a circle and keep both alive for good. When the document is gone, the
    // handlers answer false and the change goes through.
    const std::weak_ptr<kestrixDocument> weak = weak_from_this();
    DocumentDictionary::Handlers handlers;
    handlers.cancelRemove = [weak, containerKey](Foundation::NSMutableDictionary& dictionary, const QString& key) {
        const std::shared_ptr<kestrixDocument> document = weak.lock();
        return document ? document->valueRemoved(containerKey, dictionary, key) : false;
    };
    // The new value is ignored, because undo needs the one that is about to be replaced.
    handlers.cancelValueSet = [weak, containerKey](Foundation::NSMutableDictionary& dictionary, const QString& key,
                                                   kx::ns::Object*) {
        const std::shared_ptr<kestrixDocument> document = weak.lock();
        return document ? document->valueSet(containerKey, dictionary, key) : false;
    };
    handlers.cancelMergeIn = [weak](Foundation::NSMutableDictionary&, const Foundation::NSDictionary&) {
        const std::shared_ptr<kestrixDocument> document = weak.lock();
        return document ? document->valueMerged() : false;
    };
    container.attachHandlers(std::move(handlers));
}

void kestrixDocument::unhook(DocumentDictionary& container)
{
    container.detachHandlers();
}

template <typename T>
void kestrixDocument::replaceHooked(std::shared_ptr<T>& slot, const std::shared_ptr<T>& value, const QString& containerKey)
{
    // Setting the same object again must not detach and attach its handlers.
    if (slot == value)
        return;
    // The old container may live on elsewhere; without this step its later edits would still mark
    // this document. The exchange itself is not recorded as a change.
    if (slot)
        unhook(*slot);
    slot = value;
    if (!slot)
        return;
    // Decided at compile time, so the call is built only for the two sections named here and the
    // other container types need no such method.
    if constexpr (std::is_same_v<T, kxdPacking> || std::is_same_v<T, kxdSubmission>)
        slot->setDocument(shared_from_this());
    hook(*slot, containerKey);
}

// The handlers never refuse a change; before it is made they record the
// key's value (the change has not happened yet) and mark the document.
bool kestrixDocument::valueRemoved(const QString& containerKey, Foundation::NSMutableDictionary& container,
                                   const QString& key)
{
    if (!updating) {
        // The entry names its container by key, not by pointer. When a value of 1 is replaced by
        // 2, the entry holds 1, because the handler runs before the change.
        mundoStack.push_back({containerKey, key, kx::ns::Ref<kx::ns::Object>(container.objectForKey(key))});
        ++mtrackedChanges;
        markAsDirty(0);
    }
    return false;
}

bool kestrixDocument::valueSet(const QString& containerKey, Foundation::NSMutableDictionary& container,
                               const QString& key)
{
    if (!updating) {
        // Setting a value is recorded in the same form as removing one, so an entry does not say
        // which of the two happened.
        mundoStack.push_back({containerKey, key, kx::ns::Ref<kx::ns::Object>(container.objectForKey(key))});
        ++mtrackedChanges;
        markAsDirty(0);
    }
    return false;
}

bool kestrixDocument::valueMerged()
{
    // A merge counts as one change however many keys it brings, and it adds no undo entry. The
    // change counter can therefore be higher than the number of entries on the stack.
    if (!updating) {
        ++mtrackedChanges;
        markAsDirty(0);
    }
    return false;
}

void kestrixDocument::setEntitlements(const std::shared_ptr<DocumentDictionary>& value)
{
    // The key passed along in this and the following setters is what marks an undo entry as
    // belonging to that container, so each slot needs its own.
    replaceHooked(mentitlements, value, DocumentSettingsKeys::kEntitlements);
}

void kestrixDocument::setInfoPlist(const std::shared_ptr<DocumentDictionary>& value)
{
    replaceHooked(minfoPlist, value, DocumentSettingsKeys::kInfoPlist);
}

void kestrixDocument::setCodesigning(const std::shared_ptr<kxdCodeSigning>& value)
{
    replaceHooked(mcodesigning, value, DocumentSettingsKeys::kCodesigning);
}

void kestrixDocument::setCleaning(const std::shared_ptr<kxdCleaning>& value)
{
    replaceHooked(mcleaning, value, DocumentSettingsKeys::kCleaning);
}

void kestrixDocument::setPacking(const std::shared_ptr<kxdPacking>& value)
{
    replaceHooked(mpacking, value, DocumentSettingsKeys::kPacking);
}

void kestrixDocument::setSubmission(const std::shared_ptr<kxdSubmission>& value)
{
    replaceHooked(msubmission, value, DocumentSettingsKeys::kSubmission);
}

void kestrixDocument::setEntitlementsDebugging(const std::shared_ptr<DocumentDictionary>& value)
{
    replaceHooked(mentitlementsDebugging, value, DocumentSettingsKeys::kEntitlementsDebugging);
}

void kestrixDocument::setSingleFileOptions(const std::shared_ptr<kxdSingleFileOptions>& value)
{
    replaceHooked(msingleFileOptions, value, DocumentSettingsKeys::kSingleFileOptions);
}

void kestrixDocument::setBundleContents(const std::shared_ptr<kxdBundleContents>& value)
{
    // Not one of the hooked containers: the contents get a link to their document instead of
    // handlers. Null is accepted and clears the slot.
    mbundleContents = value;
    if (mbundleContents)
        mbundleContents->setParent(shared_from_this());
}

kx::FileItem kestrixDocument::file() const
{
    // A document without a file reference gives a default-made item, so callers need not deal with
    // a null reference.
    return mfile ? mfile->folderitemValue() : kx::FileItem();
}

void kestrixDocument::setFile(const kx::FileItem& value)
{
    // A null item clears the reference. Whether the file lies in the data folder is worked out
    // only here, so choosing another data folder later does not change the flag until the file is
    // set again.
    mfile = value.isNull() ? nullptr : std::make_shared<folderitemReference>(value, false);
    inDataFolder = !value.isNull() && liesInFolder(value.nativePath(), chosenDataFolderPath());
}

bool kestrixDocument::usesEntitlements() const
{
    // The sandbox on the current channel is enough by itself, whatever the hardened runtime says.
    if (Tarnkit::hasBitSet(mcodesigning->appSandbox(), mchannel))
        return true;
    const quint64 hardenRuntime = mcodesigning->hardenRuntime();
    // The flag for a hardened runtime without entitlements counts only when that runtime is on for
    // the current channel; with both settings off, the answer is false.
    if (Tarnkit::hasBitSet(hardenRuntime, mchannel))
        return !Tarnkit::hasBitSet(hardenRuntime, kxdCodeSigning::kHardenRuntimeWithoutEntitlements);
    return false;
}

// --- Channel names -------------------------------------------------------

QString kestrixDocument::channelDisplayName(qint64 channel)
{
    // An unknown number is shown as such, for example "Unknown Channel 4", and does not reach the
    // name table, which would answer with the website's row.
    switch (channel) {
    case 2: return channelDisplayInfo::appStoreChannelNameLong();
    case 1: return channelDisplayInfo::websiteChannelNameLong();
    case 8: return channelDisplayInfo::developerChannelNameLong();
    default: return QStringLiteral("Unknown Channel ") + QString::number(channel);
    }
}

QString kestrixDocument::channelNameShort()
{
    // These words fill "$(channel)" and with it the default subfolder name, so they are fixed and
    // do not follow the switch for the display names.
    switch (mchannel) {
    case 1: return QStringLiteral("Website");
    case 8: return QStringLiteral("Internal");
    default: return QStringLiteral("App Store");
    }
}
