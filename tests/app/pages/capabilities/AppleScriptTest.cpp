// The Apple Events page: display order of the two target forms, the switch
// and the usage text with their required mark (358 and 392 points), the
// switch fading with the triangle, documents whose targets are of the wrong
// kind, the list's edit, removal, drag and drop rules, and adding
// applications through the scripting-definition stand-in (real bundles with
// .sdef files, a path full of shell characters reaching it as one argument).
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"
#include "tests/support/Plistlib.h"

#include "app/pages/capabilities/cGroupAccessAppleScript.h"

#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/TWSwitch.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/FileTypes1.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Number.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace kxtest {
namespace {

using AppleScriptPage = cGroupAccessAppleScript;

// The page reads two forms of the same permission. This key holds a dictionary from identifier to
// an array of access groups; the next one holds a plain array of identifiers without groups. The
// switch has its own key, and the usage text is kept in the Info.plist values, not in the
// entitlements.
const QString kTargets = QStringLiteral("com.apple.security.scripting-targets");
const QString kExceptions = QStringLiteral("com.apple.security.temporary-exception.apple-events");
const QString kAutomation = QStringLiteral("com.apple.security.automation.apple-events");
const QString kUsage = QStringLiteral("NSAppleEventsUsageDescription");
// The check mark shown in the Old column of rows that come from the array form.
const QString kCheck = QString(QChar(0x2713));

// Runs the page against a document whose entitlements each test prepares, then compares both
// sides: what the list shows, through rows(), and what is stored, through targets(), groupsOf()
// and entry().
class AppleScriptPageTest : public CapabilitiesTest {
protected:
    // The base class comes first, since the two services are started on top of the surroundings it
    // prepares.
    void SetUp() override
    {
        CapabilitiesTest::SetUp();
        // As the program does at start: application bundles by type, and
        // the error box through the interaction service.
        FileTypes1::start();
        Tarnkit::installInteractionDialogs();
    }
    // Undoes SetUp in the opposite order. The cursor stack is shared by the whole process, so a
    // cursor left by a failed test would otherwise change the depths the next test measures.
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        kx::ui::Cursors::reset();
        CapabilitiesTest::TearDown();
    }

    // Replaces the whole value under the key. An identifier with an empty list is stored with an
    // empty array, which is not the same as an array holding one empty text.
    static void storeTargets(kestrixDocument& doc, const QList<QPair<QString, QStringList>>& targets)
    {
        const auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(1);
        for (const auto& [identifier, groups] : targets) {
            const auto array = Foundation::NSMutableArray::createWithCapacity(1);
            for (const QString& group : groups)
                array->addObject(Foundation::NSString(group).get());
            dictionary->value(identifier, array->Handle());
        }
        doc.entitlements()->value(kTargets, dictionary->Handle());
    }

    // The dictionary form as "identifier=group|group" texts in its key order;
    // {"<absent>"} or {"<other>"}.
    QStringList targets() const
    {
        // Tells three states apart: no value at all, a value that is not a dictionary, and a
        // dictionary, which may be empty and then gives an empty list.
        const kx::Variant value = document->entitlements()->value(kTargets);
        if (value.isNil())
            return {QStringLiteral("<absent>")};
        const auto dictionary = Foundation::NSDictionary::fromVariant(value);
        if (!dictionary)
            return {QStringLiteral("<other>")};
        QStringList texts;
        const auto keys = dictionary->allKeys();
        for (std::uint64_t i = 0; i < keys->count(); ++i) {
            const QString key = keys->stringAtIndex(std::int64_t(i));
            const auto groups = Foundation::NSArray::fromVariant(dictionary->value(key));
            QStringList names;
            // An entry whose value is not an array is written with no groups.
            for (std::uint64_t g = 0; groups && g < groups->count(); ++g)
                names << groups->stringAtIndex(std::int64_t(g));
            // No groups and one empty group both come out as "identifier=". Use groupsOf() where
            // that difference matters.
            texts << key + "=" + names.join("|");
        }
        return texts;
    }

    // The stored groups of one dictionary-form target; {"<absent>"} when none.
    QStringList groupsOf(const QString& identifier) const
    {
        // Also gives <absent> when the stored value is not a dictionary or the entry is not an
        // array, so it does not say which of these is the case.
        const auto dictionary = Foundation::NSDictionary::fromVariant(document->entitlements()->value(kTargets));
        const auto groups = dictionary ? Foundation::NSArray::fromVariant(dictionary->value(identifier)) : nullptr;
        if (!groups)
            return {QStringLiteral("<absent>")};
        QStringList names;
        for (std::uint64_t g = 0; g < groups->count(); ++g)
            names << groups->stringAtIndex(std::int64_t(g));
        return names;
    }

    // Every row as "identifier|groups|old|tag".
    static QStringList rows(const AppleScriptPage& p)
    {
        // Reads the three text columns and the tag behind the row. The tag holds the identifier
        // the row was stored under, which the page needs to find the entry again after the cell's
        // text has changed.
        QStringList texts;
        const TWListboxAquaContentList& list = *p.appList();
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.cell(row, 0) + "|" + list.cell(row, 1) + "|" + list.cell(row, 2) + "|" +
                         list.rowTag(row).toString();
        return texts;
    }

    // An application bundle made from the sample, with this identifier and,
    // when `definition` is given, a scripting definition named `name` (the
    // file gets ".sdef" when the name has none).
    QString makeApp(const QString& path, const QString& identifier, const std::optional<QString>& definition,
                    const QString& name = QStringLiteral("Scripting.sdef"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The sample has to exist first, because its Info.plist is read, altered and written back
        // below.
        makeSampleApp(path);
        const kx::FileItem infoFile(path + "/Contents/Info.plist");
        const auto info = Foundation::NSMutableDictionary::createWithFile(infoFile);
        EXPECT_TRUE(info);
        info->value(QStringLiteral("CFBundleIdentifier"), Foundation::NSString(identifier).get());
        if (definition) {
            // The Info.plist gets the name exactly as given, while the file on disk always ends in
            // .sdef. With the name "Scripting" the definition is found only if the reader adds the
            // extension itself.
            info->value(QStringLiteral("OSAScriptingDefinition"), Foundation::NSString(name).get());
            const QString file = name.endsWith(".sdef") ? name : name + ".sdef";
            QDir().mkpath(path + "/Contents/Resources");
            // The file is closed at the end of this block, so the definition is completely on disk
            // before the path is handed back.
            QFile out(path + "/Contents/Resources/" + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(definition->toUtf8());
        }
        QString error;
        EXPECT_TRUE(info->writeToFile(infoFile, 100, error)) << error.toStdString();
        return path;
    }

    // The system's Script Editor, found by its bundle identifier in the
    // emulated root; it carries the sample application's icon.
    void installScriptEditor()
    {
        makeApp(m_sandbox.root() + "/System/Applications/Utilities/Script Editor.app",
                AppleScriptPage::scriptEditorIdentifier(), std::nullopt);
    }

    // Puts the lines between an XML header and a dictionary root, so a case lists nothing but the
    // elements it is about.
    static QString sdefWith(const QStringList& lines)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary title=\"Terms\">\n" + lines.join("\n") +
               "\n</dictionary>\n";
    }

    // Drags are built from the same kind of MIME data a real one carries, so the page's own test
    // for text or files decides what happens.
    static kx::ui::DragItem textDrag(const QString& text)
    {
        QMimeData data;
        data.setText(text);
        return kx::ui::DragItem::fromMimeData(data);
    }
    static kx::ui::DragItem fileDrag(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        return kx::ui::DragItem::fromMimeData(data);
    }

    // Edits a cell as the user does: the text changes, then the edit ends.
    static void edit(AppleScriptPage& p, int row, int column, const QString& text, bool changed = true)
    {
        // Setting a cell from code does not tell the page. The change handler is called by hand,
        // and with changed set to false the edit ends without one, as when a user opens a cell and
        // leaves it alone.
        p.appList()->setCell(row, column, text);
        if (changed)
            p.appList_CellTextChange(row, column);
        p.appList_CellAction(row, column);
    }
};

// ---- the page and its display ----

TEST_F(AppleScriptPageTest, TheDisplayShowsDictionaryRowsFirstThenArrayRows)
{
    // The rows each stored form must give, in the order shown: dictionary entries in the order
    // they are stored, then the array.
    struct Case {
        const char* name;
        std::function<void(kestrixDocument&)> prepare;
        QStringList rows;
    };
    // com.b.second is stored ahead of com.a.first, so a sorted display would fail. A single text
    // under the array key counts as a list of one, and a number gives no rows.
    const QList<Case> cases{
        {"two keys and one entry",
         [](kestrixDocument& doc) {
             storeTargets(doc, {{"com.b.second", {"read", "write"}}, {"com.a.first", {}}});
             storeArray(doc, kExceptions, {"com.c.old"});
         },
         {"com.b.second|read; write||com.b.second", "com.a.first|||com.a.first", "com.c.old||" + kCheck + "|com.c.old"}},
        {"a single string",
         [](kestrixDocument& doc) { doc.entitlements()->value(kExceptions, Foundation::NSString("com.single").get()); },
         {"com.single||" + kCheck + "|com.single"}},
        {"a number", [](kestrixDocument& doc) { doc.entitlements()->value(kExceptions, kx::ns::Number::withLongLong(7).get()); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every call to page<>() starts over with a page of its own, filled from a document that
        // the callback has prepared.
        AppleScriptPage* p = page<AppleScriptPage>(c.prepare);
        EXPECT_EQ(rows(*p), c.rows);
        // Neither an absent dictionary nor a proper one may leave a complaint in the log.
        EXPECT_TRUE(linesWith("scripting-targets").isEmpty());
    }

    // The frame and the layout's texts.
    AppleScriptPage* p = page<AppleScriptPage>();
    EXPECT_EQ(p->identifier, "appleScriptAccess");
    EXPECT_EQ(p->height(), 259);
    EXPECT_EQ(p->sectionTitle()->text(), "AppleScript");
    // The title is 186 wide in the design and takes up all the width the page has beyond 578.
    EXPECT_EQ(p->sectionTitle()->width(), 186 + p->width() - 578);
    EXPECT_LT(p->sectionTitle()->left() + p->sectionTitle()->width(), p->TWSwitch1()->left());
    EXPECT_EQ(p->tLabel(0)->text(), "Usage string");
    EXPECT_EQ(p->Label1()->text(), "Applications that can be scripted");
    EXPECT_EQ(p->NSAppleEventsUsageDescription()->tag, kUsage);
    EXPECT_EQ(p->NSAppleEventsUsageDescription()->hint(), "Apple Script usage (macOS 10.14+)");
    EXPECT_EQ(p->appList()->heading(0), "Identifier");
    EXPECT_EQ(p->appList()->heading(1), "Access Groups");
    EXPECT_EQ(p->appList()->heading(2), "Old");
    // The three text columns are 0 to 2, so the remove button has the column after them.
    EXPECT_EQ(p->appList()->removeColumnIndex(), 3);
    EXPECT_TRUE(p->addMenu()->pullsDown());
    EXPECT_EQ(p->addMenu()->RowCount(), 2);
    // The document has no automation key, which reads as off.
    EXPECT_FALSE(p->TWSwitch1()->value());
}

TEST_F(AppleScriptPageTest, TheMarkFollowsTheSwitchAndTheUsageText)
{
    ASSERT_TRUE(useSourceApp());
    // Kept here because page<>() fills from another document each time, and the callback has to
    // put the same application into it.
    const auto app = document->sourceApp;
    auto setOn = [app](kestrixDocument& doc) {
        doc.sourceApp = app;
        doc.entitlements()->value(kAutomation, kx::ns::Number::withBool(true).get());
    };

    // On, no text anywhere: the mark shows and the field ends before it.
    AppleScriptPage* p = page<AppleScriptPage>(setOn);
    // The switch, the document's text and the source application's text decide together: the mark
    // shows when the switch is on and neither text has anything but spaces in it.
    EXPECT_TRUE(p->TWSwitch1()->value());
    EXPECT_TRUE(p->reqIcon(0)->visible());
    // The page follows the stack's width; the design is 578 wide.
    const int wider = p->width() - 578;
    EXPECT_EQ(p->NSAppleEventsUsageDescription()->width(), 358 + wider);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), "pages-capabilities-applescript-mark")));

    // Typing the first character hides it at once; deleting it shows it again.
    textFieldWithTag* field = p->NSAppleEventsUsageDescription();
    // Setting the field's text stores it at once, as the checks further down that do not wait
    // confirm.
    field->setText("x");
    settle();
    EXPECT_EQ(document->infoPlist()->value(kUsage).toString(), "x");
    EXPECT_FALSE(p->reqIcon(0)->visible());
    // The mark goes at once but the field needs time to widen, so its width is read after a wait.
    // It gains 392 - 358 = 34 points, the room the mark had taken.
    run(600);
    EXPECT_EQ(field->width(), 392 + wider);
    field->setText("");
    settle();
    // An empty field removes the key and does not store an empty text.
    EXPECT_TRUE(document->infoPlist()->value(kUsage).isNil());
    EXPECT_TRUE(p->reqIcon(0)->visible());

    // Spaces only: removed (and marked even though the key was absent);
    // surrounding spaces are kept.
    document->setNeedsSaving(0);
    field->setText("   ");
    EXPECT_TRUE(document->infoPlist()->value(kUsage).isNil());
    EXPECT_EQ(document->needsSaving(), 1);
    field->setText(" said ");
    EXPECT_EQ(document->infoPlist()->value(kUsage).toString(), " said ");

    // Off hides the mark and removes the key; false is never stored.
    field->setText("");
    p->TWSwitch1()->value(false);
    // Setting the switch from code does not run its handler, so each change is followed by a call
    // to it.
    p->TWSwitch1_Action();
    EXPECT_FALSE(document->entitlements()->hasKey(kAutomation));
    EXPECT_FALSE(p->reqIcon(0)->visible());
    p->TWSwitch1()->value(true);
    p->TWSwitch1_Action();
    EXPECT_TRUE(p->reqIcon(0)->visible());
    const kx::Variant stored = document->entitlements()->value(kAutomation);
    // The kind is checked as well as the value, since a number 1 would also read as true but would
    // be written to the entitlements differently.
    EXPECT_EQ(stored.kind(), kx::Variant::Boolean);
    EXPECT_TRUE(stored.toBool());

    // An override of spaces only counts as no text.
    p = page<AppleScriptPage>([&](kestrixDocument& doc) {
        setOn(doc);
        doc.infoPlist()->value(kUsage, Foundation::NSString("  ").get());
    });
    EXPECT_TRUE(p->reqIcon(0)->visible());
}

TEST_F(AppleScriptPageTest, TheSourceApplicationsTextIsThePlaceholderAndHidesTheMark)
{
    ASSERT_TRUE(useSourceApp());
    const auto app = document->sourceApp;
    // The spaces at both ends are there to show that the placeholder takes the text as it is,
    // untrimmed.
    app->info()->value(kUsage, Foundation::NSString(" Scripts the Finder ").get());
    AppleScriptPage* p = page<AppleScriptPage>([app](kestrixDocument& doc) {
        doc.sourceApp = app;
        doc.entitlements()->value(kAutomation, kx::ns::Number::withBool(true).get());
        storeTargets(doc, {{"com.example.mail", {"com.example.mail.compose"}}});
        storeArray(doc, kExceptions, {"com.example.finder"});
    });
    EXPECT_EQ(p->NSAppleEventsUsageDescription()->hint(), " Scripts the Finder ");
    // The document itself has no usage text; the one from the source application is enough to hide
    // the mark and give the field its full width.
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->NSAppleEventsUsageDescription()->width(), 392 + p->width() - 578);
    EXPECT_EQ(rows(*p).size(), 2);
}

TEST_F(AppleScriptPageTest, TheSwitchFadesWithTheTriangleAndKeepsItsValue)
{
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        doc.entitlements()->value(kAutomation, kx::ns::Number::withBool(true).get());
    });
    EXPECT_EQ(Tarnkit::alphaValue(*p->TWSwitch1()), 1.0);

    // Setting the triangle from code does not raise its action, so the event is raised by hand to
    // stand for the click.
    p->DisclosureTriangle1()->setValue(false);
    p->DisclosureTriangle1()->Action.raise(*p->DisclosureTriangle1());
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    // The faded switch is only invisible. Its value stays on, and the entitlement it stands for
    // must not be touched.
    EXPECT_EQ(Tarnkit::alphaValue(*p->TWSwitch1()), 0.0);
    EXPECT_TRUE(p->TWSwitch1()->value());
    EXPECT_TRUE(p->general()->visible()) << "only the height changes";

    p->DisclosureTriangle1()->setValue(true);
    p->DisclosureTriangle1()->Action.raise(*p->DisclosureTriangle1());
    run(600);
    settle();
    EXPECT_EQ(p->height(), 259);
    EXPECT_EQ(Tarnkit::alphaValue(*p->TWSwitch1()), 1.0);
    EXPECT_TRUE(document->entitlements()->value(kAutomation).toBool());
    // Folding and unfolding is a matter of display and must not mark the document as changed.
    EXPECT_EQ(document->needsSaving(), 0);

    // A page rebuilt after a collapse starts collapsed, its switch faded.
    p->setCollapsed(true);
    run(600);
    // The record has to be taken while the page is still in the stack and given back before its
    // successor is added, because a page looks up its folded state as it is set up. The old
    // pointer is not used after the items are deleted.
    const kx::JSONItem record = stack->collapsed();
    stack->deleteAllItems();
    settle();
    stack->setCollapsed(record);
    AppleScriptPage* again = add(new AppleScriptPage());
    fill(again);
    run(600);
    EXPECT_TRUE(again->collapsed());
    EXPECT_EQ(Tarnkit::alphaValue(*again->TWSwitch1()), 0.0);
}

TEST_F(AppleScriptPageTest, TargetsOfTheWrongKindShowNoRowsAndTheFirstAddReplacesThem)
{
    struct Case {
        const char* name;
        std::function<void(Foundation::NSMutableDictionary&)> store;
        const char* kind;
    };
    // The third text is how the log must describe the kind of value that was found.
    const QList<Case> cases{
        {"a string", [](Foundation::NSMutableDictionary& e) { e.value(kTargets, Foundation::NSString("com.x").get()); },
         "a string"},
        {"an array",
         [](Foundation::NSMutableDictionary& e) {
             e.value(kTargets, Foundation::NSMutableArray::createWithCapacity(1)->Handle());
         },
         "an array"},
        {"a number",
         [](Foundation::NSMutableDictionary& e) { e.value(kTargets, kx::ns::Number::withLongLong(3).get()); }, "a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count afresh, so the single line expected below belongs to this fill.
        logLines.clear();
        AppleScriptPage* p = page<AppleScriptPage>([&](kestrixDocument& doc) {
            c.store(*doc.entitlements());
            storeArray(doc, kExceptions, {"com.kept.old"});
        });
        // The array form still shows; the list is usable.
        EXPECT_EQ(rows(*p), QStringList{"com.kept.old||" + kCheck + "|com.kept.old"});
        EXPECT_TRUE(p->appList()->enabled());
        const QStringList logged = linesWith(kTargets);
        ASSERT_EQ(logged.size(), 1) << logLines.join("\n").toStdString();
        EXPECT_TRUE(logged.first().contains(QString::fromLatin1(c.kind))) << logged.first().toStdString();
        EXPECT_EQ(targets(), QStringList{"<other>"}) << "a fill writes nothing";

        // A tab separates the identifier from its groups. This first change finds no usable
        // dictionary and puts a new one in its place, so com.x and the other values are lost only
        // now, not when the page was filled.
        kx::ui::DragItem drop = textDrag("com.new\tone");
        p->appList_DropObject(drop, kx::ui::DragItem::ActionCopy);
        EXPECT_EQ(targets(), QStringList{"com.new=one"});
        EXPECT_EQ(document->needsSaving(), 1);
    }

    // Adding an application that declares groups replaces the unusable
    // value as well; the array form is left as it was.
    const QString grouped = makeApp(m_sandbox.path("wrong/Grouped.app"), "com.ex.grouped",
                                    sdefWith({"<access-group identifier=\"com.ex.group\"/>"}));
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        doc.entitlements()->value(kTargets, Foundation::NSString("com.x").get());
        storeArray(doc, kExceptions, {"com.kept.old"});
    });
    // Takes the other way to the same point: the groups come from the application's scripting
    // definition and not from dropped text.
    EXPECT_NO_THROW(p->addApplication(kx::Variant(kx::FileItem(grouped))));
    EXPECT_EQ(targets(), QStringList{"com.ex.grouped=com.ex.group"});
    EXPECT_EQ(entry(kExceptions), QStringList{"com.kept.old"});
    // A new row goes to the end of the list, below the array rows, although a page filled afresh
    // would show it above them.
    EXPECT_EQ(rows(*p).last(), "com.ex.grouped|com.ex.group||com.ex.grouped");

    // Every page of the Capabilities entry is built and filled from such a document.
    logLines.clear();
    stack->deleteAllItems();
    settle();
    document = kestrixDocument::create();
    document->entitlements()->value(kTargets, Foundation::NSString("broken").get());
    // Storing the broken value may itself have marked the document, so the flag is cleared before
    // the pages are filled.
    document->setNeedsSaving(0);
    host->setDocument(document);
    int built = 0;
    for (const auto& entry : documentPageBuilder::stackPages(documentPageBuilder::Capabilities)) {
        SCOPED_TRACE(entry.className.toStdString());
        // Pages a window decides on are left to the window's own tests.
        if (entry.wanted)
            continue;
        controlsHolder* made = add(entry.make());
        // A page that reads the entitlements without checking the kind would throw or write here,
        // even if it has nothing to do with scripting targets.
        EXPECT_NO_THROW(fill(made));
        ++built;
    }
    // Guards against a loop that passes because it had next to nothing to build.
    EXPECT_GT(built, 5);
    // One line for the whole stack: the page that uses the value reports it, and the others stay
    // silent.
    EXPECT_EQ(linesWith(kTargets).size(), 1);
    EXPECT_EQ(document->needsSaving(), 0);
}

// ---- the list ----

TEST_F(AppleScriptPageTest, CellEditsFollowTheRowsForm)
{
    // Gives the rows 0 com.dict, 1 the empty identifier, 2 com.old and 3 com.other. The cases
    // address them by these numbers.
    auto prepare = [](kestrixDocument& doc) {
        storeTargets(doc, {{"com.dict", {"a", "b"}}, {"", {"x"}}});
        storeArray(doc, kExceptions, {"com.old", "com.other"});
    };
    struct Case {
        const char* name;
        int row;
        int column;
        QString text;
        bool changed;
        QStringList targets;
        QStringList exceptions;
        int dirty;
        QString tag;
    };
    // Renaming a dictionary row moves its groups to the new key and drops the old one, except for
    // the empty key, which stays beside the new one. Renaming an array row changes the entry in
    // its place, so com.new remains ahead of com.other. Groups typed into an array row have
    // nowhere to go, yet the document is marked. An edit without a change stores nothing and
    // leaves the tag alone.
    const QList<Case> cases{
        {"dictionary rename", 0, 0, "com.renamed", true, {"=x", "com.renamed=a|b"}, {"com.old", "com.other"}, 1,
         "com.renamed"},
        {"groups cell, comma list", 0, 1, "p, q", true, {"com.dict=p|q", "=x"}, {"com.old", "com.other"}, 1, "com.dict"},
        {"groups cleared", 0, 1, "", true, {"com.dict=", "=x"}, {"com.old", "com.other"}, 1, "com.dict"},
        {"empty identifier renamed keeps the empty key", 1, 0, "com.named", true, {"com.dict=a|b", "=x", "com.named=x"},
         {"com.old", "com.other"}, 1, "com.named"},
        {"array rename", 2, 0, "com.new", true, {"com.dict=a|b", "=x"}, {"com.new", "com.other"}, 1, "com.new"},
        {"array groups are not stored", 3, 1, "g", true, {"com.dict=a|b", "=x"}, {"com.old", "com.other"}, 1,
         "com.other"},
        {"unchanged edit", 0, 0, "com.untouched", false, {"com.dict=a|b", "=x"}, {"com.old", "com.other"}, 0,
         "com.dict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleScriptPage* p = page<AppleScriptPage>(prepare);
        edit(*p, c.row, c.column, c.text, c.changed);
        // A renamed key may move to another place in the dictionary, so both sides are sorted and
        // only the contents are compared.
        QStringList sortedTargets = targets();
        sortedTargets.sort();
        QStringList expected = c.targets;
        expected.sort();
        EXPECT_EQ(sortedTargets, expected);
        EXPECT_EQ(entry(kExceptions), c.exceptions);
        EXPECT_EQ(document->needsSaving(), c.dirty);
        // The tag must follow a rename, or the next edit of the same row would look for an
        // identifier that is gone.
        EXPECT_EQ(p->appList()->rowTag(c.row).toString(), c.tag);
        // The flag has to be down again once the edit ends, or leaving another cell untouched
        // would count as a change.
        EXPECT_FALSE(p->textChanged);
        EXPECT_TRUE(interaction().dialogs().isEmpty());
    }

    // A cleared groups cell stores one empty group, not none.
    AppleScriptPage* p = page<AppleScriptPage>(prepare);
    edit(*p, 0, 1, "");
    // Checked with groupsOf() because the text form used in the table looks the same for no groups
    // and for one empty group.
    EXPECT_EQ(groupsOf("com.dict"), QStringList{""});

    // An array row whose entry has gone: the box, nothing stored, marked.
    p = page<AppleScriptPage>(prepare);
    // Takes com.old out of the document behind the page's back. Row 2 still shows it, so the
    // rename searches the array for an entry that is not there.
    storeArray(*document, kExceptions, {"com.other"});
    edit(*p, 2, 0, "com.new");
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Internal issue, couldn't find the index of the string.");
    EXPECT_EQ(entry(kExceptions), QStringList{"com.other"});
    // The document is marked although nothing was stored.
    EXPECT_EQ(document->needsSaving(), 1);
}

TEST_F(AppleScriptPageTest, RemovingTheLastRowOfAFormRemovesItsKey)
{
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        storeTargets(doc, {{"com.dict", {"a"}}});
        // The same identifier twice gives two rows with equal tags, and removing both has to take
        // out both entries.
        storeArray(doc, kExceptions, {"com.twice", "com.twice"});
    });
    ASSERT_EQ(p->appList()->rowCount(), 3);

    // The confirmation names the one row, or asks about several.
    p->appList()->setSelected(0, true);
    p->appList_confirmDelete();
    ASSERT_NE(p->confirmation(), nullptr);
    EXPECT_EQ(p->confirmation()->message(), "Are you sure you wish to remove the Application ID \"com.dict\"?");
    EXPECT_EQ(p->confirmation()->explaination(), "The application may not be able to control the target application "
                                                 "via Apple Script. This operation cannot be undone.");
    EXPECT_EQ(p->confirmation()->deleteButton()->caption(), "Remove");
    p->confirmation()->deleteButton()->Push();
    settle();
    // With its only entry gone the key goes too, and no empty dictionary is left in the
    // entitlements.
    EXPECT_EQ(targets(), QStringList{"<absent>"});
    EXPECT_EQ(entry(kExceptions), (QStringList{"com.twice", "com.twice"}));
    // The highlight is back to none, so the next removal goes by the selection and not by a row
    // that no longer exists.
    EXPECT_EQ(p->appList()->highlightRowID(), -1);

    // The dictionary row is gone, so the two array rows have moved up to 0 and 1.
    p->appList()->setSelected(0, true);
    p->appList()->setSelected(1, true);
    p->appList_confirmDelete();
    ASSERT_NE(p->confirmation(), nullptr);
    EXPECT_EQ(p->confirmation()->message(), "Are you sure you wish to remove all of the selected Application Identifiers?");
    p->confirmation()->deleteButton()->Push();
    settle();
    EXPECT_EQ(entry(kExceptions), QStringList{"<absent>"});
    EXPECT_EQ(p->appList()->rowCount(), 0);
    EXPECT_EQ(document->needsSaving(), 1);
}

TEST_F(AppleScriptPageTest, RemoveTakesTheHighlightedRowBesideASelectedOne)
{
    // A Remove from the context menu of a row that is not selected: the
    // confirmation names that row, and that row goes, never the selected one.
    struct Case {
        const char* name;
        QList<QPair<QString, QStringList>> targets;
        QStringList exceptions;
        int selected;
        int highlighted;
        QString asked;
        QStringList targetsAfter;
        QStringList exceptionsAfter;
    };
    // Dictionary rows are listed first, so in the mixed cases com.a is row 0 and com.b row 1. In
    // the third case com.a is selected and com.b highlighted: com.b goes, its array was the last
    // entry and its key is removed, while com.a keeps its group.
    const QList<Case> cases = {
        {"two dictionary rows", {{"com.a", {"g"}}, {"com.b", {"g"}}}, {}, 0, 1, "com.b", {"com.a=g"}, {"<absent>"}},
        {"two array rows", {}, {"com.a", "com.b"}, 0, 1, "com.b", {"<absent>"}, {"com.a"}},
        {"a dictionary row selected, an array row highlighted", {{"com.a", {"g"}}}, {"com.b"}, 0, 1, "com.b",
         {"com.a=g"}, {"<absent>"}},
        {"an array row selected, a dictionary row highlighted", {{"com.a", {"g"}}}, {"com.b"}, 1, 0, "com.a",
         {"<absent>"}, {"com.b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleScriptPage* p = page<AppleScriptPage>([&](kestrixDocument& doc) {
            // An empty list stores nothing, so the key is really absent and not an empty
            // container.
            if (!c.targets.isEmpty())
                storeTargets(doc, c.targets);
            if (!c.exceptions.isEmpty())
                storeArray(doc, kExceptions, c.exceptions);
        });
        TWListboxAquaContentList& list = *p->appList();
        ASSERT_EQ(list.rowCount(), 2);
        list.setSelected(c.selected, true);
        // Highlights the row without selecting it, then opens the confirmation, as the context
        // menu does.
        list.askToRemoveRow(c.highlighted);
        ASSERT_NE(p->confirmation(), nullptr);
        EXPECT_EQ(p->confirmation()->message(), "Are you sure you wish to remove the Application ID \"" + c.asked + "\"?");

        // Cancel keeps both rows.
        p->confirmation()->cancelButton()->Push();
        settle();
        EXPECT_EQ(list.rowCount(), 2);
        // Cancelling must clear the highlight as well; left in place, it would decide what a later
        // removal of the selection takes.
        EXPECT_EQ(list.highlightRowID(), -1);

        list.askToRemoveRow(c.highlighted);
        ASSERT_NE(p->confirmation(), nullptr);
        p->confirmation()->deleteButton()->Push();
        settle();
        ASSERT_EQ(list.rowCount(), 1);
        // The confirmation and the removal must mean the same row, so the one left over cannot be
        // the one that was named.
        EXPECT_NE(list.cell(0, 0), c.asked);
        EXPECT_EQ(targets(), c.targetsAfter);
        EXPECT_EQ(entry(kExceptions), c.exceptionsAfter);
        EXPECT_EQ(list.highlightRowID(), -1);
    }
}

TEST_F(AppleScriptPageTest, DropsAndDragsFollowTheTextForm)
{
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        storeTargets(doc, {{"com.dict", {"a", "b"}}});
        storeArray(doc, kExceptions, {"com.old"});
    });

    // Rows dragged out and dropped back come in again as dictionary entries.
    p->appList()->setSelected(0, true);
    p->appList()->setSelected(1, true);
    QString dragged;
    // The runner stands in for the drag loop of the window system. It drops the dragged text back
    // on the list while the drag is still under way, as a user does who lets go over the same
    // list.
    kx::ui::DragItem::setRunner([&](kx::ui::DragItem& drag) {
        dragged = drag.text();
        kx::ui::DragItem back = textDrag(drag.text());
        p->appList_DropObject(back, kx::ui::DragItem::ActionCopy);
        return kx::ui::DragItem::ActionCopy;
    });
    kx::ui::DragItem drag;
    EXPECT_FALSE(p->appList_DragRow(drag, 0));
    // The runner refers to local variables of this test and has to be taken out before they go.
    kx::ui::DragItem::setRunner(nullptr);
    // One line per row: the identifier, a tab, then the groups joined by a semicolon and a space.
    // An array row has no groups but keeps its tab.
    EXPECT_EQ(dragged, "com.dict\ta; b\ncom.old\t");
    EXPECT_EQ(targets(), (QStringList{"com.dict=a|b", "com.old="}));
    EXPECT_EQ(groupsOf("com.old"), QStringList{""}) << "one empty group";
    // The drop adds com.old to the dictionary and leaves the array entry, so the identifier is now
    // stored in both forms.
    EXPECT_EQ(entry(kExceptions), QStringList{"com.old"});
    // Dropped lines are appended as rows even when the identifier is already listed. The
    // dictionary still has one com.dict, but the list shows two.
    EXPECT_EQ(rows(*p).mid(2), (QStringList{"com.dict|a; b||com.dict", "com.old|||com.old"}));

    // CR LF and CR line ends; a trailing line end stores the empty identifier.
    kx::ui::DragItem text = textDrag("com.x\tone; two\r\ncom.y\r");
    p->appList_DropObject(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(targets(), (QStringList{"com.dict=a|b", "com.old=", "com.x=one|two", "com.y=", "="}));
    EXPECT_EQ(groupsOf(""), QStringList{""}) << "the trailing line end's entry";
    // Four rows from before and three from this drop: com.x, com.y and the empty identifier.
    EXPECT_EQ(p->appList()->rowCount(), 7);
}

TEST_F(AppleScriptPageTest, TheListPushesOneCursorAndPopsOnlyItsOwn)
{
    AppleScriptPage* p = page<AppleScriptPage>();
    // Stands for a cursor pushed by some other control, which the list must leave on the stack.
    kx::ui::Cursors::push(kx::ui::CursorKind::IBeam);
    const int base = kx::ui::Cursors::depth();

    kx::ui::DragItem text = textDrag("com.a");
    // False means the drag is accepted, true that it is refused.
    EXPECT_FALSE(p->appList_DragEnter(text, kx::ui::DragItem::ActionCopy));
    EXPECT_EQ(kx::ui::Cursors::depth(), base + 1);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::DragCopy);
    p->appList_DragExit(text, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::depth(), base);

    // Neither file nor text: refused; a second exit pops nothing more.
    kx::ui::DragItem empty = kx::ui::DragItem::fromMimeData(QMimeData());
    EXPECT_TRUE(p->appList_DragEnter(empty, kx::ui::DragItem::ActionCopy));
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::OperationNotAllowed);
    // The drop and the exit after it may take off one cursor between them, the one from the enter.
    // A second pop would remove the IBeam underneath.
    p->appList_DropObject(empty, kx::ui::DragItem::ActionCopy);
    p->appList_DragExit(empty, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::depth(), base);
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::IBeam) << "another component's cursor survives";
    EXPECT_EQ(document->needsSaving(), 0);
}

// ---- adding applications ----

TEST_F(AppleScriptPageTest, AddingReadsTheAccessGroupsOfTheScriptingDefinition)
{
    const QString group = QStringLiteral("    <access-group identifier=\"%1\" access=\"rw\"/>");
    struct Case {
        const char* name;
        std::optional<QString> definition;
        QString sdefName;
        QStringList targets;
        QStringList exceptions;
    };
    // Named groups lead to the dictionary form, with repeats dropped. The wildcard does not count
    // as a group: beside a named one it is left out, and on its own it sends the application to
    // the array form, as does a definition without groups or no definition at all. A group with an
    // empty name does count and is stored.
    const QList<Case> cases{
        {"two groups and a repeat",
         sdefWith({group.arg("com.ex.read"), group.arg("com.ex.write"), group.arg("com.ex.read")}), "Scripting.sdef",
         {"com.ex.app=com.ex.read|com.ex.write"}, {"<absent>"}},
        {"the wildcard only", sdefWith({group.arg("*")}), "Scripting", {"<absent>"}, {"com.ex.app"}},
        {"the wildcard beside a named group", sdefWith({group.arg("*"), group.arg("com.ex.named")}), "Scripting",
         {"com.ex.app=com.ex.named"}, {"<absent>"}},
        {"an empty group", sdefWith({group.arg("")}), "Scripting.sdef", {"com.ex.app="}, {"<absent>"}},
        {"no groups", sdefWith({"<suite name=\"Standard\"/>"}), "Scripting.sdef", {"<absent>"}, {"com.ex.app"}},
        {"no definition", std::nullopt, QString(), {"<absent>"}, {"com.ex.app"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleScriptPage* p = page<AppleScriptPage>();
        // Each case gets a folder of its own (apps0, apps1 and so on), so a bundle never contains
        // files of the one before.
        const QString app = makeApp(m_sandbox.path(QString("apps%1/Example.app").arg(n++)), "com.ex.app", c.definition,
                                    c.sdefName);
        p->addApplication(kx::Variant(kx::FileItem(app)));
        EXPECT_EQ(targets(), c.targets);
        EXPECT_EQ(entry(kExceptions), c.exceptions);
        EXPECT_EQ(p->appList()->rowCount(), 1);
        EXPECT_EQ(document->needsSaving(), 1);
    }

    // A blank identifier: the alert, nothing written.
    AppleScriptPage* p = page<AppleScriptPage>();
    const QString blank = makeApp(m_sandbox.path("blank/Blank.app"), "  ", std::nullopt);
    // The answer has to be waiting before the alert opens, because addApplication returns only
    // after the alert has been dealt with.
    interaction().pressCaption("Darn It");
    p->addApplication(kx::Variant(kx::FileItem(blank)));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& alert = interaction().dialogs().first();
    // Only the two ends of the message are compared, which leaves the characters between them
    // open.
    EXPECT_TRUE(alert.message.startsWith("Cannot add ")) << alert.message.toStdString();
    EXPECT_TRUE(alert.message.endsWith(" \"Blank.app\".")) << alert.message.toStdString();
    EXPECT_TRUE(alert.explanation.startsWith("As it does not appear to be a valid macOS application, bundle identifier = "
                                             "\"  \".\ncGroupAccessAppleScript.addApplication\n\n"))
        << alert.explanation.toStdString();
    EXPECT_EQ(targets(), QStringList{"<absent>"});
    EXPECT_EQ(entry(kExceptions), QStringList{"<absent>"});
    EXPECT_EQ(document->needsSaving(), 0);

    // Not an application: nothing happens, nothing shows.
    QDir().mkpath(m_sandbox.path("plain"));
    p->addApplication(kx::Variant(kx::FileItem(m_sandbox.path("plain"))));
    // Still the one alert from the blank identifier: a plain folder is passed over without a
    // message.
    EXPECT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(p->appList()->rowCount(), 0);
}

TEST_F(AppleScriptPageTest, AddingAgainReplacesGroupsOrAppendsTheIdentifier)
{
    const QString grouped = makeApp(m_sandbox.path("g/Grouped.app"), "com.ex.grouped",
                                    sdefWith({"<access-group identifier=\"com.ex.new\"/>"}));
    const QString plain = makeApp(m_sandbox.path("p/Plain.app"), "com.ex.plain", std::nullopt);
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        // The stored group differs from the one the bundle declares, so the result tells replacing
        // (com.ex.new alone) from merging (both).
        storeTargets(doc, {{"com.ex.grouped", {"com.ex.former"}}});
        storeArray(doc, kExceptions, {"com.ex.plain"});
    });
    p->addApplication(kx::Variant(kx::FileItem(grouped)));
    p->addApplication(kx::Variant(kx::FileItem(plain)));
    p->addApplication(kx::Variant(kx::FileItem(plain)));
    EXPECT_EQ(targets(), QStringList{"com.ex.grouped=com.ex.new"});
    // The array form does not look for an identifier that is already there: one entry from the
    // start and one for each of the two calls make 3.
    EXPECT_EQ(entry(kExceptions), (QStringList{"com.ex.plain", "com.ex.plain", "com.ex.plain"}));
    // The first two rows are from the fill. Each addition appends a row, so com.ex.grouped is
    // listed twice while the dictionary has it once.
    EXPECT_EQ(rows(*p).mid(2), (QStringList{"com.ex.grouped|com.ex.new||com.ex.grouped",
                                            "com.ex.plain||" + kCheck + "|com.ex.plain",
                                            "com.ex.plain||" + kCheck + "|com.ex.plain"}));
}

TEST_F(AppleScriptPageTest, APathOfShellCharactersReachesTheToolAsOneArgument)
{
    // Quotes, a semicolon, a variable, backticks and spaces: a shell that got to read this path
    // would split it, expand it or run part of it.
    const QString odd = m_sandbox.path("odd/My \"App\"; echo $HOME `x`.app");
    makeApp(odd, "com.ex.odd", sdefWith({"<access-group identifier=\"com.ex.odd.group\"/>"}));

    // The stand-in itself reads the bundle through that path.
    AppleScriptPage* p = page<AppleScriptPage>();
    p->addApplication(kx::Variant(kx::FileItem(odd)));
    EXPECT_EQ(targets(), QStringList{"com.ex.odd=com.ex.odd.group"});

    // And a recording tool sees exactly one argument, unchanged.
    const QString record = m_sandbox.path("sdef-arguments");
    // The replacement writes the number of its arguments, then the first one without a line end,
    // and answers with a single access-group element. That bare line is no complete definition,
    // yet the page must find the group in it.
    m_sandbox.replaceTool("/usr/bin/sdef", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" > '%1'\nprintf '%s' \"$1\" >> '%1'\n"
                                                           "echo '<access-group identifier=\"com.ex.recorded\"/>'\n")
                                               .arg(record)
                                               .toUtf8());
    // A new page and document, so the result of the first half cannot pass for the recorded one.
    p = page<AppleScriptPage>();
    p->addApplication(kx::Variant(kx::FileItem(odd)));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The count 1 shows that the spaces did not split the path, and the text after it that nothing
    // was expanded or quoted twice.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "1\n" + odd);
    EXPECT_EQ(targets(), QStringList{"com.ex.odd=com.ex.recorded"});
}

TEST_F(AppleScriptPageTest, TwoDroppedApplicationsAddOnlyTheFirstSixtyMillisecondsLater)
{
    const QString first = makeApp(m_sandbox.path("d1/First.app"), "com.ex.first", std::nullopt);
    const QString second = makeApp(m_sandbox.path("d2/Second.app"), "com.ex.second", std::nullopt);
    AppleScriptPage* p = page<AppleScriptPage>();
    kx::ui::DragItem drag = fileDrag({first, second});
    EXPECT_FALSE(p->appList_DragEnter(drag, kx::ui::DragItem::ActionCopy));
    // Files are offered as a link, where dropped text is offered as a copy.
    EXPECT_EQ(kx::ui::Cursors::current(), kx::ui::CursorKind::DragLink);
    p->appList_DropObject(drag, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(kx::ui::Cursors::depth(), 0);
    // The drop itself adds nothing; the work is put off to a timer, so the drag can finish first.
    EXPECT_EQ(entry(kExceptions), QStringList{"<absent>"});
    // The test's own clock is moved by hand, which allows an exact limit: nothing at 59
    // milliseconds, the entry at 60.
    clock.advanceMilliseconds(59);
    QApplication::processEvents();
    EXPECT_EQ(entry(kExceptions), QStringList{"<absent>"});
    clock.advanceMilliseconds(1);
    QApplication::processEvents();
    EXPECT_EQ(entry(kExceptions), QStringList{"com.ex.first"});
    // Leaves ample time for a second timer, so the one row shows that Second.app was dropped from
    // the list for good and not merely delayed.
    clock.advanceMilliseconds(200);
    QApplication::processEvents();
    EXPECT_EQ(p->appList()->rowCount(), 1);
}

TEST_F(AppleScriptPageTest, SelectApplicationAsksInASheetAndAddsTheChoice)
{
    const QString app = makeApp(m_sandbox.path("m/Menu.app"), "com.ex.menu", std::nullopt);
    AppleScriptPage* p = page<AppleScriptPage>();

    // Cancelled: nothing.
    interaction().cancelPanel();
    p->addMenu()->setSelectedRowIndex(1);
    settle();
    EXPECT_EQ(entry(kExceptions), QStringList{"<absent>"});
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& asked = interaction().questions().first();
    EXPECT_EQ(asked.kind, ScriptedInteraction::Question::Kind::OpenPanel);
    EXPECT_FALSE(asked.waits) << "a sheet";
    // The panel is limited to application bundles, under the name that FileTypes1::start()
    // registered in SetUp.
    EXPECT_EQ(asked.openPanel.allowedFileTypes, QStringList{FileTypes1::appBundles()->Name});

    // Asked again (a code change of the index reports only a new index);
    // the choice is added.
    interaction().choose({app});
    p->addMenu()->setSelectedRowIndex(0);
    p->addMenu()->setSelectedRowIndex(1);
    settle();
    EXPECT_EQ(entry(kExceptions), QStringList{"com.ex.menu"});
    EXPECT_EQ(rows(*p), QStringList{"com.ex.menu||" + kCheck + "|com.ex.menu"});
    EXPECT_EQ(document->needsSaving(), 1);

    // Picked from the opened menu, the same row asks again each time.
    for (int pick = 0; pick < 2; ++pick) {
        interaction().choose({app});
        // Picking from the opened menu reports the row even if it is already the current one, so
        // no step back to row 0 is needed here.
        interaction().pick(QStringLiteral("Select Application..."));
        p->addMenu()->openMenu();
        settle();
    }
    // One entry from the choice made by index and two from the menu; the cancelled panel added
    // none.
    EXPECT_EQ(entry(kExceptions), (QStringList{"com.ex.menu", "com.ex.menu", "com.ex.menu"}));
    int panels = 0;
    // The list of questions may hold other kinds as well, so the panels are counted by kind: one
    // cancelled, one by index and two from the menu.
    for (const auto& question : interaction().questions())
        panels += question.kind == ScriptedInteraction::Question::Kind::OpenPanel ? 1 : 0;
    EXPECT_EQ(panels, 4);
}

TEST_F(AppleScriptPageTest, TheSectionIconIsTheInstalledScriptEditors)
{
    // None installed: the well stays empty and the lookup logs the miss.
    logLines.clear();
    AppleScriptPage* p = page<AppleScriptPage>();
    EXPECT_EQ(p->sectionIcon()->NSImage(), nullptr);
    // Exactly one line, so the page looks the editor up once and does not try again when it finds
    // nothing.
    EXPECT_EQ(linesWith("no URL for the bundleIdentifier: \"com.apple.ScriptEditor2\"").size(), 1)
        << logLines.join("\n").toStdString();

    installScriptEditor();
    // A new page is made after the installation, because it is the building of a page that looks
    // for the icon.
    p = page<AppleScriptPage>();
    ASSERT_NE(p->sectionIcon()->NSImage(), nullptr);
    // The well holds a general object, so the cast confirms that it is an image before its pixels
    // are asked for.
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(p->sectionIcon()->NSImage());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->bestImage().isNull());
}

TEST_F(AppleScriptPageTest, ThePageWithRowsOfBothFormsAndItsMark)
{
    installScriptEditor();
    AppleScriptPage* p = page<AppleScriptPage>([](kestrixDocument& doc) {
        doc.entitlements()->value(kAutomation, kx::ns::Number::withBool(true).get());
        storeTargets(doc, {{"com.example.mail", {"com.example.mail.compose", "com.example.mail.read"}}});
        storeArray(doc, kExceptions, {"com.example.finder"});
    });
    // The switch is on and no usage text is set, so the picture shows the mark together with one
    // row of each form.
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->appList()->rowCount(), 2);
    EXPECT_NE(p->sectionIcon()->NSImage(), nullptr);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), "pages-capabilities-applescript")));
}

TEST(SdefTool, AnApplicationWithoutADefinitionFailsWithAMessage)
{
    Sandbox sandbox;
    const QString app = sandbox.path("None.app");
    // The definition's name leads up and out of the bundle. The tool has to answer as if the
    // application had no definition.
    ASSERT_TRUE(plistlib::write(app + "/Contents/Info.plist", "{'CFBundleIdentifier': 'com.none', "
                                                            "'OSAScriptingDefinition': '../../../escape'}"));
    QProcess tool;
    // The path is passed as an element of the argument list, so no shell comes between the test
    // and the tool.
    tool.start(sandbox.toolbox() + "/usr/bin/sdef", {app});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()),
              "sdef: couldn't get scripting definition from " + app + " (-192)\n");
}

} // namespace
} // namespace kxtest
