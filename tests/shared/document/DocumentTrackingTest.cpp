// A new document's settings, the change tracking on its eight hooked
// containers, its announcements on the bus, and the sections' stored forms.

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace kxtest {
namespace {

using namespace DocumentSettingsKeys;

// Makes a string object that can be passed as a bare pointer. The static list holds a reference to
// each one until the program ends; without it the string would lose its owner on return. Growth of
// the list moves the references, not the strings, so earlier pointers stay valid.
kx::ns::Object* text(const QString& value)
{
    static std::vector<kx::ns::Ref<kx::ns::String>> kept;
    kept.push_back(kx::ns::String::make(value));
    return kept.back().get();
}

// Keeps the dictionary's own key order, so comparing with a list checks the order of the keys as
// well as their presence.
QStringList keysOf(const Foundation::NSDictionary& dictionary)
{
    return dictionary.nativeDictionary()->keys();
}

// Creation fills the sections with defaults without counting as an edit: the document needs no
// saving and posts no save state. The channel is the one thing checked here that it does announce.
TEST_F(DocumentTest, NewDocumentStartsCleanWithItsDefaults)
{
    const auto document = kestrixDocument::create();
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(bus->named(kSaveStateChanged).empty());
    const auto channelPosts = bus->named(kChannelChanged);
    // Must be an ASSERT, since the next lines index the first post.
    ASSERT_EQ(channelPosts.size(), 1u);
    EXPECT_EQ(channelPosts[0].value.toInt64(), 1);
    EXPECT_EQ(channelPosts[0].sender.toObject<kestrixDocument>(), document);

    EXPECT_EQ(keysOf(*document->infoPlist()), (QStringList{"NSHumanReadableCopyright", "TWKXPublisherName"}));
    EXPECT_EQ(document->infoPlist()->textValue("NSHumanReadableCopyright"), "©$(dateYear) $(publisher)\nAll rights reserved");
    EXPECT_EQ(document->infoPlist()->textValue("TWKXPublisherName"), "$(certDeveloperName)");
    // The expected order is not alphabetical, so a dictionary that sorted its keys would fail
    // here.
    EXPECT_EQ(keysOf(*document->codesigning()), (QStringList{"appSandbox", "hardenRuntime", "generalOptions"}));
    EXPECT_EQ(document->codesigning()->appSandbox(), 10u);
    EXPECT_EQ(document->codesigning()->hardenRuntime(), 1u);
    EXPECT_EQ(document->codesigning()->generalOptions(), 32);
    EXPECT_EQ(keysOf(*document->cleaning()),
              (QStringList{"allowedArchitecturesWeb", "allowedArchitecturesAppStore", "languagePacksProtectAppleHelpBooks"}));
    EXPECT_EQ(keysOf(*document->packing()), (QStringList{"nameCleaningReplacementChar", "packageName"}));
    EXPECT_EQ(document->packing()->packageName(), "$(bundleName) $(bundleVerString)");
    EXPECT_EQ(document->submission()->count(), 0);
    EXPECT_EQ(document->singleFileOptions()->count(), 0);
    // Sections refer back to their document. Later tests depend on that link, for example to find
    // the channel when deciding on automatic submission.
    EXPECT_EQ(document->packing()->document(), document);
    EXPECT_EQ(document->submission()->document(), document);
    EXPECT_EQ(document->bundleContents()->parent(), document);
    EXPECT_EQ(document->profiles->document(), document);
    EXPECT_EQ(document->destination->value("options").toInt64(), 2);
    EXPECT_EQ(document->destination->value("subFolderName").toString(), "$(bundleName) - $(channel) ($(bundleArch))");
    EXPECT_TRUE(document->entitlementsInherited->value("com.apple.security.app-sandbox").toBool());
    EXPECT_TRUE(document->entitlementsInherited->value("com.apple.security.inherit").toBool());
    EXPECT_EQ(document->UUID.size(), 36);
    // Equal to its own upper-case form, so the hexadecimal letters are stored in capitals; 36 is
    // the length of a UUID written with hyphens.
    EXPECT_EQ(document->UUID, document->UUID.toUpper());
    EXPECT_EQ(document->versionNumberCustomFormat, std::make_pair(QString("$1.$2.$3"), QString("$1.$2.$3")));
    EXPECT_EQ(document->channel(), 1u);
    EXPECT_FALSE(document->locked);
}

// The defaults are set before create, which reads them. An empty value counts as unset: the
// support email stored as "" and the support URL that was not stored both leave their key out. A
// stored name replaces the $(certDeveloperName) placeholder.
TEST_F(DocumentTest, PublisherDefaultsFillTheInfoPlist)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    ASSERT_TRUE(defaults.setString("Tarn & Co", "defaultPublisherInformation.name"));
    ASSERT_TRUE(defaults.setString("https://example.com", "defaultPublisherInformation.url"));
    ASSERT_TRUE(defaults.setString("", "defaultPublisherInformation.supportEmail"));
    const auto document = kestrixDocument::create();
    EXPECT_EQ(document->infoPlist()->textValue("TWKXPublisherName"), "Tarn & Co");
    EXPECT_EQ(document->infoPlist()->textValue("TWKXPublisherURL"), "https://example.com");
    EXPECT_FALSE(document->infoPlist()->hasKey("TWKXPublisherSupportEmail"));
    EXPECT_FALSE(document->infoPlist()->hasKey("TWKXPublisherSupportURL"));
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(DocumentTest, EveryEditThroughTheEightHookedContainersMarksTheDocument)
{
    using Edit = std::function<void(kestrixDocument&)>;
    // Each edit runs on a document of its own. The list fixes some less obvious rules: removing an
    // absent key counts as a change, and so does storing an empty account ID.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"entitlements set", [](kestrixDocument& d) { d.entitlements()->value("com.apple.security.get-task-allow", text("x")); }},
        {"infoPlist remove", [](kestrixDocument& d) { d.infoPlist()->remove("NSHumanReadableCopyright"); }},
        {"infoPlist remove absent", [](kestrixDocument& d) { d.infoPlist()->remove("NoSuchKey"); }},
        {"codesigning property", [](kestrixDocument& d) { d.codesigning()->setAppSandbox(2); }},
        {"cleaning removeAll", [](kestrixDocument& d) { d.cleaning()->removeAll(); }},
        {"packing property", [](kestrixDocument& d) { d.packing()->setAutoPackDisabled(true); }},
        {"submission property", [](kestrixDocument& d) { d.submission()->setAppleAccountID(""); }},
        {"entitlementsDebugging set", [](kestrixDocument& d) { d.entitlementsDebugging()->value("k", text("v")); }},
        {"singleFileOptions property", [](kestrixDocument& d) { d.singleFileOptions()->setIdentifierPrefix("com.x"); }},
        {"entitlements mergeIn", [](kestrixDocument& d) {
             // The source dictionary is released when the lambda ends, after the merge is done.
             // The edit is charged to the document that owns the target.
             auto other = Foundation::NSMutableDictionary::createWithCapacity(1);
             other->value("a", text("b"));
             d.entitlements()->mergeIn(other.get());
         }},
    };
    for (const auto& [name, edit] : edits) {
        bus->posts.clear();
        const auto document = kestrixDocument::create();
        // Drops what creation posted, so what remains on the bus comes from the edit alone.
        bus->posts.clear();
        edit(*document);
        EXPECT_EQ(document->needsSaving(), 1) << name;
        const auto posts = bus->named(kSaveStateChanged);
        ASSERT_EQ(posts.size(), 1u) << name;
        EXPECT_EQ(posts[0].value.toInt64(), 1) << name;
        EXPECT_EQ(posts[0].sender.toObject<kestrixDocument>(), document) << name;
        // The post marks the step from 0 to 1, not the edit itself. The bus is not cleared in
        // between, so the count stays at 1 with the document already marked.
        edit(*document); // a second change posts nothing more
        EXPECT_EQ(bus->named(kSaveStateChanged).size(), 1u) << name;
    }
}

// Code that changes these parts has to call markAsDirty itself, or the change leaves the document
// looking saved. Some edits here do go to hooked sections, but by routes that bypass the tracking:
// a nil value and the single-file list.
TEST_F(DocumentTest, EditsOutsideTheHookedContainersWaitForMarkAsDirty)
{
    using Edit = std::function<void(kestrixDocument&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"destination", [](kestrixDocument& d) { d.destination->value("path", text("/tmp")); }},
        {"entitlementsInherited", [](kestrixDocument& d) { d.entitlementsInherited->remove("com.apple.security.inherit"); }},
        {"debuggingOptions", [](kestrixDocument& d) { d.debuggingOptions->value("x", text("y")); }},
        {"bundleModifications", [](kestrixDocument& d) { d.bundleModifications->addObject(text("x")); }},
        {"bundle item appended and edited", [](kestrixDocument& d) {
             // The item is appended first and changed afterwards, so the case covers both the list
             // and an item already in it.
             auto item = std::make_shared<kxdBundleItem>();
             d.bundleContents()->append(item);
             item->setPath("/tmp/x.rtf");
             item->setOptions(8);
         }},
        {"channel", [](kestrixDocument& d) { d.setChannel(2); }},
        {"nil value into a hooked section", [](kestrixDocument& d) { d.codesigning()->value("appSandbox", nullptr); }},
        {"single-file list written straight", [](kestrixDocument& d) {
             // Writes a list and then clears it again; neither direction marks the document,
             // although other properties of this section do.
             d.singleFileOptions()->setAdditionalItemsToCodesign(kx::ns::Array::makeMutable().get());
             d.singleFileOptions()->setAdditionalItemsToCodesign(nullptr);
         }},
        {"plain fields", [](kestrixDocument& d) { d.replaceSDK = "1\t10.13"; d.contentOptions = 4; }},
    };
    for (const auto& [name, edit] : edits) {
        const auto document = kestrixDocument::create();
        bus->posts.clear();
        edit(*document);
        EXPECT_EQ(document->needsSaving(), 0) << name;
        EXPECT_TRUE(bus->named(kSaveStateChanged).empty()) << name;
        // The argument is not the new state: passing 0 still leaves needsSaving at 1 and posts
        // once.
        document->markAsDirty(0);
        EXPECT_EQ(document->needsSaving(), 1) << name;
        EXPECT_EQ(bus->named(kSaveStateChanged).size(), 1u) << name;
    }
}

TEST_F(DocumentTest, ReplacedSectionsAreUnhookedAndTheNewOnesHooked)
{
    auto document = kestrixDocument::create();
    const auto old = document->packing();
    // Built without a document; setPacking supplies the link checked below and attaches the change
    // tracking.
    const auto replacement = std::make_shared<kxdPacking>();
    document->setPacking(replacement);
    EXPECT_EQ(replacement->document(), document);
    old->setPackageName("old");
    // Covers two steps at once: neither exchanging the section nor editing the detached one marks
    // the document.
    EXPECT_EQ(document->needsSaving(), 0);
    replacement->setPackageName("new");
    EXPECT_EQ(document->needsSaving(), 1);

    // Removes the channel post from creation and the save-state post from the edit above, so the
    // check below can demand an entirely empty bus.
    bus->posts.clear();
    document->setPacking(replacement); // the same object: nothing happens
    // The document is already marked and already on channel 1, so both setters are given the
    // current value and must stay silent.
    document->setNeedsSaving(1);
    document->setChannel(1);
    EXPECT_TRUE(bus->posts.empty());

    // A section that outlives its document still takes changes.
    auto survivor = document->codesigning();
    std::weak_ptr<kestrixDocument> gone = document;
    // The test still holds a section here, so the document can expire only if its sections do not
    // own it.
    document.reset();
    EXPECT_TRUE(gone.expired());
    // The change hook runs into a document that is gone and has to cope with that; the value is
    // stored all the same.
    survivor->setAppSandbox(1);
    EXPECT_EQ(survivor->appSandbox(), 1u);
    EXPECT_FALSE(old->document());
}

TEST_F(DocumentTest, UsesEntitlementsFollowsTheChannelBits)
{
    struct Case { quint64 channel, sandbox, harden; bool expected; };
    // The cases fit one rule: the channel's bit must be set in the sandbox or the hardening value,
    // and 16 in the hardening value rules entitlements out. Channel 2 with hardening 18 (16 + 2)
    // gives false, while channel 1 with sandbox 10 (8 + 2) gives true through hardening 1.
    for (const Case& c : {Case{2, 2, 0, true}, Case{2, 0, 2, true}, Case{2, 0, 18, false}, Case{2, 1, 1, false},
                          Case{1, 10, 1, true}, Case{8, 10, 1, true}, Case{1, 0, 17, false}}) {
        const auto document = kestrixDocument::create();
        document->setChannel(c.channel);
        document->codesigning()->setAppSandbox(c.sandbox);
        document->codesigning()->setHardenRuntime(c.harden);
        EXPECT_EQ(document->usesEntitlements(), c.expected) << c.channel << " " << c.sandbox << " " << c.harden;
    }
}

// Setters differ in what they do with an empty value: some remove the key, others store it.
// Presence of the key is therefore tested apart from the value read back.
TEST_F(DocumentTest, SectionWriteRules)
{
    const auto document = kestrixDocument::create();
    auto signing = document->codesigning();
    // A new document holds 10 here, so this shows that zero removes an existing key.
    signing->setAppSandbox(0);
    EXPECT_FALSE(signing->hasKey("appSandbox"));
    signing->setInheritedEntitlements(kxdCodeSigning::automatic);
    EXPECT_FALSE(signing->hasKey("inheritedEntitlements"));
    signing->setAdditional("   ");
    EXPECT_FALSE(signing->hasKey("additional"));
    // Blank text is dropped, but text with content is stored as given, with its outer spaces.
    signing->setAdditional(" --deep ");
    EXPECT_EQ(signing->additional(), " --deep ");
    signing->setHardenRuntime(0x1'0000'0011ull); // only the low 32 bits are stored
    EXPECT_EQ(signing->hardenRuntime(), 0x11u);

    auto cleaning = document->cleaning();
    // Unlike the additional signing text, an empty architecture list is a value of its own and
    // keeps its key.
    cleaning->setAllowedArchitecturesWeb("");
    EXPECT_TRUE(cleaning->hasKey("allowedArchitecturesWeb"));
    EXPECT_EQ(cleaning->allowedArchitecturesWeb(), "");
    // The key is present in a new document; false is expressed by taking it out, not by storing
    // false.
    cleaning->setLanguagePacksProtectAppleHelpBooks(false);
    EXPECT_FALSE(cleaning->hasKey("languagePacksProtectAppleHelpBooks"));
    cleaning->setLanguagePacksRemoveByCode("  ");
    EXPECT_FALSE(cleaning->hasKey("languagePacksRemoveByCode"));
    // Cuts the name at its dot and turns a hyphen into an underscore. With nothing before the dot,
    // as in .hidden, the result is empty.
    EXPECT_EQ(kxdCleaning::languageCodeClean("pt-BR.lproj"), "pt_BR");
    EXPECT_EQ(kxdCleaning::languageCodeClean("en"), "en");
    EXPECT_EQ(kxdCleaning::languageCodeClean(".hidden"), "");
    EXPECT_EQ(kxdCleaning::languageCodeDisplayName("de.lproj"), "German");
    EXPECT_EQ(kxdCleaning::languageCodeDisplayName("Base.lproj"), "Base");
    // A code without a known language name falls back to the cleaned code.
    EXPECT_EQ(kxdCleaning::languageCodeDisplayName("qqq.lproj"), "qqq");

    auto submission = document->submission();
    EXPECT_FALSE(submission->shouldAutoSubmit());
    // The value is a set of channel bits: 3 is 1 + 2, so channels 1 and 2 submit and channel 8
    // does not. With 2 alone, further down, channel 1 no longer matches.
    submission->setAutoSubmit(3);
    for (const auto& [channel, expected] : std::vector<std::pair<quint64, bool>>{{1, true}, {2, true}, {8, false}}) {
        document->setChannel(channel);
        EXPECT_EQ(submission->shouldAutoSubmit(), expected) << channel;
    }
    submission->setAutoSubmit(2);
    document->setChannel(1);
    EXPECT_FALSE(submission->shouldAutoSubmit());
    // An empty account ID is stored, whereas the blank notarization text below it is not.
    submission->setAppleAccountID("");
    EXPECT_TRUE(submission->hasKey("appleSubmissionAccountID"));
    submission->setNotarizationAdditional("  ");
    EXPECT_FALSE(submission->hasKey("notarizationAdditional"));
    // Writing 4 first puts the key there, so the check proves that 0 removes it.
    submission->setOptions(4);
    submission->setOptions(0);
    EXPECT_FALSE(submission->hasKey("options"));
    // A section without a document has no channel to compare with, and it throws instead of
    // answering false.
    EXPECT_THROW(kxdSubmission().shouldAutoSubmit(), kx::NilObjectException);

    auto packing = document->packing();
    // The format getters depend on the channel. On channel 2 the zip format reads false even after
    // being set, and the installer reads true without being set.
    document->setChannel(2);
    packing->setMakeZipFile(true);
    EXPECT_FALSE(packing->makeZipFile());
    EXPECT_TRUE(packing->makeAppleInstaller());
    document->setChannel(8);
    // On channel 8 the choice ends up in internalAppStoreFormats. The developer ID formats set
    // below have a separate key, formats.
    packing->setMakeDMGFile(true);
    EXPECT_EQ(packing->internalAppStoreFormats(), 4);
    packing->setDropDMGConfiguration("cfg");
    // The stored key is spelled differently from the property, so existing settings files depend
    // on this exact text.
    EXPECT_TRUE(packing->hasKey("DROPDMGConfiguration"));
    packing->setDeveloperIDFormats(1);
    EXPECT_TRUE(packing->hasKey("formats"));

    auto single = document->singleFileOptions();
    // The space, the underscore and the accented letter are dropped; plain letters, digits, the
    // hyphen and the dot stay.
    EXPECT_EQ(kxdSingleFileOptions::cleanFileName("my tool_ é-1.2"), "mytool-1.2");
    EXPECT_FALSE(single->hasAdditionalItemsToCodesign());
    // The type of the stored object is checked, so a string under this key does not count as a
    // list.
    single->setAdditionalItemsToCodesign(text("not an array"));
    EXPECT_FALSE(single->hasAdditionalItemsToCodesign());
}

TEST_F(DocumentTest, TeamIsRebuiltOnceAndAFailureIsLoggedEachTime)
{
    auto services = std::make_shared<FakeSigningServices>();
    // Has to be registered before a team is rebuilt from its text; TearDown removes it again.
    DocumentSigningServices::registerServices(services);
    const auto document = kestrixDocument::create();
    auto signing = document->codesigning();
    EXPECT_FALSE(signing->team());

    auto team = std::make_shared<FakeTeam>();
    team->setName("Tarn \"Quoted\" Ltd");
    team->setID("ABCDE12345");
    signing->setTeam(team);
    EXPECT_EQ(signing->textValue("team"), R"({"name":"Tarn \"Quoted\" Ltd","ID":"ABCDE12345"})");

    // A second wrapper around the same dictionary sees the stored text but not the team object
    // given to the first, so it has to rebuild the team through the services.
    kxdCodeSigning reread(signing->Handle());
    const auto first = reread.team();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ID(), "ABCDE12345");
    // Compares pointers: the second call returns the cached team, which keeps the rebuild count at
    // 1.
    EXPECT_EQ(reread.team(), first);
    EXPECT_EQ(services->rebuilds, 1);

    // Clears the cached team along with the key; otherwise the next call would still return the
    // first one.
    reread.setTeam(nullptr);
    EXPECT_FALSE(reread.hasKey("team"));
    EXPECT_FALSE(reread.team());

    // Puts the text in directly, without a team object, to reach the failure path.
    reread.setTextAlways("team", "not json");
    EXPECT_FALSE(reread.team());
    EXPECT_FALSE(reread.team());
    // One successful rebuild plus the two failed ones. The lookup with no key stored did not reach
    // the services.
    EXPECT_EQ(services->rebuilds, 3); // nothing cached after a failure
}

TEST_F(DocumentTest, ProvisionProfilesStoredForm)
{
    kxdProvisionProfiles profiles;
    kx::ns::Dictionary* stored = profiles.NSDictionaryValue();
    // Unset profile names are left out of the stored form, but the channel mask is written even at
    // its default.
    EXPECT_EQ(stored->keys(), QStringList{"channels"});
    EXPECT_EQ(profiles.useProfilesWithChannels, 11);

    auto given = kx::ns::Dictionary::make({{"profileNameDeveloperID", kx::ns::String::make("web.provisionprofile")},
                                           {"channels", kx::ns::Number::withInteger(3)},
                                           {"extra", kx::ns::String::make("kept")}});
    // The dictionary is taken over as a mutable copy, so later writes do not reach the caller's
    // object. Keys the class has no field for, such as extra, survive in their place.
    profiles.setNSDictionaryValue(given.get());
    stored = profiles.NSDictionaryValue();
    EXPECT_TRUE(stored->isMutable());
    EXPECT_NE(stored, given.get());
    EXPECT_EQ(profiles.useProfilesWithChannels, 3);
    EXPECT_EQ(stored->keys(), (QStringList{"profileNameDeveloperID", "channels", "extra"}));

    // An object of the wrong type leaves the channel mask at 3 instead of resetting it.
    profiles.setNSDictionaryValue(kx::ns::String::make("nope").get());
    EXPECT_EQ(profiles.useProfilesWithChannels, 3);
    // Null discards the kept dictionary and with it the unknown key, while the fields keep their
    // values and are written into a new one.
    profiles.setNSDictionaryValue(nullptr);
    EXPECT_EQ(profiles.NSDictionaryValue()->keys(), (QStringList{"profileNameDeveloperID", "channels"}));
}

TEST_F(DocumentTest, ChannelNames)
{
    EXPECT_EQ(kestrixDocument::channelDisplayName(1), "Website Deployment");
    EXPECT_EQ(kestrixDocument::channelDisplayName(2), "Mac App Store Submission");
    EXPECT_EQ(kestrixDocument::channelDisplayName(8), "Development Release");
    // The lookup takes exact values, not bits: 3 is not read as channels 1 and 2 together but
    // reported as unknown with its number.
    EXPECT_EQ(kestrixDocument::channelDisplayName(3), "Unknown Channel 3");
    EXPECT_EQ(kestrixDocument::channelDisplayName(0), "Unknown Channel 0");
    EXPECT_EQ(kestrixDocument::channelDisplayName(-1), "Unknown Channel -1");
    // The preference is read on each call, so the same static function returns the other names at
    // once.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setBool(true, "channelDisplayInfo.useAppleNames"));
    EXPECT_EQ(kestrixDocument::channelDisplayName(1), "Developer ID");
    EXPECT_EQ(kestrixDocument::channelDisplayName(2), "Apple Distribution");
    EXPECT_EQ(kestrixDocument::channelDisplayName(8), "Apple Developer");

    const auto document = kestrixDocument::create();
    // The short name has no form for unknown channels: 3 and 0 both fall back to App Store, unlike
    // the display name above.
    const std::vector<std::pair<quint64, QString>> shortNames = {
        {1, "Website"}, {2, "App Store"}, {8, "Internal"}, {3, "App Store"}, {0, "App Store"}};
    for (const auto& [channel, name] : shortNames) {
        document->setChannel(channel);
        EXPECT_EQ(document->channelNameShort(), name) << channel;
    }
}

} // namespace
} // namespace kxtest
