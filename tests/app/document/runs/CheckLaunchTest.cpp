// The pre-flight check launch: which result rows exist, in which order and
// with which identifier, title, picture and help page, under the source kind,
// the channel, the profile set's answer, the entitlements, the destination and
// an installed Xcode; which rows go to the checking thread; the thread's run
// as the window sees it.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/support/Program.h"

#include "app/core/appkit/iconWell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <ostream>

namespace kxtest {

// Launches the pre-flight check through host->runs and compares the rows it lays out with a table
// of conditions. A test sets up the document, the destination and the optional Xcode first,
// because the launch builds its rows from them, then calls performChecking. The host then holds
// both the visible list and the checking thread, which are compared with each other. Each test
// ends a launch with finishChecking, which serves the main event loop until the thread has
// stopped.
class CheckLaunchTest : public RunsTest {
protected:
    // The profile set's answer for every channel.
    class AnsweringProfiles : public kxdProvisionProfiles {
    public:
        explicit AnsweringProfiles(qint64 answer) : m_answer(answer) {}
        profileInstallationResult willInstallProfileForChannel(qint64, QString& error) override
        {
            error = "not used by the launch";
            // The same answer goes out for any channel, and the error text is filled in even then.
            // In the cases below 0 removes the provisionProfile row, while 1 and 2 keep it.
            return profileInstallationResult(m_answer);
        }

    private:
        qint64 m_answer;
    };

    // Writes just enough of a bundle for the Tools row to find Xcode: an identifier and a name. A
    // failed assertion leaves only this helper, not the calling test.
    void installXcode()
    {
        const QString contents = m_sandbox.root() + "/Applications/Xcode.app/Contents";
        QDir().mkpath(contents + "/MacOS");
        const auto made = runProgram("python3", {"-c",
                                                 "import plistlib, sys\nplistlib.dump({'CFBundleIdentifier': "
                                                 "'com.apple.dt.Xcode', 'CFBundleName': 'Xcode'}, open(sys.argv[1], 'wb'))",
                                                 contents + "/Info.plist"});
        ASSERT_TRUE(made.ok()) << made;
    }
    // Lets the thread run to its end and its updates arrive.
    void finishChecking()
    {
        ASSERT_TRUE(host->checking);
        // The main thread keeps serving the run (the Tools row's probe
        // works there) until it has ended.
        QElapsedTimer patience;
        // Measures real time, so the 60 second limit holds even though the test's own clock moves
        // only when told to.
        patience.start();
        while (host->checking->isRunning() && patience.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(host->checking->isRunning());
        // The thread has ended, but its last updates may still wait in the main thread's queue;
        // five rounds of 2 ms on the test clock let them through.
        for (int i = 0; i < 5; ++i) {
            clock.advanceMilliseconds(2);
            QCoreApplication::processEvents();
        }
    }
    QStringList threadRows() const
    {
        QStringList identifiers;
        for (int i = 0; i < host->checking->UIElements.size(); ++i)
            identifiers << host->checking->UIElements.at(i)->identifier;
        return identifiers;
    }
    // Headers and plain messages fail the cast and are passed over. Null means no such row, which
    // callers use for rows that depend on conditions; an empty identifier finds the unchecked
    // volume row.
    checkingRow* checkRow(const QString& identifier) const
    {
        for (TWStackViewItem* row : host->progressList->items)
            if (auto* check = dynamic_cast<checkingRow*>(row); check && check->identifier == identifier)
                return check;
        return nullptr;
    }
};

namespace {

enum class Destination { sameAsSource, existingFolder, missingFolder, invalidPath };

// The defaults describe a web bundle for which every area gets its row, so a case names only what
// differs. Designated initialisers must follow the order of these fields.
struct CheckCase {
    const char* name;
    bool single = false;
    quint64 channel = 1;
    qint64 profileAnswer = 1;
    bool entitlements = true;
    Destination destination = Destination::sameAsSource;
    bool xcode = true;
    QStringList rows = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckLaunchRows : public CheckLaunchTest, public ::testing::WithParamInterface<CheckCase> {};

// The order is part of the expectation, and the missing-folder case replaces index 1, so
// destinationDisk must stay second.
const QStringList kEveryArea{"check Tools",        "check destinationDisk",    "check destinationFolder",
                             "check bundleStructure", "check info.plist",      "check codesigning",
                             "check provisionProfile", "check entitlements",   "check icnsfile",
                             "check executables",  "check symLinks",           "check packin",
                             "check submission"};

// Takes its rows by value, which leaves kEveryArea whole for the other cases. A misspelt name
// removes nothing and raises no complaint.
QStringList without(QStringList rows, const QStringList& left)
{
    for (const QString& row : left)
        rows.removeAll(row);
    return rows;
}

TEST_P(CheckLaunchRows, OneRowPerAreaInCheckingOrder)
{
    const CheckCase& c = GetParam();
    QString source;
    if (c.single) {
        source = m_sandbox.path("In/sample-tool");
        ASSERT_TRUE(QFile::copy(fixture("macho/exe-universal"), source));
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto doc = makeDocument(source);
    doc->setChannel(c.channel);
    // The sandbox stays at 0 below, so the hardened runtime alone decides whether the entitlements
    // row appears.
    doc->codesigning()->setHardenRuntime(c.entitlements ? c.channel : 0);
    doc->codesigning()->setAppSandbox(0);
    doc->profiles = std::make_shared<AnsweringProfiles>(c.profileAnswer);
    switch (c.destination) {
    case Destination::sameAsSource:
        // With 0 as the first value the text is ignored; a relative path given with 1 brings the
        // invalid path message instead.
        setDestination(*doc, 0, "relative is not read");
        break;
    case Destination::existingFolder:
        QDir().mkpath(m_sandbox.path("Out"));
        setDestination(*doc, 1, m_sandbox.path("Out"));
        break;
    case Destination::missingFolder:
        setDestination(*doc, 1, m_sandbox.path("Nowhere"));
        break;
    case Destination::invalidPath:
        setDestination(*doc, 1, "Out/relative");
        break;
    }
    if (c.xcode)
        installXcode();

    host->runs->performChecking();

    const QString header = "header " + kestrixDocument::channelDisplayName(qint64(c.channel));
    EXPECT_EQ(rows(), QStringList{header} + c.rows);
    // Every row but the unchecked volume row goes to the thread, in list order.
    QStringList handed;
    // Leaves out "stop" messages and the volume row, whose identifier is empty. Cutting six
    // characters turns "check Tools" into "Tools", the form threadRows() returns.
    for (const QString& row : c.rows)
        if (row.startsWith("check ") && row != "check ")
            handed << row.mid(6);
    EXPECT_EQ(threadRows(), handed);
    EXPECT_EQ(host->pagesShown, QList<int>{5});
    EXPECT_TRUE(host->wheelControl->visible());
    ASSERT_TRUE(host->checking) << "the launch hands its checking thread to the host";
    // The run checks a copy of the document, of the same package.
    ASSERT_TRUE(host->checking->document());
    EXPECT_NE(host->checking->document(), doc);
    EXPECT_EQ(host->checking->document()->file().nativePath(), doc->file().nativePath());
    // With a source application of its own, read afresh from the same file.
    ASSERT_TRUE(host->checking->document()->sourceApp);
    EXPECT_NE(host->checking->document()->sourceApp, doc->sourceApp);
    EXPECT_EQ(host->checking->document()->sourceApp->file().nativePath(), doc->sourceApp->file().nativePath());

    // Titles, pictures and help pages of the rows whatever their conditions.
    auto* tools = checkRow("Tools");
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->itemName()->text(), "Code signing and Packing tools");
    EXPECT_EQ(iconName(tools->icon()->NSImage()), c.xcode ? "other" : "missing");
    EXPECT_EQ(tools->helpIdentiier, "troubleshooting/issuesTools.html");
    // Rows that depend on the case are looked at only if present; whether they should be was
    // settled by the comparison of rows() above.
    if (auto* submission = checkRow("submission")) {
        EXPECT_EQ(submission->itemName()->text(),
                  c.channel == 1 ? "Notarization && Apple's malware checking" : "App Store Submission");
        EXPECT_EQ(submission->helpIdentiier, "troubleshooting/issuesAppleSubmission.html");
    }
    if (auto* profile = checkRow("provisionProfile")) {
        EXPECT_EQ(profile->helpIdentiier, "troubleshooting/issuesPlist.html");
    }
    if (auto* folder = checkRow("destinationFolder")) {
        // An invalid path would also yield "Out" here, but that case has no folder row and never
        // gets this far.
        const QString name = c.destination == Destination::sameAsSource ? "In"
                             : c.destination == Destination::missingFolder ? "Nowhere"
                                                                             : "Out";
        EXPECT_EQ(folder->itemName()->text(), "Folder \"" + name + "\"");
        // Compares two truths, so the missing picture must appear for the missing folder and for
        // no other destination.
        EXPECT_EQ(iconName(folder->icon()->NSImage()) == "missing", c.destination == Destination::missingFolder);
    }
    if (auto* disk = checkRow("destinationDisk")) {
        EXPECT_EQ(disk->itemName()->text(), "Macintosh HD");
    }
    if (c.destination == Destination::missingFolder) {
        auto* volume = checkRow("");
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->itemName()->text(), "Destination Volume");
        EXPECT_EQ(iconName(volume->icon()->NSImage()), "stop");
        EXPECT_EQ(volume->helpIdentiier, "");
        EXPECT_TRUE(volume->details(0)->text().startsWith("Error connecting to the destination volume: "))
            << volume->details(0)->text().toStdString();
        // The reason after the prefix is not fixed, so the test asks only that there is one.
        EXPECT_GT(volume->details(0)->text().size(), QString("Error connecting to the destination volume: ").size());
    }
    // Comes last because the run may change the rows; the titles and pictures above are those the
    // launch gave them.
    finishChecking();
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, CheckLaunchRows,
    ::testing::Values(
        CheckCase{.name = "BundleOnTheWebEveryArea", .rows = kEveryArea},
        CheckCase{.name = "SingleExecutableNoBundleRows", .single = true,
                  .rows = without(kEveryArea, {"check bundleStructure", "check icnsfile", "check symLinks",
                                               "check submission"})},
        CheckCase{.name = "InternalNoSubmission", .channel = 8, .profileAnswer = 2,
                  .rows = without(kEveryArea, {"check submission"})},
        CheckCase{.name = "AppStoreSubmission", .channel = 2, .rows = kEveryArea},
        CheckCase{.name = "NoProfileNoEntitlements", .profileAnswer = 0, .entitlements = false,
                  .rows = without(kEveryArea, {"check provisionProfile", "check entitlements"})},
        CheckCase{.name = "ToAnExistingFolder", .destination = Destination::existingFolder, .rows = kEveryArea},
        CheckCase{.name = "ToAMissingFolderVolumeRowUnchecked", .destination = Destination::missingFolder,
                  .rows = [] {
                      QStringList rows = kEveryArea;
                      // Slot 1 is the disk row. Without an identifier it is still listed but not
                      // handed to the thread, while the folder row after it is.
                      rows[1] = "check ";
                      return rows;
                  }()},
        CheckCase{.name = "InvalidPathMessageAndNoDestinationRows", .destination = Destination::invalidPath,
                  .rows = [] {
                      QStringList rows = without(kEveryArea, {"check destinationDisk", "check destinationFolder"});
                      // With both destination rows gone, index 1 lies between Tools and
                      // bundleStructure, where the message takes their place.
                      rows.insert(1, "stop Destination path is invalid | Out/relative");
                      return rows;
                  }()},
        CheckCase{.name = "NoXcodeMissingPicture", .xcode = false, .rows = kEveryArea}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(CheckLaunchTest, TheThreadWalksItsRowsAndTheWindowSeesItBusyUntilTheEnd)
{
    makeDocument();
    host->runs->progressAddHeader("Earlier run");
    // Without this setting in force before the launch, the earlier header could not be expected to
    // survive it.
    setDefault("dontClearProgress", true);

    host->runs->performChecking();
    // Kept so that the first run's rows can be read and its thread compared with the one the
    // second launch brings.
    const auto first = host->checking;
    finishChecking();

    EXPECT_EQ(host->busyNotices, QStringList{"Checking \"" + kx::FileItem(m_app).displayName() + "\""});
    EXPECT_EQ(host->busy->userTasks, 0);
    EXPECT_FALSE(host->busy->isBusy());
    for (int i = 0; i < first->UIElements.size(); ++i)
        EXPECT_FALSE(first->UIElements.at(i)->pWheel()->visible());
    // After the walk the thread still points at its last row, not past the end.
    EXPECT_EQ(first->currentElement(), first->UIElements.at(first->UIElements.size() - 1));
    // The earlier run stays below the new one.
    const QStringList lines = rows();
    EXPECT_EQ(lines.first(), "header " + kestrixDocument::channelDisplayName(1));
    EXPECT_EQ(lines.last(), "header Earlier run");

    // A second launch replaces the thread.
    host->runs->performChecking();
    EXPECT_NE(host->checking, first);
    finishChecking();
    // One header was added by hand and one came with each launch; the second launch also kept what
    // was there.
    EXPECT_EQ(rows().filter("header ").size(), 3);
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

TEST_F(CheckLaunchTest, ResultRowsRender)
{
    auto doc = makeDocument();
    installXcode();
    // The missing folder brings the volume row with its stop picture and error text into the
    // screenshot.
    setDestination(*doc, 1, m_sandbox.path("Nowhere"));
    host->runs->performChecking();
    finishChecking();
    settle();
    // Rows moved down by later insertions glide there.
    run(500);
    const QImage picture = screenshot(window->widget(), "runs-check-launch");
    // Asks only that something was drawn; how the rows look is not compared.
    EXPECT_TRUE(hasContent(picture));
}

} // namespace
} // namespace kxtest
