/*
 * Takes one notification through its life: created, filled in, delivered, activated through an
 * additional action and removed from display. Delivery is observed by looking for the native
 * handle in deliveredNotifications, and activate plays the part of the user's click.
 */
#include "shared/bridge/gui/UserNotifications.h"

#include "platform/foundation/String.h"

#include <gtest/gtest.h>

namespace userNotifications {
namespace {

TEST(UserNotifications, PropertiesDeliveryAndActions)
{
    userNotification note;
    ASSERT_NE(note.Handle(), nullptr);
    EXPECT_EQ(note.Handle()->retainCount(), 1);
    note.setTitle("Done");
    note.setInformativeText("The archive is ready.");
    auto info = kx::ns::Dictionary::make({{"path", kx::ns::String::make("/tmp/x")}});
    note.setUserInfoNSDictionary(info.get());
    EXPECT_EQ(note.title(), "Done");
    EXPECT_EQ(note.userInfoNSDictionary()->objectForKey("path")->description(), "/tmp/x");
    EXPECT_EQ(note.activationType(), NSUserNotificationActivationTypeNone);
    // Before an activation there is no chosen action, so the result has to be tested before it is
    // dereferenced.
    EXPECT_FALSE(note.additionalActivationAction());

    note.setAdditionalActions({{"open", "Open"}, {"show", "Show"}});
    note.setAdditionalActions({});   // changes nothing
    note.deliverNotification();
    EXPECT_TRUE(deliveredNotifications().contains(note.Handle()));
    activate(note.Handle(), NSUserNotificationActivationTypeAdditionalActionClicked, "show");
    EXPECT_EQ(note.activationType(), NSUserNotificationActivationTypeAdditionalActionClicked);
    ASSERT_TRUE(note.additionalActivationAction());
    // The action is found by its identifier "show", and its right side is the title. Finding it
    // also shows that the empty list set earlier did not clear the actions.
    EXPECT_EQ(note.additionalActivationAction()->right.toString(), "Show");
    note.removeFromDisplay();
    EXPECT_FALSE(deliveredNotifications().contains(note.Handle()));
}

} // namespace
} // namespace userNotifications
