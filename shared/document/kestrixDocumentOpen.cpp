// Opening a document package: step-by-step checks with one sentence per
// failure, every known setting read as stored (sections wrap the very
// dictionaries of the file, so unknown keys inside them survive the next
// save), and the gate that locks documents written by a newer program.

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/StoredSettings.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace DocumentSettingsKeys;
using namespace storedSettings;

std::shared_ptr<kestrixDocument> kestrixDocument::createWithFile(const kx::FileItem& given, QString& error)
{
    const std::shared_ptr<kestrixDocument> document = create();
    document->updating = true;

    if (given.isNull()) {
        error = QStringLiteral("The file is invalid (no path)");
        return nullptr;
    }
    document->locked = given.locked() || !given.isWriteable();
    document->setFile(given);

    if (!given.exists()) {
        error = QStringLiteral("The file can no longer be found at \"%1\".").arg(Tarnkit::shortpath(given.nativePath()));
        return nullptr;
    }

    kx::FileItem package = given;
    if (given.isAlias()) {
        const kx::FileItem target = Tarnkit::resolvedAlias(given);
        if (target.isNull() || !target.exists() || !target.isFolder()) {
            QString pointsTo = Tarnkit::resolvedAliasPath(given);
            if (pointsTo.isEmpty())
                pointsTo = QFileInfo(given.nativePath()).symLinkTarget();
            error = QStringLiteral("The original file cannot be found, it should be at \"%1\".").arg(pointsTo);
            return nullptr;
        }
        // The document is the target from here on, so that saving writes
        // where it was read from and the lock is the target's.
        package = target;
        document->locked = target.locked() || !target.isWriteable();
        document->setFile(target);
    }

    if (!package.isFolder()) {
        error = QStringLiteral("Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has "
                               "the wrong file extension?");
        return nullptr;
    }

    const kx::FileItem settingsFile = kx::FileItem::resolvingAlias(package.child(kSettingsFile).nativePath());
    const std::shared_ptr<Foundation::NSMutableDictionary> settings =
        settingsFile.isNull() ? nullptr : Foundation::NSMutableDictionary::createWithFile(settingsFile);
    if (!settings) {
        if (settingsFile.isNull())
            error = QStringLiteral("Unable to read mainData as it is NIL, check file permissions.");
        else if (!settingsFile.exists())
            error = QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption.");
        else if (!settingsFile.isReadable())
            error = QStringLiteral("Unable to read mainData as it's permissions prevent reading, Please use "
                                   "\"Accessmend\" from the Tarnwell website on this file.");
        else
            error = QStringLiteral("Unable to read the main data in this file, the cause is unknown at this time.");
    } else {
        document->readSettings(*settings, package, error);
    }

    if (!error.isEmpty())
        document->locked = true;
    document->updating = false;
    return document;
}

void kestrixDocument::readSettings(Foundation::NSMutableDictionary& settings, const kx::FileItem& package,
                                   QString& error)
{
    const kx::ns::Class* dictionaryClass = kx::ns::Class::NSDictionary();
    const kx::ns::Class* arrayClass = kx::ns::Class::NSArray();

    if (kx::ns::Object* stored = storedDictionary(settings, kCleaning))
        setCleaning(std::make_shared<kxdCleaning>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kInfoPlist))
        setInfoPlist(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlements))
        setEntitlements(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlementsInherited))
        entitlementsInherited = wrapped(stored);
    if (kx::ns::Object* stored = storedDictionary(settings, kPacking))
        setPacking(std::make_shared<kxdPacking>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kSubmission))
        setSubmission(std::make_shared<kxdSubmission>(stored));
    if (kx::ns::Object* stored = storedOfKind(settings, kBundleContents, arrayClass))
        setBundleContents(std::make_shared<kxdBundleContents>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kCodesigning))
        setCodesigning(std::make_shared<kxdCodeSigning>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kSingleFileOptions))
        setSingleFileOptions(std::make_shared<kxdSingleFileOptions>(stored));
    if (settings.hasKey(kVersionNumberFormat))
        versionNumberFormat = settings.value(kVersionNumberFormat).toInt64();
    if (kx::ns::Object* stored = storedDictionary(settings, kScriptGeneratorSettings))
        scriptGeneratorSettings = wrapped(stored);
    if (kx::ns::Object* stored = storedDictionary(settings, kEntitlementsDebugging))
        setEntitlementsDebugging(std::make_shared<DocumentDictionary>(stored));
    if (kx::ns::Object* stored = storedDictionary(settings, kDebuggingOptions))
        debuggingOptions = wrapped(stored);
    if (settings.hasKey(kWrappingAdditional))
        wrappingAdditionalCommands = settings.value(kWrappingAdditional).toString();
    if (settings.hasKey(kBundleContentsCollapsed)) {
        try {
            const kx::JSONItem parsed = kx::JSONItem::parse(settings.value(kBundleContentsCollapsed).toString());
            if (parsed.isObject())
                bundleContentsCollapsed = parsed;
        } catch (const kx::JSONException&) {
            // Text that does not parse leaves the empty object.
        }
    }
    if (settings.hasKey(kContentOptions))
        contentOptions = settings.value(kContentOptions).toInt64();
    if (kx::ns::Object* stored = storedOfKind(settings, kBundleModifications, arrayClass))
        bundleModifications = std::make_shared<Foundation::NSMutableArray>(stored, true);
    if (kx::ns::Object* stored = storedDictionary(settings, kDestination))
        destination = wrapped(stored);
    if (settings.hasKey(kVersionNumberIncludeStage))
        versionNumberIncludeStage = settings.value(kVersionNumberIncludeStage).toBool();
    if (settings.hasKey(kVersionNumberCustomFormat)) {
        const QStringList fields = settings.value(kVersionNumberCustomFormat).toString().split(QLatin1Char('\t'));
        versionNumberCustomFormat = {fields.value(0), fields.value(1)};
    }
    if (settings.hasKey(kUUID))
        UUID = settings.value(kUUID).toString();
    else
        markAsDirty(0);
    if (kx::ns::Object* stored = storedDictionary(settings, kProfiles))
        profiles->setNSDictionaryValue(stored);
    replaceSDK = settings.value(kReplaceSDK).toString();
    mchannel = channelOf(settings.value(kChannel).toDouble());

    kx::ns::Object* appInfo = storedOfKind(settings, kAppInfo, dictionaryClass);
    if (!appInfo)
        return;
    const Foundation::NSDictionary info(appInfo, true);
    const qint64 format = info.value(kAppInfoFormatIdentifier).toInt64();
    const QString storedVersion = info.value(kAppInfoVersion).toString();
    if (format > qint64(kFormatIdentifier)) {
        error = package.displayName() + QStringLiteral(" was made with a version ") + storedVersion
            + QStringLiteral(" of Kestrix, saving the file with this version will lose data.");
        return;
    }
    const float build = float(info.value(kAppInfoBuild).toDouble());
    if (build > Tarnkit::infoBuildVersion())
        error = package.displayName() + QStringLiteral(" was made with a version ") + storedVersion
            + QStringLiteral(" of Kestrix, saving the file with this version may cause data loss.");
}
