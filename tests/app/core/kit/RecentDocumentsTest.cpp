// The Open Recent submenu and the stored list of recent documents: building
// from the list, adding (to the top, a repeated path moved up, letter case
// ignored, the lowest duplicate taken), removing, Clear Menu, the empty path,
// and the store: newest first, at most ten, kept over a new controller and
// readable by python3's plistlib.
#include "platform/system/StateRoot.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/RecentDocumentsStore.h"

#include "tests/app/core/kit/KitMenusFixture.h"
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/Plistlib.h"

#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/SealedOwnFile.h"

#include "platform/ui/appkit/NSDocumentController.h"

#include <QFileInfo>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuItem;
using kx::ui::appkit::NSDocumentController;
using kxtest::KitMenusTest;
using kxtest::TestDocument;

class RecentDocuments : public KitMenusTest {
protected:
    void add(const QString& path) { Tarnkit::NSDocumentAddToRecentItems(TestDocument::make(path)->handle()); }
    QStringList tags() const
    {
        QStringList out;
        for (int i = 0; i < m_openRecent->Count(); ++i)
            out.append(m_openRecent->Item(i)->Tag().toString());
        return out;
    }
    // What a run of this user's does after writing the list: seals it.
    static bool seal()
    {
        const auto folder = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
        if (!folder)
            return false;
        QFile list(folder->path() + QStringLiteral("/RecentDocuments.plist"));
        return list.open(QIODevice::ReadOnly)
            && Tarnkit::SealedOwnFile::sealWritten(folder->descriptor(), QStringLiteral("RecentDocuments.plist"),
                                                   "recent-documents", list.readAll());
    }
    QStringList stored() const
    {
        QStringList out;
        for (const QJsonValue& value : kxtest::plistlib::read(Tarnkit::RecentDocumentsStore::filePath()).toArray())
            out.append(value.toString());
        return out;
    }
};

TEST_F(RecentDocuments, BuiltFromTheSystemListWithNamesTooltipsIconsAndHandlers)
{
    const QString report = makeDocument(QStringLiteral("Report.kx4"));
    const QString moved = m_sandbox.home() + QStringLiteral("/Documents/Gone.kx4");
    // What the last launch left.
    ASSERT_TRUE(kxtest::plistlib::write(Tarnkit::RecentDocumentsStore::filePath(),
                                        "[" + kxtest::plistlib::pythonString(report) + ", " + kxtest::plistlib::pythonString(moved) + "]"));
    ASSERT_TRUE(seal());
    Tarnkit::RecentDocumentsStore::load();
    Tarnkit::makeOpenRecent(m_openRecent);

    EXPECT_EQ(m_openRecent->Name(), "OpenRecentMenu");
    EXPECT_EQ(m_openRecent->Text(), "Open Recent");
    EXPECT_TRUE(m_openRecent->EnableMenu.isAttached());
    EXPECT_FALSE(m_openRecent->Action.isAttached()) << "no selection handler";
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"Report.kx4", "Gone.kx4", "-", "Clear Menu"}));
    for (int i = 0; i < 2; ++i) {
        const MenuItem* entry = m_openRecent->Item(i);
        EXPECT_EQ(entry->Name(), "recentItem");
        EXPECT_EQ(entry->toolTip(), entry->Tag().toString());
        EXPECT_FALSE(entry->image().isNull()) << "the file's icon, or its type's for a missing file";
        EXPECT_TRUE(entry->Action.isAttached() && entry->EnableMenu.isAttached());
        EXPECT_TRUE(entry->Enabled());
    }
    EXPECT_EQ(tags().mid(0, 2), (QStringList{report, moved}));
    const MenuItem* clear = m_openRecent->Item(3);
    EXPECT_EQ(clear->Name(), "clearRecentItems");
    const QList<std::shared_ptr<MenuItem>>& managed = Tarnkit::managedMenuItems();
    ASSERT_EQ(managed.size(), 2) << "the Open Recent item and Clear Menu, never the entries";
    EXPECT_EQ(managed[0].get(), m_openRecent);
    EXPECT_EQ(managed[1].get(), clear);
}

TEST_F(RecentDocuments, AddingMovesToTopMatchesLetterCaseAndTakesOnlyTheLowerDuplicate)
{
    const QString a = makeDocument(QStringLiteral("A.kx4"));
    const QString b = makeDocument(QStringLiteral("B.kx4"));
    const QString c = makeDocument(QStringLiteral("C.kx4"));
    NSDocumentController::shared()->setRecentDocumentPaths({});
    Tarnkit::makeOpenRecent(m_openRecent);
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"-", "Clear Menu"}));

    add(a);
    add(b);
    add(c);
    EXPECT_EQ(tags().mid(0, 3), (QStringList{c, b, a}));
    add(a);
    EXPECT_EQ(tags().mid(0, 3), (QStringList{a, c, b})) << "moved to the top, not doubled";
    EXPECT_EQ(NSDocumentController::shared()->recentDocumentPaths(), (QStringList{a, c, b})) << "the system is noted again";

    // Letter case: the entry of the same path in other case is the one taken.
    Tarnkit::recentItemsMenuRemoveByPath(c.toUpper());
    EXPECT_EQ(tags().mid(0, 2), (QStringList{a, b}));
    EXPECT_EQ(NSDocumentController::shared()->recentDocumentPaths(), (QStringList{a, c, b})) << "removing leaves the system's list";

    // The same path twice: adding and removing take only the lower entry.
    const std::shared_ptr<MenuItem> twin = MenuItem::create(QStringLiteral("A twin"), kx::Variant(a));
    m_openRecent->insert(1, twin);
    EXPECT_EQ(childTexts(*m_openRecent).mid(0, 3), (QStringList{"A.kx4", "A twin", "B.kx4"}));
    Tarnkit::recentItemsMenuRemoveByPath(a);
    EXPECT_EQ(childTexts(*m_openRecent).mid(0, 2), (QStringList{"A.kx4", "B.kx4"}));
    m_openRecent->insert(0, MenuItem::create(QStringLiteral("B twin"), kx::Variant(b)));
    add(b);
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"B.kx4", "B twin", "A.kx4", "-", "Clear Menu"}));

    // A path the menu does not hold, and the empty path, change nothing.
    Tarnkit::recentItemsMenuRemoveByPath(QStringLiteral("/nowhere/X.kx4"));
    Tarnkit::recentItemsMenuRemoveByPath(QString());
    add(QString());
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"B.kx4", "B twin", "A.kx4", "-", "Clear Menu"}));
    EXPECT_EQ(NSDocumentController::shared()->recentDocumentPaths().first(), b);
}

TEST_F(RecentDocuments, ClearMenuEmptiesBothListsAndLeavesSeparatorAndItself)
{
    QStringList paths;
    for (const char* name : {"One.kx4", "Two.kx4", "Three.kx4"})
        paths.append(makeDocument(QString::fromUtf8(name)));
    NSDocumentController::shared()->setRecentDocumentPaths(paths);
    Tarnkit::makeOpenRecent(m_openRecent);
    QList<std::shared_ptr<MenuItem>> entries;
    for (int i = 0; i < 3; ++i)
        entries.append(m_openRecent->Item(i)->shared_from_this());

    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*m_openRecent->Item(4)));
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"-", "Clear Menu"}));
    for (const std::shared_ptr<MenuItem>& entry : std::as_const(entries)) {
        EXPECT_FALSE(entry->Action.isAttached() || entry->EnableMenu.isAttached()) << "handlers go with the entry";
        EXPECT_EQ(entry->Parent(), nullptr);
    }
    EXPECT_TRUE(NSDocumentController::shared()->recentDocumentPaths().isEmpty());
    EXPECT_EQ(stored(), QStringList{});
    EXPECT_EQ(Tarnkit::managedMenuItems().size(), 2);

    add(paths[1]);
    EXPECT_EQ(childTexts(*m_openRecent), (QStringList{"Two.kx4", "-", "Clear Menu"}));
}

TEST_F(RecentDocuments, BeforeTheMenuIsBuiltAddingOnlyNotesTheSystemAndClearingOnlyClearsIt)
{
    const QString a = makeDocument(QStringLiteral("A.kx4"));
    add(a);
    EXPECT_EQ(NSDocumentController::shared()->recentDocumentPaths(), (QStringList{a}));
    EXPECT_EQ(m_openRecent->Count(), 0);
    Tarnkit::recentItemsMenuRemoveByPath(a);

    const auto clear = MenuItem::create(QStringLiteral("Clear Menu"));
    clear->setName(QStringLiteral("clearRecentItems"));
    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*clear));
    EXPECT_TRUE(NSDocumentController::shared()->recentDocumentPaths().isEmpty());
}

TEST_F(RecentDocuments, StoreKeepsTenNewestFirstOverANewControllerAndPlistlibReadsIt)
{
    Tarnkit::makeOpenRecent(m_openRecent);
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths.prepend(makeDocument(QStringLiteral("Doc %1.kx4").arg(i)));
        add(paths.first());
    }
    add(paths[3]);   // a repeated path moves up
    QStringList expected = paths;
    expected.move(3, 0);
    expected = expected.mid(0, 10);

    const QString file = Tarnkit::RecentDocumentsStore::filePath();
    EXPECT_EQ(file, m_sandbox.home() + "/Library/Application Support/com.example.kitmenus/RecentDocuments.plist");
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(QFile(file).open(QIODevice::ReadOnly) && QFile(file).size() > 0);
    EXPECT_EQ(m_openRecent->Count(), 14) << "the submenu itself is never trimmed";

    // The next launch: a controller that knows nothing, then the stored list.
    NSDocumentController::shared()->setRecentDocumentPaths({});
    Tarnkit::RecentDocumentsStore::load();
    EXPECT_EQ(NSDocumentController::shared()->recentDocumentPaths(), expected);

    // A file plistlib wrote is read the same way; non-paths are left out.
    ASSERT_TRUE(kxtest::plistlib::write(file, QStringLiteral("['/a/One.kx4', 7, 'relative', '/a/Two.kx4', '/a/One.kx4']")));
    ASSERT_TRUE(seal());
    EXPECT_EQ(Tarnkit::RecentDocumentsStore::read(), (QStringList{"/a/One.kx4", "/a/Two.kx4"}));
}

TEST_F(RecentDocuments, AnUnreadableStoreGivesTheEmptyListAndALogLine)
{
    const QString file = Tarnkit::RecentDocumentsStore::filePath();
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<plist><array><string>");
    broken.close();
    ASSERT_TRUE(seal());
    kxtest::LogCapture log;
    NSDocumentController::shared()->setRecentDocumentPaths({QStringLiteral("/stale/path.kx4")});
    Tarnkit::RecentDocumentsStore::load();
    EXPECT_TRUE(NSDocumentController::shared()->recentDocumentPaths().isEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Tarnkit.RecentDocumentsStore couldn't read \"" + file + "\": ")) << log.lines[0].toStdString();
}

// A link an archive put at the store's name, leading to a list of its own,
// names no document; the next save replaces the link and leaves the list it
// led to as it was.
TEST_F(RecentDocuments, AStoreThatIsALinkIsNeitherReadNorWrittenThrough)
{
    const QString file = Tarnkit::RecentDocumentsStore::filePath();
    const QString planted = m_sandbox.path("planted.plist");
    ASSERT_TRUE(kxtest::plistlib::write(planted, QStringLiteral("['/planted/Other.kx4']")));
    const QByteArray before = [&] {
        QFile read(planted);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }();
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(planted, file));
    EXPECT_TRUE(Tarnkit::RecentDocumentsStore::read().isEmpty());
    Tarnkit::makeOpenRecent(m_openRecent);
    add(makeDocument(QStringLiteral("Mine.kx4")));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(stored().size(), 1);
    QFile after(planted);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// A list of the user's own naming, but written by no run of this user's
// (no seal, or a seal of other bytes), names no document: the list reads as
// empty and the log names the file once.
TEST_F(RecentDocuments, AnUnsealedOrChangedStoreIsNotFollowed)
{
    const QString file = Tarnkit::RecentDocumentsStore::filePath();
    const QString elsewhere = makeDocument(QStringLiteral("Elsewhere.kx4"));
    const QString list = "[" + kxtest::plistlib::pythonString(elsewhere) + "]";
    struct Case {
        const char* name;
        bool sealFirst;
    };
    for (const Case c : {Case{"unsealed", false}, Case{"changed after its seal", true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        QFile::remove(file + ".seal");
        if (c.sealFirst) {
            ASSERT_TRUE(kxtest::plistlib::write(file, QStringLiteral("['/a/Mine.kx4']")));
            ASSERT_TRUE(seal());
        }
        ASSERT_TRUE(kxtest::plistlib::write(file, list));
        kxtest::LogCapture log;
        NSDocumentController::shared()->setRecentDocumentPaths({QStringLiteral("/stale/path.kx4")});
        Tarnkit::RecentDocumentsStore::load();
        EXPECT_TRUE(NSDocumentController::shared()->recentDocumentPaths().isEmpty());
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith("Tarnkit.RecentDocumentsStore didn't follow \"" + file + "\": "))
            << log.lines[0].toStdString();
    }
    // What the program writes itself it reads back.
    Tarnkit::makeOpenRecent(m_openRecent);
    add(elsewhere);
    NSDocumentController::shared()->setRecentDocumentPaths({});
    EXPECT_EQ(Tarnkit::RecentDocumentsStore::read(), QStringList{elsewhere});
}

} // namespace
