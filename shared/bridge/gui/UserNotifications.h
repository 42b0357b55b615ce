// User notifications: a notification with texts, image, buttons, sound and
// user information, delivered to and removed from the notification centre.
//
// This machine has no notification centre of the platform's kind: delivered
// and removed notifications are kept by the centre (tests read them) and, when
// KX_NOTIFICATION_RECORD names a file, recorded there one JSON line each.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/core/Pair.h"
#include "platform/foundation/Dictionary.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace userNotifications {

enum NSUserNotificationActivationType {
    NSUserNotificationActivationTypeNone = 0,
    NSUserNotificationActivationTypeContentsClicked = 1,
    NSUserNotificationActivationTypeActionButtonClicked = 2,
    NSUserNotificationActivationTypeReplied = 3,
    NSUserNotificationActivationTypeAdditionalActionClicked = 4,
};

// Nothing sets it: notifications always go through the user-notification centre.
inline bool useUNUserNotifications = false;

// Whether a delivered notification reaches the user's screen, and its
// buttons can be pressed: never here, where the centre only keeps and
// records them. What the user must see or answer needs another way.
inline constexpr bool notificationsReachTheScreen = false;

// The shared centre (not retained; it lives for the run).
kx::ns::Object* defaultUserNotificationCenter();

class userNotification : public Foundation::OSObject {
public:
    using OSObject::OSObject;
    // A new native notification that the wrapper owns.
    userNotification();

    QString title() const;
    void setTitle(const QString& value);
    QString subtitle() const;
    void setSubtitle(const QString& value);
    QString informativeText() const;
    void setInformativeText(const QString& value);
    // Borrowed image object.
    kx::ns::Object* contentNSImage() const;
    void setContentNSImage(kx::ns::Object* image);
    QString identifier() const;
    void setIdentifier(const QString& value);
    bool hasActionButton() const;
    void setHasActionButton(bool value);
    QString actionButtonTitle() const;
    void setActionButtonTitle(const QString& value);
    QString otherButtonTitle() const;
    void setOtherButtonTitle(const QString& value);
    QString soundName() const;
    void setSoundName(const QString& value);
    // Borrowed dictionary.
    kx::ns::Dictionary* userInfoNSDictionary() const;
    void setUserInfoNSDictionary(kx::ns::Dictionary* userInfo);

    NSUserNotificationActivationType activationType() const;
    // (identifier, title) of the additional action the user chose, or nothing.
    std::optional<kx::Pair> additionalActivationAction() const;

    void deliverNotification();
    void removeFromDisplay();
    // Pairs of (identifier, title); an empty list changes nothing.
    void setAdditionalActions(const QList<kx::Pair>& actions);
};

// The centre's view, for the program's tests and the activation of a shown
// notification (which the desktop would report).
QList<kx::ns::Object*> deliveredNotifications();
void activate(kx::ns::Object* notification, NSUserNotificationActivationType type, const QString& actionIdentifier = {});
// What the program does when the user activates one of its notifications,
// called after the activation is recorded; none by default.
using ActivationHandler = std::function<void(kx::ns::Object* notification)>;
void setActivationHandler(ActivationHandler handler);

} // namespace userNotifications
