// The row's file actions: moving an application into /Applications through
// the Finder script (with an older copy there, with names that need escaping,
// without the user's approval, when it already is there), the quarantine
// written to a file, and the package tools window reached through the window
// registry.
#include "tests/app/progress/rows/RowsFixture.h"
#include "tests/support/Fixtures.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/kit/packageToolsWindowAccess.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/foundation/AppleScript.h"
#include "platform/foundation/FinderScripting.h"
#include "platform/system/AutomationConsent.h"
#include "platform/system/Quarantine.h"
#include "platform/system/Trash.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/controls/PushButton.h"

#include <QDirIterator>

namespace kxtest {
namespace {

// Runs the row's file actions against a sandboxed disk and reads the outcome from four places: the
// files themselves, the home folder's Trash, the recorded open actions and the dialogs that were
// shown. Tests of the move get a completed row from rowFor(), call the action and then compare all
// or some of these places. The Finder's automation consent and the window registry are state
// outside the row, so tests set the consent before the move, and the one that installs a window
// factory resets the registry at its end.
class ProgressRowFileActionsTest : public RowsTest {
protected:
    void SetUp() override
    {
        // The base class goes first and the dialogs are added on top of it; TearDown undoes this
        // in the opposite order.
        RowsTest::SetUp();
        Tarnkit::installInteractionDialogs();
    }
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        RowsTest::TearDown();
    }
    QString applications() const { return m_sandbox.root() + QStringLiteral("/Applications"); }
    // Items in the home folder's Trash, by name.
    QStringList trashed() const
    {
        // The filter leaves out the dot entries, and a Trash folder that does not exist lists
        // nothing, so an empty result means nothing visible was trashed. Hidden names are not
        // listed either.
        return QDir(m_sandbox.home() + QStringLiteral("/.Trash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Keeps the order in which things were opened, so last() is the newest. Web-style addresses
    // such as a settings pane appear here beside file paths.
    QStringList opened() const
    {
        QStringList paths;
        for (const auto& action : record->actions()) {
            if (action.action == QStringLiteral("open"))
                paths << action.arguments;
        }
        return paths;
    }
    // The file is set before the row is bound, and the task moves to completed only afterwards, so
    // the row follows the change as it would for a finished job.
    progressRow* rowFor(const QString& path)
    {
        auto item = job(kxdProgressItem::wrap, QFileInfo(path).fileName());
        item->file = kx::FileItem(path);
        progressRow* row = bind(item);
        item->setCurrentTask(kxdProgressItem::completed);
        return row;
    }
};

TEST_F(ProgressRowFileActionsTest, MovesTheAppReplacingAnOlderCopyAndOpensIt)
{
    // The second name holds quotes and a backslash, which would end or change an AppleScript
    // string if they went in unescaped.
    const QStringList names = {QStringLiteral("Sample.app"), QStringLiteral("Say \"Hi\" \\ There.app")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString app = m_sandbox.scratch() + u'/' + name;
        makeSampleApp(app);
        makeApp(name, applications());
        // The marker exists only in the older copy. If it is still there after the move, the new
        // application was merged into the old one instead of replacing it.
        QFile marker(applications() + u'/' + name + QStringLiteral("/old-copy"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();

        rowFor(app)->moveApplicationToApplicationsFolder();

        // The source must be gone: this is a move, not a copy.
        EXPECT_FALSE(QFileInfo::exists(app));
        EXPECT_TRUE(QFileInfo::exists(applications() + u'/' + name + QStringLiteral("/Contents/MacOS/Sample")));
        EXPECT_FALSE(QFileInfo::exists(applications() + u'/' + name + QStringLiteral("/old-copy")));
        // Both names run in one sandbox, so the Trash and the open list still hold the first
        // round's entries in the second. That is why contains() and last() are used instead of
        // whole lists.
        EXPECT_TRUE(trashed().contains(name)) << trashed().join(u',').toStdString();
        EXPECT_EQ(opened().last(), applications() + u'/' + name);
        EXPECT_TRUE(m_interaction->dialogs().isEmpty());
    }
}

TEST_F(ProgressRowFileActionsTest, ScriptHandlerReadsBothNamesBackFromTheirLiterals)
{
    // The Finder gets exactly the escaped template: the name twice, the path once.
    const QString name = QStringLiteral("A \"q\" \\b.app");
    const QString app = makeApp(name);
    kx::ns::finder::install();
    // Both literals go in through one arg() call, which replaces in a single pass, so a %1 or %2
    // inside a file name would stay as it is.
    const QString source = QStringLiteral("tell application \"Finder\"\nset d to POSIX file %1\nif d exists then move d to trash\n"
                                          "move POSIX file %2 to POSIX file \"/Applications/\"\nopen POSIX file %1\nend tell")
                               .arg(kx::ns::AppleScript::stringLiteral(QStringLiteral("/Applications/") + name),
                                    kx::ns::AppleScript::stringLiteral(app));
    const auto outcome = kx::ns::AppleScript(source).execute();
    EXPECT_FALSE(outcome.errorInfo);
    EXPECT_TRUE(QFileInfo::exists(applications() + u'/' + name));
    // Another shape is not the Finder's: the layer answers it is not available.
    const auto other = kx::ns::AppleScript(QStringLiteral("tell application \"Finder\" to quit")).execute();
    ASSERT_TRUE(other.errorInfo);
}

TEST_F(ProgressRowFileActionsTest, DeniedAutomationShowsTheApprovalBoxAndOpensPrivacy)
{
    // Consent is stored per target application, here the Finder's bundle identifier, and has to be
    // withdrawn before the row tries the script.
    ASSERT_TRUE(kx::system::automation::setAllowed(kx::ns::finder::kFinderBundleIdentifier, false));
    const QString app = makeApp(QStringLiteral("Sample.app"));
    rowFor(app)->moveApplicationToApplicationsFolder();

    EXPECT_TRUE(QFileInfo::exists(app));
    ASSERT_EQ(m_interaction->dialogs().size(), 1);
    // Only the part after the application's name is compared, so the test does not depend on what
    // the running program is called.
    EXPECT_TRUE(m_interaction->dialogs().first().message.contains(QStringLiteral(" is not approved to Script the Finder.\n\nPlease approve it")));
    // The list is compared whole: the privacy pane is the one thing opened, and the application
    // that stayed behind is not.
    EXPECT_EQ(opened(), QStringList{QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")});
}

TEST_F(ProgressRowFileActionsTest, OtherFinderErrorsShowTheErrorBox)
{
    const QString app = makeApp(QStringLiteral("Sample.app"));
    // The row is made while the application still exists. Removing it afterwards makes the failure
    // happen inside the move and not while the row is set up.
    progressRow* row = rowFor(app);
    QDir(app).removeRecursively();   // the Finder cannot find it any more
    row->moveApplicationToApplicationsFolder();
    ASSERT_EQ(m_interaction->dialogs().size(), 1);
    EXPECT_EQ(m_interaction->dialogs().first().message, QStringLiteral("There was an error trying to communicate with the Finder"));
}

// Whatever stops the move, the older copy stays in /Applications.
TEST_F(ProgressRowFileActionsTest, AFailedMoveLeavesTheOlderCopy)
{
    // The first case fails for lack of consent with the application in place; the second has
    // consent but no source. The dialog field is a fragment that tells the two messages apart.
    const struct {
        const char* name;
        bool allowed;
        bool sourceGone;
        QString dialog;
    } cases[] = {
        {"automation denied", false, false, QStringLiteral(" is not approved to Script the Finder.")},
        {"the application went away", true, true, QStringLiteral("There was an error trying to communicate with the Finder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, because the first one leaves the consent withdrawn.
        ASSERT_TRUE(kx::system::automation::setAllowed(kx::ns::finder::kFinderBundleIdentifier, c.allowed));
        const QString old = makeApp(QStringLiteral("Sample.app"), applications());
        QFile marker(old + QStringLiteral("/old-copy"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        const QString app = makeApp(QStringLiteral("Sample.app"));
        progressRow* row = rowFor(app);
        if (c.sourceGone)
            QDir(app).removeRecursively();
        // Dialogs of the round before are dropped, so the count of one below belongs to this move.
        m_interaction->clear();

        row->moveApplicationToApplicationsFolder();

        EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/old-copy")));
        // An empty Trash shows that the older copy was not put there first and then left behind
        // when the move failed.
        EXPECT_TRUE(trashed().isEmpty()) << trashed().join(u',').toStdString();
        ASSERT_EQ(m_interaction->dialogs().size(), 1);
        EXPECT_TRUE(m_interaction->dialogs().first().message.contains(c.dialog))
            << m_interaction->dialogs().first().message.toStdString();
        // Both copies are cleared so the next round builds its own. In the second case the source
        // is already gone, which does no harm here.
        QDir(old).removeRecursively();
        QDir(app).removeRecursively();
    }
}

TEST_F(ProgressRowFileActionsTest, AppAlreadyInApplicationsIsOnlyOpened)
{
    const QString app = makeApp(QStringLiteral("Sample.app"), applications());
    rowFor(app)->moveApplicationToApplicationsFolder();
    EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/Contents/Info.plist")));
    EXPECT_TRUE(trashed().isEmpty());
    // One open and an empty Trash: the application is neither moved onto itself nor treated as its
    // own older copy.
    EXPECT_EQ(opened(), QStringList{app});
}

TEST_F(ProgressRowFileActionsTest, QuarantineFailureNamesTheFile)
{
    // A file that vanished refuses the attribute.
    auto item = job(kxdProgressItem::wrap);
    item->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::completed);
    const QString caption = QStringLiteral("Quarantine ") + QStringLiteral("%1");
    // The entry is found by its tag because its text depends on the file's type. The text is
    // needed for pick() and is read while the file still exists.
    auto root = row->actionMenuItems();
    QString quarantine;
    for (int i = 0; i < root->Count(); ++i) {
        if (root->Item(i)->Tag().toString() == QStringLiteral("addQuarantine"))
            quarantine = root->Item(i)->Text();
    }
    ASSERT_FALSE(quarantine.isEmpty());
    QDir(item->file.nativePath()).removeRecursively();
    // The choice is left ready before the menu is shown; showActionMenu() then takes it as the
    // user's answer.
    interaction().pick(quarantine);
    row->showActionMenu(row->actionMenu);
    ASSERT_EQ(m_interaction->dialogs().size(), 1);
    EXPECT_EQ(m_interaction->dialogs().first().message, QStringLiteral("Failed to Add Quarantine to \"Sample.app\""));
    Q_UNUSED(caption)
}

// A real window standing in for the package tools window. It counts how often it is given a
// package and how often it is shown, and remembers the log it was handed.
class ToolsDouble : public kx::ui::Window, public packageToolsWindowAccess {
public:
    kx::ui::Window& window() override { return *this; }
    void setInstallerPackage(const kx::FileItem& package) override
    {
        ++inspections;
        // Marks the window with the package's path, which ties it to that one package.
        setRepresentedFile(package.nativePath());
    }
    void setLog(windowLog* log) override { shownLog = log; }
    void show() override
    {
        ++shows;
        // The window is really shown, so the second push of the button meets one that is already
        // open.
        Show();
    }
    int inspections = 0;
    int shows = 0;
    windowLog* shownLog = nullptr;
};

TEST_F(ProgressRowFileActionsTest, CheckPackageOpensOneToolsWindowPerPackage)
{
    std::vector<std::shared_ptr<ToolsDouble>> made;
    // The factory hands out a raw pointer while the vector keeps the owning one. It also captures
    // the vector by reference, so it must not stay in the registry after this test.
    WindowRegistry::instance().packageTools.make = [&made]() -> packageToolsWindowAccess* {
        made.push_back(std::make_shared<ToolsDouble>());
        return made.back().get();
    };
    auto item = archive(kxdProgressItem::pkg, QStringLiteral("Sample.pkg"));
    item->file = kx::FileItem(makeFile(QStringLiteral("Sample.pkg"), "xar!"));
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::completed);
    ASSERT_TRUE(row->testInstallerButton->visible());

    row->testInstallerButton->Push();
    // A second push for the same package makes no new window and does not inspect again; it only
    // shows the first window once more, hence one inspection and two shows.
    row->testInstallerButton->Push();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->inspections, 1);
    EXPECT_EQ(made[0]->shows, 2);
    // The window gets the log of the document the row belongs to, not one of its own.
    EXPECT_EQ(made[0]->shownLog, host->m_log.get());
    made[0]->Close();
    WindowRegistry::reset();
}

} // namespace
} // namespace kxtest
