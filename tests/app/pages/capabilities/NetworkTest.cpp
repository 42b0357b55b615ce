// The network access page: the client and server boxes (YES or removed,
// removed only when there, a stored NO), the local-network usage text
// (blank removes always, no marks), the fill and the frame.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/capabilities/cGroupAccessNetworking.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/sharedStrings.h"

#include "platform/core/JSONItem.h"
#include "platform/foundation/Number.h"
#include "platform/ui/controls/Label.h"

namespace kxtest {
namespace {

using NetworkPage = cGroupAccessNetworking;

// The keys are written out here instead of being read from the page, so a changed key in the page
// fails these tests. The first two are looked up in the document's entitlements, the third in its
// infoPlist.
const QString kClient = QStringLiteral("com.apple.security.network.client");
const QString kServer = QStringLiteral("com.apple.security.network.server");
const QString kUsage = QStringLiteral("NSLocalNetworkUsageDescription");

class NetworkTest : public CapabilitiesTest {
protected:
    // Turns a stored value into text so that absent, boolean and text states all compare with one
    // string. Nil is tested first, which keeps an absent key ("<absent>") apart from a stored
    // false ("NO"); the boxes treat those two differently.
    static QString shown(const kx::Variant& value)
    {
        if (value.isNil())
            return QStringLiteral("<absent>");
        if (value.kind() == kx::Variant::Boolean)
            return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
        return value.toString();
    }
    QString entitlement(const QString& key) const { return shown(document->entitlements()->value(key)); }
};

TEST_F(NetworkTest, EachBoxWritesOnlyItsOwnKey)
{
    struct Case {
        const char* what;
        // A pointer to the page's getter, not to a box: each page made in the loop has its own
        // boxes, so the getter is called again on the current page.
        TWCheckBox* (NetworkPage::*box)() const;
        QString key;
        // The neighbouring key, expected to stay absent while this box is ticked; a handler that
        // wrote both keys would fail here.
        QString other;
    };
    const Case cases[] = {
        {"client", &NetworkPage::networkClient, kClient, kServer},
        {"server", &NetworkPage::networkServer, kServer, kClient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkPage* p = page<NetworkPage>();
        TWCheckBox* box = (p->*c.box)();
        EXPECT_EQ(box->tag.toString(), c.key) << "the key is the tag its Open gives";
        box->setValue(true);
        EXPECT_EQ(entitlement(c.key), "YES");
        EXPECT_EQ(entitlement(c.other), "<absent>");
        EXPECT_EQ(document->needsSaving(), 1);
        // Back to 0, so the 1 expected after the clear can only come from the clear and not from
        // the tick before it.
        document->setNeedsSaving(0);
        box->setValue(false);
        EXPECT_EQ(entitlement(c.key), "<absent>");
        EXPECT_EQ(document->needsSaving(), 1);

        // Removed elsewhere while shown: the clear changes and marks nothing.
        box->setValue(true);
        // Removed straight from the entitlements, without going through the box. The box stays
        // ticked, so the clear below is still a real change of its value, but finds no key to
        // remove.
        document->entitlements()->remove(c.key);
        document->setNeedsSaving(0);
        // Taken after the direct removal, so the comparison covers the clear alone: it must add no
        // undo step.
        const std::size_t undoBefore = document->undoStack().size();
        box->setValue(false);
        EXPECT_EQ(entitlement(c.key), "<absent>");
        EXPECT_EQ(document->needsSaving(), 0);
        EXPECT_EQ(document->undoStack().size(), undoBefore);

        // A stored NO shows cleared and stays until tick and clear.
        p = page<NetworkPage>([&](kestrixDocument& doc) {
            // With a second argument value() stores, with the key alone it reads, as entitlement()
            // does.
            doc.entitlements()->value(c.key, kx::ns::Number::withBool(false).get());
        });
        // The new page has its own box; the pointer from the earlier page must not be used any
        // more.
        box = (p->*c.box)();
        EXPECT_FALSE(box->value());
        EXPECT_EQ(entitlement(c.key), "NO");
        // The box already reads false, so it has to be ticked before it can be cleared. The key
        // goes from NO to YES to absent, never back to NO.
        box->setValue(true);
        EXPECT_EQ(entitlement(c.key), "YES");
        box->setValue(false);
        EXPECT_EQ(entitlement(c.key), "<absent>");
    }
}

TEST_F(NetworkTest, TheUsageTextIsStoredWholeAndABlankOneAlwaysAsksForTheRemoval)
{
    NetworkPage* p = page<NetworkPage>();
    EXPECT_EQ(p->networkUsage()->tag, kUsage);
    EXPECT_EQ(p->networkUsage()->hint(), "Local Network usage (macOS 11.0+)");
    EXPECT_EQ(p->networkUsage()->helpTag(), sharedStrings::kPrivacyHelpTag());
    // Counts the raises of the required-fields event from here on. The lambda holds a reference to
    // this local, which therefore has to outlive every edit made below.
    int passes = 0;
    p->updateRequiredFieldsEvent.attach([&passes](controlsHolder&, bool) { ++passes; });

    // The outer spaces are part of the expected value: blankness decides whether the key is kept,
    // but the text itself is stored untrimmed.
    p->networkUsage()->setText(QStringLiteral(" Finds printers "));
    EXPECT_EQ(shown(document->infoPlist()->value(kUsage)), " Finds printers ");
    EXPECT_EQ(document->needsSaving(), 1);
    p->networkUsage()->setText(QStringLiteral("  "));
    EXPECT_EQ(shown(document->infoPlist()->value(kUsage)), "<absent>");
    document->setNeedsSaving(0);
    // A tab differs from the two spaces already in the field, so this is a new edit that is blank
    // again. The key is gone by now, yet the document is marked, unlike a box cleared on an absent
    // key.
    p->networkUsage()->setText(QStringLiteral("\t"));
    EXPECT_EQ(document->needsSaving(), 1) << "the removal is asked for though the key is absent";
    EXPECT_EQ(passes, 0) << "the network page has no marks";
    EXPECT_EQ(document->entitlements()->count(), 0);
}

TEST_F(NetworkTest, AFillShowsTheDocumentAndWritesNothing)
{
    NetworkPage* p = page<NetworkPage>();
    EXPECT_FALSE(p->networkClient()->value());
    EXPECT_FALSE(p->networkServer()->value());
    EXPECT_EQ(p->networkUsage()->text(), "");

    p = page<NetworkPage>([](kestrixDocument& doc) {
        // Only the server key is set, so a page that swapped its two boxes would fail.
        doc.entitlements()->value(kServer, kx::ns::Number::withBool(true).get());
        // Three spaces typed into the field would remove the key. Stored beforehand, they must be
        // shown and kept, which proves that filling does not run the edit's removal.
        doc.infoPlist()->value(kUsage, Foundation::NSString(QStringLiteral("   ")).get());
    });
    EXPECT_FALSE(p->networkClient()->value());
    EXPECT_TRUE(p->networkServer()->value());
    EXPECT_EQ(p->networkUsage()->text(), "   ");
    EXPECT_EQ(shown(document->infoPlist()->value(kUsage)), "   ") << "a fill removes nothing";
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-network"))));
}

TEST_F(NetworkTest, TheFrameCollapsesTo44AndBack)
{
    NetworkPage* p = page<NetworkPage>();
    EXPECT_EQ(p->identifier, "appSandboxNetworkAccessAndUsage");
    EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), "Network Access");
    EXPECT_EQ(p->madeFrame()->sectionIcon()->NSImage(), AppKit::NSImage_withName(QStringLiteral("NSImageNameNetwork")));
    EXPECT_EQ(p->height(), 112);
    EXPECT_EQ(p->tLabel(0)->text(), "UDP Privacy");
    EXPECT_EQ(p->tLabel(1)->text(), "App Sandbox");
    // The escapes are UTF-8 bytes, three to one arrow, so fromUtf8 is needed; read as Latin-1 they
    // would become three characters each.
    EXPECT_EQ(p->networkClient()->caption(), QString::fromUtf8("\xE2\x86\x91 Client (Connect to)"));
    EXPECT_EQ(p->networkServer()->caption(), QString::fromUtf8("\xE2\x86\x93 Server (Listening)"));

    p->setCollapsed(true);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    // The triangle follows setCollapsed: false means collapsed, the opposite sense of collapsed().
    EXPECT_FALSE(p->madeFrame()->triangle()->value());
    EXPECT_TRUE(p->madeFrame()->body()->visible()) << "only the height changes";
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-network-collapsed"))));
    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 112);

    // The name passed is the page's identifier, as checked above. The collapsed state is found by
    // it, so a renamed identifier would lose states already stored.
    auto* restored = restoredCollapsed<NetworkPage>(QStringLiteral("appSandboxNetworkAccessAndUsage"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
}

} // namespace
} // namespace kxtest
