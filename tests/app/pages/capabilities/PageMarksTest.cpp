// One user change on the pages whose controls write a hooked dictionary
// marks the document once: the Apple Events switch (bound) and the
// notification style picker.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"
#include "tests/support/CountingDocument.h"

#include "app/pages/capabilities/cGroupAccessAppleScript.h"
#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"
#include "app/pages/rows/notificationTypeSelector.h"

#include "app/controls/small/TWSwitch.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/kestrixDocument.h"

#include "platform/foundation/Number.h"

#include <QTest>

namespace kxtest {
namespace {

const QString kAutomation = QStringLiteral("com.apple.security.automation.apple-events");

class PageMarksTest : public CapabilitiesTest {
protected:
    // A new page of that class filled from a new counting document.
    template <typename Page>
    Page* countedPage(bool automationOn = false)
    {
        stack->deleteAllItems();
        settle();
        counting = CountingDocument::make();
        if (automationOn)
            counting->entitlements()->value(kAutomation, kx::ns::Number::withBool(true).get());
        counting->setNeedsSaving(0);
        document = counting;
        host->setDocument(counting);
        auto* made = add(new Page());
        fill(made);
        counting->marks = 0;
        return made;
    }
    std::shared_ptr<CountingDocument> counting;
};

TEST_F(PageMarksTest, TheAppleEventsSwitchStoresByTheEntitlementRuleAndMarksOnce)
{
    cGroupAccessAppleScript* p = countedPage<cGroupAccessAppleScript>();
    // As a click does: the new state, then the switch's action.
    p->TWSwitch1()->value(true);
    p->TWSwitch1()->fireAction();
    EXPECT_TRUE(counting->entitlements()->value(kAutomation).toBool());
    EXPECT_EQ(counting->marks, 1);
    p->TWSwitch1()->value(false);
    p->TWSwitch1()->fireAction();
    EXPECT_FALSE(counting->entitlements()->hasKey(kAutomation));
    EXPECT_EQ(counting->marks, 2);

    // A fill from a stored YES shows it on and marks nothing.
    p = countedPage<cGroupAccessAppleScript>(true);
    EXPECT_TRUE(p->TWSwitch1()->value());
    EXPECT_EQ(counting->marks, 0);
    EXPECT_EQ(counting->needsSaving(), 0);
}

TEST_F(PageMarksTest, APressOnTheNotificationStyleMarksOnce)
{
    cGroupCapabilitiesNotifications* p = countedPage<cGroupCapabilitiesNotifications>();
    QWidget* target = p->typeSelector()->tWell(2)->widget();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(counting->infoPlist()->value(QStringLiteral("NSUserNotificationAlertStyle")).toString(),
              QStringLiteral("alert"));
    EXPECT_EQ(counting->marks, 1);
}

} // namespace
} // namespace kxtest
