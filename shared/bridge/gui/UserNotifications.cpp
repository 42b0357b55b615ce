#include "shared/bridge/gui/UserNotifications.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace userNotifications {

namespace {

struct Action {
    QString identifier;
    QString title;
};

// The native notification.
class NotificationObject : public kx::ns::Object {
public:
    NotificationObject()
        : Object(kx::ns::Class::registerClass(QStringLiteral("NSUserNotification"), kx::ns::Class::NSObject()))
    {
    }
    ~NotificationObject() override
    {
        if (image)
            image->release();
        if (userInfo)
            userInfo->release();
    }
    QString description() const override { return QStringLiteral("<NSUserNotification: %1>").arg(title); }

    QString title, subtitle, informativeText, identifier, actionButtonTitle, otherButtonTitle, soundName;
    bool hasActionButton = true;
    kx::ns::Object* image = nullptr;
    kx::ns::Dictionary* userInfo = nullptr;
    QList<Action> actions;
    int activationType = 0;
    std::optional<Action> chosen;
};

class CenterObject : public kx::ns::Object {
public:
    CenterObject()
        : Object(kx::ns::Class::registerClass(QStringLiteral("NSUserNotificationCenter"), kx::ns::Class::NSObject()))
    {
    }
    QString description() const override { return QStringLiteral("<NSUserNotificationCenter>"); }
    QMutex mutex;
    QList<kx::ns::Ref<kx::ns::Object>> delivered;
};

CenterObject* center()
{
    static CenterObject* const instance = new CenterObject();
    return instance;
}

NotificationObject* native(kx::ns::Object* handle)
{
    return dynamic_cast<NotificationObject*>(handle);
}

void record(const QString& action, const NotificationObject& n)
{
    const QByteArray path = qgetenv("KX_NOTIFICATION_RECORD");
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::Append))
        return;
    QJsonObject line{{QStringLiteral("action"), action},
                     {QStringLiteral("title"), n.title},
                     {QStringLiteral("subtitle"), n.subtitle},
                     {QStringLiteral("informativeText"), n.informativeText},
                     {QStringLiteral("identifier"), n.identifier}};
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

kx::ns::Object* defaultUserNotificationCenter()
{
    return center();
}

userNotification::userNotification() : OSObject(new NotificationObject(), false) {}

#define KX_TEXT_PROPERTY(getter, setter, field)                      \
    QString userNotification::getter() const                        \
    {                                                               \
        const NotificationObject* n = native(Handle());             \
        return n ? n->field : QString();                            \
    }                                                               \
    void userNotification::setter(const QString& value)             \
    {                                                               \
        if (NotificationObject* n = native(Handle()))               \
            n->field = value;                                       \
    }

KX_TEXT_PROPERTY(title, setTitle, title)
KX_TEXT_PROPERTY(subtitle, setSubtitle, subtitle)
KX_TEXT_PROPERTY(informativeText, setInformativeText, informativeText)
KX_TEXT_PROPERTY(identifier, setIdentifier, identifier)
KX_TEXT_PROPERTY(actionButtonTitle, setActionButtonTitle, actionButtonTitle)
KX_TEXT_PROPERTY(otherButtonTitle, setOtherButtonTitle, otherButtonTitle)
KX_TEXT_PROPERTY(soundName, setSoundName, soundName)

#undef KX_TEXT_PROPERTY

kx::ns::Object* userNotification::contentNSImage() const
{
    const NotificationObject* n = native(Handle());
    return n ? n->image : nullptr;
}

void userNotification::setContentNSImage(kx::ns::Object* image)
{
    NotificationObject* n = native(Handle());
    if (!n)
        return;
    if (image)
        image->retain();
    if (n->image)
        n->image->release();
    n->image = image;
}

bool userNotification::hasActionButton() const
{
    const NotificationObject* n = native(Handle());
    return n && n->hasActionButton;
}

void userNotification::setHasActionButton(bool value)
{
    if (NotificationObject* n = native(Handle()))
        n->hasActionButton = value;
}

kx::ns::Dictionary* userNotification::userInfoNSDictionary() const
{
    const NotificationObject* n = native(Handle());
    return n ? n->userInfo : nullptr;
}

void userNotification::setUserInfoNSDictionary(kx::ns::Dictionary* userInfo)
{
    NotificationObject* n = native(Handle());
    if (!n)
        return;
    // The platform keeps a copy of the dictionary it is given.
    kx::ns::Dictionary* copy = userInfo ? kx::ns::objectCast<kx::ns::Dictionary>(userInfo->copy().leak()) : nullptr;
    if (n->userInfo)
        n->userInfo->release();
    n->userInfo = copy;
}

NSUserNotificationActivationType userNotification::activationType() const
{
    const NotificationObject* n = native(Handle());
    return n ? NSUserNotificationActivationType(n->activationType) : NSUserNotificationActivationTypeNone;
}

std::optional<kx::Pair> userNotification::additionalActivationAction() const
{
    const NotificationObject* n = native(Handle());
    if (!n || !n->chosen)
        return std::nullopt;
    return kx::Pair{n->chosen->identifier, n->chosen->title};
}

void userNotification::deliverNotification()
{
    NotificationObject* n = native(Handle());
    if (!n)
        return;
    CenterObject* c = center();
    {
        QMutexLocker lock(&c->mutex);
        c->delivered.append(kx::ns::Ref<kx::ns::Object>(n));
    }
    record(QStringLiteral("deliver"), *n);
}

void userNotification::removeFromDisplay()
{
    NotificationObject* n = native(Handle());
    if (!n)
        return;
    CenterObject* c = center();
    {
        QMutexLocker lock(&c->mutex);
        c->delivered.removeIf([n](const kx::ns::Ref<kx::ns::Object>& o) { return o.get() == n; });
    }
    record(QStringLiteral("remove"), *n);
}

void userNotification::setAdditionalActions(const QList<kx::Pair>& actions)
{
    NotificationObject* n = native(Handle());
    if (actions.isEmpty() || !n)
        return;
    QList<Action> made;
    for (const kx::Pair& pair : actions)
        made.append({pair.left.toString(), pair.right.toString()});
    n->actions = made;
}

QList<kx::ns::Object*> deliveredNotifications()
{
    CenterObject* c = center();
    QMutexLocker lock(&c->mutex);
    QList<kx::ns::Object*> result;
    for (const auto& o : c->delivered)
        result.append(o.get());
    return result;
}

namespace {

ActivationHandler& activationHandler()
{
    static ActivationHandler handler;
    return handler;
}

} // namespace

void setActivationHandler(ActivationHandler handler)
{
    activationHandler() = std::move(handler);
}

void activate(kx::ns::Object* notification, NSUserNotificationActivationType type, const QString& actionIdentifier)
{
    NotificationObject* n = native(notification);
    if (!n)
        return;
    n->activationType = type;
    n->chosen.reset();
    for (const Action& action : n->actions) {
        if (action.identifier == actionIdentifier)
            n->chosen = action;
    }
    if (const ActivationHandler handler = activationHandler())
        handler(notification);
}

} // namespace userNotifications
