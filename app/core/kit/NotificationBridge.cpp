#include "app/core/kit/NotificationBridge.h"

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "shared/kit/Log.h"

#include <QMutexLocker>

#include <atomic>

namespace Tarnkit {

using kx::ns::Handle;

namespace {

std::atomic<int> g_liveNotifications{0};

// A notification as an object: what the queue holds a reference to and
// what handlers get the handle of. It answers name, object and userInfo.
class Notification : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass()
    {
        static const kx::ns::Class* const cls = [] {
            const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSNotification"), kx::ns::Class::NSObject());
            const auto field = [made](const char* selector, QString key) {
                made->addMethod(selector, [key](Handle, const QByteArray&, const QVariantList&) -> QVariant {
                    auto* note = dynamic_cast<Notification*>(kx::ns::currentReceiverObject());
                    return note ? note->m_notification.value(key) : QVariant();
                }, "@@:");
            };
            field("name", QStringLiteral("name"));
            field("object", QStringLiteral("object"));
            field("userInfo", QStringLiteral("userInfo"));
            return made;
        }();
        return cls;
    }

    explicit Notification(QVariantMap notification) : NativeObject(objectClass()), m_notification(std::move(notification))
    {
        ++g_liveNotifications;
    }
    ~Notification() override { --g_liveNotifications; }

    QString name() const { return m_notification.value(QStringLiteral("name")).toString(); }

private:
    QVariantMap m_notification;
};

// Which bridge an observer object belongs to.
constexpr char kBridgeKey[] = "TWNotificationObserver.bridge";

} // namespace

NotificationBridge::NotificationBridge() = default;

NotificationBridge::~NotificationBridge()
{
    if (m_observer)
        kx::ns::setAssociatedObject(m_observer, kBridgeKey, QVariant());
    QMutexLocker lock(&m_queueMutex);
    for (Handle entry : std::as_const(m_queue))
        if (auto* object = kx::ns::NativeHandles::objectOf(entry))
            object->release();
    m_queue.clear();
}

NotificationBridge& NotificationBridge::shared()
{
    static NotificationBridge* const bridge = new NotificationBridge();
    return *bridge;
}

const kx::ns::Class* NotificationBridge::observerClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::allocateClassPair(kx::ns::Class::named(QStringLiteral("NSObject")),
                                                                     QStringLiteral("TWNotificationObserver"));
        if (!made)
            return kx::ns::Class::named(QStringLiteral("TWNotificationObserver"));
        kx::ns::Class::registerClassPair(made);
        // Our runtime adds a method to a new class without fail: nothing to report.
        made->addMethod("receivedMessage:", [](Handle observer, const QByteArray& selector, const QVariantList& arguments) -> QVariant {
            NSNotificationObserverReceivedMessage(observer, selector, arguments.value(0).toMap());
            return {};
        }, "v@:@");
        return made;
    }();
    return cls;
}

int NotificationBridge::liveNotifications()
{
    return g_liveNotifications.load();
}

void NotificationBridge::addObserver(Handle center, const QString& name, NSNotificationCenterReceivedMessage handler, Handle object)
{
    if (!m_observer) {
        const Handle made = kx::ns::handleFromValue(kx::ns::sendMessage(observerClass(), "alloc"));
        // Kept for the bridge's life (alloc's reference is never given up).
        m_observer = kx::ns::handleFromValue(kx::ns::sendMessage(made, "init"));
        kx::ns::setAssociatedObject(m_observer, kBridgeKey, QVariant::fromValue(quintptr(this)));
    }
    auto list = m_handlers.find(name);
    if (list == m_handlers.end()) {
        list = m_handlers.insert(name, {});
        kx::ns::sendMessage(center, "addObserver:selector:name:object:",
                            {kx::ns::handleValue(m_observer), QByteArrayLiteral("receivedMessage:"), name, kx::ns::handleValue(object)});
    }
    list->append(std::move(handler));

    // One checker for the bridge's life, restarted by each subscription: a
    // handler may subscribe while the checker's own action runs.
    if (!m_checker) {
        m_checker = std::make_unique<kx::Timer>();
        m_checker->setPeriod(kCheckerMilliseconds);
        m_checker->setAction([this] { checkMessages(); });
    }
    m_checker->setMode(kx::Timer::Mode::Multiple);
}

void NotificationBridge::receivedMessage(const QVariantMap& notification)
{
    // The reference the queue holds: the new object's own.
    auto* note = new Notification(notification);
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(note->handle());
}

int NotificationBridge::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return int(m_queue.size());
}

void NotificationBridge::checkMessages()
{
    for (;;) {
        // Taken out under the lock, so an entry is handed out once; what
        // arrives while handlers run is taken in this same pass.
        kx::ns::Ref<Notification> note;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty())
                return;
            auto* object = dynamic_cast<Notification*>(kx::ns::NativeHandles::objectOf(m_queue.takeFirst()));
            // The queue's reference passes to `note`, which lets it go
            // however this entry ends (a handler's error included).
            note = kx::ns::Ref<Notification>::adopt(object);
        }
        if (!note)
            continue;
        const QString name = note->name();
        const auto list = m_handlers.constFind(name);
        if (list == m_handlers.constEnd()) {
            // Not kept: it would stop the queue at every tick from now on.
            log(QStringLiteral("Tarnkit.NSNotificationObserverCheckMessages no handler for the notifcation \"%1\".").arg(name));
            return;
        }
        // The handlers there are now; one subscribed by a handler waits for the next.
        const QList<NSNotificationCenterReceivedMessage> handlers = *list;
        for (const auto& handler : handlers)
            if (handler)
                handler(name, note->handle());
    }
}

void NSNotificationCenterAddObserver(Handle center, const QString& name, NSNotificationCenterReceivedMessage handler, Handle object)
{
    NotificationBridge::shared().addObserver(center, name, std::move(handler), object);
}

void NSNotificationObserverReceivedMessage(Handle observer, const QByteArray& selector, const QVariantMap& notification)
{
    Q_UNUSED(selector)
    const QVariant bridge = kx::ns::associatedObject(observer, kBridgeKey);
    if (!bridge.isValid())
        return;
    reinterpret_cast<NotificationBridge*>(bridge.value<quintptr>())->receivedMessage(notification);
}

void NSNotificationObserverCheckMessages(kx::Timer* timer)
{
    Q_UNUSED(timer)
    NotificationBridge::shared().checkMessages();
}

} // namespace Tarnkit
