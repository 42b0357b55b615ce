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

// How a number is stored under its key: the name-cleaning mask is a 32-bit
// unsigned number (a wider value keeps its low 32 bits), flags such as
// "autoPackDisabled" are Booleans (any number but 0 is YES).
enum class NumberStore { Integer64, Unsigned32, Boolean };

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
    // The key the value is stored under in the dictionary that holds it (a
    // top-level value's key is its path); empty for the items of a list.
    QString key = path;
    // The path of that dictionary ("packing"); empty at the top level.
    QString container = {};
    // How a number or switch is written: a switch as a Boolean, a number as a
    // 64-bit one unless the row says 32 bits. Documents written before keep
    // reading and writing each value in the width they always had. The width
    // and the blank rule below are those of set(row, v) on a section's
    // dictionary; the items of a list (bundle contents) keep their own
    // setters and widths.
    NumberStore store = kind == StoredKind::Switch ? NumberStore::Boolean : NumberStore::Integer64;
    // A text that is blank is stored as it is rather than removed.
    bool keepsBlank = kind == StoredKind::TeamText;

    StoredValue storedAs(NumberStore width) const
    {
        StoredValue row = *this;
        row.store = width;
        return row;
    }
    StoredValue keepingBlank() const
    {
        StoredValue row = *this;
        row.keepsBlank = true;
        return row;
    }
};

// The value under `key` of the dictionary (or of each list item) at `container`.
inline StoredValue inside(const QString& container, const QString& key, StoredKind kind, NumberDomain domain = {})
{
    return {container + QLatin1Char('.') + key, kind, std::move(domain), key, container};
}
inline StoredValue inside(const QString& container, const char* key, StoredKind kind, NumberDomain domain = {})
{
    return inside(container, QString::fromLatin1(key), kind, std::move(domain));
}
// The items of the list at `list`.
inline StoredValue itemsOf(const QString& list, StoredKind kind)
{
    return {list + QStringLiteral("[]"), kind, {}, QString(), list};
}

// The values inside the top-level dictionaries and lists, each named once:
// the document's accessors read and write them by these rows' keys and the
// settings pages bind their controls to the rows themselves.
namespace AppInfo {
inline const StoredValue kBuild = inside(kAppInfo, kAppInfoBuild, StoredKind::Number, finite());
// Any whole number: the version gate locks every one it does not know.
inline const StoredValue kFormatIdentifier = inside(kAppInfo, kAppInfoFormatIdentifier, StoredKind::Number, whole());
} // namespace AppInfo

namespace Codesigning {
inline const StoredValue kAppSandbox =
    inside(kCodesigning, "appSandbox", StoredKind::Number, bits(kChannelBits)).storedAs(NumberStore::Unsigned32);
// The channel bits, 4 (off while debugging) and 16 (without entitlements).
inline const StoredValue kHardenRuntime =
    inside(kCodesigning, "hardenRuntime", StoredKind::Number, bits(kChannelBits | 4 | 16))
        .storedAs(NumberStore::Unsigned32);
inline const StoredValue kAdditional = inside(kCodesigning, "additional", StoredKind::Text);
inline const StoredValue kICloud = inside(kCodesigning, "iCloud", StoredKind::Number, bits(4));
inline const StoredValue kGeneralOptions =
    inside(kCodesigning, "generalOptions", StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32))
        .storedAs(NumberStore::Unsigned32);
// 4 is no mode the settings offer, but the helper reads it as one.
inline const StoredValue kInheritedEntitlements =
    inside(kCodesigning, "inheritedEntitlements", StoredKind::Number, upTo(5));
inline const StoredValue kTeam = inside(kCodesigning, "team", StoredKind::TeamText);
} // namespace Codesigning

namespace Cleaning {
// The two architecture lists are always stored, an empty text too.
inline const StoredValue kAllowedArchitecturesAppStore =
    inside(kCleaning, "allowedArchitecturesAppStore", StoredKind::Text).keepingBlank();
inline const StoredValue kAllowedArchitecturesWeb =
    inside(kCleaning, "allowedArchitecturesWeb", StoredKind::Text).keepingBlank();
inline const StoredValue kLanguagePacksRemoveByCode = inside(kCleaning, "languagePacksRemoveByCode", StoredKind::Text);
inline const StoredValue kLanguagePacksProtectAppleHelpBooks =
    inside(kCleaning, "languagePacksProtectAppleHelpBooks", StoredKind::Switch);
inline const StoredValue kLanguagePacksRemovePartials =
    inside(kCleaning, "languagePacksRemovePartials", StoredKind::Switch);
} // namespace Cleaning

// Format bits: 1 zip archive, 2 installer package, 4 disk image.
inline constexpr quint64 kFormatBits = 1 | 2 | 4;

namespace Packing {
inline const StoredValue kAutoPackDisabled = inside(kPacking, "autoPackDisabled", StoredKind::Switch);
inline const StoredValue kDMGCanvasOptions = inside(kPacking, "DMGCanvasOptions", StoredKind::Number, bits(1));
inline const StoredValue kDMGGenerator = inside(kPacking, "DMGGenerator", StoredKind::Number, upTo(1));
inline const StoredValue kAdditionalFilesIncludeForFormat =
    inside(kPacking, "additionalFilesIncludeForFormat", StoredKind::Number, bits(kFormatBits));
inline const StoredValue kDestinationOptions = inside(kPacking, "destinationOptions", StoredKind::Number, bits(1));
inline const StoredValue kFormats = inside(kPacking, "formats", StoredKind::Number, bits(kFormatBits));
inline const StoredValue kInternalAppStoreFormats =
    inside(kPacking, "internalAppStoreFormats", StoredKind::Number, bits(kFormatBits));
inline const StoredValue kNameCleaning =
    inside(kPacking, "nameCleaning", StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32))
        .storedAs(NumberStore::Unsigned32);
inline const StoredValue kUniversalBinarySplittingFormats =
    inside(kPacking, "universalBinarySplittingFormats", StoredKind::Number, bits(kFormatBits));
inline const StoredValue kDMGCanvasTemplate = inside(kPacking, "DMGCanvasTemplate", StoredKind::Text);
inline const StoredValue kDROPDMGConfiguration = inside(kPacking, "DROPDMGConfiguration", StoredKind::Text);
inline const StoredValue kDestinationPath = inside(kPacking, "destinationPath", StoredKind::Text);
inline const StoredValue kNameCleaningReplacementChar =
    inside(kPacking, "nameCleaningReplacementChar", StoredKind::Text);
inline const StoredValue kPackageName = inside(kPacking, "packageName", StoredKind::Text);
} // namespace Packing

namespace Submission {
// Channel 8 is never submitted by itself.
inline const StoredValue kAutoSubmit =
    inside(kSubmission, "autoSubmit", StoredKind::Number, bits(1 | 2)).storedAs(NumberStore::Unsigned32);
inline const StoredValue kOptions =
    inside(kSubmission, "options", StoredKind::Number, bits(1 | 2 | 4 | 8 | 16)).storedAs(NumberStore::Unsigned32);
// Always stored, an empty text too.
inline const StoredValue kAppleSubmissionAccountID =
    inside(kSubmission, "appleSubmissionAccountID", StoredKind::Text).keepingBlank();
inline const StoredValue kCompletionShellScriptPath =
    inside(kSubmission, "completionShellScriptPath", StoredKind::Text);
inline const StoredValue kNotarizationAdditional = inside(kSubmission, "notarizationAdditional", StoredKind::Text);
} // namespace Submission

namespace BundleContents {
inline const StoredValue kItem = itemsOf(kBundleContents, StoredKind::Dictionary);
inline const StoredValue kPath = inside(kItem.path, "path", StoredKind::Text);
inline const StoredValue kRename = inside(kItem.path, "rename", StoredKind::Text);
inline const StoredValue kIconLabel = inside(kItem.path, "iconLabel", StoredKind::Text);
// An internal build takes the App Store items.
inline const StoredValue kChannel = inside(kItem.path, "channel", StoredKind::Number, bits(1 | 2));
// The bundle folders Resources (0) to PlugIns (5).
inline const StoredValue kDestination = inside(kItem.path, "destination", StoredKind::Number, upTo(5));
inline const StoredValue kOptions =
    inside(kItem.path, "options", StoredKind::Number, bits(1 | 2 | 4 | 8 | 16 | 32 | 64));
inline const StoredValue kEntitlements = inside(kItem.path, "entitlements", StoredKind::Dictionary);
} // namespace BundleContents

// Where the release goes; read through DocumentDestination.
namespace Destination {
// "To folder": the folder at "path" instead of the source's.
inline constexpr quint64 kToFolder = 1;
// "Use Subfolder": inside the sub-folder "subFolderName" names.
inline constexpr quint64 kUseSubfolder = 2;
inline const StoredValue kOptions =
    inside(kDestination, "options", StoredKind::Number, bits(kToFolder | kUseSubfolder));
inline const StoredValue kPath = inside(kDestination, "path", StoredKind::Text);
inline const StoredValue kSubFolderName = inside(kDestination, "subFolderName", StoredKind::Text);
} // namespace Destination

namespace SingleFileOptions {
inline const StoredValue kShouldShow = inside(kSingleFileOptions, "shouldShow", StoredKind::Switch);
inline const StoredValue kIdentifierPrefix = inside(kSingleFileOptions, "identifierPrefix", StoredKind::Text);
inline const StoredValue kIncludeWithCodesign = inside(kSingleFileOptions, "includeWithCodesign", StoredKind::List);
inline const StoredValue kIncludeWithCodesignItem = itemsOf(kIncludeWithCodesign.path, StoredKind::Dictionary);
inline const StoredValue kRelativePath = inside(kIncludeWithCodesignItem.path, "relativePath", StoredKind::Text);
inline const StoredValue kRelativeLibraryPaths = inside(kSingleFileOptions, "relativeLibraryPaths", StoredKind::List);
inline const StoredValue kRelativeLibraryPathsItem = itemsOf(kRelativeLibraryPaths.path, StoredKind::Text);
} // namespace SingleFileOptions

namespace Profiles {
inline const StoredValue kChannels = inside(kProfiles, "channels", StoredKind::Number, bits(kChannelBits));
inline const StoredValue kProfileNameAppStoreSubmission =
    inside(kProfiles, "profileNameAppStoreSubmission", StoredKind::Text);
inline const StoredValue kProfileNameDeveloperID = inside(kProfiles, "profileNameDeveloperID", StoredKind::Text);
inline const StoredValue kProfileNameInternalRelease =
    inside(kProfiles, "profileNameInternalRelease", StoredKind::Text);
} // namespace Profiles

namespace BundleModifications {
inline const StoredValue kItem = itemsOf(kBundleModifications, StoredKind::Dictionary);
inline const StoredValue kPath = inside(kItem.path, "path", StoredKind::Text);
// The actions of the item's popup: 8 main and 128 inherited
// entitlements, 32 not signed, 256/512/1024 deleted, 2048 ignored.
inline const StoredValue kOptions =
    inside(kItem.path, "options", StoredKind::Number, bits(8 | 32 | 128 | 256 | 512 | 1024 | 2048));
} // namespace BundleModifications

// Every listed value, each container before its values.
inline const QList<StoredValue> kStoredValues = {
    {kAppInfo, StoredKind::Dictionary},
    AppInfo::kBuild,
    AppInfo::kFormatIdentifier,
    {kInfoPlist, StoredKind::Dictionary},
    {kCodesigning, StoredKind::Dictionary},
    Codesigning::kAppSandbox,
    Codesigning::kHardenRuntime,
    Codesigning::kAdditional,
    Codesigning::kICloud,
    Codesigning::kGeneralOptions,
    Codesigning::kInheritedEntitlements,
    Codesigning::kTeam,
    {kEntitlements, StoredKind::Dictionary},
    {kEntitlementsInherited, StoredKind::Dictionary},
    {kCleaning, StoredKind::Dictionary},
    Cleaning::kAllowedArchitecturesAppStore,
    Cleaning::kAllowedArchitecturesWeb,
    Cleaning::kLanguagePacksRemoveByCode,
    Cleaning::kLanguagePacksProtectAppleHelpBooks,
    Cleaning::kLanguagePacksRemovePartials,
    // Absent and 0 both read as the web channel.
    {kChannel, StoredKind::Number, oneOf({0, 1, 2, 8})},
    {kPacking, StoredKind::Dictionary},
    Packing::kAutoPackDisabled,
    Packing::kDMGCanvasOptions,
    Packing::kDMGGenerator,
    Packing::kAdditionalFilesIncludeForFormat,
    Packing::kDestinationOptions,
    Packing::kFormats,
    Packing::kInternalAppStoreFormats,
    Packing::kNameCleaning,
    Packing::kUniversalBinarySplittingFormats,
    Packing::kDMGCanvasTemplate,
    Packing::kDROPDMGConfiguration,
    Packing::kDestinationPath,
    Packing::kNameCleaningReplacementChar,
    Packing::kPackageName,
    {kSubmission, StoredKind::Dictionary},
    Submission::kAutoSubmit,
    Submission::kOptions,
    Submission::kAppleSubmissionAccountID,
    Submission::kCompletionShellScriptPath,
    Submission::kNotarizationAdditional,
    {kBundleContents, StoredKind::List},
    BundleContents::kItem,
    BundleContents::kPath,
    BundleContents::kRename,
    BundleContents::kIconLabel,
    BundleContents::kChannel,
    BundleContents::kDestination,
    BundleContents::kOptions,
    BundleContents::kEntitlements,
    {kVersionNumberFormat, StoredKind::Number, upTo(kSigned64)},
    {kEntitlementsDebugging, StoredKind::Dictionary},
    {kUUID, StoredKind::Text},
    {kDestination, StoredKind::Dictionary},
    Destination::kOptions,
    Destination::kPath,
    Destination::kSubFolderName,
    {kWrappingAdditional, StoredKind::Text},
    {kContentOptions, StoredKind::Number, upTo(kUnsigned32)},
    {kSingleFileOptions, StoredKind::Dictionary},
    SingleFileOptions::kShouldShow,
    SingleFileOptions::kIdentifierPrefix,
    SingleFileOptions::kIncludeWithCodesign,
    SingleFileOptions::kIncludeWithCodesignItem,
    SingleFileOptions::kRelativePath,
    SingleFileOptions::kRelativeLibraryPaths,
    SingleFileOptions::kRelativeLibraryPathsItem,
    {kProfiles, StoredKind::Dictionary},
    Profiles::kChannels,
    Profiles::kProfileNameAppStoreSubmission,
    Profiles::kProfileNameDeveloperID,
    Profiles::kProfileNameInternalRelease,
    {kBundleContentsCollapsed, StoredKind::Text},
    {kDebuggingOptions, StoredKind::Dictionary},
    {kReplaceSDK, StoredKind::Text},
    {kScriptGeneratorSettings, StoredKind::Dictionary},
    {kBundleModifications, StoredKind::List},
    BundleModifications::kItem,
    BundleModifications::kPath,
    BundleModifications::kOptions,
    {kVersionNumberIncludeStage, StoredKind::Switch},
    {kVersionNumberCustomFormat, StoredKind::Text},
};

// Notifications the document posts on the bus, with itself as sender.
inline const QString kSaveStateChanged = QStringLiteral("com.tarnwell.kestrix4.document.saveState-changed");
inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.document.channelChanged");

} // namespace DocumentSettingsKeys
