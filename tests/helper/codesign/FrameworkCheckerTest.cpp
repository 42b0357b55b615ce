// The framework checker on framework folders made on disk: what a check pass
// lists, and what a fix pass changes, read back from the disk.

#include "helper/run/MessageLog.h"
#include "helper/HelperOutput.h"
#include "helper/codesign/appCheckFramework.h"
#include "helper/run/BundleWrites.h"
#include "tests/helper/RecordingOutput.h"
#include "tests/helper/codesign/CheckerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "platform/foundation/PropertyListFile.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

namespace kxtest {
namespace {

using namespace checkers;

// Damages a small versioned framework in a different way per test, runs the framework checker over
// it, and compares the issues, the printed messages and the resulting folder tree. `SetUp()` makes
// a fresh Demo.framework; `checkPass()` lists what is wrong and `fixPass()` repairs it, each on a
// new checker. `layout()` describes the tree before and after, with links shown as "path ->
// target" and not followed. Messages land in `m_log` and `m_stdout`, which tests clear when they
// compare several passes. The copy is unsigned unless a test signs it, so its check passes end
// with the missing signature.
const QString kSignatureMissing = "-1|Code sign: \"Demo.framework\" is not code signed.||Demo.framework|true";

class FrameworkChecker : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        m_framework = makeVersionedFramework(sandbox().scratch());
    }
    void TearDown() override
    {
        // The hook is static and would otherwise go on failing operations in the tests that run
        // next.
        kx::FileItem::setFaultHook({});
        SandboxTest::TearDown();
    }

    // The issues of a check pass on a new checker.
    QStringList checkPass(const QString& framework)
    {
        appCheckFramework checker;
        // The output has to be set before the pass starts, because the checker prints its messages
        // through it while it works.
        checker.run.output = &m_output;
        checker.component = kx::FileItem(framework);
        checker.check();
        return issueLines(checker);
    }
    // A fix pass on a new checker: its result, with the issues.
    bool fixPass(const QString& framework, QStringList* issues = nullptr)
    {
        appCheckFramework checker;
        checker.run.output = &m_output;
        checker.component = kx::FileItem(framework);
        const bool fixed = checker.fix();
        // Copied out because the checker ends with this call. The two paths tell a test which
        // version the pass settled on.
        m_executable = checker.executableFile.nativePath();
        m_infoPlist = checker.infoPlistFile.nativePath();
        if (issues)
            *issues = issueLines(checker);
        return fixed;
    }
    // Plain concatenation: `relative` must begin with a slash.
    QString path(const QString& relative) const { return m_framework + relative; }
    // Builds expected messages from the same description the checker prints, so the tests do not
    // depend on its wording.
    static QString type(const QString& path) { return Tarnkit::UTIDescription(kx::FileItem(path)); }
    static void copyFolder(const QString& from, const QString& to)
    {
        // `-a` copies links as links. The target must not exist yet: given an existing folder, cp
        // would put the copy inside it.
        const auto copied = runProgram("cp", {"-a", from, to});
        ASSERT_TRUE(copied.ok()) << copied;
    }

    QString m_framework;
    QString m_executable;
    QString m_infoPlist;
    QStringList m_log;
    QStringList m_stdout;
    // Declared after the two lists it is built from, because members are initialised in the order
    // of declaration.
    kxtest::RecordingOutput m_output{m_log, m_stdout};
};

TEST_F(FrameworkChecker, StandardLayoutPassesUnchanged)
{
    // Without a signature the check below would list `kSignatureMissing` and could not come out
    // empty.
    ASSERT_TRUE(runProgram(sandbox().toolbox() + "/usr/bin/codesign", {"-f", "-s", "-", m_framework}).ok());
    const QStringList before = layout(m_framework);
    EXPECT_EQ(checkPass(m_framework), QStringList());
    QStringList issues;
    EXPECT_TRUE(fixPass(m_framework, &issues)) << issues.join('\n').toStdString();
    EXPECT_EQ(layout(m_framework), before);
    EXPECT_EQ(m_executable, path("/Versions/A/Demo"));
    EXPECT_EQ(m_infoPlist, path("/Versions/A/Resources/Info.plist"));
    // Nothing logged means that no repair was made, which the unchanged layout alone would not
    // show: a link remade with the same target looks the same.
    EXPECT_EQ(m_log, QStringList());
}

TEST_F(FrameworkChecker, CurrentChoosesTheVersionAndIsMadeWhenMissing)
{
    // Both versions are now complete, so only the link can decide between them. It names B, and
    // the executable and Info.plist are then taken from there.
    copyFolder(path("/Versions/A"), path("/Versions/B"));
    QFile::remove(path("/Versions/Current"));
    makeLink(path("/Versions/Current"), "B");
    EXPECT_TRUE(fixPass(m_framework));
    EXPECT_EQ(m_executable, path("/Versions/B/Demo"));
    EXPECT_EQ(m_infoPlist, path("/Versions/B/Resources/Info.plist"));

    // With no link to follow, the choice falls on A although B is just as complete.
    QFile::remove(path("/Versions/Current"));
    EXPECT_EQ(checkPass(m_framework).first(),
              "4|\"Versions/Current\" should be a Symbolic link pointing to \"A\".|Make a Symbloc link at "
              "the location pointing to \"A\".|Current|true");
    EXPECT_TRUE(fixPass(m_framework));
    EXPECT_EQ(m_executable, path("/Versions/A/Demo"));
    EXPECT_TRUE(layout(m_framework).contains("/Versions/Current -> A"));
    // The path is printed relative to the framework, with a tab before the link's target.
    EXPECT_EQ(m_log, QStringList({kxhelper::messageLine("Made Symlink", "/Versions/Current\tA")}));
}

TEST_F(FrameworkChecker, LinkTargetsCompareAsText)
{
    struct Case {
        QString link;
        QString target;
        QString remade;   // empty: counts as right and stays
    };
    // A target must match the standard text, letter case aside. "A/" and "./A" lead to the right
    // folder but are remade as "A", while "a" stays. "Versions/A/Demo" reaches the right file too,
    // yet is replaced, since the link has to pass through Current to follow a change of version.
    const Case cases[] = {
        {"/Versions/Current", "A/", "A"},
        {"/Versions/Current", "./A", "A"},
        {"/Versions/Current", "a", ""},
        {"/Demo", "Versions/A/Demo", "Versions/Current/Demo"},
        {"/Demo", "versions/current/DEMO", ""},
        {"/Resources", "Versions/Current/Resources/", "Versions/Current/Resources"},
    };
    for (const Case& item : cases) {
        QFile::remove(path(item.link));
        makeLink(path(item.link), item.target);
        // The log is compared per case, so messages of the case before must be gone.
        m_log.clear();
        EXPECT_TRUE(fixPass(m_framework)) << item.target.toStdString();
        // A case without `remade` expects its own target to be still there, and an empty log.
        const QString expected = item.remade.isEmpty() ? item.target : item.remade;
        EXPECT_TRUE(layout(m_framework).contains(item.link + " -> " + expected)) << item.target.toStdString();
        EXPECT_EQ(m_log.isEmpty(), item.remade.isEmpty()) << item.target.toStdString();
        // Put the standard link back for the next case.
        QFile::remove(path(item.link));
        makeLink(path(item.link), item.link == "/Versions/Current" ? "A"
                                   : item.link == "/Demo"          ? "Versions/Current/Demo"
                                                                   : "Versions/Current/Resources");
    }
}

TEST_F(FrameworkChecker, RealCurrentFolderBesideAVersionIsReplaced)
{
    QFile::remove(path("/Versions/Current"));
    // Current becomes a full second copy, executable included. As A is there as well, the folder
    // may be deleted and a link put in its place.
    copyFolder(path("/Versions/A"), path("/Versions/Current"));
    EXPECT_EQ(checkPass(m_framework).first(),
              "4|\"Versions/Current\" should be a Symbolic link pointing to \"A\".|Make a Symbloc link at the location "
              "pointing to \"A\".|Current|true");
    EXPECT_TRUE(fixPass(m_framework));
    EXPECT_EQ(m_executable, path("/Versions/A/Demo"));
    const QStringList after = layout(m_framework);
    EXPECT_TRUE(after.contains("/Versions/Current -> A"));
    // `layout()` does not go through links, so an entry beneath Current would mean that it is
    // still a real folder.
    EXPECT_FALSE(after.contains("/Versions/Current/Demo"));
    EXPECT_TRUE(after.contains("/Versions/A/Demo"));
}

TEST_F(FrameworkChecker, TheOnlyVersionNamedCurrentIsRenamedNotDeleted)
{
    QFile::remove(path("/Versions/Current"));
    // Now the real Current folder holds the only copy of the version. Deleting it to make room for
    // the link, as is done when A exists beside it, would lose the framework's code.
    ASSERT_TRUE(QDir().rename(path("/Versions/A"), path("/Versions/Current")));
    // "A" is taken by a stray file, so the version becomes "B".
    writeFile(path("/Versions/A"), "stray\n");
    const QStringList checked = checkPass(m_framework);
    // The check already names B as the link's target, though nothing has been renamed. The stray A
    // is listed for deletion, but its name still counts as taken.
    EXPECT_EQ(checked.mid(0, 2),
              QStringList({"3|" + type(path("/Versions/A")) + " \"A\" shouldn't be in Versions folder|Delete it|A|true",
                           "4|\"Versions/Current\" should be a Symbolic link pointing to \"B\".|Make a Symbloc link at "
                           "the location pointing to \"B\".|Current|true"}));
    // Read before the fix, while the executable is still in the real Current folder, to compare
    // with what the links lead to afterwards.
    const QByteArray executable = [&] {
        QFile file(path("/Versions/Current/Demo"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QStringList issues;
    EXPECT_TRUE(fixPass(m_framework, &issues)) << issues.join('\n').toStdString();
    EXPECT_EQ(m_executable, path("/Versions/B/Demo"));
    EXPECT_EQ(m_infoPlist, path("/Versions/B/Resources/Info.plist"));
    const QStringList after = layout(m_framework);
    EXPECT_TRUE(after.contains("/Versions/Current -> B"));
    EXPECT_TRUE(after.contains("/Versions/B/Demo"));
    EXPECT_TRUE(after.contains("/Versions/B/Resources/Info.plist"));
    // The stray file is deleted in the same pass, and the version keeps the name B even though A
    // is free again.
    EXPECT_FALSE(after.contains("/Versions/A"));
    // Demo leads to Versions/Current/Demo, and Current to B, so equal bytes show that the version
    // was moved whole.
    QFile file(path("/Demo"));   // through the links
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), executable);
}

TEST_F(FrameworkChecker, StrayItemsAreListedThenDeleted)
{
    // A version folder without the executable, stray files in Versions and
    // at the top, a real Resources folder at the top, and top-level links.
    QDir().mkpath(path("/Versions/B/Resources"));
    writeFile(path("/Versions/notes.txt"), "notes\n");
    writeFile(path("/Info.plist"), "stray\n");
    QFile::remove(path("/Resources"));
    writeFile(path("/Resources/old.txt"), "old\n");
    // Version A has no Headers folder, so this link leads nowhere. It is kept all the same: its
    // target lies within Versions/Current, and that is what counts.
    makeLink(path("/Headers"), "Versions/Current/Headers");
    // Begins with "Versions/Current/" but climbs out of it again by its ".." parts, so looking at
    // the start of the target would not be enough to catch it.
    makeLink(path("/Escape"), "Versions/Current/../../../outside");
    // A folder of the test's own stands for one elsewhere on the machine,
    // and stays whole when the link to it is deleted.
    const QString elsewhere = sandbox().path("Elsewhere/lib");
    writeFile(elsewhere + "/libkept.dylib", "kept\n");
    makeLink(path("/Elsewhere"), elsewhere);

    const QString folder = type(path("/Versions/B"));
    const QString text = type(path("/Versions/notes.txt"));
    // The issues follow the order of the work: Versions first, then the top level, then the
    // standard links, and the signature last. Code 3 marks an item to delete, code 4 a link to
    // remake. Headers does not appear.
    EXPECT_EQ(checkPass(m_framework),
              QStringList({
                  "3|" + folder + " \"B\" shouldn't be in Versions folder|Delete it|B|true",
                  "3|" + text + " \"notes.txt\" shouldn't be in Versions folder|Delete it|notes.txt|true",
                  "3|" + type(path("/Elsewhere")) + " \"Elsewhere\" points to \"" + elsewhere + "\" which should be within "
                      "\"Versions/Current/\".|Delete it|Elsewhere|true",
                  "3|" + type(path("/Escape")) + " \"Escape\" points to \"Versions/Current/../../../outside\" which "
                      "should be within \"Versions/Current/\".|Delete it|Escape|true",
                  "3|" + type(path("/Info.plist")) + " \"Info.plist\" shouldn't be in bundle root|Delete it|Info.plist|true",
                  "4|\"Resoruces\" should be a Symbolic Link pointing to \"Versions/Current/Resources\".|Remake "
                  "it|Resources|true",
                  kSignatureMissing,
              }));

    QStringList issues;
    EXPECT_TRUE(fixPass(m_framework, &issues)) << issues.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/libkept.dylib")) << "what the deleted link led to stays";
    // Only Headers remains of what the test added. Resources is a link again, and the old folder
    // of that name is gone with its content.
    EXPECT_EQ(layout(m_framework), QStringList({
                                       "/Demo -> Versions/Current/Demo",
                                       "/Headers -> Versions/Current/Headers",
                                       "/Resources -> Versions/Current/Resources",
                                       "/Versions/",
                                       "/Versions/A/",
                                       "/Versions/A/Demo",
                                       "/Versions/A/Resources/",
                                       "/Versions/A/Resources/Info.plist",
                                       "/Versions/Current -> A",
                                   }));
    // One message per repair, in the order in which the check listed them. The replaced Resources
    // folder has no "cleaned" message of its own; the new link stands for both steps.
    EXPECT_EQ(m_log, QStringList({
                         kxhelper::messageLine("cleaned", "/Versions/B"),
                         kxhelper::messageLine("cleaned", "/Versions/notes.txt"),
                         kxhelper::messageLine("cleaned", "/Elsewhere"),
                         kxhelper::messageLine("cleaned", "/Escape"),
                         kxhelper::messageLine("cleaned", "/Info.plist"),
                         kxhelper::messageLine("Made Symlink", "/Resources\tVersions/Current/Resources"),
                     }));
}

TEST_F(FrameworkChecker, SampleAppFrameworkWithStrayFiles)
{
    const QString app = sandbox().path("Sample.app");
    makeSampleApp(app, "stray-framework-files");
    const QString framework = app + "/Contents/Frameworks/Demo.framework";
    const QStringList checked = checkPass(framework);
    ASSERT_GE(checked.size(), 2);
    // Only the stray items are compared here; the signature is left to the last check of the test.
    EXPECT_EQ(checked.mid(0, 2),
              QStringList({"3|" + type(framework + "/Versions/notes.txt")
                               + " \"notes.txt\" shouldn't be in Versions folder|Delete it|notes.txt|true",
                           "3|" + type(framework + "/stray.txt") + " \"stray.txt\" shouldn't be in bundle root|Delete it|stray.txt|true"}));
    EXPECT_TRUE(fixPass(framework));
    EXPECT_FALSE(QFileInfo::exists(framework + "/stray.txt"));
    EXPECT_FALSE(QFileInfo::exists(framework + "/Versions/notes.txt"));
    // A second check shows that the repairs hold. The missing signature remains, as a fix pass
    // does not sign.
    EXPECT_EQ(checkPass(framework), QStringList({kSignatureMissing}));
}

TEST_F(FrameworkChecker, NoValidVersionRepairsNothing)
{
    // Takes the executable from the only version, so A no longer counts as a version and is listed
    // as a stray item like notes.txt.
    QFile::remove(path("/Versions/A/Demo"));
    writeFile(path("/Versions/notes.txt"), "notes\n");
    const QString v2 = "-2|Unable to find a valid version of \"Demo\".|||false";
    const QStringList checked = checkPass(m_framework);
    ASSERT_GE(checked.size(), 3);
    EXPECT_EQ(checked.mid(0, 3),
              QStringList({"3|" + type(path("/Versions/A")) + " \"A\" shouldn't be in Versions folder|Delete it|A|true",
                           "3|" + type(path("/Versions/notes.txt")) + " \"notes.txt\" shouldn't be in Versions folder|Delete it|notes.txt|true",
                           v2}));
    const QStringList before = layout(m_framework);
    QStringList issues;
    EXPECT_FALSE(fixPass(m_framework, &issues));
    // The check lists the two stray items before this issue, but in the fix it comes first: the
    // pass gives up before it deletes anything.
    EXPECT_EQ(issues.first(), v2);
    // Deleting the items the check listed would have removed A, the only version folder. With no
    // valid version to keep, the tree must stay as it was, notes.txt included.
    EXPECT_EQ(layout(m_framework), before);
}

TEST_F(FrameworkChecker, VersionsThatIsNoFolder)
{
    const QString plain = sandbox().path("Plain.framework");
    copyFolder(m_framework, plain);
    // The copied folder has to go first, as a file cannot be written under the name of an existing
    // folder.
    runProgram("rm", {"-rf", plain + "/Versions"});
    writeFile(plain + "/Versions", "not a folder\n");
    QStringList issues;
    EXPECT_FALSE(fixPass(plain, &issues));
    ASSERT_FALSE(issues.isEmpty());
    EXPECT_EQ(issues.first(), "-2|\"Versions\" should be a folder and not " + type(plain + "/Versions") + "|||false");
    // The fix ends without a repair: the file called Versions is reported as not fixable and is
    // not replaced by a folder.
    EXPECT_EQ(m_log, QStringList());
}

TEST_F(FrameworkChecker, MissingResourcesOfTheChosenVersion)
{
    // The executable stays, so A is still the chosen version and the pass goes on to repair what
    // it lacks.
    runProgram("rm", {"-rf", path("/Versions/A/Resources")});
    const QStringList checked = checkPass(m_framework);
    ASSERT_GE(checked.size(), 2);
    EXPECT_EQ(checked.mid(0, 2),
              QStringList({"-2|\"Resources\" folder is missing|Add a \"Resources\" folder to \"Versions/A/\".|Resources|true",
                           "-2|\"Resources/Info.plist\" is missing|Add a \"Info.plist\" file to "
                           "\"Versions/A/Resources/\".|Resources|true"}));
    QStringList issues;
    EXPECT_TRUE(fixPass(m_framework, &issues)) << issues.join('\n').toStdString();
    auto written = kx::ns::PropertyListFile::readDictionary(path("/Versions/A/Resources/Info.plist"));
    ASSERT_TRUE(written);
    // The new file holds just the two keys the bundle checks require, filled in by the same pass
    // that made the folder.
    EXPECT_EQ((*written)->keys(), QStringList({"CFBundleExecutable", "CFBundleIdentifier"}));
}

TEST_F(FrameworkChecker, FlatFrameworks)
{
    const QString flat = sandbox().path("Flat.framework");
    QDir().mkpath(flat);
    // Executable and Info.plist lie directly at the top, with no Versions folder, which is what
    // makes the checker take the framework for a flat one.
    QFile::copy(fixture("macho/dylib-universal"), flat + "/Flat");
    writeInfoPlist(flat + "/Info.plist", "Flat", "com.example.flat");
    const QString appears = kxhelper::messageLine(
        "checkFramework", "\"Flat.framework\" appears to be an iOS Flat Framework and not a macOS Framework.");

    const QStringList checked = checkPass(flat);
    ASSERT_FALSE(checked.isEmpty());
    EXPECT_EQ(checked.first(), "-2|\"Resources\" folder is missing|Add a \"Resources\" folder to the bundle.|Flat.framework|true");
    // The check reports the missing folder but must not make it, so the fix below starts from the
    // same state.
    EXPECT_FALSE(QFileInfo::exists(flat + "/Resources"));
    EXPECT_EQ(m_log, QStringList({appears}));

    // The notice about the flat layout is printed by both passes; without this the messages
    // compared below would begin with the one from the check.
    m_log.clear();
    QStringList issues;
    EXPECT_TRUE(fixPass(flat, &issues)) << issues.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(flat + "/Resources").isDir());
    EXPECT_EQ(m_executable, flat + "/Flat");
    // The pass ends with the Info.plist under Resources as the file in use, although it started at
    // the top level.
    EXPECT_EQ(m_infoPlist, flat + "/Resources/Info.plist");
    EXPECT_EQ(m_log.mid(0, 2), QStringList({appears, kxhelper::messageLine("checkFramework", "Created a \"Resources\" folder.")}));

    // Without any Info.plist the fix fails.
    const QString bare = sandbox().path("Bare.framework");
    QDir().mkpath(bare);
    QFile::copy(fixture("macho/dylib-universal"), bare + "/Bare");
    EXPECT_FALSE(fixPass(bare, &issues));
    EXPECT_EQ(issues.first(), "-2|\"Info.plist\" is missing|Add a \"Info.plist\" file to the bundle.|Bare.framework|true");
}

TEST_F(FrameworkChecker, ALinkThatCannotBeMadeIsPrinted)
{
    // A real "Current" folder without the executable cannot be removed.
    QFile::remove(path("/Versions/Current"));
    // An empty folder has no executable, so it is no version to rename. It has to be removed
    // before the link can take its name, and that is the step made to fail.
    QDir().mkpath(path("/Versions/Current"));
    const QString blocked = path("/Versions/Current");
    // Zero lets an operation go ahead, any other value is the error it fails with. Only the
    // removal of this one folder fails, so the rest of the fix runs as usual. The path is captured
    // by value because the hook is kept beyond this statement.
    kx::FileItem::setFaultHook([blocked](const QString& operation, const QString& item) {
        return operation == "remove" && item == blocked ? EACCES : 0;
    });
    // A link that cannot be made is printed and does not turn the result of the pass to false.
    EXPECT_TRUE(fixPass(m_framework));
    ASSERT_EQ(m_stdout.size(), 1);
    const QStringList fields = m_stdout.first().split('\t');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0], "!MakingSymLink");
    // The middle field is the error text. Its wording is left open, so the test asks only that
    // there is one.
    EXPECT_FALSE(fields[1].isEmpty());
    EXPECT_EQ(fields[2], "/Versions/Current");
}

// Each repair of a fix pass writes beneath the folder the run holds. A
// framework the held application reaches only through a link leading out of
// it (its Frameworks folder linked elsewhere), or a framework whose version's
// Resources is such a link, is not repaired there: each write is refused,
// the refusal is said, and what the link leads to stays as it was.
TEST_F(FrameworkChecker, RepairsThroughALinkLeadingOutLeaveTheOutsideAsItWas)
{
    struct Case {
        const char* repair;
        bool frameworksLinkedOut; // else Versions/A/Resources is the link
        // Applied to the real folder outside when the Frameworks folder is the link, and to the
        // framework inside the application when Resources is.
        std::function<void(const QString& framework)> breakIt;
        bool refusalSaid = true; // a failed deletion leaves the item unreported
    };
    // Each case calls for a different kind of write: a rename, a new folder, a deletion, a new
    // link and a rewritten file. Cases that leave out the last field take its default, so their
    // refusal must be reported; the deletion alone sets it to false.
    const QList<Case> cases = {
        {"the only version, a real Current, renamed", true,
         [](const QString& framework) {
             QFile::remove(framework + "/Versions/Current");
             ASSERT_TRUE(QDir().rename(framework + "/Versions/A", framework + "/Versions/Current"));
         }},
        {"the missing Resources of the version made", true,
         [](const QString& framework) { ASSERT_TRUE(QDir(framework + "/Versions/A/Resources").removeRecursively()); }},
        {"a stray file in Versions deleted", true,
         [](const QString& framework) { writeFile(framework + "/Versions/notes.txt", "notes\n"); }, false},
        {"the missing Current link made", true,
         [](const QString& framework) { ASSERT_TRUE(QFile::remove(framework + "/Versions/Current")); }},
        {"the Info.plist's identifier written", false,
         [](const QString& framework) { writeInfoPlist(framework + "/Versions/A/Resources/Info.plist", "Demo", {}); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repair);
        // Every case gets folders of its own (Case1, Case2 and so on), so nothing left by one can
        // be mistaken for a change made by the next.
        const QString place = sandbox().path(QStringLiteral("Case%1").arg(++index));
        const QString app = place + "/Copy.app";
        const QString outside = place + "/Outside";
        // Stops at Contents, because Frameworks is made later either as a link or as a real
        // folder, and a link cannot take a name already in use.
        QDir().mkpath(app + "/Contents");
        QDir().mkpath(outside);
        QString framework;
        if (c.frameworksLinkedOut) {
            // The damage is done directly in the outside folder, before the link to it exists. The
            // checker gets the path through the application instead, so its writes would cross the
            // link.
            c.breakIt(makeVersionedFramework(outside));
            makeLink(app + "/Contents/Frameworks", outside);
            framework = app + "/Contents/Frameworks/Demo.framework";
        } else {
            QDir().mkpath(app + "/Contents/Frameworks");
            framework = makeVersionedFramework(app + "/Contents/Frameworks");
            // The real Resources folder moves outside and a link takes its place. The Info.plist
            // without an identifier is then written through that link and so lands outside, where
            // the checker would have to repair it.
            ASSERT_TRUE(QDir().rename(framework + "/Versions/A/Resources", outside + "/Resources"));
            makeLink(framework + "/Versions/A/Resources", outside + "/Resources");
            c.breakIt(framework);
        }
        // Taken after the damage, so the broken state is what must be found again. A successful
        // repair would show up here as a difference.
        const QStringList before = layout(outside);
        // Stays empty when the damage left no Versions/A/Resources/Info.plist, as in the first two
        // cases. The file is then missing after the pass too, and the comparison of bytes is
        // skipped.
        const QByteArray plistBefore = [&] {
            QFile file(framework + "/Versions/A/Resources/Info.plist");
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        m_log.clear();
        m_stdout.clear();

        appCheckFramework checker;
        checker.run.output = &m_output;
        // Holds the application and not the framework, so the limit for writes is Copy.app:
        // whatever a link inside it leads to beyond that folder is out of reach. It has to be
        // handed over before the fix starts.
        auto held = kxhelper::BundleWrites::hold(app);
        ASSERT_TRUE(held) << held.error().toStdString();
        checker.run.writes = *held;
        checker.component = kx::FileItem(framework);
        // The result is not looked at. What matters is the state outside and what was said about
        // it.
        checker.fix();

        EXPECT_EQ(layout(outside), before) << "what the link leads to is unchanged";
        // Opened by its real path outside, not through the link, and compared by content because
        // `layout()` shows names and link targets but not what a file holds.
        QFile plist(outside + (c.frameworksLinkedOut ? "/Demo.framework/Versions/A" : "") + "/Resources/Info.plist");
        if (plist.open(QIODevice::ReadOnly)) {
            EXPECT_TRUE(plist.readAll() == plistBefore) << "the Info.plist outside was rewritten";
        }
        // A refusal may come as an issue, a logged message or a printed line, so all three are
        // searched together.
        const QString said = (issueLines(checker) + m_log + m_stdout).join('\n');
        // Works in both directions: the text must be there when a refusal is expected, and must be
        // absent in the deletion case.
        EXPECT_EQ(said.contains(" leads out of the folder, to " + outside), c.refusalSaid) << said.toStdString();
    }
}

} // namespace
} // namespace kxtest
