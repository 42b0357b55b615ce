// The App Sandbox file-access page: its frame and label icons (the three
// folder pictures read from the staged CoreTypes copy), the access levels of
// the five folder controls as one table, bookmarks, the executables box with
// stored values of every kind, a fill that writes nothing, and the
// debugging-only paths: panels, typing, drops of files and text, a drag of
// the list's own rows, and drag cursors that leave another part's cursor in
// place.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/capabilities/cGroupAppSandboxFiles.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Number.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace kxtest {
namespace {

using SandboxFilesPage = cGroupAppSandboxFiles;

// This key lives in the document's entitlementsDebugging() and holds a list, which paths() reads.
// The three keys below are single values in entitlements(), read through stored().
const QString kDebugKey = QStringLiteral("com.apple.security.temporary-exception.files.absolute-path.read-write");
const QString kExecutables = QStringLiteral("com.apple.security.files.user-selected.executable");
const QString kBookApp = QStringLiteral("com.apple.security.files.bookmarks.app-scope");
const QString kBookDoc = QStringLiteral("com.apple.security.files.bookmarks.document-scope");

// The five access-level controls with the keys and help texts the
// entitlements and the system's help bubbles use.
struct Level {
    // Must equal the control's own name(), since control() finds the control by it.
    const char* name;
    // Fields ending in 0 belong to segment 0 (read), those ending in 1 to segment 1 (write). Keys
    // and help texts are compared character by character with what the page sets, so a change on
    // the page has to be made here too.
    const char* key0;
    const char* key1;
    const char* help0;
    const char* help1;
};
// The row for dialogAccess has to stay first: the test of stored values takes its read-write key
// as kLevels[0].key1.
const Level kLevels[] = {
    {"dialogAccess", "com.apple.security.files.user-selected.read-only",
     "com.apple.security.files.user-selected.read-write", "Read files selected from a Open dialog",
     "Read files selected from a Open dialog, Write to files selected from a Open or Save Dialog."},
    {"downloadsFolderAccess", "com.apple.security.files.downloads.read-only",
     "com.apple.security.files.downloads.read-write", "Read files in the users \"Downloads\" directory.",
     "Read and write files in the users \"Downloads\" directory."},
    {"moviesFolderAccess", "com.apple.security.assets.movies.read-only", "com.apple.security.assets.movies.read-write",
     "Read files in the users \"Movies\" directory.", "Read and write files in the users \"Movies\" directory."},
    {"musicFolderAccess", "com.apple.security.assets.music.read-only", "com.apple.security.assets.music.read-write",
     "Read files in the users \"Music\" directory.", "Read and write files in the users \"Music\" directory."},
    {"picturesFolderAccess", "com.apple.security.assets.pictures.read-only",
     "com.apple.security.assets.pictures.read-write", "Read files in the users \"Pictures\" directory.",
     "Read and write files in the users \"Pictures\" directory."},
};

// Fixture for the tests below. They act on the page's controls and then read the document through
// stored() and paths(), so a control that shows the right state without writing it, or writes
// without showing it, fails. The page, the document and the scripted answers come from
// CapabilitiesTest.
class SandboxFilesTest : public CapabilitiesTest {
protected:
    void TearDown() override
    {
        // The runner is static and outlives the test. The one installed by the drop test captures
        // local variables by reference, so it must be gone before another test starts a drag.
        kx::ui::DragItem::setRunner(nullptr);
        // The cursor test ends with one cursor still pushed. Popping through TWDropRing brings its
        // own count down to zero; the reset of Cursors after it then clears the stack itself.
        while (TWDropRing::pushedCursorCount() > 0)
            TWDropRing::clearCursor();
        kx::ui::Cursors::reset();
        CapabilitiesTest::TearDown();
    }

    // Gives a null QImage for a null pointer and for an object that isn't an NSImage, so callers
    // can pass a lookup's result unchecked.
    static QImage pixels(kx::ns::Object* object)
    {
        auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(object);
        return image ? image->bestImage() : QImage();
    }
    static darkSegmentedControl* control(SandboxFilesPage& p, const char* name)
    {
        // The bound matches the five rows of kLevels. The bookmarks control isn't among these
        // five, and an unknown name ends in nullptr, which the caller asserts against.
        for (int i = 0; i < 5; ++i) {
            if (p.accessLevelControl(i)->name() == QLatin1String(name))
                return p.accessLevelControl(i);
        }
        return nullptr;
    }
    // "true", "absent" or what else is stored.
    QString stored(const QString& key) const
    {
        // Presence is asked first, because a missing key and a stored false look the same on the
        // page but are different results in the document.
        kx::ns::Object* object = document->entitlements()->objectForKey(key);
        if (!object)
            return QStringLiteral("absent");
        // The kind is checked before the value is converted. The text "YES" therefore comes out as
        // "other" instead of being turned into a boolean.
        const kx::Variant value = document->entitlements()->value(key);
        if (value.kind() == kx::Variant::Boolean)
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return QStringLiteral("other");
    }
    static void storeBool(kestrixDocument& doc, const QString& key, bool value)
    {
        // With two arguments value() stores, with one it reads. Storing an explicit false through
        // here differs from leaving the key out, and several tests depend on that difference.
        doc.entitlements()->value(key, kx::ns::Number::withBool(value).get());
    }
    QStringList paths() const
    {
        // A missing key gives the single entry "<absent>", while a stored empty list gives no
        // entries, so a test can prove that nothing was written at all.
        const kx::Variant value = document->entitlementsDebugging()->value(kDebugKey);
        if (value.isNil())
            return {QStringLiteral("<absent>")};
        const std::shared_ptr<Foundation::NSArray> array = Foundation::NSArray::fromVariant(value);
        QStringList texts;
        // The array pointer is tested in the loop condition, so a value that can't be read as an
        // array gives an empty list instead of a null access.
        for (std::uint64_t i = 0; array && i < array->count(); ++i)
            texts << array->stringAtIndex(std::int64_t(i));
        return texts;
    }
    static QStringList rows(SandboxFilesPage& p)
    {
        // Reads the path column as displayed. Comparing it with paths() shows that the list and
        // the document hold the same entries in the same order.
        QStringList texts;
        for (int row = 0; row < p.debuggingPaths()->rowCount(); ++row)
            texts << p.debuggingPaths()->cell(row, 0);
        return texts;
    }
    static kx::ui::DragItem textDrag(const QString& text)
    {
        // Carries text and no URLs, so the list has to take its text branch.
        QMimeData data;
        data.setText(text);
        return kx::ui::DragItem::fromMimeData(data);
    }
    static kx::ui::DragItem fileDrag(const QStringList& files, const QString& text = {})
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        // Text is set only when given, so a plain file drag offers no text. With both present, the
        // drop test can show that the files win.
        if (!text.isEmpty())
            data.setText(text);
        return kx::ui::DragItem::fromMimeData(data);
    }
    QString madeFile(const QString& name)
    {
        // Opening for writing creates the empty file, and it is closed when the QFile goes out of
        // scope. The check is EXPECT because ASSERT can't be used in a function that returns a
        // value; the path is returned even if the open failed.
        const QString path = m_sandbox.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Picks an add-menu row as the user does.
    void choose(SandboxFilesPage& p, const QString& row)
    {
        // The row has to be scripted before the menu opens, because the pick is asked for while it
        // is open. If the row leads to a panel, the test must have scripted the panel's answer
        // before calling this.
        interaction().pick(row);
        p.addMenu()->openMenu();
        settle();
    }
};

TEST_F(SandboxFilesTest, TheFrameAndLabelIcons)
{
    SandboxFilesPage* p = page<SandboxFilesPage>();
    EXPECT_EQ(p->identifier, "appSandboxFilesAccess");
    EXPECT_EQ(p->sectionTitle()->text(), "App Sandbox Files && Folders");
    // A page 578 wide has a title 233 wide, and each further unit of page width goes to the title:
    // at 678 it would be 333.
    EXPECT_EQ(p->sectionTitle()->width(), 233 + p->width() - 578) << "follows the page's width";
    EXPECT_EQ(p->height(), 298);
    EXPECT_TRUE(p->DisclosureTriangle1()->value());
    EXPECT_EQ(p->GroupBox1()->caption(), "Debugging Only Paths");
    EXPECT_EQ(p->Label1()->text(), " App Store may not allow executable creation");
    EXPECT_EQ(p->Label1()->textAlign(), 3) << "right-aligned, ending at the box's right edge";
    EXPECT_EQ(p->debuggingPaths()->backgroundStyle(), 1);
    EXPECT_EQ(p->debuggingPaths()->scrollbarStyle(), AppKit::NSScrollerStyleValue::system);
    EXPECT_EQ(p->debuggingPaths()->rowStyle(), 0);
    EXPECT_EQ(p->debuggingPaths()->columnCount(), 2);
    EXPECT_EQ(p->debuggingPaths()->rowHeight(), 24);
    EXPECT_FALSE(p->debuggingPaths()->hasHeading());
    EXPECT_EQ(p->addMenu()->top(), p->GroupBox1()->top()) << "moved onto the group's caption line";
    EXPECT_TRUE(p->addMenu()->pullsDown());
    EXPECT_FALSE(p->addMenu()->rowImage(0).isNull());
    // Bookmarks is included here although it isn't an access level. All six need multiple
    // selection, since read-write, and both bookmark scopes together, show two lit segments at
    // once.
    for (darkSegmentedControl* c : {p->dialogAccess(), p->downloadsFolderAccess(), p->moviesFolderAccess(),
                                    p->musicFolderAccess(), p->picturesFolderAccess(), p->bookmarksAccess()}) {
        SCOPED_TRACE(c->name().toStdString());
        EXPECT_EQ(c->SegmentCount(), 2);
        EXPECT_EQ(c->segmentWidth(0), 55);
        EXPECT_EQ(c->segmentWidth(1), 55);
        EXPECT_EQ(c->selectionStyle(), kx::ui::SegmentedControl::Multiple);
    }

    // The section icon and the label icons, each from where the system keeps it.
    EXPECT_EQ(pixels(p->sectionIcon()->NSImage()), pixels(AppKit::NSImage_withClassicIcon(QStringLiteral("ofld"))));
    // The member is the index given to tlabelIcon(). Index 10 is left out because it has no icon,
    // which is checked after the loop. The expected image is a function, so each lookup runs when
    // its row is compared and not while the table is built.
    const struct {
        int member;
        const char* label;
        std::function<kx::ns::Object*()> image;
    } icons[] = {
        {5, "Open && Save", [] { return AppKit::NSImage_withClassicIcon(QStringLiteral("gwin")); }},
        {6, "Downloads", [] { return generalFrames::coreTypesImage(QStringLiteral("DownloadsFolder")); }},
        {7, "Movies", [] { return generalFrames::coreTypesImage(QStringLiteral("MovieFolderIcon")); }},
        {8, "Music", [] { return generalFrames::coreTypesImage(QStringLiteral("MusicFolderIcon")); }},
        {9, "Pictures", [] { return generalFrames::coreTypesImage(QStringLiteral("PicturesFolderIcon")); }},
        {11, "Bookmarks", [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameBookmarksTemplate")); }},
        {12, "Executables", [] { return AppKit::NSImageForFileType(QStringLiteral("public.unix-executable")); }},
    };
    for (const auto& row : icons) {
        SCOPED_TRACE(row.member);
        iconWell* well = p->tlabelIcon(row.member);
        ASSERT_NE(well, nullptr);
        ASSERT_NE(well->NSImage(), nullptr);
        // Classic and file-type icons are new images at each lookup: compared by their pixels.
        const QImage shown = pixels(well->NSImage());
        // Two null images compare equal, so without this check a picture missing on both sides
        // would pass the comparison below.
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, pixels(row.image()));
    }
    // The three new folder pictures come from the staged bundle: the emulated
    // root of the test has none.
    for (const char* resource : {"MovieFolderIcon", "MusicFolderIcon", "PicturesFolderIcon"}) {
        SCOPED_TRACE(resource);
        const QString file = kx::ui::ImageCatalogue::coreTypesResourcePath(QString::fromLatin1(resource));
        EXPECT_TRUE(file.contains(QLatin1String("system-resources/CoreTypes.bundle/Contents/Resources/")));
    }
    // Labels and icons are numbered separately: "Open && Save" is label 11 but icon 5, while icon
    // 11 belongs to Bookmarks.
    EXPECT_EQ(p->tLabel(11)->text(), "Open && Save");
    EXPECT_EQ(p->tlabelIcon(10), nullptr);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-sandbox-files"))));

    // Collapsing changes only the height; expanding gives it back.
    p->DisclosureTriangle1()->setValue(false);
    // The value is changed first and the action raised by hand afterwards, so the handler finds
    // the triangle already closed.
    p->DisclosureTriangle1()->Action.raise(*p->DisclosureTriangle1());
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(p->appSandbox()->visible()) << "only the height changes";
    // The stack keeps the collapsed state under the page's identifier, apart from the page itself.
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("appSandboxFilesAccess")).toBool());
    // Expanding by code takes the other direction: here the page has to open the triangle, which
    // is checked below together with the height.
    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 298);
    EXPECT_TRUE(p->DisclosureTriangle1()->value());

    // While the page fills, the triangle changes nothing.
    p->updating = true;
    p->DisclosureTriangle1()->setValue(false);
    p->DisclosureTriangle1()->Action.raise(*p->DisclosureTriangle1());
    // The flag is cleared before time runs on, so a collapse that was merely postponed during the
    // fill would still show up as a wrong height.
    p->updating = false;
    run(600);
    EXPECT_FALSE(p->collapsed());
    EXPECT_EQ(p->height(), 298);

    // Added anew after the user collapsed it, the page comes back collapsed.
    SandboxFilesPage* restored = restoredCollapsed<SandboxFilesPage>(QStringLiteral("appSandboxFilesAccess"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->DisclosureTriangle1()->value());
    EXPECT_TRUE(restored->appSandbox()->visible());
}

TEST_F(SandboxFilesTest, EveryAccessLevelControlMovesThroughTheThreeLevels)
{
    // The trace below prints these as numbers: "from 1" means the control started at read-only.
    enum LevelNow { None, ReadOnly, ReadWrite };
    // Two rules hold in every row: segment 1 is never lit without segment 0, and at most one of
    // the two keys is stored. Clicking 1 from None thus lights both segments but stores only the
    // read-write key. From ReadWrite either click steps down to read-only, so clicking 0 there
    // doesn't switch the control off.
    const struct {
        LevelNow before;
        int click;
        bool seg0;
        bool seg1;
        const char* key0;
        const char* key1;
    } moves[] = {
        {None, 0, true, false, "true", "absent"},     {None, 1, true, true, "absent", "true"},
        {ReadOnly, 0, false, false, "absent", "absent"}, {ReadOnly, 1, true, true, "absent", "true"},
        {ReadWrite, 0, true, false, "true", "absent"}, {ReadWrite, 1, true, false, "true", "absent"},
    };
    // Five controls times six moves gives thirty cases, each on a page of its own, so no move
    // starts from what an earlier one left behind.
    for (const Level& level : kLevels) {
        for (const auto& move : moves) {
            SCOPED_TRACE(QStringLiteral("%1 from %2 clicking %3").arg(level.name).arg(move.before).arg(move.click).toStdString());
            const QString key0 = QString::fromLatin1(level.key0);
            const QString key1 = QString::fromLatin1(level.key1);
            // Stores the starting level as one key, or nothing for None. Read-write is stored
            // without the read-only key, the same form that a click leaves.
            SandboxFilesPage* p = page<SandboxFilesPage>([&](kestrixDocument& doc) {
                if (move.before == ReadOnly)
                    storeBool(doc, key0, true);
                if (move.before == ReadWrite)
                    storeBool(doc, key1, true);
            });
            darkSegmentedControl* c = control(*p, level.name);
            ASSERT_NE(c, nullptr);
            // Each segment's tag is its entitlement key, so swapped segments would show up here
            // before any click.
            EXPECT_EQ(c->tag(0).toString(), key0);
            EXPECT_EQ(c->tag(1).toString(), key1);
            EXPECT_EQ(c->helpTag(0), level.help0);
            EXPECT_EQ(c->helpTag(1), level.help1);
            EXPECT_EQ(c->selected(0), move.before != None);
            EXPECT_EQ(c->selected(1), move.before == ReadWrite);

            c->clickSegment(move.click);
            EXPECT_EQ(c->selected(0), move.seg0);
            EXPECT_EQ(c->selected(1), move.seg1);
            EXPECT_EQ(stored(key0), move.key0);
            EXPECT_EQ(stored(key1), move.key1);
            // Moving from read-only to read-write removes one key and stores another, yet the mark
            // still reads 1 after the click.
            EXPECT_EQ(document->needsSaving(), 1);
        }
    }
}

TEST_F(SandboxFilesTest, StoredValuesOfEveryKindAreShownAndKeptUntilAClick)
{
    const QString moviesRO = QStringLiteral("com.apple.security.assets.movies.read-only");
    const QString moviesRW = QStringLiteral("com.apple.security.assets.movies.read-write");
    const QString downloadsRW = QStringLiteral("com.apple.security.files.downloads.read-write");
    const QString musicRO = QStringLiteral("com.apple.security.assets.music.read-only");
    const QString picturesRO = QStringLiteral("com.apple.security.assets.pictures.read-only");
    // Each unusual state gets a control of its own, so one page covers them together: both movie
    // keys, downloads with read-write alone, a false for music and a text for pictures.
    SandboxFilesPage* p = page<SandboxFilesPage>([&](kestrixDocument& doc) {
        storeBool(doc, moviesRO, true);
        storeBool(doc, moviesRW, true);
        storeBool(doc, downloadsRW, true);
        storeBool(doc, musicRO, false);
        doc.entitlements()->value(picturesRO, Foundation::NSString(QStringLiteral("YES")).get());
    });
    // Both keys show read-write; the read-write key alone shows both segments.
    EXPECT_TRUE(p->moviesFolderAccess()->selected(0));
    EXPECT_TRUE(p->moviesFolderAccess()->selected(1));
    EXPECT_TRUE(p->downloadsFolderAccess()->selected(0));
    EXPECT_TRUE(p->downloadsFolderAccess()->selected(1));
    // A false and a text read as off, and stay stored.
    EXPECT_FALSE(p->musicFolderAccess()->selected(0));
    EXPECT_FALSE(p->picturesFolderAccess()->selected(0));
    // Building the page must not tidy the document. Both movie keys are still there although a
    // click would never leave them together.
    EXPECT_EQ(stored(moviesRO), "true");
    EXPECT_EQ(stored(moviesRW), "true");
    EXPECT_EQ(stored(musicRO), "false");
    EXPECT_EQ(stored(picturesRO), "other");

    // "Write" on read-write leaves read-only, the other key removed.
    p->moviesFolderAccess()->clickSegment(1);
    // The control started with both segments lit, so this click counts as a move from read-write
    // and ends at segment 0 alone.
    EXPECT_EQ(stored(moviesRO), "true");
    EXPECT_EQ(stored(moviesRW), "absent");
    // A click on the control with a stored false replaces it.
    p->musicFolderAccess()->clickSegment(0);
    // The stored false counted as no access, so clicking segment 0 moved from none to read-only.
    EXPECT_EQ(stored(musicRO), "true");

    // A number reads by its value.
    p = page<SandboxFilesPage>([&](kestrixDocument& doc) {
        doc.entitlements()->value(musicRO, kx::ns::Number::withInteger(1).get());
        doc.entitlements()->value(picturesRO, kx::ns::Number::withInteger(0).get());
    });
    // An integer 1 lights the segment just as a boolean true does, and an integer 0 leaves it
    // dark.
    EXPECT_TRUE(p->musicFolderAccess()->selected(0));
    EXPECT_FALSE(p->picturesFolderAccess()->selected(0));

    // Selecting by code (as a fill does) writes nothing.
    document->setNeedsSaving(0);
    // The mark was set to 0 just before, so any write caused by this call would be visible in it.
    p->dialogAccess()->selected(1, true);
    EXPECT_EQ(stored(QString::fromLatin1(kLevels[0].key1)), "absent");
    EXPECT_EQ(document->needsSaving(), 0);
}

// Unlike the access levels, the two bookmark scopes are independent switches: any combination is
// valid, and each lit segment stands for one stored key.
TEST_F(SandboxFilesTest, BookmarksRewriteBothKeys)
{
    SandboxFilesPage* p = page<SandboxFilesPage>();
    EXPECT_EQ(p->bookmarksAccess()->tag(0).toString(), kBookApp);
    EXPECT_EQ(p->bookmarksAccess()->tag(1).toString(), kBookDoc);
    EXPECT_EQ(p->bookmarksAccess()->helpTag(0),
              "Creates Security-Scoped Bookmarks that can be used with this application only.");
    EXPECT_EQ(p->bookmarksAccess()->helpTag(1),
              "Creates Security-Scoped Bookmarks that can only be used from the document that they're stored in.");
    // On an access-level control this click would light segment 0 as well. Here the document scope
    // is stored alone.
    p->bookmarksAccess()->clickSegment(1);
    EXPECT_EQ(stored(kBookApp), "absent");
    EXPECT_EQ(stored(kBookDoc), "true");
    p->bookmarksAccess()->clickSegment(0);
    EXPECT_EQ(stored(kBookApp), "true");
    EXPECT_EQ(stored(kBookDoc), "true");
    // Both are lit at this point. The first click leaves the application scope, the second leaves
    // nothing, and a switched-off scope has its key removed instead of stored as false.
    p->bookmarksAccess()->clickSegment(1);
    p->bookmarksAccess()->clickSegment(0);
    EXPECT_EQ(stored(kBookApp), "absent");
    EXPECT_EQ(stored(kBookDoc), "absent");

    // A stored false shows off and is replaced by the next click.
    p = page<SandboxFilesPage>([](kestrixDocument& doc) {
        storeBool(doc, kBookApp, false);
        storeBool(doc, kBookDoc, true);
    });
    EXPECT_FALSE(p->bookmarksAccess()->selected(0));
    EXPECT_TRUE(p->bookmarksAccess()->selected(1));
    p->bookmarksAccess()->clickSegment(1);
    // Only segment 1 was clicked, yet the false stored for segment 0 is gone too: a click writes
    // both keys anew from what the segments show.
    EXPECT_EQ(stored(kBookApp), "absent");
    EXPECT_EQ(stored(kBookDoc), "absent");
}

TEST_F(SandboxFilesTest, TheExecutablesBoxTicksOnlyForATrueNumber)
{
    // The order matters, as the text case is used again after the loop as cases[5]. The absent
    // case passes an empty function, so nothing is stored before the page is shown.
    const struct {
        const char* name;
        std::function<void(kestrixDocument&)> prepare;
        bool ticked;
    } cases[] = {
        {"absent", {}, false},
        {"true", [](kestrixDocument& doc) { storeBool(doc, kExecutables, true); }, true},
        {"false", [](kestrixDocument& doc) { storeBool(doc, kExecutables, false); }, false},
        {"1", [](kestrixDocument& doc) { doc.entitlements()->value(kExecutables, kx::ns::Number::withInteger(1).get()); }, true},
        {"0", [](kestrixDocument& doc) { doc.entitlements()->value(kExecutables, kx::ns::Number::withInteger(0).get()); }, false},
        {"a text", [](kestrixDocument& doc) {
             doc.entitlements()->value(kExecutables, Foundation::NSString(QStringLiteral("YES")).get());
         }, false},
        {"an array", [](kestrixDocument& doc) { storeArray(doc, kExecutables, {"YES"}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxFilesPage* p = page<SandboxFilesPage>(c.prepare);
        EXPECT_EQ(p->createExecutables()->tag.toString(), kExecutables);
        EXPECT_EQ(p->createExecutables()->value(), c.ticked);
        // Showing a text or an array the box can't represent must leave the document unmarked, or
        // merely opening the page would count as an edit.
        EXPECT_EQ(document->needsSaving(), 0);
    }
    // Ticking over the text stores true; clearing removes the key.
    SandboxFilesPage* p = page<SandboxFilesPage>(cases[5].prepare);
    // The box starts clear over the text "YES", so this is a real change. Setting the value is
    // enough to make the page write; no action is raised by hand here.
    p->createExecutables()->setValue(true);
    EXPECT_EQ(stored(kExecutables), "true");
    EXPECT_EQ(document->needsSaving(), 1);
    p->createExecutables()->setValue(false);
    EXPECT_EQ(stored(kExecutables), "absent");
}

TEST_F(SandboxFilesTest, PanelsAndTypingAddDebuggingPaths)
{
    SandboxFilesPage* p = page<SandboxFilesPage>();
    EXPECT_EQ(p->debuggingPaths()->key(), kDebugKey);
    EXPECT_EQ(p->debuggingPaths()->displayName, "Debugging Path");
    // Building the page must not create an empty list in the document.
    EXPECT_EQ(paths(), QStringList{"<absent>"});

    // A folder gets its final slash, the root keeps its one.
    interaction().choose({QStringLiteral("/Users/me/Logs")});
    // The panel's answer was scripted first, because choose() opens the menu and the panel within
    // one call.
    choose(*p, QStringLiteral("Select folder..."));
    ASSERT_FALSE(interaction().questions().isEmpty());
    // Taken as a copy, since later menu picks add further questions to the list this comes from.
    const ScriptedInteraction::Question folderQuestion = interaction().questions().last();
    EXPECT_EQ(folderQuestion.openPanel.message, "Select a folder to add the path to the debugging paths.");
    EXPECT_TRUE(folderQuestion.openPanel.canChooseDirectories);
    EXPECT_FALSE(folderQuestion.openPanel.canChooseFiles);
    interaction().choose({QStringLiteral("/")});
    choose(*p, QStringLiteral("Select folder..."));
    // "/Users/me/Logs" gains its slash, while "/" stays as it is and doesn't become "//".
    EXPECT_EQ(paths(), (QStringList{"/Users/me/Logs/", "/"}));
    EXPECT_EQ(document->needsSaving(), 1);

    // Three files in the panel's order, at the end; a cancel adds nothing.
    interaction().choose({QStringLiteral("/b/two"), QStringLiteral("/a/one"), QStringLiteral("/c/three")});
    choose(*p, QStringLiteral("Select file..."));
    const ScriptedInteraction::Question fileQuestion = interaction().questions().last();
    EXPECT_EQ(fileQuestion.openPanel.message, "Select a file to add the path to the debugging paths.");
    EXPECT_TRUE(fileQuestion.openPanel.allowsMultipleSelection);
    EXPECT_TRUE(fileQuestion.openPanel.allowedFileTypes.isEmpty());
    interaction().cancelPanel();
    choose(*p, QStringLiteral("Select file..."));
    // The names came as two, one, three, so sorted entries would fail here. File paths get no
    // final slash, unlike the folders chosen before them.
    EXPECT_EQ(paths(), (QStringList{"/Users/me/Logs/", "/", "/b/two", "/a/one", "/c/three"}));
    EXPECT_EQ(rows(*p), paths());

    // Typing: an empty entry at once, kept when nothing is typed.
    choose(*p, QStringLiteral("Manually Add"));
    EXPECT_EQ(paths().size(), 6);
    EXPECT_EQ(paths().last(), "");
    // Five entries were there before, so the sixth has the zero-based row 5.
    EXPECT_EQ(p->debuggingPaths()->editingRow(), 5) << "the new row is open for typing";
    EXPECT_EQ(p->debuggingPaths()->editingColumn(), 0);
    // Moving the focus to the list ends the typing without any text. The empty entry was stored
    // when the row was added and must not be dropped now.
    p->debuggingPaths()->SetFocus();
    settle();
    EXPECT_EQ(paths().last(), "");

    // A new display reloads the rows and marks nothing.
    document->setNeedsSaving(0);
    // The mark was cleared first, since the additions above had set it; a refill that wrote the
    // list back would set it again.
    fill(p);
    EXPECT_EQ(rows(*p), paths());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(SandboxFilesTest, DropsOfFilesAndTextAddEveryPiece)
{
    SandboxFilesPage* p = page<SandboxFilesPage>();
    // The drop and drag events are called directly on the list, so the test doesn't depend on a
    // real mouse drag.
    NSArrayStringListForAqua& list = *p->debuggingPaths();

    // Lines by CR LF and by CR; a final line break adds an empty entry.
    kx::ui::DragItem text = textDrag(QStringLiteral("a\r\nb\rc"));
    // CR LF has to count as one break. Cut at both characters, it would give an empty entry
    // between "a" and "b".
    list.Event_DropObject(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(paths(), (QStringList{"a", "b", "c"}));
    kx::ui::DragItem trailing = textDrag(QStringLiteral("d\n"));
    list.Event_DropObject(trailing, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(paths(), (QStringList{"a", "b", "c", "d", ""}));

    // Files by their paths, the same file twice added twice; their text is ignored.
    const QString one = madeFile(QStringLiteral("one.txt"));
    // The folder is really created, so it could be recognised as one. Its dropped path is still
    // expected without the final slash that the folder panel adds.
    QDir().mkpath(m_sandbox.path(QStringLiteral("folder")));
    const QString folder = m_sandbox.path(QStringLiteral("folder"));
    kx::ui::DragItem files = fileDrag({one, folder, one}, QStringLiteral("not this"));
    list.Event_DropObject(files, kx::ui::DragItem::ActionCopy);
    // Skips the five text entries a, b, c, d and the empty one. The three files take rows 5 to 7,
    // which is why the next check starts at 8.
    EXPECT_EQ(paths().mid(5), (QStringList{one, folder, one}));

    // The list's own rows dragged out come back as new entries.
    document->setNeedsSaving(0);
    // Clears the selection first, so that exactly rows 0 and 2, "a" and "c", are carried.
    list.setListIndex(-1);
    list.setSelected(0, true);
    list.setSelected(2, true);
    QStringList carried;
    // Takes the place of the system's drag loop. The drop happens inside it, so the list gains
    // rows while its own Event_DragRow is still running and has to cope with that.
    kx::ui::DragItem::setRunner([&](kx::ui::DragItem& drag) {
        carried << drag.text();
        kx::ui::DragItem back = textDrag(drag.text());
        list.Event_DropObject(back, kx::ui::DragItem::ActionCopy);
        return kx::ui::DragItem::ActionCopy;
    });
    kx::ui::DragItem drag;
    EXPECT_FALSE(list.Event_DragRow(drag, 0));
    // The runner was called once, with the selected rows joined by a line feed. The drop cuts that
    // text again, which gives two new entries and leaves the original rows in place.
    EXPECT_EQ(carried, QStringList{"a\nc"});
    EXPECT_EQ(paths().mid(8), (QStringList{"a", "c"}));
    // The helper names the list as the source of the drag, and still does after the drag has
    // ended.
    EXPECT_EQ(Tarnkit::dragHelper.toObject<kx::ui::Control>().get(), &list);
    EXPECT_EQ(document->needsSaving(), 1);

    // With levels and paths shown.
    p->downloadsFolderAccess()->clickSegment(1);
    p->musicFolderAccess()->clickSegment(0);
    p->bookmarksAccess()->clickSegment(1);
    p->createExecutables()->setValue(true);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-sandbox-files-filled"))));
}

TEST_F(SandboxFilesTest, DragCursorsPopOnlyWhatTheListPushed)
{
    SandboxFilesPage* p = page<SandboxFilesPage>();
    NSArrayStringListForAqua& list = *p->debuggingPaths();
    // Another part of the program's drag cursor, pushed through the same
    // cursor helpers the list uses.
    TWDropRing::setCursorToOperationNotAllowed();

    // A drag with neither files nor text pushes nothing and pops nothing.
    kx::ui::DragItem empty;
    // The depth of 1 checked next is the other part's cursor. False is returned here as well as
    // for files below, so the cursor, not the result, tells whether the drag was taken up.
    EXPECT_FALSE(list.Event_DragEnter(empty, kx::ui::DragItem::ActionCopy));
    EXPECT_EQ(kx::ui::Cursors::depth(), 1);
    list.Event_DragExit(empty, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::OperationNotAllowed);
    // A drop with nothing usable must neither pop the foreign cursor nor create the list in the
    // document; the key stays absent.
    list.Event_DropObject(empty, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::OperationNotAllowed);
    EXPECT_EQ(paths(), QStringList{"<absent>"});

    // Files: the link cursor, popped on exit.
    kx::ui::DragItem files = fileDrag({madeFile(QStringLiteral("x"))});
    EXPECT_FALSE(list.Event_DragEnter(files, kx::ui::DragItem::ActionCopy));
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::DragLink);
    // Popping the list's cursor brings back the one beneath it, so this proves that exactly one
    // was removed.
    list.Event_DragExit(files, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::OperationNotAllowed);

    // Text: the copy cursor, popped by the drop; a second pop finds nothing of the list's.
    kx::ui::DragItem text = textDrag(QStringLiteral("/tmp/a"));
    list.Event_DragEnter(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::DragCopy);
    list.Event_DropObject(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::OperationNotAllowed);
    // The drop has already popped the list's cursor. Popping again without looking at the list's
    // own count would take the foreign cursor and bring the depth to 0.
    list.Event_DragExit(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::depth(), 1);
    // The page counts its own pushes apart from the shared stack: 0 here while the depth is 1. The
    // cursor that remains is removed in TearDown().
    EXPECT_EQ(p->pushedCursors(), 0);
}

} // namespace
} // namespace kxtest
