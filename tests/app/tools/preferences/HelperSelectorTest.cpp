// The helper link selector over the link's states (none, unlocked or locked
// to a listed copy, to a stand-alone helper outside every copy): the rows,
// the row shown, and what each choice does to the link (its target as
// readlink gives it, and its lock flag), including Option, a helper deleted
// since the window opened, a listing that fails, and the helper a link
// pointed at surviving the link's replacement.
#include "tests/app/tools/preferences/PreferencesTestSupport.h"

#include "app/tools/preferences/helperSelectorMenu.h"

#include "platform/ui/kernel/InputState.h"

#include "tests/support/Fixtures.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxtest {
namespace {

// Sets up the possible targets of the link: the base fixture's own copy, a second copy with
// another version, and a helper that belongs to no copy. No link exists at the start; a case makes
// the one it needs before it opens the window, because the rows are built from the link's state at
// that time.
class HelperSelectorTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // The bundle's file name and these two versions make up its row: "Kestrix 3", "3.9" and
        // "390" are shown as "Kestrix 3 - 3.9 (390)".
        m_otherCopy = makeCopy(m_sandbox.root() + QStringLiteral("/Applications/Old/Kestrix 3.app"), QStringLiteral("3.9"),
                               QStringLiteral("390"));
        m_standalone = m_sandbox.path(QStringLiteral("tools/kxhelper"));
        QDir().mkpath(QFileInfo(m_standalone).path());
        // A real executable is copied in, since the row of a stand-alone helper shows the version
        // read from the file itself.
        ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("macho-cases/valid/sourceversion-x86_64")), m_standalone));
    }
    QString linkPath() const { return m_sandbox.root() + QStringLiteral("/Users/Shared/kxhelper"); }
    QString helperOf(const QString& copy) const { return copy + QStringLiteral("/Contents/Helpers/kxhelper"); }
    // QFile::link does not replace an existing name, so a link left from before has to be removed
    // first. The lock is put on the link's own path, not on its target.
    void makeLink(const QString& target, bool locked)
    {
        ASSERT_TRUE(QFile::link(target, linkPath()));
        if (locked) {
            ASSERT_TRUE(kxtest::setLocked(kx::FileItem(linkPath()), true));
        }
    }
    // Empty when there is no link, which is what the case without a link compares against. The
    // target need not exist.
    QString readlink() const { return QFileInfo(linkPath()).symLinkTarget(); }
    bool locked() const { return kx::FileItem(linkPath()).locked(); }
    static QStringList titles(const helperSelectorMenu& menu)
    {
        QStringList all;
        for (int row = 0; row < menu.RowCount(); ++row)
            all << menu.List(row);
        return all;
    }
    // Gives -1 for a title that is not listed. The separator counts as a row, so the result can be
    // used directly as a row index.
    int rowTitled(const helperSelectorMenu& menu, const QString& title) const { return titles(menu).indexOf(title); }

    QString m_otherCopy;
    QString m_standalone;
};

const QString kOwnRow = QStringLiteral("Kestrix - 4.2 (420)");
const QString kOtherRow = QStringLiteral("Kestrix 3 - 3.9 (390)");
const QString kStandaloneRow = QStringLiteral("kxhelper - 1.2.3.4.5");

TEST_F(HelperSelectorTest, TheRowsShowTheLinksState)
{
    struct Row {
        const char* what;
        int target;  // 0 none, 1 own copy, 2 other copy, 3 stand-alone
        bool locked;
        QString shown;
        // The extra row depends on where the link points, not on its lock: a stand-alone helper is
        // listed in both states, but it is the row shown only when locked.
        bool extraRow;
    };
    const QList<Row> rows = {
        {"no link", 0, false, "Automatic", false},
        {"unlocked to this copy", 1, false, "Automatic", false},
        {"unlocked to another copy", 2, false, "Automatic", false},
        {"locked to another copy", 2, true, kOtherRow, false},
        {"locked to a stand-alone helper", 3, true, kStandaloneRow, true},
        {"unlocked to a stand-alone helper", 3, false, "Automatic", true},
    };
    for (const Row& row : rows) {
        // Clears the link of the round before, as makeLink needs a free name. In the first round
        // there is nothing to remove and the result is ignored.
        QFile::remove(linkPath());
        // Indexed by the row's target number. Entry 0 is empty and is never linked to.
        const QString targets[] = {QString(), helperOf(m_ownCopy), helperOf(m_otherCopy), m_standalone};
        if (row.target)
            makeLink(targets[row.target], row.locked);
        auto window = openWindow();
        const helperSelectorMenu& menu = window->helperSelectorMenu1();
        QStringList expected = {"Automatic", "-", kOwnRow, kOtherRow};
        if (row.extraRow)
            expected << kStandaloneRow;
        EXPECT_EQ(titles(menu), expected) << row.what;
        EXPECT_EQ(menu.text(), row.shown) << row.what;
        // The flag has to be down once the rows are built; while it is up, choices are ignored, as
        // the failed listing below shows.
        EXPECT_FALSE(menu.updatingList) << row.what;
        // Automatic carries the helper of this copy as its tag, so it has a real target just like
        // a copy's row. Row 1 is the separator, which puts the other copy at row 3.
        EXPECT_EQ(menu.RowTagAt(0).toString(), helperOf(m_ownCopy)) << row.what;
        EXPECT_EQ(menu.RowTagAt(3).toString(), helperOf(m_otherCopy)) << row.what;
        // Building the rows never touches the link.
        EXPECT_EQ(readlink(), row.target ? targets[row.target] : QString()) << row.what;
        EXPECT_EQ(locked(), row.locked) << row.what;
        // Closed before the next round, so that each window builds its rows from a fresh link.
        closeNow(*window);
    }
}

TEST_F(HelperSelectorTest, ChoicesPointTheLinkAndLockItForACopy)
{
    auto window = openWindow();
    helperSelectorMenu& menu = window->helperSelectorMenu1();

    // No link yet: a copy row creates it, locked.
    menu.setSelectedRowIndex(rowTitled(menu, kOtherRow));
    EXPECT_EQ(readlink(), helperOf(m_otherCopy));
    EXPECT_TRUE(locked());

    // Automatic replaces the locked link by an unlocked one to this copy.
    menu.setSelectedRowIndex(0);
    EXPECT_EQ(readlink(), helperOf(m_ownCopy));
    EXPECT_FALSE(locked());
    // The other copy's helper is still there, and no longer locked.
    EXPECT_TRUE(QFile::exists(helperOf(m_otherCopy)));
    // A lock that had followed the link would have ended up on the helper itself.
    EXPECT_FALSE(kx::FileItem(helperOf(m_otherCopy)).locked());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(HelperSelectorTest, ReplacingALinkToAStandaloneHelperKeepsTheHelper)
{
    makeLink(m_standalone, true);
    auto window = openWindow();
    helperSelectorMenu& menu = window->helperSelectorMenu1();
    ASSERT_EQ(menu.text(), kStandaloneRow);
    menu.setSelectedRowIndex(0);
    EXPECT_EQ(readlink(), helperOf(m_ownCopy));
    EXPECT_FALSE(locked());
    ASSERT_TRUE(QFile::exists(m_standalone));
    // Reading the version again shows that the content survived as well; a write through the link
    // would have left the name but not the file.
    EXPECT_EQ(helperSelectorMenu::executableVersion(kx::FileItem(m_standalone)), QStringLiteral("1.2.3.4.5"));
}

TEST_F(HelperSelectorTest, OptionRevealsTheHelperAndLeavesTheLink)
{
    const QString record = m_sandbox.path(QStringLiteral("workspace.jsonl"));
    m_sandbox.setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    makeLink(helperOf(m_ownCopy), false);
    auto window = openWindow();
    helperSelectorMenu& menu = window->helperSelectorMenu1();
    // The keys are scripted before the choice because the menu looks at them while it handles it.
    // Qt's Alt stands for Option. Clearing them afterwards keeps later choices from being taken as
    // reveals.
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    menu.setSelectedRowIndex(rowTitled(menu, kOtherRow));
    kx::ui::InputState::scriptModifiers(std::nullopt);
    // The menu shows the chosen row even though the link still points to this copy.
    EXPECT_EQ(menu.text(), kOtherRow);
    EXPECT_EQ(readlink(), helperOf(m_ownCopy));
    EXPECT_FALSE(locked());
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray line = file.readAll();
    EXPECT_TRUE(line.contains("\"reveal\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("Kestrix 3.app")) << line.toStdString();
}

TEST_F(HelperSelectorTest, AHelperDeletedSinceOpeningIsReportedAndTheLinkKept)
{
    makeLink(helperOf(m_ownCopy), false);
    auto window = openWindow();
    helperSelectorMenu& menu = window->helperSelectorMenu1();
    // Removed after the window has opened, so the row is still listed and the choice itself has to
    // notice the loss.
    ASSERT_TRUE(QFile::remove(helperOf(m_otherCopy)));
    menu.setSelectedRowIndex(rowTitled(menu, kOtherRow));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to check the item"));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(helperOf(m_otherCopy)));
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains(QStringLiteral("helperSelectorMenu.Change")));
    EXPECT_EQ(readlink(), helperOf(m_ownCopy));
}

TEST_F(HelperSelectorTest, AFailedListingShowsItsRowAndIgnoresEveryChoice)
{
    // Installed before the window opens, since the rows are built then. The failure is passed
    // through the second argument, and its text becomes part of the row.
    helperSelectorMenu::setCopyLister([](const QString&, QString& failure) {
        failure = QStringLiteral("The operation couldn't be completed.");
        return QStringList();
    });
    auto window = openWindow();
    helperSelectorMenu& menu = window->helperSelectorMenu1();
    EXPECT_EQ(titles(menu), (QStringList{"Automatic", "-", "Unable to find any Kestrixs The operation couldn't be completed."}));
    EXPECT_EQ(menu.selectedRowIndex(), 2);
    // The flag stays up after a failed listing. Choosing Automatic would otherwise create a link
    // to this copy, so the missing link below proves that the choice was dropped.
    EXPECT_TRUE(menu.updatingList);
    menu.setSelectedRowIndex(0);
    EXPECT_FALSE(QFileInfo(linkPath()).isSymLink());
}

// Two results are kept apart: "Not Found" when there is no file, whether the item is empty or the
// path is missing, and an empty string when the file exists but has no readable version.
TEST_F(HelperSelectorTest, VersionsOfHelpers)
{
    EXPECT_EQ(helperSelectorMenu::executableVersion(kx::FileItem()), QStringLiteral("Not Found"));
    EXPECT_EQ(helperSelectorMenu::executableVersion(kx::FileItem(m_sandbox.path(QStringLiteral("missing")))),
              QStringLiteral("Not Found"));
    // A file otool cannot read: empty.
    EXPECT_EQ(helperSelectorMenu::executableVersion(kx::FileItem(helperOf(m_ownCopy))), QString());
}

} // namespace
} // namespace kxtest
