// Notification centres: the default one and the workspace's. Both deliver on
// the posting thread, at once, to each matching observer in the order they
// were added; an observer removed while a notification is delivered gets no
// more of it, one added then takes part from the next post.
//
// An observer is a handle with a selector (sent the notification as its one
// argument) or a callable (the block form). A name and an object of 0 / empty
// match every notification. Notifications are QVariantMaps with "name",
// "object" (a handle) and "userInfo" (a QVariantMap), as in messages.
//
// Messages: addObserver:selector:name:object:, addObserverForName:object:
// queue:usingBlock: (the block is a std::function in the value; the answer is
// the token object to remove), removeObserver:, removeObserver:name:object:,
// postNotificationName:object:, postNotificationName:object:userInfo:,
// postNotification:.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kx::ns {

class NotificationCenter : public NativeObject {
public:
    using Block = std::function<void(const QVariantMap& notification)>;

    static const Class* objectClass();
    static NotificationCenter* defaultCenter();
    static NotificationCenter* workspaceCenter();

    void addObserver(Handle observer, const QByteArray& selector, const QString& name, Handle object);
    // Answers the token that removeObserver takes.
    Handle addObserver(const QString& name, Handle object, Block block);
    void removeObserver(Handle observer);
    void removeObserver(Handle observer, const QString& name, Handle object);

    void post(const QString& name, Handle object = 0, const QVariantMap& userInfo = {});
    void post(const QVariantMap& notification);

    // How many observers are registered (tests).
    int observerCount() const;

    static QVariantMap notification(const QString& name, Handle object, const QVariantMap& userInfo = {});

private:
    explicit NotificationCenter(const QString& description);
    QString description() const override { return m_description; }

    struct Observer {
        Handle observer = 0;
        QByteArray selector;
        QString name;
        Handle object = 0;
        Block block;
        Ref<Object> token;
        quint64 serial = 0;
    };
    bool isRegistered(quint64 serial) const;
    QString m_description;
    mutable QMutex m_mutex;
    QList<Observer> m_observers;
    quint64 m_nextSerial = 1;
};

} // namespace kx::ns

Q_DECLARE_METATYPE(kx::ns::NotificationCenter::Block)
