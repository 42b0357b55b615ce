// The entitlements row over the document's entitlements (property lists made
// by python3's plistlib), with the effective Info.plist set on the thread and
// provisioning profiles signed by openssl and decoded by the "security"
// stand-in: minimum systems, App Store advisories, scripting targets, usage
// descriptions, the App Sandbox, tokens, and each entitlement outside the App
// Sandbox family against the profile.
#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/String.h"

namespace kxtest {
namespace {

// Posted lines end in the name of the method that posted them, in brackets. The two suffixes tell
// whether a line came from the walk over the entitlements or from the comparison of one
// entitlement with the profile; each begins with the space that parts it from the text before.
const QString kEnt = " [checkEntitlements]";
const QString kProfile = " [checkEntitlementWithProfile]";
// Ends in kEnt already, so a line built from it must not append kEnt again. It must also stay
// below kEnt: globals of one source file are initialised from top to bottom, and above it this
// would join a string that is not constructed yet.
const QString kExplainWhy = "; On submission explain why this is needed. @2" + kEnt;

// Property lists of python literals, their keys in the literals' order, from
// one run of python3 (its start is what costs).
QList<QByteArray> plistBytes(const QStringList& pythonLiterals)
{
    // The literals are pasted into the script as source text, so True, lists and nested
    // dictionaries keep their python types in the property list. sort_keys=False matters because
    // the tests compare posted lines in the order of the keys. A zero byte, which XML text can't
    // hold, closes each list.
    QProcess python;
    python.start("python3", {"-c", "import plistlib,sys\nfor d in [" + pythonLiterals.join(", ")
                                       + "]:\n    sys.stdout.buffer.write(plistlib.dumps(d, sort_keys=False) + b'\\0')\n"});
    // False when python3 could not be started or ran longer than 30 seconds. The expectations do
    // not leave the function, so a failed run still returns a list, perhaps a short one; callers
    // wanting a single list read it with value(0), which gives an empty array when the item is
    // missing.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Two lists arrive as A, zero, B, zero and split into A, B and an empty rest, which is
    // dropped. Output without a zero byte still splits into one piece, so there is an item to
    // remove.
    QList<QByteArray> lists = python.readAllStandardOutput().split('\0');
    lists.removeLast();
    EXPECT_EQ(lists.size(), pythonLiterals.size());
    return lists;
}

// A list that does not parse fails the test with the parser's reason, yet null is returned and the
// caller continues. When one test reports several failures, look at the one from here first.
kx::ns::Ref<kx::ns::Object> parsed(const QByteArray& plist)
{
    kx::ns::Ref<kx::ns::Error> error;
    const auto object = Foundation::NSDictionaryFromString(plist, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    EXPECT_TRUE(object) << (error ? error->localizedDescription().toStdString() : std::string());
    return object;
}

// A replacer whose filled text no longer parses.
class BreakingReplacer : public dynamicTextReplacement {
public:
    // The argument is ignored. The dict and plist elements are left open, so the text can't be
    // read as a property list; the test using it expects this very string back in the log.
    QString replaceWithXMLEncoding(const QString&) override { return "<plist><dict><key>broken</key>"; }
};

class EntitlementsCheckTest : public CheckTest {
protected:
    // The document's entitlements; the channel's App Sandbox on or off.
    void entitle(const QString& pythonDict, bool sandboxed = false)
    {
        entitlePlist(plistBytes({pythonDict}).value(0), sandboxed);
    }
    // Takes ready bytes, so that a test with many cases can make its property lists in one python
    // run instead of starting python for each.
    void entitlePlist(const QByteArray& plist, bool sandboxed = false)
    {
        const kx::ns::Ref<kx::ns::Object> entitlements = parsed(plist);
        // Tests call this repeatedly on one document, and mergeIn() adds to what is there; without
        // the removal, keys of the previous case would be checked again.
        document->entitlements()->removeAll();
        const Foundation::NSDictionary wrapper(entitlements.get());
        document->entitlements()->mergeIn(&wrapper);
        document->setChannel(2);
        // 2 is written for an App Sandbox that is on and 8 for one that is off.
        document->codesigning()->setAppSandbox(sandboxed ? 2 : 8);
        // Comes last, so that the new thread starts from a document whose entitlements, channel
        // and sandbox setting are complete.
        renew();
    }
    // The effective Info.plist the Info.plist row would have left; empty by default.
    void info(const QString& pythonDict = {})
    {
        // Without an argument the list is empty but present. A null list is a different case: the
        // check then stops with "Plist object is invalid", as the tests on broken settings and on
        // the unreadable application expect.
        thread->bundlePlist = pythonDict.isEmpty()
                                  ? Foundation::NSMutableDictionary::createWithCapacity(1)
                                  : std::make_shared<Foundation::NSMutableDictionary>(
                                        parsed(plistBytes({pythonDict}).value(0)).get());
    }
    // A profile granting these entitlements, signed by the kit's identity.
    std::shared_ptr<provisioningProfileObject> profileGranting(const QString& pythonEntitlements)
    {
        // The grants sit under the Entitlements key of the profile, next to its name. The argument
        // is the python literal of a whole dictionary and is pasted in unquoted.
        return profileOf(plistBytes({"{'Name': 'Sample', 'Entitlements': " + pythonEntitlements + "}"}).value(0));
    }
    std::shared_ptr<provisioningProfileObject> profileOf(const QByteArray& plist)
    {
        const QString plistPath = m_sandbox.path("profile.plist");
        // The unsigned list is overwritten for each profile, while the signed file takes the next
        // number, Sample1, Sample2 and so on, so a later profile does not replace the file of an
        // earlier one.
        const QString path = m_sandbox.path(QString("Sample%1.provisionprofile").arg(++m_profiles));
        writeFile(plistPath, plist);
        // -nodetach puts the property list inside the signature, from where it can be decoded
        // again, and -binary keeps openssl from converting its line ends.
        runTool("openssl", {"cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-signer",
                            fixture("certs/developer-id-application.pem"), "-inkey",
                            fixture("certs/developer-id-application.key"), "-in", plistPath, "-out", path});
        QString error;
        auto profile = provisioningProfileObject::createWithFile(kx::FileItem(path), error);
        EXPECT_TRUE(profile) << error.toStdString();
        return profile;
    }
    // Returns the error lines alone, or errors and log lines in the order posted when withLogs is
    // set. Lines gather as long as the thread stays the same: after a second check on it, those of
    // the first come back as well and have to be cut off.
    QStringList checkEntitlements(bool withLogs = false)
    {
        check([](CheckedThread& t) { t.checkEntitlements(); });
        return posted(withLogs);
    }

    // Number of the profile made last; profileOf() raises it before use, so the first file is
    // Sample1.
    int m_profiles = 0;
};

TEST_F(EntitlementsCheckTest, EmptyEntitlementsWarnOnlyWithoutTheSandbox)
{
    entitle("{}");
    info();
    EXPECT_EQ(checkEntitlements(true),
              QStringList{"error: There are no entitlements specified, this may impact the app's functionality; If this "
                          "is intentional, disabling \"Uses Entitlements\" will suppress this warning. Otherwise, "
                          "overview the \"Capabilities\" Page and make sure that the needed options are correctly "
                          "filled out. @4" + kEnt});

    // The sandbox key is added to the check's own copy only.
    entitle("{}", true);
    info();
    EXPECT_EQ(checkEntitlements(true), QStringList{});
    // If the key were written through to either document, its count would be 1 here: the first
    // line asks the document the thread works on, the second the one the test filled.
    EXPECT_EQ(thread->document()->entitlements()->count(), 0);
    EXPECT_EQ(document->entitlements()->count(), 0);

    // The caption is looked up for the user's language.
    kx::LocalizedText::addTranslations("de", {{"kx4CheckingThread.kNoEntitlementsWeb", "Absichtlich?"}});
    // Only the caption has a German text, so the expected line is mixed: the sentence before the
    // semicolon stays English and "Absichtlich?" replaces the rest.
    kx::LocalizedText::setCurrentLanguage("de");
    entitle("{}");
    info();
    EXPECT_EQ(checkEntitlements(),
              QStringList{"error: There are no entitlements specified, this may impact the app's functionality; "
                          "Absichtlich? @4" + kEnt});
    // Language and translations are set through static calls and outlive this test. Left in
    // German, later tests in the same process that expect the English caption would fail.
    kx::LocalizedText::setCurrentLanguage("en");
    kx::LocalizedText::removeAllTranslations();
}

TEST_F(EntitlementsCheckTest, BookmarksAndGroupsNeedTheirMinimumSystem)
{
    // Expected twice in a row where the minimum is too low: the app-scope and the document-scope
    // key each post the same text, without naming themselves.
    const QString bookmarks = "error: Bookmarks require macOS 10.7.3 or newer; Please set the minimum OS version to at "
                              "least macOS 10.7.3 @4" + kEnt;
    const QString groups = "error: Application Groups require macOS 10.8.3 or newer; Please set the minimum OS version "
                           "to at least macOS 10.8.3 @4" + kEnt;
    // Both limits are inclusive: 10.7.3 silences the bookmark lines and leaves the one about
    // groups, 10.8.3 silences that too. 10.7 has no third part and still counts as older than
    // 10.7.3. A missing minimum is treated like one that is too low, so the empty Info.plist gives
    // the same lines as 10.7.
    const struct {
        const char* infoPlist;
        QStringList posted;
    } cases[] = {
        {"{'LSMinimumSystemVersion': '10.7'}", {bookmarks, bookmarks, groups}},
        {"{'LSMinimumSystemVersion': '10.7.3'}", {groups}},
        {"{'LSMinimumSystemVersion': '10.8.3'}", {}},
        {"{'LSMinimumSystemVersion': '10.9'}", {}},
        {"{}", {bookmarks, bookmarks, groups}},
    };
    // A key spelled in another letter case is the same key.
    QStringList literals = {"{'com.apple.security.files.bookmarks.app-scope': True, "
                            "'com.apple.security.files.bookmarks.document-scope': True, "
                            "'Com.Apple.Security.Application-Groups': ['A1B2C3D4E5.group']}"};
    for (const auto& c : cases)
        literals << c.infoPlist;
    // Item 0 is the entitlements, shared by all cases; the Info.plist of the first case is item 1,
    // of the second item 2. Hence the index is raised before it is used below.
    const QList<QByteArray> plists = plistBytes(literals);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.infoPlist);
        entitlePlist(plists[0]);
        // Set directly instead of through info(), which would start python for each case, and
        // after entitlePlist(), whose new thread has no Info.plist.
        thread->bundlePlist = std::make_shared<Foundation::NSMutableDictionary>(parsed(plists[++index]).get());
        EXPECT_EQ(checkEntitlements(true), c.posted);
    }
}

TEST_F(EntitlementsCheckTest, AppStoreAdvisoriesOnlyWhenAskedFor)
{
    // Each of these keys posts the same advisory with its own name in it. The order here becomes
    // the order of the keys in the document and with that of the expected lines.
    const QStringList reviewed = {
        "com.apple.security.temporary-exception.audio-unit-host",
        "com.apple.security.temporary-exception.mach-lookup.global-name",
        "com.apple.security.files.user-selected.executable",
        "com.apple.security.temporary-exception.shared-preference.read-only",
        "com.apple.security.temporary-exception.shared-preference.read-write",
        "com.apple.security.temporary-exception.files.absolute-path.read-only",
        "com.apple.security.temporary-exception.files.absolute-path.read-write",
        "com.apple.security.temporary-exception.files.home-relative-path.read-only",
        "com.apple.security.temporary-exception.files.home-relative-path.read-write",
    };
    // Document and expectation grow in one loop, so a key added to the list above is covered on
    // both sides. The dictionary stays open until the scripting entries below close it.
    QString entitlements = "{";
    QStringList expected;
    for (const QString& key : reviewed) {
        entitlements += "'" + key + "': ['x'], ";
        expected << "error: \"" + key + "\" may cause a rejection from the \uF8FF App Store. On submission explain why this is "
                    "needed. @2" + kEnt;
    }
    // One target, com.apple.mail, is expected to pass without a line, though it has an entry like
    // the others. Whether a target's list is empty makes no difference: com.apple.Finder has an
    // item, com.apple.terminal has none, and both are named.
    entitlements += "'com.apple.security.temporary-exception.apple-events': ['com.apple.mail'], "
                    "'com.apple.security.scripting-targets': {'com.apple.Finder': ['com.apple.finder.open'], "
                    "'com.apple.mail': ['x'], 'com.apple.terminal': [], 'com.apple.systemevents': [], "
                    "'com.apple.systempreferences': []}}";
    // The apple-events exception gets a text of its own that points to the scripting-targets
    // entitlement. Each target is then quoted as the document spells it, so the capital F in
    // com.apple.Finder stays.
    expected << "error: \"com.apple.security.scripting-targets\" should be used instead of "
                "\"com.apple.security.temporary-exception.apple-events\". May be rejected from the \uF8FF App Store"
                    + kExplainWhy
             << "error: Scripting \"com.apple.Finder\" may cause rejection from the \uF8FF App Store" + kExplainWhy
             << "error: Scripting \"com.apple.terminal\" may cause rejection from the \uF8FF App Store" + kExplainWhy
             << "error: Scripting \"com.apple.systemevents\" may cause rejection from the \uF8FF App Store" + kExplainWhy
             << "error: Scripting \"com.apple.systempreferences\" may cause rejection from the \uF8FF App Store"
                    + kExplainWhy;

    entitle(entitlements);
    info();
    // Has to follow entitle(), as the flag belongs to the thread made there. The second half
    // relies on the same fact: its new thread starts with the flag off and posts nothing, not even
    // a log line, for the same entitlements.
    thread->checkForAppStoreIssues = true;
    EXPECT_EQ(checkEntitlements(true), expected);

    entitle(entitlements);
    info();
    EXPECT_EQ(checkEntitlements(true), QStringList{});
}

TEST_F(EntitlementsCheckTest, UsageDescriptionsOfThePrivacyEntitlements)
{
    // Every privacy entitlement, a false value counting as well.
    entitle("{'com.apple.security.device.bluetooth': True, "
            "'com.apple.security.personal-information.addressbook': True, "
            "'com.apple.security.personal-information.calendars': True, "
            "'com.apple.security.personal-information.location': True, "
            "'com.apple.security.device.camera': False, "
            "'com.apple.security.personal-information.photos-library': True, "
            "'com.apple.security.device.microphone': True, "
            "'com.apple.security.automation.apple-events': True}");
    // Covers the ways a description can be unusable: blanks only for contacts, empty text for
    // calendars, no key at all for location, camera and microphone. The spaces around "Picks a
    // photo" do no harm, because some text is left between them.
    info("{'NSBluetoothAlwaysUsageDescription': 'Finds the pen.', 'NSContactsUsageDescription': '   ', "
         "'NSCalendarsUsageDescription': '', 'NSPhotoLibraryUsageDescription': ' Picks a photo ', "
         "'NSAppleEventsUsageDescription': 'Asks the Finder.'}");
    const auto missing = [](const QString& entitlement, const QString& key) {
        return "error: The entitlement \"" + entitlement + "\" requires the matching usage description \"" + key
               + "\". These can be filled in via the Capabilities pane, or by manually editing the plist from the "
                 "Edit menu. @4" + kEnt;
    };
    // Five of the eight entitlements are expected, in document order. Bluetooth, photos and Apple
    // events have a filled-in text and stay silent.
    EXPECT_EQ(checkEntitlements(true),
              QStringList({missing("com.apple.security.personal-information.addressbook", "NSContactsUsageDescription"),
                           missing("com.apple.security.personal-information.calendars", "NSCalendarsUsageDescription"),
                           missing("com.apple.security.personal-information.location", "NSLocationAlwaysUsageDescription"),
                           missing("com.apple.security.device.camera", "NSCameraUsageDescription"),
                           missing("com.apple.security.device.microphone", "NSMicrophoneUsageDescription")}));
}

TEST_F(EntitlementsCheckTest, UnusableValuesEndTheCheckWithTheEntitlementsInTheLog)
{
    // Scripting targets as a list: nothing after it is looked at.
    entitle("{'com.apple.security.files.bookmarks.app-scope': True, "
            "'com.apple.security.scripting-targets': ['com.apple.finder'], "
            "'com.apple.security.application-groups': ['x'], 'com.apple.security.device.camera': True}");
    info();
    // The minimum system is missing, so application-groups would post a line, and the camera would
    // ask for its usage description. Neither shows up, which proves that the walk ended at the
    // list.
    QStringList lines = checkEntitlements(true);
    // ASSERT leaves the test when the number of lines is wrong, so the indexing below can't run
    // past the end.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "error: Bookmarks require macOS 10.7.3 or newer; Please set the minimum OS version to at least "
                        "macOS 10.7.3 @4" + kEnt);
    EXPECT_EQ(lines[1], "error: Unable to process the value for \"com.apple.security.scripting-targets\". Expected a "
                        "dictionary, found an array. @5" + kEnt);
    EXPECT_TRUE(lines[2].startsWith("log: <?xml")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("<key>com.apple.security.scripting-targets</key>"));

    // A dictionary where the profile expects a text.
    entitle("{'com.apple.developer.team-identifier': {'team': 'A1B2C3D4E5'}, 'com.apple.security.device.camera': True}");
    info();
    thread->profile = profileGranting("{'com.apple.developer.team-identifier': 'A1B2C3D4E5'}");
    lines = checkEntitlements(true);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "log: Checking \"com.apple.developer.team-identifier\" against the provision profile." + kProfile);
    // The log line before comes from the comparison with the profile, but this error carries the
    // suffix of the outer check: the wrong type ends the comparison and is reported one level up,
    // in the same form as the bad scripting targets.
    EXPECT_EQ(lines[1], "error: Unable to process the value for \"com.apple.developer.team-identifier\". Expected a "
                        "text, found a dictionary. @5" + kEnt);
    EXPECT_TRUE(lines[2].startsWith("log: <?xml"));
}

TEST_F(EntitlementsCheckTest, BrokenDocumentSettingsStopTheCheck)
{
    // The value holds a token, so the replacer has something to fill in.
    const QByteArray tokenised = plistBytes({"{'com.example.name': '$(publisher)'}"}).value(0);
    entitlePlist(tokenised);
    info();
    // The damage is done to the document the thread works on, and the next entitlePlist() brings a
    // new thread, so the faults of the parts below do not add up.
    thread->document()->entitlements()->setHandle(nullptr);
    EXPECT_EQ(checkEntitlements(true), QStringList{"error: Unable to read the Entitlements from this project at the "
                                                   "moment; The Entitlements object is invalid @5" + kEnt});

    entitlePlist(tokenised);
    info();
    thread->document()->textReplacer = nullptr;
    EXPECT_EQ(checkEntitlements(true),
              QStringList{"error: The dynamic text replacer has problems; The object is invalid @5" + kEnt});

    entitlePlist(tokenised);
    info();
    thread->document()->textReplacer = std::make_shared<BreakingReplacer>();
    QStringList lines = checkEntitlements(true);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("error: Unable to process the \"Entitlements\"; ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" @5" + kEnt));
    // The reason in the middle is the parser's own, so only start, end and length are compared.
    // Start and end alone could share the space in "; @5" and would then accept a line without a
    // reason.
    EXPECT_GT(lines[0].size(), QString("error: Unable to process the \"Entitlements\"; @5" + kEnt).size());
    // The log shows the text exactly as the replacer returned it, since that, not the document's
    // own entitlements, is what failed to parse.
    EXPECT_EQ(lines[1], "log: <plist><dict><key>broken</key>" + kEnt);

    entitlePlist(tokenised);
    // Without info() the renewed thread has no Info.plist object, and a null list is an error
    // here, unlike an empty one.
    EXPECT_EQ(checkEntitlements(true), QStringList{"error: There is a problem reading the plist data of the "
                                                   "application. Plist object is invalid @5" + kEnt});
}

// The Info.plist row, then this one, on executables made by clang and
// ld64.lld: a command-line tool without an embedded Info.plist is normal, so
// only its privacy entitlements ask for usage descriptions; an application
// whose Info.plist could not be read still stops the row.
TEST_F(EntitlementsCheckTest, AToolWithoutAnInfoPlistHasNoUsageDescriptions)
{
    const QString bookmarks = "error: Bookmarks require macOS 10.7.3 or newer; Please set the minimum OS version to at "
                              "least macOS 10.7.3 @4" + kEnt;
    const QString camera = "error: The entitlement \"com.apple.security.device.camera\" requires the matching usage "
                           "description \"NSCameraUsageDescription\". These can be filled in via the Capabilities "
                           "pane, or by manually editing the plist from the Edit menu. @4" + kEnt;
    // Its Contents folder unknown (the structure row did not run), the
    // Info.plist row finds no list to read.
    const QString unread = sampleApp();
    // The same entitlements give a different result for each source. A tool without an Info.plist
    // is not asked about minimum systems, so the bookmark line is missing, but the camera still
    // needs its description. The embedded list of the second tool brings the bookmark line back.
    // For the application one error replaces both.
    const struct {
        const char* name;
        QString source;
        QStringList entitlementLines;
    } cases[] = {
        {"a tool without an Info.plist", fixture("macho/exe-x86_64-macos10.13"), {camera}},
        {"a tool with an embedded Info.plist", fixture("macho/infoplist-universal"), {bookmarks, camera}},
        {"an application whose Info.plist the row could not read", unread,
         {"error: There is a problem reading the plist data of the application. Plist object is invalid @5" + kEnt}},
    };
    // allow-jit is the third key and has no line in any case. The bytes are made once, outside the
    // loop, to start python a single time.
    const QByteArray entitlements =
        plistBytes({"{'com.apple.security.files.bookmarks.app-scope': True, 'com.apple.security.device.camera': True, "
                    "'com.apple.security.cs.allow-jit': True}"})
            .value(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSource(c.source);
        entitlePlist(entitlements);
        check([](CheckedThread& t) { t.checkInfoPlist(); });
        // Both checks post to the same thread. Whatever the Info.plist row said is counted here
        // and cut off the front below, so that only the lines about the entitlements are compared.
        const QStringList before = posted(true);
        const QStringList lines = checkEntitlements(true).mid(before.size());
        EXPECT_EQ(raised, "");
        EXPECT_EQ(lines, c.entitlementLines);
    }
}

TEST_F(EntitlementsCheckTest, TokenValuesAreCheckedAsTheWrapSignsThem)
{
    // An ampersand in a filled-in value is one character of the value.
    document->infoPlist()->value("TWKXPublisherName", kx::ns::String::make("Smith & Sons").get());
    entitle("{'com.example.publisher': '$(publisher)'}");
    info();
    // The profile holds the plain text with a bare ampersand. Had the check compared the
    // XML-escaped form, a mismatch would follow the log line.
    thread->profile = profileGranting("{'com.example.publisher': 'Smith & Sons'}");
    EXPECT_EQ(checkEntitlements(true),
              QStringList{"log: Checking \"com.example.publisher\" against the provision profile." + kProfile});

    // Markup in a value stays text: it adds no entitlement.
    document->infoPlist()->value("TWKXPublisherName",
                                 kx::ns::String::make("x</string><key>com.apple.security.temporary-exception.audio-unit-"
                                                      "host</key><true/><key>y</key><string>")
                                     .get());
    // The key merely starts like the camera entitlement. No usage description is asked for, so
    // keys are compared as a whole.
    entitle("{'com.apple.security.device.camera-note': '$(publisher)'}");
    info();
    // Makes the test able to fail: with advisories on, an audio-unit-host key that slipped in from
    // the value would post a line.
    thread->checkForAppStoreIssues = true;
    EXPECT_EQ(checkEntitlements(true), QStringList{});
}

TEST_F(EntitlementsCheckTest, EntitlementsOutsideTheSandboxFamilyAgainstTheProfile)
{
    const auto needsProfile = [](const QString& key) {
        return "error: The entitlement \"" + key + "\" requires a provision profile. Please add a profile via the "
               "Capabilities pane @4" + kProfile;
    };
    const auto checking = [](const QString& key) {
        return "log: Checking \"" + key + "\" against the provision profile." + kProfile;
    };
    // Takes the document's text first, then the profile's. For a pattern these are the compared
    // prefixes, not the whole values: "XYZ." should be "ABC.".
    const auto mismatch = [](const QString& key, const QString& document, const QString& profile) {
        return "error: " + key + " value doesn't match profile; \"" + document + "\" should be \"" + profile
               + "\". @4" + kProfile;
    };
    const QString appID = "com.apple.application-identifier";
    const QString groups = "keychain-access-groups";

    // No profile: every key outside the family asks for one, the walk goes on.
    entitle("{'com.apple.developer.team-identifier': 'A1B2C3D4E5', 'com.apple.security.app-sandbox': True, "
            "'keychain-access-groups': ['A1B2C3D4E5.shared'], 'com.apple.securityagent': True}",
            true);
    info();
    // com.apple.securityagent posts nothing either, so the family is recognised by the beginning
    // com.apple.security without a dot behind it.
    EXPECT_EQ(checkEntitlements(true), QStringList({needsProfile("com.apple.developer.team-identifier"),
                                                     needsProfile(groups)}));

    // A profile text that ends in a star is a pattern: the star goes, and the document's value is
    // cut to as many UTF-8 bytes as are left and compared without regard to case. 'ABC.*' leaves 4
    // bytes, so 'XYZ.app.one' is cut to 'XYZ.' and refused, while 'abc.app.one' passes. Ü takes 2
    // bytes: against 'AB*' the value 'ÜB.app' is cut after that one letter, against 'ÜA*' after 3
    // bytes, that is after the B.
    const struct {
        const char* name;
        QString documentValue;   // python literal
        QString profileValue;    // python literal; empty: the profile lacks the key
        QString key;
        // Logs included. Text without a pattern must match in case too, and a star alone is an
        // ordinary text. Lists are compared with case respected even for patterns, so 'abc.shared'
        // does not fit 'ABC.*'. A list on one side and a single text on the other is an error,
        // whereas a Boolean or a number in the profile accepts a value of another type.
        QStringList posted;
    } cases[] = {
        {"profile lacks the key", "'A1B2C3D4E5'", "", appID,
         {"error: The entitlement \"" + appID + "\" needs to be allowed by the provision profile. Please update the "
          "provision profile. @4" + kProfile}},
        {"pattern, same prefix", "'ABC.app.one'", "'ABC.*'", appID, {checking(appID)}},
        {"pattern, prefix in another case", "'abc.app.one'", "'ABC.*'", appID, {checking(appID)}},
        {"pattern, other prefix", "'XYZ.app.one'", "'ABC.*'", appID, {checking(appID), mismatch(appID, "XYZ.", "ABC.")}},
        {"pattern, wildcard in the document", "'ABC.*'", "'ABC.*'", appID,
         {checking(appID), "error: " + appID + " value contains a wildcard \"*\" when it should not; Please update "
                           "using exact value @4" + kProfile}},
        {"pattern prefix cut in UTF-8 bytes", "'\u00DCB.app'", "'AB*'", appID,
         {checking(appID), mismatch(appID, "\u00DC", "AB")}},
        {"pattern prefix length counted in UTF-8 bytes", "'\u00DCB.app'", "'\u00DCA*'", appID,
         {checking(appID), mismatch(appID, "\u00DCB", "\u00DCA")}},
        {"pattern with a multi-byte prefix, case ignored", "'\u00FC.app'", "'\u00DC.*'", appID, {checking(appID)}},
        {"exact text, case differs", "'abc.app.one'", "'ABC.app.one'", appID,
         {checking(appID), mismatch(appID, "abc.app.one", "ABC.app.one")}},
        {"exact text", "'ABC.app.one'", "'ABC.app.one'", appID, {checking(appID)}},
        {"lone star allows a lone star", "'*'", "'*'", appID, {checking(appID)}},
        {"lone star allows nothing else", "'ABC.app'", "'*'", appID, {checking(appID), mismatch(appID, "ABC.app", "*")}},
        {"a number read as text", "5", "'5'", appID, {checking(appID)}},
        {"array pattern", "['ABC.shared', 'ABC.other']", "['ABC.*']", groups, {checking(groups)}},
        {"array pattern respects case", "['abc.shared']", "['XYZ.one', 'ABC.*']", groups,
         {checking(groups), "error: " + groups + " value \"abc.shared\" doesn't match profile; Please correct and try "
                            "again @4" + kProfile}},
        {"array wildcard item", "['ABC.*']", "['ABC.*', 'ABC.x*']", groups,
         {checking(groups),
          "error: " + groups + " value \"ABC.*\" contains a wildcard \"*\" when it should not; Please update using "
                               "exact value @4" + kProfile,
          "error: " + groups + " value \"ABC.*\" doesn't match profile; Please correct and try again @4" + kProfile}},
        {"array exact items", "['one', 'Two']", "['one', 'two']", groups,
         {checking(groups), "error: " + groups + " value \"Two\" doesn't match profile; Please correct and try "
                            "again @4" + kProfile}},
        {"empty document array", "[]", "['ABC.*']", groups, {checking(groups)}},
        {"profile array, document text", "'ABC.shared'", "['ABC.*']", groups,
         {checking(groups), "error: " + groups + ", was expecting an Array, instead we got a single value; Please "
                            "confirm that this data type is correct. @4" + kProfile}},
        {"profile text, document array", "['ABC.shared']", "'ABC.*'", groups,
         {checking(groups), "error: " + groups + " value is a NSArray when we were expecting a string; Please "
                            "confirm that this data type can take an array. @4" + kProfile}},
        {"profile Boolean grants anything", "'anything'", "True", "com.apple.developer.aps", {checking("com.apple.developer.aps")}},
        {"profile number grants anything", "['a']", "3", "com.apple.developer.aps", {checking("com.apple.developer.aps")}},
    };
    // Each case adds two dictionaries, first the entitlements and then the profile, so case 0 owns
    // items 0 and 1 and case 1 owns items 2 and 3. For an empty profileValue the profile grants
    // only 'other', which makes the key under test absent while the Entitlements dictionary is
    // still there.
    QStringList literals;
    for (const auto& c : cases)
        literals << "{'" + c.key + "': " + c.documentValue + "}"
                 << "{'Name': 'Sample', 'Entitlements': "
                        + (c.profileValue.isEmpty() ? "{'other': True}" : "{'" + c.key + "': " + c.profileValue + "}")
                        + "}";
    const QList<QByteArray> plists = plistBytes(literals);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these statements is fixed: the entitlements come from the even item, the
        // profile from the odd one after it, and the profile can be set only on the thread that
        // entitlePlist() made.
        entitlePlist(plists[index++], true);
        info();
        thread->profile = profileOf(plists[index++]);
        EXPECT_EQ(checkEntitlements(true), c.posted);
    }
}

} // namespace
} // namespace kxtest
