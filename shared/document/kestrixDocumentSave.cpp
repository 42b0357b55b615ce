// Writing the document package: the settings file, swapped into place whole
// so the helper reading it in its own process sees the old or the new file,
// then the document-icon alias and the help manifest.

#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

using namespace DocumentSettingsKeys;

bool kestrixDocument::save(QString& error)
{
    const kx::FileItem package = file();
    if (package.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.save has no file"));

    if (!package.exists()) {
        const bool hidden = package.extensionHidden();
        kx::FileItem folder = package;
        if (folder.createFolder())
            folder.setExtensionHidden(hidden);
    }

    const std::shared_ptr<Foundation::NSMutableDictionary> root = Foundation::NSMutableDictionary::createWithCapacity(25);
    const std::shared_ptr<Foundation::NSMutableDictionary> appInfo = Foundation::NSMutableDictionary::createWithCapacity(3);
    appInfo->value(kAppInfoBuild, kx::ns::Number::withFloat(Tarnkit::infoBuildVersion()).get());
    appInfo->value(kAppInfoVersion, kx::ns::String::make(Tarnkit::infoVersionString()).get());
    appInfo->value(kAppInfoFormatIdentifier, kx::ns::Number::withUnsignedInt(kFormatIdentifier).get());
    root->value(kAppInfo, appInfo->Handle());

    root->value(kInfoPlist, minfoPlist->Handle());
    root->value(kCodesigning, mcodesigning->Handle());
    root->value(kEntitlements, mentitlements->Handle());
    root->value(kEntitlementsInherited, entitlementsInherited->Handle());
    root->value(kCleaning, mcleaning->Handle());
    root->value(kChannel, kx::ns::Number::withUnsignedInt(quint32(mchannel)).get());
    root->value(kPacking, mpacking->Handle());
    root->value(kSubmission, msubmission->Handle());
    root->value(kBundleContents, mbundleContents->Handle());
    root->value(kVersionNumberFormat, kx::ns::Number::withLongLong(versionNumberFormat).get());
    root->value(kEntitlementsDebugging, mentitlementsDebugging->Handle());
    root->value(kUUID, kx::ns::String::make(UUID).get());
    root->value(kDestination, destination->Handle());
    root->value(kWrappingAdditional, kx::ns::String::make(wrappingAdditionalCommands).get());
    root->value(kContentOptions, kx::ns::Number::withUnsignedInt(quint32(contentOptions)).get());
    if (msingleFileOptions)
        root->value(kSingleFileOptions, msingleFileOptions->Handle());
    if (profiles) {
        kx::ns::Dictionary* stored = profiles->NSDictionaryValue();
        if (stored && stored->count() > 0)
            root->value(kProfiles, stored);
    }
    if (bundleContentsCollapsed && bundleContentsCollapsed.count() > 0) {
        kx::JSONItem collapsed = bundleContentsCollapsed;
        collapsed.setCompact(true);
        root->value(kBundleContentsCollapsed, kx::ns::String::make(collapsed.toString()).get());
    }
    if (debuggingOptions && debuggingOptions->count() > 0)
        root->value(kDebuggingOptions, debuggingOptions->Handle());
    if (!replaceSDK.trimmed().isEmpty())
        root->value(kReplaceSDK, kx::ns::String::make(replaceSDK).get());
    if (scriptGeneratorSettings)
        root->value(kScriptGeneratorSettings, scriptGeneratorSettings->Handle());
    if (bundleModifications && bundleModifications->count() > 0)
        root->value(kBundleModifications, bundleModifications->Handle());
    if (versionNumberIncludeStage)
        root->value(kVersionNumberIncludeStage, kx::ns::Number::withBool(true).get());
    root->value(kVersionNumberCustomFormat,
                kx::ns::String::make(versionNumberCustomFormat.first + QLatin1Char('\t') + versionNumberCustomFormat.second)
                    .get());

    if (!root->writeToFile(package.child(kSettingsFile), std::int64_t(Foundation::NSPropertyListXMLFormat_v1_0), error))
        return false;

    writeDocumentIcon(error);
    if (helpManifest && helpManifest->changed())
        helpManifest->save(error);
    setNeedsSaving(0);
    return true;
}

void kestrixDocument::writeDocumentIcon(QString& error)
{
    const QString iconPath = mbundleContents ? mbundleContents->mainIconPath() : QString();
    if (iconPath.isEmpty())
        return;
    const kx::FileItem package = file();
    kx::FileItem icon;
    if (iconPath.startsWith(QLatin1Char('/')))
        icon = kx::FileItem(iconPath);
    else if (kxdBundleItem::isPlainFileName(iconPath))
        icon = package.child(iconPath);
    else
        return; // a package item's path is a plain name; anything else names no file of the package
    const kx::FileItem alias = package.child(kDocumentIconFile);
    if (alias.exists() && Tarnkit::resolvedAliasPath(alias) == icon.nativePath())
        return;
    Tarnkit::createAlias(alias, icon, 0, error);
}
