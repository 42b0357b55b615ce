// The file and folder usage page: what each usage field and quarantine
// segment stores (blank removes, untrimmed kept, every keystroke written),
// what a fill shows for each kind of stored value without writing, the row
// icons, and the frame collapsing to its header and back.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"
#include "tests/app/pages/capabilities/StoredValue.h"

#include "app/pages/capabilities/cGroupAccessFiles.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/ui/controls/Label.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace kxtest {
namespace {

using FileUsagePage = cGroupAccessFiles;

// Serves as the plist key, as the tag expected on the segmented control and as the argument of
// stored(), so the tests agree on one spelling.
const QString kQuarantine = QStringLiteral("LSFileQuarantineEnabled");

// The six usage keys, Desktop to System Admin.
const char* const kUsageKeys[] = {"NSDesktopFolderUsageDescription",    "NSDocumentsFolderUsageDescription",
                                  "NSDownloadsFolderUsageDescription",  "NSNetworkVolumesUsageDescription",
                                  "NSRemovableVolumesUsageDescription", "NSSystemAdministrationUsageDescription"};

// Works on the document's Info.plist, while the inherited entry() and storeArray() work on its
// entitlements.
class FileUsageTest : public CapabilitiesTest {
protected:
    // Meant for the prepare callbacks: what is stored there comes before the document is marked
    // clean, so a later needsSaving() of 1 comes from the page and not from the setup.
    static void storeText(kestrixDocument& d, const QString& key, const QString& text)
    {
        d.infoPlist()->value(key, Foundation::NSString(text).get());
    }
    // Gives the value as text that also shows its type: a string comes back in double quotes, a
    // boolean as YES or NO, a number as bare digits, a missing key as <absent>. The string "YES"
    // and the boolean true therefore never compare equal.
    QString stored(const QString& key) const { return storedValue(*document->infoPlist(), key); }
};

TEST_F(FileUsageTest, EachUsageFieldStoresItsTextUntrimmed)
{
    struct Case {
        const char* what;
        const char* before; // nullptr: absent
        const char* typed;
        const char* expected;
    };
    // The two rows that start from "old" show that blank input deletes an existing value; without
    // a value beforehand, <absent> would also result from a field that ignored blanks. The last
    // row covers that other start, where there is nothing to delete.
    const Case cases[] = {
        {"a text", nullptr, "Opens your photos", "\"Opens your photos\""},
        {"untrimmed", nullptr, "  Kept as typed ", "\"  Kept as typed \""},
        {"blanks remove the key", "old", "   ", "<absent>"},
        {"empty removes the key", "old", "", "<absent>"},
        {"blanks with the key absent", nullptr, " ", "<absent>"},
    };
    // Each field runs through all five cases on a new document, so no case sees what another
    // stored. kUsageKeys is indexed by field number and must have an entry for each of the
    // kUsageFields.
    for (int field = 0; field < FileUsagePage::kUsageFields; ++field) {
        const QString key = QString::fromLatin1(kUsageKeys[field]);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kUsageKeys[field]) + ": " + c.what);
            FileUsagePage* p = page<FileUsagePage>([&](kestrixDocument& d) {
                // nullptr leaves the key out altogether, which is not the same as storing an empty
                // string.
                if (c.before)
                    storeText(d, key, QString::fromLatin1(c.before));
            });
            // Ties the page's field order to kUsageKeys. It is an ASSERT because with a different
            // order the checks below would read another field's key.
            ASSERT_EQ(p->usageField(field)->tag, key);
            p->usageField(field)->setText(QString::fromLatin1(c.typed));
            EXPECT_EQ(stored(key), c.expected);
            // Holds for the last case too: an edit marks the document even when the key was absent
            // before and is absent after.
            EXPECT_EQ(document->needsSaving(), 1);
            // The field keeps what was typed, blanks included.
            EXPECT_EQ(p->usageField(field)->text(), c.typed);
        }
    }
}

// Sends real key events to the editor widget, where the test above sets the text through the
// control.
TEST_F(FileUsageTest, TypingWritesEveryKeystroke)
{
    FileUsagePage* p = page<FileUsagePage>();
    textFieldWithTag* field = p->removableDisksUsage();
    QWidget* editor = field->widget();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Focus stays in the field and nothing is settled before the store is read, so a field that
    // wrote its text only when editing ends would fail here.
    QTest::keyClicks(editor, QStringLiteral("Ba"));
    EXPECT_EQ(stored("NSRemovableVolumesUsageDescription"), "\"Ba\"");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(stored("NSRemovableVolumesUsageDescription"), "\"B\"");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(stored("NSRemovableVolumesUsageDescription"), "<absent>") << "the last character removes the key";
    EXPECT_EQ(document->needsSaving(), 1);
}

TEST_F(FileUsageTest, TheQuarantineSegmentsStoreTrueFalseOrNothing)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        int segment;
        const char* expected;
    };
    const auto storedTrue = [](kestrixDocument& d) {
        d.infoPlist()->value(kQuarantine, kx::ns::Number::withBool(true).get());
    };
    // Segments count from 0: Sandbox Only, Always, Never. An empty prepare starts with the key
    // absent. The removal case starts from true so that <absent> must come from the click, and the
    // last case expects YES without quotes, which proves that the string was replaced by a
    // boolean.
    const Case cases[] = {
        {"Always", {}, 1, "YES"},
        {"Never stores false", {}, 2, "NO"},
        {"Sandbox Only removes the key", storedTrue, 0, "<absent>"},
        {"Never over true", storedTrue, 2, "NO"},
        {"Always over a text", [](kestrixDocument& d) { storeText(d, kQuarantine, "YES"); }, 1, "YES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUsagePage* p = page<FileUsagePage>(c.prepare);
        p->LSFileQuarantineEnabled()->clickSegment(c.segment);
        settle();
        EXPECT_EQ(stored(kQuarantine), c.expected);
        EXPECT_EQ(p->LSFileQuarantineEnabled()->selectedSegmentIndex(), c.segment);
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(FileUsageTest, AFillShowsTheStoredValuesAndWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        int segment;
    };
    // The returned lambda holds its own reference to the number, because it runs later, when
    // page() prepares the document, long after the factory's argument is gone.
    const auto number = [](kx::ns::Ref<kx::ns::Number> n) {
        return [n](kestrixDocument& d) { d.infoPlist()->value(kQuarantine, n.get()); };
    };
    // Numbers count like booleans, so 1 selects Always and 0 selects Never. Values of another
    // type, even the string "YES", select segment 0 just as a missing key does.
    const Case cases[] = {
        {"absent", {}, 0},
        {"true", number(kx::ns::Number::withBool(true)), 1},
        {"false", number(kx::ns::Number::withBool(false)), 2},
        {"1", number(kx::ns::Number::withLong(1)), 1},
        {"0", number(kx::ns::Number::withLong(0)), 2},
        {"\"YES\"", [](kestrixDocument& d) { storeText(d, kQuarantine, "YES"); }, 0},
        {"a dictionary", [](kestrixDocument& d) { d.infoPlist()->value(kQuarantine, kx::ns::Dictionary::makeMutable().get()); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUsagePage* p = page<FileUsagePage>(c.prepare);
        const QString before = stored(kQuarantine);
        EXPECT_EQ(p->LSFileQuarantineEnabled()->selectedSegmentIndex(), c.segment);
        // Looks at every segment, not just the selected index: for "true", segment 1 must be lit
        // and both 0 and 2 unlit.
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(p->LSFileQuarantineEnabled()->segmentSelected(s), s == c.segment) << s;
        EXPECT_EQ(stored(kQuarantine), before) << "shown, not repaired";
        EXPECT_EQ(document->needsSaving(), 0);
    }

    // Usage texts: as stored, a number as its text, absent empty.
    FileUsagePage* p = page<FileUsagePage>([](kestrixDocument& d) {
        storeText(d, QString::fromLatin1(kUsageKeys[0]), " Desktop text ");
        storeText(d, QString::fromLatin1(kUsageKeys[5]), "Admin");
        d.infoPlist()->value(QString::fromLatin1(kUsageKeys[3]), kx::ns::Number::withLong(42).get());
    });
    EXPECT_EQ(p->desktopFolderUsage()->text(), " Desktop text ");
    EXPECT_EQ(p->documentsFolderUsage()->text(), "");
    EXPECT_EQ(p->networkDisksUsage()->text(), "42");
    EXPECT_EQ(p->NSSystemAdministrationUsageDescription()->text(), "Admin");
    // Without quotes the result is still a number; had the fill written the field's text back, it
    // would read "42" in quotes.
    EXPECT_EQ(stored(QString::fromLatin1(kUsageKeys[3])), "42") << "the number stays a number";
    EXPECT_EQ(document->needsSaving(), 0);

    // Spaces only: the key goes, the field keeps its spaces; the next fill
    // shows it empty.
    p->desktopFolderUsage()->setText("   ");
    // This edit marks the document, so it has to come after the needsSaving() check above.
    EXPECT_EQ(stored(QString::fromLatin1(kUsageKeys[0])), "<absent>");
    fill(p);
    EXPECT_EQ(p->desktopFolderUsage()->text(), "");
}

TEST_F(FileUsageTest, TheRowsCarryTheirTextsAndIcons)
{
    FileUsagePage* p = page<FileUsagePage>();
    EXPECT_EQ(p->identifier, "fileAccessUsage");
    EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), "Files && Folders");
    // The title is 186 wide on a page of 578 and takes up all the extra width: a page of 600 gives
    // 186 + 600 - 578 = 208.
    EXPECT_EQ(p->madeFrame()->sectionTitle()->width(), 186 + p->width() - 578);
    EXPECT_NE(p->madeFrame()->sectionIcon()->NSImage(), nullptr);
    const char* labels[] = {"Desktop",      "Documents",    "Downloads",       "Network Disks",
                            "Removables",   "System Admin", "Quarantine files"};
    // Labels 0 to 5 follow the order of kUsageKeys; label 6 is the quarantine row.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(p->tLabel(i)->text(), labels[i]) << i;
    EXPECT_EQ(p->desktopFolderUsage()->hint(), "Desktop folder usage (macOS 10.15+)");
    for (int field = 0; field < FileUsagePage::kUsageFields; ++field) {
        EXPECT_TRUE(p->usageField(field)->hasBorder()) << field;
        EXPECT_TRUE(p->usageField(field)->allowSpellChecking()) << field;
    }
    EXPECT_EQ(p->NSSystemAdministrationUsageDescription()->hint(), "System Admin usage (macOS 10.14+)");

    darkSegmentedControl* q = p->LSFileQuarantineEnabled();
    EXPECT_EQ(q->controlTag, kQuarantine);
    ASSERT_EQ(q->SegmentCount(), 3);
    EXPECT_EQ(q->segmentCaption(0), "Sandbox Only");
    EXPECT_EQ(q->segmentWidth(0), 112);
    EXPECT_EQ(q->segmentWidth(2), 70);
    // 252 less 112 and 70 leaves 70 for the middle segment, whose width has no check of its own.
    EXPECT_EQ(q->width(), 252) << "the three segments whole";
    EXPECT_EQ(q->segmentHelpTag(0),
              "Files created by the App Sandbox version of this app will be Quarantined by the OS.");
    EXPECT_EQ(q->segmentHelpTag(1), "Files created by this app will be Quarantined by the OS.");
    EXPECT_EQ(q->segmentHelpTag(2), "The OS will not Quarantine files made by this application.");

    // The folder pictures, the two volume codes and the quarantine picture;
    // the emulated system has no Terminal, so its row stays empty.
    for (int index : {0, 1, 2, 3, 4, 11})
        EXPECT_NE(p->tlabelIcon(index)->NSImage(), nullptr) << index;
    // Index 10 has an icon control without a picture, while index 5 has no control at all, hence
    // the null pointer on the next line.
    EXPECT_EQ(p->tlabelIcon(10)->NSImage(), nullptr);
    EXPECT_EQ(p->tlabelIcon(5), nullptr);

    // With the Terminal installed its icon shows on the System Admin row.
    const QString terminal = m_sandbox.root() + "/System/Applications/Utilities/Terminal.app";
    // Creates just the parent folder, Utilities; the bundle itself comes from makeSampleApp().
    QDir().mkpath(QFileInfo(terminal).absolutePath());
    makeSampleApp(terminal);
    const kx::FileItem infoFile(terminal + "/Contents/Info.plist");
    const auto info = Foundation::NSMutableDictionary::createWithFile(infoFile);
    ASSERT_TRUE(info);
    // Rewrites the sample app's own Info.plist, so the emulated system holds a bundle with
    // Terminal's identifier at Terminal's path.
    info->value(QStringLiteral("CFBundleIdentifier"), Foundation::NSString(QStringLiteral("com.apple.Terminal")).get());
    QString error;
    ASSERT_TRUE(info->writeToFile(infoFile, 100, error)) << error.toStdString();
    // The icon is checked on a page built after the app exists. From here p is the new page, while
    // q still belongs to the earlier one.
    p = page<FileUsagePage>();
    EXPECT_NE(p->tlabelIcon(10)->NSImage(), nullptr);
}

TEST_F(FileUsageTest, TheFrameCollapsesToItsHeaderAndBack)
{
    // The stored false selects Never, so the page is pictured with a filled field and a chosen
    // segment.
    FileUsagePage* p = page<FileUsagePage>([](kestrixDocument& d) {
        storeText(d, QString::fromLatin1(kUsageKeys[0]), "Reads the files you drop on the Desktop");
        d.infoPlist()->value(kQuarantine, kx::ns::Number::withBool(false).get());
    });
    EXPECT_EQ(p->height(), 243);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-file-usage"))));

    // Collapses through the triangle, as a user would; the way back goes through setCollapsed().
    // Height and triangle must agree whichever side starts the change.
    p->madeFrame()->triangle()->setValue(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(p->madeFrame()->triangle()->value());
    EXPECT_TRUE(p->groupGeneral()->visible()) << "only the height changes";
    // The stack records the state under the page's identifier, which is what the rebuilt page
    // below depends on.
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("fileAccessUsage")).toBool());
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-file-usage-collapsed"))));

    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 243);
    EXPECT_TRUE(p->madeFrame()->triangle()->value());
    // Collapsing and expanding belong to the window's state, not to the document, so nothing needs
    // saving.
    EXPECT_EQ(document->needsSaving(), 0);

    // Rebuilt, it comes back as the user left it.
    p->setCollapsed(true);
    run(600);
    // Deletes the page, so p must not be used after this; the checks go on with rebuilt.
    stack->deleteAllItems();
    settle();
    // Nothing here collapses the new page, so its collapsed state can only come from what was kept
    // under the shared identifier.
    auto* rebuilt = add(new FileUsagePage());
    fill(rebuilt);
    run(600);
    settle();
    EXPECT_TRUE(rebuilt->collapsed());
    EXPECT_EQ(rebuilt->height(), 44);
}

} // namespace
} // namespace kxtest
