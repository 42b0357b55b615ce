// Sharing services ("NSSharingService"): named ways to hand items (files,
// texts) to another program. The GUI registers the services this machine
// offers at start-up; "sharingServicesForItems:" lists those that can take
// the items, in the order they were registered.
//
// Performing tells the service's delegate, by message, as the platform does:
// "sharingService:sourceWindowForShareItems:sharingContentScope:" before it
// starts, then "sharingService:didShareItems:" or
// "sharingService:didFailToShareItems:error:". The delegate is not retained:
// one that has gone hears nothing.
//
// Messages: sharingServicesForItems: (class), title, subject, setSubject:,
// delegate, setDelegate:, canPerformWithItems:, performWithItems:. Items
// travel as a QVariantList of values (Ref<Object> URLs or strings).
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kx::ui {

class NativeSharingService : public kx::ns::NativeObject {
public:
    // Does the sharing; false and a reason when it failed.
    using Perform = std::function<bool(const NativeSharingService& service, const QVariantList& items, QString& error)>;
    // Whether the service can take these items; none: any items.
    using Accepts = std::function<bool(const QVariantList& items)>;

    static const kx::ns::Class* nativeClass();

    // Registers a service under its title, replacing one of that title.
    static NativeSharingService* registerService(const QString& title, Perform perform, Accepts accepts = {});
    static void unregisterService(const QString& title);
    static QList<NativeSharingService*> services();
    static NativeSharingService* named(const QString& title);

    QString title() const { return m_title; }
    QString subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }
    // 0 when none is set or the one set has gone.
    kx::ns::Handle delegate() const;
    void setDelegate(kx::ns::Handle delegate) { m_delegate = delegate; }

    bool canPerformWithItems(const QVariantList& items) const;
    void performWithItems(const QVariantList& items);

private:
    NativeSharingService(QString title, Perform perform, Accepts accepts);

    QString m_title;
    QString m_subject;
    kx::ns::Handle m_delegate = 0;
    Perform m_perform;
    Accepts m_accepts;
};

} // namespace kx::ui
