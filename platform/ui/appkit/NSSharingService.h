// NSSharingService: services registered by name (the GUI registers the ones
// it can run, such as mail through the desktop's mail tool). A service
// object has a delegate; performWithItems: runs the service and tells the
// delegate sharingService:didShareItems: or
// sharingService:didFailToShareItems:error: (an NSError with the reason).
// sharingServicesForItems: lists every registered service, in the order of
// registration.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kx::ui::appkit {

class NSSharingService : public kx::ns::NativeObject {
public:
    // Runs the service on the items and the service's subject and
    // recipients; answers the reason when it failed.
    using Perform = std::function<std::optional<QString>(const NSSharingService& service, const QVariantList& items)>;

    static const kx::ns::Class* objectClass();
    // Registers (or replaces) a service; an empty perform removes it.
    static void registerService(const QString& name, const QString& title, Perform perform);
    static QStringList registeredNames();
    // A new service object of a registered name; nil for others.
    static kx::ns::Ref<NSSharingService> named(const QString& name);

    QString name() const { return m_name; }
    QString title() const { return m_title; }
    QString subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }
    QStringList recipients() const { return m_recipients; }
    void setRecipients(const QStringList& recipients) { m_recipients = recipients; }
    kx::ns::Handle delegate() const { return m_delegate; }
    void setDelegate(kx::ns::Handle delegate) { m_delegate = delegate; }

    // Runs the service and tells the delegate how it went.
    void performWithItems(const QVariantList& items);

private:
    NSSharingService(QString name, QString title, Perform perform);
    QString m_name;
    QString m_title;
    Perform m_perform;
    QString m_subject;
    QStringList m_recipients;
    kx::ns::Handle m_delegate = 0;
};

void installSharingServiceMessages();

} // namespace kx::ui::appkit
