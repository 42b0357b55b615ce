// respondsToSelector: and NSClassFromString against the emulated system: each
// fallback the program chooses is reachable at 10.13, 10.14, 10.15 and 11;
// window tabbing is never offered.
#include "platform/foundation/NativeObject.h"
#include "platform/ui/appkit/Availability.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"

using namespace appkittest;
using kx::ui::appkit::NSClassFromString;

namespace {

// Sets the sandbox to one macOS version after another and asks which classes and selectors can be
// found. The runtime is installed once per test, and the version changes afterwards, so the
// answers must be worked out at the time of the question. A name is offered when the version has
// it and something implements it; both conditions are tested, through class lookups and through
// respondsToSelector on classes and live objects.
class AvailabilityTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
    }
};

// Asks the class object itself, so it covers class methods such as colour getters; instance
// methods go through instancesRespondToSelector: or a real instance.
bool classResponds(const char* className, const char* selector)
{
    return kx::ns::respondsToSelector(cls(className), selector);
}

TEST_F(AvailabilityTest, NewerMessagesAndClassesAppearWithTheirSystem)
{
    // Each flag stands for a group of names that arrive with the version beside it.
    struct Row {
        const char* version;
        bool findHighlight;    // 10.13
        bool accent;           // 10.14
        bool indigo;           // 10.15
        bool symbols;          // 11
    };
    // Flags stay true once they have turned true: 14.5 expects the same as 11.7, so later systems
    // keep what earlier ones brought.
    const Row rows[] = {
        {"10.13.6", true, false, false, false},
        {"10.14.6", true, true, false, false},
        {"10.15.7", true, true, true, false},
        {"11.7", true, true, true, true},
        {"14.5", true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        m_sandbox.setMacOSVersion(QString::fromLatin1(row.version));
        EXPECT_EQ(classResponds("NSColor", "findHighlightColor"), row.findHighlight);
        EXPECT_EQ(classResponds("NSColor", "controlAccentColor"), row.accent);
        EXPECT_EQ(classResponds("NSColor", "unemphasizedSelectedContentBackgroundColor"), row.accent);
        EXPECT_EQ(classResponds("NSColor", "alternatingContentBackgroundColors"), row.accent);
        EXPECT_EQ(classResponds("NSColor", "systemIndigoColor"), row.indigo);
        // Needs both the system and a registered class: at 10.15.7 the lookup may still be null if
        // no NSSwitch is registered, and at 10.14.6 it must be null even if one is.
        EXPECT_EQ(NSClassFromString(QStringLiteral("NSSwitch")) != nullptr, row.indigo && cls("NSSwitch"));
        EXPECT_EQ(classResponds("NSImage", "imageWithSystemSymbolName:accessibilityDescription:"), row.symbols);
        EXPECT_EQ(classResponds("NSAppearance", "currentDrawingAppearance"), row.symbols);
        EXPECT_EQ(kx::ns::sendMessage(cls("NSColor"), "instancesRespondToSelector:", {QByteArray("CGColor")}).toBool(), true);
        // The fallbacks are always there.
        EXPECT_TRUE(classResponds("NSColor", "selectedMenuItemColor"));
        EXPECT_TRUE(classResponds("NSColor", "systemPurpleColor"));
        EXPECT_TRUE(classResponds("NSColor", "systemYellowColor"));
        EXPECT_TRUE(classResponds("NSAppearance", "currentAppearance"));
        EXPECT_TRUE(classResponds("NSColor", "controlAlternatingRowBackgroundColors"));
        // A class the table does not list is found as registered.
        EXPECT_EQ(NSClassFromString(QStringLiteral("NSColor")), cls("NSColor"));
        EXPECT_EQ(NSClassFromString(QStringLiteral("NSNoSuchThing")), nullptr);
    }
}

TEST_F(AvailabilityTest, SelectorsOfLaterSystemsOnInstancesAndWindowTabbing)
{
    // Registers a class under a name that the version check knows, so that its absence at 10.15.7
    // can come from the version alone.
    const kx::ns::Class* searchItem = kx::ns::Class::registerClass(QStringLiteral("NSSearchToolbarItem"), kx::ns::Class::NSObject());
    // The body does nothing, as it is never sent; the method just has to exist.
    searchItem->addMethod("setSearchField:", [](Handle, const QByteArray&, const QVariantList&) { return QVariant(); });
    auto item = kx::ns::NativeObject::make(searchItem);

    // The class is registered and the instance already made, yet both the name and the selector
    // must be hidden at this version.
    m_sandbox.setMacOSVersion(QStringLiteral("10.15.7"));
    EXPECT_EQ(NSClassFromString(QStringLiteral("NSSearchToolbarItem")), nullptr);
    EXPECT_FALSE(kx::ns::respondsToSelector(item.get(), "setSearchField:"));
    // Nothing is registered or created again: the same class and the same object answer
    // differently once the version is 11.0.
    m_sandbox.setMacOSVersion(QStringLiteral("11.0"));
    EXPECT_EQ(NSClassFromString(QStringLiteral("NSSearchToolbarItem")), searchItem);
    EXPECT_TRUE(kx::ns::respondsToSelector(item.get(), "setSearchField:"));
    // A selector of the table that nothing implements still answers no.
    EXPECT_FALSE(kx::ns::respondsToSelector(item.get(), "setSubtitle:"));

    ShownWindow shown;
    // Asked at 11.0, where the other names have become available, so the refusal does not come
    // from an old version.
    EXPECT_FALSE(kx::ns::respondsToSelector(cls("NSWindow"), "setAllowsAutomaticWindowTabbing:"));
    EXPECT_FALSE(kx::ns::respondsToSelector(shown.window->handle(), "newWindowForTab:"));
    // Shows that the handle does reach a window that answers, so the refusal above concerns the
    // selector and not the receiver.
    EXPECT_TRUE(kx::ns::respondsToSelector(shown.window->handle(), "contentView"));
}

} // namespace
