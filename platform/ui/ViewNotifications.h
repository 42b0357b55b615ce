// Notifications that views post about themselves (a frame change), delivered
// by selector to the observers registered for them: a notification is a
// QVariantMap with "name", "object" (the view's handle) and "userInfo", sent
// as the one argument of the observer's selector through the run-time's
// method table. The notification centre of the native side registers its
// view observers here.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QByteArray>
#include <QString>

namespace kx::ui {

class ViewNotifications {
public:
    static inline const QString frameDidChange = QStringLiteral("NSViewFrameDidChangeNotification");

    // object 0 observes the name for every view.
    static void addObserver(kx::ns::Handle observer, const QByteArray& selector, const QString& name, kx::ns::Handle object);
    // An empty name or object 0 removes the observer's registrations for any.
    static void removeObserver(kx::ns::Handle observer, const QString& name = {}, kx::ns::Handle object = 0);
    // Sends the notification to every observer of the name and object, in
    // the order they were added; an observer that is no longer live is skipped.
    static void post(const QString& name, kx::ns::Handle object);
    static int observerCount();
};

} // namespace kx::ui
