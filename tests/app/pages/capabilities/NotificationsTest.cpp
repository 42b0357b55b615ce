// The notification style page and its picker: what each press stores (also
// a press on the choice already made), what a fill shows (and that it
// writes nothing), the picker centred in its box, the frame collapsing to
// its header and back, and the page's picture.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"
#include "tests/app/pages/capabilities/StoredValue.h"

#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"
#include "app/pages/rows/notificationTypeSelector.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"

#include "platform/foundation/Number.h"
#include "platform/ui/controls/Label.h"

#include <QTest>

namespace kxtest {
namespace {

using NotificationsPage = cGroupCapabilitiesNotifications;

const QString kStyleKey = QStringLiteral("NSUserNotificationAlertStyle");

class NotificationsPageTest : public CapabilitiesTest {
protected:
    // Writes the style directly into the infoPlist, past the picker. An empty text is stored as an
    // empty value, which is a different case from an absent key.
    static void storeStyle(kestrixDocument& doc, const QString& text)
    {
        doc.infoPlist()->value(kStyleKey, Foundation::NSString(text).get());
    }
    // Sends a real mouse click to the caption or the picture of a choice, so the picker's own
    // mouse handling is exercised and not just its setters. The point (10, 10) is relative to the
    // clicked widget. ASSERT_NE needs a void function and on failure leaves only this helper, not
    // the calling test.
    void press(NotificationsPage& p, int choice, bool onPicture)
    {
        notificationTypeSelector& picker = *p.typeSelector();
        QWidget* target = onPicture ? picker.tWell(choice)->widget() : picker.tLabel(choice)->widget();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
        settle();
    }
};

TEST_F(NotificationsPageTest, EveryPressStoresItsStyle)
{
    struct Case {
        const char* what;
        const char* stored; // before; nullptr: absent
        int choice;
        bool onPicture;
        // The quotes belong to the expected string: storedValue() gives text in quotes, so "alert"
        // here means a stored text.
        const char* expected;
    };
    const Case cases[] = {
        {"Alerts by caption", nullptr, 2, false, "\"alert\""},
        {"Alerts by picture", nullptr, 2, true, "\"alert\""},
        {"None", "alert", 0, false, "\"none\""},
        {"Banners is stored, not removed", "alert", 1, true, "\"banner\""},
        {"Banners already shown for an absent key", nullptr, 1, false, "\"banner\""},
        {"the choice already made is stored again", "none", 0, true, "\"none\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationsPage* p = page<NotificationsPage>([&](kestrixDocument& doc) {
            // Without a stored text the key stays absent, and the picker then starts on choice 1.
            if (c.stored)
                storeStyle(doc, QString::fromLatin1(c.stored));
        });
        press(*p, c.choice, c.onPicture);
        // For the last two cases this value is the same before and after the press. With an absent
        // key the picker already shows 1, a press on 1 leaves it there, and "banner" must be
        // stored all the same. Storing only on a changed value would break this.
        EXPECT_EQ(p->typeSelector()->value(), c.choice);
        EXPECT_EQ(storedValue(*document->infoPlist(), kStyleKey), c.expected);
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(NotificationsPageTest, AFillShowsTheStoredStyleAndWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        int shown;
        const char* reads;
    };
    // Absent and empty both mean banner, and letter case is ignored. Whatever else is stored shows
    // as none: "alerts" is not matched by its beginning, and the number 2 is not taken as the
    // index of Alerts but gives 0.
    const Case cases[] = {
        {"absent", {}, 1, "banner"},
        {"empty text", [](kestrixDocument& d) { storeStyle(d, ""); }, 1, "banner"},
        {"banner", [](kestrixDocument& d) { storeStyle(d, "banner"); }, 1, "banner"},
        {"alert", [](kestrixDocument& d) { storeStyle(d, "alert"); }, 2, "alert"},
        {"none", [](kestrixDocument& d) { storeStyle(d, "none"); }, 0, "none"},
        {"misspelt", [](kestrixDocument& d) { storeStyle(d, "alerts"); }, 0, "none"},
        {"letter case only differs", [](kestrixDocument& d) { storeStyle(d, "Alert"); }, 2, "alert"},
        {"upper case banner", [](kestrixDocument& d) { storeStyle(d, "BANNER"); }, 1, "banner"},
        {"a number", [](kestrixDocument& d) { d.infoPlist()->value(kStyleKey, kx::ns::Number::withLong(2).get()); }, 0,
         "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationsPage* p = page<NotificationsPage>([&](kestrixDocument& doc) {
            // The absent case has an empty std::function, and calling one throws, hence the test.
            if (c.prepare)
                c.prepare(doc);
        });
        // Read once the page is built, so the comparison below brackets the explicit fill. "Alert"
        // must still be "Alert" afterwards, although the picker reads "alert".
        const QString before = storedValue(*document->infoPlist(), kStyleKey);
        fill(p);
        EXPECT_EQ(p->typeSelector()->value(), c.shown);
        EXPECT_EQ(p->typeSelector()->stringValue(), c.reads);
        // Checks all the choices, so that exactly one is highlighted and no earlier highlight is
        // left over.
        for (int i = 0; i < notificationTypeSelector::kChoices; ++i)
            EXPECT_EQ(p->typeSelector()->highlighted(i), i == c.shown) << i;
        EXPECT_EQ(storedValue(*document->infoPlist(), kStyleKey), before);
        EXPECT_EQ(document->needsSaving(), 0);
    }
}

TEST_F(NotificationsPageTest, ThePickerChoosesByCodeWithoutAnEvent)
{
    // A picker on its own, with no page or document. It starts on 0, whereas a page without the
    // key shows 1; that default comes from setStringValue(), which turns a null text into 1
    // further down.
    notificationTypeSelector picker;
    int raised = 0;
    picker.valueChanged.attach([&](notificationTypeSelector&) { ++raised; });
    EXPECT_EQ(picker.value(), 0);
    EXPECT_EQ(picker.stringValue(), "none");
    const char* texts[] = {"none", "banner", "alert"};
    for (int v = 0; v < 3; ++v) {
        picker.setValue(v);
        EXPECT_EQ(picker.stringValue(), texts[v]);
        EXPECT_TRUE(picker.highlighted(v));
        // The remainder wraps the neighbour round: 0 checks 1, 1 checks 2, and 2 checks 0.
        EXPECT_FALSE(picker.highlighted((v + 1) % 3));
    }
    // Any number is kept; there is no fourth caption to highlight.
    picker.setValue(7);
    EXPECT_EQ(picker.value(), 7);
    // A number without a caption reads as empty text. That does not lead back to the number: 7
    // gives "", and an empty text set on the picker gives 1.
    EXPECT_EQ(picker.stringValue(), "");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(picker.highlighted(i)) << i;
    picker.setStringValue(QString());
    EXPECT_EQ(picker.value(), 1);
    // Checked after all the setters, so it covers the loop, the 7 and the null text alike. A
    // setter that raised the event would make a fill look like a press.
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(picker.tLabel(0)->text(), "None");
    EXPECT_EQ(picker.tLabel(1)->text(), "Banners");
    EXPECT_EQ(picker.tLabel(2)->text(), "Alerts");
}

TEST_F(NotificationsPageTest, ThePickerStaysCentredInItsBox)
{
    NotificationsPage* p = page<NotificationsPage>();
    notificationTypeSelector* picker = p->typeSelector();
    EXPECT_EQ(picker->width(), 386);
    EXPECT_EQ(picker->top(), 46);
    // A lambda, so the box is measured at the time of the call. The box's own left is added
    // because the picker is placed in the same coordinates as the box, not inside it.
    auto expectedLeft = [&] { return p->general()->left() + (p->general()->width() - 386) / 2; };
    EXPECT_EQ(picker->left(), expectedLeft());

    // The row grown until the box is 561 wide: 20 + 87.5, the fraction dropped.
    p->general()->setWidth(561);
    p->updateLayout();
    EXPECT_EQ(picker->left(), 107);
    EXPECT_EQ(picker->width(), 386);
    EXPECT_EQ(picker->top(), 46);

    // An even remainder this time: 538 - 386 = 152, half is 76, and 20 + 76 = 96.
    p->general()->setWidth(538);
    p->updateLayout();
    EXPECT_EQ(picker->left(), 96);
}

TEST_F(NotificationsPageTest, TheFrameCollapsesToItsHeaderAndBack)
{
    NotificationsPage* p = page<NotificationsPage>([](kestrixDocument& d) { storeStyle(d, "alert"); });
    EXPECT_EQ(p->identifier, "notificationOptions");
    EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), "Default Notification Style");
    EXPECT_NE(p->madeFrame()->sectionIcon()->NSImage(), nullptr) << "the Notifications picture";
    EXPECT_EQ(p->height(), 162);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-notifications"))));

    // Collapsed through the triangle here and opened through setCollapsed() below, so each side is
    // seen to update the other.
    p->madeFrame()->triangle()->setValue(false);
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(p->general()->visible()) << "only the height changes";
    // The stack keeps the state under the page's identifier, apart from the document, which is why
    // collapsing leaves needsSaving at 0.
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("notificationOptions")).toBool());

    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 162);
    EXPECT_TRUE(p->madeFrame()->triangle()->value());
    EXPECT_EQ(document->needsSaving(), 0) << "collapsing writes nothing";

    // A stored collapsed state comes back with the page.
    auto* restored = restoredCollapsed<NotificationsPage>(QStringLiteral("notificationOptions"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    // The triangle has to be restored along with the height, or it would show an open section
    // above a collapsed one.
    EXPECT_FALSE(restored->madeFrame()->triangle()->value());
}

} // namespace
} // namespace kxtest
