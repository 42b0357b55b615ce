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

// The kind each stored value must have, and for a number what it may mean.
// Both programs read a value only through its accessor, which turns another
// kind into 0 or empty and a fraction, NaN or a number out of range into
// some whole number; opening checks every listed value against this table
// first, so a document whose values cannot mean what their setting means is
// refused by name rather than read as defaults (an options text read as 0,
// or 0.5 read as 0, would wrap the source application in place).
enum class StoredKind {
    Number,     // a number of its row's domain; a true/false value counts as 0 or 1
    Switch,     // true/false, or the number 0 or 1
    Text,
    Dictionary,
    List,
    TeamText,   // the signing team as its JSON object text
};

// What a stored number may be.
struct NumberDomain {
    enum class Rule {
        Finite,  // any number but NaN and the infinities
        Whole,   // a whole number of either sign
        UpTo,    // a whole number from 0 to `limit`
        Bits,    // a whole number made only of the bits of `limit`
        OneOf,   // one of `values`
    };
    Rule rule = Rule::Finite;
    quint64 limit = 0;
    QList<quint64> values = {};
};

inline NumberDomain finite() { return {NumberDomain::Rule::Finite}; }
inline NumberDomain whole() { return {NumberDomain::Rule::Whole}; }
inline NumberDomain upTo(quint64 limit) { return {NumberDomain::Rule::UpTo, limit}; }
inline NumberDomain bits(quint64 known) { return {NumberDomain::Rule::Bits, known}; }
inline NumberDomain oneOf(QList<quint64> values) { return {NumberDomain::Rule::OneOf, 0, std::move(values)}; }

inline constexpr quint64 kUnsigned32 = 0xFFFFFFFFull;
inline constexpr quint64 kSigned64 = 0x7FFFFFFFFFFFFFFFull;
// The distribution channels as bits: 1 web, 2 App Store, 8 internal.
inline constexpr quint64 kChannelBits = 1 | 2 | 8;

// A path names a top-level key ("channel"), a key inside a dictionary
// ("codesigning.team"), the items of a list ("bundleContents[]", each a
// dictionary), a key inside each item ("bundleContents[].path") or a list
// inside a dictionary ("singleFileOptions.relativeLibraryPaths[]"). A
// container's own row comes before its keys' rows. Values not listed
// (Info.plist and entitlement dictionaries, keys of newer programs) may hold
// anything.
struct StoredValue {
    QString path;
    StoredKind kind;
    NumberDomain domain = {};
};

inline const QList<StoredValue> kStoredValues = {
    {kAppInfo, StoredKind::Dictionary},
    {QStringLiteral("appInfo.build"), StoredKind::Number, finite()},
    // Any whole number: the version gate locks every one it does not know.
    {QStringLiteral("appInfo.formatIdentifier"), StoredKind::Number, whole()},
    {kInfoPlist, StoredKind::Dictionary},
    {kCodesigning, StoredKind::Dictionary},
    {QStringLiteral("codesigning.appSandbox"), StoredKind::Number, bits(kChannelBits)},
    // The channel bits, 4 (off while debugging) and 16 (without entitlements).
    {QStringLiteral("codesigning.hardenRuntime"), StoredKind::Number, bits(kChannelBits | 4 | 16)},
    {QStringLiteral("codesigning.additional"), StoredKind::Text},
    {QStringLiteral("codesigning.iCloud"), StoredKind::Number, bits(4)},
    {QStringLiteral("codesigning.generalOptions"), StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32)},
    // 4 is no mode the settings offer, but the helper reads it as one.
    {QStringLiteral("codesigning.inheritedEntitlements"), StoredKind::Number, upTo(5)},
    {QStringLiteral("codesigning.team"), StoredKind::TeamText},
    {kEntitlements, StoredKind::Dictionary},
    {kEntitlementsInherited, StoredKind::Dictionary},
    {kCleaning, StoredKind::Dictionary},
    {QStringLiteral("cleaning.allowedArchitecturesAppStore"), StoredKind::Text},
    {QStringLiteral("cleaning.allowedArchitecturesWeb"), StoredKind::Text},
    {QStringLiteral("cleaning.languagePacksRemoveByCode"), StoredKind::Text},
    {QStringLiteral("cleaning.languagePacksProtectAppleHelpBooks"), StoredKind::Switch},
    {QStringLiteral("cleaning.languagePacksRemovePartials"), StoredKind::Switch},
    // Absent and 0 both read as the web channel.
    {kChannel, StoredKind::Number, oneOf({0, 1, 2, 8})},
    {kPacking, StoredKind::Dictionary},
    {QStringLiteral("packing.autoPackDisabled"), StoredKind::Switch},
    {QStringLiteral("packing.DMGCanvasOptions"), StoredKind::Number, bits(1)},
    {QStringLiteral("packing.DMGGenerator"), StoredKind::Number, upTo(1)},
    // Format bits: 1 zip archive, 2 installer package, 4 disk image.
    {QStringLiteral("packing.additionalFilesIncludeForFormat"), StoredKind::Number, bits(1 | 2 | 4)},
    {QStringLiteral("packing.destinationOptions"), StoredKind::Number, bits(1)},
    {QStringLiteral("packing.formats"), StoredKind::Number, bits(1 | 2 | 4)},
    {QStringLiteral("packing.internalAppStoreFormats"), StoredKind::Number, bits(1 | 2 | 4)},
    {QStringLiteral("packing.nameCleaning"), StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32)},
    {QStringLiteral("packing.universalBinarySplittingFormats"), StoredKind::Number, bits(1 | 2 | 4)},
    {QStringLiteral("packing.DMGCanvasTemplate"), StoredKind::Text},
    {QStringLiteral("packing.DROPDMGConfiguration"), StoredKind::Text},
    {QStringLiteral("packing.destinationPath"), StoredKind::Text},
    {QStringLiteral("packing.nameCleaningReplacementChar"), StoredKind::Text},
    {QStringLiteral("packing.packageName"), StoredKind::Text},
    {kSubmission, StoredKind::Dictionary},
    // Channel 8 is never submitted by itself.
    {QStringLiteral("submission.autoSubmit"), StoredKind::Number, bits(1 | 2)},
    {QStringLiteral("submission.options"), StoredKind::Number, bits(1 | 2 | 4 | 8 | 16)},
    {QStringLiteral("submission.appleSubmissionAccountID"), StoredKind::Text},
    {QStringLiteral("submission.completionShellScriptPath"), StoredKind::Text},
    {QStringLiteral("submission.notarizationAdditional"), StoredKind::Text},
    {kBundleContents, StoredKind::List},
    {QStringLiteral("bundleContents[]"), StoredKind::Dictionary},
    {QStringLiteral("bundleContents[].path"), StoredKind::Text},
    {QStringLiteral("bundleContents[].rename"), StoredKind::Text},
    {QStringLiteral("bundleContents[].iconLabel"), StoredKind::Text},
    // An internal build takes the App Store items.
    {QStringLiteral("bundleContents[].channel"), StoredKind::Number, bits(1 | 2)},
    // The bundle folders Resources (0) to PlugIns (5).
    {QStringLiteral("bundleContents[].destination"), StoredKind::Number, upTo(5)},
    {QStringLiteral("bundleContents[].options"), StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32 | 64)},
    {QStringLiteral("bundleContents[].entitlements"), StoredKind::Dictionary},
    {kVersionNumberFormat, StoredKind::Number, upTo(kSigned64)},
    {kEntitlementsDebugging, StoredKind::Dictionary},
    {kUUID, StoredKind::Text},
    {kDestination, StoredKind::Dictionary},
    // 1: the folder at "path" instead of the source's; 2: inside the sub-folder.
    {QStringLiteral("destination.options"), StoredKind::Number, bits(1 | 2)},
    {QStringLiteral("destination.path"), StoredKind::Text},
    {QStringLiteral("destination.subFolderName"), StoredKind::Text},
    {kWrappingAdditional, StoredKind::Text},
    {kContentOptions, StoredKind::Number, upTo(kUnsigned32)},
    {kSingleFileOptions, StoredKind::Dictionary},
    {QStringLiteral("singleFileOptions.shouldShow"), StoredKind::Switch},
    {QStringLiteral("singleFileOptions.identifierPrefix"), StoredKind::Text},
    {QStringLiteral("singleFileOptions.includeWithCodesign"), StoredKind::List},
    {QStringLiteral("singleFileOptions.includeWithCodesign[]"), StoredKind::Dictionary},
    {QStringLiteral("singleFileOptions.includeWithCodesign[].relativePath"), StoredKind::Text},
    {QStringLiteral("singleFileOptions.relativeLibraryPaths"), StoredKind::List},
    {QStringLiteral("singleFileOptions.relativeLibraryPaths[]"), StoredKind::Text},
    {kProfiles, StoredKind::Dictionary},
    {QStringLiteral("profiles.channels"), StoredKind::Number, bits(kChannelBits)},
    {QStringLiteral("profiles.profileNameAppStoreSubmission"), StoredKind::Text},
    {QStringLiteral("profiles.profileNameDeveloperID"), StoredKind::Text},
    {QStringLiteral("profiles.profileNameInternalRelease"), StoredKind::Text},
    {kBundleContentsCollapsed, StoredKind::Text},
    {kDebuggingOptions, StoredKind::Dictionary},
    {kReplaceSDK, StoredKind::Text},
    {kScriptGeneratorSettings, StoredKind::Dictionary},
    {kBundleModifications, StoredKind::List},
    {QStringLiteral("bundleModifications[]"), StoredKind::Dictionary},
    {QStringLiteral("bundleModifications[].path"), StoredKind::Text},
    // The actions of the item's popup: 8 main and 128 inherited
    // entitlements, 32 not signed, 256/512/1024 deleted, 2048 ignored.
    {QStringLiteral("bundleModifications[].options"), StoredKind::Number, bits(8 | 32 | 128 | 256 | 512 | 1024 | 2048)},
    {kVersionNumberIncludeStage, StoredKind::Switch},
    {kVersionNumberCustomFormat, StoredKind::Text},
};

// Notifications the document posts on the bus, with itself as sender.
inline const QString kSaveStateChanged = QStringLiteral("com.tarnwell.kestrix4.document.saveState-changed");
inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.document.channelChanged");

} // namespace DocumentSettingsKeys
