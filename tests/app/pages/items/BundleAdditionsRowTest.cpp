// The Add Files row on items of a document with a real package, in a
// document window's stack: binding writes nothing, the bit table of the
// controls, signing enabled by Option or a clang-built executable, the alias
// badge, the file information texts, collapsing heights, the context menu,
// Quick Look, and removal (a package file deleted without the Trash, an
// outside file kept).
#include "tests/support/PageFixture.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/TWQLPreviewController.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleItemIcons.h"

#include "shared/document/DocumentFileIcons.h"

#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/PathTexts.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/InputState.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <functional>

namespace {

// Fixture whose helpers chain together: write() makes a file, item() puts it in the document's
// list, row() binds a row to that item, and expand() or contextClick() then drive the row. Each
// test gets a real package folder, so file lookups run against the disk.
class BundleAdditionsRowTest : public kxtest::PageTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because package() and the lines below it use m_sandbox and
        // document.
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        TWQLPreviewController::hack();
        bundleItemIcons::install();
        QDir().mkpath(package());
        document->setFile(kx::FileItem(package()));
    }
    void TearDown() override
    {
        // The scripted modifiers and the icon provider are static state, so they are reset here or
        // they would carry over into the next test.
        kx::ui::InputState::scriptModifiers(std::nullopt);
        DocumentFileIcons::setProvider({});
        PageTest::TearDown();
    }
    QString package() const { return m_sandbox.path(QStringLiteral("Sample.kestrix")); }
    // Returns the path so that a call can be used inline. A failed open is reported with EXPECT
    // because the ASSERT macros need a function returning void. The file closes when it goes out
    // of scope, so its bytes are on disk before the caller binds anything.
    QString write(const QString& path, const QByteArray& bytes = "data")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // An item in the document's list: a package file's name (bit 4) or a full path.
    std::shared_ptr<kxdBundleItem> item(const QString& path, quint64 options = 0,
                                        const std::function<void(kxdBundleItem&)>& more = {})
    {
        auto made = std::make_shared<kxdBundleItem>();
        made->setPath(path);
        made->setDestination(0);
        made->setOptions(options);
        // Runs after the defaults, so a callback can override the destination, and before the
        // append, so the list receives the item in its final state.
        if (more)
            more(*made);
        document->bundleContents()->append(made);
        return made;
    }
    // The page's way: appended, then bound; the document clean before.
    bundleAdditionsRow3* row(const std::shared_ptr<kxdBundleItem>& bound)
    {
        auto* made = add(new bundleAdditionsRow3());
        // Clears whatever the append or an earlier row left behind. A needsSaving of 1 read after
        // this helper therefore comes from what the test did to the row.
        document->setNeedsSaving(0);
        const std::size_t records = document->undoStack().size();
        // The round trip through UTF-8 gives a string with its own storage, a snapshot that later
        // changes to the item cannot reach.
        const QString before = QString::fromUtf8(bound->Handle()->description().toUtf8());
        made->item(bound);
        EXPECT_EQ(document->needsSaving(), 0) << "binding marks nothing";
        EXPECT_EQ(document->undoStack().size(), records);
        EXPECT_EQ(bound->Handle()->description(), before) << "binding writes nothing";
        return made;
    }
    void expand(bundleAdditionsRow3& target)
    {
        target.DisclosureTriangle1()->setValue(true);
        // Height and visibility are read only after this wait and the settle, not straight after
        // the triangle changes.
        run(20);
        settle();
    }
    QStringList lastMenuTitles()
    {
        // Walks from the newest question back and skips those that are not menus, so a later
        // confirmation does not hide the menu. With no menu asked, the empty list makes the
        // caller's comparison fail.
        const auto& asked = interaction().questions();
        for (auto it = asked.rbegin(); it != asked.rend(); ++it)
            if (it->kind == kxtest::ScriptedInteraction::Question::Kind::Menu ||
                it->kind == kxtest::ScriptedInteraction::Question::Kind::ContextMenu)
                return it->menuTitles;
        return {};
    }
    void contextClick(bundleAdditionsRow3& target)
    {
        // A y of 20 lies inside the collapsed height of 32. The answer to the menu has to be
        // scripted before this helper is called, since the click is what opens it.
        const QPoint at(250, 20);
        QTest::mousePress(target.widget(), Qt::RightButton, {}, at);
        QTest::mouseRelease(target.widget(), Qt::RightButton, {}, at);
    }
};

TEST_F(BundleAdditionsRowTest, ControlsWriteTheirBitsAndNothingElse)
{
    const QString file = write(m_sandbox.path(QStringLiteral("outside/readme.txt")));
    struct Row {
        const char* name;
        quint64 options;
        // An absent key and a stored 0 are different states: absent reads as both targets on, 0 as
        // both off.
        std::optional<quint64> channel;  // none: no key
        std::function<void(bundleAdditionsRow3&)> act;
        // The signing menu owns bits 8 and 32. Row 0 clears both, row 1 leaves 8 and row 3 leaves
        // 32; other bits pass through. For example 8 | 32 | 64 | 128 is 232 and becomes 192 under
        // row 0, while 32 | 1 is 33 and becomes 9 under row 1.
        quint64 expectedOptions;
        std::optional<quint64> expectedChannel;
    };
    // In the channel, web is bit 1 and App Store bit 2, and a missing key counts as 3. Web off
    // gives 3 - 1 = 2; switching it on again returns to 3, which is expressed by dropping the key.
    // Starting from 9 (8 + 1), App Store on gives 11, so the unrelated bit 8 survives and the key
    // stays.
    const QList<Row> rows = {
        {"no channel: web off", 0, {}, [](auto& r) { r.targetWebsite()->setValue(false); }, 0, 2},
        {"no channel: off and on again drops the key", 0, {},
         [](auto& r) { r.targetWebsite()->setValue(false); r.targetWebsite()->setValue(true); }, 0, {}},
        {"both off stores 0", 0, {},
         [](auto& r) { r.targetWebsite()->setValue(false); r.targetAppStore()->setValue(false); }, 0, 0},
        {"other channel bits are kept", 0, 9, [](auto& r) { r.targetAppStore()->setValue(true); }, 0, 11},
        {"auto code sign clears 8 and 32 only", 8 | 32 | 64 | 128, {}, [](auto& r) { r.signingMenu()->setSelectedRowIndex(0); }, 64 | 128, {}},
        {"main entitlements", 32 | 1, {}, [](auto& r) { r.signingMenu()->setSelectedRowIndex(1); }, 8 | 1, {}},
        {"don't code sign", 8, {}, [](auto& r) { r.signingMenu()->setSelectedRowIndex(3); }, 32, {}},
        {"debug off sets 2", 64, {}, [](auto& r) { r.targetDebug()->setValue(false); }, 64 | 2, {}},
        {"debug on clears 2", 2 | 4096, {}, [](auto& r) { r.targetDebug()->setValue(true); }, 4096, {}},
        {"hardlink", 16, {}, [](auto& r) { r.symlinkWhileDebuggin()->setValue(true); }, 16 | 64, {}},
        {"hardlink off", 64, {}, [](auto& r) { r.symlinkWhileDebuggin()->setValue(false); }, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every case gets a fresh item and row over the same file, so no case starts from bits an
        // earlier one wrote.
        auto bound = item(file, r.options, [&](kxdBundleItem& i) {
            if (r.channel)
                i.setChannel(*r.channel);
        });
        bundleAdditionsRow3* made = row(bound);
        // The debug box is inverted against its bit: bit 2 set means the box is off, so switching
        // it on turns 2 | 4096 into 4096. The hardlink box maps straight to bit 64.
        r.act(*made);
        EXPECT_EQ(bound->options(), r.expectedOptions);
        // Presence is tested apart from the value, so a stored 0 cannot pass for a missing key,
        // and the expected value is read only when there is one.
        EXPECT_EQ(bound->hasKey(QStringLiteral("channel")), r.expectedChannel.has_value());
        if (r.expectedChannel) {
            EXPECT_EQ(bound->channel(), *r.expectedChannel);
        }
        // The value is a flag and not a count: the case that toggles web twice also ends at 1.
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_EQ(bound->destination(), 0) << "untouched";
    }
}

TEST_F(BundleAdditionsRowTest, BindingShowsTheItem)
{
    const QString file = write(m_sandbox.path(QStringLiteral("outside/readme.txt")));
    // Bits 8 and 32 are not a pair the menu writes, but a stored item can hold both, and then 32
    // decides the shown row.
    bundleAdditionsRow3* both = row(item(file, 8 | 32));
    // The item has no channel key, which shows as both targets checked.
    EXPECT_TRUE(both->targetWebsite()->value());
    EXPECT_TRUE(both->targetAppStore()->value());
    EXPECT_EQ(both->signingMenu()->selectedRowIndex(), 3) << "both bits: Don't code sign";
    EXPECT_TRUE(both->targetDebug()->value());
    EXPECT_TRUE(both->symlinkWhileDebuggin()->enabled());
    EXPECT_FALSE(both->signingMenu()->enabled()) << "no executable, no Option";
    EXPECT_EQ(both->fileName()->text(), QStringLiteral("readme.txt"));
    EXPECT_EQ(both->identifier, file);

    // Bit 2 switches debug off, which disables the hardlink box without clearing it: bit 64 still
    // shows as checked. Destination 3 maps to menu row 1, and the rename replaces the file's own
    // name in the label.
    bundleAdditionsRow3* leftOut = row(item(file, 2 | 64, [](kxdBundleItem& i) { i.setDestination(3); i.setRename(QStringLiteral("notes.txt")); }));
    EXPECT_FALSE(leftOut->targetDebug()->value());
    EXPECT_FALSE(leftOut->symlinkWhileDebuggin()->enabled());
    EXPECT_TRUE(leftOut->symlinkWhileDebuggin()->value());
    EXPECT_EQ(leftOut->destinationMenu()->selectedRowIndex(), 1) << "Frameworks";
    EXPECT_EQ(leftOut->fileName()->text(), QStringLiteral("notes.txt"));
    leftOut->targetDebug()->setValue(true);
    EXPECT_TRUE(leftOut->symlinkWhileDebuggin()->enabled());
    EXPECT_TRUE(leftOut->symlinkWhileDebuggin()->value()) << "its checked state stays";

    // The destination's tags; a stored value no row has leaves Resources.
    auto odd = item(file, 0, [](kxdBundleItem& i) { i.setDestination(9); });
    bundleAdditionsRow3* unknown = row(odd);
    EXPECT_EQ(unknown->destinationMenu()->selectedRowIndex(), 5);
    // Showing row 5 for the unknown 9 is display only; the stored value changes when a row is
    // picked, as the loop below does.
    EXPECT_EQ(odd->destination(), 9);
    // Indexed by menu row, and the tags do not follow the row order: row 1 writes 3 and row 2
    // writes 2. Row 5, the one already shown, comes last, so the selection has moved away and its
    // 0 is written by a real change.
    const qint64 tags[] = {1, 3, 2, 4, 5, 0};
    for (int r = 0; r < 6; ++r) {
        unknown->destinationMenu()->setSelectedRowIndex(r);
        EXPECT_EQ(odd->destination(), tags[r]) << r;
    }
}

TEST_F(BundleAdditionsRowTest, SigningIsOfferedForExecutablesOrWithOption)
{
    // The hex escape ends at P, which is no hex digit, so the file holds the four bytes 0x89, P,
    // N, G: content that is not an executable. This call also creates the folder that the copy
    // below needs.
    const QString image = write(m_sandbox.path(QStringLiteral("outside/picture.png")), "\x89PNG");
    const QString tool = m_sandbox.path(QStringLiteral("outside/tool"));
    // Asserted, because without the copied executable the check on the tool would say nothing
    // about signing.
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/app-x86_64-macos10.13")), tool));
    EXPECT_FALSE(row(item(image))->signingMenu()->enabled());
    EXPECT_TRUE(row(item(tool))->signingMenu()->enabled()) << "a clang-built executable";
    // Has to be set before row(), since the modifier is read during binding. It is lifted again
    // before the missing file is bound, or Option alone would enable that menu.
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    EXPECT_TRUE(row(item(image))->signingMenu()->enabled()) << "Option held while binding";
    kx::ui::InputState::scriptModifiers(std::nullopt);
    EXPECT_FALSE(row(item(m_sandbox.path(QStringLiteral("outside/gone"))))->signingMenu()->enabled());
}

TEST_F(BundleAdditionsRowTest, IconsShowWhereTheFileIs)
{
    write(package() + QStringLiteral("/kept.txt"));
    const QString outside = write(m_sandbox.path(QStringLiteral("outside/readme.txt")));
    // Bit 4 makes the path relative to the package, so the bare name finds the file written above.
    auto inside = item(QStringLiteral("kept.txt"), 4);
    bundleAdditionsRow3* plain = row(inside);
    EXPECT_EQ(plain->fileIcon()->NSImage(), inside->fileIcon()) << "a package file: its own icon";
    auto external = item(outside);
    bundleAdditionsRow3* badged = row(external);
    EXPECT_NE(badged->fileIcon()->NSImage(), external->fileIcon()) << "an outside file: with the alias badge";
    // A missing image would also differ from the item's icon, so the inequality above needs this
    // check to prove a badge was drawn.
    EXPECT_NE(badged->fileIcon()->NSImage(), nullptr);
    bundleAdditionsRow3* missing = row(item(m_sandbox.path(QStringLiteral("outside/gone.txt"))));
    EXPECT_EQ(missing->fileIcon()->NSImage(), AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution")));
}

TEST_F(BundleAdditionsRowTest, FileInformationAndHeights)
{
    write(package() + QStringLiteral("/kept.txt"), "12345");
    const QString outside = write(m_sandbox.path(QStringLiteral("outside/readme.txt")), "1234567890");
    QDir().mkpath(m_sandbox.path(QStringLiteral("outside/Tool.app/Contents")));
    const QString home = QDir::homePath();
    // Dereferences the creation date, so it is called only for paths that exist. The missing
    // file's expected text has an empty When instead.
    const auto relative = [](const QString& path) {
        return Tarnkit::relativeDateAndTime(*kx::FileItem(path).creationDate());
    };
    // Where names the containing folder, except for a renamed item, where it gives the full path
    // because the row's label no longer shows the real file name. Size appears for files only: the
    // folder ends after When, and the missing file has neither date nor size.
    const struct {
        const char* name;
        std::shared_ptr<kxdBundleItem> bound;
        QString text;
    } rows[] = {
        {"in the package", item(QStringLiteral("kept.txt"), 4),
         "Where\tContained within this Kestrix document\nWhen\t" + relative(package() + "/kept.txt") + "\nSize\t" +
             Tarnkit::formatBytes(5)},
        {"outside", item(outside),
         "Where\t" + Tarnkit::prettyPath(m_sandbox.path("outside")) + "\nWhen\t" + relative(outside) + "\nSize\t" +
             Tarnkit::formatBytes(10)},
        {"outside, renamed", item(outside, 0, [](kxdBundleItem& i) { i.setRename(QStringLiteral("other.txt")); }),
         "Where\t" + Tarnkit::prettyPath(outside) + "\nWhen\t" + relative(outside) + "\nSize\t" + Tarnkit::formatBytes(10)},
        {"missing", item(m_sandbox.path(QStringLiteral("outside/gone.txt"))),
         "Where\t⚠️ Not Found at " + Tarnkit::prettyPath(m_sandbox.path("outside")) + "\nWhen\t\n"},
        {"a folder", item(m_sandbox.path(QStringLiteral("outside/Tool.app"))),
         "Where\t" + Tarnkit::prettyPath(m_sandbox.path("outside")) + "\nWhen\t" +
             relative(m_sandbox.path("outside/Tool.app")) + "\n"},
    };
    Q_UNUSED(home);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bundleAdditionsRow3* made = row(r.bound);
        EXPECT_EQ(made->height(), 32);
        EXPECT_TRUE(made->collapsed());
        EXPECT_FALSE(made->DisclosureTriangle1()->value());
        EXPECT_FALSE(made->fileInfo()->visible());
        // The text is empty until the first expansion, so binding a row does not build it.
        EXPECT_TRUE(made->fileInfo()->text().isEmpty());
        expand(*made);
        EXPECT_EQ(made->height(), 103);
        EXPECT_TRUE(made->fileInfo()->visible());
        EXPECT_TRUE(made->targetDebug()->visible());
        EXPECT_EQ(made->fileInfo()->text(), r.text);
        made->DisclosureTriangle1()->setValue(false);
        run(20);
        EXPECT_EQ(made->height(), 32);
        expand(*made);
        // A second expansion must show the same text, neither appended to nor emptied by the
        // collapse between.
        EXPECT_EQ(made->fileInfo()->text(), r.text) << "built once";
        EXPECT_EQ(document->needsSaving(), 0) << "collapsing marks nothing";
    }
    screenshot(host->widget(), QStringLiteral("bundleAdditionsRow3"));
}

TEST_F(BundleAdditionsRowTest, ContextMenuCopiesPreviewsAndRemoves)
{
    write(package() + QStringLiteral("/kept.txt"));
    const QString outside = write(m_sandbox.path(QStringLiteral("outside/readme.txt")));
    auto external = item(outside);
    bundleAdditionsRow3* made = row(external);

    interaction().pick(QStringLiteral("Copy Path"));
    contextClick(*made);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), outside);
    EXPECT_FALSE(made->highlighted());
    const QStringList titles = lastMenuTitles();
    // An outside file offers "Remove Addition"; a package item's entry reads "Delete Addition",
    // matching what happens to the file.
    EXPECT_EQ(titles, (QStringList{"Copy Path", "QuickLook", "Show In Finder", "Remove Addition"}));

    EXPECT_EQ(made->QLDataProvider()->handleNumberOfItems(0), 1);
    interaction().pick(QStringLiteral("QuickLook"));
    contextClick(*made);
    EXPECT_TRUE(TWQLPreviewController::visible());
    EXPECT_NE(made->QLDataProvider()->handleItemAtIndex(0, 0), 0);
    made->Quicklook_endPanelControl(0);
    // The preview's visibility is static and shared, so it is closed here before the other rows
    // are tried.
    TWQLPreviewController::visible(false);

    // No package folder: no file reference, so only Copy Path (the stored name) and the removal.
    document->setFile(kx::FileItem());
    // Created and bound while the document has no file, so the package-relative name resolves to
    // nothing. Preview and Finder entries need a file and drop out, and the provider reports 0
    // items.
    auto homeless = item(QStringLiteral("kept.txt"), 4);
    bundleAdditionsRow3* orphan = row(homeless);
    interaction().pick(QStringLiteral("Copy Path"));
    contextClick(*orphan);
    EXPECT_EQ(lastMenuTitles(), (QStringList{"Copy Path", "Delete Addition"}));
    // The clipboard still held the outside path from the first copy, so this value proves the
    // second copy took place.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept.txt"));
    EXPECT_EQ(orphan->QLDataProvider()->handleNumberOfItems(0), 0);
    document->setFile(kx::FileItem(package()));

    // Closing the menu without a choice must clear the highlight too, not just picking an entry.
    interaction().dismissMenu();
    contextClick(*made);
    EXPECT_FALSE(made->highlighted());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(BundleAdditionsRowTest, RemovalDeletesOnlyPackageFiles)
{
    const QString kept = write(package() + QStringLiteral("/kept.txt"));
    const QString outside = write(m_sandbox.path(QStringLiteral("outside/readme.txt")));
    auto inside = item(QStringLiteral("kept.txt"), 4);
    auto external = item(outside);
    bundleAdditionsRow3* insideRow = row(inside);
    bundleAdditionsRow3* externalRow = row(external);
    // Taken after both rows are in the stack, so the later check sees exactly one leave.
    const int rowsBefore = int(stack->count);

    interaction().pick(QStringLiteral("Delete Addition"));
    contextClick(*insideRow);
    // Asserted because the popover is dereferenced below.
    ASSERT_NE(insideRow->confirmPopover(), nullptr) << "the menu's removal asks";
    insideRow->confirmDelete();
    // Fetched after confirmDelete(), so the pointer is to the popover the row holds now, not one
    // from the menu's request.
    TWConfirmDeletePopover* asking = insideRow->confirmPopover();
    EXPECT_TRUE(insideRow->highlighted());
    EXPECT_EQ(asking->message(), QStringLiteral("Are you sure you wish to remove \"kept.txt\"?"));
    EXPECT_EQ(asking->deleteButton()->caption(), QStringLiteral("Remove"));
    // Cancelling must leave all three things alone: the file on disk, the list entry and, once the
    // highlight is gone, the row's look.
    asking->cancelButton()->Push();
    EXPECT_FALSE(insideRow->highlighted());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(document->bundleContents()->count(), 2u);

    insideRow->confirmDelete();
    insideRow->confirmPopover()->deleteButton()->Push();
    EXPECT_FALSE(QFile::exists(kept));
    // QDir also reports a folder that does not exist as empty, so this holds whether or not a
    // Trash folder is there.
    EXPECT_TRUE(QDir(QDir::homePath() + QStringLiteral("/.Trash")).isEmpty()) << "not to the Trash";
    EXPECT_EQ(document->bundleContents()->count(), 1u);
    EXPECT_EQ(document->needsSaving(), 1);
    // The file and the list entry are gone as soon as the button is pushed; the row's departure
    // from the stack is checked only after this wait.
    run(20);
    settle();
    EXPECT_EQ(int(stack->count), rowsBefore - 1);

    // The same confirmation on an item without bit 4 takes the entry out of the list, from 1 to 0,
    // and leaves the disk untouched.
    externalRow->confirmDelete();
    externalRow->confirmPopover()->deleteButton()->Push();
    EXPECT_TRUE(QFile::exists(outside)) << "an outside file stays";
    EXPECT_EQ(document->bundleContents()->count(), 0u);
}

} // namespace
