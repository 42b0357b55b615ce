// The online services page: the services array edited in place, the
// Boolean, text and environment entries (write and fill tables), the App
// Store bit, the add button by tab, the computed container id, and the
// frame with its two header controls.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/capabilities/cGroupAppleOnlineServices.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"

#include "app/core/appkit/iconWell.h"

#include "shared/document/kxdCodeSigning.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/MarkFont.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/menus/MenuItem.h"

namespace kxtest {
namespace {

using OnlineServicesPage = cGroupAppleOnlineServices;

// The kinds matter below: the services entry is an array, the Game Center entry a Boolean, and the
// other three are texts. The tables compare entries by key, so a key that differs here would read
// as absent instead of failing to build.
const QString kServices = QStringLiteral("com.apple.developer.icloud-services");
const QString kGameCenter = QStringLiteral("com.apple.developer.game-center");
const QString kKvs = QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier");
const QString kApn = QStringLiteral("com.apple.developer.aps-environment");
const QString kEnvironment = QStringLiteral("com.apple.developer.icloud-container-environment");
// U+F8FF is a private use code point, so whether a glyph exists for it depends on the font. The
// frame test checks which font family supplies it.
const QString kLogo = QString(QChar(0xF8FF));

// Turning an entry into one text lets a single table column hold all three outcomes: removed,
// Boolean and text.
class OnlineServicesTest : public CapabilitiesTest {
protected:
    // The stored value as text: "<absent>", "YES"/"NO" or the text.
    QString stored(const QString& key) const
    {
        // Read from the dictionary and not from the controls, so a box that changes on screen
        // without writing is caught.
        const kx::Variant value = document->entitlements()->value(key);
        // Nil is handled first, so that a removed entry cannot pass for an empty text.
        if (value.isNil())
            return QStringLiteral("<absent>");
        if (value.kind() == kx::Variant::Boolean)
            return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
        return value.toString();
    }
};

TEST_F(OnlineServicesTest, TheServiceBoxesEditTheArrayInPlace)
{
    OnlineServicesPage* p = page<OnlineServicesPage>();
    // Clearing with no entry writes and marks nothing.
    p->iCloudKit()->setValue(true);
    document->setNeedsSaving(0);
    // The entry goes behind the page's back, so the box is still ticked. The clear below is then a
    // real change of the box that finds no array to edit.
    document->entitlements()->remove(kServices);
    // Reset again after the removal, so that a mark seen below can come only from clearing the
    // box.
    document->setNeedsSaving(0);
    p->iCloudKit()->setValue(false);
    EXPECT_EQ(entry(kServices), QStringList{"<absent>"});
    EXPECT_EQ(document->needsSaving(), 0);

    // Each step starts from the array the one before it left, so the order of the rows matters.
    // The last row expects an empty list, which differs from "<absent>": clearing the last service
    // keeps the array under its key.
    struct Step {
        TWCheckBox* box;
        bool tick;
        QStringList after;
    };
    const Step steps[] = {
        {p->iCloudKit(), true, {"CloudKit"}},
        {p->iCloudDocs(), true, {"CloudKit", "CloudDocuments"}},
        {p->iCloudKit(), false, {"CloudDocuments"}},
        {p->iCloudDocs(), false, {}},
    };
    const kx::ns::Object* array = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.box->name().toStdString() + (s.tick ? " ticked" : " cleared"));
        // Reset before each step, so the mark expected below belongs to this step and not to an
        // earlier one.
        document->setNeedsSaving(0);
        s.box->setValue(s.tick);
        EXPECT_EQ(entry(kServices), s.after);
        EXPECT_EQ(document->needsSaving(), 1);
        // The first tick creates the array, so its address can be taken only once that step has
        // run. The three later steps have to leave the same object under the key; a page that
        // stored a new array each time would fail here.
        if (!array)
            array = document->entitlements()->objectForKey(kServices);
        EXPECT_EQ(document->entitlements()->objectForKey(kServices), array) << "the same array, changed in place";
    }

    // Every copy goes; other elements (a number too) stay.
    p = page<OnlineServicesPage>([](kestrixDocument& doc) {
        storeArray(doc, kServices, {"CloudKit", "CloudDocuments", "CloudKit"});
        // The number goes into the array already stored under the key, which makes the elements
        // CloudKit, CloudDocuments, CloudKit and 3 before the page is filled.
        Foundation::NSMutableArray::fromVariant(doc.entitlements()->value(kServices))
            ->addObject(kx::ns::Number::withLong(3).get());
    });
    EXPECT_TRUE(p->iCloudKit()->value());
    EXPECT_TRUE(p->iCloudDocs()->value());
    p->iCloudKit()->setValue(false);
    // Both CloudKit copies are gone and the other two elements keep their order. The number 3 has
    // no text, so it shows as the empty second element.
    EXPECT_EQ(entry(kServices), (QStringList{"CloudDocuments", ""}));

    // A value of another kind shows both cleared; a clear leaves it, a tick replaces it.
    p = page<OnlineServicesPage>([](kestrixDocument& doc) { doc.entitlements()->value(kServices, Foundation::NSString("CloudKit").get()); });
    // The stored value is the text "CloudKit", not an array holding it, so the name alone must not
    // tick the box.
    EXPECT_FALSE(p->iCloudKit()->value());
    EXPECT_FALSE(p->iCloudDocs()->value());
    p->iCloudDocs()->setValue(true);
    EXPECT_EQ(entry(kServices), QStringList{"CloudDocuments"});

    // Displaying again follows the array.
    document->entitlements()->value(kServices, Foundation::NSMutableArray::createWithCapacity(1)->Handle());
    // An empty array has just replaced the stored one while the box still shows ticked. With the
    // mark reset here, the checks below see only what the fill does.
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_FALSE(p->iCloudDocs()->value());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(OnlineServicesTest, EachControlWritesItsEntry)
{
    // The expected value uses the forms that stored() gives, so a removed entry is written as
    // "<absent>".
    struct Case {
        const char* what;
        std::function<void(OnlineServicesPage&)> act;
        QString key;
        QString after;
    };
    // In both pickers row 0 is Off, row 2 Development and row 3 Production. The stored texts
    // differ in their capitals, "development" but "Production", and are compared exactly. The
    // cleared and Off cases first make the entry, since otherwise "<absent>" would hold without
    // any removal.
    const Case cases[] = {
        {"Game Center ticked", [](OnlineServicesPage& p) { p.gameCenter()->setValue(true); }, kGameCenter, "YES"},
        {"Game Center cleared", [](OnlineServicesPage& p) { p.gameCenter()->setValue(true); p.gameCenter()->setValue(false); },
         kGameCenter, "<absent>"},
        {"key-value store ticked", [](OnlineServicesPage& p) { p.kvs()->setValue(true); }, kKvs, "$(certTeamID).$(bundleID)"},
        {"key-value store cleared", [](OnlineServicesPage& p) { p.kvs()->setValue(true); p.kvs()->setValue(false); }, kKvs,
         "<absent>"},
        {"push Development", [](OnlineServicesPage& p) { p.apn()->setSelectedRowIndex(2); }, kApn, "development"},
        {"push Production", [](OnlineServicesPage& p) { p.apn()->setSelectedRowIndex(3); }, kApn, "Production"},
        {"push Off", [](OnlineServicesPage& p) { p.apn()->setSelectedRowIndex(3); p.apn()->setSelectedRowIndex(0); }, kApn,
         "<absent>"},
        {"containers Development", [](OnlineServicesPage& p) { p.iCloudStatus()->setSelectedRowIndex(2); }, kEnvironment,
         "development"},
        {"containers Production", [](OnlineServicesPage& p) { p.iCloudStatus()->setSelectedRowIndex(3); }, kEnvironment,
         "Production"},
        {"containers Off",
         [](OnlineServicesPage& p) { p.iCloudStatus()->setSelectedRowIndex(2); p.iCloudStatus()->setSelectedRowIndex(0); },
         kEnvironment, "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case: the count below covers the whole dictionary, so an entry left
        // by an earlier case would break it.
        OnlineServicesPage* p = page<OnlineServicesPage>();
        c.act(*p);
        EXPECT_EQ(stored(c.key), c.after);
        // This holds for the "<absent>" cases too. The dictionary ends as it began, but the mark
        // set on the way is not taken back.
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_EQ(document->entitlements()->count(), c.after == "<absent>" ? 0 : 1) << "only its own entry";
    }

    // The App Store box owns bit 4, inverted; the other bits stay.
    OnlineServicesPage* p = page<OnlineServicesPage>([](kestrixDocument& doc) { doc.codesigning()->setICloud(5); });
    EXPECT_FALSE(p->appStoreOnly()->value());
    p->appStoreOnly()->setValue(true);
    // 5 is 4 + 1. Bit 4 is set, so the box starts cleared; ticking it takes the 4 away and leaves
    // 1, and clearing it again gives 1 + 4 = 5.
    EXPECT_EQ(document->codesigning()->iCloud(), 1);
    p->appStoreOnly()->setValue(false);
    EXPECT_EQ(document->codesigning()->iCloud(), 5);
    // This box writes to the code signing settings, so the entitlements have to stay empty.
    EXPECT_EQ(document->entitlements()->count(), 0);

    // A stored NO shows cleared and stays until a tick and a clear.
    p = page<OnlineServicesPage>([](kestrixDocument& doc) { doc.entitlements()->value(kGameCenter, kx::ns::Number::withBool(false).get()); });
    EXPECT_FALSE(p->gameCenter()->value());
    EXPECT_EQ(stored(kGameCenter), "NO");
    p->gameCenter()->setValue(true);
    EXPECT_EQ(stored(kGameCenter), "YES");
    // The entry goes from NO to YES to absent: clearing removes the key and does not store NO
    // again.
    p->gameCenter()->setValue(false);
    EXPECT_EQ(stored(kGameCenter), "<absent>");
}

TEST_F(OnlineServicesTest, AFillShowsTheEntriesAndWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(OnlineServicesPage&)> check;
    };
    // The returned function runs after this one has ended, so it captures the key and the value by
    // copy. References to the parameters would dangle by then.
    auto text = [](const QString& key, const QString& value) {
        return [=](kestrixDocument& doc) { doc.entitlements()->value(key, Foundation::NSString(value).get()); };
    };
    // The first row has an empty function for its preparation, and calling an empty std::function
    // throws, so page() has to test it before use.
    const Case cases[] = {
        {"nothing stored",
         {},
         [](OnlineServicesPage& p) {
             EXPECT_FALSE(p.gameCenter()->value());
             EXPECT_FALSE(p.kvs()->value());
             EXPECT_EQ(p.apn()->selectedRowIndex(), 0);
             EXPECT_EQ(p.iCloudStatus()->selectedRowIndex(), 0);
             // The one box that is ticked with nothing stored: its bit is inverted, so a bit that
             // is not set reads as on.
             EXPECT_TRUE(p.appStoreOnly()->value());
         }},
        {"Game Center NO shows cleared",
         [](kestrixDocument& doc) { doc.entitlements()->value(kGameCenter, kx::ns::Number::withBool(false).get()); },
         [](OnlineServicesPage& p) { EXPECT_FALSE(p.gameCenter()->value()); }},
        {"Game Center YES",
         [](kestrixDocument& doc) { doc.entitlements()->value(kGameCenter, kx::ns::Number::withBool(true).get()); },
         [](OnlineServicesPage& p) { EXPECT_TRUE(p.gameCenter()->value()); }},
        {"any key-value store value ticks", text(kKvs, "anything"), [](OnlineServicesPage& p) { EXPECT_TRUE(p.kvs()->value()); }},
        {"push development", text(kApn, "development"), [](OnlineServicesPage& p) { EXPECT_EQ(p.apn()->selectedRowIndex(), 2); }},
        {"push production in another case", text(kApn, "production"),
         [](OnlineServicesPage& p) { EXPECT_EQ(p.apn()->selectedRowIndex(), 3); }},
        {"containers Production", text(kEnvironment, "Production"),
         [](OnlineServicesPage& p) { EXPECT_EQ(p.iCloudStatus()->selectedRowIndex(), 3); }},
        {"bit 4 set clears the App Store box", [](kestrixDocument& doc) { doc.codesigning()->setICloud(4); },
         [](OnlineServicesPage& p) { EXPECT_FALSE(p.appStoreOnly()->value()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineServicesPage* p = page<OnlineServicesPage>(c.prepare);
        c.check(*p);
    }

    // A value no row carries keeps the row and is logged.
    OnlineServicesPage* p = page<OnlineServicesPage>(text(kApn, "Production"));
    // The first fill chose row 3 for "Production". The text stored here matches none of the four
    // rows, so the next fill has nothing to select.
    document->entitlements()->value(kApn, Foundation::NSString("sandbox").get());
    document->setNeedsSaving(0);
    // Emptied just before the fill, so the single line counted below is from this fill.
    logLines.clear();
    fill(p);
    EXPECT_EQ(p->apn()->selectedRowIndex(), 3);
    EXPECT_EQ(linesWith("Tarnkit.selectViaTag tag wasn't found in apn's 4 items.").size(), 1) << logLines.join("\n").toStdString();
    // Row 3 still shows while the entry holds another text. The fill must not write the row on
    // screen back, or the user's value would be lost.
    EXPECT_EQ(stored(kApn), "sandbox");
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(OnlineServicesTest, TheAddButtonAndTheComputedContainerId)
{
    const QString production = QStringLiteral("com.apple.developer.icloud-container-identifiers");
    const QString development = QStringLiteral("com.apple.developer.icloud-container-development-container-identifiers");
    OnlineServicesPage* p = page<OnlineServicesPage>();
    EXPECT_EQ(p->groupAddButton()->top(), p->TabPanel1()->top() + 5);
    EXPECT_EQ(p->groupAddButton()->helpTag(), "Add a container ID to the current list");
    // One button serves both lists. Push() adds to the list whose tab is in front: the production
    // list at first, the development list once the panel's value is 1.
    p->groupAddButton()->Push();
    EXPECT_EQ(entry(production), QStringList{"iCloud.$(bundleID)"});
    EXPECT_EQ(entry(development), QStringList{"<absent>"});
    p->TabPanel1()->setValue(1);
    settle();
    p->groupAddButton()->Push();
    settle();
    EXPECT_EQ(entry(development), QStringList{"iCloud.$(bundleID)"});
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-online-services-development"))));
    EXPECT_EQ(p->productionContainers()->displayName, "Production Container");
    EXPECT_EQ(p->DevelopmentContainers()->displayName, "Development Container");

    // The command only on the development list, only for a row.
    ASSERT_TRUE(useSourceApp());
    // This gives $(bundleID) a value to resolve to, so that "iCloud.$(bundleID)" is computed as
    // "iCloud.com.example.cloudy" below.
    document->infoPlist()->value(QStringLiteral("CFBundleIdentifier"), Foundation::NSString("com.example.cloudy").get());
    NSArrayStringListForAqua& list = *p->DevelopmentContainers();
    // Raises the list's menu event by hand. The row is highlighted first because the handler
    // decides by the highlight whether to add its command; -1 stands for no row.
    auto menuFor = [&](NSArrayStringListForAqua& l, int row) {
        auto menu = kx::ui::MenuItem::create();
        l.setHighlightRowID(row);
        l.customizeContextualMenu.raise(l, menu);
        QStringList captions;
        for (int i = 0; i < menu->Count(); ++i)
            captions << menu->Item(i)->Text();
        // The menu is returned with its captions because an item is taken out of it further down.
        return std::pair{menu, captions};
    };
    auto [menu, captions] = menuFor(list, 0);
    // The "-" entry takes index 0, which makes the command Item(1).
    EXPECT_EQ(captions, (QStringList{"-", "Copy computed container id"}));
    EXPECT_EQ(menuFor(list, -1).second, QStringList{});
    EXPECT_FALSE(p->productionContainers()->customizeContextualMenu.isAttached());

    // A known text is put on the clipboard first, so the check below cannot pass on something that
    // was already there.
    setClipboard(QStringLiteral("before"));
    // The menuFor() call with -1 left no row highlighted, so the row has to be chosen again before
    // the command runs.
    list.setHighlightRowID(0);
    kx::ui::MenuItem* chosen = menu->Item(1);
    EXPECT_TRUE(list.processSelectedContextualMenuItem.raise(list, chosen));
    EXPECT_EQ(clipboardText(), "iCloud.com.example.cloudy");
    // Without a chosen item the handler has to answer false and must not reach through the null
    // pointer.
    kx::ui::MenuItem* none = nullptr;
    EXPECT_FALSE(list.processSelectedContextualMenuItem.raise(list, none));
    EXPECT_EQ(entry(development), QStringList{"iCloud.$(bundleID)"}) << "stored unresolved";
}

TEST_F(OnlineServicesTest, TheFrameHidesItsHeaderControlsWhenCollapsed)
{
    OnlineServicesPage* p = page<OnlineServicesPage>();
    // The same text is the key of the stored collapsed state, as the restoredCollapsed() call
    // below shows. A page with another identifier would not find a state saved under this one.
    EXPECT_EQ(p->identifier, "iCloudShite");
    EXPECT_EQ(p->height(), 322);
    kx::ns::Object* icon = p->madeFrame()->sectionIcon()->NSImage();
    ASSERT_NE(icon, nullptr) << "the CoreTypes bundle's SidebariCloud";
    // AppKit draws a template image from its alpha channel alone and colours it to suit its
    // surroundings.
    EXPECT_TRUE(kx::ns::sendMessage(icon, "isTemplate", {}).toBool());
    EXPECT_EQ(p->appStoreOnly()->caption(), kLogo + " App Store Only");
    EXPECT_EQ(p->Label1()->text(), kLogo + " Push Notifications");
    EXPECT_EQ(p->appStoreOnly()->helpTag(),
              QStringLiteral("When unselected iCloud is enabled for Website Deployment as well as ") + kLogo +
                  QStringLiteral(" App Store Submission. Although iCloud is suppsoed to be supported for Website "
                                 "Deployment, many a developer has failed to make it \"Work\"."));
    // Two entries give the screenshot below a list with rows in it.
    p->productionContainers()->addnewEntry("iCloud.com.example.one", false);
    p->productionContainers()->addnewEntry("iCloud.com.example.two", false);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-online-services"))));
    EXPECT_TRUE(hasContent(screenshot(p->appStoreOnly()->widget(), QStringLiteral("pages-capabilities-app-store-only"))));
    // The caption's first character is the mark font's, not a missing-glyph box.
    const QStringList families = glyphFamilies(p->appStoreOnly()->widget()->font(), p->appStoreOnly()->caption());
    EXPECT_FALSE(families.contains("<missing>")) << families.join(", ").toStdString();
    // Runs come grouped by font, not in text order: the mark is asked for alone.
    const QStringList mark = glyphFamilies(p->appStoreOnly()->widget()->font(), p->appStoreOnly()->caption().left(1));
    EXPECT_EQ(mark, QStringList{QString::fromLatin1(kx::ui::kMarkFontFamily)}) << families.join(", ").toStdString();
    EXPECT_FALSE(glyphFamilies(p->Label1()->widget()->font(), p->Label1()->text()).contains("<missing>"));

    p->setCollapsed(true);
    // The collapse gets time to finish, since a height read too early need not be the final one.
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    // Both controls sit in the header, which is still on show at height 44. The lower height does
    // not cover them, so the page has to hide them itself and show them again when it opens.
    EXPECT_FALSE(p->iCloudStatus()->visible());
    EXPECT_FALSE(p->appStoreOnly()->visible());
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-online-services-collapsed"))));
    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 322);
    EXPECT_TRUE(p->iCloudStatus()->visible());
    EXPECT_TRUE(p->appStoreOnly()->visible());

    // A stored collapsed state comes back with the page, its header controls hidden.
    auto* restored = restoredCollapsed<OnlineServicesPage>(QStringLiteral("iCloudShite"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->madeFrame()->triangle()->value());
    EXPECT_FALSE(restored->iCloudStatus()->visible());
    EXPECT_FALSE(restored->appStoreOnly()->visible());
    // Here the page is opened by its triangle, where setCollapsed() was used above. Both ways have
    // to bring back the full height and the two header controls.
    restored->madeFrame()->triangle()->setValue(true);
    run(600);
    settle();
    EXPECT_EQ(restored->height(), 322);
    EXPECT_TRUE(restored->iCloudStatus()->visible());
    EXPECT_TRUE(restored->appStoreOnly()->visible());
}

} // namespace
} // namespace kxtest
