// The document package and its settings file, as the GUI's writer and reader
// and the console helper's reader name them. The settings file's top-level
// keys are listed in the order the writer builds the root dictionary; a key
// differs from its document property where noted.
#pragma once

#include <QString>
#include <QStringList>

namespace DocumentSettingsKeys {

// The package: a folder named "<name>.kx4".
inline const QString kPackageExtension = QStringLiteral("kx4");
inline const QString kSettingsFile = QStringLiteral("mainData.plist");
inline const QString kDocumentIconFile = QStringLiteral("documentIcon.icns");
inline const QString kHelpManifestFile = QStringLiteral("helpManifest.plist");
inline const QString kNotesFile = QStringLiteral("notes.rtf");
inline const QString kCreditsFile = QStringLiteral("Credits.rtf");
inline const QString kCreditsPackage = QStringLiteral("Credits.rtfd");
inline const QString kPackingAdditionalItemsFolder = QStringLiteral("packingAdditionalItems");
inline const QString kProfilesFolder = QStringLiteral("profiles");

// The generation of this settings format; a higher one opens locked.
inline constexpr quint32 kFormatIdentifier = 3;

// "appInfo": the program that wrote the file.
inline const QString kAppInfo = QStringLiteral("appInfo");
inline const QString kAppInfoBuild = QStringLiteral("build");
inline const QString kAppInfoVersion = QStringLiteral("version");
inline const QString kAppInfoFormatIdentifier = QStringLiteral("formatIdentifier");

inline const QString kInfoPlist = QStringLiteral("info.plist");                 // infoPlist
inline const QString kCodesigning = QStringLiteral("codesigning");
inline const QString kEntitlements = QStringLiteral("entitlements");
inline const QString kEntitlementsInherited = QStringLiteral("entitlementsInherited");
inline const QString kCleaning = QStringLiteral("cleaning");
inline const QString kChannel = QStringLiteral("channel");
inline const QString kPacking = QStringLiteral("packing");
inline const QString kSubmission = QStringLiteral("submission");
inline const QString kBundleContents = QStringLiteral("bundleContents");
inline const QString kVersionNumberFormat = QStringLiteral("versionNumberFormat");
inline const QString kEntitlementsDebugging = QStringLiteral("entitlementsDebugging");
inline const QString kUUID = QStringLiteral("UUID");
inline const QString kDestination = QStringLiteral("destination");
inline const QString kWrappingAdditional = QStringLiteral("wrappingAdditional"); // wrappingAdditionalCommands
inline const QString kContentOptions = QStringLiteral("contentOptions");
inline const QString kSingleFileOptions = QStringLiteral("singleFileOptions");
inline const QString kProfiles = QStringLiteral("profiles");
inline const QString kBundleContentsCollapsed = QStringLiteral("bundleContentsCollapsed");
inline const QString kDebuggingOptions = QStringLiteral("debuggingOptions");
inline const QString kReplaceSDK = QStringLiteral("replaceSDK");
inline const QString kScriptGeneratorSettings = QStringLiteral("scriptGeneratorSettings");
inline const QString kBundleModifications = QStringLiteral("bundleModifications");
inline const QString kVersionNumberIncludeStage = QStringLiteral("versionNumberIncludeStage");
inline const QString kVersionNumberCustomFormat = QStringLiteral("versionNumberCustomFormat");

// Every top-level key, in the writer's order.
inline const QStringList kAllKeys = {
    kAppInfo, kInfoPlist, kCodesigning, kEntitlements, kEntitlementsInherited, kCleaning, kChannel, kPacking,
    kSubmission, kBundleContents, kVersionNumberFormat, kEntitlementsDebugging, kUUID, kDestination,
    kWrappingAdditional, kContentOptions, kSingleFileOptions, kProfiles, kBundleContentsCollapsed,
    kDebuggingOptions, kReplaceSDK, kScriptGeneratorSettings, kBundleModifications, kVersionNumberIncludeStage,
    kVersionNumberCustomFormat,
};

// Keys inside "destination".
inline const QString kDestinationOptions = QStringLiteral("options");
inline const QString kDestinationPath = QStringLiteral("path");
inline const QString kDestinationSubFolderName = QStringLiteral("subFolderName");

// Notifications the document posts on the bus, with itself as sender.
inline const QString kSaveStateChanged = QStringLiteral("com.tarnwell.kestrix4.document.saveState-changed");
inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.document.channelChanged");

} // namespace DocumentSettingsKeys
