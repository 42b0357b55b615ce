// The signing phase of a wrap run on the sample application, scanned as the
// wrap run scans it, signed by the codesign stand-in with an identity of the
// certificate kit: the arguments the document asks for, the entitlements
// files, the report of signed items and the records of failures.
#include "helper/App.h"
#include "platform/system/StateRoot.h"
#include "helper/HelperStartup.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/helperProgress.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvaneScanChecks.h"

#include "platform/foundation/Number.h"
#include "platform/system/StandardFolders.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/AppKit.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/system/HeldFolder.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/certificateProxy.h"
#include "tests/helper/InProcessRun.h"
#include "tests/helper/WrapKit.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kxtest {
namespace {

const QString kApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
const QString kCodesigningHelp = "troubleshooting/issuesCodeSigning.html";

// One decoded error record. A field the JSON lacks keeps an empty or zero value; an empty filePath
// is how the result-line test tells general records from those about a nested item.
struct Record {
    qint64 code = 0;
    QString type;
    QString message;
    QString filePath;
};

class SigningPhaseTest : public SandboxTest {
protected:
    // The order matters: the line writer must be in place before anything reports, the keychain
    // before prepare() looks up the certificate, and the bundle before prepare() scans it. The
    // install helper returns an error text, so an empty string means success.
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        kxhelper::installHelperVariants();
        // Each message goes to the session log and to m_records, so a test can check the readable
        // line and the machine-readable record of the same run. The lambda captures this fixture,
        // which is why TearDown has to take it out again.
        kxMessageObject::setLineWriter([this](const QString& line) {
            App::instance().appendToLog(line);
            m_records << line;
        });
        kxErrorObject::reportedErrors = false;
        m_records.clear();
        // The kit's time-stamp authority answers codesign's time-stamp requests.
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());

        ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());

        m_source = sandbox().path("Builds/Sample.app");
        makeSampleApp(m_source);
        m_calls = sandbox().path("codesign-calls.txt");
        // A failed ASSERT inside prepare() returns from prepare() alone, not from its caller.
        // Tests that call it in a loop therefore ask HasFatalFailure() straight afterwards and
        // stop, rather than sign with a half-built run.
        prepare();
    }
    // A fresh run on the same bundle and keychain: application object,
    // document, scan and identity; no entitlements cache, no recorded calls.
    void prepare()
    {
        m_records.clear();
        kxErrorObject::reportedErrors = false;
        // An entitlements file left by the previous row would satisfy the checks that a file
        // exists, and break those that it does not, so the cache goes before each run.
        QDir(cacheFolder()).removeRecursively();
        // Rows count the calls and look at the first and last of them, so calls left from an
        // earlier row would be taken for this one's.
        QFile::remove(m_calls);
        // The run starts without a document because the lines below build one by hand. Whatever a
        // test set on the earlier document is gone after this, so options have to be set after
        // prepare(), not before.
        ASSERT_TRUE(freshRunOn(m_source, RunDocument::None));
        App& app = App::instance();
        app.action = "deploy";
        app.document = kestrixDocument::create();
        const QString package = sandbox().path("Sample.kxproj");
        QDir().mkpath(package);
        app.document->setFile(kx::FileItem(package));
        app.document->setChannel(1);
        // Gives the main entitlements one key that can be recognised later, both in the written
        // file and in the signature.
        app.document->entitlements()->value("com.apple.security.cs.allow-jit", kx::ns::Number::withBool(true).get());

        // As the wrap run leaves it: a fresh scan with the bundle marked as the main item.
        app.hv = std::make_shared<halvaneProcessor>(app.helperRun());
        // The scan reads this setting, so it is set between creating the processor and scanning.
        app.hv->allowedArchitectures = "x86_64 ARM64";
        app.hv->scan(app.appToProcess->file(), false);
        // Row 1 is the item the scan started from: the bundle here, the tool itself in the
        // single-executable test, which repeats this statement after its own scan.
        ASSERT_TRUE(app.hv->data->execute("UPDATE files SET action = 2, entitlements = '_mainEntitlements' WHERE id = 1"));

        // The certificate is looked up in the keychain again for every run. A test that removed
        // the keychain has to install it again before it calls prepare(), or the assertion below
        // fails.
        m_run.identity = certificateProxy::createFromCert(offered(kApplication), "Website", certificateProxy::Build::Helper);
        ASSERT_TRUE(m_run.identity);
    }
    // The hooks, the error flag and the application object outlive a single test. The line writer
    // captures this fixture, and a place hook may capture a test's locals, so both are cleared
    // before the fixture goes away.
    void TearDown() override
    {
        kx::system::setHeldPlaceHook({});
        kxMessageObject::setLineWriter({});
        kxhelper::setPrintMessageHandler({});
        kxhelper::setLineSink({});
        halvaneScanChecks::setFactory({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        SandboxTest::TearDown();
    }

    // Picks the first signing certificate whose subject summary equals the text exactly, and
    // returns null when the keychain offers none.
    static Security::SecCertificateRef offered(const QString& summary)
    {
        for (const Security::SecCertificateRef& certificate : Security::codesigningCertificatesSorted())
            if (certificate->subjectSummary() == summary)
                return certificate;
        return nullptr;
    }
    // Looked up through the application at each call, because prepare() replaces the document. A
    // reference kept from before prepare() would belong to the earlier one.
    kxdCodeSigning& signing() { return *App::instance().document->codesigning(); }

    // The texts of the session log's lines with this key, in order.
    QStringList logged(const QString& key) const
    {
        // The prefix comes from the same function that formats the log lines, with an empty text,
        // so it follows their layout. An empty key selects the lines whose key column is empty,
        // which the result-line test relies on.
        const QString prefix = kxhelper::messageLine(key, QString());
        QStringList texts;
        // Each line is the tick column, a TAB and the key column.
        for (const QString& line : App::instance().log->data) {
            // Cuts the tick column. A line without a TAB gives -1 + 1 = 0 and is compared whole.
            const QString entry = line.mid(line.indexOf(u'\t') + 1);
            if (entry.startsWith(prefix))
                texts << entry.mid(prefix.size());
        }
        return texts;
    }
    // Decodes the error records among the lines written since the last prepare(), in order, and
    // skips every other kind of message.
    QList<Record> records() const
    {
        QList<Record> found;
        for (const QString& line : m_records) {
            if (!line.startsWith("!KXEO\t"))
                continue;
            // The marker "!KXEO" and its TAB are 6 characters, so the JSON starts at index 6. Text
            // that does not parse gives an empty object and so a Record with code 0 and empty
            // strings, which the checks on code and message then catch.
            const QJsonObject o = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
            found << Record{o.value("code").toInteger(), o.value("type").toString(), o.value("message").toString(),
                            o.value("filePath").toString()};
        }
        return found;
    }

    // codesign replaced by a script that records each call's arguments (one
    // per line, "---" after each call), then runs the stand-in, or with
    // `fake` set exits at once without signing.
    void recordCodesign(bool fake = false)
    {
        QByteArray script = argumentRecorderScript(m_calls);
        script += fake ? QByteArray("exit 0\n") : "exec '" + (toolboxSourceDir() + "/usr/bin/codesign").toUtf8() + "' \"$@\"\n";
        sandbox().replaceTool("/usr/bin/codesign", script);
    }
    QList<QStringList> calls() const { return recordedCalls(m_calls); }
    ProgramResult codesign(const QStringList& arguments) const
    {
        return runProgram(toolboxSourceDir() + "/usr/bin/codesign", arguments);
    }
    // The entitlements the signature of `path` carries, as a dictionary.
    QVariantMap signedEntitlements(const QString& path) const
    {
        // The ":-" asks for the entitlements as a plain property list on standard output, which
        // plistOf() can parse directly.
        const ProgramResult shown = codesign({"-d", "--entitlements", ":-", path});
        EXPECT_TRUE(shown.ok()) << shown;
        return plistOf(shown.out);
    }
    static QVariantMap plistOf(const QByteArray& xml) { return plistlib::readBytes(xml).toObject().toVariantMap(); }
    // A missing file gives an empty map, the same as an empty dictionary. A check that a key is
    // absent therefore needs a second check that some other key is present, or that the file
    // exists.
    static QVariantMap plistFile(const QString& path)
    {
        if (!QFileInfo::exists(path))
            return {};
        return plistlib::read(path).toObject().toVariantMap();
    }
    // Mirrors the path the signing phase uses: the caches place of the state root, then the
    // program's folder, then one folder for the sample's bundle identifier.
    QString cacheFolder() const
    {
        return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Caches) + "/com.tarnwell.kestrix/com.example.sample";
    }

    // The run handed to signApplication. A refused signing clears its identity, so prepare() sets
    // a new one each time.
    App::WrapRun m_run;
    QString m_source;
    QString m_calls;
    QStringList m_records;
};

TEST_F(SigningPhaseTest, SignsInsideOutWithTheDocumentsEntitlementsAndReportsTheSignedItems)
{
    App& app = App::instance();
    // New-document settings: hardened runtime for the website channel, no
    // App Sandbox there, nested code gets the entitlements automatically.
    ASSERT_EQ(signing().inheritedEntitlements(), 0);
    app.signApplication(m_run);

    EXPECT_TRUE(records().isEmpty()) << m_records.join('\n').toStdString();
    EXPECT_EQ(logged("profiles"), QStringList{"Not configured"});
    EXPECT_FALSE(logged("codesign").contains("Checking Executables..."));
    const QString fingerprint = m_run.identity->sha1FingerPrint();
    // A SHA-1 digest has 20 bytes, written as 40 hexadecimal digits.
    EXPECT_EQ(fingerprint.size(), 40);
    EXPECT_TRUE(logged("codesign").contains("Send \"" + fingerprint + "\" for \"" + kApplication + "\"."));
    // Hardened, no profile: codesign's own time-stamp choice.
    for (const QString& text : logged("codesign"))
        EXPECT_FALSE(text.startsWith("Time stamp disabled") || text.startsWith("Forcing")) << text.toStdString();

    // Automatic without the App Sandbox is the main file for nested code too.
    EXPECT_EQ(signing().inheritedEntitlements(), 3);
    const QString mainFile = cacheFolder() + "/mainEntitlementsWebsite.entitlements";
    EXPECT_EQ(app.mainEntitlementsFile.nativePath(), mainFile);
    EXPECT_EQ(app.inheritedEntitlementsFile.nativePath(), mainFile);
    // Both passes share the main file in mode 3, so a separate inherited file would mean the mode
    // was resolved differently.
    EXPECT_FALSE(QFileInfo::exists(cacheFolder() + "/inherited.entitlements"));
    EXPECT_TRUE(logged("codesign").contains("inherited entitlements mode 3 " + kx::FileItem(mainFile).shellPath()));
    const QVariantMap written = plistFile(mainFile);
    EXPECT_EQ(written.value("com.apple.security.cs.allow-jit"), QVariant(true));
    EXPECT_FALSE(written.contains("com.apple.security.app-sandbox"));

    const QStringList summary = logged("hv.codesign");
    // A successful run logs one summary line. A failed one adds the command line as a second, as
    // the test of a failed codesign run shows.
    ASSERT_EQ(summary.size(), 1) << summary.join('\n').toStdString();
    EXPECT_TRUE(summary[0].startsWith("0 : Completed, options:")) << summary[0].toStdString();

    // The whole bundle validates, and every signed item carries the main entitlements.
    const ProgramResult verified = codesign({"--verify", "--deep", "--strict", m_source});
    EXPECT_TRUE(verified.ok()) << verified;
    EXPECT_EQ(signedEntitlements(m_source), written);
    EXPECT_EQ(signedEntitlements(m_source + "/Contents/Frameworks/Demo.framework"), written);

    // The plan in the log names every item in signing order, the bundle last;
    // the report leads with the bundle and lists the nested items sorted.
    QStringList planned;
    // Cuts the name of the pass: "main pass: Sample.app" becomes "Sample.app", so the items of
    // both passes can be compared as plain paths.
    for (const QString& text : logged("signing order"))
        planned << text.section(": ", 1);
    EXPECT_TRUE(logged("signing order").first().startsWith("inherited pass: "));
    EXPECT_EQ(logged("signing order").last(), "main pass: Sample.app");
    ASSERT_FALSE(planned.isEmpty());
    EXPECT_EQ(planned.last(), "Sample.app");
    const qsizetype framework = planned.indexOf("Sample.app/Contents/Frameworks/Demo.framework");
    const qsizetype extension = planned.indexOf("Sample.app/Contents/PlugIns/Widget.appex");
    EXPECT_GE(framework, 0);
    EXPECT_GE(extension, 0);

    const QStringList reported = logged("signed");
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.first(), "Sample.app");
    QStringList nested = reported.mid(1);
    // Comparing the nested items with a sorted copy of themselves checks their order only. Whether
    // they are the right items is settled further down, against the plan.
    QStringList sorted = nested;
    sorted.sort();
    EXPECT_EQ(nested, sorted);
    QStringList expected;
    // The last planned item is the bundle, which the report names first, so it is left out. The
    // prefix "Sample.app/Contents" is 19 characters long, and cutting it turns
    // "Sample.app/Contents/Frameworks/Demo.framework" into "/Frameworks/Demo.framework", the form
    // the report uses.
    for (const QString& item : planned.mid(0, planned.size() - 1))
        expected << item.mid(QString("Sample.app/Contents").size());
    expected.sort();
    EXPECT_EQ(nested, expected) << nested.join(" ").toStdString() << " / " << planned.join(" ").toStdString();
    EXPECT_TRUE(nested.contains("/Frameworks/Demo.framework"));
}

// The entitlements are written only beneath the user's held state root: a
// cache folder an archive planted as a link (to another user's folder, which
// holds entitlements of theirs) or caches others may write are refused, and
// nothing is signed; the other user's files stay as they were.
TEST_F(SigningPhaseTest, EntitlementsAreNeverWrittenOrReadThroughAFolderOthersControl)
{
    const QString caches = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Caches);
    const QString theirs = sandbox().path("theirs/deep/cache");
    // Lies exactly where the main entitlements path would end up through the link: the program's
    // cache folder leads to "theirs", and the rest of the path is the same. A run that followed
    // the link would read or overwrite this file.
    const QString planted = theirs + "/com.example.sample/mainEntitlementsWebsite.entitlements";
    const QByteArray their = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>com.apple.security.get-task-allow</key>"
                             "<true/></dict></plist>\n";
    struct Case {
        const char* name;
        // Run only after prepare(), which removes the cache folder by path and would otherwise
        // reach through the planted link and delete the other user's files.
        std::function<void()> make;
        QString refused; // the folder named
    };
    const QList<Case> cases = {
        {"the program's cache folder a link to another user's",
         [&] { ASSERT_TRUE(QFile::link(theirs, caches + "/com.tarnwell.kestrix")); }, caches + "/com.tarnwell.kestrix"},
        {"caches others may write", [&] { ASSERT_EQ(::chmod(QFile::encodeName(caches).constData(), 0777), 0); }, caches},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(caches).removeRecursively();
        QFile::remove(caches + "/com.tarnwell.kestrix");
        ASSERT_TRUE(QDir().mkpath(caches));
        ::chmod(QFile::encodeName(caches).constData(), 0700);
        // The fresh run first: its clean-up of the cache is by path.
        prepare();
        // Rebuilt for each row, so that the closing checks on the file's bytes and the folder's
        // entries start from the same state.
        QDir(sandbox().path("theirs")).removeRecursively();
        QDir().mkpath(QFileInfo(planted).path());
        {
            QFile file(planted);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(their);
        }
        // Only root can give files away, here to user id 65534. Under an ordinary account the
        // folder keeps the tester's own id, and the row then rests on the link alone.
        if (::geteuid() == 0) {
            ASSERT_TRUE(runProgram("chown", {"-R", "65534:65534", sandbox().path("theirs")}).ok());
        }
        c.make();
        recordCodesign(true);
        App::instance().signApplication(m_run);
        ASSERT_EQ(records().size(), 1) << m_records.join('\n').toStdString();
        EXPECT_TRUE(records().first().message.startsWith("The entitlements cannot be written: \"" + c.refused + "\" "))
            << records().first().message.toStdString();
        // The recording script would have noted a call even though it signs nothing, so an empty
        // list proves that codesign was not started at all.
        EXPECT_TRUE(calls().isEmpty()) << "nothing is signed";
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), their);
        // The planted subfolder is still the only entry, so the run created nothing beside it
        // through the link either.
        EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"com.example.sample"});
        ::chmod(QFile::encodeName(caches).constData(), 0700);
    }
}

// Checks for each row the first arguments codesign gets and the exact log lines that explain them.
// Signing itself is faked, since only the command line matters here.
TEST_F(SigningPhaseTest, ArgumentsFollowTheDocument)
{
    enum Profile { noProfile, installedProfile, failingProfile };
    struct Case {
        const char* name;
        // As the rows use it, 1 asks for the hardened runtime and 2 leaves it off. Adding 4 to 1
        // drops the runtime when the action is "debug": 1 | 4 yields "-o runtime" for "deploy" but
        // "--timestamp=none" for "debug".
        quint64 hardenRuntime;
        QString action;
        Profile profile;
        // The lowest bit makes codesign get the certificate's name instead of its fingerprint.
        qint64 generalOptions;
        QString additional;
        QString macOS;
        QStringList arguments; // after "-vvvv -f" and the identity
        QStringList lines;     // under "codesign", besides the identity and entitlements lines
    };
    const QString timeStampOff = "Time stamp disabled: hardenedRuntime: NO installedProvisionProfile: NO";
    const QString forced = "Forcing Time Stamping because of the provision profile";
    const QList<Case> cases = {
        {"hardened, no profile", 1, "deploy", noProfile, 32, {}, "14.5", {"-o", "runtime"}, {}},
        {"not hardened", 2, "deploy", noProfile, 32, {}, "14.5", {"--timestamp=none"}, {timeStampOff}},
        {"debug build drops the runtime", 1 | 4, "debug", noProfile, 32, {}, "14.5", {"--timestamp=none"},
         {"Hardened Runtime disabled for debug builds", timeStampOff}},
        {"the same outside debug", 1 | 4, "deploy", noProfile, 32, {}, "14.5", {"-o", "runtime"}, {}},
        {"a profile forces the time stamp", 2, "deploy", installedProfile, 32, {}, "14.5", {"--timestamp"}, {forced}},
        {"before 10.13.6 there is no runtime", 1, "deploy", noProfile, 32, {}, "10.13.5", {"--timestamp=none"},
         {timeStampOff}},
        {"additional text as words", 1, "deploy", noProfile, 32, "--prefix=com.example. --strict", "14.5",
         {"-o", "runtime", "--prefix=com.example.", "--strict"},
         {"additional \"--prefix=com.example. --strict\"."}},
        {"by name", 1, "deploy", noProfile, 32 | 1, {}, "14.5", {"-o", "runtime"}, {}},
        // Last: it breaks the copy tool for the rest of the test.
        {"a failed profile counts as none", 2, "deploy", failingProfile, 32, {}, "14.5", {"--timestamp=none"},
         {timeStampOff}},
    };

    const QString profile = sandbox().path("Downloads/Team Profile.provisionprofile");
    profiletest::writeProfile(profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        if (HasFatalFailure())
            return;
        // The bundle is the same for all rows, and an earlier row may have put a profile into it.
        QFile::remove(m_source + "/Contents/embedded.provisionprofile");
        App& app = App::instance();
        // Set in every row, so that the 10.13.5 of one row does not carry over to the next.
        sandbox().setMacOSVersion(c.macOS);
        app.action = c.action;
        signing().setHardenRuntime(c.hardenRuntime);
        signing().setGeneralOptions(c.generalOptions);
        signing().setAdditional(c.additional);
        if (c.profile != noProfile) {
            QString error;
            ASSERT_TRUE(app.document->profiles->setProfileForChannel(kx::FileItem(profile), 1, error)) << error.toStdString();
        }
        if (c.profile == failingProfile) {
            // Both tools report success but do nothing, so the phase has to notice for itself that
            // the profile did not arrive. It then reports an error and signs as if there were no
            // profile.
            sandbox().replaceTool("/usr/bin/ditto", "#!/bin/sh\nexit 0\n");
            sandbox().replaceTool("/bin/chmod", "#!/bin/sh\nexit 0\n");
        }
        recordCodesign(true);
        app.signApplication(m_run);

        const QList<QStringList> made = calls();
        ASSERT_FALSE(made.isEmpty());
        const QStringList identity = (c.generalOptions & 1) ? QStringList{"-s", kApplication}
                                                            : QStringList{"-s", m_run.identity->sha1FingerPrint()};
        // Only the start of the last call, the main pass, is compared. For the first row that is
        // "-vvvv -f -s", the fingerprint and "-o runtime", 6 arguments in all, so the argument at
        // index 6 must already be the entitlements option or an item's path.
        const QStringList expected = QStringList{"-vvvv", "-f"} + identity + c.arguments;
        EXPECT_EQ(made.last().mid(0, expected.size()), expected) << made.last().join(' ').toStdString();
        // Nothing more before the entitlements or the items.
        const QString next = made.last().value(expected.size());
        EXPECT_TRUE(next == "--entitlements" || next.startsWith('/')) << made.last().join(' ').toStdString();

        // Leaves out the lines about the identity, the entitlements mode and the single items.
        // What remains must equal the row's list exactly, so an unexpected extra line fails the
        // row as well.
        QStringList lines;
        for (const QString& text : logged("codesign"))
            if (!text.startsWith("Send ") && !text.startsWith("inherited entitlements mode") && !text.startsWith("sign "))
                lines << text;
        EXPECT_EQ(lines, c.lines);
        // The line that pairs fingerprint and name is logged only when the fingerprint is sent;
        // signing by name must not produce it.
        EXPECT_EQ(logged("codesign").contains("Send \"" + m_run.identity->sha1FingerPrint() + "\" for \"" + kApplication + "\"."),
                  !(c.generalOptions & 1));

        const QList<Record> found = records();
        if (c.profile == failingProfile) {
            // The failed profile is reported once, with code -1, and yet codesign was called: a
            // profile that cannot be installed does not stop the signing.
            ASSERT_EQ(found.size(), 1);
            EXPECT_EQ(found[0].code, -1);
            EXPECT_EQ(found[0].type, "troubleshooting/issuesModifyingBundle.html");
            EXPECT_EQ(logged("profiles"), QStringList{"Error installing Profile: " + found[0].message});
        } else {
            EXPECT_TRUE(found.isEmpty()) << m_records.join('\n').toStdString();
            EXPECT_EQ(logged("profiles").value(0).startsWith("Installed"), c.profile == installedProfile);
        }
    }
}

// Runs every mode with a faked codesign and checks which entitlements file the nested pass gets,
// then reads the contents of all the files together at the end.
TEST_F(SigningPhaseTest, InheritedEntitlementsModes)
{
    struct Case {
        qint64 mode;
        bool sandboxed;
        // Mode 0 is the one that changes: it becomes 1 with the App Sandbox and 3 without it, and
        // the phase stores the result in the document. The other modes stay as they were set, even
        // the invalid 7.
        qint64 resolved;       // the mode after the phase
        // Mode 4 depends on the App Sandbox: with it the inherited file is written, without it
        // nested code gets no entitlements. Mode 7 is logged as invalid, but the file is still
        // written and used.
        bool inheritedFile;    // "inherited.entitlements" written and used
        bool mainForNested;    // nested code gets the main file
        QString invalidLine;
    };
    const QList<Case> cases = {
        {0, true, 1, true, false, {}},
        {0, false, 3, false, true, {}},
        {1, false, 1, true, false, {}},
        {2, false, 2, true, false, {}},
        {3, true, 3, false, true, {}},
        {4, true, 4, true, false, {}},
        {4, false, 4, false, false, {}},
        {5, true, 5, false, false, {}},
        {7, false, 7, true, false, "invalid option for inherited.entitlements: 7"},
    };
    // The files each row writes are kept aside and read by plistlib together
    // after the table: one python run instead of two per row.
    struct Written {
        // Points into the table of cases, which is constant and outlives this list.
        const Case* row;
        QString main;
        QString inherited;
    };
    QList<Written> written;
    const QString kept = sandbox().path("written");
    QDir().mkpath(kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("mode %1 sandboxed %2").arg(c.mode).arg(c.sandboxed).toStdString());
        prepare();
        if (HasFatalFailure())
            return;
        App& app = App::instance();
        signing().setInheritedEntitlements(c.mode);
        signing().setAppSandbox(c.sandboxed ? 1 : 0);
        recordCodesign(true);
        app.signApplication(m_run);

        EXPECT_EQ(signing().inheritedEntitlements(), c.resolved);
        const QString mainFile = cacheFolder() + "/mainEntitlementsWebsite.entitlements";
        const QString inherited = cacheFolder() + "/inherited.entitlements";
        EXPECT_TRUE(QFileInfo::exists(mainFile));
        EXPECT_EQ(QFileInfo::exists(inherited), c.inheritedFile);
        // The number of rows kept so far serves as the file name: the first row becomes
        // "0-main.plist", the second "1-main.plist". The copies are needed because the next
        // prepare() deletes the cache folder.
        Written row{&c, QStringLiteral("%1/%2-main.plist").arg(kept).arg(written.size()), {}};
        EXPECT_TRUE(QFile::copy(mainFile, row.main));
        if (c.inheritedFile) {
            row.inherited = QStringLiteral("%1/%2-inherited.plist").arg(kept).arg(written.size());
            EXPECT_TRUE(QFile::copy(inherited, row.inherited));
        }
        written << row;

        const QString used = c.inheritedFile ? inherited : c.mainForNested ? mainFile : QString();
        const QStringList modeLines = logged("codesign").filter("inherited entitlements mode ");
        if (used.isEmpty())
            EXPECT_TRUE(modeLines.isEmpty());
        else
            EXPECT_EQ(modeLines, QStringList{"inherited entitlements mode " + QString::number(c.resolved) + " "
                                             + kx::FileItem(used).shellPath()});
        // A row without an invalid line looks for an empty text, which must not be found, so both
        // sides are false. Only mode 7 makes both sides true.
        EXPECT_EQ(logged("codesign").contains(c.invalidLine), !c.invalidLine.isEmpty());

        // The nested pass runs with the file chosen, or without entitlements.
        const QList<QStringList> made = calls();
        // Two calls, the nested items first and the bundle second, because the bundle's signature
        // seals the code inside it.
        ASSERT_EQ(made.size(), 2);
        const qsizetype at = made[0].indexOf("--entitlements");
        EXPECT_EQ(at >= 0 ? made[0].value(at + 1) : QString(), used);
        // If the option were missing, -1 + 1 = 0 would pick the first argument, which is not the
        // main file, so the check fails as it should.
        EXPECT_EQ(made[1].value(made[1].indexOf("--entitlements") + 1), mainFile);
    }

    QStringList paths;
    // The main file comes first and the inherited one follows if there is one. The loop below
    // takes the results in this same order with a single running index, so the two loops have to
    // stay in step.
    for (const Written& row : written)
        paths << row.main << (row.inherited.isEmpty() ? QStringList() : QStringList{row.inherited});
    const QList<QJsonValue> read = plistlib::read(paths);
    // Stops the test before the loop reads past the end of a shorter result list.
    ASSERT_EQ(read.size(), paths.size());
    qsizetype next = 0;
    for (const Written& row : written) {
        const Case& c = *row.row;
        SCOPED_TRACE(QString("mode %1 sandboxed %2").arg(c.mode).arg(c.sandboxed).toStdString());
        // In the main file the sandbox key is present only when the App Sandbox is on. The
        // inherited file differs: there the key is present either way and carries true or false.
        EXPECT_EQ(read[next++].toObject().contains("com.apple.security.app-sandbox"), c.sandboxed);
        if (!row.inherited.isEmpty()) {
            const QVariantMap content = read[next++].toObject().toVariantMap();
            EXPECT_EQ(content.value("com.apple.security.inherit"), QVariant(true));
            EXPECT_EQ(content.value("com.apple.security.app-sandbox"), QVariant(c.sandboxed));
        }
    }

    // Entitlements switched off: no cache folder, no entitlements at all.
    prepare();
    signing().setAppSandbox(0);
    signing().setHardenRuntime(1 | kxdCodeSigning::kHardenRuntimeWithoutEntitlements);
    recordCodesign(true);
    App::instance().signApplication(m_run);
    // prepare() has just removed the folder, so its absence shows that this run did not even
    // create it.
    EXPECT_FALSE(QFileInfo::exists(cacheFolder()));
    const QList<QStringList> made = calls();
    // Without this check an empty list of calls would let the loop below pass without having
    // looked at anything.
    ASSERT_FALSE(made.isEmpty());
    for (const QStringList& call : made)
        EXPECT_FALSE(call.contains("--entitlements")) << call.join(' ').toStdString();
}

TEST_F(SigningPhaseTest, ASingleExecutableHasItsUnclaimedCodeMarkedBeforeTheProfileStep)
{
    const QString tool = sandbox().path("Tools/sample-tool");
    QDir().mkpath(QFileInfo(tool).path());
    ASSERT_TRUE(QFile::copy(fixture("macho/infoplist-universal"), tool));
    App& app = App::instance();
    QString error;
    app.appToProcess = TWSourceApplication::createWithPath(tool, error);
    ASSERT_TRUE(app.appToProcess) << error.toStdString();
    ASSERT_FALSE(app.appToProcess->isAppBundle());
    // prepare() set everything up for the bundle. The document's source, the processor and the
    // scan must all be moved to the tool before signing.
    app.document->sourceApp = app.appToProcess;
    app.hv = std::make_shared<halvaneProcessor>(app.helperRun());
    app.hv->allowedArchitectures = "x86_64 ARM64";
    app.hv->scan(app.appToProcess->file(), false);
    ASSERT_TRUE(app.hv->data->execute("UPDATE files SET action = 2, entitlements = '_mainEntitlements' WHERE id = 1"));
    recordCodesign(true);
    app.signApplication(m_run);

    // The line comes first, before the profile step's.
    QStringList entries;
    for (const QString& line : app.log->data)
        entries << line.mid(line.indexOf(u'\t') + 1);
    const qsizetype checking = entries.indexOf(kxhelper::messageLine("codesign", "Checking Executables..."));
    const qsizetype profile = entries.indexOf(kxhelper::messageLine("profiles", "Not configured"));
    // indexOf gives -1 for a line that is missing, and -1 would count as earlier than the profile
    // line. This check rules that out; if the profile line were the missing one, the comparison
    // below would fail by itself.
    EXPECT_GE(checking, 0);
    EXPECT_LT(checking, profile);
    ASSERT_FALSE(calls().isEmpty());
    EXPECT_EQ(calls().last().last(), tool);
}

TEST_F(SigningPhaseTest, WithoutAnIdentityOnlyTheProfileStepRuns)
{
    recordCodesign(true);
    // Done after prepare(), which SetUp has already run and which sets an identity.
    m_run.identity.reset();
    App::instance().signApplication(m_run);
    EXPECT_EQ(logged("profiles"), QStringList{"Not configured"});
    EXPECT_TRUE(logged("codesign").isEmpty());
    EXPECT_TRUE(calls().isEmpty());
    // The missing cache folder shows that the phase ended before it wrote any entitlements.
    EXPECT_FALSE(QFileInfo::exists(cacheFolder()));
    EXPECT_TRUE(records().isEmpty());
}

// An identity that cannot sign is refused before codesign: an empty -s would
// make codesign read the next option as the identity, and its answer would
// name neither the certificate nor why. The record names the identity and its
// status; nothing is signed, so nothing is left to verify.
TEST_F(SigningPhaseTest, AnIdentityThatIsNotInstalledIsRefusedBeforeCodesign)
{
    recordCodesign();
    for (const bool byName : {false, true}) {
        SCOPED_TRACE(byName);
        prepare();
        if (HasFatalFailure())
            return;
        signing().setGeneralOptions(byName ? kxdCodeSigning::kGeneralOptionUseCertificateName : 0);
        // Replaces the identity prepare() found by one that is known by name alone and has no
        // certificate in the test keychain.
        m_run.identity = certificateProxy::createFromSubjectSummary(
            "Developer ID Application: Nobody Known (ZZZZZZZZZZ)", certificateProxy::Build::Helper);
        App::instance().signApplication(m_run);

        EXPECT_TRUE(calls().isEmpty());
        EXPECT_TRUE(logged("hv.codesign").isEmpty());
        EXPECT_TRUE(logged("codesign").isEmpty()) << logged("codesign").join('\n').toStdString();
        EXPECT_FALSE(m_run.identity);
        const QList<Record> found = records();
        ASSERT_EQ(found.size(), 1) << m_records.join('\n').toStdString();
        EXPECT_EQ(found[0].message, "Unable to code sign \"Sample.app\" with the identity \"Developer ID Application: "
                                    "Nobody Known (ZZZZZZZZZZ)\": Not Installed");
        EXPECT_EQ(found[0].type, kCodesigningHelp);
        EXPECT_NE(found[0].code, 0);
        // Tells the rest of the run that the signing failure has been reported.
        EXPECT_TRUE(kxErrorObject::reportedNotSignedOrNotVerified);
        EXPECT_FALSE(codesign({"--verify", m_source}).ok());
    }
}

// An identity that could sign when the run chose it but cannot be named to
// codesign now: its certificate gone from the keychain (no fingerprint), or
// no certificate name when codesign is given the name. codesign is never
// started with an empty identity.
TEST_F(SigningPhaseTest, AnIdentityThatCanSignButHasNoFingerprintOrNameIsRefusedBeforeCodesign)
{
    struct Case {
        const char* name;
        bool byName;
        // Called after prepare() has chosen the identity and canSign() has confirmed it, so that
        // the loss falls between the choice and the signing.
        std::function<void()> take;  // takes the fingerprint or the name away
        QString named;               // the identity as the refusal names it
    };
    const QList<Case> cases = {
        {"its certificate gone from the keychain", false,
         [] {
             const QString login = kx::security::KeychainSearchList::loginKeychainPath();
             ASSERT_TRUE(QDir(login).removeRecursively() && !QFileInfo::exists(login));
         },
         kApplication},
        {"no certificate name, signed by name", true, [this] { m_run.identity->subjectSummary.clear(); }, "Website"},
    };
    recordCodesign();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row deletes the login keychain, so it is installed again for each row, and
        // before prepare(), which looks the certificate up in it.
        ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());
        prepare();
        if (HasFatalFailure())
            return;
        signing().setGeneralOptions(c.byName ? kxdCodeSigning::kGeneralOptionUseCertificateName : 0);
        ASSERT_TRUE(m_run.identity->canSign());
        c.take();
        App::instance().signApplication(m_run);

        EXPECT_TRUE(calls().isEmpty()) << "codesign never runs";
        EXPECT_TRUE(logged("hv.codesign").isEmpty()) << logged("hv.codesign").join('\n').toStdString();
        EXPECT_TRUE(logged("signed").isEmpty()) << logged("signed").join('\n').toStdString();
        EXPECT_FALSE(m_run.identity);
        const QList<Record> found = records();
        ASSERT_EQ(found.size(), 1) << m_records.join('\n').toStdString();
        // The second row has no certificate name left, so the refusal falls back on "Website", the
        // name prepare() gave the identity when it created it.
        EXPECT_EQ(found[0].message, "Unable to code sign \"Sample.app\" with the identity \"" + c.named + "\": Not Installed");
        EXPECT_EQ(found[0].type, kCodesigningHelp);
        EXPECT_FALSE(codesign({"--verify", m_source}).ok());
    }
}

// What codesign is handed must be what the run wrote: an entitlements file
// changed between its writing and codesign's reading (other content of the
// same length, more content, a link to a copy of what was written) is
// refused, and nothing is signed.
TEST_F(SigningPhaseTest, EntitlementsChangedAfterTheirWritingAreNeverSigned)
{
    const QString file = cacheFolder() + "/mainEntitlementsWebsite.entitlements";
    // Writes into the existing file rather than replacing it, so the path stays an ordinary file
    // and only its bytes change.
    const auto rewrite = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const QList<Case> cases = {
        {"other content of the same length", [&] {
             QByteArray bytes = contents(file);
             const qsizetype at = bytes.indexOf("<true/>");
             ASSERT_GE(at, 0);
             // "<true/>" and "<fals/>" are both 7 characters long. The file's size stays the same,
             // so only a comparison of the contents can reveal the change.
             bytes.replace(at, 7, "<fals/>");
             rewrite(file, bytes);
         }},
        {"more content", [&] { rewrite(file, contents(file) + "<!-- theirs -->\n"); }},
        {"a link to a copy of what was written", [&] {
             const QString copy = sandbox().path("copy.entitlements");
             QFile::remove(copy);
             ASSERT_TRUE(QFile::copy(file, copy));
             // The copy is made first, then the original makes way for the link. Read through the
             // link the bytes are still the ones written, so this row shows that equal contents
             // are not enough.
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::link(copy, file));
         }},
    };
    recordCodesign();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        if (HasFatalFailure())
            return;
        int changes = 0;
        // The hook is called with the name of each step. Changing the file at
        // "entitlements-written" places the change after the run has written it and before
        // codesign would read it.
        kx::system::setHeldPlaceHook([&](const char* step) {
            if (QByteArray(step) != "entitlements-written")
                return;
            ++changes;
            c.change();
        });
        App::instance().signApplication(m_run);
        // The hook refers to this row's counter by reference, so it must be gone before the row
        // ends.
        kx::system::setHeldPlaceHook({});
        // Separates a step that was not reached, which gives 0, from a change that went unnoticed.
        // One call is enough because nested code shares the main file here.
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(calls().isEmpty()) << "nothing is signed";
        EXPECT_TRUE(logged("signed").isEmpty()) << logged("signed").join('\n').toStdString();
        const QList<Record> found = records();
        ASSERT_EQ(found.size(), 1) << m_records.join('\n').toStdString();
        EXPECT_EQ(found[0].message, "The entitlements file \"" + file
                                        + "\" does not hold what was written for this run, so nothing is signed with it.");
        EXPECT_EQ(found[0].type, kCodesigningHelp);
        EXPECT_FALSE(codesign({"--verify", m_source}).ok());
    }
}

// codesign that fails although the identity looked usable (its key went from
// the keychain meanwhile): the summary, the command line, the headline record,
// one record per line of codesign's with the bundle's folder cut from it, the
// file count and, when asked, the scan database on the Desktop.
TEST_F(SigningPhaseTest, AFailedCodesignRunIsReportedWithRecords)
{
    App& app = App::instance();
    app.listCodeSigning = true;
    // prepare() has already created the processor, which holds run options of its own, so the
    // setting is made there as well as on the application.
    app.hv->run.options.listCodeSigning = true;
    signing().setHardenRuntime(0);
    // The empty loop leaves the script's last argument in $last, which is the path of an item
    // being signed. The error line therefore starts with a full path, as the check on cutting the
    // bundle's folder needs.
    sandbox().replaceTool("/usr/bin/codesign", "#!/bin/sh\nfor last; do :; done\n"
                                               "echo \"$last: The specified item could not be found in the keychain.\" >&2\n"
                                               "exit 1\n");
    app.signApplication(m_run);

    const QStringList summary = logged("hv.codesign");
    ASSERT_EQ(summary.size(), 2) << summary.join('\n').toStdString();
    EXPECT_FALSE(summary[0].startsWith("0 : ")) << summary[0].toStdString();
    EXPECT_TRUE(summary[1].startsWith("/usr/bin/codesign -vvvv -f -s ")) << summary[1].toStdString();
    EXPECT_EQ(logged("file count").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(kx::system::folders::desktop() + "/failed scan.sqlite"));
    EXPECT_TRUE(logged("signed").isEmpty());
    EXPECT_TRUE(kxErrorObject::reportedErrors);

    const QList<Record> found = records();
    ASSERT_GE(found.size(), 2) << m_records.join('\n').toStdString();
    EXPECT_TRUE(found[0].message.startsWith("Unable to code sign \"Sample.app\": codesign ended with status "))
        << found[0].message.toStdString();
    for (const Record& record : found) {
        EXPECT_NE(record.code, 0);
        EXPECT_EQ(record.type, kCodesigningHelp);
        // The folder holding the bundle is cut from codesign's lines.
        EXPECT_FALSE(record.message.contains(sandbox().path("Builds/"))) << record.message.toStdString();
    }
    // Starts after the headline, so codesign's own words must appear in a record of their own. The
    // check above for at least 2 records makes begin() + 1 valid.
    EXPECT_TRUE(std::any_of(found.begin() + 1, found.end(), [](const Record& record) {
        return record.message.contains("The specified item could not be found in the keychain.");
    })) << m_records.join('\n').toStdString();
    const ProgramResult verified = codesign({"--verify", m_source});
    EXPECT_FALSE(verified.ok());
}

// A failed signing is headed by its cause in words: a main executable that
// cannot be read, named as the pre-flight check names it; the option mask of
// the run stays in the log's summary line.
TEST_F(SigningPhaseTest, AFailedSigningIsHeadedByItsCauseNotItsOptions)
{
    const QString main = m_source + "/Contents/MacOS/Sample";
    struct Row {
        const char* name;
        qint64 cutAt;   // 0: the executable is intact, and codesign fails
        QString headline;
    };
    const Row rows[] = {
        {"executable cut short", 100, "Unable to read \"Sample\" slice 1: offset "},
        {"codesign fails", 0, "Unable to code sign \"Sample.app\": codesign ended with status "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rebuilds the bundle, because the row before may have cut its executable short. Both the
        // rebuilding and the cutting come before prepare(), so that the scan already sees the file
        // as the signing will.
        makeSampleApp(m_source);
        if (row.cutAt > 0) {
            QFile file(main);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(row.cutAt));
        }
        prepare();
        if (HasFatalFailure())
            return;
        // In the first row codesign is left working, so the failure there can only come from the
        // shortened executable. Its headline names the size set above, 100 bytes.
        if (row.cutAt == 0)
            sandbox().replaceTool("/usr/bin/codesign", "#!/bin/sh\necho 'error: internal error in Code Signing subsystem' >&2\n"
                                                       "exit 1\n");
        App::instance().signApplication(m_run);
        const QList<Record> found = records();
        ASSERT_FALSE(found.isEmpty()) << m_records.join('\n').toStdString();
        EXPECT_TRUE(found[0].message.startsWith(row.headline)) << found[0].message.toStdString();
        if (row.cutAt > 0) {
            EXPECT_TRUE(found[0].message.endsWith("extends past the end of the file (100 bytes)")) << found[0].message.toStdString();
        }
        EXPECT_NE(found[0].code, 0);
        EXPECT_EQ(found[0].type, kCodesigningHelp);
        for (const Record& record : found)
            EXPECT_FALSE(record.message.contains("options:")) << record.message.toStdString();
        const QStringList summary = logged("hv.codesign");
        ASSERT_FALSE(summary.isEmpty());
        EXPECT_TRUE(summary[0].contains(" : Failed, options:")) << summary[0].toStdString();
    }
}

// Feeds the phase prepared output of codesign, once with exit status 0 and once with 1, and
// follows each kind of line to the place where it ends up.
TEST_F(SigningPhaseTest, ResultLinesBecomeLogLinesRecordsAndTheSignedList)
{
    for (const int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        prepare();
        if (HasFatalFailure())
            return;
        const QString root = sandbox().path("Builds/");
        const QString contents = root + "Sample.app/Contents";
        // The two "signed bundle" lines and the last line feed the signed list. A path ends at its
        // first colon, so "a:b.bundle" is reported as "/Resources/a". The blank line, the echoed
        // command and "replacing existing signature" must leave no trace.
        const QString lines = "\n"
                          "/usr/bin/codesign -vvvv -f something\n"
                          + contents + "/Frameworks/Demo.framework: replacing existing signature\n"
                          + contents + "/Resources/a:b.bundle: signed bundle [x]\n"
                          + contents + "/Frameworks/Demo.framework: signed bundle [com.example.demo]\n"
                          "Some remark about " + root + "Sample.app\n"
                          "In subcomponent: " + contents + "/Frameworks/Demo.framework\n"
                          "In subcomponent: " + contents + "/Frameworks/Gone.framework\n"
                          + root + "Sample.app: signed app bundle [com.example.sample]\n";
        const QString canned = sandbox().path("canned.txt");
        QFile file(canned);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.toUtf8());
        // Closed before the script reads it, so that buffered text has reached the file.
        file.close();
        // The lines come from the main pass only (its last item is the bundle).
        sandbox().replaceTool("/usr/bin/codesign", "#!/bin/sh\nfor last; do :; done\ncase \"$last\" in\n  */Sample.app) cat '"
                                                       + canned.toUtf8() + "'; exit " + QByteArray::number(exitCode)
                                                       + ";;\nesac\nexit 0\n");
        App::instance().signApplication(m_run);

        // The bundle leads although codesign named it last, and the nested items follow in sorted
        // order rather than in the order of the output. The list is the same for both exit
        // statuses.
        EXPECT_EQ(logged("signed"), QStringList({"Sample.app", "/Frameworks/Demo.framework", "/Resources/a"}));
        const QList<Record> found = records();
        QList<Record> nested;
        QStringList others;
        for (const Record& record : found) {
            // Records take codesign's exit status as their code, so a nested item is recorded with
            // code 0 even when the signing succeeded.
            EXPECT_EQ(record.code, exitCode);
            EXPECT_EQ(record.type, kCodesigningHelp);
            if (!record.filePath.isEmpty())
                nested << record;
            else
                others << record.message;
        }
        ASSERT_EQ(nested.size(), 2) << m_records.join('\n').toStdString();
        EXPECT_EQ(nested[0].filePath, contents + "/Frameworks/Demo.framework");
        EXPECT_TRUE(nested[0].message.startsWith("In subcomponent: Sample.app/Contents/Frameworks/Demo.framework "))
            << nested[0].message.toStdString();
        EXPECT_EQ(nested[1].filePath, contents + "/Frameworks/Gone.framework");
        // This framework does not exist in the bundle, so nothing follows the path but the space,
        // and the log notes the unresolved path. The record of the existing Demo.framework may
        // have further text after that space.
        EXPECT_EQ(nested[1].message, "In subcomponent: Sample.app/Contents/Frameworks/Gone.framework ");
        EXPECT_TRUE(logged("codesign").contains("failed to resolve the path to " + contents + "/Frameworks/Gone.framework"));
        // A line that fits no known form goes to the log unchanged when codesign succeeded. After
        // a failure it becomes a record after the headline, with the folder that holds the bundle
        // cut from it, and is not logged that way.
        if (exitCode == 0) {
            EXPECT_TRUE(logged("").contains("Some remark about " + root + "Sample.app"));
            EXPECT_TRUE(others.isEmpty());
        } else {
            EXPECT_EQ(others, QStringList({"Unable to code sign \"Sample.app\": codesign ended with status 1.",
                                           "Some remark about Sample.app"}));
            EXPECT_FALSE(logged("").contains("Some remark about " + root + "Sample.app"));
        }
        for (const QString& text : logged(""))
            EXPECT_FALSE(text.contains("replacing existing signature") || text.startsWith("/usr/bin/codesign "));
    }
}

} // namespace
} // namespace kxtest
