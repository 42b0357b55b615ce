// The document package and its settings file, as the GUI's writer and reader
// and the console helper's reader name them. The settings file's top-level
// keys are listed in the order the writer builds the root dictionary; a key
// differs from its document property where noted.
#pragma once

#include <QList>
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

// The kind each stored value must have. Both programs read a value only
// through its accessor, which turns another kind into 0 or empty; opening
// checks every listed value against this table first, so a document whose
// values are of another kind is refused by name rather than read as defaults
// (an options text read as 0 would wrap the source application in place).
enum class StoredKind {
    Number,     // any number; a true/false value counts as one
    Switch,     // true/false, or a number read as one
    Text,
    Dictionary,
    List,
    TeamText,   // the signing team as its JSON object text
};

// A path names a top-level key ("channel"), a key inside a dictionary
// ("codesigning.team"), the items of a list ("bundleContents[]", each a
// dictionary) or a key inside each item ("bundleContents[].path"). A
// container's own row comes before its keys' rows. Values not listed
// (Info.plist and entitlement dictionaries, keys of newer programs) may hold
// anything.
struct StoredValue {
    QString path;
    StoredKind kind;
};

inline const QList<StoredValue> kStoredValues = {
    {kAppInfo, StoredKind::Dictionary},
    {kInfoPlist, StoredKind::Dictionary},
    {kCodesigning, StoredKind::Dictionary},
    {QStringLiteral("codesigning.appSandbox"), StoredKind::Number},
    {QStringLiteral("codesigning.hardenRuntime"), StoredKind::Number},
    {QStringLiteral("codesigning.additional"), StoredKind::Text},
    {QStringLiteral("codesigning.iCloud"), StoredKind::Number},
    {QStringLiteral("codesigning.generalOptions"), StoredKind::Number},
    {QStringLiteral("codesigning.inheritedEntitlements"), StoredKind::Number},
    {QStringLiteral("codesigning.team"), StoredKind::TeamText},
    {kEntitlements, StoredKind::Dictionary},
    {kEntitlementsInherited, StoredKind::Dictionary},
    {kCleaning, StoredKind::Dictionary},
    {QStringLiteral("cleaning.allowedArchitecturesAppStore"), StoredKind::Text},
    {QStringLiteral("cleaning.allowedArchitecturesWeb"), StoredKind::Text},
    {QStringLiteral("cleaning.languagePacksRemoveByCode"), StoredKind::Text},
    {QStringLiteral("cleaning.languagePacksProtectAppleHelpBooks"), StoredKind::Switch},
    {QStringLiteral("cleaning.languagePacksRemovePartials"), StoredKind::Switch},
    {kChannel, StoredKind::Number},
    {kPacking, StoredKind::Dictionary},
    {QStringLiteral("packing.autoPackDisabled"), StoredKind::Switch},
    {QStringLiteral("packing.DMGCanvasOptions"), StoredKind::Number},
    {QStringLiteral("packing.DMGGenerator"), StoredKind::Number},
    {QStringLiteral("packing.additionalFilesIncludeForFormat"), StoredKind::Number},
    {QStringLiteral("packing.destinationOptions"), StoredKind::Number},
    {QStringLiteral("packing.formats"), StoredKind::Number},
    {QStringLiteral("packing.internalAppStoreFormats"), StoredKind::Number},
    {QStringLiteral("packing.nameCleaning"), StoredKind::Number},
    {QStringLiteral("packing.universalBinarySplittingFormats"), StoredKind::Number},
    {QStringLiteral("packing.DMGCanvasTemplate"), StoredKind::Text},
    {QStringLiteral("packing.DROPDMGConfiguration"), StoredKind::Text},
    {QStringLiteral("packing.destinationPath"), StoredKind::Text},
    {QStringLiteral("packing.nameCleaningReplacementChar"), StoredKind::Text},
    {QStringLiteral("packing.packageName"), StoredKind::Text},
    {kSubmission, StoredKind::Dictionary},
    {QStringLiteral("submission.autoSubmit"), StoredKind::Number},
    {QStringLiteral("submission.options"), StoredKind::Number},
    {QStringLiteral("submission.appleSubmissionAccountID"), StoredKind::Text},
    {QStringLiteral("submission.completionShellScriptPath"), StoredKind::Text},
    {QStringLiteral("submission.notarizationAdditional"), StoredKind::Text},
    {kBundleContents, StoredKind::List},
    {QStringLiteral("bundleContents[]"), StoredKind::Dictionary},
    {QStringLiteral("bundleContents[].path"), StoredKind::Text},
    {QStringLiteral("bundleContents[].rename"), StoredKind::Text},
    {QStringLiteral("bundleContents[].iconLabel"), StoredKind::Text},
    {QStringLiteral("bundleContents[].channel"), StoredKind::Number},
    {QStringLiteral("bundleContents[].destination"), StoredKind::Number},
    {QStringLiteral("bundleContents[].options"), StoredKind::Number},
    {QStringLiteral("bundleContents[].entitlements"), StoredKind::Dictionary},
    {kVersionNumberFormat, StoredKind::Number},
    {kEntitlementsDebugging, StoredKind::Dictionary},
    {kUUID, StoredKind::Text},
    {kDestination, StoredKind::Dictionary},
    {QStringLiteral("destination.options"), StoredKind::Number},
    {QStringLiteral("destination.path"), StoredKind::Text},
    {QStringLiteral("destination.subFolderName"), StoredKind::Text},
    {kWrappingAdditional, StoredKind::Text},
    {kContentOptions, StoredKind::Number},
    {kSingleFileOptions, StoredKind::Dictionary},
    {QStringLiteral("singleFileOptions.shouldShow"), StoredKind::Switch},
    {QStringLiteral("singleFileOptions.identifierPrefix"), StoredKind::Text},
    {kProfiles, StoredKind::Dictionary},
    {kBundleContentsCollapsed, StoredKind::Text},
    {kDebuggingOptions, StoredKind::Dictionary},
    {kReplaceSDK, StoredKind::Text},
    {kScriptGeneratorSettings, StoredKind::Dictionary},
    {kBundleModifications, StoredKind::List},
    {QStringLiteral("bundleModifications[]"), StoredKind::Dictionary},
    {QStringLiteral("bundleModifications[].path"), StoredKind::Text},
    {QStringLiteral("bundleModifications[].options"), StoredKind::Number},
    {kVersionNumberIncludeStage, StoredKind::Switch},
    {kVersionNumberCustomFormat, StoredKind::Text},
};

// Notifications the document posts on the bus, with itself as sender.
inline const QString kSaveStateChanged = QStringLiteral("com.tarnwell.kestrix4.document.saveState-changed");
inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.document.channelChanged");

} // namespace DocumentSettingsKeys
