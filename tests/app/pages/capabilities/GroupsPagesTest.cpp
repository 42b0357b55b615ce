// The application-group and keychain-group pages: their frames (identifier,
// title, 151 high, collapse to 44 with the add button faded, a restored
// collapsed state), the add button's entry and tooltip, the keychain icon
// when the application is missing, and a fill that writes nothing.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/capabilities/cGroupAccessApplicationGroups.h"
#include "app/pages/capabilities/cGroupAccessKeychainGroups.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

namespace kxtest {
namespace {

// The two pages share the base accessGroupsPage, so one test body serves both: it takes an
// Expected row, has make() build the matching page, and compares what the page shows and stores
// with the row.
class GroupsPagesTest : public CapabilitiesTest {
protected:
    // What sets one page apart from the other. identifier doubles as the key of the stored
    // collapsed state, key is the entitlement the list edits, and png is the base name of the
    // screenshots, to which the collapse test adds "-collapsed".
    struct Expected {
        const char* title;
        const char* identifier;
        const char* key;
        const char* displayName;
        const char* png;
    };
    static constexpr Expected kApplication{"Application Groups", "accessApplicationGroups",
                                           "com.apple.security.application-groups", "Application Group",
                                           "pages-capabilities-application-groups"};
    static constexpr Expected kKeychain{"Keychain Access Groups", "accessKeychainGroups", "keychain-access-groups",
                                        "Keychain Access Groups", "pages-capabilities-keychain-groups"};

    // Compares the text of the identifier, so a copied row works as well; a row with any other
    // identifier gets the keychain page. prepare edits the document before the page shows it,
    // which is why a stored group is already a row when make() returns.
    accessGroupsPage* make(const Expected& e, const std::function<void(kestrixDocument&)>& prepare = {})
    {
        if (QString::fromLatin1(e.identifier) == "accessApplicationGroups")
            return page<cGroupAccessApplicationGroups>(prepare);
        return page<cGroupAccessKeychainGroups>(prepare);
    }
};

TEST_F(GroupsPagesTest, BothPagesAddTheTeamTokenAndFollowTheirKey)
{
    for (const Expected& e : {kApplication, kKeychain}) {
        SCOPED_TRACE(e.identifier);
        const QString key = QString::fromLatin1(e.key);
        accessGroupsPage* p = make(e, [&](kestrixDocument& doc) { storeArray(doc, key, {"group.kept"}); });
        EXPECT_EQ(p->identifier, e.identifier);
        EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), e.title);
        EXPECT_EQ(p->accessGroupList()->key(), key);
        EXPECT_EQ(p->accessGroupList()->displayName, e.displayName);
        EXPECT_EQ(p->groupAddButton()->helpTag(), "Add a Group Container ID to this application");
        EXPECT_EQ(p->accessGroupList()->rowCount(), 1);

        // Unguarded and unchecked: two clicks, two equal entries.
        p->groupAddButton()->Push();
        p->groupAddButton()->Push();
        settle();
        // The kept entry stays first and each click appends the token as literal text, with
        // nothing substituted for it.
        EXPECT_EQ(entry(key), (QStringList{"group.kept", "$(certTeamID).", "$(certTeamID)."}));
        // Two writes still read 1: this is a mark that the document changed, not a count of
        // changes.
        EXPECT_EQ(document->needsSaving(), 1);
        // The key of the sibling page: for keychain-access-groups it is the application-groups
        // key, and the reverse. It has to be absent in the second pass too, so each pass needs a
        // document of its own.
        const QString other = key.startsWith("keychain") ? QStringLiteral("com.apple.security.application-groups")
                                                         : QStringLiteral("keychain-access-groups");
        EXPECT_EQ(entry(other), QStringList{"<absent>"});
        EXPECT_TRUE(hasContent(screenshot(host->widget(), QString::fromLatin1(e.png))));
    }
}

TEST_F(GroupsPagesTest, TheFrameCollapsesWithTheAddButtonFaded)
{
    for (const Expected& e : {kApplication, kKeychain}) {
        SCOPED_TRACE(e.identifier);
        accessGroupsPage* p = make(e);
        EXPECT_EQ(p->height(), 151);
        EXPECT_TRUE(p->madeFrame()->triangle()->value());
        EXPECT_EQ(Tarnkit::alphaValue(*p->groupAddButton()), 1.0);

        p->setCollapsed(true);
        // The height and the fade are compared after the animation has run its course.
        run(600);
        settle();
        EXPECT_EQ(p->height(), 44);
        EXPECT_FALSE(p->madeFrame()->triangle()->value());
        EXPECT_EQ(Tarnkit::alphaValue(*p->groupAddButton()), 0.0);
        // The button is hidden by its alpha alone and stays enabled at 0.0.
        EXPECT_TRUE(p->groupAddButton()->enabled());
        EXPECT_TRUE(p->appGroups()->visible()) << "only the height changes";
        EXPECT_TRUE(stack->collapsed().value(QString::fromLatin1(e.identifier)).toBool());
        EXPECT_TRUE(hasContent(screenshot(host->widget(), QString::fromLatin1(e.png) + "-collapsed")));

        p->setCollapsed(false);
        run(600);
        settle();
        EXPECT_EQ(p->height(), 151);
        EXPECT_EQ(Tarnkit::alphaValue(*p->groupAddButton()), 1.0);
    }

    // A stored collapsed state comes back with the page.
    auto* restored = restoredCollapsed<cGroupAccessKeychainGroups>(QStringLiteral("accessKeychainGroups"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->madeFrame()->triangle()->value());
    EXPECT_EQ(Tarnkit::alphaValue(*restored->groupAddButton()), 0.0);
}

TEST_F(GroupsPagesTest, TheKeychainIconWithoutTheApplicationIsTheGenericOne)
{
    // The log is emptied just before the page is built, so the count of 1 below covers the lookups
    // of this page, and a second lookup would show as 2.
    logLines.clear();
    accessGroupsPage* p = make(kKeychain);
    EXPECT_NE(p->madeFrame()->sectionIcon()->NSImage(), nullptr);
    EXPECT_EQ(linesWith("AppKit.NSImage_withBundleIdentifier no URL for the bundleIdentifier: \"com.apple.keychainaccess\".")
                  .size(),
              1)
        << logLines.join("\n").toStdString();
    // The failed lookup affects the picture alone; adding a group still works.
    p->groupAddButton()->Push();
    EXPECT_EQ(entry("keychain-access-groups"), QStringList{"$(certTeamID)."});
}

} // namespace
} // namespace kxtest
