/*
 * Builds the one table through which settings pass between a settings dictionary and a
 * kestrixDocument. Helpers make the rows by kind of value: containers are wrapped around the
 * stored object, plain values are converted one by one, and a few rows with rules of their own are
 * written out in the table. A row holds member pointers and no document, so the same table serves
 * every document passed to it. Reading changes the document only through the row's read function;
 * writing returns the object to store, where nil means that the key is left out.
 */
#include "shared/document/DocumentSettings.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/StoredSettings.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <type_traits>

using namespace DocumentSettingsKeys;
using namespace storedSettings;

namespace {

using Stored = kx::ns::Ref<kx::ns::Object>;

// When the writer stores a container: whenever the document has one, or
// only when it holds something.
enum class Kept { WhenPresent, WhenNotEmpty };

// A section object that wraps the stored dictionary (for "bundleContents" the
// array) itself, so keys it does not know survive the next save.
template <typename Section>
DocumentSetting section(const QString& key, std::shared_ptr<Section> (kestrixDocument::*get)() const,
                        void (kestrixDocument::*set)(const std::shared_ptr<Section>&),
                        const kx::ns::Class* kind = kx::ns::Class::NSDictionary())
{
    // The lambdas capture by value because the row outlives this call: a reference to key would
    // dangle once the table is built.
    DocumentSetting setting{key,
                            [=](kestrixDocument& document, Foundation::NSMutableDictionary& settings) {
                                // When nothing is stored under the key, the setter is not called
                                // and the document keeps the section it has.
                                if (kx::ns::Object* stored = storedOfKind(settings, key, kind))
                                    (document.*set)(std::make_shared<Section>(stored));
                            },
                            [=](const kestrixDocument& document) {
                                const std::shared_ptr<Section> value = (document.*get)();
                                // Hands out the object behind the section, not a copy, so entries
                                // the section class has no accessor for are written along with the
                                // rest. A document without the section leaves the key out.
                                return value ? Stored(value->Handle()) : Stored();
                            }};
    // Decided at compile time, since the pointer conversion inside compiles only for a section
    // derived from NSMutableDictionary. For another section type the function stays empty, which
    // tells callers that the setting cannot be edited key by key.
    if constexpr (std::is_base_of_v<Foundation::NSMutableDictionary, Section>)
        setting.dictionary = [get](kestrixDocument& document) -> Foundation::NSMutableDictionary* {
            return (document.*get)().get();
        };
    return setting;
}

template <typename Container>
bool isKept(const std::shared_ptr<Container>& value, Kept kept)
{
    // A null container is never kept. An empty one is written under WhenPresent, so it is still
    // there after reopening, and left out under WhenNotEmpty.
    return value && (kept == Kept::WhenPresent || value->count() > 0);
}

// A plain dictionary of the document, sharing the stored one.
DocumentSetting dictionary(const QString& key, std::shared_ptr<Foundation::NSMutableDictionary> kestrixDocument::*member,
                           Kept kept)
{
    DocumentSetting setting{key,
                            [=](kestrixDocument& document, Foundation::NSMutableDictionary& settings) {
                                // The new wrapper replaces the document's former one, so a pointer
                                // obtained earlier through the row's dictionary function must not
                                // be used after reading.
                                if (kx::ns::Object* stored = storedDictionary(settings, key))
                                    document.*member = wrapped(stored);
                            },
                            [=](const kestrixDocument& document) {
                                const auto& value = document.*member;
                                return isKept(value, kept) ? Stored(value->Handle()) : Stored();
                            }};
    // The document still owns the dictionary; the caller gets a plain pointer, null when the
    // document has none.
    setting.dictionary = [member](kestrixDocument& document) { return (document.*member).get(); };
    return setting;
}

DocumentSetting array(const QString& key, std::shared_ptr<Foundation::NSMutableArray> kestrixDocument::*member,
                      Kept kept)
{
    // Only key, read and write are given, so readByHelper stays true and the dictionary function
    // stays empty.
    return {key,
            [=](kestrixDocument& document, Foundation::NSMutableDictionary& settings) {
                if (kx::ns::Object* stored = storedOfKind(settings, key, kx::ns::Class::NSArray()))
                    document.*member = std::make_shared<Foundation::NSMutableArray>(stored, true);
            },
            [=](const kestrixDocument& document) {
                const auto& value = document.*member;
                return isKept(value, kept) ? Stored(value->Handle()) : Stored();
            }};
}

using Take = std::function<void(kestrixDocument&, const kx::Variant& stored)>;
using Write = std::function<Stored(const kestrixDocument&)>;

// A plain value, taken only when its key is present: an absent key leaves
// the new-document value.
DocumentSetting plain(const QString& key, Take take, Write write)
{
    return {key,
            [key, take = std::move(take)](kestrixDocument& document, Foundation::NSMutableDictionary& settings) {
                // The test comes before the conversion because an absent value would convert to 0,
                // false or an empty text and overwrite the value a new document starts with.
                if (settings.hasKey(key))
                    take(document, settings.value(key));
            },
            std::move(write)};
}

// A whole number, read as a signed 64-bit one and stored as `number` makes it.
DocumentSetting integer(const QString& key, qint64 kestrixDocument::*member, Stored (*number)(qint64))
{
    // Reading is the same for both widths; only `number` decides how the value is stored, such as
    // longLong for the version number format and unsignedInt for the content options.
    return plain(
        key, [member](kestrixDocument& document, const kx::Variant& stored) { document.*member = stored.toInt64(); },
        [member, number](const kestrixDocument& document) { return number(document.*member); });
}

// Text, kept as stored (also when empty) and always written.
DocumentSetting text(const QString& key, QString kestrixDocument::*member)
{
    return plain(
        key, [member](kestrixDocument& document, const kx::Variant& stored) { document.*member = stored.toString(); },
        [member](const kestrixDocument& document) { return Stored(kx::ns::String::make(document.*member)); });
}

// Text that an absent key empties, and that is written only when it is not blank.
DocumentSetting optionalText(const QString& key, QString kestrixDocument::*member)
{
    return {key,
            [=](kestrixDocument& document, Foundation::NSMutableDictionary& settings) {
                // Not built on plain(), because the member must be assigned even without the key:
                // text left from before would otherwise survive the reading.
                document.*member = settings.value(key).toString();
            },
            [=](const kestrixDocument& document) {
                const QString& value = document.*member;
                // Trimming serves the test only. A text of two spaces leaves the key out, while "
                // a " is stored with its spaces.
                return value.trimmed().isEmpty() ? Stored() : Stored(kx::ns::String::make(value));
            }};
}

// A switch that is written only when on; a stored false reads as false.
DocumentSetting flag(const QString& key, bool kestrixDocument::*member)
{
    return plain(
        key, [member](kestrixDocument& document, const kx::Variant& stored) { document.*member = stored.toBool(); },
        [member](const kestrixDocument& document) {
            // Leaving the key out stands for off only as long as a new document starts with the
            // member off, since plain() does not touch the member then.
            return document.*member ? Stored(kx::ns::Number::withBool(true)) : Stored();
        });
}

// The console helper never packs, so its reading leaves such a setting out.
DocumentSetting notReadByHelper(DocumentSetting setting)
{
    // Changes only reading: the row is still written like the others.
    setting.readByHelper = false;
    return setting;
}

Stored longLong(qint64 value)
{
    return kx::ns::Number::withLongLong(value);
}

Stored unsignedInt(qint64 value)
{
    // The cast keeps the low 32 bits: 4294967295 is stored unchanged, 4294967296 would become 0
    // and -1 would become 4294967295.
    return kx::ns::Number::withUnsignedInt(quint32(value));
}

} // namespace

// Callers must test a row's read function before calling it: the one for kAppInfo is empty, and
// calling an empty std::function throws.
const std::vector<DocumentSetting>& documentSettings()
{
    using Document = kestrixDocument;
    using Foundation::NSMutableDictionary;
    // Built once, on the first call, and constant from then on, so references and pointers to its
    // rows stay good.
    static const std::vector<DocumentSetting> settings = {
        section(kCleaning, &Document::cleaning, &Document::setCleaning),
        section(kInfoPlist, &Document::infoPlist, &Document::setInfoPlist),
        section(kEntitlements, &Document::entitlements, &Document::setEntitlements),
        dictionary(kEntitlementsInherited, &Document::entitlementsInherited, Kept::WhenPresent),
        notReadByHelper(section(kPacking, &Document::packing, &Document::setPacking)),
        section(kSubmission, &Document::submission, &Document::setSubmission),
        section(kBundleContents, &Document::bundleContents, &Document::setBundleContents, kx::ns::Class::NSArray()),
        section(kCodesigning, &Document::codesigning, &Document::setCodesigning),
        section(kSingleFileOptions, &Document::singleFileOptions, &Document::setSingleFileOptions),
        integer(kVersionNumberFormat, &Document::versionNumberFormat, longLong),
        dictionary(kScriptGeneratorSettings, &Document::scriptGeneratorSettings, Kept::WhenPresent),
        section(kEntitlementsDebugging, &Document::entitlementsDebugging, &Document::setEntitlementsDebugging),
        dictionary(kDebuggingOptions, &Document::debuggingOptions, Kept::WhenNotEmpty),
        text(kWrappingAdditional, &Document::wrappingAdditionalCommands),
        // The folded groups of the contents list, as compact JSON text.
        plain(
            kBundleContentsCollapsed,
            [](Document& document, const kx::Variant& stored) {
                // Unusable text costs only the folding: the exception ends here and the document
                // goes on opening.
                try {
                    const kx::JSONItem parsed = kx::JSONItem::parse(stored.toString());
                    // Valid JSON of another type, such as the list [1,2], is passed over too, so
                    // the member keeps the value it had.
                    if (parsed.isObject())
                        document.bundleContentsCollapsed = parsed;
                } catch (const kx::JSONException&) {
                    // Text that does not parse leaves the empty object.
                }
            },
            [](const Document& document) {
                // With no group folded the key is left out, and reading then leaves the member
                // alone.
                if (!document.bundleContentsCollapsed || document.bundleContentsCollapsed.count() == 0)
                    return Stored();
                // The document is const here, so the compact setting is made on a local item.
                kx::JSONItem collapsed = document.bundleContentsCollapsed;
                collapsed.setCompact(true);
                return Stored(kx::ns::String::make(collapsed.toString()));
            }),
        integer(kContentOptions, &Document::contentOptions, unsignedInt),
        array(kBundleModifications, &Document::bundleModifications, Kept::WhenNotEmpty),
        dictionary(kDestination, &Document::destination, Kept::WhenPresent),
        flag(kVersionNumberIncludeStage, &Document::versionNumberIncludeStage),
        // The two formats in one text, split at the TAB.
        plain(
            kVersionNumberCustomFormat,
            [](Document& document, const kx::Variant& stored) {
                // QStringList::value() gives an empty text for a missing field, so text without a
                // TAB fills only the first format: "a" gives "a" and "". Of "a\tb\tc" the third
                // field is dropped.
                const QStringList fields = stored.toString().split(QLatin1Char('\t'));
                document.versionNumberCustomFormat = {fields.value(0), fields.value(1)};
            },
            [](const Document& document) {
                const auto& [first, second] = document.versionNumberCustomFormat;
                // Always written, as a lone TAB when both formats are empty. Neither format may
                // contain a TAB: "a\tb" with "c" would be read back as "a" and "b".
                return Stored(kx::ns::String::make(first + QLatin1Char('\t') + second));
            }),
        text(kUUID, &Document::UUID),
        {kProfiles,
         [](Document& document, NSMutableDictionary& settings) {
             // The stored dictionary is handed to the profiles object the document already has, so
             // that object must exist before reading.
             if (kx::ns::Object* stored = storedDictionary(settings, kProfiles))
                 document.profiles->setNSDictionaryValue(stored);
         },
         [](const Document& document) {
             // No profiles object, no dictionary in it and an empty dictionary all leave the key
             // out.
             kx::ns::Dictionary* stored = document.profiles ? document.profiles->NSDictionaryValue() : nullptr;
             return stored && stored->count() > 0 ? Stored(stored) : Stored();
         }},
        optionalText(kReplaceSDK, &Document::replaceSDK),
        // Read whether present or not, stored without the channel announcement.
        {kChannel,
         [](Document& document, NSMutableDictionary& settings) {
             // There is no test for the key: an absent one converts to 0, which channelOf() must
             // turn into a channel as well.
             document.mchannel = channelOf(settings.value(kChannel).toDouble());
         },
         [](const Document& document) { return Stored(kx::ns::Number::withUnsignedInt(quint32(document.channel()))); }},
        // The program that wrote the file, written fresh; only the version gate reads it.
        {kAppInfo, nullptr,
         [](const Document&) {
             const std::shared_ptr<NSMutableDictionary> appInfo = NSMutableDictionary::createWithCapacity(3);
             // The format identifier below is this program's own constant, not the one read from
             // the file, so a saved document carries the format of the program that saved it.
             appInfo->value(kAppInfoBuild, kx::ns::Number::withFloat(Tarnkit::infoBuildVersion()).get());
             appInfo->value(kAppInfoVersion, kx::ns::String::make(Tarnkit::infoVersionString()).get());
             appInfo->value(kAppInfoFormatIdentifier, kx::ns::Number::withUnsignedInt(kFormatIdentifier).get());
             return Stored(appInfo->Handle());
         }},
    };
    return settings;
}

const DocumentSetting* documentSetting(const QString& key)
{
    for (const DocumentSetting& setting : documentSettings()) {
        // The comparison is exact and covers top-level keys only: "codesigning" finds its row,
        // while the path "codesigning.team" ends in nullptr.
        if (setting.key == key)
            return &setting;
    }
    return nullptr;
}
