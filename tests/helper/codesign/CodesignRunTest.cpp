// The code-signing options and the signing run on real bundles signed by the
// codesign stand-in: the arguments codesign receives, the order of the
// passes, the result text, and the marking of extra items for signing.

#include "helper/run/MessageLog.h"
#include "shared/kit/ShellWords.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/codesign/halvaneResponseCleaner.h"
#include "helper/scan/halvaneProcessor.h"
#include "tests/helper/RecordingOutput.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace kxtest {
namespace {

// Gives a kestrixDocument a lone executable as its subject. Only `source` carries data, and it can
// be set after construction because file() and name() read it on each call; the other answers are
// fixed, with no identifier, no resources folder and no signing certificate.
class SingleFileSource : public DocumentSourceApplication {
public:
    appTypeValue type() const override { return singleFile; }
    kx::FileItem file() const override { return source; }
    kx::FileItem resourcesFolder() const override { return {}; }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override
    {
        // A new empty dictionary is made on every call, so anything a caller writes into it is
        // gone at the next call.
        return Foundation::NSMutableDictionary::createWithCapacity(0);
    }
    QString identifier() override { return {}; }
    QString name() override { return source.name(); }
    QString CPUArchitectures() const override { return QStringLiteral("x86_64"); }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return nullptr; }
    kx::FileItem source;
};

// Fixture for tests that fill the `files` table by hand and then let halvaneCodesigningOptions
// plan and sign from those rows. Messages land in m_log through m_output, and codesign can be
// swapped for a recording script. A row is independent of the disk: many tests name items that
// don't exist, which works as long as the script decides the exit code.
class CodesignRun : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        kxhelper::HelperRun run;
        run.output = &m_output;
        m_processor = std::make_unique<halvaneProcessor>(run);
        m_processor->scan(QString(), true);
        // The trailing slash matters: expected item paths are rootPath, the row's parentPath and
        // its name put together with nothing between them. "Sample.app/Contents/Helpers/" and
        // "tool" give "<scratch>/Sample.app/Contents/Helpers/tool".
        m_processor->rootPath = sandbox().scratch() + "/";
        m_calls = sandbox().path("codesign-calls.txt");
    }
    void TearDown() override
    {
        // The limit is set on the class, not on one object, so it outlives the test that sets it.
        // Without this reset the tiny limit of the splitting test would break up the calls of
        // later tests in the same process.
        halvaneCodesigningOptions::setArgumentLimit(0);
        SandboxTest::TearDown();
    }

    // This is one object for the whole test. Its arguments pile up from run to run, so tests with
    // several cases build their own halvaneCodesigningOptions and attach it with setParent
    // instead.
    halvaneCodesigningOptions& options() { return *m_processor->codesign; }

    // Inserts one row as a scan would have left it. parentPath is relative to rootPath and ends in
    // a slash, or is empty for the top item. The tests use action 2 together with an entitlements
    // marker for items to be signed.
    void addRow(qint64 id, const QString& parentPath, const QString& name, int itemType, int action,
                const QString& entitlements = {}, qint64 depth = 0, qint64 bundleID = 0)
    {
        // Empty entitlements are stored as NULL, not as an empty text. A failed ASSERT leaves only
        // this helper: the test is marked as failed but carries on with the row missing.
        ASSERT_TRUE(m_processor->data->execute(
            "INSERT INTO files (id, parentPath, name, itemType, action, entitlements, nestedDepth, bundleID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, parentPath, name, itemType, action, entitlements.isEmpty() ? kx::Variant() : kx::Variant(entitlements),
             depth, bundleID}))
            << m_processor->data->errorMessage().toStdString();
    }

    // codesign replaced by a script that records each call's arguments, one
    // per line and "---" after each call, then runs the stand-in (or exits
    // with `exitCodes`' next value when given).
    void recordCodesign(const QList<int>& exitCodes = {})
    {
        // The recorder part comes first and ends each call with "---". The current call is
        // therefore already in the file when the lines below count the separators, and the first
        // call counts as 1.
        QByteArray script = argumentRecorderScript(m_calls);
        if (exitCodes.isEmpty()) {
            // `exec` makes the toolbox codesign take the script's place, so its exit code and
            // output reach the caller unchanged and the bundle is really signed.
            script += "exec '" + (toolboxSourceDir() + "/usr/bin/codesign").toUtf8() + "' \"$@\"\n";
        } else {
            // The call number picks the exit code.
            script += "n=$(grep -c -- '^---$' '" + m_calls.toUtf8() + "')\ncase $n in\n";
            // Case labels start at 1 while the list starts at 0: {0, 3, 0} makes the second call
            // exit with 3. Each call also writes "call N" to stderr, which the tests find again in
            // the result text.
            for (int i = 0; i < exitCodes.size(); ++i)
                script += "  " + QByteArray::number(i + 1) + ") echo \"call $n\" >&2; exit " + QByteArray::number(exitCodes[i])
                    + ";;\n";
            // Calls beyond the end of the list succeed, so an unexpected extra call shows up in
            // the recorded list and not as a failed pass.
            script += "esac\necho \"call $n\" >&2\nexit 0\n";
        }
        // Calling recordCodesign again replaces the script but leaves m_calls as it is. Since the
        // call number is counted from that file, a test must remove it first, or the numbering
        // goes on and the new exit codes are matched to the wrong calls.
        sandbox().replaceTool("/usr/bin/codesign", script);
    }
    // The recorded calls, each its argument list.
    QList<QStringList> calls() const { return recordedCalls(m_calls); }
    // Returns the plain path. The entitlements members take shell text, so callers pass the path
    // through shellEncode before they assign it. The file is flushed and closed when `file` goes
    // out of scope, before codesign can read it.
    QString writeEntitlements(const QString& name)
    {
        const QString path = sandbox().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "\t<key>com.apple.security.cs.disable-library-validation</key>\n\t<true/>\n</dict>\n</plist>\n");
        return path;
    }
    // Runs the toolbox codesign by its own path, so the check neither shows up in m_calls nor gets
    // an exit code from the recording script.
    ProgramResult verify(const QString& path)
    {
        return runProgram(toolboxSourceDir() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", path});
    }

    std::unique_ptr<halvaneProcessor> m_processor;
    QString m_calls;
    // Both lists must stay declared before m_output, which is built from them: members are
    // initialised in the order of declaration.
    QStringList m_log;
    QStringList m_stdout;
    kxtest::RecordingOutput m_output{m_log, m_stdout};
};

// Each setter appends a shell fragment to baseArguments, and shortenedProperties gathers one
// number from the options that are on. A fragment can hold several words, such as `-s "A"`; it is
// split into separate words only when codesign is run.
TEST_F(CodesignRun, OptionsBuildTheArgumentList)
{
    halvaneCodesigningOptions& o = options();
    EXPECT_EQ(o.baseArguments(), QStringList({"-vvvv", "-f"}));
    EXPECT_EQ(o.shortenedProperties, 64);
    EXPECT_FALSE(o.hardenRuntime());
    EXPECT_EQ(o.action, 0);
    // Joining the texts checks in one comparison that each of them starts out empty.
    EXPECT_EQ(o.identity() + o.prefix() + o.entitlementsMainPath + o.entitlementsInheritedPath + o.codesigningCommand, "");

    o.setIdentity("A");
    o.setIdentity(R"(B "q" $x `y` \z)");
    o.setHardenRuntime(true);
    o.setHardenRuntime(true);
    // Passing false after true takes nothing back: the flag stays on and the fragments stay in the
    // list. The empty prefix and the false values below add nothing either.
    o.setHardenRuntime(false);
    o.setPrefix("");
    o.setTestRun(false);
    o.setLibraryValidation(false);
    EXPECT_TRUE(o.hardenRuntime());
    EXPECT_EQ(o.baseArguments(), QStringList({"-vvvv", "-f", R"(-s "A")", R"(-s "B \"q\" \$x \`y\` \\z")", "-o runtime",
                                               "-o runtime"}));
    // Hardened runtime was requested twice and its fragment is there twice, but it counts once in
    // the sum: 64 + 1 = 65.
    EXPECT_EQ(o.shortenedProperties, 65);
    o.setPrefix(R"(com."x)");
    o.setTestRun(true);
    o.setLibraryValidation(true);
    // The six fragments checked above are skipped, which leaves the ones added by the last three
    // calls, in call order.
    EXPECT_EQ(o.baseArguments().mid(6), QStringList({R"(--prefix="com.\"x")", "--dryrun", "-o library"}));
    EXPECT_EQ(o.shortenedProperties, 64 + 1 + 8 + 16 + 4);

    halvaneCodesigningOptions fresh;
    // replaceContinue takes the place of the default "-f" and also removes its 64 from the sum,
    // which leaves 0.
    fresh.setReplaceSignature(halvaneCodesigningOptions::replaceContinue);
    EXPECT_EQ(fresh.baseArguments(), QStringList({"-vvvv", "--continue"}));
    EXPECT_EQ(fresh.shortenedProperties, 0);

    // On 10.13.5 the request for the hardened runtime is dropped as a whole: hardenRuntime() stays
    // false, no fragment is added and the sum stays at 64.
    sandbox().setMacOSVersion("10.13.5");
    halvaneCodesigningOptions old;
    old.setHardenRuntime(true);
    EXPECT_FALSE(old.hardenRuntime());
    EXPECT_EQ(old.baseArguments(), QStringList({"-vvvv", "-f"}));
    EXPECT_EQ(old.shortenedProperties, 64);
}

TEST_F(CodesignRun, ShellEncodeMakesOneWord)
{
    // Empty text stays empty and does not become a pair of quotes, so an empty path adds no word
    // to a command line.
    EXPECT_EQ(halvaneCodesigningOptions::shellEncode(""), "");
    EXPECT_EQ(halvaneCodesigningOptions::shellEncode("a b(c)"), R"(a\ b\(c\))");
    EXPECT_EQ(halvaneCodesigningOptions::shellEncode("/A b/x.app/c_d"), R"(/A\ b/x.app/c_d)");
    // A newline is put in single quotes because a shell removes a backslash followed by a newline
    // as a line continuation, which would lose the character.
    EXPECT_EQ(halvaneCodesigningOptions::shellEncode("a\nb"), "a'\n'b");
    EXPECT_EQ(halvaneCodesigningOptions::shellEncode(u8"Über"), u8"Über");
    // Whatever the escaping looks like, splitting the encoded text must give back exactly one word
    // equal to the input. The samples cover quotes, a tab, a newline, shell operators and a
    // leading dash.
    for (const QString text : {"a b(c)'", R"(x "y" $z `w` \v ;|&<>*?[]{}!#~=%+,:@	tab)", "line\nbreak", "-n"}) {
        const auto words = Tarnkit::splitShellWords(halvaneCodesigningOptions::shellEncode(text));
        ASSERT_TRUE(words);
        EXPECT_EQ(*words, QStringList({text}));
    }
}

TEST_F(CodesignRun, EmptyMainListSignsNothing)
{
    // The recorder is installed although no call is expected: m_calls not existing afterwards is
    // then the proof that codesign was never started.
    recordCodesign();
    addRow(2, "Sample.app/Contents/Helpers/", "tool", -1, 2, "_inheritedEntitlements", 4);
    // An inherited item alone is not enough to start a run. The result text begins with the code,
    // a colon, the message and the option sum; output of codesign, where there is any, follows on
    // the next lines.
    EXPECT_EQ(options().codesignFiles(), "-24:No main file, options:64");
    EXPECT_FALSE(QFileInfo::exists(m_calls));
}

TEST_F(CodesignRun, SignsNestedCodeInsideOutThenVerifies)
{
    const QString app = sandbox().path("Sample.app");
    makeSampleApp(app);
    // The nested items share depth 4 and are expected in descending id order: 12, 9, 5. As a scan
    // numbers a folder before its contents, going down the ids puts contents before their folder.
    addRow(1, "", "Sample.app", 3, 2, "_mainEntitlements", 1);
    addRow(5, "Sample.app/Contents/Frameworks/", "Demo.framework", 3, 2, "_inheritedEntitlements", 4);
    addRow(9, "Sample.app/Contents/PlugIns/", "Widget.appex", 3, 2, "_inheritedEntitlements", 4);
    addRow(12, "Sample.app/Contents/Helpers/", "sample-tool", -1, 2, "_inheritedEntitlements", 4);
    recordCodesign();

    halvaneCodesigningOptions& o = options();
    o.setIdentity("-");
    o.setHardenRuntime(true);
    o.addArgument("--timestamp=none");
    const QString inherited = writeEntitlements("inherited.plist");
    // The file name holds a blank, parentheses and a quote, so the test also shows that an encoded
    // path reaches codesign as one plain word.
    const QString main = writeEntitlements("a b(c)'.plist");
    o.entitlementsInheritedPath = halvaneCodesigningOptions::shellEncode(inherited);
    o.entitlementsMainPath = halvaneCodesigningOptions::shellEncode(main);
    o.action = halvaneCodesigningOptions::actionInheritedPass;

    const QString result = o.codesignFiles();
    halvaneResponseCleaner reader(result);
    EXPECT_EQ(reader.errorCode, 0) << result.toStdString();
    // 449 is 64 for the default "-f", 1 for the hardened runtime, 128 for a separate inherited
    // pass and 256 for the main pass.
    EXPECT_EQ(reader.message, "Completed, options:449");

    const QStringList base = {"-vvvv", "-f", "-s", "-", "-o", "runtime", "--timestamp=none", "--entitlements"};
    const QString root = sandbox().scratch() + "/";
    EXPECT_EQ(calls(), QList<QStringList>({
                           base + QStringList({inherited, root + "Sample.app/Contents/Helpers/sample-tool",
                                               root + "Sample.app/Contents/PlugIns/Widget.appex",
                                               root + "Sample.app/Contents/Frameworks/Demo.framework"}),
                           base + QStringList({main, root + "Sample.app"}),
                       }));
    // codesigningCommand keeps the last command, here that of the main pass, without the items. It
    // is shell text, so the identity keeps its quotes here while the recorded word is a bare dash.
    EXPECT_EQ(o.codesigningCommand, "/usr/bin/codesign -vvvv -f -s \"-\" -o runtime --timestamp=none --entitlements "
                                        + halvaneCodesigningOptions::shellEncode(main));
    EXPECT_TRUE(m_log.contains(kxhelper::messageLine("codesign", "sign internal components with inherited entitlements")));
    EXPECT_TRUE(m_log.contains(kxhelper::messageLine("codesign", "sign main bundle")));
    // The recorder handed each call on to the toolbox codesign, so the seals are real. Had the app
    // been signed before its nested code, signing that code afterwards would have changed what the
    // app's seal covers.
    const auto verified = verify(app);
    EXPECT_TRUE(verified.ok()) << verified;
}

// Shows that codesign's own failure and its explanation come through codesignFiles to the caller.
// No recorder is used; both runs sign for real.
TEST_F(CodesignRun, ATamperedNestedItemFailsTheMainPass)
{
    const QString app = sandbox().path("Sample.app");
    makeSampleApp(app);
    addRow(1, "", "Sample.app", 3, 2, "_mainEntitlements", 1);
    addRow(5, "Sample.app/Contents/Frameworks/", "Demo.framework", 3, 2, "_inheritedEntitlements", 4);
    addRow(9, "Sample.app/Contents/PlugIns/", "Widget.appex", 3, 2, "_inheritedEntitlements", 4);
    addRow(12, "Sample.app/Contents/Helpers/", "sample-tool", -1, 2, "_inheritedEntitlements", 4);
    options().setIdentity("-");
    options().action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
    const QString first = options().codesignFiles();
    ASSERT_EQ(halvaneResponseCleaner(first).errorCode, 0) << first.toStdString();

    // The framework changes after it was signed; the next run signs only the bundle.
    QFile plist(app + "/Contents/Frameworks/Demo.framework/Versions/A/Resources/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::Append));
    plist.write("<!-- changed -->\n");
    plist.close();
    // A second processor gets a table of its own holding just the app's row, so the altered
    // framework is not signed again. It takes over `run`, and rootPath has to be copied because it
    // is set by hand in SetUp.
    halvaneProcessor again(m_processor->run);
    again.scan(QString(), true);
    again.rootPath = m_processor->rootPath;
    ASSERT_TRUE(again.data->execute("INSERT INTO files (id, parentPath, name, itemType, action, entitlements) "
                                    "VALUES (1, '', 'Sample.app', 3, 2, '_mainEntitlements')"));
    again.codesign->setIdentity("-");
    again.codesign->action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
    const QString result = again.codesign->codesignFiles();

    halvaneResponseCleaner reader(result);
    EXPECT_NE(reader.errorCode, 0) << result.toStdString();
    // 320 is 64 + 256: with no inherited rows only the main pass is counted. The code is merely
    // checked to be non-zero, as its value is codesign's choice.
    EXPECT_EQ(reader.message, "Failed, options:320");
    QStringList lines;
    // The reader has already split off the head line into errorCode and message; what remains are
    // the lines codesign printed.
    while (!reader.eof())
        lines << reader.readLine();
    EXPECT_TRUE(lines.contains("In subcomponent: " + app + "/Contents/Frameworks/Demo.framework"))
        << lines.join('\n').toStdString();
}

TEST_F(CodesignRun, HostileTextsReachCodesignAsWords)
{
    // The item is not on disk, so the exit code is scripted and no real signing is tried; the
    // words codesign receives are what counts here.
    recordCodesign({0});
    const QString item = "we$ird \"name\"; `x` (1).app";
    addRow(1, "", item, 3, 2, "_mainEntitlements", 1);
    halvaneCodesigningOptions& o = options();
    o.setIdentity(R"(A "B" $C)");
    o.setPrefix(R"(com."x)");
    o.addArgument("--timestamp='http://t.example/a b'");
    o.entitlementsMainPath = halvaneCodesigningOptions::shellEncode(sandbox().path("a b(c)'"));
    const QString result = o.codesignFiles();
    // 328 is 64, 8 for the prefix and 256 for the main pass.
    EXPECT_TRUE(result.startsWith("0:Completed, options:328\n")) << result.toStdString();
    // The quotes in the fragments are gone and each value is one word. The item's name, with its
    // blank, `$`, backquotes and semicolon, also arrives unchanged, since nothing expands it on
    // the way.
    EXPECT_EQ(calls(), QList<QStringList>({{"-vvvv", "-f", "-s", R"(A "B" $C)", R"(--prefix=com."x)",
                                            "--timestamp=http://t.example/a b", "--entitlements",
                                            sandbox().path("a b(c)'"), sandbox().scratch() + "/" + item}}));

    // A fragment a shell could not read runs nothing and fails the pass.
    halvaneCodesigningOptions& broken = options();
    // The quote is never closed, so the fragments can't be split into words. `broken` is the same
    // object as `o` and still holds the valid fragments; the single bad one is enough to stop the
    // call.
    broken.addArgument("--prefix=\"open");
    // The first run left its record behind. It has to go, or the check that no call was made would
    // find the old file.
    QFile::remove(m_calls);
    const QString failed = broken.codesignFiles();
    EXPECT_TRUE(failed.startsWith("2:Failed, options:")) << failed.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_calls));
}

// Runs the same three rows under each action and compares both the calls and the option sum.
// `deep` comes before `one` in each list that holds inherited items.
TEST_F(CodesignRun, ActionsDecideTheInheritedItems)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    addRow(2, "App.app/Contents/Helpers/", "one", -1, 2, "_inheritedEntitlements", 4);
    addRow(3, "App.app/Contents/Frameworks/X.framework/Versions/A/", "deep", -1, 2, "_inheritedEntitlements", 7);
    const QString root = sandbox().scratch() + "/";
    const QString deep = root + "App.app/Contents/Frameworks/X.framework/Versions/A/deep";
    const QString one = root + "App.app/Contents/Helpers/one";
    const QString app = root + "App.app";

    struct Case {
        halvaneCodesigningOptions::signingActionOptions action;
        QString inheritedPath;
        QList<QStringList> calls;
        QString head;
    };
    // The sums show what ran: 64 + 128 + 256 = 448 with a separate inherited pass, 64 + 256 + 512
    // = 832 with the inherited items in the main pass, and 64 + 256 = 320 when they are left out.
    // An empty inherited path still gives a separate pass, just without an entitlements option.
    const Case cases[] = {
        {halvaneCodesigningOptions::actionInheritedPass, "",
         {{"-vvvv", "-f", deep, one}, {"-vvvv", "-f", "--entitlements", "main.plist", app}}, "0:Completed, options:448"},
        {halvaneCodesigningOptions::actionInheritedInMainPass, "inh.plist",
         {{"-vvvv", "-f", "--entitlements", "main.plist", deep, one, app}}, "0:Completed, options:832"},
        {halvaneCodesigningOptions::actionInheritedWithoutEntitlements, "inh.plist",
         {{"-vvvv", "-f", deep, one, app}}, "0:Completed, options:832"},
        {halvaneCodesigningOptions::actionInheritedNotSigned, "inh.plist",
         {{"-vvvv", "-f", "--entitlements", "main.plist", app}}, "0:Completed, options:320"},
    };
    for (const Case& item : cases) {
        // The record is removed before the script is installed, so that call numbers start at 1
        // for each case.
        QFile::remove(m_calls);
        recordCodesign({0, 0});
        halvaneCodesigningOptions o;
        // setParent connects the new object to the processor, whose rows and rootPath the plan is
        // built from.
        o.setParent(m_processor.get());
        o.action = item.action;
        o.entitlementsMainPath = "main.plist";
        o.entitlementsInheritedPath = item.inheritedPath;
        const QString result = o.codesignFiles();
        EXPECT_TRUE(result.startsWith(item.head + "\n")) << result.toStdString();
        EXPECT_EQ(calls(), item.calls) << int(item.action);
    }
}

TEST_F(CodesignRun, AFailedInheritedPassEndsTheRun)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    addRow(2, "App.app/Contents/Helpers/", "one", -1, 2, "_inheritedEntitlements", 4);
    recordCodesign({1});
    const QString result = options().codesignFiles();
    // 192 is 64 + 128: the 256 of the main pass is missing because that pass was never reached.
    // The code is the exit code of the failed call, and its output follows the head.
    EXPECT_EQ(result, "1:Failed, options:192\ncall 1\n");
    EXPECT_EQ(calls().size(), 1);
}

// The action asks for one common call, yet the marked Resources folder beside the inherited item
// forces two. That's why the sum is 448 and not the 832 which this action gives otherwise.
TEST_F(CodesignRun, UnclaimedResourcesGiveTheInheritedItemsTheirOwnPass)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    addRow(2, "App.app/Contents/Helpers/", "one", -1, 2, "_inheritedEntitlements", 4);
    // Action 0 keeps the folder itself out of the signing lists. It matters only through the
    // attribute added below.
    addRow(3, "App.app/Contents/Helpers/", "Resources", 1, 0);
    ASSERT_TRUE(m_processor->data->execute("INSERT INTO attributes (itemID, typeID, value) VALUES (3, 9, 'true')"));
    m_processor->rootName = "App.app";
    // The seal lies next to Resources, in the folder that also holds the inherited item. It must
    // be gone after the run, and the log names it relative to the root.
    const QString seal = sandbox().path("App.app/Contents/Helpers/_CodeSignature");
    QDir().mkpath(seal);
    recordCodesign({0, 0});
    options().action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
    const QString result = options().codesignFiles();
    EXPECT_TRUE(result.startsWith("0:Completed, options:448\n")) << result.toStdString();
    const QString root = sandbox().scratch() + "/";
    EXPECT_EQ(calls(), QList<QStringList>({{"-vvvv", "-f", root + "App.app/Contents/Helpers/one"},
                                           {"-vvvv", "-f", root + "App.app"}}));
    EXPECT_FALSE(QFileInfo::exists(seal));
    EXPECT_TRUE(m_log.contains(kxhelper::messageLine("codesign", "Removed App.app/Contents/Helpers/_CodeSignature")));
}

// The same seal beside the inherited item, in a Helpers folder that is a link
// leading out of the application: the removal is refused and said, and the
// seal the link leads to stays.
TEST_F(CodesignRun, ASealReachedThroughALinkLeadingOutIsNotRemoved)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    addRow(2, "App.app/Contents/Helpers/", "one", -1, 2, "_inheritedEntitlements", 4);
    // The marked Resources row lies behind the link Contents/Linked, while the item to sign lies
    // in a real Helpers folder. Only the removal of the seal meets the link, so the signing calls
    // aren't what is tested.
    addRow(3, "App.app/Contents/Linked/", "Resources", 1, 0);
    ASSERT_TRUE(m_processor->data->execute("INSERT INTO attributes (itemID, typeID, value) VALUES (3, 9, 'true')"));
    m_processor->rootName = "App.app";
    const QString outside = sandbox().path("Outside");
    QDir().mkpath(outside + "/_CodeSignature");
    QDir().mkpath(sandbox().path("App.app/Contents/Helpers"));
    ASSERT_TRUE(QFile::link(outside, sandbox().path("App.app/Contents/Linked")));
    recordCodesign({0, 0});
    options().action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
    options().codesignFiles();
    EXPECT_TRUE(QFileInfo(outside + "/_CodeSignature").isDir());
    const QString said = m_log.join('\n');
    EXPECT_TRUE(said.contains("Failed to remove App.app/Contents/Linked/_CodeSignature; error: ")) << said.toStdString();
    // The message gives both the link and the folder it leads to, so a reader of the log can find
    // the cause.
    EXPECT_TRUE(said.contains("Contents/Linked leads out of the folder, to " + outside)) << said.toStdString();
}

// An item to sign whose way holds a link leading out of the application (a
// listing made before the link was put there): no codesign call is made, the
// pass fails with the link named, and what it leads to is not signed.
TEST_F(CodesignRun, AnItemReachedThroughALinkLeadingOutIsNotSigned)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    // Both rows carry the main entitlements, so there is a single pass, and one bad item is enough
    // to stop the app from being signed too.
    addRow(2, "App.app/Contents/Helpers/", "one", -1, 2, "_mainEntitlements", 4);
    m_processor->rootName = "App.app";
    const QString outside = sandbox().path("Outside");
    QDir().mkpath(outside);
    // A real executable waits behind the link. The refusal can therefore only come from the link,
    // not from a missing file.
    ASSERT_TRUE(QFile::copy(fixture("macho/exe-universal"), outside + "/one"));
    QDir().mkpath(sandbox().path("App.app/Contents"));
    ASSERT_TRUE(QFile::link(outside, sandbox().path("App.app/Contents/Helpers")));
    recordCodesign({0, 0});
    const QString result = options().codesignFiles();
    EXPECT_TRUE(result.startsWith("2:Failed, options:")) << result.toStdString();
    EXPECT_TRUE(result.contains("Contents/Helpers leads out of the folder, to " + outside)) << result.toStdString();
    EXPECT_EQ(calls(), QList<QStringList>());
}

TEST_F(CodesignRun, ALongPassIsSplitIntoCallsWithTheBundleLast)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    const QString root = sandbox().scratch() + "/";
    QStringList expected;
    for (int i = 2; i <= 6; ++i)
        addRow(i, "App.app/Contents/Helpers/", QString("helper-%1").arg(i), -1, 2, "_mainEntitlements", 4);
    for (int i = 6; i >= 2; --i)
        expected << root + QString("App.app/Contents/Helpers/helper-%1").arg(i);
    expected << root + "App.app";

    // Room for the fixed words and about two items.
    qsizetype fixed = 0;
    // Each word costs its bytes, a closing zero and a pointer in the argument array. With 8-byte
    // pointers "-f" costs 2 + 1 + 8 = 11.
    for (const QString word : {"/usr/bin/codesign", "-vvvv", "-f"})
        fixed += word.toUtf8().size() + 1 + qsizetype(sizeof(char*));
    const qsizetype item = expected.first().toUtf8().size() + 1 + qsizetype(sizeof(char*));
    // Two helper paths fit with one byte to spare, and a third item never does, as each costs more
    // than that. The five helpers and the app thus need exactly three calls of two items each.
    halvaneCodesigningOptions::setArgumentLimit(fixed + 2 * item + 1);
    options().action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;

    recordCodesign({0, 0, 0});
    QString result = options().codesignFiles();
    // The calls of one pass give one result: a single head, followed by the output of each call in
    // order.
    EXPECT_EQ(result, "0:Completed, options:320\ncall 1\ncall 2\ncall 3\n");
    QList<QStringList> made = calls();
    ASSERT_EQ(made.size(), 3);
    QStringList items;
    for (const QStringList& call : made) {
        EXPECT_EQ(call.mid(0, 2), QStringList({"-vvvv", "-f"}));
        items << call.mid(2);
    }
    // Put together, the calls hold each item once and in plan order, and each call repeats the
    // fixed options. The app must be the very last item, since its seal covers the helpers.
    EXPECT_EQ(items, expected);
    EXPECT_EQ(made.last().last(), root + "App.app");

    // The second call fails: the third does not run.
    QFile::remove(m_calls);
    recordCodesign({0, 3, 0});
    result = options().codesignFiles();
    EXPECT_EQ(result, "3:Failed, options:320\ncall 1\ncall 2\n");
    EXPECT_EQ(calls().size(), 2);
}

// For a lone executable the Resources folder beside it is renamed while codesign runs and gets its
// name back afterwards. The script fails on purpose, to show that the name is restored after a
// failed pass as well.
TEST_F(CodesignRun, SingleExecutableGetsItsIdentifierAndItsResourcesAreHidden)
{
    const QString folder = sandbox().path("tool-folder");
    QDir().mkpath(folder + "/Resources");
    QFile::copy(fixture("macho/exe-x86_64-macos10.13"), folder + "/tool");
    auto document = kestrixDocument::create();
    auto source = std::make_shared<SingleFileSource>();
    source->source = kx::FileItem(folder + "/tool");
    document->sourceApp = source;
    m_processor->run.document = document;
    // The expected identifier is asked from the document, so the test checks that it is handed on
    // and not how it is formed.
    const QString identifier = document->identifierForCodesigningAndNotarization();
    addRow(1, "tool-folder/", "tool", -1, 2, "_mainEntitlements", 2);
    options().action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;

    // codesign sees the folder under its other name, and fails.
    const QByteArray script = "#!/bin/sh\nls '" + folder.toUtf8() + "' > '" + m_calls.toUtf8() + "'\nprintf '%s\\n' \"$@\" >> '"
        + m_calls.toUtf8() + "'\nexit 1\n";
    // The usual recorder can't be used because the script also has to list the folder at the
    // moment of the call. Each name and each argument takes one line of the file.
    sandbox().replaceTool("/usr/bin/codesign", script);
    const QString result = options().codesignFiles();
    EXPECT_TRUE(result.startsWith("1:Failed, options:320\n")) << result.toStdString();

    QFile file(m_calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two lines come from the listing and seven from the arguments: four for "-vvvv", "-f", "-i"
    // and the identifier, two for the runtime version and one for the tool's path.
    ASSERT_EQ(seen.size(), 9) << seen.join('|').toStdString();
    EXPECT_TRUE(seen[0].endsWith(" Resources")) << seen[0].toStdString();
    EXPECT_NE(seen[0], "Resources");
    EXPECT_EQ(seen[1], "tool");
    EXPECT_EQ(seen.last(), folder + "/tool");
    EXPECT_EQ(seen.mid(2, 6), QStringList({"-vvvv", "-f", "-i", identifier, "--runtime-version", "11.3"}));
    EXPECT_TRUE(QFileInfo(folder + "/Resources").isDir());
    // Checks the whole content of the folder, so a leftover under the temporary name would be
    // noticed too.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Resources", "tool"}));
    EXPECT_TRUE(m_log.contains(kxhelper::messageLine("codesign", "Renamed \"" + seen[0] + "\" to \"Resources\".")));
}

// The logged command line is rendered from the argument list that runs: it
// keeps the text the log has always shown, and a shell reading it back gets
// exactly the words codesign received.
TEST_F(CodesignRun, LoggedCommandLinesMatchTheWordsThatRun)
{
    addRow(1, "", "App.app", 3, 2, "_mainEntitlements", 1);
    addRow(2, "App.app/Contents/Helpers/", "we ird's.dylib", -1, 2, "_inheritedEntitlements", 4);
    const QString root = halvaneCodesigningOptions::shellEncode(sandbox().scratch() + "/");
    // The escaped name is written out by hand, so an error in shellEncode can't hide by being on
    // both sides of the comparison.
    const QString nested = root + R"(App.app/Contents/Helpers/we\ ird\'s.dylib)";
    const QString app = root + "App.app";
    // Switches on the listing of command lines in the log, which the comparison below depends on.
    m_processor->run.options.listCodeSigning = true;

    struct Case {
        const char* name;
        std::function<void(halvaneCodesigningOptions&)> setUp;
        QStringList lines;   // the logged command lines, with their items
        QString lastCommand; // codesigningCommand after the run
    };
    // Each case states the exact logged text. The first has two lines since the inherited items
    // get their own pass; the other two put both items on one line.
    const Case cases[] = {
        {"identity, runtime, entitlements with blanks and quotes, own pass",
         [](halvaneCodesigningOptions& o) {
             o.setIdentity(R"(A "B" $C `d` \e)");
             o.setHardenRuntime(true);
             o.addArgument("--timestamp=none");
             o.entitlementsInheritedPath = halvaneCodesigningOptions::shellEncode("inh ents.plist");
             o.entitlementsMainPath = halvaneCodesigningOptions::shellEncode("a b(c)'.plist");
             o.action = halvaneCodesigningOptions::actionInheritedPass;
         },
         {R"(/usr/bin/codesign -vvvv -f -s "A \"B\" \$C \`d\` \\e" -o runtime --timestamp=none --entitlements inh\ ents.plist )"
              + nested,
          R"(/usr/bin/codesign -vvvv -f -s "A \"B\" \$C \`d\` \\e" -o runtime --timestamp=none --entitlements a\ b\(c\)\'.plist )"
              + app},
         R"(/usr/bin/codesign -vvvv -f -s "A \"B\" \$C \`d\` \\e" -o runtime --timestamp=none --entitlements a\ b\(c\)\'.plist)"},
        {"continue, library, quoted prefix, user's quoted option, no entitlements",
         [](halvaneCodesigningOptions& o) {
             o.setReplaceSignature(halvaneCodesigningOptions::replaceContinue);
             o.setLibraryValidation(true);
             o.setPrefix(R"(com."x y)");
             // One added argument can hold several words: the quoted timestamp option, "-s" and
             // its value reach codesign as three.
             o.addArgument("--timestamp='http://t.example/a b' -s 0123ABCD");
             o.setTestRun(true);
             o.action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
         },
         {R"(/usr/bin/codesign -vvvv --continue -o library --prefix="com.\"x y" --timestamp='http://t.example/a b' -s 0123ABCD --dryrun  )"
          + nested + " " + app},
         R"(/usr/bin/codesign -vvvv --continue -o library --prefix="com.\"x y" --timestamp='http://t.example/a b' -s 0123ABCD --dryrun )"},
        {"inherited items in the main pass with the main entitlements, no inherited file",
         [](halvaneCodesigningOptions& o) {
             o.entitlementsMainPath = "main.plist";
             o.action = halvaneCodesigningOptions::actionInheritedInMainPass;
         },
         {"/usr/bin/codesign -vvvv -f --entitlements main.plist " + nested + " " + app},
         "/usr/bin/codesign -vvvv -f --entitlements main.plist"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QFile::remove(m_calls);
        m_log.clear();
        recordCodesign({0, 0});
        halvaneCodesigningOptions o;
        o.setParent(m_processor.get());
        item.setUp(o);
        const QString result = o.codesignFiles();
        ASSERT_TRUE(result.startsWith("0:Completed")) << result.toStdString();

        // The trailing blank in the search text picks out the command lines; the log also holds
        // other messages of the run.
        QStringList logged;
        for (const QString& line : m_log)
            if (line.contains("/usr/bin/codesign "))
                logged << line;
        QStringList expected;
        for (const QString& line : item.lines)
            expected << kxhelper::messageLine("codesign", line);
        EXPECT_EQ(logged, expected);
        EXPECT_EQ(o.codesigningCommand, item.lastCommand);

        const QList<QStringList> made = calls();
        // Has to be an ASSERT: item.lines is indexed with the position of the recorded call, so a
        // surplus call would read past its end.
        ASSERT_EQ(made.size(), item.lines.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            const auto words = Tarnkit::splitShellWords(item.lines[i]);
            ASSERT_TRUE(words);
            // The recorder sees only the arguments, so the program's path is put in front. Doubled
            // blanks in the logged line make no difference, as they add no words when it is split.
            EXPECT_EQ(*words, QStringList({"/usr/bin/codesign"}) + made[i]);
        }
    }
}

// The options for a lone executable bring their own leading blank. Without entitlements the blank
// before the empty place remains as well, so two stand in front of "-i"; with entitlements there
// is just one.
TEST_F(CodesignRun, ASingleExecutablesCommandLineKeepsItsDoubleBlank)
{
    const QString folder = sandbox().path("tool folder");
    QDir().mkpath(folder);
    QFile::copy(fixture("macho/exe-x86_64-macos10.13"), folder + "/tool");
    auto document = kestrixDocument::create();
    auto source = std::make_shared<SingleFileSource>();
    source->source = kx::FileItem(folder + "/tool");
    document->sourceApp = source;
    m_processor->run.document = document;
    m_processor->run.options.listCodeSigning = true;
    const QString identifier = document->identifierForCodesigningAndNotarization();
    addRow(1, "tool folder/", "tool", -1, 2, "_mainEntitlements", 2);
    // Installing the script once is enough, because the record is removed in each round and the
    // call number is then 1 again.
    recordCodesign({0});

    for (const bool entitlements : {false, true}) {
        SCOPED_TRACE(entitlements);
        QFile::remove(m_calls);
        m_log.clear();
        halvaneCodesigningOptions o;
        o.setParent(m_processor.get());
        o.setIdentity("-");
        o.entitlementsMainPath = "e.plist";
        // With no inherited rows, actionInheritedPass also makes a single call, so the two rounds
        // differ only in the entitlements option.
        o.action = entitlements ? halvaneCodesigningOptions::actionInheritedPass
                                : halvaneCodesigningOptions::actionInheritedWithoutEntitlements;
        ASSERT_TRUE(o.codesignFiles().startsWith("0:Completed"));
        const QString command = QString("/usr/bin/codesign -vvvv -f -s \"-\" ") + (entitlements ? "--entitlements e.plist" : "")
            + " -i \"" + identifier + "\" --runtime-version 11.3";
        EXPECT_EQ(o.codesigningCommand, command);
        const QString line = command + " " + halvaneCodesigningOptions::shellEncode(folder + "/tool");
        EXPECT_TRUE(m_log.contains(kxhelper::messageLine("codesign", line))) << m_log.join('\n').toStdString();
        const auto words = Tarnkit::splitShellWords(line);
        ASSERT_TRUE(words);
        EXPECT_EQ(calls(), QList<QStringList>({words->mid(1)}));
    }
}

// Whatever lies inside a path is signed before it, in each pass and across
// both, and no path is signed twice, on a generated tree numbered as the scan
// numbers it (a folder before what it holds, depth by path).
TEST_F(CodesignRun, TheSigningPlanIsInsideOut)
{
    struct Node {
        QString path;
        const char* entitlements;
    };
    QList<Node> nodes;
    // Goes through the tree depth first and adds each path before its children, with three
    // children below even levels and two below odd ones. Stopping at level 4 gives 1 + 3 + 6 + 18
    // + 36 = 64 nodes.
    std::function<void(const QString&, int)> grow = [&](const QString& path, int level) {
        // Main items are the bundle and some of what it holds directly (the
        // plain files of its MacOS folder); everything deeper is inherited.
        const bool main = level == 0 || (level == 1 && nodes.size() % 2 == 0);
        nodes << Node{path, main ? "_mainEntitlements" : "_inheritedEntitlements"};
        if (level == 4)
            return;
        for (int child = 0; child < 3 - level % 2; ++child)
            grow(path + QString("/Contents/N%1.%2").arg(level).arg(child), level + 1);
    };
    grow("App.app", 0);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QString& path = nodes[i].path;
        const qsizetype slash = path.lastIndexOf('/');
        // The app has no slash, so its parent is empty and mid(0) is the whole name. Depth is the
        // number of slashes: 0 for "App.app" and 2 for "App.app/Contents/N0.1".
        addRow(i + 1, slash < 0 ? QString() : path.left(slash + 1), path.mid(slash + 1), 3, 2, nodes[i].entitlements,
               path.count('/'));
    }

    const kxhelper::SigningPlan plan = options().signingPlan();
    // Simply joining the lists is right for this tree, because the only main item below the app
    // lies directly in the app and never inside an inherited item.
    const QStringList all = plan.inherited + plan.main;
    EXPECT_EQ(all.size(), nodes.size());
    // A set drops repeated paths, so equal sizes mean that no path is listed twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(plan.main.last(), sandbox().scratch() + "/App.app");
    // Compares each path with all later ones. The added slash limits the match to real contents,
    // so that a sibling whose name merely begins the same way isn't taken for a child.
    for (const QStringList& order : {plan.inherited, plan.main, all})
        for (qsizetype i = 0; i < order.size(); ++i)
            for (qsizetype j = i + 1; j < order.size(); ++j)
                EXPECT_FALSE(order[j].startsWith(order[i] + "/")) << order[j].toStdString() << " after " << order[i].toStdString();
}

// Main items anywhere in the tree, as user overrides put them: the plan's
// steps sign whatever lies inside a path before it, whichever pass each is
// in, alternate between the passes with no empty step, and are the two lists
// as they are when no main item lies inside an inherited one.
TEST_F(CodesignRun, TheSigningStepsAreInsideOutAcrossThePasses)
{
    QList<QString> paths;
    QList<bool> isMain;
    std::function<void(const QString&, int)> grow = [&](const QString& path, int level) {
        paths << path;
        // The bundle, and every fifth item below it at any depth.
        isMain << (level == 0 || paths.size() % 5 == 0);
        if (level == 4)
            return;
        for (int child = 0; child < 3 - level % 2; ++child)
            grow(path + QString("/Contents/N%1.%2").arg(level).arg(child), level + 1);
    };
    grow("App.app", 0);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const qsizetype slash = path.lastIndexOf('/');
        addRow(i + 1, slash < 0 ? QString() : path.left(slash + 1), path.mid(slash + 1), 3, 2,
               isMain[i] ? "_mainEntitlements" : "_inheritedEntitlements", path.count('/'));
    }

    const kxhelper::SigningPlan plan = options().signingPlan();
    const QList<kxhelper::SigningStep> steps = plan.steps();
    // Two steps would be just the two lists one after the other. Without this check the test could
    // pass on a tree that never makes the passes alternate.
    ASSERT_GT(steps.size(), 2);   // the tree has main items inside inherited ones
    EXPECT_EQ(steps.first().pass, kxhelper::SigningPass::Inherited);
    QStringList all;
    for (qsizetype s = 0; s < steps.size(); ++s) {
        EXPECT_FALSE(steps[s].items.isEmpty());
        if (s > 0) {
            EXPECT_NE(steps[s].pass, steps[s - 1].pass);
        }
        // An item may be moved to an earlier or later step but must stay in its own pass, since
        // the pass decides which entitlements it gets.
        const QStringList& own = steps[s].pass == kxhelper::SigningPass::Main ? plan.main : plan.inherited;
        for (const QString& item : steps[s].items)
            EXPECT_TRUE(own.contains(item)) << item.toStdString();
        all << steps[s].items;
    }
    // combined() must give the same order as the steps put end to end, so that signing in one pass
    // and in several keeps the same sequence.
    EXPECT_EQ(plan.combined(), all);
    EXPECT_EQ(all.size(), paths.size());
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(all.last(), sandbox().scratch() + "/App.app");
    for (qsizetype i = 0; i < all.size(); ++i)
        for (qsizetype j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[j].startsWith(all[i] + "/")) << all[j].toStdString() << " after " << all[i].toStdString();

    // Without main items inside inherited ones: the two lists, unchanged.
    const kxhelper::SigningPlan plain{{"/r/A.app/Contents/Helpers/x", "/r/A.app/Contents/Frameworks/F.framework"},
                                      {"/r/A.app/Contents/MacOS/y", "/r/A.app"}};
    EXPECT_EQ(plain.steps(), QList<kxhelper::SigningStep>({{kxhelper::SigningPass::Inherited, plain.inherited},
                                                           {kxhelper::SigningPass::Main, plain.main}}));
    EXPECT_EQ(plain.combined(), plain.inherited + plain.main);
}

// A tool the user marks for the main entitlements inside a framework of the
// inherited pass is signed before the framework, so the framework's seal
// records the tool as signed; in a pass of its own, or in front of the main
// items with the inherited ones.
TEST_F(CodesignRun, AMainItemInsideInheritedCodeIsSignedBeforeIt)
{
    const QString root = sandbox().scratch() + "/";
    const QString app = root + "Sample.app";
    const QString framework = app + "/Contents/Frameworks/Demo.framework";
    const QString tool = framework + "/Versions/A/Helpers/tool";
    const QString widget = app + "/Contents/PlugIns/Widget.appex";
    const QString helper = app + "/Contents/Helpers/sample-tool";
    addRow(1, "", "Sample.app", 3, 2, "_mainEntitlements", 1);
    addRow(5, "Sample.app/Contents/Frameworks/", "Demo.framework", 3, 2, "_inheritedEntitlements", 4);
    addRow(9, "Sample.app/Contents/PlugIns/", "Widget.appex", 3, 2, "_inheritedEntitlements", 4);
    addRow(12, "Sample.app/Contents/Helpers/", "sample-tool", -1, 2, "_inheritedEntitlements", 4);
    // The tool carries the main entitlements but lies inside the framework, which belongs to the
    // inherited pass. Running all inherited items first would sign the framework before its own
    // content.
    addRow(20, "Sample.app/Contents/Frameworks/Demo.framework/Versions/A/Helpers/", "tool", -1, 2, "_mainEntitlements", 8);
    const QString inherited = writeEntitlements("inherited.plist");
    const QString main = writeEntitlements("main.plist");

    struct Case {
        halvaneCodesigningOptions::signingActionOptions action;
        QList<QStringList> calls;
        QString head;
    };
    const QStringList withInherited{"-vvvv", "-f", "-s", "-", "--entitlements", inherited};
    const QStringList withMain{"-vvvv", "-f", "-s", "-", "--entitlements", main};
    // In the first case the inherited pass is interrupted: helper and widget, then the tool with
    // the main entitlements, then the framework, then the app. The sum stays 448 although there
    // are four calls, since each pass counts once. In the second case one call in the same order
    // is enough.
    const Case cases[] = {
        {halvaneCodesigningOptions::actionInheritedPass,
         {withInherited + QStringList{helper, widget}, withMain + QStringList{tool}, withInherited + QStringList{framework},
          withMain + QStringList{app}},
         "0:Completed, options:448"},
        {halvaneCodesigningOptions::actionInheritedInMainPass,
         {withMain + QStringList{helper, widget, tool, framework, app}}, "0:Completed, options:832"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(int(item.action));
        // Each case starts from a new app, so signatures made in the case before can't make the
        // verification succeed.
        QDir(app).removeRecursively();
        makeSampleApp(app);
        // QFile::copy doesn't create missing folders, so the Helpers folder inside the framework
        // has to be there first.
        QDir().mkpath(QFileInfo(tool).path());
        ASSERT_TRUE(QFile::copy(fixture("macho/exe-x86_64-macos10.13"), tool));
        QFile::remove(m_calls);
        // No exit codes are given, so the toolbox codesign really signs and the verification below
        // tests actual seals.
        recordCodesign();
        // Clears the messages of the previous case. The check after the loop therefore sees only
        // the plan of the last case, in which every item is in the main pass.
        m_log.clear();

        halvaneCodesigningOptions o;
        o.setParent(m_processor.get());
        o.setIdentity("-");
        o.entitlementsInheritedPath = halvaneCodesigningOptions::shellEncode(inherited);
        o.entitlementsMainPath = halvaneCodesigningOptions::shellEncode(main);
        o.action = item.action;
        const QString result = o.codesignFiles();
        EXPECT_TRUE(result.startsWith(item.head + "\n")) << result.toStdString();
        EXPECT_EQ(calls(), item.calls);
        const auto verified = verify(app);
        EXPECT_TRUE(verified.ok()) << verified;
    }
    // The plan in the log follows the calls.
    EXPECT_EQ(m_log.filter("signing order"),
              QStringList({kxhelper::messageLine("signing order", "main pass: Sample.app/Contents/Helpers/sample-tool"),
                           kxhelper::messageLine("signing order", "main pass: Sample.app/Contents/PlugIns/Widget.appex"),
                           kxhelper::messageLine("signing order", "main pass: Sample.app/Contents/Frameworks/Demo.framework/Versions/A/Helpers/tool"),
                           kxhelper::messageLine("signing order", "main pass: Sample.app/Contents/Frameworks/Demo.framework"),
                           kxhelper::messageLine("signing order", "main pass: Sample.app")}));
}

TEST_F(CodesignRun, MarkingExtraItemsForSigning)
{
    // Bundles 1 and 20; plain files in their MacOS folders, one in a subfolder,
    // one claimed by the other bundle, one with entitlements already.
    addRow(1, "", "Sample.app", 3, 0, {}, 1, 0);
    addRow(2, "Sample.app/Contents/MacOS/", "Sample", -1, 1, {}, 4, 1);
    addRow(3, "Sample.app/Contents/MacOS/", "script.sh", 0, 0, {}, 0, 1);
    addRow(4, "Sample.app/Contents/MacOS/extra/", "notes.txt", 0, 8, {}, 0, 1);
    addRow(5, "Sample.app/Contents/MacOS/", "claimed.txt", 0, 0, {}, 0, 20);
    addRow(6, "Sample.app/Contents/MacOS/", "done.txt", 0, 2, "_mainEntitlements", 0, 1);
    addRow(7, "Sample.app/Contents/MacOS/", "Info.plist", -2, 0, {}, 0, 1);
    addRow(20, "Sample.app/Contents/PlugIns/", "P_x.appex", 3, 0, {}, 4, 1);
    addRow(21, "Sample.app/Contents/Helpers/", "loose", -1, 0, {}, 4, 0);
    addRow(22, "Sample.app/Contents/Helpers/", "gone", -1, 8, {}, 4, 0);

    // Only rows 3 and 4 change. The executable, the bundle, the file claimed by bundle 20, the one
    // with entitlements already and the row of type -2 stay as they are. Row 4 is taken although
    // its action was 8.
    options().markNonExectuablesInFolderForSigning("/Contents/MacOS/", "_inheritedEntitlements");
    auto rows = m_processor->data->select("SELECT id, action, entitlements, nestedDepth FROM files ORDER BY id");
    QStringList state;
    // A failed query gives no rows and leaves `state` empty, so the comparison below reports it.
    for (; rows && !rows->atEnd(); rows->moveNext())
        state << QString("%1:%2:%3:%4").arg(rows->columnAt(0).toString(), rows->columnAt(1).toString(),
                                          rows->columnAt(2).toString(), rows->columnAt(3).toString());
    // The marked files also get a depth, the number of parts in their path: Sample.app, Contents,
    // MacOS and script.sh make 4, and the file in the "extra" subfolder gets 5.
    EXPECT_EQ(state, QStringList({"1:0::1", "2:1::4", "3:2:_inheritedEntitlements:4", "4:2:_inheritedEntitlements:5",
                                  "5:0::0", "6:2:_mainEntitlements:0", "7:0::0", "20:0::4", "21:0::4", "22:8::4"}));
    EXPECT_EQ(m_log, QStringList({kxhelper::messageLine("codesign", "Added 2 non-executable files from \"/Contents/MacOS/\".")}));

    // Takes up only the executable whose action is 0. Row 2 with action 1 and row 22 with action 8
    // keep theirs, unlike the plain file with action 8 that was marked above.
    options().inheritIgnoredExecutables();
    rows = m_processor->data->select("SELECT id, action, entitlements FROM files WHERE itemType = -1 ORDER BY id");
    state.clear();
    for (; rows && !rows->atEnd(); rows->moveNext())
        state << QString("%1:%2:%3").arg(rows->columnAt(0).toString(), rows->columnAt(1).toString(), rows->columnAt(2).toString());
    EXPECT_EQ(state, QStringList({"2:1:", "21:2:_inheritedEntitlements", "22:8:"}));
}

} // namespace
} // namespace kxtest
