/*
 * Opens a document package, which is a folder, and builds the in-memory document from the settings
 * dictionary stored inside it. documentWithFile creates a document with the helper's starting
 * sections, checks the given item, follows an alias to the real folder and hands the parsed
 * dictionary to readSettings, which copies the stored values onto the document. Failure shows in
 * two ways: a null result when there is no usable package, or a locked document along with a
 * message when the package is there but its settings could not be read. Callers therefore have to
 * look at the message as well as the pointer.
 */
#include "helper/HelperDocumentReader.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/StoredSettings.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Dictionary.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

using namespace DocumentSettingsKeys;
using namespace storedSettings;

namespace kxhelper {

namespace {

// Each section is replaced only when its lookup yields an object, so what the document held before
// the call survives a missing section. The last two assignments, replaceSDK and the channel, are
// the exception: they have no such guard.
void readSettings(kestrixDocument& document, Foundation::NSMutableDictionary& settings)
{
    const kx::ns::Class* arrayClass = kx::ns::Class::NSArray();

    if (kx::ns::Object* stored = storedDictionary(settings, kCleaning))
        document.setCleaning(std::make_shared<kxdCleaning>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kInfoPlist))
        document.setInfoPlist(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlements))
        document.setEntitlements(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlementsInherited))
        document.entitlementsInherited = wrapped(stored);
    if (kx::ns::Object* stored = storedDictionary(settings, kSubmission))
        document.setSubmission(std::make_shared<kxdSubmission>(stored));
    if (kx::ns::Object* stored = storedOfKind(settings, kBundleContents, arrayClass))
        document.setBundleContents(std::make_shared<kxdBundleContents>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kCodesigning))
        document.setCodesigning(std::make_shared<kxdCodeSigning>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kSingleFileOptions))
        document.setSingleFileOptions(std::make_shared<kxdSingleFileOptions>(stored));
    // Plain values are guarded by hasKey, since converting an absent value would overwrite the
    // document's own default.
    if (settings.hasKey(kVersionNumberFormat))
        document.versionNumberFormat = settings.value(kVersionNumberFormat).toInt64();
    if (kx::ns::Object* stored = storedDictionary(settings, kScriptGeneratorSettings))
        document.scriptGeneratorSettings = wrapped(stored);
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlementsDebugging))
        document.setEntitlementsDebugging(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kDebuggingOptions))
        document.debuggingOptions = wrapped(stored);
    if (settings.hasKey(kWrappingAdditional))
        document.wrappingAdditionalCommands = settings.value(kWrappingAdditional).toString();
    if (settings.hasKey(kBundleContentsCollapsed)) {
        try {
            // Valid JSON that is not an object, such as [1,2], is dropped as well. Catching the
            // exception here lets the settings below still be read.
            const kx::JSONItem parsed = kx::JSONItem::parse(settings.value(kBundleContentsCollapsed).toString());
            if (parsed.isObject())
                document.bundleContentsCollapsed = parsed;
        } catch (const kx::JSONException&) {
            // Text that does not parse leaves the empty object.
        }
    }
    if (settings.hasKey(kContentOptions))
        document.contentOptions = settings.value(kContentOptions).toInt64();
    if (kx::ns::Object* stored = storedOfKind(settings, kBundleModifications, arrayClass))
        document.bundleModifications = std::make_shared<Foundation::NSMutableArray>(stored, true);
    if (kx::ns::Object* stored = storedDictionary(settings, kDestination))
        document.destination = wrapped(stored);
    if (settings.hasKey(kVersionNumberIncludeStage))
        document.versionNumberIncludeStage = settings.value(kVersionNumberIncludeStage).toBool();
    if (settings.hasKey(kVersionNumberCustomFormat)) {
        // The two fields are separated by a tab. value() gives an empty string for a missing
        // index, so "a" yields "a" and an empty second field, while "a", "b" and "c" joined by
        // tabs lose the "c".
        const QStringList fields = settings.value(kVersionNumberCustomFormat).toString().split(QLatin1Char('\t'));
        document.versionNumberCustomFormat = {fields.value(0), fields.value(1)};
    }
    if (settings.hasKey(kUUID))
        document.UUID = settings.value(kUUID).toString();
    // Filled in place rather than replaced, so the document must already own a profiles object
    // here.
    if (kx::ns::Object* stored = storedDictionary(settings, kProfiles))
        document.profiles->setNSDictionaryValue(stored);
    // wrapApplication compares the text before the first tab with "1" to decide on the executable
    // edit.
    document.replaceSDK = settings.value(kReplaceSDK).toString();
    // The wrap run picks the signing identity by this channel and also tests it as a bit in the
    // signing options.
    document.setChannel(channelOf(settings.value(kChannel).toDouble()));
}

} // namespace

// The message must come in empty: it is never cleared here, and leftover text would lock a
// document that was read without trouble.
std::shared_ptr<kestrixDocument> documentWithFile(const kx::FileItem& given, QString& message)
{
    const std::shared_ptr<kestrixDocument> document = kestrixDocument::create();
    // The helper's document has no packing section, no submission section
    // until the file holds one, and a cleaning section without lists.
    document->setPacking(nullptr);
    document->setSubmission(nullptr);
    // Has to precede readSettings, which swaps in the stored cleaning section if there is one.
    document->setCleaning(std::make_shared<kxdCleaning>(kx::ns::Dictionary::makeMutable().get()));

    if (given.isNull()) {
        message = QStringLiteral("The file is invalid (no path)");
        return nullptr;
    }
    document->locked = given.locked() || !given.isWriteable();
    document->setFile(given);

    if (!given.exists()) {
        message = QStringLiteral("The file can no longer be found at \"%1\".").arg(Tarnkit::shortpath(given.nativePath()));
        return nullptr;
    }

    // Through an alias the package is read from its target; the document's
    // file and lock stay the alias item's.
    kx::FileItem package = given;
    if (given.isAlias()) {
        const kx::FileItem target = Tarnkit::resolvedAlias(given);
        // The target must be a folder, as the settings file is looked up as its child.
        if (target.isNull() || !target.exists() || !target.isFolder()) {
            QString pointsTo = Tarnkit::resolvedAliasPath(given);
            // Fallback for a symbolic link. For anything else symLinkTarget is empty, and the
            // message then shows an empty path.
            if (pointsTo.isEmpty())
                pointsTo = QFileInfo(given.nativePath()).symLinkTarget();
            message = QStringLiteral("The original file cannot be found, it should be at \"%1\".").arg(pointsTo);
            return nullptr;
        }
        package = target;
    }

    // An alias target has passed this test already, so this catches a plain file given directly.
    if (!package.isFolder()) {
        message = QStringLiteral("Don't recognize this file type, sorry. Maybe it's from a newer version, or simply "
                                 "has the wrong file extension?");
        return nullptr;
    }

    const kx::FileItem settingsFile = package.child(kSettingsFile);
    const std::shared_ptr<Foundation::NSMutableDictionary> settings =
        Foundation::NSMutableDictionary::createWithFile(settingsFile);
    // The tests run from the most basic cause to the least: no item, no file, no read permission.
    // The last branch is left for a file that is present and readable yet gave no dictionary.
    if (!settings) {
        if (settingsFile.isNull())
            message = QStringLiteral("Unable to read mainData as it is NIL, check file permissions.");
        else if (!settingsFile.exists())
            message = QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption.");
        else if (!settingsFile.isReadable())
            message = QStringLiteral("Unable to read mainData as it's permissions prevent reading, Please use "
                                     "\"Accessmend\" from the Tarnwell website on this file.");
        else
            message = QStringLiteral("Unable to read the main data in this file, the cause is unknown at this time.");
    } else {
        readSettings(*document, *settings);
    }

    // Locked even if the item itself is writeable, because the document holds only its starting
    // values and not what the package stores.
    if (!message.isEmpty())
        document->locked = true;
    return document;
}

} // namespace kxhelper
